/*
 * Turns print and file dialog requests into presenter calls that block the calling runtime thread.
 * A request is filled with the current thread and target window, the screen is flushed, and a
 * reply is made whose fallback means failure or cancel; its waiter is taken before the reply is
 * handed over. The presenter's default answers are here too, so one that overrides neither still
 * releases the waiting thread. Apart from this, paper size is derived from the locale, and a
 * mutex-guarded factory opens PDF sinks.
 */
#include "runtime/ui/print/print_request.h"

#include <langinfo.h>
#include <locale.h>

#include <cmath>
#include <cstdint>
#include <mutex>

#include "runtime/core/error_state.h"
#include "runtime/core/runtime_thread.h"
#include "runtime/ui/windows.h"

namespace rt {

void Presenter::ShowPrint(const PrintRequest&, std::shared_ptr<ModalReply> reply) {
  reply->Answer(print::PrintFailed);
}

void Presenter::ShowFileDialog(const FileDialogRequest&, std::shared_ptr<ModalReply> reply) { reply->Answer(0); }

namespace print {

PaperSize StationPaper() {
  PaperSize paper;
  locale_t station = newlocale(LC_PAPER_MASK, "", static_cast<locale_t>(nullptr));
  if (station == static_cast<locale_t>(nullptr)) return paper;
  // glibc answers the paper's height and width in millimetres, as numbers
  // in the place of the text nl_langinfo usually gives.
  const auto mm = [station](nl_item item) {
    return static_cast<int>(reinterpret_cast<std::intptr_t>(nl_langinfo_l(item, station)));
  };
  const int height = mm(_NL_PAPER_HEIGHT), width = mm(_NL_PAPER_WIDTH);
  freelocale(station);
  // The formula below would give Letter a height of 791 (279 * 72 / 25.4 = 790.87), so it has its
  // own case.
  if (width == 216 && height == 279) return PaperSize{612.0, 792.0};  // Letter, exactly
  if (width == 210 && height == 297) return paper;                    // A4, exactly
  // A size of zero or less, or over two metres, counts as no answer and gives A4.
  if (width <= 0 || height <= 0 || width > 2000 || height > 2000) return paper;
  return PaperSize{std::round(width * 72.0 / 25.4), std::round(height * 72.0 / 25.4)};
}


namespace {
std::mutex factoryMu;
PdfSinkFactory pdfFactory = nullptr;
}  // namespace

void SetPdfSinkFactory(PdfSinkFactory factory) {
  std::lock_guard<std::mutex> lock(factoryMu);
  pdfFactory = factory;
}

std::unique_ptr<PageSink> OpenPdfSink(const std::string& path) {
  PdfSinkFactory f;
  {
    std::lock_guard<std::mutex> lock(factoryMu);
    f = pdfFactory;
  }
  // Called on a copy after the lock is released, so a factory may itself call SetPdfSinkFactory
  // without deadlock.
  return f ? f(path) : nullptr;
}

int PrintDocument(PrintAction action, std::shared_ptr<const Document> document, std::string_view pdfPath) {
  ClearError();
  std::shared_ptr<Presenter> p = CurrentPresenter();
  if (!p || !document) return PrintFailed;
  PrintRequest r;
  r.thread = Thread();
  r.window = Target();
  r.action = action;
  r.path = std::string(pdfPath);
  r.document = std::move(document);
  FlushScreen();
  auto reply = std::make_shared<ModalReply>(PrintFailed);
  // Must come before the move below, which leaves reply empty. The waiter does not keep the reply
  // alive, so a presenter that drops it ends the wait with PrintFailed.
  ModalReply::Waiter waiter = reply->MakeWaiter();
  p->ShowPrint(r, std::move(reply));
  int answer = waiter.Wait();
  return answer == PrintDone || answer == PrintCancelled ? answer : PrintFailed;
}

namespace {

std::string AskFileName(std::string_view caption, std::string_view suggested, std::string_view filter,
                        bool open) {
  ClearError();
  std::shared_ptr<Presenter> p = CurrentPresenter();
  if (!p) return {};
  FileDialogRequest r;
  r.thread = Thread();
  r.window = Target();
  r.caption = std::string(caption);
  r.suggested = std::string(suggested);
  r.filter = std::string(filter);
  r.open = open;
  r.chosen = std::make_shared<std::string>();
  // Shared with the request: the presenter must write the name before it answers 1, as it is read
  // straight after the wait.
  std::shared_ptr<std::string> chosen = r.chosen;
  FlushScreen();
  auto reply = std::make_shared<ModalReply>(0);
  ModalReply::Waiter waiter = reply->MakeWaiter();
  p->ShowFileDialog(r, std::move(reply));
  return waiter.Wait() == 1 ? *chosen : std::string();
}

}  // namespace

std::string AskSaveFileName(std::string_view caption, std::string_view suggested, std::string_view filter) {
  return AskFileName(caption, suggested, filter, false);
}

std::string AskOpenFileName(std::string_view caption, std::string_view suggested, std::string_view filter) {
  return AskFileName(caption, suggested, filter, true);
}

}  // namespace print
}  // namespace rt
