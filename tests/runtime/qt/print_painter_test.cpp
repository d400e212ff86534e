// The page painter: a text longer than its column is cut at the column's
// edge, so it never runs into the next; right-aligned text ends at the
// edge; boxes and lines land where the points say.
#include "runtime/qt/print_painter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPrintPreviewDialog>
#include <QToolBar>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <filesystem>

#include "runtime/qt/print_dialogs.h"
#include "runtime/ui/print/print_request.h"

namespace rt {
namespace {

// A page painted at 72 dots per inch: one point, one pixel.
QImage Painted(const print::Page& page) {
  QImage image(300, 60, QImage::Format_RGB32);
  // 72 dots per inch is 72 / 0.0254, about 2835 dots per metre, so a text at x 20 lands on pixel
  // column 20.
  image.setDotsPerMeterX(2835);
  image.setDotsPerMeterY(2835);
  image.fill(Qt::white);
  QPainter painter(&image);
  PaintPage(painter, page);
  // Painting must end before the image is handed back: the return value is made before the locals,
  // the painter among them, are destroyed.
  painter.end();
  return image;
}

// The leftmost and rightmost columns with a dark pixel; -1 when none.
std::pair<int, int> InkColumns(const QImage& image) {
  int first = -1, last = -1;
  for (int x = 0; x < image.width(); ++x) {
    for (int y = 0; y < image.height(); ++y) {
      // Faint antialiased edges, grey 128 and lighter, do not count as ink.
      if (qGray(image.pixel(x, y)) < 128) {
        if (first < 0) first = x;
        last = x;
        // One dark pixel settles the column. The break leaves only the inner loop, so later
        // columns can still move last to the right.
        break;
      }
    }
  }
  return {first, last};
}

print::Text TextAt(double x, double width, const char* text, print::Align align) {
  print::Text t;
  t.x = x;
  t.y = 10;
  t.width = width;
  t.height = 14;
  t.text = text;
  t.align = align;
  t.size = 10;
  return t;
}

// Each text is painted alone on its page, so the ink found is its own. The bounds are the box's
// edges, x and x + width: 20 + 60 gives 80, 100 + 40 gives 140. The short text's box runs from 100
// to 250, but its left bound is 200, so painting it left-aligned would fail.
TEST(PrintPainter, TextsStayInsideTheirColumns) {
  struct Case {
    const char* name;
    print::Text text;
    int left, right;  // where ink may be
  };
  const Case cases[] = {
      {"a long text is cut at its box", TextAt(20, 60, "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", print::Align::Left), 20, 80},
      {"a long right-aligned text too", TextAt(100, 40, "-123456789012345.67", print::Align::Right), 100, 140},
      {"a short right-aligned text ends at the edge", TextAt(100, 150, "7.50", print::Align::Right), 200, 250},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    print::Page page;
    page.texts.push_back(c.text);
    auto [first, last] = InkColumns(Painted(page));
    // A blank page gives -1 for both columns and stops the test here, before the bounds are
    // compared.
    ASSERT_GE(first, 0) << "nothing was painted";
    EXPECT_GE(first, c.left);
    EXPECT_LE(last, c.right);
    // The slack of 12 pixels allows for a cut that falls between letters: in the first case the
    // last ink must lie in columns 68 to 80.
    EXPECT_GE(last, c.right - 12) << "the text does not reach the edge it is aligned to";
  }
}

TEST(PrintPainter, ANumberTooWideShrinksWholeAndATextIsCut) {
  // Nothing is painted on this image. It only gives the fonts the resolution that Painted uses, so
  // widths measured on it are in points.
  QImage device(10, 10, QImage::Format_RGB32);
  device.setDotsPerMeterX(2835);
  device.setDotsPerMeterY(2835);
  print::Text number = TextAt(0, 40, "-1246840288.26", print::Align::Right);
  // This flag decides the case: with it the font gets smaller and all digits stay, without it the
  // font stays and the text loses its end.
  number.shrinkToFit = true;
  auto [small, digits] = FittedText(number, &device);
  EXPECT_EQ(digits, "-1246840288.26");
  EXPECT_LT(small.pointSizeF(), number.size);
  EXPECT_LE(QFontMetricsF(small, &device).horizontalAdvance(digits), 40.0);

  print::Text words = TextAt(0, 40, "Extension Cord Medium White", print::Align::Left);
  auto [same, cut] = FittedText(words, &device);
  EXPECT_EQ(same.pointSizeF(), words.size);
  EXPECT_TRUE(cut.endsWith(QChar(0x2026))) << cut.toStdString();
  // Without its last character, the ellipsis, the cut text must be an unchanged beginning of the
  // original.
  EXPECT_TRUE(QString::fromStdString(words.text).startsWith(cut.chopped(1)));

  // The flag shrinks only what is too wide: 7.50 fits into 200 points and keeps its size of 10.
  print::Text fits = TextAt(0, 200, "7.50", print::Align::Right);
  fits.shrinkToFit = true;
  auto [full, text] = FittedText(fits, &device);
  EXPECT_EQ(full.pointSizeF(), fits.size);
  EXPECT_EQ(text, "7.50");
}

TEST(PrintPainter, LinesAndBoxesAreInPoints) {
  print::Page page;
  // The line runs from (50, 20) to (150, 20): column 100 is its middle, row 25 is clear below it,
  // and column 30 lies before its start.
  page.lines.push_back(print::Line{50, 20, 150, 20, 1});
  page.boxes.push_back(print::Box{200, 30, 40, 10, false});
  QImage image = Painted(page);
  EXPECT_LT(qGray(image.pixel(100, 20)), 128);
  EXPECT_EQ(qGray(image.pixel(100, 25)), 255);
  EXPECT_LT(qGray(image.pixel(200, 35)), 255);  // the box's left edge (thin, so grey)
  EXPECT_EQ(qGray(image.pixel(220, 35)), 255);  // an outline, not filled
  EXPECT_EQ(qGray(image.pixel(30, 20)), 255);
}

int SavePdf(const std::string& path) {
  auto document = std::make_shared<print::Document>();
  document->title = "Test";
  for (const char* text : {"first", "second"}) {
    print::Page page;
    page.texts.push_back(TextAt(36, 200, text, print::Align::Left));
    document->pages.push_back(page);
  }
  PrintRequest request;
  request.action = PrintAction::SavePdf;
  request.path = path;
  request.document = document;
  auto reply = std::make_shared<ModalReply>(-1);
  // The waiter is taken before the dialog call, which is given the same reply; Wait then yields
  // the result that the tests compare with PrintDone or PrintFailed.
  ModalReply::Waiter waiter = reply->MakeWaiter();
  ShowPrintDialog(request, reply, nullptr);
  return waiter.Wait();
}

TEST(PrintDialogs, APdfIsSavedWholeUnderItsNameOrNotAtAll) {
  namespace fs = std::filesystem;
  // The process id in the name keeps test runs going on at the same time out of each other's
  // directory.
  fs::path dir = fs::temp_directory_path() / ("rud-print-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string good = (dir / "r.pdf").string();
  ASSERT_EQ(SavePdf(good), print::PrintDone);
  QFile f(QString::fromStdString(good));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QByteArray bytes = f.readAll();
  EXPECT_TRUE(bytes.startsWith("%PDF"));
  // A PDF ends with this marker, so a file broken off midway fails here; trimmed drops a line end
  // after it.
  EXPECT_TRUE(bytes.trimmed().endsWith("%%EOF"));
  EXPECT_FALSE(fs::exists(good + ".part"));

  // Only dir itself was created, so the path's parent directories are missing and the file cannot
  // be written.
  std::string bad = (dir / "no" / "such" / "r.pdf").string();
  EXPECT_EQ(SavePdf(bad), print::PrintFailed);
  EXPECT_FALSE(fs::exists(bad));
  fs::remove_all(dir);
}

// The preview opens wide enough for its whole toolbar: no button, the
// print button at its end included, hides behind the overflow arrow.
TEST(PrintDialogs, ThePreviewShowsItsWholeToolbar) {
  auto document = std::make_shared<print::Document>();
  document->title = "Preview";
  document->pages.emplace_back();
  PrintRequest request;
  request.action = PrintAction::Preview;
  request.document = document;
  auto reply = std::make_shared<ModalReply>(-1);
  ShowPrintDialog(request, reply, nullptr);
  QPrintPreviewDialog* dialog = nullptr;
  // The call hands back no pointer, so the open preview is looked up among the application's
  // visible top-level windows.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* d = qobject_cast<QPrintPreviewDialog*>(w); d != nullptr && d->isVisible()) dialog = d;
  }
  ASSERT_NE(dialog, nullptr);
  // Pending show and layout events must run first, or the toolbar would be judged before it has
  // its final width.
  QApplication::processEvents();
  auto* bar = dialog->findChild<QToolBar*>();
  ASSERT_NE(bar, nullptr);
  // This is the object name Qt gives the toolbar's overflow button. It may be missing or merely
  // hidden, and both pass.
  auto* more = bar->findChild<QWidget*>("qt_toolbar_ext_button");
  EXPECT_TRUE(more == nullptr || !more->isVisible()) << "toolbar " << bar->width() << " of " << bar->sizeHint().width();
  // The dialog is closed and its events are run here, so that it does not stay open into later
  // tests, which share the one QApplication.
  dialog->reject();
  QApplication::processEvents();
}

}  // namespace
}  // namespace rt
