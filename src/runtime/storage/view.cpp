/*
 * Presents one file as a sequence of rows in a chosen order, through a filter, on top of a driver
 * cursor. SetOrder and SetFilter only parse, store and mark the view dirty; the next operation
 * that calls Ready has Rebuild open a new cursor from them. Open rebuilds at once, so a filter or
 * order that cannot be used fails there. What the filter translation cannot express in SQL is
 * tested record by record with a compiled expression. Positioning and reading run inside the
 * primary file's Run and work on its record.
 */
#include "runtime/storage/view.h"

#include "runtime/core/error_state.h"
#include "runtime/data/expr/parser.h"
#include "runtime/storage/file_error.h"
#include "runtime/storage/filter_sql.h"
#include "runtime/storage/properties.h"

namespace rt {
namespace {

bool IsText(const FieldDesc& f) { return f.type == FieldType::String || f.type == FieldType::CString; }

}  // namespace

View::View(File& primary) : primary_(primary) {}

// The cursor goes first, since its accept function calls compiled_.
View::~View() {
  cursor_.reset();
  compiled_.reset();
}

// A field number the layout does not know is ignored. The cursor is not marked for rebuilding, so
// the choice counts from the next Rebuild on.
void View::Project(int field) {
  if (primary_.Decl().Layout().Field(field)) fields_.push_back(field);
}

// Everything is gathered in locals and stored only once each term has passed, so a bad order
// leaves the former one in force. A descending UPPER(Name), with Name as field 3, becomes {3,
// false, true}.
int View::SetOrder(std::string_view order) {
  const RecordLayout& layout = primary_.Decl().Layout();
  OrderParse p = ParseOrder(order);
  if (!p.ok()) return FailWith(ErrExpression, std::to_string(p.column), "View order: " + p.message);
  std::vector<OrderPart> parts;
  for (const auto& t : p.terms) {
    const Expr* e = t.expr;
    bool upper = false;
    if (e->kind() == ExprKind::Call && e->func() == ExprFunc::Upper && e->args().size() == 1) {
      upper = true;
      e = e->arg(0);
    }
    // Only a bare field name is accepted here, after UPPER has been peeled off; another expression
    // gives 0, as an unknown name does.
    int f = e->kind() == ExprKind::Name ? layout.FindField(e->text()) : 0;
    if (f == 0 || (upper && !IsText(*layout.Field(f)))) {
      return FailWith(ErrNotSupported, std::to_string(e->column()),
                      "View order: term at column " + std::to_string(t.expr->column()) +
                          " is not a field of " + primary_.Decl().Name() + " (or UPPER of a text field)");
    }
    parts.push_back({f, !t.descending, upper});
  }
  order_ = std::string(order);
  parts_ = std::move(parts);
  dirty_ = true;
  ClearError();
  return ErrNone;
}

// A blank filter leaves the tree null, which means no filter. The text is kept as given, trailing
// blanks included, for Property to return; a filter that does not parse changes nothing.
int View::SetFilter(std::string_view filter) {
  std::string_view f = filter;
  while (!f.empty() && f.back() == ' ') f.remove_suffix(1);
  std::shared_ptr<const ExprTree> tree;
  if (!f.empty()) {
    ExprParse p = ParseExpression(f);
    if (!p.ok()) return FailWith(ErrExpression, std::to_string(p.column), "View filter: " + p.message);
    tree = p.tree;
  }
  filter_ = std::string(filter);
  filterTree_ = std::move(tree);
  dirty_ = true;
  ClearError();
  return ErrNone;
}

std::string View::Property(int prop, int index) const {
  const auto& layout = primary_.Decl().Layout();
  // An empty projection stands for all fields. With fields 4 and 7 projected the count is 2, and
  // component 2 answers 7.
  int count = fields_.empty() ? layout.FieldCount() : static_cast<int>(fields_.size());
  switch (prop) {
    case PropViewOrder: return order_;
    case PropViewFilter: return filter_;
    case PropViewFileCount: return "1";
    case PropViewFile: return index == 1 ? primary_.Decl().Name() : "";
    case PropFieldCount: return std::to_string(count);
    case PropComponentField:
      if (index < 1 || index > count) return "";
      return std::to_string(fields_.empty() ? index : fields_[index - 1]);
    case PropViewFieldFile: return index >= 1 && index <= count ? "1" : "";
    default: return "";
  }
}

int View::SetProperty(int prop, std::string_view value) {
  switch (prop) {
    case PropViewOrder: return SetOrder(value);
    case PropViewFilter: return SetFilter(value);
    default:
      return FailWith(ErrNotSupported, "", "Property " + std::to_string(prop) + " of a view cannot be set");
  }
}

// Opens a cursor for the stored order and filter. The new cursor does not take over the old one's
// place.
int View::Rebuild() {
  CursorSpec wanted;
  wanted.order = parts_;
  wanted.byView = true;
  needEval_ = false;
  filterComplete_ = true;
  if (filterTree_) {
    FilterSql sql;
    if (translate_) sql = TranslateFilter(filterTree_->root(), primary_.Decl());
    // An incomplete translation is still passed on to narrow the rows, while the compiled test
    // below checks the whole filter on what remains.
    wanted.condition = sql.condition;
    wanted.conditionArgs = sql.args;
    filterComplete_ = translate_ && sql.complete;
    if (!filterComplete_) {
      // Names other than the primary's fields mean what the thread has
      // bound to them now.
      compiled_.reset();
      bindings_ = std::make_unique<Bindings>();
      bindings_->BindGroup(primary_.Decl().Layout(), primary_.Record());
      for (int i = 0; i < filterTree_->NodeCount(); ++i) {
        const Expr& e = filterTree_->node(i);
        // A field of the primary hides a thread variable or procedure of the same name. Names
        // bound nowhere are left for Compile to report.
        if (e.kind() != ExprKind::Name || primary_.Decl().Layout().FindField(e.text())) continue;
        if (const Binding* b = ThreadBindings().Find(e.text())) {
          if (b->kind == Binding::Kind::Variable) bindings_->Bind(e.text(), b->ref);
          else bindings_->Bind(e.text(), b->procedure);
        }
      }
      compiled_ = std::make_unique<CompiledExpr>();
      EvalResult r = compiled_->Compile(filterTree_, filterTree_->root(), *bindings_);
      if (!r.ok()) return FailWith(ErrExpression, "", "View filter: " + r.message);
      needEval_ = true;
      // The function holds this view's address, so the cursor must not outlive the view.
      wanted.accept = [this] { return compiled_->Test(); };
    }
  }
  // A filter tested per record may name any field: then every one is read.
  if (!needEval_) wanted.fields = fields_;
  int code = ErrNone;
  cursor_.reset();
  cursor_ = primary_.driverFile()->OpenCursor(std::move(wanted), &code);
  if (!cursor_) return code;
  // The size given to Buffer belongs to the view and has to be handed to each new cursor.
  if (readAhead_) cursor_->SetReadAhead(readAhead_);
  // Reached only on success; after a failure the next operation tries to rebuild again.
  dirty_ = false;
  return ErrNone;
}

// Comes first in the operations that need a cursor. The file is checked before the rebuild, which
// goes through its driver.
int View::Ready() {
  if (!open_) return FailWith(ErrFileNotOpen, "", "The view of " + primary_.Decl().Name() + " is not open");
  if (!primary_.IsOpen()) return primary_.NotOpen("A view");
  if (dirty_ || !cursor_) return Rebuild();
  return ErrNone;
}

int View::Open(int) {
  if (open_) return FailWith(ErrAlreadyOpen, "", "The view of " + primary_.Decl().Name() + " is already open");
  if (!primary_.IsOpen()) return primary_.NotOpen("OPEN of a view");
  open_ = true;
  dirty_ = true;
  int code = Rebuild();
  if (code != ErrNone) {
    // A failed rebuild leaves the view closed, so Open can be called again once the filter or
    // order is put right.
    open_ = false;
    return code;
  }
  ClearError();
  return ErrNone;
}

// Order, filter, projection and page size survive, and the next Open uses them again.
int View::Close() {
  if (!open_) return FailWith(ErrFileNotOpen, "", "The view of " + primary_.Decl().Name() + " is not open");
  cursor_.reset();
  open_ = false;
  ClearError();
  return ErrNone;
}

int View::Set(int components) {
  return primary_.Run(OpSet, [&] {
    int code = Ready();
    if (code != ErrNone) return code;
    // Zero or fewer components means the start of the order; otherwise the values now in the
    // primary's record say where to begin.
    if (components <= 0) return cursor_->SetStart();
    return cursor_->SetFrom(primary_.Image(), components);
  }, true);
}

int View::Reset(std::string_view position) {
  return primary_.Run(OpReset, [&] {
    int code = Ready();
    return code != ErrNone ? code : cursor_->Reset(position);
  }, true);
}

int View::Next() {
  return primary_.Run(OpNext, [&] {
    int code = Ready();
    if (code != ErrNone) return code;
    RecordImage img = primary_.Image();
    return cursor_->Next(img);
  }, true);
}

int View::Previous() {
  return primary_.Run(OpPrevious, [&] {
    int code = Ready();
    if (code != ErrNone) return code;
    RecordImage img = primary_.Image();
    return cursor_->Previous(img);
  }, true);
}

// Fetches the row through the file and not the cursor.
int View::Reget(std::string_view position) {
  return primary_.Run(OpReget, [&] {
    int code = Ready();
    if (code != ErrNone) return code;
    RecordImage img = primary_.Image();
    return primary_.driverFile()->GetAt(position, img);
  }, true);
}

// Does not call Ready, so after a change of order or filter it still answers from the old cursor
// until the next operation rebuilds it.
std::string View::Position() const { return cursor_ ? cursor_->Position() : ""; }

// Only arms the flag on the file's current record; no row is read here.
int View::Watch() {
  return primary_.Run(OpWatch, [&] {
    int code = Ready();
    if (code != ErrNone) return code;
    primary_.driverFile()->Current().watchArmed = true;
    ClearError();
    return static_cast<int>(ErrNone);
  }, true);
}

int View::Flush() {
  return primary_.Run(OpFlush, [&] {
    // Without a cursor nothing has been read ahead, so none is built just to flush it.
    if (cursor_) cursor_->Flush();
    ClearError();
    return static_cast<int>(ErrNone);
  }, true);
}

// A page of 20 reads 21 rows ahead. A page of 0 leaves an open cursor's setting alone and gives
// none to the next one. The other three sizes are checked for being negative and otherwise not
// used.
int View::Buffer(int pageSize, int behind, int ahead, int timeout) {
  if (pageSize < 0 || behind < 0 || ahead < 0 || timeout < 0) {
    return FailWith(ErrBadParameter, "", "BUFFER takes sizes of zero or more");
  }
  // A page and the row it restarts from, read in one go.
  readAhead_ = pageSize > 0 ? pageSize + 1 : 0;
  if (cursor_ && readAhead_) cursor_->SetReadAhead(readAhead_);
  ClearError();
  return ErrNone;
}

}  // namespace rt
