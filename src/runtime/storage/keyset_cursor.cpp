#include "runtime/storage/keyset_cursor.h"

#include <algorithm>

#include "runtime/core/error_state.h"
#include "runtime/storage/file_error.h"
#include "runtime/storage/position.h"
#include "runtime/storage/table_columns.h"

namespace rt {

KeysetCursor::KeysetCursor(const FileDecl& decl, CursorSpec spec, std::string label)
    : decl_(decl), spec_(std::move(spec)), label_(std::move(label)) {
  tag_ = OrderTag(spec_.order);
  key_ = KeyForOrder(decl_, spec_.order);
  uniqueOrder_ = key_ != 0 && !decl_.Key(key_)->duplicates;
  // An order on exactly a unique key's parts is unique whichever way each
  // part runs (a view's "-HIS:SEQUENCE"): no two rows tie, so no read
  // needs the row id to tell them apart.
  for (int k = 1; k <= decl_.KeyCount() && !uniqueOrder_ && !spec_.order.empty(); ++k) {
    if (decl_.Key(k)->duplicates) continue;
    auto parts = KeyOrderOf(decl_, k);
    bool same = parts.size() == spec_.order.size();
    for (size_t i = 0; same && i < parts.size(); ++i) {
      same = parts[i].field == spec_.order[i].field && parts[i].noCase == spec_.order[i].noCase;
    }
    uniqueOrder_ = same;
  }
}

KeysetCursor::KeysetCursor(const KeysetCursor& o)
    : DriverCursor(o), decl_(o.decl_), spec_(o.spec_), label_(o.label_), tag_(o.tag_), key_(o.key_),
      uniqueOrder_(o.uniqueOrder_), attached_(o.attached_), next_(o.next_), prev_(o.prev_), fromLast_(o.fromLast_),
      lastId_(o.lastId_), lastVals_(o.lastVals_), firstBatch_(o.firstBatch_) {}

int KeysetCursor::NotOpen() { return FailWith(ErrFileNotOpen, "", "The file of this view or cursor is closed"); }

void KeysetCursor::Detached() {
  Flush();
  attached_ = false;
}

int KeysetCursor::SetStart() {
  if (!attached_) return NotOpen();
  Flush();
  next_ = prev_ = Bound{};
  fromLast_ = false;
  ClearError();
  return ErrNone;
}

int KeysetCursor::SetFrom(const RecordImage& image, int components) {
  if (!attached_) return NotOpen();
  Flush();
  int n = std::clamp(components, 0, static_cast<int>(spec_.order.size()));
  Bound b;
  b.set = n > 0;
  for (int i = 0; i < n; ++i) {
    b.vals.push_back(FieldToSqlBound(image.record, *decl_.Layout().Field(spec_.order[i].field)));
  }
  next_ = prev_ = b;
  fromLast_ = false;
  ClearError();
  return ErrNone;
}

int KeysetCursor::Reset(std::string_view position) {
  if (!attached_) return NotOpen();
  Flush();
  auto d = DecodePosition(position);
  if (!d) {
    return FailWith(ErrBadParameter, "", "The record position \"" + std::string(position.substr(0, 80)) +
                                             "\" is not a position of " + label_);
  }
  std::vector<SqlValue> vals;
  bool have = d->tag == tag_ && (spec_.order.empty() || d->hasValues) && d->values.size() == spec_.order.size();
  if (have) {
    for (size_t i = 0; i < spec_.order.size() && have; ++i) {
      const FieldDesc* f = decl_.Layout().Field(spec_.order[i].field);
      auto v = DecodePositionValue(d->values[i], SqlKindOf(*f));
      if (v) vals.push_back(std::move(*v));
      else have = false;
    }
  }
  if (!have) {
    // A position of another order: the row's own values in this one.
    vals.clear();
    bool found = false;
    if (int code = ValuesOfRow(d->id, &vals, &found); code != ErrNone) return code;
    if (!found) return FailWith(ErrNoMoreRecords, "", "The record at this position is no longer in " + label_);
  }
  if (uniqueOrder_) {
    // Equal values name the row itself, which both ways read first.
    next_ = prev_ = Bound{true, vals, false, 0};
  } else {
    next_ = Bound{true, vals, true, d->id - 1};
    prev_ = Bound{true, vals, true, d->id + 1};
  }
  fromLast_ = false;
  ClearError();
  return ErrNone;
}

std::string KeysetCursor::Position() const {
  if (lastId_ == 0) return "";
  return EncodePosition(tag_, lastId_, lastVals_);
}

void KeysetCursor::Flush() {
  DropRows();
  batchDir_ = 0;
}

void KeysetCursor::DropRows() {
  batchCount_ = batchPos_ = 0;
  DropBatch();
}

void KeysetCursor::SetReadAhead(int rows) { firstBatch_ = rows <= 0 ? kFirstBatch : std::clamp(rows, 1, kMaxBatch); }

// Reads ahead a batch of rows; the driver lets its statement go at once, so
// no read snapshot is held between calls and other stations' commits show
// from the next batch on.  Batches grow while a read goes on one way, so
// the batch read to its end keeps its direction; anything else that drops
// the rows (a write, SET, another way) starts small again.
int KeysetCursor::Fetch(int dir) {
  DropRows();
  if (fromLast_) {
    next_ = Bound{true, lastVals_, true, lastId_};
    prev_ = next_;
    fromLast_ = false;
  }
  Bound& from = dir > 0 ? next_ : prev_;
  int want = batchDir_ == dir ? std::min(batchSize_ * 2, kMaxBatch) : firstBatch_;
  int got = 0;
  if (int code = FetchBatch(from, dir, want, &got); code != ErrNone) return code;
  batchCount_ = got;
  batchPos_ = 0;
  batchDir_ = dir;
  batchSize_ = want;
  return ErrNone;
}

int KeysetCursor::Read(RecordImage& image, int dir) {
  if (!attached_) return NotOpen();
  while (true) {
    if (batchDir_ != dir || batchPos_ >= batchCount_) {
      int code = Fetch(dir);
      if (code != ErrNone) return code;
      if (batchCount_ == 0) {
        Flush();
        SetError(ErrNoMoreRecords);
        return ErrNoMoreRecords;
      }
    }
    lastVals_.resize(spec_.order.size());
    lastId_ = LoadRow(batchPos_++, image, lastVals_);
    // Continue beyond this row whichever way the next read goes; the
    // bounds are made from it only when a read has to seek again.
    fromLast_ = true;
    if (spec_.accept && !spec_.accept()) continue;
    ClearError();
    return ErrNone;
  }
}

}  // namespace rt
