// The list control on the desktop, in immediate mode.
//
// The runtime owns the rows: it loads one page (as many rows as the list
// shows) and hands it over whole; the list paints exactly those rows and
// keeps nothing else.  Scrolling therefore is not the widget's business.
// Its scroll bar is only a hint of where the page lies (top, middle,
// bottom); pressing it, dragging its thumb, turning the wheel and pressing
// keys are reported as raw input and change nothing until the runtime sends
// the next page.
//
// Columns follow the list format: width, alignment and indent in dialog
// units of the list's font, zero-width columns hidden, a right border where
// the format asks for one, a header line when any column has a header.

#ifndef RUD_RUNTIME_QT_PAGED_LIST_H_
#define RUD_RUNTIME_QT_PAGED_LIST_H_

#include <QColor>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "runtime/ui/format/geometry.h"
#include "runtime/ui/format/list_format.h"

namespace rt {

// One row of the page: the fields of the row queue, 1-based as the format
// numbers them (fields[0] is field 1), in canonical value form.
struct PagedListRow {
  std::vector<std::string> fields;
};

// Where in the list a mouse button went down.
enum class ListZone { Nowhere, Header, Rows, Below };

// Parts of the scroll bar.
enum class ScrollPart { LineUp, LineDown, PageUp, PageDown, Top, Bottom };

class PagedList : public QWidget {
  Q_OBJECT

 public:
  explicit PagedList(QWidget* parent = nullptr);

  void SetFormat(const ListFormat& format);
  const ListFormat& Format() const { return format_; }

  void SetRows(std::vector<PagedListRow> rows);
  int RowCount() const { return static_cast<int>(rows_.size()); }

  // 1-based row of the page shown highlighted; 0 for none.
  void SetSelected(int row);
  int Selected() const { return selected_; }

  // Text colour of a 1-based column as a runtime colour value; nullopt
  // returns the column to the palette's text colour.
  void SetColumnTextColor(int column, std::optional<QColor> color);

  void SetScrollBarVisible(bool visible);
  // 0 top, 100 bottom, anything between shows the thumb in the middle.
  void SetScrollHint(int percent);
  int ScrollHint() const { return hint_; }

  // Places widget exactly over the cell of the highlighted row in column
  // (1-based) and keeps it there as the row changes.  Null removes it.
  void SetCellOverlay(int column, QWidget* widget);

  // Geometry the runtime needs to fill a page, in pixels of the list.
  int RowHeight() const;
  int HeaderHeight() const;
  int VisibleRows() const;
  QRect CellRect(int row, int column) const;  // row and column 1-based

  // Hit test in list coordinates: 1-based row (0 outside the rows) and
  // column (0 outside every visible column).
  struct Hit {
    int row = 0;
    int column = 0;
    ListZone zone = ListZone::Nowhere;
  };
  Hit HitTest(QPoint point) const;

  // Display text of a cell as painted: the field through the column picture.
  QString CellText(int row, int column) const;

  QSize sizeHint() const override;

 signals:
  // Raw input; the runtime turns it into events.  key is a Qt::Key with the
  // keyboard modifiers alongside.
  void keyPressed(int key, Qt::KeyboardModifiers modifiers, QString text);
  void mousePressed(Qt::MouseButton button, bool doubleClick, int row, int column,
                    rt::ListZone zone);
  void wheelTurned(int steps);  // positive away from the user (up)
  void scrollPartPressed(rt::ScrollPart part);
  void thumbReleased(int percent);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  struct ColumnSpan {
    int column = 0;  // 1-based
    int left = 0;
    int width = 0;
  };

  FontMetrics Units() const;
  int frameWidth() const;
  void Relayout();
  void PlaceOverlays();
  void OnScrollAction(int action);
  int ContentWidth() const;
  void ReportPress(QMouseEvent* event, bool doubleClick);

  ListFormat format_;
  std::vector<ColumnSpan> spans_;
  std::vector<PagedListRow> rows_;
  std::map<int, QColor> columnColors_;
  std::map<int, QPointer<QWidget>> overlays_;
  int selected_ = 0;
  int hint_ = 0;
  int wheelPending_ = 0;
  bool hasHeader_ = false;
  QScrollBar* scrollBar_ = nullptr;
};

}  // namespace rt

#endif  // RUD_RUNTIME_QT_PAGED_LIST_H_
