// How the runtime's own references look on the desktop: icon references
// (4 bytes FF 01 nn 7F), colour values (an RGB value 0x00BBGGRR, or a system
// colour 0x800000nn) and the standard button codes of a message box.

#pragma once

#include <QColor>
#include <QIcon>
#include <QMessageBox>
#include <QPalette>

#include <cstdint>
#include <optional>
#include <string_view>

namespace rt {

// The nn of an icon reference FF 01 nn 7F, or 0 when text is none.
int RuntimeIconNumber(std::string_view text);

// nn = 02 hand, 03 question, 04 exclamation, 05 asterisk.
QMessageBox::Icon MessageIconOf(int iconNumber);
QIcon StandardIconOf(int iconNumber);

// The colour a value stands for under palette; nullopt for "no colour"
// (0xFFFFFFFF), which keeps the widget's own.
std::optional<QColor> RuntimeColor(std::uint32_t value, const QPalette& palette);

// Contrast of two colours as the accessibility guidelines measure it, from
// 1 (the same) to 21 (black on white).
double ContrastRatio(const QColor& a, const QColor& b);

// The grey of text that cannot be changed (the system's grey text) on
// background: as far from text as it can be while it keeps a contrast of at
// least minimum, so it reads as grey and can still be read.  text itself
// when even that falls short.
QColor ReadableGrey(const QColor& text, const QColor& background, double minimum = 4.5);

// background, darkened or lightened as far as needed to give text a
// contrast of at least minimum: a highlight bar its text, grey included,
// can be read on.
QColor ReadableBackground(const QColor& background, const QColor& text, double minimum);

// Button codes of MESSAGE: Ok 1, Yes 2, No 4, Abort 8, Retry 16, Ignore 32,
// Cancel 64, Help 128.  Unknown codes map to NoButton / 0.
QMessageBox::StandardButton StandardButtonOf(int code);
int ButtonCodeOf(QMessageBox::StandardButton button);

}  // namespace rt
