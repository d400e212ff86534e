// Dialog units: window definitions place controls in units of the dialog
// font, a quarter of its average character width across and an eighth of
// its height down.  Both presenters convert through these functions so that
// a window looks the same shape everywhere.

#pragma once

namespace rt {

struct FontMetrics {
  int averageCharWidth = 6;  // pixels
  int height = 13;           // pixels, the line height of the font
};

// The font the headless presenter assumes for every window, so that sizes
// and the number of rows a list shows are the same on every machine.
constexpr FontMetrics kHeadlessFont{6, 13};

// Conversions round to the nearest pixel or unit (halves away from zero).
int DialogUnitsToPixelsX(int units, const FontMetrics& font);
int DialogUnitsToPixelsY(int units, const FontMetrics& font);
int PixelsToDialogUnitsX(int pixels, const FontMetrics& font);
int PixelsToDialogUnitsY(int pixels, const FontMetrics& font);

}  // namespace rt
