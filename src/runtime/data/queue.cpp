/*
 * Keeps rows as separately allocated byte blocks and moves data between them and one record
 * buffer. An add copies the buffer into a new block; a read copies a row back over the buffer. The
 * row number in pointer_ links an add or read to a later write or delete, which act on that row.
 * Keys must pass ValidKeys before CompareRows runs, because the comparison dereferences the field
 * lookup without a null test. Sorting and inserting move the block pointers, not the row bytes.
 */
#include "runtime/data/queue.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "runtime/core/error_state.h"

namespace rt {

Queue::Queue(RecordLayout layout) : layout_(std::move(layout)), buffer_(layout_.Size()) {
  // A fresh buffer holds blank values, as a cleared record does.
  for (const auto& f : layout_.Fields()) AnyRef::InRecord(buffer_.data(), f).Clear();
}

Queue::RowPtr Queue::CopyOfBuffer() const {
  // A layout without fields still gets a one-byte block, so each row owns storage of its own.
  RowPtr row(new std::byte[buffer_.size() ? buffer_.size() : 1]);
  if (!buffer_.empty()) std::memcpy(row.get(), buffer_.data(), buffer_.size());
  return row;
}

bool Queue::Add() { return Add(Records() + 1); }

bool Queue::Add(long position) {
  if (position < 1) {
    SetError(ErrBadParameter, "Queue position must be 1 or more");
    return false;
  }
  // With 3 rows, position 9 becomes 4, which keeps the insert iterator between begin() and end().
  if (position > Records()) position = Records() + 1;
  rows_.insert(rows_.begin() + (position - 1), CopyOfBuffer());
  pointer_ = position;
  ClearError();
  return true;
}

bool Queue::ValidKeys(const QueueKeys& keys) const {
  // An empty key list is refused because CompareRows would then return 0 for any two rows.
  if (keys.empty()) return false;
  for (const auto& k : keys) {
    if (layout_.Field(k.field) == nullptr) return false;
  }
  return true;
}

int Queue::CompareRows(const std::byte* a, const std::byte* b, const QueueKeys& keys) const {
  for (const auto& k : keys) {
    const FieldDesc& f = *layout_.Field(k.field);
    AnyRef x(const_cast<std::byte*>(a) + f.offset, f), y(const_cast<std::byte*>(b) + f.offset, f);
    int c = x.Compare(y, k.noCase);
    // The first key that differs decides, so later keys only break ties.
    if (c != 0) return k.descending ? -c : c;
  }
  return 0;
}

bool Queue::AddSorted(const QueueKeys& keys) {
  if (!ValidKeys(keys)) {
    SetError(ErrBadParameter, "Queue key names no field of the queue");
    return false;
  }
  const std::byte* buf = buffer_.data();
  // The binary search needs rows already ordered by these same keys. It finds the first row
  // greater than the buffer: with keys 10, 20, 20, 30 and a buffer of 20 it stops at index 3, so
  // the new row becomes row 4.
  auto at = std::upper_bound(rows_.begin(), rows_.end(), buf, [&](const std::byte* v, const RowPtr& row) {
    return CompareRows(v, row.get(), keys) < 0;
  });
  return Add(static_cast<long>(at - rows_.begin()) + 1);
}

bool Queue::Get(long position) {
  if (position < 1 || position > Records()) {
    SetError(ErrNoMoreRecords);
    return false;
  }
  if (!buffer_.empty()) std::memcpy(buffer_.data(), rows_[position - 1].get(), buffer_.size());
  pointer_ = position;
  ClearError();
  return true;
}

bool Queue::GetByKey(const QueueKeys& keys) {
  if (!ValidKeys(keys)) {
    SetError(ErrBadParameter, "Queue key names no field of the queue");
    return false;
  }
  for (size_t i = 0; i < rows_.size(); ++i) {
    // Get copies the whole row, so the buffer's non-key fields are overwritten too.
    if (CompareRows(buffer_.data(), rows_[i].get(), keys) == 0) return Get(static_cast<long>(i) + 1);
  }
  SetError(ErrNoRecord);
  return false;
}

bool Queue::Put() {
  if (pointer_ < 1 || pointer_ > Records()) {
    SetError(ErrNoMoreRecords);
    return false;
  }
  if (!buffer_.empty()) std::memcpy(rows_[pointer_ - 1].get(), buffer_.data(), buffer_.size());
  ClearError();
  return true;
}

bool Queue::Delete() {
  // After deleting the last of 3 rows, pointer_ is still 3 but Records() is 2, so a second delete
  // stops here.
  if (pointer_ < 1 || pointer_ > Records()) {
    SetError(ErrNoMoreRecords);
    return false;
  }
  rows_.erase(rows_.begin() + (pointer_ - 1));
  ClearError();
  return true;
}

void Queue::Free() {
  rows_.clear();
  rows_.shrink_to_fit();
  pointer_ = 0;
  ClearError();
}

bool Queue::Sort(const QueueKeys& keys) {
  if (!ValidKeys(keys)) {
    SetError(ErrBadParameter, "Queue key names no field of the queue");
    return false;
  }
  std::stable_sort(rows_.begin(), rows_.end(),
                   [&](const RowPtr& a, const RowPtr& b) { return CompareRows(a.get(), b.get(), keys) < 0; });
  // Old row numbers may now name other rows, so Put and Delete fail until a new Get or Add sets
  // the pointer.
  pointer_ = 0;
  ClearError();
  return true;
}

AnyRef Queue::What(int n) { return WhatField(buffer_.data(), layout_, n); }

std::string Queue::Who(int n) const {
  const FieldDesc* f = layout_.Field(n);
  return f ? f->label : std::string();
}

const std::byte* Queue::Row(long position) const {
  if (position < 1 || position > Records()) return nullptr;
  return rows_[position - 1].get();
}

AnyRef WhatField(void* record, const RecordLayout& layout, int n) {
  const FieldDesc* f = layout.Field(n);
  if (f == nullptr || record == nullptr) return AnyRef();
  return AnyRef::InRecord(record, *f);
}

}  // namespace rt
