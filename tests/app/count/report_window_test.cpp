// "Count Report" in the running program, through the headless presenter:
// the three choices of lines, the totals, the buttons (print preview, PDF
// and CSV with the file dialog answered or cancelled, close) and the
// window's own settings section.
#include "app/count/report_window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/main_frame.h"
#include "app/procedures.h"
#include "app/startup.h"
#include "app/tools/count_data.h"
#include "data/file_access_module.h"
#include "dictionary/pidetail_access.h"
#include "runtime/core/data_folder.h"
#include "runtime/core/idle.h"
#include "runtime/ui/headless/headless_presenter.h"
#include "runtime/ui/print/page_data.h"
#include "runtime/ui/print/print_request.h"

namespace app::count {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Chosen so that each choice of lines gives another list: A-1 and B-1 have a difference, B-1 and
// B-2 have no scan mark, and A-2 appears only among all lines. The values are 2 x 1.5 = 3.00 and
// -10 x 0.25 = -2.50, so the grand total is -8.00 and 0.50.
constexpr const char* kLines =
    "PID:SORTNUMBER,PID:SKU,PID:DESCRIPTION,PID:OLDONHAND,PID:NEWONHAND,PID:COST,PID:DEPARTMENT,PID:SCANNED\n"
    "1,A-1,Hinge,4,6,1.5,10,Y\n"
    "2,A-2,Bolt,3,3,2,10,Y\n"
    "3,B-1,Washer,10,0,0.25,20,\n"
    "4,B-2,Screw,1,1,9,20,\n";

// Runs the whole program once in a test, with the headless presenter in place of a screen. A test
// passes RunWithReport a function that plays the user while the window is open; files and errors_
// can be examined after it returns.
class ReportWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number keeps test processes running side by side out of each other's folder;
    // whatever an earlier run left under the same name is removed first.
    dir_ = fs::temp_directory_path() / ("rud-report-window-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    rt::SetDataFolder(dir_.string());
    RegisterProcedure("CountReport", CountReport);
    screen_ = rt::HeadlessPresenter::Install();
  }
  void TearDown() override {
    rt::SetPresenter(nullptr);
    rt::SetDataFolder("");
    fs::remove_all(dir_);
  }

  // Runs the program over kLines with the report open; drive gets it.
  void RunWithReport(const std::function<void(int report)>& drive) {
    // RunProgram calls back into these parts: the main procedure imports the lines before Main(),
    // so they are in the file before the menu can open the report, and host.run then acts as the
    // user.
    ProgramParts parts;
    parts.mainProcedure = [] {
      std::istringstream in(kLines);
      tools::ImportSummary s = tools::ImportCsv(in, *PIDetailAccess());
      EXPECT_EQ(s.imported, 4);
      Main();
    };
    parts.fileModule = kit::FileAccessModule();
    parts.openDictionary = OpenDictionary;
    parts.closeDictionary = CloseDictionary;
    // Keeps the text and answers with the default button, so that an error does not hold up the
    // run; the tests compare errors_ with the empty string afterwards.
    parts.errorHooks.message = [this](std::string_view text, std::string_view, std::string_view, int, int def, int) {
      errors_ += std::string(text) + "\n";
      return def;
    };
    parts.host.run = [&] {
      EXPECT_TRUE(rt::WaitUntilIdle(10s));
      int frame = screen_->FindWindow("RUD Erez");
      ASSERT_NE(frame, 0);
      EXPECT_TRUE(screen_->ChooseMenu(frame, {"Count", "Count Report"})) << screen_->LastRefusal();
      EXPECT_TRUE(rt::WaitUntilIdle(10s)) << rt::BusyReport();
      int report = screen_->FindWindow(kReportCaption);
      // Expected, not asserted, so that the frame is still closed below when the report did not
      // open. A failed assertion inside drive also returns from drive alone, and the closing still
      // happens.
      EXPECT_NE(report, 0);
      if (report != 0) drive(report);
      // Looked up again rather than reusing frame, since drive may have changed which windows are
      // open.
      if (int f = screen_->FindWindow("RUD Erez")) screen_->CloseWindow(f);
    };
    parts.host.quit = [] {};
    EXPECT_EQ(RunProgram(std::move(parts)), 0);
  }
  // The list's rows as "SKU|Description|Difference|Value".
  std::vector<std::string> Rows(int report) {
    std::vector<std::string> out;
    // The cells follow the CSV's columns without Department: 4 is the difference and 6 the value.
    // Totals rows have an empty SKU and carry their name in the description, hence the leading "|"
    // in the expected texts.
    for (const auto& cells : screen_->ListCells(report, kReportList)) {
      out.push_back(cells[0] + "|" + cells[1] + "|" + cells[4] + "|" + cells[6]);
    }
    return out;
  }
  std::string Totals(int report) { return screen_->Control(report, kTotalsPrompt)->text; }
  // Called after an action on the screen and before reading what it changed. A failure here
  // returns only from Idle, so the test itself goes on.
  void Idle() { ASSERT_TRUE(rt::WaitUntilIdle(10s)) << rt::BusyReport(); }

  fs::path dir_;
  std::shared_ptr<rt::HeadlessPresenter> screen_;
  std::string errors_;
};

TEST_F(ReportWindowTest, TheThreeChoicesOfLinesEachWithItsTotals) {
  RunWithReport([&](int report) {
    // Read before any tab is chosen, so this also fixes that the window opens on the differences.
    EXPECT_EQ(Rows(report), (std::vector<std::string>{"A-1|Hinge|2.00|3.00", "|Department 10 total|2.00|3.00",
                                                      "B-1|Washer|-10.00|-2.50", "|Department 20 total|-10.00|-2.50",
                                                      "|Grand total|-8.00|0.50"}));
    EXPECT_EQ(Totals(report), "Grand total: difference -8.00, value 0.50");
    ASSERT_TRUE(screen_->ChooseTab(report, kUncountedTab));
    Idle();
    // B-2 is listed although its difference is zero, because only the missing scan mark counts
    // here. Department 10 is fully scanned and so has no subtotal.
    EXPECT_EQ(Rows(report), (std::vector<std::string>{"B-1|Washer|-10.00|-2.50", "B-2|Screw|0.00|0.00",
                                                      "|Department 20 total|-10.00|-2.50", "|Grand total|-10.00|-2.50"}));
    EXPECT_EQ(Totals(report), "Grand total: difference -10.00, value -2.50");
    ASSERT_TRUE(screen_->ChooseTab(report, kAllLinesTab));
    Idle();
    EXPECT_EQ(Rows(report).size(), 4u + 2u + 1u);
    // The same totals as for the differences: the two lines that are added have no difference and
    // so add no value either.
    EXPECT_EQ(Totals(report), "Grand total: difference -8.00, value 0.50");
  });
  EXPECT_EQ(errors_, "");
}

TEST_F(ReportWindowTest, PrintPreviewsThePagesAndTheSavesAskForANameFirst) {
  fs::path csv = dir_ / "out.csv";
  RunWithReport([&](int report) {
    const std::pair<int, const char*> buttons[] = {{kPrintButton, "&Print..."},
                                                   {kPdfButton, "Save as P&DF..."},
                                                   {kCsvButton, "Save as CS&V..."},
                                                   {kReportCloseButton, "&Close"}};
    for (const auto& [number, text] : buttons) {
      auto c = screen_->Control(report, number);
      ASSERT_TRUE(c.has_value()) << text;
      EXPECT_EQ(c->text, text);
      EXPECT_TRUE(c->enabled && c->visible) << text;
    }
    ASSERT_TRUE(screen_->Click(report, kPrintButton));
    Idle();
    auto prints = screen_->Prints();
    ASSERT_EQ(prints.size(), 1u);
    EXPECT_EQ(prints[0].action, rt::PrintAction::Preview);
    ASSERT_EQ(prints[0].document->pages.size(), 1u);
    std::string text;
    // The newline after each text makes a wanted string match through to the end of a text, so
    // "Page 1 of 1" is not found in "Page 1 of 12".
    for (const auto& t : prints[0].document->pages[0].texts) text += t.text + "\n";
    for (const char* want : {"Stock Count Variance\n", "Differences only\n", "Page 1 of 1\n", "Grand total\n",
                             "Old On Hand\n", "Value\n"}) {
      EXPECT_NE(text.find(want), std::string::npos) << want << " in\n" << text;
    }

    // Cancelling the file dialog saves nothing.
    ASSERT_TRUE(screen_->Click(report, kPdfButton));
    Idle();
    auto dialog = screen_->FileDialog();
    ASSERT_TRUE(dialog.has_value());
    EXPECT_EQ(dialog->caption, "Save as PDF");
    EXPECT_EQ(dialog->filter, "PDF files (*.pdf)");
    ASSERT_TRUE(screen_->CancelFileDialog());
    Idle();
    // Still the preview from before: the cancelled dialog must not have sent a second request.
    EXPECT_EQ(screen_->Prints().size(), 1u);
    ASSERT_TRUE(screen_->Click(report, kPdfButton));
    Idle();
    ASSERT_TRUE(screen_->AnswerFileDialog((dir_ / "out.pdf").string()));
    Idle();
    prints = screen_->Prints();
    // Saving as PDF arrives at the presenter as a print request with a path, so the request is
    // checked here and not a file on disk.
    ASSERT_EQ(prints.size(), 2u);
    EXPECT_EQ(prints[1].action, rt::PrintAction::SavePdf);
    EXPECT_EQ(prints[1].path, (dir_ / "out.pdf").string());

    // The CSV is the report of the lines chosen.
    ASSERT_TRUE(screen_->ChooseTab(report, kUncountedTab));
    Idle();
    ASSERT_TRUE(screen_->Click(report, kCsvButton));
    Idle();
    ASSERT_TRUE(screen_->AnswerFileDialog(csv.string()));
    Idle();
    ASSERT_TRUE(screen_->Click(report, kReportCloseButton));
    Idle();
    EXPECT_EQ(screen_->FindWindow(kReportCaption), 0);
  });
  std::ifstream in(csv);
  std::stringstream s;
  s << in.rdbuf();
  // Compared with its \r\n line ends, which the report's own tests turn into \n before comparing.
  EXPECT_EQ(s.str(),
            "Department,SKU,Description,Old On Hand,New On Hand,Difference,Cost,Value\r\n"
            "20,B-1,Washer,10.00,0.00,-10.00,0.250,-2.50\r\n20,B-2,Screw,1.00,1.00,0.00,9.000,0.00\r\n"
            "20,,Department 20 total,11.00,1.00,-10.00,,-2.50\r\n,,Grand total,11.00,1.00,-10.00,,-2.50\r\n");
  // Read once the program has ended; only the presence of the window's section is checked, not
  // what is in it.
  std::ifstream ini(dir_ / kSettingsFile);
  std::stringstream settings;
  settings << ini.rdbuf();
  EXPECT_NE(settings.str().find("[CountReport]"), std::string::npos) << settings.str();
  EXPECT_EQ(errors_, "");
}

// Ctrl+P prints from anywhere in the window, as the Print button does.
TEST_F(ReportWindowTest, CtrlPPrints) {
  RunWithReport([&](int report) {
    // The key goes to the list and not to the Print button, to show that the shortcut does not
    // depend on the button having the focus.
    ASSERT_TRUE(screen_->PressKey(report, 0x200 + 'P', kReportList));
    Idle();
    auto prints = screen_->Prints();
    ASSERT_EQ(prints.size(), 1u);
    EXPECT_EQ(prints[0].action, rt::PrintAction::Preview);
  });
}

TEST_F(ReportWindowTest, AFailedPrintOrSaveIsReportedAndLeavesNoFile) {
  // Set before the program starts and left in place, so the preview and the PDF both fail. The CSV
  // is no print request; it fails because its folder does not exist.
  screen_->SetPrintAnswer(rt::print::PrintFailed);
  fs::path nowhere = dir_ / "no" / "such" / "folder";
  RunWithReport([&](int report) {
    struct Case {
      int button;
      std::string path;  // answered in the file dialog; "" none asked
      std::string message;
    };
    const Case cases[] = {
        {kPrintButton, "", "The report could not be printed."},
        {kPdfButton, (nowhere / "r.pdf").string(), "The report could not be saved as " + (nowhere / "r.pdf").string() + "."},
        {kCsvButton, (nowhere / "r.csv").string(), "The report could not be saved as " + (nowhere / "r.csv").string() + "."},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.message);
      ASSERT_TRUE(screen_->Click(report, c.button));
      Idle();
      // Print asks for no file name, so its case goes straight on to the message.
      if (!c.path.empty()) {
        ASSERT_TRUE(screen_->AnswerFileDialog(c.path));
        Idle();
      }
      auto box = screen_->Message();
      ASSERT_TRUE(box.has_value());
      EXPECT_EQ(box->text, c.message);
      // The message has to be answered before the next case can click another button.
      EXPECT_TRUE(screen_->AnswerMessage(rt::ButtonOk));
      Idle();
    }
  });
  // Checking the folder covers both files, and also that a failed save does not create the missing
  // folders.
  EXPECT_FALSE(fs::exists(nowhere));
}

}  // namespace
}  // namespace app::count
