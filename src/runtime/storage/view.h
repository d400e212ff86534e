// A view: the records of a primary file in an order, through a filter,
// with a list of projected fields.
//
//   View v(pid.Instance());
//   v.SetOrder("UPPER(PID:SKU),-PID:DEPARTMENT");
//   v.SetFilter("PID:DEPARTMENT = 3 AND UPPER(PID:VENDOR) >= 'M'");
//   v.Open();  v.Set();
//   while (v.Next() == 0) ...   // the primary's buffer holds each record
//
// A read brings the projected fields (and every key's) into the primary
// file's buffer and makes the row the file's current record: PUT, DELETE
// and WATCH on the file act on the row the view read last.  The fields it
// did not project are left blank; PUT, ADD and GETSTATE first take those
// the program has not set since from the stored row, so a write never
// blanks them (REGET, or any read through the file, reads the whole
// record).  Positions are the file's: a view in the order of a key gives
// the same text for a record as the key does.
//
// Order terms are fields, optionally as UPPER(field) (case-insensitive, in
// the order of a case-insensitive key), each with an optional + or -.  An
// order that matches a key walks its index.  The filter is any expression
// over the primary's fields (and names bound on the thread when it is
// set); see filter_sql.h for which parts run as SQL.  Order and filter
// changes apply from the next SET or RESET.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/data/expr/bindings.h"
#include "runtime/data/expr/evaluator.h"
#include "runtime/storage/driver.h"
#include "runtime/storage/file.h"

namespace rt {

class View {
 public:
  explicit View(File& primary);
  ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  File& Primary() { return primary_; }
  // Adds a field of the primary to the projection; with none, every field
  // is projected.
  void Project(int field);

  int SetOrder(std::string_view order);    // PropViewOrder
  int SetFilter(std::string_view filter);  // PropViewFilter
  const std::string& Order() const { return order_; }
  const std::string& Filter() const { return filter_; }

  // PropViewOrder, PropViewFilter, PropViewFileCount, PropViewFile(n) (the
  // file's name), PropFieldCount (projected fields), PropComponentField(b)
  // (field number of view field b), PropViewFieldFile(b) (its file, 1).
  std::string Property(int prop, int index = 0) const;
  int SetProperty(int prop, std::string_view value);
  File* ViewFile(int n) { return n == 1 ? &primary_ : nullptr; }

  int Open(int mode = OpenReadWrite | DenyWrite);  // the primary must be open; ErrAlreadyOpen when open
  int Close();
  bool IsOpen() const { return open_; }

  // 0: before the first record.  n > 0: at the primary buffer's values of
  // the first n order terms.
  int Set(int components = 0);
  int Reset(std::string_view position);  // NEXT or PREVIOUS reads it first
  int Next();
  int Previous();
  int Reget(std::string_view position);
  std::string Position() const;  // of the record read last
  int Watch();
  int Flush();
  // Reads a page (and the row it restarts from) ahead in one go.
  int Buffer(int pageSize, int behind = 0, int ahead = 0, int timeout = 0);

  // Whether the whole filter runs as an SQL condition.
  bool FilterInSql() const { return filterComplete_; }
  // Off: every filter is evaluated per record (both ways give the same rows).
  void SetTranslateFilters(bool on) { translate_ = on; dirty_ = true; }

 private:
  int Ready();    // open, with a cursor for the current order and filter
  int Rebuild();

  File& primary_;
  std::vector<int> fields_;
  std::string order_, filter_;
  std::vector<OrderPart> parts_;
  std::shared_ptr<const ExprTree> filterTree_;
  std::unique_ptr<Bindings> bindings_;
  std::unique_ptr<CompiledExpr> compiled_;
  bool needEval_ = false;
  bool filterComplete_ = true;
  std::unique_ptr<DriverCursor> cursor_;
  bool open_ = false;
  bool dirty_ = true;
  bool translate_ = true;
  int readAhead_ = 0;
};

}  // namespace rt
