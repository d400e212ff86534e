#include "runtime/ui/format/geometry.h"

#include <gtest/gtest.h>

namespace rt {
namespace {

TEST(GeometryTest, DialogUnitsFollowTheFont) {
  // The inventory list: 332 x 170 units in the headless font.
  EXPECT_EQ(DialogUnitsToPixelsX(332, kHeadlessFont), 498);
  EXPECT_EQ(DialogUnitsToPixelsY(170, kHeadlessFont), 276);  // 276.25
  EXPECT_EQ(DialogUnitsToPixelsY(4, kHeadlessFont), 7);      // 6.5 rounds up
  EXPECT_EQ(DialogUnitsToPixelsX(-2, kHeadlessFont), -3);    // halves away from 0
  EXPECT_EQ(PixelsToDialogUnitsX(498, kHeadlessFont), 332);
  EXPECT_EQ(PixelsToDialogUnitsY(276, kHeadlessFont), 170);

  const FontMetrics big{8, 16};
  EXPECT_EQ(DialogUnitsToPixelsX(100, big), 200);
  EXPECT_EQ(DialogUnitsToPixelsY(100, big), 200);
  EXPECT_EQ(PixelsToDialogUnitsX(10, FontMetrics{0, 0}), 0);  // no font, no crash
}

}  // namespace
}  // namespace rt
