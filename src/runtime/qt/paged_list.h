// The list control on the desktop, in immediate mode.
//
// The runtime owns the rows: it loads one page (as many rows as the list
// shows) and hands it over as a ListState; the list paints exactly those
// rows and keeps nothing else.  Scrolling therefore is not the widget's
// business.  Its scroll bar is only a hint of where the page lies (top,
// middle, bottom); pressing it, dragging its thumb, turning the wheel,
// clicking and pressing keys are reported as raw input and change nothing
// until the runtime sends the next state.
//
// Columns follow the state: width, alignment and indent in dialog units of
// the list's font, zero-width columns hidden, a right border where the
// format asks for one, a header line when the format has headers.  A list
// that gave up width to its window (a small screen) scrolls its columns
// across under a bar of its own, as a table view does.

#pragma once

#include <QPointer>
#include <QScrollBar>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/ui/format/geometry.h"
#include "runtime/ui/presenter.h"

namespace rt {

// Pixel heights of a list row and of the header line in a font; the same
// numbers the presenter reports in its ScreenMetrics, so the runtime's
// PropItems is what the widget shows.
int ListRowHeight(const QFont& font);
int ListHeaderHeight(const QFont& font);
// The height of the bar a list narrower than designed scrolls across by;
// on the GUI thread.
int ListScrollBarExtent();

class PagedList : public QWidget {
  Q_OBJECT

 public:
  explicit PagedList(QWidget* parent = nullptr);

  void SetState(std::shared_ptr<const ListState> state);
  const ListState& State() const { return *state_; }

  // Places widget exactly over the cell of list row row (1-based, as the
  // runtime numbers rows) in column, and keeps it there while that row is
  // on the page.  A widget is placed over one cell at a time.
  void PlaceOverCell(QWidget* widget, long row, int column);
  void RemoveFromCell(QWidget* widget);

  // Geometry in pixels of the list.
  int RowHeight() const;
  int HeaderHeight() const;
  int VisibleRows() const;  // rows that fit
  // The cell of a row on the screen (1 = the top row shown) and a 1-based
  // column; a null rect for a hidden or unknown column.
  QRect CellRect(int screenRow, int column) const;

  // Hit test: the list row under point (0 none), the column (0 none) and
  // the zone (ZoneRow, ZoneHeader, ZoneBelow, ZoneNowhere).
  struct Hit {
    long row = 0;
    int column = 0;
    int zone = ZoneNowhere;
  };
  Hit HitTest(QPoint point) const;

  // 1-based screen row of the highlighted row; 0 when it is not shown.
  int HighlightedScreenRow() const;
  // The rows shown: those of the page the list has room for.
  int ShownRows() const;
  // The text of a cell as the list holds it (trimmed as shown), for a
  // 1-based screen row and column, whatever the column's width; empty for
  // a cell the list does not have.  What the desktop script runner and
  // screen readers read.
  std::string CellText(int screenRow, int column) const;
  // Whether a column has room on the screen (width 0 hides it).
  bool ColumnShown(int column) const;
  // How a column's text sits in its cells: the horizontal alignment and the
  // indent from the side it is aligned to, in pixels.  Left and 0 for a
  // column the list does not have.
  Qt::Alignment ColumnAlignment(int column) const;
  int ColumnIndent(int column) const;
  // The colour the highlight bar is painted in.
  QColor BarColor() const;

  QSize sizeHint() const override;

 signals:
  // Raw input.  key is a Qt::Key with the keyboard modifiers alongside.
  void keyPressed(int key, Qt::KeyboardModifiers modifiers, QString text);
  void mousePressed(Qt::MouseButton button, bool doubleClick, long row, int column, int zone);
  void wheelTurned(int notches);  // positive away from the user (up)
  void scrollPartPressed(rt::ScrollPart part);
  void thumbReleased(int position);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void changeEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  struct ColumnSpan {
    int column = 0;  // 1-based
    int left = 0;
    int width = 0;
  };
  struct Overlay {
    QPointer<QWidget> widget;
    long row = 0;
    int column = 0;
  };

  static constexpr int kFrame = 1;
  static constexpr std::uint32_t kSystemGreyText = 0x80000011u;
  // Highlighted text against the bar: room for a readable grey below it.
  static constexpr double kBarContrast = 7.0;

  void Relayout();
  void PlaceOverlays();
  void OnScrollAction(int action);
  int ContentWidth() const;
  void ReportPress(QMouseEvent* event, bool doubleClick);
  QColor TextColor(const ListRowState& row, size_t cell, bool selected) const;

  std::shared_ptr<const ListState> state_;
  std::vector<ColumnSpan> spans_;
  std::vector<Overlay> overlays_;
  int wheelPending_ = 0;
  QScrollBar* scrollBar_ = nullptr;
  // Across: the widget's own business, unlike the pages; shown while the
  // list is narrower than designed (ListState::hscroll).
  QScrollBar* acrossBar_ = nullptr;
  int RowsBottom() const;  // below the last row's room: the across bar, or the frame
  bool ShowCell(int column);  // true when the list scrolled across to it
};

}  // namespace rt
