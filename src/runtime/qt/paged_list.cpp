/*
 * Paints one page of a list from a shared, read-only ListState and turns input into signals; it
 * never picks the rows or the selection itself. SetState swaps in a new state and, when the
 * columns or bars differ, calls Relayout, which works out the column spans that painting, hit
 * testing and editor placement all share. Vertical scrolling, keys, clicks and the wheel go out as
 * signals and come back as the next state, while sideways scrolling is done here by moving the
 * spans. Screen rows and columns count from 1, and state_ is never null.
 */
#include "runtime/qt/paged_list.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QWheelEvent>

#include <algorithm>

#include "runtime/qt/paged_list_accessible.h"
#include "runtime/qt/runtime_look.h"
#include "runtime/qt/window_font.h"

namespace rt {

namespace {

constexpr int kRowPadding = 3;     // pixels between the text lines of rows
constexpr int kHeaderPadding = 5;  // the header's frame needs a little more

Qt::Alignment HorizontalOf(char align) {
  switch (align) {
    case 'R':
    case 'D': return Qt::AlignRight;
    case 'C': return Qt::AlignHCenter;
    default: return Qt::AlignLeft;
  }
}

// The text rect of a cell after the indent, which counts from the side the
// text is aligned to; a centred text is shifted right by it.
QRect Indented(QRect cell, char align, int indentPixels) {
  // With a cell 100 pixels wide and an indent of 10, a right-aligned text ends at 90 and a
  // left-aligned one starts at 10. A centred text is centred in the remaining 10 to 100, so its
  // middle moves from 50 to 55.
  switch (align) {
    case 'R':
    case 'D': return cell.adjusted(0, 0, -indentPixels, 0);
    default: return cell.adjusted(indentPixels, 0, 0, 0);
  }
}

// Stands in for a null state, so that the methods can read state_ without testing it. One instance
// is shared by all lists.
const std::shared_ptr<const ListState>& EmptyList() {
  static const auto empty = std::make_shared<const ListState>();
  return empty;
}

}  // namespace

int ListRowHeight(const QFont& font) { return QFontMetrics(font).height() + kRowPadding; }

int ListHeaderHeight(const QFont& font) { return QFontMetrics(font).height() + kHeaderPadding; }

int ListScrollBarExtent() { return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent); }

PagedList::PagedList(QWidget* parent) : QWidget(parent), state_(EmptyList()) {
  // The static initialiser runs once per process, when the first list is built, however many lists
  // follow.
  static const bool accessible = (InstallPagedListAccessibility(), true);
  (void)accessible;
  setFocusPolicy(Qt::StrongFocus);
  // Qt does not erase the background of an opaque widget, so paintEvent has to fill the whole
  // rectangle itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  scrollBar_ = new QScrollBar(Qt::Vertical, this);
  // The bar runs on a fixed scale of 0 to 100, not in rows; vscrollPos is a position on that
  // scale.
  scrollBar_->setRange(0, 100);
  scrollBar_->setSingleStep(1);
  scrollBar_->setPageStep(10);
  // Without a focus policy a click on the bar leaves the focus where it is, so the list keeps its
  // focused look and its keys.
  scrollBar_->setFocusPolicy(Qt::NoFocus);
  scrollBar_->hide();
  connect(scrollBar_, &QAbstractSlider::actionTriggered, this, &PagedList::OnScrollAction);
  connect(scrollBar_, &QAbstractSlider::sliderReleased, this, [this] {
    // The dropped position is read first, because the next lines put the thumb back to where the
    // state has it. The thumb stays at a new place only when a later state says so.
    const int position = scrollBar_->sliderPosition();
    QSignalBlocker block(scrollBar_);
    scrollBar_->setValue(state_->vscrollPos);
    emit thumbReleased(position);
  });
  acrossBar_ = new QScrollBar(Qt::Horizontal, this);
  acrossBar_->setFocusPolicy(Qt::NoFocus);
  acrossBar_->hide();
  // The spans hold scrolled positions, so each move of this bar has to compute them again.
  connect(acrossBar_, &QAbstractSlider::valueChanged, this, [this] { Relayout(); });
}

void PagedList::SetState(std::shared_ptr<const ListState> state) {
  // Compared before state_ is moved from below. A change that touches only rows, selection or
  // position skips the layout and just moves the editors and repaints.
  const bool columnsChanged = !state || state->columns != state_->columns ||
                              state->hasHeaders != state_->hasHeaders ||
                              state->vscroll != state_->vscroll || state->hscroll != state_->hscroll;
  std::shared_ptr<const ListState> before = std::move(state_);
  state_ = state ? std::move(state) : EmptyList();
  scrollBar_->setVisible(state_->vscroll);
  // While the user drags the thumb its position is left alone, or a new state would pull it out
  // from under the pointer.
  if (!scrollBar_->isSliderDown()) {
    QSignalBlocker block(scrollBar_);
    scrollBar_->setValue(std::clamp(state_->vscrollPos, 0, 100));
  }
  if (columnsChanged) {
    Relayout();
  } else {
    PlaceOverlays();
    update();
  }
  // The old state is kept alive in before until here, so that the announcement can be given both
  // the old and the new content.
  AnnounceListChange(this, *before);
}

// The row is a row number of the whole list, not a place on the page, so the widget follows its
// row as the page moves and is hidden while the row is off the page. Removing it first keeps one
// entry per widget. The list becomes its parent.
void PagedList::PlaceOverCell(QWidget* widget, long row, int column) {
  if (widget == nullptr) return;
  RemoveFromCell(widget);
  if (widget->parentWidget() != this) widget->setParent(this);
  overlays_.push_back({widget, row, column});
  PlaceOverlays();
}

// Also drops entries whose widget is null. The widget itself is neither hidden nor given another
// parent; that is left to the caller.
void PagedList::RemoveFromCell(QWidget* widget) {
  overlays_.erase(std::remove_if(overlays_.begin(), overlays_.end(),
                                 [&](const Overlay& o) { return !o.widget || o.widget == widget; }),
                  overlays_.end());
}

int PagedList::RowHeight() const { return ListRowHeight(font()); }

int PagedList::HeaderHeight() const { return state_->hasHeaders ? ListHeaderHeight(font()) : 0; }

int PagedList::VisibleRows() const {
  // The runtime's own count (PropItems): the frame line may cover the last
  // pixel of padding of the bottom row, never its text.
  const int room = height() - HeaderHeight() - (state_->hscroll ? ListScrollBarExtent() : 0);
  // Part rows do not count: a room of 190 pixels with rows of 18 gives 10.
  return std::max(0, room / RowHeight());
}

// The y just below the area of the rows, inside the frame and above the horizontal bar. Painting
// and HitTest both use it, so a click below it never finds a row.
int PagedList::RowsBottom() const {
  return state_->hscroll ? height() - kFrame - ListScrollBarExtent() : height() - kFrame;
}

int PagedList::ContentWidth() const {
  return width() - 2 * kFrame - (scrollBar_->isVisible() ? scrollBar_->width() : 0);
}

// Computes everything that depends on size, font, columns and the sideways position. The bar's
// range must be set before the spans, since a smaller range can lower its value, and the first
// span starts from that value.
void PagedList::Relayout() {
  spans_.clear();
  const FontMetrics units = DialogMetrics(font());
  int columns = 0;
  for (const ListColumnState& c : state_->columns) columns += std::max(0, DialogUnitsToPixelsX(c.width, units));
  const int extent = ListScrollBarExtent();
  acrossBar_->setVisible(state_->hscroll);
  {
    // Setting the range may change the value, and valueChanged would call Relayout again from
    // inside itself.
    QSignalBlocker block(acrossBar_);
    acrossBar_->setRange(0, state_->hscroll ? std::max(0, columns - ContentWidth()) : 0);
    acrossBar_->setPageStep(std::max(1, ContentWidth()));
    acrossBar_->setSingleStep(std::max(1, RowHeight()));
  }
  int x = kFrame - acrossBar_->value();
  for (size_t i = 0; i < state_->columns.size(); ++i) {
    const ListColumnState& c = state_->columns[i];
    // A column without width gets no span but keeps its number: widths 40, 0 and 60 give spans for
    // columns 1 and 3. Code that walks the spans must therefore use span.column, not the index of
    // the span.
    if (c.width <= 0) continue;
    const int w = DialogUnitsToPixelsX(c.width, units);
    spans_.push_back({static_cast<int>(i) + 1, x, w});
    x += w;
  }
  const int sbw = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scrollBar_);
  const int across = state_->hscroll ? extent : 0;
  scrollBar_->setGeometry(width() - kFrame - sbw, kFrame, sbw, height() - 2 * kFrame - across);
  acrossBar_->setGeometry(kFrame, height() - kFrame - extent, ContentWidth(), extent);
  PlaceOverlays();
  update();
}

bool PagedList::ShowCell(int column) {
  // A cell's editor brought into view: the bar moves as little as it must.
  for (const ColumnSpan& span : spans_) {
    if (span.column != column) continue;
    // The column's left edge as if the bar stood at 0. With 200 pixels of room and the bar at 0, a
    // column at 250 that is 80 wide moves the bar to 250 + 80 - 200 = 130.
    const int left = span.left - kFrame + acrossBar_->value();
    int to = acrossBar_->value();
    if (left + span.width > to + ContentWidth()) to = left + span.width - ContentWidth();
    // Tested last, so that a column wider than the room shows its left edge.
    if (left < to) to = left;
    // False tells PlaceOverlays that nothing moved and that it should place the editor where it
    // is. This also ends the recursion for a column too wide to fit.
    if (to == acrossBar_->value()) return false;
    acrossBar_->setValue(to);  // lays out again
    return true;
  }
  return false;
}

// A null rectangle means that the column has no span, being hidden or out of range. The screen row
// is not checked here; PlaceOverlays does that before it calls.
QRect PagedList::CellRect(int screenRow, int column) const {
  for (const ColumnSpan& span : spans_) {
    if (span.column != column) continue;
    const int top = kFrame + HeaderHeight() + (screenRow - 1) * RowHeight();
    return QRect(span.left, top, span.width, RowHeight());
  }
  return QRect();
}

void PagedList::PlaceOverlays() {
  for (const Overlay& o : overlays_) {
    if (!o.widget) continue;
    // With row 21 at the top, a widget on row 23 belongs to screen row 3.
    const long screenRow = o.row - state_->top + 1;
    const QRect cell = (screenRow >= 1 && screenRow <= static_cast<long>(state_->rows.size()))
                           ? CellRect(static_cast<int>(screenRow), o.column)
                           : QRect();
    // Past this test the column is known to have a span, so indexing columns with it below is in
    // range.
    if (cell.isNull()) {
      o.widget->hide();
      continue;
    }
    if (state_->hscroll && (cell.left() < kFrame || cell.right() >= kFrame + ContentWidth()) &&
        ShowCell(o.column)) {
      // Moving the bar has already run Relayout, and through it this whole method, so the
      // rectangle computed above is out of date.
      return;  // placed again in the new layout
    }
    o.widget->setGeometry(cell);
    // A screen reader names a cell's editor by what it edits: the column
    // and the row's first cell (its key), "New On Hand, S-001".
    const QString name = QString::fromStdString(state_->columns[o.column - 1].header + ", " +
                                                CellText(static_cast<int>(screenRow), 1));
    // Setting a name notifies assistive tools, so an unchanged one is not set again on every
    // layout.
    if (o.widget->accessibleName() != name) o.widget->setAccessibleName(name);
    o.widget->raise();
    o.widget->show();
  }
}

Qt::Alignment PagedList::ColumnAlignment(int column) const {
  if (column < 1 || column > static_cast<int>(state_->columns.size())) return Qt::AlignLeft;
  return HorizontalOf(state_->columns[column - 1].align);
}

int PagedList::ColumnIndent(int column) const {
  if (column < 1 || column > static_cast<int>(state_->columns.size())) return 0;
  return DialogUnitsToPixelsX(state_->columns[column - 1].indent, DialogMetrics(font()));
}

int PagedList::ShownRows() const {
  return std::min(static_cast<int>(state_->rows.size()), VisibleRows());
}

// Cuts spaces from both ends, whereas painting cuts only the trailing ones. Out of range gives an
// empty text, as does a row that has fewer cells than there are columns.
std::string PagedList::CellText(int screenRow, int column) const {
  if (screenRow < 1 || screenRow > static_cast<int>(state_->rows.size()) || column < 1) return {};
  const std::vector<std::string>& cells = state_->rows[screenRow - 1].cells;
  if (column > static_cast<int>(cells.size())) return {};
  const std::string& value = cells[column - 1];
  const size_t begin = value.find_first_not_of(' ');
  if (begin == std::string::npos) return {};
  return value.substr(begin, value.find_last_not_of(' ') - begin + 1);
}

bool PagedList::ColumnShown(int column) const {
  return column >= 1 && column <= static_cast<int>(state_->columns.size()) &&
         state_->columns[column - 1].width > 0;
}

// The highlighted row's place on the page, or 0 when nothing is selected or the row is on another
// page: selected 25 with top 21 gives 5. The test for selected <= 0 is needed because selected 0
// with top 0 would otherwise come out as 1.
int PagedList::HighlightedScreenRow() const {
  const long screenRow = state_->selected - state_->top + 1;
  if (state_->selected <= 0 || screenRow < 1 || screenRow > static_cast<long>(state_->rows.size())) {
    return 0;
  }
  return static_cast<int>(screenRow);
}

PagedList::Hit PagedList::HitTest(QPoint point) const {
  Hit hit;
  if (point.y() < kFrame || point.x() < kFrame || point.x() >= ContentWidth() + kFrame ||
      point.y() >= RowsBottom()) {
    return hit;
  }
  for (const ColumnSpan& span : spans_) {
    // Set before the zone is known, so presses on the header and below the last row report their
    // column too.
    if (point.x() >= span.left && point.x() < span.left + span.width) hit.column = span.column;
  }
  const int top = kFrame + HeaderHeight();
  if (point.y() < top) {
    hit.zone = ZoneHeader;
    return hit;
  }
  const size_t screenRow = static_cast<size_t>((point.y() - top) / RowHeight());
  if (screenRow < state_->rows.size()) {
    // Reports the number the row carries in the state, not its place on the page.
    hit.row = state_->rows[screenRow].row;
    hit.zone = ZoneRow;
  } else {
    hit.zone = ZoneBelow;
  }
  return hit;
}

// Asks for all shown columns at full width and eight rows below the header; the scroll bars are
// not counted.
QSize PagedList::sizeHint() const {
  int w = 2 * kFrame;
  for (const ColumnSpan& span : spans_) w += span.width;
  return QSize(w, HeaderHeight() + 8 * RowHeight() + 2 * kFrame);
}

QColor PagedList::BarColor() const {
  const QPalette& pal = palette();
  const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
  // Dark enough that its text, and grey text on it, can be read.
  return ReadableBackground(pal.color(group, QPalette::Highlight),
                            pal.color(group, QPalette::HighlightedText), kBarContrast);
}

QColor PagedList::TextColor(const ListRowState& row, size_t cell, bool selected) const {
  const QPalette& pal = palette();
  const QColor normal = pal.color(selected ? QPalette::HighlightedText : QPalette::Text);
  // -1 means no colour given. The cell's own colour wins over its column's, and a value that
  // RuntimeColor cannot resolve falls back to the normal text colour.
  long value = -1;
  if (cell < row.textColors.size()) value = row.textColors[cell];
  if (value == -1 && cell < state_->columns.size()) value = state_->columns[cell].textColor;
  if (static_cast<std::uint32_t>(value) == kSystemGreyText) {
    // The grey of columns that cannot be changed during an edit: grey, but
    // readable on the row, the highlighted one included.
    return ReadableGrey(normal, selected ? BarColor() : pal.color(QPalette::Active, QPalette::Base));
  }
  if (value != -1) {
    if (auto color = RuntimeColor(static_cast<std::uint32_t>(value), pal)) return *color;
  }
  return normal;
}

void PagedList::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette& pal = palette();
  p.fillRect(rect(), pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Base));
  const FontMetrics units = DialogMetrics(font());
  const int right = kFrame + ContentWidth();

  if (state_->hasHeaders) {
    // Columns scrolled sideways can start left of the frame or end right of it; the clip keeps
    // them off the frame and the vertical bar.
    p.setClipRect(QRect(kFrame, kFrame, ContentWidth(), HeaderHeight()));
    for (const ColumnSpan& span : spans_) {
      const ListColumnState& c = state_->columns[span.column - 1];
      QStyleOptionHeader opt;
      opt.initFrom(this);
      opt.rect = QRect(span.left, kFrame, span.width, HeaderHeight());
      opt.state |= QStyle::State_Raised;
      opt.orientation = Qt::Horizontal;
      style()->drawControl(QStyle::CE_HeaderSection, &opt, &p, this);
      const QRect text =
          Indented(opt.rect, c.headerAlign, DialogUnitsToPixelsX(c.headerIndent, units));
      p.setPen(pal.color(QPalette::ButtonText));
      p.drawText(text, HorizontalOf(c.headerAlign) | Qt::AlignVCenter | Qt::TextSingleLine,
                 QString::fromStdString(c.header));
    }
    // An empty header section fills the strip to the right of the last column, so the header spans
    // the full width.
    const int lastRight = spans_.empty() ? kFrame : spans_.back().left + spans_.back().width;
    if (lastRight < right) {
      QStyleOptionHeader opt;
      opt.initFrom(this);
      opt.rect = QRect(lastRight, kFrame, right - lastRight, HeaderHeight());
      opt.orientation = Qt::Horizontal;
      style()->drawControl(QStyle::CE_HeaderSection, &opt, &p, this);
    }
  }

  const int rowsTop = kFrame + HeaderHeight();
  p.setClipRect(QRect(kFrame, rowsTop, ContentWidth(), RowsBottom() - rowsTop));
  const int highlighted = HighlightedScreenRow();
  // Without focus the selected row is drawn as an ordinary one, unless the state asks for the bar
  // at all times.
  const bool showBar = hasFocus() || state_->barAlways;
  for (size_t i = 0; i < state_->rows.size(); ++i) {
    const ListRowState& row = state_->rows[i];
    const int top = rowsTop + static_cast<int>(i) * RowHeight();
    if (top > height()) break;
    const bool selected = showBar && highlighted == static_cast<int>(i) + 1;
    if (selected) p.fillRect(QRect(kFrame, top, ContentWidth(), RowHeight()), BarColor());
    for (const ColumnSpan& span : spans_) {
      const size_t cell = static_cast<size_t>(span.column - 1);
      if (cell >= row.cells.size()) continue;
      const ListColumnState& c = state_->columns[cell];
      p.setPen(TextColor(row, cell, selected));
      const QRect box(span.left, top, span.width, RowHeight());
      const QRect text = Indented(box, c.align, DialogUnitsToPixelsX(c.indent, units));
      // Pictures pad strings to their width; the padding would push right
      // aligned and centred text off its place.
      const std::string& value = row.cells[cell];
      // "ab  " gives end 1 and a length of 2; a text of spaces alone gives npos and a length of 0.
      // Leading spaces are kept.
      const size_t end = value.find_last_not_of(' ');
      p.drawText(text, HorizontalOf(c.align) | Qt::AlignVCenter | Qt::TextSingleLine,
                 QString::fromUtf8(value.data(), end == std::string::npos ? 0 : end + 1));
    }
  }

  // Right borders run through the rows, below the header.
  p.setPen(pal.color(QPalette::Mid));
  for (const ColumnSpan& span : spans_) {
    if (!state_->columns[span.column - 1].rightBorder) continue;
    const int x = span.left + span.width - 1;
    p.drawLine(x, rowsTop, x, RowsBottom());
  }
  // The clip leaves out the frame, so it must be off before the frame is drawn. The frame comes
  // last, over anything at the edge.
  p.setClipping(false);

  p.setPen(pal.color(hasFocus() ? QPalette::Highlight : QPalette::Dark));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void PagedList::resizeEvent(QResizeEvent*) { Relayout(); }

void PagedList::changeEvent(QEvent* event) {
  // Row height, header height and the pixel size of a dialog unit all come from the font, so the
  // whole layout depends on it.
  if (event->type() == QEvent::FontChange) Relayout();
  QWidget::changeEvent(event);
}

void PagedList::focusInEvent(QFocusEvent* event) {
  // The highlight bar and the frame are painted differently with and without focus.
  update();
  QWidget::focusInEvent(event);
  AnnounceListFocus(this);
}

void PagedList::focusOutEvent(QFocusEvent* event) {
  update();
  QWidget::focusOutEvent(event);
}

void PagedList::keyPressEvent(QKeyEvent* event) {
  // Each key is accepted, even the ones not reported, so none of them goes on to the parent
  // widget.
  event->accept();
  switch (event->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr: return;  // only held with other keys
    default: break;
  }
  emit keyPressed(event->key(), event->modifiers(), event->text());
}

void PagedList::ReportPress(QMouseEvent* event, bool doubleClick) {
  const Hit hit = HitTest(event->position().toPoint());
  emit mousePressed(event->button(), doubleClick, hit.row, hit.column, hit.zone);
}

void PagedList::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  ReportPress(event, false);
  event->accept();
}

void PagedList::mouseDoubleClickEvent(QMouseEvent* event) {
  // Qt delivers the first press of a double click as an ordinary press, so the receiver gets that
  // one with false and then this one with true.
  ReportPress(event, true);
  event->accept();
}

void PagedList::wheelEvent(QWheelEvent* event) {
  // Touchpads deliver fractions of a notch; only whole notches count.
  wheelPending_ += event->angleDelta().y();
  // Three deltas of 50 give one notch at the third and leave 30 pending. Division rounds towards
  // zero, so -150 likewise gives -1 and leaves -30.
  const int notches = wheelPending_ / 120;
  wheelPending_ -= notches * 120;
  if (notches != 0) emit wheelTurned(notches);
  event->accept();
}

// Qt raises this signal after it has moved the slider position but before the value follows.
// Setting the position back to the state's cancels the step, and the signal passes the request on.
void PagedList::OnScrollAction(int action) {
  ScrollPart part;
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub: part = ScrollPart::LineUp; break;
    case QAbstractSlider::SliderSingleStepAdd: part = ScrollPart::LineDown; break;
    case QAbstractSlider::SliderPageStepSub: part = ScrollPart::PageUp; break;
    case QAbstractSlider::SliderPageStepAdd: part = ScrollPart::PageDown; break;
    case QAbstractSlider::SliderToMinimum: part = ScrollPart::Top; break;
    case QAbstractSlider::SliderToMaximum: part = ScrollPart::Bottom; break;
    default: return;  // thumb moves: reported on release
  }
  // The bar does not move by itself: the runtime sends the next hint.
  scrollBar_->setSliderPosition(std::clamp(state_->vscrollPos, 0, 100));
  emit scrollPartPressed(part);
}

}  // namespace rt
