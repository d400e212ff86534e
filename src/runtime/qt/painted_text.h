// The text a widget paints, read back from its painting: what a person
// sees, not what the widget was told to show.  The widget paints into a
// recording device that keeps every piece of text with the point it was
// drawn at (the start of its baseline, in the widget's pixels).

#ifndef RUD_RUNTIME_QT_PAINTED_TEXT_H_
#define RUD_RUNTIME_QT_PAINTED_TEXT_H_

#include <QPointF>
#include <QString>
#include <QWidget>

#include <vector>

namespace rt {

struct PaintedText {
  QPointF at;
  QString text;
};

// The widget's own painting (its children are left out), in drawing order.
std::vector<PaintedText> PaintedTextOf(QWidget* widget);

}  // namespace rt

#endif  // RUD_RUNTIME_QT_PAINTED_TEXT_H_
