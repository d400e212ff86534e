#include "runtime/qt/paged_list.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QWheelEvent>

#include <algorithm>

#include "runtime/qt/window_font.h"

namespace rt {

namespace {

constexpr int kRowPadding = 2;     // pixels between the text lines of rows
constexpr int kHeaderPadding = 4;  // the header's frame needs a little more

Qt::Alignment HorizontalOf(char align) {
  switch (align) {
    case 'R':
    case 'D': return Qt::AlignRight;
    case 'C': return Qt::AlignHCenter;
    default: return Qt::AlignLeft;
  }
}

// The text rect of a cell span after the indent, which counts from the
// side the text is aligned to (a centred text is shifted by it).
QRect Indented(QRect cell, char align, int indentPixels) {
  switch (align) {
    case 'R':
    case 'D': return cell.adjusted(0, 0, -indentPixels, 0);
    default: return cell.adjusted(indentPixels, 0, 0, 0);
  }
}

}  // namespace

PagedList::PagedList(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAutoFillBackground(false);
  scrollBar_ = new QScrollBar(Qt::Vertical, this);
  scrollBar_->setRange(0, 100);
  scrollBar_->setSingleStep(1);
  scrollBar_->setPageStep(10);
  scrollBar_->setFocusPolicy(Qt::NoFocus);
  scrollBar_->hide();
  connect(scrollBar_, &QAbstractSlider::actionTriggered, this, &PagedList::OnScrollAction);
  connect(scrollBar_, &QAbstractSlider::sliderReleased, this, [this] {
    const int percent = scrollBar_->sliderPosition();
    QSignalBlocker block(scrollBar_);
    scrollBar_->setValue(hint_);
    emit thumbReleased(percent);
  });
}

void PagedList::SetFormat(const ListFormat& format) {
  format_ = format;
  hasHeader_ = std::any_of(format_.columns.begin(), format_.columns.end(),
                           [](const ListColumn& c) { return c.width > 0 && !c.header.empty(); });
  Relayout();
}

void PagedList::SetRows(std::vector<PagedListRow> rows) {
  rows_ = std::move(rows);
  if (selected_ > RowCount()) selected_ = 0;
  PlaceOverlays();
  update();
}

void PagedList::SetSelected(int row) {
  if (row < 0 || row > RowCount()) row = 0;
  if (row == selected_) return;
  selected_ = row;
  PlaceOverlays();
  update();
}

void PagedList::SetColumnTextColor(int column, std::optional<QColor> color) {
  if (color) {
    columnColors_[column] = *color;
  } else {
    columnColors_.erase(column);
  }
  update();
}

void PagedList::SetScrollBarVisible(bool visible) {
  scrollBar_->setVisible(visible);
  Relayout();
}

void PagedList::SetScrollHint(int percent) {
  hint_ = std::clamp(percent, 0, 100);
  if (!scrollBar_->isSliderDown()) {
    QSignalBlocker block(scrollBar_);
    scrollBar_->setValue(hint_);
  }
}

void PagedList::SetCellOverlay(int column, QWidget* widget) {
  auto old = overlays_.find(column);
  if (old != overlays_.end() && old->second && old->second != widget) old->second->hide();
  if (widget == nullptr) {
    overlays_.erase(column);
    return;
  }
  if (widget->parentWidget() != this) widget->setParent(this);
  overlays_[column] = widget;
  PlaceOverlays();
}

FontMetrics PagedList::Units() const { return DialogMetrics(font()); }

int PagedList::RowHeight() const { return fontMetrics().height() + kRowPadding; }

int PagedList::HeaderHeight() const {
  return hasHeader_ ? fontMetrics().height() + kHeaderPadding : 0;
}

int PagedList::VisibleRows() const {
  const int room = height() - 2 * frameWidth() - HeaderHeight();
  return std::max(0, room / RowHeight());
}

int PagedList::ContentWidth() const {
  return width() - 2 * frameWidth() - (scrollBar_->isVisible() ? scrollBar_->width() : 0);
}

int PagedList::frameWidth() const { return 1; }

void PagedList::Relayout() {
  spans_.clear();
  const FontMetrics units = Units();
  int x = frameWidth();
  for (size_t i = 0; i < format_.columns.size(); ++i) {
    const ListColumn& c = format_.columns[i];
    if (c.width <= 0) continue;
    const int w = DialogUnitsToPixelsX(c.width, units);
    spans_.push_back({static_cast<int>(i) + 1, x, w});
    x += w;
  }
  const int sbw = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scrollBar_);
  scrollBar_->setGeometry(width() - frameWidth() - sbw, frameWidth(), sbw,
                          height() - 2 * frameWidth());
  PlaceOverlays();
  update();
}

QRect PagedList::CellRect(int row, int column) const {
  for (const ColumnSpan& span : spans_) {
    if (span.column != column) continue;
    const int top = frameWidth() + HeaderHeight() + (row - 1) * RowHeight();
    return QRect(span.left, top, span.width, RowHeight());
  }
  return QRect();
}

void PagedList::PlaceOverlays() {
  for (auto& [column, widget] : overlays_) {
    if (!widget) continue;
    if (selected_ == 0) {
      widget->hide();
      continue;
    }
    const QRect cell = CellRect(selected_, column);
    if (cell.isNull()) {
      widget->hide();
      continue;
    }
    widget->setGeometry(cell);
    widget->show();
    widget->raise();
  }
}

PagedList::Hit PagedList::HitTest(QPoint point) const {
  Hit hit;
  const int top = frameWidth() + HeaderHeight();
  if (point.y() < frameWidth() || point.x() < frameWidth() || point.x() >= ContentWidth() + frameWidth()) {
    return hit;
  }
  for (const ColumnSpan& span : spans_) {
    if (point.x() >= span.left && point.x() < span.left + span.width) hit.column = span.column;
  }
  if (point.y() < top) {
    hit.zone = ListZone::Header;
    return hit;
  }
  const int row = (point.y() - top) / RowHeight() + 1;
  if (row <= RowCount()) {
    hit.row = row;
    hit.zone = ListZone::Rows;
  } else {
    hit.zone = ListZone::Below;
  }
  return hit;
}

QString PagedList::CellText(int row, int column) const {
  if (row < 1 || row > RowCount() || column < 1 ||
      column > static_cast<int>(format_.columns.size())) {
    return QString();
  }
  const ListColumn& c = format_.columns[column - 1];
  const std::vector<std::string>& fields = rows_[row - 1].fields;
  const int field = c.fieldNumber > 0 ? c.fieldNumber : column;
  if (field > static_cast<int>(fields.size())) return QString();
  const std::string& value = fields[field - 1];
  std::string text = c.picture.valid() ? c.picture.Format(value) : value;
  // Pictures pad strings to their width; padding would only push right
  // aligned and centred text off its place.
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return QString::fromStdString(text);
}

QSize PagedList::sizeHint() const {
  int w = 2 * frameWidth();
  for (const ColumnSpan& span : spans_) w += span.width;
  return QSize(w, HeaderHeight() + 8 * RowHeight() + 2 * frameWidth());
}

void PagedList::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette& pal = palette();
  const QRect all = rect();
  p.fillRect(all, pal.color(QPalette::Base));
  const FontMetrics units = Units();
  const int right = frameWidth() + ContentWidth();

  // Header: one styled section per visible column.
  if (hasHeader_) {
    const int top = frameWidth();
    for (const ColumnSpan& span : spans_) {
      const ListColumn& c = format_.columns[span.column - 1];
      QStyleOptionHeader opt;
      opt.initFrom(this);
      opt.rect = QRect(span.left, top, span.width, HeaderHeight());
      opt.state |= QStyle::State_Raised;
      opt.orientation = Qt::Horizontal;
      style()->drawControl(QStyle::CE_HeaderSection, &opt, &p, this);
      const QRect text = Indented(opt.rect, c.headerAlign,
                                  DialogUnitsToPixelsX(c.headerIndent, units));
      p.setPen(pal.color(QPalette::ButtonText));
      p.drawText(text, HorizontalOf(c.headerAlign) | Qt::AlignVCenter | Qt::TextSingleLine,
                 QString::fromStdString(c.header));
    }
    const int lastRight = spans_.empty() ? frameWidth() : spans_.back().left + spans_.back().width;
    if (lastRight < right) {
      QStyleOptionHeader opt;
      opt.initFrom(this);
      opt.rect = QRect(lastRight, top, right - lastRight, HeaderHeight());
      opt.orientation = Qt::Horizontal;
      style()->drawControl(QStyle::CE_HeaderSection, &opt, &p, this);
    }
  }

  // Rows.
  const int rowsTop = frameWidth() + HeaderHeight();
  p.setClipRect(QRect(frameWidth(), rowsTop, ContentWidth(), height() - rowsTop - frameWidth()));
  for (int row = 1; row <= RowCount(); ++row) {
    const int top = rowsTop + (row - 1) * RowHeight();
    if (top > height()) break;
    const bool selected = row == selected_;
    if (selected) {
      const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
      p.fillRect(QRect(frameWidth(), top, ContentWidth(), RowHeight()),
                 pal.color(group, QPalette::Highlight));
    }
    for (const ColumnSpan& span : spans_) {
      const ListColumn& c = format_.columns[span.column - 1];
      QColor color = pal.color(selected ? QPalette::HighlightedText : QPalette::Text);
      if (auto it = columnColors_.find(span.column); it != columnColors_.end()) {
        color = it->second;
      }
      p.setPen(color);
      const QRect cell(span.left, top, span.width, RowHeight());
      const QRect text = Indented(cell, c.align, DialogUnitsToPixelsX(c.indent, units));
      p.drawText(text, HorizontalOf(c.align) | Qt::AlignVCenter | Qt::TextSingleLine,
                 CellText(row, span.column));
    }
  }

  // Right borders run through the rows, below the header.
  p.setPen(pal.color(QPalette::Mid));
  for (const ColumnSpan& span : spans_) {
    if (!format_.columns[span.column - 1].rightBorder) continue;
    const int x = span.left + span.width - 1;
    p.drawLine(x, rowsTop, x, height() - frameWidth());
  }
  p.setClipping(false);

  // A sunken frame like any list box.
  p.setPen(pal.color(hasFocus() ? QPalette::Highlight : QPalette::Dark));
  p.drawRect(all.adjusted(0, 0, -1, -1));
}

void PagedList::resizeEvent(QResizeEvent*) { Relayout(); }

void PagedList::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) Relayout();
  QWidget::changeEvent(event);
}

void PagedList::keyPressEvent(QKeyEvent* event) {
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
  event->accept();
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
  ReportPress(event, true);
  event->accept();
}

void PagedList::wheelEvent(QWheelEvent* event) {
  // Touchpads deliver fractions of a notch; only whole notches count.
  wheelPending_ += event->angleDelta().y();
  const int steps = wheelPending_ / 120;
  wheelPending_ -= steps * 120;
  if (steps != 0) emit wheelTurned(steps);
  event->accept();
}

void PagedList::OnScrollAction(int action) {
  std::optional<ScrollPart> part;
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
  scrollBar_->setSliderPosition(hint_);
  emit scrollPartPressed(*part);
}

}  // namespace rt
