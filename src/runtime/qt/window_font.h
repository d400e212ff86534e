// Fonts and dialog units on the desktop.
//
// A window definition names its font by family, point size and weight and
// places its controls in dialog units of that font.  The desktop may not
// have the family (Arial, MS Sans Serif); the font matcher then picks the
// closest one it has, and the units follow the font actually used, so the
// window keeps its shape relative to its text.

#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <string>

#include "runtime/ui/format/geometry.h"

namespace rt {

// The font of a window definition.  An empty family or a size of 0 keeps
// the application's default for that part; weight uses the 100..900 scale
// (400 normal, 700 bold), 0 for the default.
QFont WindowFont(const std::string& family, int pointSize, int weight);

// Dialog-unit metrics of a font as a desktop computes them: the average
// width of the 52 Latin letters (rounded) and the line height.
FontMetrics DialogMetrics(const QFont& font);

QRect DialogRectToPixels(int x, int y, int width, int height, const FontMetrics& font);
QSize DialogSizeToPixels(int width, int height, const FontMetrics& font);
QPoint DialogPointToPixels(int x, int y, const FontMetrics& font);
QSize PixelSizeToDialog(const QSize& pixels, const FontMetrics& font);
QPoint PixelPointToDialog(const QPoint& pixels, const FontMetrics& font);

}  // namespace rt
