// "Scan Count" in the running program, through the headless presenter: the
// buttons follow what can be done, and the codes that did not count are
// saved as CSV where the file dialog says (and nowhere when it is
// cancelled).
#include "app/count/scan_count.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "app/main_frame.h"
#include "app/procedures.h"
#include "app/startup.h"
#include "app/tools/count_data.h"
#include "data/file_access_module.h"
#include "dictionary/pidetail.h"
#include "dictionary/pidetail_access.h"
#include "runtime/core/data_folder.h"
#include "runtime/core/idle.h"
#include "runtime/storage/file.h"
#include "runtime/ui/equates.h"
#include "runtime/ui/format/picture.h"
#include "runtime/ui/headless/headless_presenter.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Each test runs the whole program in this process: the import fills a fresh data folder with two
// count lines, the frame opens, and the test's own steps act on the Scan Count window through the
// headless presenter. The presenter installed in SetUp must be there before RunProgram starts.
// TearDown takes it away and resets the data folder before the files are deleted.
class ScanCountTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's folder;
    // remove_all clears what an earlier process with the same id may have left.
    dir_ = fs::temp_directory_path() / ("rud-scan-window-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    rt::SetDataFolder(dir_.string());
    RegisterProcedure("ScanCount", ScanCount);
    screen_ = rt::HeadlessPresenter::Install();
  }
  void TearDown() override {
    rt::SetPresenter(nullptr);
    rt::SetDataFolder("");
    fs::remove_all(dir_);
  }

  // The steps in drive run inside host.run, between the opening of the window and the closing of
  // the frame, so a file they cause to be written can be read once this returns.
  void RunWithScanCount(const std::function<void(int window)>& drive) {
    ProgramParts parts;
    parts.mainProcedure = [] {
      // Both lines carry part number P-1, so scanning P-1 finds two lines and cannot be counted,
      // while A-1 finds exactly one.
      std::istringstream in("PID:SORTNUMBER,PID:SKU,PID:PARTNUMBER\n1,A-1,P-1\n2,A-2,P-1\n");
      EXPECT_EQ(tools::ImportCsv(in, *PIDetailAccess()).imported, 2);
      Main();
    };
    parts.fileModule = kit::FileAccessModule();
    parts.openDictionary = OpenDictionary;
    parts.closeDictionary = CloseDictionary;
    // Answers each reported error with its default button, so no error waits for a user who is not
    // there.
    parts.errorHooks.message = [](std::string_view, std::string_view, std::string_view, int, int def, int) {
      return def;
    };
    parts.host.run = [&] {
      Idle();
      int frame = screen_->FindWindow("RUD Erez");
      ASSERT_NE(frame, 0);
      EXPECT_TRUE(screen_->ChooseMenu(frame, {"Count", "Scan Count"})) << screen_->LastRefusal();
      Idle();
      int window = screen_->FindWindow(kScanCaption);
      EXPECT_NE(window, 0);
      // A failed ASSERT inside drive only leaves drive. The lines below still answer open messages
      // and close the frame, which lets the program end.
      if (window != 0) drive(window);
      while (screen_->Message()) screen_->AnswerMessage(screen_->Message()->defaultButton);
      // Looked up again, because the steps in drive may already have closed the frame.
      if (int f = screen_->FindWindow("RUD Erez")) screen_->CloseWindow(f);
    };
    parts.host.quit = [] {};
    EXPECT_EQ(RunProgram(std::move(parts)), 0);
  }

  // Types the code and presses Enter as a scanner would, then waits until the program is idle, so
  // that the checks after it see the finished scan.
  void Scan(int window, const std::string& code) {
    ASSERT_TRUE(screen_->TypeText(window, kScanCode, code)) << screen_->LastRefusal();
    ASSERT_TRUE(screen_->PressKey(window, rt::KeyEnter, kScanCode)) << screen_->LastRefusal();
    Idle();
  }
  // The control must exist on the window, as the result is used without a check.
  bool Enabled(int window, int control) { return screen_->Control(window, control)->enabled; }
  void Idle() { ASSERT_TRUE(rt::WaitUntilIdle(10s)) << rt::BusyReport(); }

  fs::path dir_;
  std::shared_ptr<rt::HeadlessPresenter> screen_;
};

TEST_F(ScanCountTest, UnknownCodesAreSavedWhereTheDialogSays) {
  const fs::path saved = dir_ / "unknown.csv";
  RunWithScanCount([&](int w) {
    EXPECT_FALSE(Enabled(w, kScanUndo));
    EXPECT_FALSE(Enabled(w, kScanSaveUnknown));
    Scan(w, "A-1");
    EXPECT_TRUE(Enabled(w, kScanUndo));
    EXPECT_FALSE(Enabled(w, kScanSaveUnknown));
    Scan(w, "NOPE");
    Scan(w, "P-1");
    EXPECT_TRUE(Enabled(w, kScanSaveUnknown));
    EXPECT_EQ(screen_->Control(w, kScanTotals)->text, "3 scans, 1 line counted, 2 not counted");

    ASSERT_TRUE(screen_->Click(w, kScanSaveUnknown));
    Idle();
    ASSERT_TRUE(screen_->FileDialog().has_value());
    EXPECT_EQ(screen_->FileDialog()->filter, "CSV files (*.csv)");
    // The name offered says when, as a person reads a date and a time.
    const std::string offered = fs::path(screen_->FileDialog()->suggested).filename().string();
    EXPECT_TRUE(std::regex_match(offered, std::regex(R"(UnknownCodes-20\d\d-[01]\d-[0-3]\d-[0-2]\d[0-5]\d\.csv)")))
        << offered;
    ASSERT_TRUE(screen_->CancelFileDialog());
    Idle();
    EXPECT_FALSE(screen_->Message().has_value());

    ASSERT_TRUE(screen_->Click(w, kScanSaveUnknown));
    Idle();
    ASSERT_TRUE(screen_->AnswerFileDialog(saved.string()));
    Idle();
    ASSERT_TRUE(screen_->Message().has_value());
    EXPECT_NE(screen_->Message()->text.find("2 codes saved to"), std::string::npos);
    screen_->AnswerMessage(screen_->Message()->defaultButton);
    Idle();
    EXPECT_TRUE(screen_->Control(w, kScanCode)->focused);
  });
  std::ifstream in(saved);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "code,quantity,reason\r\nNOPE,1,not on the count list\r\nP-1,1,matches 2 lines\r\n");
}

// New On Hand of the line with `sku`, read afresh on a station of its own.
std::string OnHand(const std::string& sku) {
  std::string out;
  std::thread station([&] {
    rt::File& f = PIDetail().Instance();
    EXPECT_EQ(f.Open(rt::OpenReadOnly | rt::DenyNone), 0);
    f.Field(PID::SKU).SetText(sku);
    EXPECT_EQ(f.Get(PID::PISKUKEY), 0) << sku;
    out = f.Field(PID::NEWONHAND).Text();
    rt::EndThreadFiles();
  });
  station.join();
  return out;
}

// The Quantity is one number in the station's way of writing it, with no
// more decimals than New On Hand keeps; anything else is refused with a
// beep and counts nothing.
TEST_F(ScanCountTest, AQuantityIsReadStrictlyAndNeverRounded) {
  struct Case {
    char decimal;
    const char* typed;
    const char* counted;  // nullptr: refused, and the scan counts the usual 1
  } cases[] = {
      {'.', "2,5", nullptr}, {'.', "0.004", nullptr}, {'.', "1-2", nullptr}, {'.', "2.5", "2.5"},
      {',', "2,5", "2.5"},   {',', "2.5", nullptr},   {',', "0,004", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " with '" + c.decimal + "'");
    rt::SetStationSeparators(rt::NumberSeparators{c.decimal, c.decimal == ',' ? '.' : ','});
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    RunWithScanCount([&](int w) {
      ASSERT_TRUE(screen_->TypeText(w, kScanQuantity, c.typed)) << screen_->LastRefusal();
      const int beeps = screen_->Beeps();
      ASSERT_TRUE(screen_->PressKey(w, rt::KeyTab, kScanQuantity));
      Idle();
      EXPECT_EQ(screen_->Beeps() > beeps, c.counted == nullptr);
      Scan(w, "A-1");
    });
    rt::SetStationSeparators(std::nullopt);
    EXPECT_EQ(rt::Decimal::Parse(OnHand("A-1")), rt::Decimal::Parse(c.counted ? c.counted : "1"));
  }
}

// Only Enter scans: a code typed and then left (a click on Undo, a Tab)
// is never counted, and Undo takes back the scan the user meant.
TEST_F(ScanCountTest, OnlyEnterScansSoUndoTakesBackTheLastRealScan) {
  RunWithScanCount([&](int w) {
    Scan(w, "A-1");
    ASSERT_TRUE(screen_->TypeText(w, kScanCode, "A-2")) << screen_->LastRefusal();
    Idle();
    ASSERT_TRUE(screen_->Click(w, kScanUndo)) << screen_->LastRefusal();
    Idle();
    EXPECT_EQ(screen_->Control(w, kScanTotals)->text, "1 scan, 0 lines counted, 0 not counted");
    EXPECT_FALSE(Enabled(w, kScanUndo));

    ASSERT_TRUE(screen_->TypeText(w, kScanCode, "A-2")) << screen_->LastRefusal();
    ASSERT_TRUE(screen_->PressKey(w, rt::KeyTab, kScanCode));
    Idle();
    Scan(w, "   ");
    Scan(w, "");
    EXPECT_EQ(screen_->Control(w, kScanTotals)->text, "1 scan, 0 lines counted, 0 not counted");
  });
  EXPECT_EQ(OnHand("A-1"), "0");
  EXPECT_EQ(OnHand("A-2"), "0");
}

}  // namespace
}  // namespace app
