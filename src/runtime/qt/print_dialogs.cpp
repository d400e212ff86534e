#include "runtime/qt/print_dialogs.h"

#include <algorithm>

#include <cstdio>

#include <QFileDialog>
#include <QPageLayout>
#include <QPageSize>
#include <QScreen>
#include <QToolBar>
#include <QGuiApplication>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "runtime/qt/print_painter.h"
#include "runtime/ui/print/print_request.h"

namespace rt {
namespace {

void PrepareForPages(QPrinter& printer, const print::Document& document) {
  printer.setDocName(QString::fromStdString(document.title));
  printer.setFullPage(true);  // page data is placed from the paper's corner
  QPageSize size(QSizeF(document.paperWidth, document.paperHeight), QPageSize::Point);
  // Width and height are passed as they should appear, so the layout stays Portrait even for wide
  // paper; Landscape would swap them.
  printer.setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
}

// Beginning the painter opens the first page, which PaintDocument relies on. False means that the
// printer could not be started or the job could not be ended.
bool Paint(QPrinter& printer, const print::Document& document) {
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  PaintDocument(painter, printer, document);
  return painter.end();
}

}  // namespace

void ShowPrintDialog(const PrintRequest& request, std::shared_ptr<ModalReply> reply, QWidget* over) {
  std::shared_ptr<const print::Document> document = request.document;
  if (!document) {
    reply->Answer(print::PrintFailed);
    return;
  }
  if (request.action == PrintAction::SavePdf) {
    // The same painter as the printer's, through the PDF sink, into a
    // file beside the target that is renamed only once it is whole.
    std::string part = request.path + ".part";
    std::unique_ptr<print::PageSink> sink = NewPdfSink(part);
    bool ok = sink->Begin(*document);
    for (size_t i = 0; ok && i < document->pages.size(); ++i) ok = sink->Add(document->pages[i]);
    ok = ok && sink->Finish();
    sink.reset();
    ok = ok && std::rename(part.c_str(), request.path.c_str()) == 0;
    if (!ok) std::remove(part.c_str());
    reply->Answer(ok ? print::PrintDone : print::PrintFailed);
    return;
  }
  auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
  PrepareForPages(*printer, *document);
  if (request.action == PrintAction::Preview) {
    auto* dialog = new QPrintPreviewDialog(printer.get(), over);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QString::fromStdString(document->title));
    QObject::connect(dialog, &QPrintPreviewDialog::paintRequested, dialog,
                     [document](QPrinter* p) { Paint(*p, *document); });
    QObject::connect(dialog, &QDialog::finished, dialog, [reply, printer](int result) {
      reply->Answer(result == QDialog::Accepted ? print::PrintDone : print::PrintCancelled);
    });
    dialog->setWindowModality(Qt::ApplicationModal);
    // Wide enough for its whole toolbar, the print button at its end
    // included, where the screen allows: Qt's default size hides the last
    // buttons behind the toolbar's overflow arrow on a small screen.
    const QScreen* screen = over != nullptr && over->screen() ? over->screen() : QGuiApplication::primaryScreen();
    if (auto* bar = dialog->findChild<QToolBar*>(); bar != nullptr && screen != nullptr) {
      const QRect room = screen->availableGeometry();
      const QSize hint = dialog->sizeHint();
      const int width = std::min(std::max(hint.width(), bar->sizeHint().width() + 24), room.width() - 16);
      // A page tall enough to read, within the screen.
      const int height = std::min(std::max(hint.height(), room.height() * 4 / 5), room.height() - 48);
      dialog->resize(width, height);
    }
    dialog->open();
    return;
  }
  auto* dialog = new QPrintDialog(printer.get(), over);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(dialog, &QDialog::finished, dialog, [reply, printer, document](int result) {
    if (result != QDialog::Accepted) {
      reply->Answer(print::PrintCancelled);
      return;
    }
    reply->Answer(Paint(*printer, *document) ? print::PrintDone : print::PrintFailed);
  });
  dialog->setWindowModality(Qt::ApplicationModal);
  dialog->open();
}

void ShowSaveFileDialog(const FileDialogRequest& request, std::shared_ptr<ModalReply> reply, QWidget* over) {
  auto* dialog = new QFileDialog(over, QString::fromStdString(request.caption),
                                 QString::fromStdString(request.suggested), QString::fromStdString(request.filter));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dialog->setFileMode(request.open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  // Qt's own dialog behaves the same on every desktop and under a test's
  // window manager.
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  std::shared_ptr<std::string> chosen = request.chosen;
  QObject::connect(dialog, &QDialog::finished, dialog, [dialog, reply, chosen](int result) {
    QStringList files = dialog->selectedFiles();
    if (result == QDialog::Accepted && !files.isEmpty()) {
      *chosen = files.first().toStdString();
      reply->Answer(1);
    } else {
      reply->Answer(0);
    }
  });
  dialog->setWindowModality(Qt::ApplicationModal);
  dialog->open();
}

}  // namespace rt
