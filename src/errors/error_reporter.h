// ErrorReporter: the one place where every part of the program reports a
// numbered error.  It keeps the table of messages, fills a message's
// placeholders from the reporting thread's ErrorStatus, decides by the
// entry's severity what the user sees, and answers with a Severity that the
// caller acts on.  It also keeps the procedure names of every thread, an
// optional history of presented messages and an optional log.
//
// One instance (AppErrors) serves all threads.  Every field and queue is
// guarded by CRITSECT, which is re-entrant; it is never held while a
// message is on the screen.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "errors/error_log_interface.h"
#include "errors/error_status.h"
#include "kit/severity.h"
#include "window/sync/critical_section_lock.h"

namespace kit {

class TextErrorLog;

struct ErrorEntry {
  uint16_t ID = 0;  // the message number (errors/message_numbers.h)
  std::string_view MESSAGE;  // owned by whoever registered the entry
  std::string_view TITLE;  // the message box caption
  uint8_t FATALITY = 0;  // its Severity
  std::string CATEGORY;  // for selecting messages by category
};

struct HistoryEntry {
  std::string CATEGORY;  // the message's category
  std::string TXT;  // the expanded text, at most 1023 characters
  int16_t ID = 0;  // the message's number
};

struct ProcedureNameEntry {
  int32_t THREAD = 0;  // the runtime thread
  std::string NAME;  // the procedure it is in (the newest EnterProcedure)
};

// How the reporter shows its message box and the history dialog, and how a
// fatal error ends the program.  The start-up code points these at the
// runtime and the message dialog; tests point them at doubles.
struct ErrorReporterHooks {
  // MESSAGE(text, caption, icon, buttons, default, style) -> button pressed.
  std::function<int(std::string_view text, std::string_view caption,
                    std::string_view icon, int buttons, int defaultButton,
                    int style)>
      message;
  // Shows the history dialog; answers the button pressed.
  std::function<int(class ErrorReporter&, std::string_view caption,
                    int icon, int buttons, int defaultButton)>
      historyDialog;
  // HALT(code, message).  Must not return in a real program.
  std::function<void(int code, std::string_view message)> halt;
  // The runtime's thread number of the caller.
  std::function<int32_t()> thread;
  // The log line's date and time texts ("D17" and "T8" forms).
  std::function<std::string()> logStamp;
};

class ErrorReporter {
 public:
  static constexpr int kMaxNoted = 254;
  static constexpr int kMaxExpanded = 1999;
  static constexpr int kMaxHistoryText = 1023;

  ErrorReporter();
  virtual ~ErrorReporter();

  // Virtual operations, in slot order.
  virtual void Dispose();
  virtual void RegisterError(uint16_t id, std::string_view message,
                             std::string_view title, uint8_t severity,
                             std::string_view category);
  virtual void RegisterErrorTable(size_t size, std::string_view table);
  virtual void AppendHistoryEntry();
  virtual int ShowHistoryDialog(std::string_view caption, int icon,
                                int buttons, int defaultButton);
  virtual int PresentMessage(std::string_view text, std::string_view caption,
                             std::string_view icon, int buttons,
                             int defaultButton, int style);
  virtual int ShowMessageBox(Severity severity, std::string_view text,
                             std::string_view caption, std::string_view icon,
                             int buttons, int defaultButton, int style);
  virtual void UnregisterError(uint16_t id);
  virtual void AttachLog(ERRORLOGINTERFACE* log);
  virtual Severity HandleBenign();
  virtual Severity HandleFatal();
  virtual Severity HandleNotify();
  virtual Severity HandleOther();
  virtual Severity HandleProgramError();
  virtual Severity HandleAsk();
  virtual int ShowHistory();

  void Setup(const ThreadErrorStatus* statusInstance);
  void Shutdown();
  void SetHooks(ErrorReporterHooks hooks);

  Severity Raise(uint16_t id);
  Severity RaiseWithText(uint16_t id, std::string_view text);
  Severity HandleError(uint16_t id);
  int Confirm(uint16_t id, int buttons, int defaultButton);

  void NoteFile(std::string_view name);
  void NoteKey(std::string_view name);
  void NoteField(std::string_view name);
  void NoteMessageText(std::string_view text);
  void CaptureRuntimeError();
  // The runtime's code that the calling thread's last capture took.
  int32_t CapturedErrorCode();
  // And the driver's own code that it took ("0" when none).
  std::string CapturedFileErrorCode();

  std::string ExpandMessage();
  void SelectError(uint16_t id);
  Severity CopyErrorEntry(uint16_t id, ErrorEntryCopy& destination);
  int32_t CurrentErrorId();
  std::string CurrentErrorTitle();
  uint8_t CurrentErrorSeverity();

  void EnterProcedure(std::string_view name);
  void LeaveProcedure();
  std::string CurrentProcedure();

  void AssignCategory(int id, std::string_view category);
  std::string CategoryOf(int id);
  void ClearHistory();

  int32_t GetHistoryThreshold();
  void SetHistoryThreshold(int32_t value);
  int32_t GetHistoryViewLevel();
  void SetHistoryViewLevel(int32_t value);
  bool GetHistoryResetOnView();
  void SetHistoryResetOnView(bool value);
  std::string GetDefaultCategory();
  void SetDefaultCategory(std::string_view value);
  bool GetSilent();
  void SetSilent(bool value);
  // While a QuietThread of the calling thread lives, that thread's messages
  // are not shown and its questions take their default answer; fatal
  // errors are still shown.  Other threads are not touched: the shared
  // SILENT flag is never the way for one path to keep quiet.
  class QuietThread {
   public:
    explicit QuietThread(ErrorReporter& errors);
    ~QuietThread();
    QuietThread(const QuietThread&) = delete;
    QuietThread& operator=(const QuietThread&) = delete;

   private:
    ErrorReporter& errors_;
  };
  bool GetLogErrors();
  void SetLogErrors(bool value);
  int16_t GetMsgStyle();
  void SetMsgStyle(int16_t value);

  // Writes one stamped line to the error log whether or not messages are
  // logged: for what the program tells once, without a message box.
  void LogLine(std::string_view text);

  // A snapshot of the history, oldest first (the history list shows it).
  std::vector<HistoryEntry> HistoryRows();
  CriticalSectionLock& Lock() { return *CRITSECT; }

 private:
  ErrorStatus& Status();
  const ErrorEntry* FindNewest(uint16_t id) const;
  int32_t CallerThread() const;

  std::string DEFAULTCATEGORY;  // category of entries registered without one ("Wyx")
  std::unique_ptr<std::vector<ErrorEntry>> ERRORS;  // the message table; newer entries of a number win
  ERRORLOGINTERFACE* ERRORLOG = nullptr;  // where LOGERRORS writes; STDERRORLOG unless replaced
  std::unique_ptr<std::deque<HistoryEntry>> HISTORY;  // messages shown, oldest first (HISTORYTHRESHOLD limits them)
  std::unique_ptr<std::vector<ProcedureNameEntry>> PROCNAMES;  // each thread's procedure names, newest last
  std::unique_ptr<TextErrorLog> STDERRORLOG;  // WyxError.Log in the data folder
  bool SILENT = false;  // show nothing; questions take their default answer
  bool LOGERRORS = false;  // also write every message to ERRORLOG
  int32_t HISTORYTHRESHOLD = 0;  // 0: no history; N > 0: keep the last N; below 0: no limit
  int32_t HISTORYVIEWLEVEL = 0;  // severity at which the history dialog shows instead of a box
  bool HISTORYRESETONVIEW = false;  // viewing the history empties it
  std::unique_ptr<CriticalSectionLock> CRITSECT;  // guards the table and the history across threads
  const ThreadErrorStatus* STATUS = nullptr;  // the master ErrorStatus; each thread uses its own copy
  int16_t MSGSTYLE = 0;  // message-box style, passed as is to MESSAGE (0: the default)

  HistoryEntry prepared_;  // the row AppendHistoryEntry adds
  ErrorReporterHooks hooks_;
};

// Replaces every occurrence of marker in buffer, ignoring case, from left
// to right, going on after each inserted value (so a value holding the
// marker is not expanded again).  The result is cut at `limit` characters.
void ReplaceMarker(std::string& buffer, std::string_view marker,
                   std::string_view value, size_t limit);

}  // namespace kit
