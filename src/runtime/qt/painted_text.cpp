#include "runtime/qt/painted_text.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTextItem>

#include <algorithm>
#include <cmath>

namespace rt {

namespace {

// Keeps the text; everything else a widget draws is dropped.  It does not
// claim to transform primitives itself, so QPainter hands it points
// already moved to device coordinates.
class TextRecorder : public QPaintEngine {
 public:
  explicit TextRecorder(std::vector<PaintedText>& out)
      : QPaintEngine(QPaintEngine::PaintEngineFeatures(QPaintEngine::AllFeatures) &
                     ~QPaintEngine::PaintEngineFeatures(QPaintEngine::PrimitiveTransform)),
        out_(out) {}

  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState&) override {}
  Type type() const override { return QPaintEngine::User; }
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawPath(const QPainterPath&) override {}
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  void drawRects(const QRectF*, int) override {}
  void drawLines(const QLineF*, int) override {}
  void drawEllipse(const QRectF&) override {}
  void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
  void drawTextItem(const QPointF& at, const QTextItem& item) override {
    // The piece's own advance, not the item's width: a piece may be drawn
    // as a word whose item still spans the space after it.
    const QFontMetricsF metrics(item.font());
    out_.push_back(PaintedText{at, item.text(), metrics.horizontalAdvance(item.text()),
                               metrics.horizontalAdvance(QLatin1Char(' '))});
  }

 private:
  std::vector<PaintedText>& out_;
};

class TextDevice : public QPaintDevice {
 public:
  TextDevice(const QWidget* like, std::vector<PaintedText>& out) : like_(like), engine_(out) {}

  QPaintEngine* paintEngine() const override { return &engine_; }

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth: return like_->width();
      case PdmHeight: return like_->height();
      case PdmWidthMM: return like_->widthMM();
      case PdmHeightMM: return like_->heightMM();
      case PdmNumColors: return 1 << 24;
      case PdmDepth: return 32;
      // The widget's own resolution, so that text is laid out as on screen.
      case PdmDpiX:
      case PdmPhysicalDpiX: return like_->logicalDpiX();
      case PdmDpiY:
      case PdmPhysicalDpiY: return like_->logicalDpiY();
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
      default: return 0;
    }
  }

 private:
  const QWidget* like_;
  mutable TextRecorder engine_;
};

}  // namespace

std::vector<PaintedText> PaintedTextOf(QWidget* widget) {
  std::vector<PaintedText> out;
  if (widget == nullptr) return out;
  TextDevice device(widget, out);
  widget->render(&device, QPoint(), QRegion(), QWidget::DrawWindowBackground);
  return out;
}

QString JoinedText(std::vector<const PaintedText*> pieces) {
  std::sort(pieces.begin(), pieces.end(),
            [](const PaintedText* a, const PaintedText* b) { return a->at.x() < b->at.x(); });
  QString text;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0 && pieces[i]->space > 0) {
      const PaintedText& before = *pieces[i - 1];
      const qreal gap = pieces[i]->at.x() - (before.at.x() + before.width);
      const int spaces = static_cast<int>(std::lround(gap / pieces[i]->space));
      if (spaces > 0) text += QString(spaces, QLatin1Char(' '));
    }
    text += pieces[i]->text;
  }
  return text;
}

}  // namespace rt
