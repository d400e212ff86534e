/*
 * Drives one ErrorReporter through registering, selecting, expanding and raising messages, with
 * hooks that record what would be shown and the exit code. A raise looks up the entry for its
 * number and fills its pattern with names noted on the same thread and the runtime error; severity
 * and the answered button then decide the result. Names and errors must therefore be set before
 * the raise or expansion that uses them. Two tests go beyond the fixture: one shares a reporter
 * among several threads, the other lets a child process really end.
 */
#include "errors/error_reporter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "errors/default_errors.h"
#include "errors/message_numbers.h"
#include "runtime/core/error_state.h"

namespace kit {
namespace {

// Message numbers the tests use beside the table's: none is in the table.
constexpr uint16_t kNotInTable = 32;
constexpr uint16_t kNeverRegistered = 4242;
constexpr uint16_t kOddMessage = 600;
constexpr uint16_t kOwnMessage = 700;  // and the three after it

// The file name the current thread noted last, to check what it was shown.
thread_local std::string myFile;

// What one call of the message box was given. The texts are copied, since the hook receives only
// views of them.
struct Shown {
  std::string text, caption, icon;
  int buttons = 0, defaultButton = 0;
};

// A reporter whose message box is a recording double answering `answer`.
class ReporterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ErrorReporterHooks hooks;
    hooks.message = [this](std::string_view text, std::string_view caption, std::string_view icon,
                           int buttons, int def, int) {
      // The hook runs on whichever thread raises the error, so the vector is guarded.
      std::lock_guard<std::mutex> g(mu);
      shown.push_back({std::string(text), std::string(caption), std::string(icon), buttons, def});
      // An answer of 0 means the test has not chosen a button, and the default is returned.
      return answer ? answer : def;
    };
    // Notes the exit code instead of ending the program, so Raise returns after a fatal error and
    // the test can look at its result. haltCode stays -1 if nothing halted.
    hooks.halt = [this](int code, std::string_view) { haltCode = code; };
    reporter.SetHooks(hooks);
    reporter.Setup(&status);
  }

  ThreadErrorStatus status;
  ErrorReporter reporter;
  std::mutex mu;
  std::vector<Shown> shown;
  int answer = 0;
  int haltCode = -1;
};

// Every row of the default table as the users have always seen it, in the
// table's order: number, severity, title and message, blanks included.
TEST_F(ReporterTest, DefaultTableHoldsEveryRowVerbatim) {
  struct Row {
    uint16_t number;
    uint8_t severity;
    const char* title;
    const char* message;
  } rows[] = {
      {30, 5, "Invalid Key",
       "%File key file is invalid. Key must be rebuilt."},
      {29, 3, "Key was not built",
       "Error: (%ErrorText) repairing key for %File."},
      {12, 3, "File Creation Error",
       "Error: (%ErrorText) creating %File."},
      {27, 5, "Procedure not defined",
       "The Procedure %Message has not been defined."},
      {19, 5, "Range Error",
       "The value of %Field must be lower than %Message."},
      {20, 5, "Range Error",
       "The value of %Field must be higher than %Message."},
      {18, 5, "Range Error",
       "The value of %Field must be in range %Message."},
      {16, 5, "Field contents error",
       "The value of %Field must be found in the %Message file."},
      {34, 5, "Referential Integrity Update Error",
       "This record is referenced from the file %File. Linking field(s) have been restricted from change and have been reset to original values."},
      {33, 5, "Referential Integrity Delete Error",
       "This record is referenced from the file %File. This record cannot be deleted while these references exist."},
      {4, 5, "Record Insert Error",
       "An error was experienced during the creation of a record.|File: %File|Error: %ErrorText."},
      {7, 5, "Record Was Not Updated",
       "This record was changed by another station."},
      {8, 5, "Record Was Not Updated",
       "This record was changed by another station. Those changes will now be displayed. Use the Ditto Button or Ctrl+H to recall your changes."},
      {37, 1, "Record Update Error",
       "An error was experienced changing this record. Do you want to try to save again?"},
      {36, 1, "Record Delete Error",
       "An error was experienced deleting this record. Do you want to try to delete it again?"},
      {23, 5, "Invalid Request",
       "This form cannot be used to insert a record"},
      {41, 5, "Invalid Request",
       "This form cannot be used to update a record"},
      {14, 5, "Invalid Request",
       "This form cannot be used to delete a record"},
      {10, 1, "Changes will be lost!",
       "Are you sure you want to cancel?"},
      {15, 5, "Duplicate Key Error",
       "Adding this record creates a duplicate entry for the key: %Message"},
      {35, 1, "Auto Increment Error",
       "Attempts to automatically number this record have failed.|File: %File|Key: %Key|Error: %ErrorText.|Try Again?"},
      {21, 5, "File Load Error",
       "%File File Load Error.  Error: %ErrorText."},
      {39, 1, "Beginning of File Error",
       "The beginning of the file %File was encountered. Do you want to start again from the end of the file?"},
      {40, 1, "End of File Error",
       "The end of the file %File was encountered. Do you want to start again from the beginning?"},
      {6, 5, "File Access Error",
       "File %File could not be closed.  Error: %ErrorText."},
      {26, 3, "File Access Error",
       "File %File could not be opened.  Error: %ErrorText."},
      {28, 5, "Record was not updated",
       "An error (%ErrorText) was experienced when making changes to the %File file."},
      {13, 5, "Record was not deleted",
       "An error (%ErrorText) was experienced when deleting a record from the %File file."},
      {11, 1, "Confirm Delete",
       "Are you sure you want to delete the highlighted record?"},
      {38, 1, "Save Record",
       "Do you want to save the changes to this record?"},
      {24, 5, "Transaction cancelled",
       "Error: (%ErrorText) attempting to frame the transaction on %File."},
      {1, 5, "Record Retrieval Error",
       "Error: (%ErrorText) attempting to access a record from the %File file.  Returning to previous window."},
      {43, 5, "View Open Error",
       "Error: (%ErrorText) attempting to open the current VIEW. Filter and Range Limits ignored."},
      {3, 1, "Record Added",
       "This record has been added to the file. Do you want to add another record?"},
      {31, 5, "Record not read",
       "A record held by another station was encountered reading from the %File file."},
      {5, 5, "Add New Record?",
       "Record match not found, do you wish to add a new one?"},
      {17, 5, "Value Error",
       "The value of %Field must be in the list : %Message."},
      {25, 5, "No Records",
       "There are no records available to process."},
      {2, 5, "Access Denied",
       "Could not get write access to %File so trying read-only."},
      {42, 2, "File Usage Error",
       "Attempt to use file (%File) before it was opened"},
      {44, 5, "Unsupported QBE Column",
       "The saved QBE column, %Field is not supported. It will be dropped from the query."},
      {45, 5, "SMTP Error",
       "The following SMTP Error occurred: %Message "},
      {46, 5, "NNTP Error",
       "%Message "},
      {47, 5, "Winsock Error",
       "%Message "},
      {49, 3, "WMF Parser Error",
       "The File %File is not a valid WMF file."},
      {22, 3, "WMF Parser Error",
       "Get next record from file %File failed."},
      {51, 3, "WMF Parser Error",
       "Cannot find %Field id. Parsing %File."},
      {50, 3, "WMF Parser Error",
       "Invalid %Field control found. Parsing %File."},
      {48, 3, "WMF Parser Error",
       "Adding record to queue failed. Parsing %File."},
      {52, 5, "Report Writer Error",
       "Poorly Formed Comment String \"%Message\" at Position %Field."},
      {53, 5, "Report Writer Error",
       "Unknown Property %Message."},
      {9, 5, "Record Retrieval Error",
       "This record was changed or deleted by another station.|Error: (%ErrorText) attempting to access a record from the %File file."},
  };
  // The numbers run from 1 to 53 with 32 left out, which makes 52 rows.
  ASSERT_EQ(std::size(rows), 52u);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.number);
    ErrorEntryCopy e;
    ASSERT_EQ(reporter.CopyErrorEntry(r.number, e), SevBenign);
    EXPECT_EQ(e.title, r.title);
    EXPECT_EQ(e.message, r.message);
    EXPECT_EQ(e.fatality, r.severity);
  }
  ErrorEntryCopy none;
  EXPECT_EQ(reporter.CopyErrorEntry(kNotInTable, none), SevNotify);
  // The packed form keeps the rows in this order.
  const std::string& packed = DefaultErrorTable();
  // The packed table starts with the number of rows in two bytes, low byte first. The casts to
  // uint8_t keep bytes above 127 from turning negative before they are combined.
  ASSERT_EQ(static_cast<uint8_t>(packed[0]) | static_cast<uint8_t>(packed[1]) << 8, 52);
  size_t at = 2;
  // A packed row is the number in two bytes, one more byte, then two texts with a length byte
  // before each. The first row has texts of 11 and 47 characters, so it takes 3 + 12 + 48 = 63
  // bytes and the second row starts at 65.
  for (const Row& r : rows) {
    ASSERT_LT(at + 3, packed.size());
    EXPECT_EQ(static_cast<uint8_t>(packed[at]) | static_cast<uint8_t>(packed[at + 1]) << 8, r.number);
    at += 3;
    at += 1 + static_cast<uint8_t>(packed[at]);
    at += 1 + static_cast<uint8_t>(packed[at]);
  }
  // Ending exactly at the size shows that nothing follows the last row and that no length led the
  // walk astray.
  EXPECT_EQ(at, packed.size());
}

TEST_F(ReporterTest, NotifyErrorShowsTitleAndOneOkButton) {
  // The box gets the entry's title as its caption and the expanded pattern as its text. With
  // severity 5 there is nothing to choose, hence the single button.
  EXPECT_EQ(reporter.Raise(kMsgRecordChangedShowingTheirs), SevNotify);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, "Record Was Not Updated");
  EXPECT_EQ(shown[0].text,
            "This record was changed by another station. Those changes will now be displayed. "
            "Use the Ditto Button or Ctrl+H to recall your changes.");
  EXPECT_EQ(shown[0].buttons, ButtonOk);
  EXPECT_EQ(shown[0].icon, IconExclamation);
}

TEST_F(ReporterTest, SeverityDecidesTheResult) {
  struct Case { uint16_t id; int answer; Severity expected; size_t shownCount; };
  const Case cases[] = {
      {37, ButtonYes, SevBenign, 1},  // ask: Yes goes on
      {37, ButtonNo, SevCancel, 1},   // ask: No cancels
      {7, ButtonOk, SevNotify, 1},    // notify
      {999, ButtonOk, SevBenign, 0},  // not in the table: nothing shown
  };
  for (const Case& c : cases) {
    // Emptied for each case, so that shownCount counts the boxes of this raise alone.
    shown.clear();
    answer = c.answer;
    EXPECT_EQ(reporter.Raise(c.id), c.expected) << c.id;
    EXPECT_EQ(shown.size(), c.shownCount) << c.id;
  }
}

TEST_F(ReporterTest, FatalErrorAppendsTheEndNoticeAndHaltsWithFailureStatus) {
  reporter.NoteFile("PIDetail");
  // The pattern holds %File and %ErrorText, so the file name and the runtime error have to be set
  // before the raise that expands them.
  rt::SetError(rt::ErrNotFound);
  EXPECT_EQ(reporter.Raise(kMsgFileOpenError), SevFatal);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text,
            "File PIDetail could not be opened.  Error: File Not Found (2).  Press OK to end "
            "this application");
  // The end notice is added to the text because a fatal error halts the program; 1 is the status
  // it would end with.
  EXPECT_EQ(haltCode, 1);
}

TEST_F(ReporterTest, UnknownSeverityIsAProgramErrorAndFatal) {
  // 9 is a severity the reporter does not know. It is treated like a fatal error, so a mistyped
  // severity cannot pass unnoticed.
  reporter.RegisterError(kOddMessage, "Odd", "Odd", 9, "");
  EXPECT_EQ(reporter.Raise(kOddMessage), SevFatal);
  EXPECT_EQ(haltCode, 1);
}

TEST_F(ReporterTest, ExpansionFillsPlaceholdersInOrder) {
  // The first pattern shows that the longest name wins: %FileErrorCode must not be read as
  // %FileError or %File with text after it. Names match in either case, as %file and %KEY show,
  // and the blanks noted after KEY1 are dropped. %ErrorText is the error's text with its code in
  // brackets, while %Error is the text alone.
  struct Case { const char* pattern; const char* expected; };
  const Case cases[] = {
      {"%FileErrorCode|%FileError|%File", "SQLITE_BUSY|database is locked|PID%File"},
      {"%file and %KEY", "PID%File and KEY1"},
      {"%ErrorCode/%ErrorText/%Error", "5/Access Denied (5)/Access Denied"},
      {"%Message at %Field", "msg at PID:SKU"},
      {"%previous stays", "%previous stays"},
      {"in %Procedure", "in STDBrowse"},
  };
  reporter.EnterProcedure("STDBrowse");
  reporter.NoteFile("PID%File");  // holds its own placeholder: inserted once
  reporter.NoteKey("KEY1   ");
  reporter.NoteField("PID:SKU");
  reporter.NoteMessageText("msg");
  rt::SetFileError(rt::ErrAccessDenied, "SQLITE_BUSY", "database is locked");
  // The runtime error is captured once, before the loop, and the expansions below work from that
  // copy.
  reporter.CaptureRuntimeError();
  for (const Case& c : cases) {
    reporter.RegisterError(kOwnMessage, c.pattern, "T", SevNotify, "");
    reporter.SelectError(kOwnMessage);
    EXPECT_EQ(reporter.ExpandMessage(), c.expected) << c.pattern;
    // Removes the entry so that the next case registers the same number afresh instead of piling
    // up entries.
    reporter.UnregisterError(kOwnMessage);
  }
}

TEST_F(ReporterTest, DriverErrorsTakeTheirTextFromTheDriver) {
  // For ErrDriver the general error text would say little, so %ErrorText is built from the
  // driver's own message and code, here 11.
  rt::SetFileError(rt::ErrDriver, "11", "database disk image is malformed");
  reporter.CaptureRuntimeError();
  reporter.RegisterError(kOwnMessage, "%ErrorText", "T", SevNotify, "");
  reporter.SelectError(kOwnMessage);
  EXPECT_EQ(reporter.ExpandMessage(), "database disk image is malformed (11)");
}

TEST_F(ReporterTest, PreviousNamesThePatternOfTheErrorBefore) {
  reporter.RegisterError(kOwnMessage + 1, "first %File", "T", SevNotify, "");
  reporter.RegisterError(kOwnMessage + 2, "then %Previous", "T", SevNotify, "");
  reporter.SelectError(kOwnMessage + 1);
  // The second selection makes the first entry the previous one. Its pattern is inserted as it
  // stands: the %File in it is not expanded.
  reporter.SelectError(kOwnMessage + 2);
  EXPECT_EQ(reporter.ExpandMessage(), "then first %File");
}

TEST_F(ReporterTest, ExpansionIsCutAtItsLimit) {
  std::string huge(300, 'x');
  reporter.NoteMessageText(huge);  // noted names are cut at 254
  // Nine placeholders of 254 characters each would give 2286, more than the limit, so the text is
  // cut to 1999. The pattern itself is only 72 characters long.
  reporter.RegisterError(kOwnMessage + 3,
                         std::string_view("%Message%Message%Message%Message%Message"
                                          "%Message%Message%Message%Message"),
                         "T", SevNotify, "");
  reporter.SelectError(kOwnMessage + 3);
  EXPECT_EQ(reporter.ExpandMessage().size(), 9 * 254u > 1999 ? 1999u : 9 * 254u);
}

TEST_F(ReporterTest, NewestEntryWinsAndUnregisterRevealsTheOlder) {
  // Registers a second entry under a number the default table already has. The table's entry stays
  // underneath and is found again once this one is removed.
  reporter.RegisterError(kMsgRecordChangedShowingTheirs, "mine", "Mine", SevNotify, "");
  reporter.Raise(kMsgRecordChangedShowingTheirs);
  reporter.UnregisterError(kMsgRecordChangedShowingTheirs);
  reporter.Raise(kMsgRecordChangedShowingTheirs);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, "mine");
  EXPECT_EQ(shown[1].caption, "Record Was Not Updated");
  reporter.UnregisterError(kNeverRegistered);  // ignored
}

TEST_F(ReporterTest, SilentModeAnswersDefaultsAndShowsNothing) {
  reporter.SetSilent(true);
  // Silent mode takes the default button without asking; for this question that gives the same
  // result as Yes, so the caller goes on.
  EXPECT_EQ(reporter.Raise(kMsgUpdateFailedTryAgain), SevBenign);
  // The default passed here is Cancel, which shows that silent mode answers the caller's default
  // and not a fixed button.
  EXPECT_EQ(reporter.Confirm(kMsgSaveRecord, ButtonYes + ButtonNo + ButtonCancel, ButtonCancel),
            ButtonCancel);
  EXPECT_TRUE(shown.empty());
}

TEST_F(ReporterTest, ConfirmAsksWithoutHistoryOrLog) {
  // History is switched on, so the empty rows at the end show that Confirm itself keeps out of it.
  reporter.SetHistoryThreshold(-1);
  answer = ButtonNo;
  EXPECT_EQ(reporter.Confirm(kMsgSaveRecord, 70, ButtonYes), ButtonNo);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, "Save Record");
  EXPECT_EQ(shown[0].icon, IconQuestion);
  EXPECT_TRUE(reporter.HistoryRows().empty());
}

TEST_F(ReporterTest, HistoryKeepsTheLastRowsAndShowsOnlyAtItsViewLevel) {
  int dialogs = 0;
  ErrorReporterHooks hooks;
  hooks.historyDialog = [&](ErrorReporter&, std::string_view, int, int, int def) {
    ++dialogs;
    return def;
  };
  // Replaces the hooks of the fixture. dialogs now counts how often the history is shown, and the
  // default button answers it.
  reporter.SetHooks(hooks);
  // Four reports with room for three: F0 drops out and F1 becomes the oldest row.
  reporter.SetHistoryThreshold(3);
  for (int i = 0; i < 4; ++i) {
    reporter.NoteFile("F" + std::to_string(i));
    EXPECT_EQ(reporter.Raise(kMsgRecordHeld), SevNotify);  // recorded, not displayed
  }
  auto rows = reporter.HistoryRows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_NE(rows[0].TXT.find("F1"), std::string::npos);
  EXPECT_EQ(rows[2].CATEGORY, "Wyx");
  EXPECT_EQ(rows[2].ID, 31);
  EXPECT_EQ(dialogs, 0);
  // The held-record message has severity 5, so a view level of 5 makes the next report open the
  // dialog. As the history is reset on view, no rows are left afterwards.
  reporter.SetHistoryViewLevel(5);
  reporter.SetHistoryResetOnView(true);
  reporter.Raise(kMsgRecordHeld);
  EXPECT_EQ(dialogs, 1);
  EXPECT_TRUE(reporter.HistoryRows().empty());
}

// A message without a category of its own gets the default one, which is stored under the number
// -1. Changing it to App therefore changes the answer for message 8 but not for message 7, which
// has been given Data.
TEST_F(ReporterTest, CategoriesFallBackToTheDefault) {
  EXPECT_EQ(reporter.CategoryOf(kMsgRecordChangedByOther), "Wyx");
  reporter.AssignCategory(kMsgRecordChangedByOther, "Data");
  EXPECT_EQ(reporter.CategoryOf(kMsgRecordChangedByOther), "Data");
  reporter.AssignCategory(-1, "App");
  EXPECT_EQ(reporter.CategoryOf(kMsgRecordChangedShowingTheirs), "App");
  EXPECT_EQ(reporter.CategoryOf(-1), "App");
}

TEST_F(ReporterTest, ProcedureNamesArePerThread) {
  reporter.EnterProcedure("Main");
  // The new thread starts with no procedure names although Main has been entered, and what it
  // enters and leaves must not touch the Main of this thread.
  std::thread other([&] {
    EXPECT_EQ(reporter.CurrentProcedure(), "");
    reporter.LeaveProcedure();  // nothing of its own: no change
    reporter.EnterProcedure("STDBrowse");
    EXPECT_EQ(reporter.CurrentProcedure(), "STDBrowse");
    reporter.LeaveProcedure();
    EXPECT_EQ(reporter.CurrentProcedure(), "");
  });
  other.join();
  EXPECT_EQ(reporter.CurrentProcedure(), "Main");
  // Leaving removes the newest name of the thread, not the oldest.
  reporter.EnterProcedure("STDBrowse");
  reporter.EnterProcedure("Inner");
  reporter.LeaveProcedure();
  EXPECT_EQ(reporter.CurrentProcedure(), "STDBrowse");
  reporter.LeaveProcedure();
  EXPECT_EQ(reporter.CurrentProcedure(), "Main");
  reporter.EnterProcedure("   ");  // a blank name is never removed
  reporter.LeaveProcedure();
  EXPECT_EQ(reporter.CurrentProcedure(), "");
}

TEST_F(ReporterTest, ThreadsNeverSeeEachOthersNotedNamesNorWaitOnAnOpenDialog) {
  // One thread sits in a message box; eight others report meanwhile.  No
  // lock is held while a box is open and each message carries its own
  // thread's file name.
  std::mutex gate;
  // Serves two waits under the same mutex: the test waits for inDialog and the waiter for release.
  std::condition_variable cv;
  bool release = false, inDialog = false;
  std::vector<std::string> texts;
  std::atomic<int> mismatches{0};
  ErrorReporterHooks hooks;
  hooks.message = [&](std::string_view text, std::string_view, std::string_view, int, int def,
                      int) {
    // The hook runs on the thread that raised the error, so myFile is that thread's own name. The
    // blanks around it make sure the whole name is matched.
    if (text.find(" " + myFile + " ") == std::string_view::npos) ++mismatches;
    std::unique_lock<std::mutex> g(gate);
    texts.emplace_back(text);
    if (text.find("waiter") != std::string_view::npos) {
      inDialog = true;
      cv.notify_all();
      // The wait gives up gate while it sleeps; otherwise the other threads could not record their
      // texts and would hang in this hook.
      cv.wait(g, [&] { return release; });
    }
    return def;
  };
  // Installed before the first thread starts, so that all of them report through this hook.
  reporter.SetHooks(hooks);
  std::thread waiter([&] {
    myFile = "waiter";
    reporter.NoteFile(myFile);
    reporter.Raise(kMsgRecordHeld);
  });
  {
    std::unique_lock<std::mutex> g(gate);
    // The eight threads start only when the box is known to be open. The predicate also covers a
    // waiter that got there before this wait began.
    cv.wait(g, [&] { return inDialog; });
  }
  std::vector<std::thread> reporters;
  for (int i = 0; i < 8; ++i) {
    reporters.emplace_back([&, i] {
      myFile = "file" + std::to_string(i);
      for (int k = 0; k < 50; ++k) {
        reporter.NoteFile(myFile);
        reporter.Raise(kMsgRecordHeld);
      }
    });
  }
  // The joins come before the release on purpose: if the reporter held a lock while a box is open,
  // these threads could not finish and the test would hang here.
  for (auto& t : reporters) t.join();
  {
    std::lock_guard<std::mutex> g(gate);
    release = true;
  }
  cv.notify_all();
  waiter.join();
  // One text from the waiter and 8 times 50 from the others make 401.
  EXPECT_EQ(texts.size(), 401u);
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
}  // namespace kit

namespace kit {
namespace {

TEST(ErrorReporterDeathTest, AFatalErrorEndsTheProgramWithAFailureStatus) {
  // The block runs in a child process, because without a halt hook a fatal error really ends the
  // program. The child must exit with 1 and its error output must contain the title of the
  // message.
  EXPECT_EXIT(
      {
        ThreadErrorStatus status;
        ErrorReporter reporter;
        reporter.Setup(&status);  // no message box: the default button answers
        reporter.Raise(kMsgFileOpenError);
      },
      ::testing::ExitedWithCode(1), "File Access Error");
}

}  // namespace
}  // namespace kit
