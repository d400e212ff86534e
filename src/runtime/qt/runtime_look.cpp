/*
 * Turns numeric codes into Qt icons, colours and buttons, and shifts colours until text can be
 * read on them. The mappings are fixed tables in which an unknown code gives an empty result, not
 * an error. ReadableGrey and ReadableBackground step through candidate colours and test them with
 * ContrastRatio, which rests on Luminance and Linear. No state is kept between calls.
 */
#include "runtime/qt/runtime_look.h"

#include <QApplication>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace rt {

int RuntimeIconNumber(std::string_view text) {
  if (text.size() != 4) return 0;
  // The cast matters where char is signed: 0xFF would read as -1 and the first test would fail.
  const auto byte = [&](int i) { return static_cast<unsigned char>(text[i]); };
  if (byte(0) != 0xFF || byte(1) != 0x01 || byte(3) != 0x7F) return 0;
  return byte(2);
}

QMessageBox::Icon MessageIconOf(int iconNumber) {
  switch (iconNumber) {
    case 2: return QMessageBox::Critical;
    case 3: return QMessageBox::Question;
    case 4: return QMessageBox::Warning;
    case 5: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

QIcon StandardIconOf(int iconNumber) {
  QStyle* style = QApplication::style();
  switch (iconNumber) {
    // Number 1 has a picture here, while MessageIconOf answers NoIcon for it.
    case 1: return style->standardIcon(QStyle::SP_ComputerIcon);
    case 2: return style->standardIcon(QStyle::SP_MessageBoxCritical);
    case 3: return style->standardIcon(QStyle::SP_MessageBoxQuestion);
    case 4: return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case 5: return style->standardIcon(QStyle::SP_MessageBoxInformation);
    default: return QIcon();
  }
}

std::optional<QColor> RuntimeColor(std::uint32_t value, const QPalette& palette) {
  if (value == 0xFFFFFFFFu) return std::nullopt;
  if (value & 0x80000000u) {
    // The desktop's system colour indexes, the ones windows ask for.
    switch (value & 0xFFu) {
      case 0x05: return palette.color(QPalette::Active, QPalette::Base);
      case 0x08: return palette.color(QPalette::Active, QPalette::Text);
      case 0x0D: return palette.color(QPalette::Active, QPalette::Highlight);
      case 0x0E: return palette.color(QPalette::Active, QPalette::HighlightedText);
      case 0x0F: return palette.color(QPalette::Active, QPalette::Button);
      case 0x11: return palette.color(QPalette::Disabled, QPalette::Text);
      case 0x12: return palette.color(QPalette::Active, QPalette::ButtonText);
      default: return std::nullopt;
    }
  }
  // Red sits in the low byte: 0x00FF8000 gives red 0, green 128, blue 255.
  return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

namespace {

double Linear(double channel) {
  return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& c) {
  return 0.2126 * Linear(c.redF()) + 0.7152 * Linear(c.greenF()) + 0.0722 * Linear(c.blueF());
}

}  // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = Luminance(a), lb = Luminance(b);
  // Black on white gives 1.05 / 0.05 = 21. The added 0.05 keeps the divisor above zero for black,
  // and max over min makes the argument order irrelevant.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableGrey(const QColor& text, const QColor& background, double minimum) {
  // Greys from the background's side towards the text's: the first that
  // reads is the palest one that does.
  const bool darkText = Luminance(text) <= Luminance(background);
  for (int step = 0; step <= 255; ++step) {
    const int v = darkText ? 255 - step : step;
    const QColor grey(v, v, v);
    // Skips greys on the far side of the background from the text; one of those could have the
    // contrast but would be light where the text is dark.
    if ((Luminance(grey) < Luminance(background)) != darkText) continue;
    // Black text on white with minimum 4.5: grey 119 reaches about 4.48 and is passed over, 118
    // about 4.54 and is returned.
    if (ContrastRatio(grey, background) >= minimum) return grey;
  }
  return text;
}

QColor ReadableBackground(const QColor& background, const QColor& text, double minimum) {
  QColor c = background;
  const bool darken = Luminance(text) > Luminance(background);
  // Each round changes the brightness by a factor of 1.1. The limit of 40 ends the loop when
  // minimum stays out of reach, and the last colour tried is returned.
  for (int i = 0; i < 40 && ContrastRatio(c, text) < minimum; ++i) {
    c = darken ? c.darker(110) : c.lighter(110);
  }
  return c;
}

QMessageBox::StandardButton StandardButtonOf(int code) {
  switch (code) {
    case 1: return QMessageBox::Ok;
    case 2: return QMessageBox::Yes;
    case 4: return QMessageBox::No;
    case 8: return QMessageBox::Abort;
    case 16: return QMessageBox::Retry;
    case 32: return QMessageBox::Ignore;
    case 64: return QMessageBox::Cancel;
    case 128: return QMessageBox::Help;
    default: return QMessageBox::NoButton;
  }
}

int ButtonCodeOf(QMessageBox::StandardButton button) {
  // Tries the single-bit codes against StandardButtonOf, so one table serves both directions.
  // NoButton matches none of them and gives 0.
  for (int code = 1; code <= 128; code <<= 1) {
    if (StandardButtonOf(code) == button) return code;
  }
  return 0;
}

}  // namespace rt
