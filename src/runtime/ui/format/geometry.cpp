/*
 * Scales lengths between dialog units and pixels through one helper, so both directions round
 * alike.
 */
#include "runtime/ui/format/geometry.h"

namespace rt {
namespace {

// a * b / c rounded to nearest, halves away from zero; 0 for c == 0.
int MulDivRound(int a, int b, int c) {
  if (c == 0) return 0;
  // The product of two ints can exceed 32 bits, so it is formed in 64.
  long long n = static_cast<long long>(a) * b;
  long long d = c;
  if (d < 0) { n = -n; d = -d; }
  // Half the divisor is added to the magnitude: 30 / 4 gives (30 + 2) / 4 = 8, and -30 / 4 gives
  // -8.
  long long q = (n >= 0) ? (n + d / 2) / d : -((-n + d / 2) / d);
  return static_cast<int>(q);
}

}  // namespace

int DialogUnitsToPixelsX(int units, const FontMetrics& font) {
  return MulDivRound(units, font.averageCharWidth, 4);
}

int DialogUnitsToPixelsY(int units, const FontMetrics& font) {
  return MulDivRound(units, font.height, 8);
}

int PixelsToDialogUnitsX(int pixels, const FontMetrics& font) {
  return MulDivRound(pixels, 4, font.averageCharWidth);
}

int PixelsToDialogUnitsY(int pixels, const FontMetrics& font) {
  return MulDivRound(pixels, 8, font.height);
}

}  // namespace rt
