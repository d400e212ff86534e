// An in-memory queue: rows of one record layout, and one record buffer that
// every operation reads from or writes to (the queue's current record).
//
//   rt::Queue q(layout);
//   q.What(1).SetText("A-100");
//   q.AddSorted({{1}});          // insert the buffer in key order
//   q.Get(1);                    // copy row 1 into the buffer
//
// Positions are 1-based.  POINTER is the position of the row last added,
// read or written; 0 when there is none.  Every operation sets the thread's
// error state (success clears it): ErrNoMoreRecords for a position that
// holds no row, ErrNoRecord when no row has the buffer's key values,
// ErrBadParameter for a key naming no field.  A failed operation changes
// neither the rows nor the buffer.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "runtime/data/any_ref.h"
#include "runtime/data/record_layout.h"

namespace rt {

// One component of a queue key: a field of the layout by number.
struct QueueKey {
  int field = 1;
  bool descending = false;
  bool noCase = false;
};
using QueueKeys = std::vector<QueueKey>;

class Queue {
 public:
  explicit Queue(RecordLayout layout);
  Queue(Queue&&) = default;
  Queue& operator=(Queue&&) = default;

  const RecordLayout& Layout() const { return layout_; }
  std::byte* Buffer() { return buffer_.data(); }
  const std::byte* Buffer() const { return buffer_.data(); }

  // Append the buffer as the last row.
  bool Add();
  // Insert the buffer so that it becomes row `position`; a position past the
  // end appends.  Positions below 1 are an error.
  bool Add(long position);
  // Insert the buffer after every row whose key is not greater, so rows with
  // equal keys keep the order in which they were added.
  bool AddSorted(const QueueKeys& keys);

  // Copy row `position` into the buffer.
  bool Get(long position);
  // Copy the first row whose key fields equal the buffer's into the buffer.
  bool GetByKey(const QueueKeys& keys);
  // Write the buffer back over row POINTER.
  bool Put();
  // Remove row POINTER.  POINTER keeps its number, which now names the
  // following row (or none, so a Put after deleting the last row fails).
  bool Delete();
  // Remove every row; the buffer is kept.
  void Free();
  // Stable: rows with equal keys keep their order.  POINTER becomes 0.
  bool Sort(const QueueKeys& keys);

  long Records() const { return static_cast<long>(rows_.size()); }
  long Pointer() const { return pointer_; }

  // Field n of the buffer (null when there is no such field) and its label.
  AnyRef What(int n);
  std::string Who(int n) const;

  // A stored row, read in place (for a list that shows the rows directly).
  // nullptr when there is no such row.
  const std::byte* Row(long position) const;

 private:
  using RowPtr = std::unique_ptr<std::byte[]>;
  bool ValidKeys(const QueueKeys& keys) const;
  // <0, 0, >0: row a against row b by keys.
  int CompareRows(const std::byte* a, const std::byte* b, const QueueKeys& keys) const;
  RowPtr CopyOfBuffer() const;

  RecordLayout layout_;
  std::vector<std::byte> buffer_;
  std::vector<RowPtr> rows_;
  long pointer_ = 0;
};

// Field n of any record buffer laid out by `layout`; null when there is no
// such field.
AnyRef WhatField(void* record, const RecordLayout& layout, int n);

}  // namespace rt
