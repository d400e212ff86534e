#include "app/count_data_window.h"

#include <filesystem>
#include <memory>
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
  for (std::string line; std::getline(all, line);) {
    if (line.empty() || line.find(" rows read") + 10 == line.size() || line.find(" built") + 6 == line.size()) {
      continue;  // progress
    }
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

void Tell(int status, const std::string& out, const std::string& err, const char* caption) {
  rt::Message(Summary(out, err), caption, status == 0 ? rt::IconAsterisk : rt::IconExclamation);
}

// Asks for a CSV file and imports it; true when the file now has lines.
bool AskAndImport() {
  std::string path = rt::print::AskOpenFileName(kImportCaption, rt::DataFolder(), kCsvFilter);
  if (path.empty()) return false;
  path = rt::ResolveDataPath(path);  // a bare name is one in the data folder
  std::ostringstream out, err;
  int status = 0;
  {
    kit::BusyCursor busy;
    status = tools::RunImport(path, out, err);
  }
  Tell(status, out.str(), err.str(), kImportCaption);
  return HasCountLines();
}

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

class FirstRunWindow : public ProcedureWindow {
 public:
  FirstRunWindow() : ProcedureWindow("FirstRun", kNoFiles) {}

  kit::Severity Setup() override {
    kit::Severity r = ProcedureWindow::Setup();
    if (r != kit::SevBenign) return r;
    FIRSTFIELD = kImportButton;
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
      kit::BusyCursor busy;
      n = tools::WriteDemoData(dictionary.Access(), 300, 20261222, &error);
    }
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

bool HasCountLines() {
  rt::File& file = PIDetail().Instance();
  const bool opened = !file.IsOpen();
  // A file another station holds is being given lines (an import) or has
  // them (a rebuild): no first run.
  if (opened && file.Open(rt::OpenReadOnly | rt::DenyNone) != rt::ErrNone) return rt::ErrorCodeNow() == rt::ErrFileInUse;
  const bool any = file.Set() == rt::ErrNone && file.Next() == rt::ErrNone;
  if (opened) file.Close();
  return any;
}

std::string CountLinesPlace() {
  if (rt::OnDatabaseServer()) return rt::DatabaseLabel();
  std::error_code ec;
  const std::string folder = rt::DataFolder().empty() ? "." : rt::DataFolder();
  std::filesystem::path full = std::filesystem::absolute(folder, ec);
  return ec ? folder : full.lexically_normal().string();
}

void ImportCountLines() { AskAndImport(); }

void ExportCountLines() {
  const std::string suggested = rt::ResolveDataPath("CountLines-" + Today() + ".csv");
  std::string path = rt::print::AskSaveFileName(kExportCaption, suggested, kCsvFilter);
  if (path.empty()) return;
  path = rt::ResolveDataPath(path);
  std::ostringstream out, err;
  int status = 0;
  {
    kit::BusyCursor busy;
    status = tools::RunExport(path, out, err);
  }
  Tell(status, out.str(), err.str(), kExportCaption);
}

void FirstRun() {
  auto window = std::make_unique<FirstRunWindow>();
  ThreadResponse() = window->Execute();
}

}  // namespace app
