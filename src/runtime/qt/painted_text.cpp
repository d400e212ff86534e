#include "runtime/qt/painted_text.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTextItem>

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
    out_.push_back(PaintedText{at, item.text()});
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

}  // namespace rt
