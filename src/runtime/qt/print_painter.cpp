/*
 * Draws page data given in points with a QPainter, and wraps that drawing in a page sink that
 * writes a PDF. PaintDocument walks a finished document, while the sink takes pages one at a time
 * through Add; both end in PaintPage, so scaling and text fitting are the same. A sink is driven
 * as Begin, then Add for each page, then Finish. Each step does its Qt work on the application's
 * thread, where the file, writer and painter are made and destroyed.
 */
#include "runtime/qt/print_painter.h"

#include <QCoreApplication>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QMetaObject>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QThread>

namespace rt {
namespace {

// A point is 1/72 inch: at 300 dpi the factor is 300 / 72, about 4.17, so a box 72 points wide
// covers 300 device units. The horizontal resolution serves both axes.
double PointScale(const QPaintDevice& device) { return device.logicalDpiX() / 72.0; }

Qt::Alignment AlignmentOf(print::Align a) {
  switch (a) {
    case print::Align::Right: return Qt::AlignRight | Qt::AlignVCenter;
    case print::Align::Center: return Qt::AlignHCenter | Qt::AlignVCenter;
    case print::Align::Left: break;
  }
  return Qt::AlignLeft | Qt::AlignVCenter;
}

// Runs f on the application's thread and waits for it.
template <typename F>
void OnAppThread(F&& f) {
  QCoreApplication* app = QCoreApplication::instance();
  // A blocking queued call to the thread it is made from would deadlock, so f runs directly there,
  // and also when there is no application.
  if (app == nullptr || QThread::currentThread() == app->thread()) {
    f();
  } else {
    // The caller is blocked until f has run, so lambdas may capture its locals by reference.
    QMetaObject::invokeMethod(app, std::forward<F>(f), Qt::BlockingQueuedConnection);
  }
}

class PdfSink : public print::PageSink {
 public:
  explicit PdfSink(std::string path) : path_(std::move(path)) {}
  ~PdfSink() override {
    // The painter draws on the writer and the writer writes to the file, so they go in that order.
    // After Finish all three are already null and this does nothing.
    OnAppThread([this] {
      painter_.reset();
      writer_.reset();
      file_.reset();
    });
  }

  bool Begin(const print::Document& header) override {
    bool ok = false;
    OnAppThread([&] {
      // Our own file, so that a write that failed (a full disk) is seen:
      // QPdfWriter itself never says.
      file_ = std::make_unique<QFile>(QString::fromStdString(path_));
      // Leaves painter_ null, which makes a later Add return false.
      if (!file_->open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
      writer_ = std::make_unique<QPdfWriter>(file_.get());
      writer_->setTitle(QString::fromStdString(header.title));
      writer_->setCreator("RUD Erez");
      writer_->setResolution(300);
      QPageSize size(QSizeF(header.paperWidth, header.paperHeight), QPageSize::Point);
      writer_->setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
      painter_ = std::make_unique<QPainter>();
      ok = painter_->begin(writer_.get());
    });
    if (!ok) error_ = "The PDF file cannot be created";
    return ok;
  }

  bool Add(const print::Page& page) override {
    if (!painter_) return false;
    OnAppThread([&] {
      // Beginning the painter already opened the first page, so three pages need only two calls of
      // newPage.
      if (pages_++ > 0) writer_->newPage();
      PaintPage(*painter_, page);
    });
    // Failed writes are not looked for here; they show in the file's error state, which Finish
    // reads.
    return true;
  }

  bool Finish() override {
    bool ok = false;
    OnAppThread([&] {
      // Ending the painter and destroying the writer come before the flush, so that the PDF's
      // closing data is in the file when its errors are checked.
      ok = painter_ && painter_->end();
      painter_.reset();
      writer_.reset();
      if (file_) {
        ok = ok && file_->flush() && file_->error() == QFileDevice::NoError;
        file_->close();
        // Asked again because closing can fail too. The file is closed even when an earlier step
        // failed.
        ok = ok && file_->error() == QFileDevice::NoError;
        file_.reset();
      }
    });
    if (!ok) error_ = "The PDF file could not be written (is the disk full?)";
    return ok;
  }

  std::string Error() const override { return error_; }

 private:
  std::string path_;
  std::unique_ptr<QFile> file_;
  std::unique_ptr<QPdfWriter> writer_;
  std::unique_ptr<QPainter> painter_;
  int pages_ = 0;
  std::string error_;
};

}  // namespace

void PaintPage(QPainter& painter, const print::Page& page) {
  // Boxes, lines and texts are painted in that order, so a grey fill lies under the rules and
  // words on it. The save and restore keep pen and font changes from the caller.
  const double k = PointScale(*painter.device());
  painter.save();
  for (const print::Box& b : page.boxes) {
    QRectF r(b.x * k, b.y * k, b.width * k, b.height * k);
    if (b.filled) {
      painter.fillRect(r, QColor(225, 225, 225));
    } else {
      painter.setPen(QPen(Qt::black, 0.5 * k));
      painter.drawRect(r);
    }
  }
  for (const print::Line& l : page.lines) {
    painter.setPen(QPen(Qt::black, l.width * k));
    painter.drawLine(QPointF(l.x1 * k, l.y1 * k), QPointF(l.x2 * k, l.y2 * k));
  }
  painter.setPen(Qt::black);
  for (const print::Text& t : page.texts) {
    auto [font, text] = FittedText(t, painter.device());
    painter.setFont(font);
    painter.drawText(QRectF(t.x * k, t.y * k, t.width * k, t.height * k), AlignmentOf(t.align), text);
  }
  painter.restore();
}

std::pair<QFont, QString> FittedText(const print::Text& t, QPaintDevice* device) {
  QFont font("Sans Serif");
  font.setStyleHint(QFont::SansSerif);
  // No ligatures: "Difference" must stay six letters a PDF reader finds,
  // not "Di", a ligature and "erence".
  font.setStyleStrategy(QFont::PreferNoShaping);
  font.setPointSizeF(t.size);
  font.setBold(t.bold);
  const double width = t.width * PointScale(*device);
  QString text = QString::fromStdString(t.text);
  // Measured with this device's metrics, so the text ends before the next
  // column on any printer.
  QFontMetricsF metrics(font, device);
  const double wide = metrics.horizontalAdvance(text);
  if (wide <= width) return {font, text};
  // The first try is in proportion: a 10 point text measuring 200 in a width of 160 starts at 8
  // points, then 7.6, then 7.22. Sizes of 1 point or less are not tried.
  if (t.shrinkToFit && wide > 0) {
    // Smaller in steps until it fits: advances do not scale exactly with
    // the point size.
    for (double size = t.size * width / wide; size > 1; size *= 0.95) {
      font.setPointSizeF(size);
      if (QFontMetricsF(font, device).horizontalAdvance(text) <= width) return {font, text};
    }
  }
  return {font, metrics.elidedText(text, Qt::ElideRight, width)};
}

void PaintDocument(QPainter& painter, QPagedPaintDevice& device, const print::Document& document) {
  for (size_t i = 0; i < document.pages.size(); ++i) {
    // The painter must already be active on device, which gives the first page.
    if (i > 0) device.newPage();
    PaintPage(painter, document.pages[i]);
  }
}

// Creates no file yet; that waits for Begin.
std::unique_ptr<print::PageSink> NewPdfSink(const std::string& path) { return std::make_unique<PdfSink>(path); }

void InstallPdfSink() { print::SetPdfSinkFactory(&NewPdfSink); }

}  // namespace rt
