// The text a widget paints, read back from its painting: what a person
// sees, not what the widget was told to show.  The widget paints into a
// recording device that keeps every piece of text with the point it was
// drawn at (the start of its baseline, in the widget's pixels).

#pragma once

#include <QPointF>
#include <QString>
#include <QWidget>

#include <vector>

namespace rt {

struct PaintedText {
  QPointF at;
  QString text;
  qreal width = 0;   // how far the text reaches to the right of at
  qreal space = 0;   // the width of a space in its font
};

// Pieces of text on one line joined left to right, with as many spaces
// between two pieces as fit in the gap: a painter draws the words of a
// text as pieces of their own and the spaces between them not at all.
QString JoinedText(std::vector<const PaintedText*> pieces);

// The widget's own painting (its children are left out), in drawing order.
std::vector<PaintedText> PaintedTextOf(QWidget* widget);

}  // namespace rt
