// The headless presenter's stand-ins for printing and the file dialog.
#include "runtime/ui/headless/headless_presenter.h"

namespace rt {

void HeadlessPresenter::ShowPrint(const PrintRequest& request, std::shared_ptr<ModalReply> reply) {
  // The answer is copied out under mu_ and given after the lock ends, so the reply is not called
  // while the presenter's state is locked.
  int answer;
  {
    std::lock_guard<std::mutex> lock(mu_);
    prints_.push_back(request);
    answer = printAnswer_;
  }
  reply->Answer(answer);
}

void HeadlessPresenter::ShowFileDialog(const FileDialogRequest& request, std::shared_ptr<ModalReply> reply) {
  std::lock_guard<std::mutex> lock(mu_);
  // Nothing is answered here: the reply waits in the queue, and the oldest dialog is the one shown
  // and answered first.
  dialogs_.push_back(Dialog{request, std::move(reply)});
}

std::vector<PrintRequest> HeadlessPresenter::Prints() const {
  std::lock_guard<std::mutex> lock(mu_);
  return prints_;
}

void HeadlessPresenter::SetPrintAnswer(int answer) {
  std::lock_guard<std::mutex> lock(mu_);
  printAnswer_ = answer;
}

std::optional<ScriptScreen::PendingFileDialog> HeadlessPresenter::FileDialog() const {
  std::lock_guard<std::mutex> lock(mu_);
  if (dialogs_.empty()) return std::nullopt;
  const FileDialogRequest& r = dialogs_.front().request;
  return PendingFileDialog{r.thread, r.caption, r.suggested, r.filter};
}

bool HeadlessPresenter::AnswerFileDialog(const std::string& path) {
  Dialog d;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Refuse is called with mu_ held, so it must not lock mu_ itself.
    if (dialogs_.empty()) return Refuse("no file dialog is open");
    d = std::move(dialogs_.front());
    dialogs_.pop_front();
  }
  *d.request.chosen = path;
  // The path has to be stored before this answer, which lets the waiting side go on. 1 means a
  // file was chosen.
  d.answer->Answer(1);
  return true;
}

bool HeadlessPresenter::CancelFileDialog() {
  Dialog d;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (dialogs_.empty()) return Refuse("no file dialog is open");
    d = std::move(dialogs_.front());
    dialogs_.pop_front();
  }
  // 0 means cancelled; the request's chosen path is left as it was.
  d.answer->Answer(0);
  return true;
}

}  // namespace rt
