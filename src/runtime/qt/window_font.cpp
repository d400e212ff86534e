/*
 * Builds a window's font and converts between its dialog units and pixels. DialogMetrics measures
 * the font once, and the conversions take that result, so one window's controls must share the
 * same metrics to stay aligned. The arithmetic for each axis comes from geometry.h; the functions
 * here pair it up into Qt points, sizes and rectangles.
 */
#include "runtime/qt/window_font.h"

#include <QApplication>
#include <QFontMetrics>

#include <algorithm>

namespace rt {

QFont WindowFont(const std::string& family, int pointSize, int weight) {
  QFont font = QApplication::font();
  if (!family.empty()) {
    font.setFamily(QString::fromStdString(family));
    // A family the desktop lacks falls back through the hint rather than to
    // whatever the matcher finds first; all our windows use sans fonts.
    font.setStyleHint(QFont::SansSerif, QFont::PreferMatch);
  }
  if (pointSize > 0) font.setPointSize(pointSize);
  // Keeps the cast within the named weights: 50 becomes 100 and 1200 becomes 900.
  if (weight > 0) font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 100, 900)));
  return font;
}

FontMetrics DialogMetrics(const QFont& font) {
  static const QString kLetters =
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  QFontMetrics fm(font);
  FontMetrics m;
  const int total = fm.horizontalAdvance(kLetters);
  // Rounds total / 52 to the nearest pixel in integers: a total of 390 (7.5 per letter) gives (15
  // + 1) / 2 = 8. The floor of 1 keeps the width usable as a divisor.
  m.averageCharWidth = std::max(1, (total / 26 + 1) / 2);
  m.height = std::max(1, fm.height());
  return m;
}

QRect DialogRectToPixels(int x, int y, int width, int height, const FontMetrics& font) {
  // The size is converted by itself, not as a far corner, so equal controls get equal pixel sizes
  // wherever they stand.
  return QRect(DialogPointToPixels(x, y, font), DialogSizeToPixels(width, height, font));
}

QSize DialogSizeToPixels(int width, int height, const FontMetrics& font) {
  return QSize(DialogUnitsToPixelsX(width, font), DialogUnitsToPixelsY(height, font));
}

QPoint DialogPointToPixels(int x, int y, const FontMetrics& font) {
  return QPoint(DialogUnitsToPixelsX(x, font), DialogUnitsToPixelsY(y, font));
}

QSize PixelSizeToDialog(const QSize& pixels, const FontMetrics& font) {
  return QSize(PixelsToDialogUnitsX(pixels.width(), font),
               PixelsToDialogUnitsY(pixels.height(), font));
}

QPoint PixelPointToDialog(const QPoint& pixels, const FontMetrics& font) {
  return QPoint(PixelsToDialogUnitsX(pixels.x(), font), PixelsToDialogUnitsY(pixels.y(), font));
}

}  // namespace rt
