/*
 * Presents a PagedList to assistive tools as a table whose cells hold only a position and read the
 * list's current state on each query. The factory makes a ListTable, which creates ListCell
 * objects on demand, registers them with QAccessible and keeps their ids by (row, column).
 * AnnounceListChange compares the previous state with the list's current one, so the list must
 * already hold the new state when it is called. Rows are 0-based here, with -1 for the header,
 * while PagedList's screen rows are 1-based, hence the many + 1 and - 1.
 */
#include "runtime/qt/paged_list_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>

#include <map>
#include <utility>

#include "runtime/qt/paged_list.h"

namespace rt {

namespace {

class ListTable;

// One cell of the table, or (row -1) the header of a column.  It holds
// only its place; what it says is read from the list each time, so a cell
// never tells an old page's text.
class ListCell : public QAccessibleInterface, public QAccessibleTableCellInterface {
 public:
  ListCell(PagedList* list, int row, int column) : list_(list), row_(row), column_(column) {}

  // The null test comes first because Columns() dereferences the list. The row is checked only
  // from above, so the header's -1 passes. With 5 rows shown, row 4 is valid and row 5 is not.
  bool isValid() const override {
    return list_ && column_ >= 0 && column_ < Columns() && row_ < list_->ShownRows();
  }
  // A cell has no QObject behind it, so the table recognises its cells by role and registered id
  // instead.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override {
    return list_ ? QAccessible::queryAccessibleInterface(list_.data()) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }

  QString text(QAccessible::Text t) const override {
    if (!isValid() || (t != QAccessible::Name && t != QAccessible::Value)) return QString();
    if (row_ < 0) return QString::fromStdString(list_->State().columns[column_].header);
    return QString::fromStdString(list_->CellText(row_ + 1, column_ + 1));
  }
  void setText(QAccessible::Text, const QString&) override {}

  QRect rect() const override {
    if (!isValid() || !list_->ColumnShown(column_ + 1)) return QRect();
    // For the header, only the left edge and width of this rectangle are used; the next line
    // replaces the vertical part.
    QRect r = list_->CellRect(row_ < 0 ? 0 : row_ + 1, column_ + 1);
    if (row_ < 0) r = QRect(r.left(), 1, r.width(), list_->HeaderHeight());
    // Accessibility rectangles are in screen coordinates, the list's own are relative to the
    // widget.
    return QRect(list_->mapToGlobal(r.topLeft()), r.size());
  }
  QAccessible::Role role() const override {
    return row_ < 0 ? QAccessible::ColumnHeader : QAccessible::Cell;
  }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    if (!list_->ColumnShown(column_ + 1) || !list_->isVisible()) s.invisible = true;
    // A header leaves here, so it never reports itself selectable, focusable or selected.
    if (row_ < 0) return s;
    s.selectable = true;
    s.focusable = true;
    // HighlightedScreenRow() is 0 when the highlight is off the page; row_ + 1 is at least 1 here,
    // so that 0 matches no cell.
    if (row_ + 1 == list_->HighlightedScreenRow()) {
      s.selected = true;
      s.focused = list_->hasFocus();
    }
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TableCellInterface && row_ >= 0) {
      // The cast matters: with two base classes, the void pointer must hold the address of the
      // table-cell part, not of the whole object.
      return static_cast<QAccessibleTableCellInterface*>(this);
    }
    return nullptr;
  }

  bool isSelected() const override { return state().selected; }
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  int columnIndex() const override { return column_; }
  int rowIndex() const override { return row_; }
  QList<QAccessibleInterface*> columnHeaderCells() const override;
  QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
  QAccessibleInterface* table() const override { return parent(); }

 private:
  int Columns() const { return static_cast<int>(list_->State().columns.size()); }

  // Becomes null when the list is destroyed, so a cell that a tool still holds turns invalid
  // instead of reading a dead widget.
  QPointer<PagedList> list_;
  int row_;     // 0-based screen row; -1 the header
  int column_;  // 0-based
};

class ListTable : public QAccessibleWidget, public QAccessibleTableInterface {
 public:
  explicit ListTable(PagedList* list) : QAccessibleWidget(list, QAccessible::Table), list_(list) {}
  // The registered cells belong to QAccessible's cache, not to the map, so they have to be deleted
  // through it when the table goes.
  ~ListTable() override { Forget(); }

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  // Children: the headers (when the list shows them), then the cells row by
  // row, then the widgets placed on the list (a cell's editor).
  int childCount() const override {
    return HeaderRows() * columnCount() + rowCount() * columnCount() + Widgets().size();
  }
  QAccessibleInterface* child(int index) const override {
    const int columns = columnCount();
    if (index < 0 || columns == 0) return nullptr;
    const int cells = (HeaderRows() + rowCount()) * columns;
    // With 3 columns, a header and 4 rows there are 15 cells. Index 7 gives row 7 / 3 - 1 = 1 and
    // column 7 % 3 = 1; index 15 is the first widget.
    if (index < cells) return Cell(index / columns - HeaderRows(), index % columns);
    const QList<QWidget*> widgets = Widgets();
    index -= cells;
    return index < widgets.size() ? QAccessible::queryAccessibleInterface(widgets[index]) : nullptr;
  }
  // The inverse of child(): the place (1, 1) under a header with 3 columns gives (1 + 1) * 3 + 1 =
  // 7. A cell is found by identity among the registered ones, so one already let go yields -1.
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (child == nullptr) return -1;
    if (child->role() == QAccessible::ColumnHeader || child->role() == QAccessible::Cell) {
      for (const auto& [place, id] : cells_) {
        if (QAccessible::accessibleInterface(id) == child) {
          return (place.first + HeaderRows()) * columnCount() + place.second;
        }
      }
      return -1;
    }
    const int at = Widgets().indexOf(qobject_cast<QWidget*>(child->object()));
    return at < 0 ? -1 : (HeaderRows() + rowCount()) * columnCount() + at;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const QPoint at = list_->mapFromGlobal(QPoint(x, y));
    // Widgets are tried before cells because they lie on top of them.
    for (QWidget* w : Widgets()) {
      if (w->geometry().contains(at)) return QAccessible::queryAccessibleInterface(w);
    }
    const PagedList::Hit hit = list_->HitTest(at);
    if (hit.column == 0) return nullptr;
    if (hit.zone == ZoneHeader && HeaderRows() > 0) return Cell(-1, hit.column - 1);
    if (hit.zone != ZoneRow) return nullptr;
    // The hit gives a row number of the whole list; subtracting the top row's makes it a screen
    // row. With top 41, row 43 becomes 2.
    const int screenRow = static_cast<int>(hit.row - list_->State().top);
    return screenRow < rowCount() ? Cell(screenRow, hit.column - 1) : nullptr;
  }

  // The table.
  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  QAccessibleInterface* cellAt(int row, int column) const override {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return nullptr;
    return Cell(row, column);
  }
  int selectedCellCount() const override { return selectedRowCount() * columnCount(); }
  QList<QAccessibleInterface*> selectedCells() const override {
    QList<QAccessibleInterface*> cells;
    for (int row : selectedRows()) {
      for (int c = 0; c < columnCount(); ++c) cells.push_back(Cell(row, c));
    }
    return cells;
  }
  QString columnDescription(int column) const override {
    if (column < 0 || column >= columnCount()) return QString();
    return QString::fromStdString(list_->State().columns[column].header);
  }
  QString rowDescription(int) const override { return QString(); }
  int selectedColumnCount() const override { return 0; }
  int selectedRowCount() const override { return list_->HighlightedScreenRow() > 0 ? 1 : 0; }
  int columnCount() const override { return static_cast<int>(list_->State().columns.size()); }
  int rowCount() const override { return list_->ShownRows(); }
  QList<int> selectedColumns() const override { return {}; }
  QList<int> selectedRows() const override {
    const int highlighted = list_->HighlightedScreenRow();
    if (highlighted > 0 && highlighted <= rowCount()) return {highlighted - 1};
    return {};
  }
  bool isColumnSelected(int) const override { return false; }
  bool isRowSelected(int row) const override { return row + 1 == list_->HighlightedScreenRow(); }
  // The highlight is the program's: it moves by the keys and clicks the
  // list reports, not by a tool's wish.
  bool selectRow(int) override { return false; }
  bool selectColumn(int) override { return false; }
  bool unselectRow(int) override { return false; }
  bool unselectColumn(int) override { return false; }
  void modelChange(QAccessibleTableModelChangeEvent*) override {}

  // The cell interface of a place, made once and kept until the table's
  // shape changes.
  QAccessibleInterface* Cell(int row, int column) const {
    const auto place = std::make_pair(row, column);
    auto it = cells_.find(place);
    if (it != cells_.end()) {
      // An id can outlive its interface in the cache; the lookup then gives null and a new cell
      // replaces the stale entry.
      if (QAccessibleInterface* cell = QAccessible::accessibleInterface(it->second)) return cell;
    }
    auto* cell = new ListCell(list_, row, column);
    cells_[place] = QAccessible::registerAccessibleInterface(cell);
    return cell;
  }

  // Cells whose places no longer exist (rows or columns gone) are let go.
  void Forget() {
    // This destroys the cell objects, so no pointer obtained from Cell() may be used after
    // Forget().
    for (const auto& [place, id] : cells_) QAccessible::deleteAccessibleInterface(id);
    cells_.clear();
  }

 private:
  int HeaderRows() const { return list_->State().hasHeaders ? 1 : 0; }
  QList<QWidget*> Widgets() const {
    QList<QWidget*> shown;
    for (QObject* o : list_->children()) {
      auto* w = qobject_cast<QWidget*>(o);
      // isHidden() asks about the widget itself, so a child still counts while the list's window
      // is not on screen.
      if (w != nullptr && !w->isHidden()) shown.push_back(w);
    }
    return shown;
  }

  QPointer<PagedList> list_;
  // Mutable because const queries such as child() and cellAt() create cells on first use.
  mutable std::map<std::pair<int, int>, QAccessible::Id> cells_;
};

// Defined after ListTable because it needs the complete type to call Cell().
QList<QAccessibleInterface*> ListCell::columnHeaderCells() const {
  if (!list_ || !list_->State().hasHeaders) return {};
  auto* table = dynamic_cast<ListTable*>(QAccessible::queryAccessibleInterface(list_.data()));
  if (table == nullptr) return {};
  return {table->Cell(-1, column_)};
}

QAccessibleInterface* MakeInterface(const QString&, QObject* object) {
  if (auto* list = qobject_cast<PagedList*>(object)) return new ListTable(list);
  // Null tells QAccessible that this factory does not handle the object, so others can be asked.
  return nullptr;
}

ListTable* TableOf(PagedList* list) {
  // Tested first, so that no table is built while no accessibility client is active.
  if (!QAccessible::isActive()) return nullptr;
  return dynamic_cast<ListTable*>(QAccessible::queryAccessibleInterface(list));
}

// The state in the event marks which flags changed, not their new values. The same call therefore
// serves a row losing the highlight and one gaining it; the reader takes the values from the
// cell's state().
void SendState(QAccessibleInterface* cell, bool focusToo) {
  QAccessible::State changed;
  changed.selected = true;
  changed.focused = focusToo;
  QAccessibleStateChangeEvent event(cell, changed);
  QAccessible::updateAccessibility(&event);
}

}  // namespace

void InstallPagedListAccessibility() { QAccessible::installFactory(&MakeInterface); }

void AnnounceListChange(PagedList* list, const ListState& before) {
  ListTable* table = TableOf(list);
  if (table == nullptr) return;
  const ListState& now = list->State();
  const int rows = list->ShownRows();
  const int columns = static_cast<int>(now.columns.size());
  if (before.columns != now.columns || before.hasHeaders != now.hasHeaders ||
      static_cast<int>(before.rows.size()) != static_cast<int>(now.rows.size())) {
    // Another shape (a tab with other columns, a page of other length):
    // the reader reads the table anew.
    table->Forget();
    QAccessibleTableModelChangeEvent reset(list, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&reset);
  } else {
    // The same shape: each cell whose text is new (a scroll, a sort, an
    // edit written) says so.
    bool anyChanged = false;
    // This branch is reached only with equal row counts, so r indexes both pages.
    for (int r = 0; r < rows; ++r) {
      const std::vector<std::string>& was = before.rows[r].cells;
      const std::vector<std::string>& is = now.rows[r].cells;
      for (int c = 0; c < columns; ++c) {
        // A row may hold fewer cells than there are columns; a cell missing on either side counts
        // as changed.
        const bool same = c < static_cast<int>(was.size()) && c < static_cast<int>(is.size()) &&
                          was[c] == is[c];
        if (same) continue;
        anyChanged = true;
        QAccessibleEvent event(table->Cell(r, c), QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
      }
    }
    if (anyChanged) {
      QAccessibleEvent event(table, QAccessible::VisibleDataChanged);
      QAccessible::updateAccessibility(&event);
    }
  }
  const long wasRow = before.selected - before.top;  // 0-based screen rows
  const long isRow = now.selected - now.top;
  // Both comparisons are needed. Paging from top 41, selected 43 to top 51, selected 53 leaves the
  // screen row at 2, yet another row is highlighted and must be announced.
  if (wasRow == isRow && before.selected == now.selected) return;
  // The old row may lie off the page, in which case there is no cell to report.
  if (wasRow >= 0 && wasRow < rows && columns > 0) {
    for (int c = 0; c < columns; ++c) SendState(table->Cell(static_cast<int>(wasRow), c), false);
  }
  // A selected value of 0 is no highlight; without this test, a top of 0 would make it look like
  // screen row 0.
  if (isRow >= 0 && isRow < rows && columns > 0 && now.selected > 0) {
    // The focus change is reported for the first cell only, the same one AnnounceListFocus names.
    for (int c = 0; c < columns; ++c) SendState(table->Cell(static_cast<int>(isRow), c), c == 0);
    QAccessibleEvent selection(table->Cell(static_cast<int>(isRow), 0), QAccessible::Selection);
    QAccessible::updateAccessibility(&selection);
    AnnounceListFocus(list);
  }
}

// Does nothing unless a client is active, the list has the keyboard focus and the highlight is on
// a shown row. It can therefore be called after any highlight change, as AnnounceListChange does.
void AnnounceListFocus(PagedList* list) {
  ListTable* table = TableOf(list);
  if (table == nullptr || !list->hasFocus()) return;
  const int row = list->HighlightedScreenRow();
  if (row <= 0 || row > list->ShownRows() || table->columnCount() == 0) return;
  QAccessibleEvent focus(table->Cell(row - 1, 0), QAccessible::Focus);
  QAccessible::updateAccessibility(&focus);
}

}  // namespace rt
