/*
 * Brings count lines in from a CSV file, writes them out to one, and offers a starting window that
 * imports lines or makes up sample ones. Import and export take one path: ask for a file name, run
 * the job on its own thread under ProgressWindow, then show a summary message. Job and window
 * share a Work, whose mutex guards it: the worker writes it and sends a notification, and the
 * window's thread reads it and redraws. A close request counts as a cancel until the worker has
 * set finished, so the results are complete when they are read.
 */
#include "app/count_data_window.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>

#include "app/count/count_lines.h"
#include "app/main_frame.h"
#include "app/procedure_window.h"
#include "app/thread_state.h"
#include "app/tools/count_data.h"
#include "app/tools/dictionary_scope.h"
#include "data/busy_cursor.h"
#include "dictionary/pidetail.h"
#include "runtime/core/data_folder.h"
#include "runtime/core/error_state.h"
#include "runtime/core/runtime_thread.h"
#include "runtime/core/system.h"
#include "runtime/storage/database.h"
#include "runtime/storage/driver.h"
#include "runtime/storage/file.h"
#include "runtime/ui/accept.h"
#include "runtime/ui/equates.h"
#include "runtime/ui/modal.h"
#include "runtime/ui/print/print_request.h"
#include "runtime/ui/windows.h"
#include "window/window_controller.h"

namespace app {
namespace {

constexpr const char* kImportCaption = "Import Count Lines";
constexpr const char* kExportCaption = "Export Count Lines";
constexpr const char* kCsvFilter = "CSV files (*.csv);;All files (*)";
constexpr int kShownLines = 12;  // of a summary, before "..."

// What a command wrote, as one message: the progress lines left out, the
// rest one to a line ('|' breaks a message's lines), at most a screenful.
std::string Summary(const std::string& out, const std::string& err) {
  std::string text;
  int lines = 0, left = 0;
  // The summary first, then what went wrong, row by row.
  std::istringstream all(out + err);
  // The two texts are joined as they are, so out has to end in a newline or its last line runs
  // into the first of err.
  for (std::string line; std::getline(all, line);) {
    if (line.empty() || line.find(" rows read") + 10 == line.size() || line.find(" built") + 6 == line.size()) {
      continue;  // progress
    }
    // Lines past the limit are only counted: of 15 lines to show, 12 appear, followed by "... and
    // 3 lines more".
    if (lines == kShownLines) {
      ++left;
      continue;
    }
    text += (text.empty() ? "" : "|") + line;
    ++lines;
  }
  if (left > 0) text += "|... and " + std::to_string(left) + " lines more";
  return text;
}

// A status of 0 is success and changes only the icon; the text is built the same way for a
// failure.
void Tell(int status, const std::string& out, const std::string& err, const char* caption) {
  rt::Message(Summary(out, err), caption, status == 0 ? rt::IconAsterisk : rt::IconExclamation);
}

// A long import or export runs on a runtime thread of its own; the
// procedure's thread shows how far it has come, with a Cancel, and hears
// of each step by a notification.
struct Work {
  // Guards the fields below except cancel. They are read without it only before the worker starts
  // and after the window has ended.
  std::mutex mu;
  std::string what = "Starting...";
  double done = -1;         // 0 .. 1; -1 not known
  bool committing = false;  // a cancel is no longer taken
  bool finished = false;
  int status = 0;
  std::string out, err;
  // Atomic because the worker polls it without taking the lock.
  std::atomic<bool> cancel{false};
};

// The notification carries no data. Its handler reads the current state from Work, so a late one
// shows the newest step and not an old one.
constexpr int32_t kWorkNotification = 3101;

enum ProgressControl : int {
  kWhatPrompt = 1,
  kStatePrompt = 2,
  kCancelButton = 3,
};

// Starts the job in Setup and then only reacts: notifications redraw the prompts, while Cancel,
// Esc and a close request all end in Cancel(). The job never touches the window's members; it
// works on its own copies and on the shared Work.
class ProgressWindow : public ProcedureWindow {
 public:
  using Job = std::function<int(std::ostream& out, std::ostream& err, const tools::RunControl& control)>;

  ProgressWindow(const char* procedure, std::string caption, Job job)
      : ProcedureWindow(procedure, kNoFiles), caption_(std::move(caption)), job_(std::move(job)),
        work_(std::make_shared<Work>()) {}

  kit::Severity Setup() override {
    kit::Severity r = ProcedureWindow::Setup();
    if (r != kit::SevBenign) return r;
    FIRSTFIELD = kCancelButton;
    // Definition reads the starting text from Work without the lock, so it must run before the
    // worker is started.
    window_ = Definition();
    OpenAtSavedPlace(window_);
    rt::Select(kCancelButton);
    RegisterKeys();
    // Esc is its Cancel, as in every dialog.
    rt::SetProp(0, rt::PropAlert, static_cast<long>(rt::KeyEscape), kEscapeAlertSlot);
    // Taken here because inside the lambda the current thread would be the worker, and the
    // notifications have to reach this one.
    const int thread = rt::Thread();
    // Copies for the lambda to hold, so that it does not depend on this window; the shared pointer
    // keeps Work alive for whichever side ends last.
    std::shared_ptr<Work> work = work_;
    Job job = job_;
    rt::Start([work, job, thread] {
      tools::RunControl control;
      control.progress = [work, thread](const std::string& what, double done) {
        {
          std::lock_guard<std::mutex> lock(work->mu);
          work->what = what;
          work->done = done;
        }
        // Sent after the lock is released, since the receiving handler takes the same lock.
        rt::Notify(kWorkNotification, thread);
      };
      control.cancelled = [work] { return work->cancel.load(); };
      // The job calls this before it saves for good. From then on Cancel() leaves the cancel flag
      // alone.
      control.committing = [work, thread] {
        {
          std::lock_guard<std::mutex> lock(work->mu);
          work->committing = true;
        }
        rt::Notify(kWorkNotification, thread);
      };
      // The job writes to streams of its own, so it needs no lock for its output; the texts reach
      // Work once, at the end.
      std::ostringstream out, err;
      const int status = job(out, err, control);
      {
        std::lock_guard<std::mutex> lock(work->mu);
        work->status = status;
        work->out = out.str();
        work->err = err.str();
        // Set in the same locked block as the results, so whoever sees finished also sees status,
        // out and err.
        work->finished = true;
      }
      rt::Notify(kWorkNotification, thread);
    });
    return kit::SevBenign;
  }

  kit::Severity HandleNotification(int32_t code, int32_t thread, int64_t parameter) override {
    if (code != kWorkNotification) return ProcedureWindow::HandleNotification(code, thread, parameter);
    bool finished = false;
    std::string what, state;
    {
      // Copies what is needed under the lock and draws after it, so the worker is not held up by
      // the window.
      std::lock_guard<std::mutex> lock(work_->mu);
      finished = work_->finished;
      what = work_->what;
      // The percentage is cut, not rounded: 0.456 shows as 45%. A negative done means the extent
      // is unknown and shows none.
      if (work_->done >= 0) what += " (" + std::to_string(static_cast<int>(work_->done * 100)) + "%)";
      // Committing comes first: a cancel may have been asked for just before the save began, and
      // the user should see that the save goes on.
      if (work_->committing) state = "Saving: this can no longer be cancelled.";
      else if (work_->cancel) state = "Cancelling...";
    }
    if (finished) {
      // finished is already set, so HandleCloseRequest no longer turns a close into a cancel.
      rt::Post(rt::EventCloseWindow);
      return kit::SevNotify;
    }
    rt::SetProp(kWhatPrompt, rt::PropText, what);
    rt::SetProp(kStatePrompt, rt::PropText, state);
    // Both states are final for the button: once cancelling or saving, nothing here enables it
    // again.
    if (!state.empty()) rt::Disable(kCancelButton);
    return kit::SevNotify;
  }

  kit::Severity HandleAccepted() override {
    if (rt::Accepted() == kCancelButton) {
      Cancel();
      return kit::SevNotify;
    }
    return WindowController::HandleAccepted();
  }

  kit::Severity HandleEvent() override {
    if (rt::CurrentEvent() == rt::EventAlertKey && rt::KeyCode() == rt::KeyEscape) {
      Cancel();
      return kit::SevNotify;
    }
    return ProcedureWindow::HandleEvent();
  }

  // Closing the window (its close box, Esc, the frame's Exit) is a Cancel;
  // it closes once the work has stopped, the file as the work left it.
  kit::Severity HandleCloseRequest() override {
    {
      std::lock_guard<std::mutex> lock(work_->mu);
      if (work_->finished) return ProcedureWindow::HandleCloseRequest();
    }
    Cancel();
    return kit::SevNotify;
  }

  int Status() const { return work_->status; }
  const std::string& Out() const { return work_->out; }
  const std::string& Err() const { return work_->err; }

 private:
  // Only asks for the stop; the job learns of it when it next polls cancelled, and the window
  // stays until then. The check of committing and the setting of cancel share one lock, so a
  // cancel cannot be recorded after the save was announced.
  void Cancel() {
    bool committing = false;
    {
      std::lock_guard<std::mutex> lock(work_->mu);
      committing = work_->committing;
      if (!committing) work_->cancel = true;
    }
    rt::SetProp(kStatePrompt, rt::PropText,
                committing ? "Saving: this can no longer be cancelled." : "Cancelling...");
    rt::Disable(kCancelButton);
  }

  rt::WindowDef Definition() const {
    using rt::ControlDef;
    using rt::kDefault;
    // A dialog of its own, as a desktop's progress dialog is: it stays in
    // sight above the frame while the lists behind it go on being usable.
    rt::WindowDef w = rt::WindowDef::Window(caption_, {kDefault, kDefault, 220, 62});
    w.Add(ControlDef::Prompt(kWhatPrompt, "?What", work_->what, {8, 8, 204, 10}));
    w.Add(ControlDef::Prompt(kStatePrompt, "?State", "", {8, 22, 204, 10}));
    w.Add(ControlDef::Button(kCancelButton, "?Cancel", "&Cancel", {162, 40, 50, 16}))
        .Msg("Stop: the count lines stay as they were, no file is left half written");
    return w;
  }

  static constexpr int kEscapeAlertSlot = 1;

  std::string caption_;
  Job job_;
  std::shared_ptr<Work> work_;
  rt::WindowDef window_;
};

// Runs job under its progress window and gives its summary.
int RunWithProgress(const char* procedure, const char* working, const char* caption, ProgressWindow::Job job) {
  auto window = std::make_unique<ProgressWindow>(procedure, working, std::move(job));
  window->Execute();
  Tell(window->Status(), window->Out(), window->Err(), caption);
  return window->Status();
}

// Asks for a CSV file and imports it; true when the file now has lines.
bool AskAndImport() {
  std::string path = rt::print::AskOpenFileName(kImportCaption, rt::DataFolder(), kCsvFilter);
  // An empty path means no file was chosen; this returns false even if the file has lines.
  if (path.empty()) return false;
  path = rt::ResolveDataPath(path);  // a bare name is one in the data folder
  RunWithProgress("ImportProgress", "Importing Count Lines", kImportCaption,
                  [path](std::ostream& out, std::ostream& err, const tools::RunControl& control) {
                    return tools::RunImport(path, out, err, control);
                  });
  // The answer comes from the file and not from the job's status, so a failed or cancelled import
  // still gives true when lines are there.
  return HasCountLines();
}

// Year first and padded with zeros, as in 2026-03-07, so that file names carrying it sort by date.
std::string Today() {
  int year = 0, month = 0, day = 0;
  rt::YmdFromDate(rt::Today(), year, month, day);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  return text;
}

enum FirstRunControl : int {
  kNoLinesPrompt = 1,
  kHowPrompt = 2,
  kImportButton = 3,
  kSampleButton = 4,
  kCloseButton = 5,
};

// Stays open until lines have been imported or written, or the user closes it; after a failed or
// abandoned try the other button can still be used.
class FirstRunWindow : public ProcedureWindow {
 public:
  FirstRunWindow() : ProcedureWindow("FirstRun", kNoFiles) {}

  kit::Severity Setup() override {
    kit::Severity r = ProcedureWindow::Setup();
    if (r != kit::SevBenign) return r;
    FIRSTFIELD = kImportButton;
    // Close needs no case in HandleAccepted: it falls to the default there, and its response is
    // registered here.
    AddResponseButton(kCloseButton, kit::RespCancelled);
    window_ = Definition();
    OpenAtSavedPlace(window_);
    rt::Select(kImportButton);
    RegisterKeys();
    return kit::SevBenign;
  }

  kit::Severity HandleAccepted() override {
    switch (rt::Accepted()) {
      case kImportButton:
        if (AskAndImport()) Leave(true);
        return kit::SevNotify;
      case kSampleButton:
        if (WriteSampleLines()) Leave(true);
        return kit::SevNotify;
      default: return WindowController::HandleAccepted();
    }
  }

 private:
  // With lines in the file the count begins in Count Lines.
  void Leave(bool showLines) {
    if (showLines) StartProcedure(kCountLinesProcedure);
    rt::Post(rt::EventCloseWindow);
  }

  bool WriteSampleLines() {
    tools::DictionaryScope dictionary;
    std::string error;
    int64_t n = 0;
    {
      // The busy cursor lives only in this block, so it is gone before the error message asks for
      // an answer.
      kit::BusyCursor busy;
      n = tools::WriteDemoData(dictionary.Access(), 300, 20261222, &error);
    }
    // Only a negative result is a failure; error then holds the reason.
    if (n < 0) {
      rt::Message("The sample lines could not be written: " + error, kGettingStartedCaption,
                  rt::IconExclamation);
      return false;
    }
    return true;
  }

  static rt::WindowDef Definition() {
    using rt::ControlDef;
    using rt::kDefault;
    rt::WindowDef w = rt::WindowDef::Window(kGettingStartedCaption, {kDefault, kDefault, 260, 72});
    w.mdiChild = true;
    w.Add(ControlDef::Prompt(kNoLinesPrompt, "?NoLines", "No count lines in " + CountLinesPlace() + " yet.",
                             {8, 8, 244, 10}));
    w.Add(ControlDef::Prompt(kHowPrompt, "?How",
                             "Import them from a CSV file, or try the program on sample lines.",
                             {8, 22, 244, 10}));
    w.Add(ControlDef::Button(kImportButton, "?Import", "&Import Count Lines...", {8, 46, 90, 16}))
        .Msg("Load count lines from a CSV file");
    w.Add(ControlDef::Button(kSampleButton, "?Sample", "&Sample Lines", {104, 46, 70, 16}))
        .Msg("Fill the count with 300 made-up lines to try the program on");
    w.Add(ControlDef::Button(kCloseButton, "?Close", "&Close", {196, 46, 56, 16}));
    return w;
  }

  rt::WindowDef window_;
};

}  // namespace

// Reads at most one record, so the cost does not grow with the count. A file that cannot be opened
// gives false, except when another station holds it.
bool HasCountLines() {
  rt::File& file = PIDetail().Instance();
  // True when this call has to open the file itself. Only then does it close it again, so a caller
  // that already had it open keeps it open.
  const bool opened = !file.IsOpen();
  // A file another station holds is being given lines (an import) or has
  // them (a rebuild): no first run.
  if (opened && file.Open(rt::OpenReadOnly | rt::DenyNone) != rt::ErrNone) return rt::ErrorCodeNow() == rt::ErrFileInUse;
  const bool any = file.Set() == rt::ErrNone && file.Next() == rt::ErrNone;
  if (opened) file.Close();
  return any;
}

// Gives the place as the user should read it: the database's label, or the data folder as a full
// path. "/srv/count/" becomes "/srv/count", while the root "/" keeps its only character.
std::string CountLinesPlace() {
  if (rt::OnDatabaseServer()) return rt::DatabaseLabel();
  std::error_code ec;
  const std::string folder = rt::DataFolder().empty() ? "." : rt::DataFolder();
  std::filesystem::path full = std::filesystem::absolute(folder, ec);
  // Without an absolute path the folder is shown as it was configured, which is better than no
  // name.
  if (ec) return folder;
  // "." and "dir/" normalise with a trailing separator; a folder is named
  // without one, as the shell names it.
  std::string named = full.lexically_normal().string();
  while (named.size() > 1 && named.back() == '/') named.pop_back();
  return named;
}

void ImportCountLines() { AskAndImport(); }

void ExportCountLines() {
  // Suggests a dated name, such as CountLines-2026-03-07.csv, resolved against the data folder.
  const std::string suggested = rt::ResolveDataPath("CountLines-" + Today() + ".csv");
  std::string path = rt::print::AskSaveFileName(kExportCaption, suggested, kCsvFilter);
  if (path.empty()) return;
  // The user may have replaced the suggestion with a bare name, so the answer is resolved again.
  path = rt::ResolveDataPath(path);
  RunWithProgress("ExportProgress", "Exporting Count Lines", kExportCaption,
                  [path](std::ostream& out, std::ostream& err, const tools::RunControl& control) {
                    return tools::RunExport(path, out, err, control);
                  });
}

void FirstRun() {
  auto window = std::make_unique<FirstRunWindow>();
  // Execute returns only when the window has ended; its response is then left as the thread's.
  ThreadResponse() = window->Execute();
}

}  // namespace app
