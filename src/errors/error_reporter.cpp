/*
 * Keeps the table of numbered errors and turns a raised number into a message, a log line, a
 * history entry and an answer. Raise captures the runtime's error, SelectError copies the table
 * entry into the thread's status, and HandleError picks a handler by severity; the handlers expand
 * the text and pass it to PresentMessage. Table, history, procedure names and settings are shared
 * and guarded by CRITSECT, which must be re-entrant since locked methods call one another. Setup
 * comes before reporting, because it attaches the log and loads the default table.
 */
#include "errors/error_reporter.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "errors/default_errors.h"
#include "errors/text_error_log.h"
#include "runtime/core/error_state.h"
#include "runtime/core/module.h"
#include "runtime/core/runtime_thread.h"

namespace kit {
namespace {

// Beside rt::ErrDriver, the other error code whose detail is the driver's
// own text and code (SAVEFILEERROR, SAVEFILEERRORCODE).
constexpr int kDriverDetailCode = 100;

std::string TrimRight(std::string_view text) {
  size_t end = text.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1));
}

std::string Cut(std::string text, size_t limit) {
  if (text.size() > limit) text.resize(limit);
  return text;
}

char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// An empty needle is never found, which keeps ReplaceMarker from looping without end. A start past
// the last possible match also gives npos, so callers need not check it.
size_t FindNoCase(std::string_view haystack, std::string_view needle, size_t from) {
  if (needle.empty() || haystack.size() < needle.size()) return std::string_view::npos;
  for (size_t i = from; i + needle.size() <= haystack.size(); ++i) {
    size_t k = 0;
    while (k < needle.size() && Fold(haystack[i + k]) == Fold(needle[k])) ++k;
    if (k == needle.size()) return i;
  }
  return std::string_view::npos;
}

// Runtime threads are numbered from 1; any other thread that reports (a
// test's, a library's) gets a negative number of its own, so its procedure
// names never mix with a runtime thread's.
int32_t ThreadNumber() {
  if (int runtimeThread = rt::Thread()) return runtimeThread;
  static std::atomic<int32_t> next{-1};
  thread_local int32_t mine = next--;
  return mine;
}

std::string LocalStamp() {
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  char date[64], time[64];
  std::strftime(date, sizeof date, "%x", &local);   // the short date form
  std::strftime(time, sizeof time, "%X", &local);   // the long time form
  return std::string(date) + "@" + time;
}

}  // namespace

// The search goes on behind the inserted value, so a value that holds its own marker is not
// expanded again: with "x%File" as the value of "%File", "%File!" becomes "x%File!". The cut to
// the limit comes once, after the last replacement.
void ReplaceMarker(std::string& buffer, std::string_view marker, std::string_view value,
                   size_t limit) {
  size_t at = FindNoCase(buffer, marker, 0);
  while (at != std::string::npos) {
    buffer.replace(at, marker.size(), value);
    at = FindNoCase(buffer, marker, at + value.size());
  }
  if (buffer.size() > limit) buffer.resize(limit);
}

ErrorReporter::ErrorReporter() : CRITSECT(std::make_unique<CriticalSectionLock>()) {}

ErrorReporter::~ErrorReporter() { Shutdown(); }

void ErrorReporter::SetHooks(ErrorReporterHooks hooks) {
  CriticalScope lock(*CRITSECT);
  hooks_ = std::move(hooks);
}

// Counted, not flagged, so quiet scopes may nest. The destructor looks the status up again, so a
// scope must end on the thread that began it.
ErrorReporter::QuietThread::QuietThread(ErrorReporter& errors) : errors_(errors) {
  ++errors_.Status().quietDepth;
}

ErrorReporter::QuietThread::~QuietThread() { --errors_.Status().quietDepth; }

ErrorStatus& ErrorReporter::Status() {
  static const ThreadErrorStatus detached;
  return (STATUS ? STATUS : &detached)->Current();
}

int32_t ErrorReporter::CallerThread() const {
  return hooks_.thread ? hooks_.thread() : ThreadNumber();
}

// --- virtual operations ------------------------------------------------

void ErrorReporter::Dispose() {
  // Shutdown locks CRITSECT, so the lock goes last. Afterwards Shutdown may run again, as the
  // destructor does, because it returns when the lock is gone; methods that lock may not.
  Shutdown();
  CRITSECT.reset();
}

// A number may be registered more than once. Lookups search from the back, so the newest entry
// counts and the earlier one shows again after UnregisterError.
void ErrorReporter::RegisterError(uint16_t id, std::string_view message, std::string_view title,
                                  uint8_t severity, std::string_view category) {
  CriticalScope lock(*CRITSECT);
  if (!ERRORS) ERRORS = std::make_unique<std::vector<ErrorEntry>>();
  ERRORS->push_back(ErrorEntry{id, message, title, severity, std::string(category)});
}

void ErrorReporter::RegisterErrorTable(size_t /*size*/, std::string_view table) {
  CriticalScope lock(*CRITSECT);
  if (!ERRORS) ERRORS = std::make_unique<std::vector<ErrorEntry>>();
  // Through uint8_t, lengths and number bytes above 127 stay positive where char is signed.
  auto byte = [&](size_t at) { return static_cast<uint8_t>(table[at]); };
  if (table.size() < 2) return;
  size_t rows = byte(0) | (byte(1) << 8);
  size_t at = 2;
  for (size_t r = 0; r < rows; ++r) {
    // Four bytes hold number, severity and title length. A row with title "Hi" and message "No"
    // takes 4 + 2 + 1 + 2 = 9 bytes, so the first row, at 2, is followed by one at 11.
    if (at + 4 > table.size()) return;  // a cut table registers what it holds
    uint16_t id = static_cast<uint16_t>(byte(at) | (byte(at + 1) << 8));
    uint8_t severity = byte(at + 2);
    size_t titleLength = byte(at + 3);
    at += 4;
    if (at + titleLength + 1 > table.size()) return;
    std::string_view title = table.substr(at, titleLength);
    at += titleLength;
    size_t messageLength = byte(at);
    at += 1;
    if (at + messageLength > table.size()) return;
    std::string_view message = table.substr(at, messageLength);
    at += messageLength;
    ERRORS->push_back(ErrorEntry{id, message, title, severity, {}});
  }
}

void ErrorReporter::AppendHistoryEntry() {
  CriticalScope lock(*CRITSECT);
  if (!HISTORY) HISTORY = std::make_unique<std::deque<HistoryEntry>>();
  HISTORY->push_back(prepared_);
}

int ErrorReporter::ShowHistoryDialog(std::string_view caption, int icon, int buttons,
                                     int defaultButton) {
  auto dialog = hooks_.historyDialog;
  if (!dialog) return defaultButton;
  return dialog(*this, caption, icon, buttons, defaultButton);
}

void ErrorReporter::LogLine(std::string_view text) {
  CriticalScope lock(*CRITSECT);
  if (!ERRORLOG) return;
  std::string stamp = hooks_.logStamp ? hooks_.logStamp() : LocalStamp();
  // Opened and closed around the one line, with the lock held throughout, so lines from several
  // threads do not mix.
  ERRORLOG->OpenLog(false);
  ERRORLOG->WriteLine(stamp + " --> " + std::string(text));
  ERRORLOG->CloseLog(false);
}

// Logs first, then records, then shows, so a message that is not shown still reaches the log and
// history when those are on. Where nothing is shown, the default button is the answer.
int ErrorReporter::PresentMessage(std::string_view text, std::string_view caption,
                                  std::string_view icon, int buttons, int defaultButton,
                                  int style) {
  int result = defaultButton;
  if (GetLogErrors()) LogLine(text);
  if (GetHistoryThreshold() != 0) {
    CriticalScope lock(*CRITSECT);
    if (!HISTORY) HISTORY = std::make_unique<std::deque<HistoryEntry>>();
    int32_t threshold = GetHistoryThreshold();
    // A positive threshold caps the history: at 3 with three entries, the oldest goes before the
    // new one is added. A negative one keeps entries without limit.
    if (threshold > 0) {
      while (!HISTORY->empty() && HISTORY->size() >= static_cast<size_t>(threshold)) {
        HISTORY->pop_front();
      }
    }
    // prepared_ is shared by the threads, so it is filled and appended under one hold of the lock.
    prepared_.TXT = Cut(std::string(text), kMaxHistoryText);
    prepared_.ID = static_cast<int16_t>(CurrentErrorId());
    prepared_.CATEGORY = CategoryOf(CurrentErrorId());
    AppendHistoryEntry();
  }
  // A quiet thread still shows fatal messages; the Silent setting holds back even those.
  const bool quiet = Status().quietDepth > 0 && CurrentErrorSeverity() != SevFatal;
  if (!GetSilent() && !quiet) {
    if (GetHistoryThreshold() != 0) {
      // With history on, the message box is not used here: only a severity equal to the view level
      // opens the dialog, an exact match and not a minimum.
      if (static_cast<int32_t>(CurrentErrorSeverity()) == GetHistoryViewLevel()) {
        result = ShowHistoryDialog(caption, 0, buttons, defaultButton);
        if (GetHistoryResetOnView()) ClearHistory();
      }
    } else {
      result = ShowMessageBox(static_cast<Severity>(CurrentErrorSeverity()), text, caption, icon,
                              buttons, defaultButton, style);
    }
  }
  return result;
}

int ErrorReporter::ShowMessageBox(Severity, std::string_view text, std::string_view caption,
                                  std::string_view icon, int buttons, int defaultButton,
                                  int style) {
  auto message = hooks_.message;
  if (!message) return defaultButton;
  return message(text, caption, icon, buttons, defaultButton, style);
}

void ErrorReporter::UnregisterError(uint16_t id) {
  CriticalScope lock(*CRITSECT);
  if (!ERRORS) return;
  for (auto it = ERRORS->rbegin(); it != ERRORS->rend(); ++it) {
    if (it->ID == id) {
      // A reverse iterator's base lies one element further on. With A, B, C and it at B, next(it)
      // is at A and its base is B, the entry to erase.
      ERRORS->erase(std::next(it).base());
      return;
    }
  }
}

void ErrorReporter::AttachLog(ERRORLOGINTERFACE* log) {
  CriticalScope lock(*CRITSECT);
  // The pointer is kept without ownership. The default rows are added at every call, above entries
  // registered earlier, so a program's own text for a default number must be registered
  // afterwards.
  ERRORLOG = log;
  if (!ERRORS) ERRORS = std::make_unique<std::vector<ErrorEntry>>();
  const std::string& table = DefaultErrorTable();
  RegisterErrorTable(table.size(), table);
  if (!PROCNAMES) PROCNAMES = std::make_unique<std::vector<ProcedureNameEntry>>();
  if (!HISTORY) HISTORY = std::make_unique<std::deque<HistoryEntry>>();
}

Severity ErrorReporter::HandleBenign() { return SevBenign; }

Severity ErrorReporter::HandleFatal() {
  PresentMessage(ExpandMessage() + "  Press OK to end this application", CurrentErrorTitle(),
                 IconExclamation, ButtonOk, ButtonOk, GetMsgStyle());
  // A program that ends on a fatal error must not report success to its
  // caller, so the exit status is 1, not 0.
  if (hooks_.halt) {
    hooks_.halt(1, CurrentErrorTitle());
  } else {
    rt::Halt(1, CurrentErrorTitle());
  }
  return SevFatal;
}

Severity ErrorReporter::HandleNotify() {
  PresentMessage(ExpandMessage(), CurrentErrorTitle(), IconExclamation, ButtonOk, ButtonOk,
                 GetMsgStyle());
  return SevNotify;
}

// A severity HandleError does not know counts as a program error, which ends as a fatal one unless
// a handler is overridden.
Severity ErrorReporter::HandleOther() { return HandleProgramError(); }

Severity ErrorReporter::HandleProgramError() { return HandleFatal(); }

// Yes gives SevBenign and any other button SevCancel. Yes is also the default, so a question held
// back by Silent or a quiet thread counts as agreed to.
Severity ErrorReporter::HandleAsk() {
  int answer = PresentMessage(ExpandMessage(), CurrentErrorTitle(), IconQuestion,
                              ButtonYes + ButtonNo, ButtonYes, GetMsgStyle());
  return answer == ButtonYes ? SevBenign : SevCancel;
}

int ErrorReporter::ShowHistory() {
  return ShowHistoryDialog("Errors History", 0, ButtonOk + ButtonHelp, ButtonOk);
}

// --- life cycle ------------------------------------------------------------

void ErrorReporter::Setup(const ThreadErrorStatus* statusInstance) {
  CriticalScope lock(*CRITSECT);
  STATUS = statusInstance;
  // The log and defaults are made once; a later Setup only swaps the status instance, until
  // Shutdown frees the log. Threshold 0 leaves history off, so messages go to the message box.
  if (!STDERRORLOG) {
    STDERRORLOG = std::make_unique<TextErrorLog>();
    SetDefaultCategory("Wyx");
    SetHistoryThreshold(0);
    SetHistoryViewLevel(3);
    SetHistoryResetOnView(false);
    AttachLog(STDERRORLOG.get());
  }
}

void ErrorReporter::Shutdown() {
  if (!CRITSECT) return;
  CriticalScope lock(*CRITSECT);
  ERRORS.reset();
  HISTORY.reset();
  PROCNAMES.reset();
  // Cleared before the log is freed, so ERRORLOG does not dangle; a log attached by a caller stays
  // attached.
  if (ERRORLOG == STDERRORLOG.get()) ERRORLOG = nullptr;
  STDERRORLOG.reset();
}

// --- reporting -------------------------------------------------------------

Severity ErrorReporter::Raise(uint16_t id) {
  // Taken first, before the handling below can make runtime calls that change the error.
  CaptureRuntimeError();
  return HandleError(id);
}

Severity ErrorReporter::RaiseWithText(uint16_t id, std::string_view text) {
  NoteMessageText(text);
  return Raise(id);
}

Severity ErrorReporter::HandleError(uint16_t id) {
  SelectError(id);
  switch (Status().ERRORBUFFER.fatality) {
    case SevBenign: return HandleBenign();
    case SevAsk:
    case SevCancel: return HandleAsk();
    case SevProgram: return HandleProgramError();
    case SevFatal: return HandleFatal();
    case SevNotify:
      HandleNotify();
      return SevNotify;
    default: return HandleOther();
  }
}

int ErrorReporter::Confirm(uint16_t id, int buttons, int defaultButton) {
  // Tested before SelectError, so a question not asked leaves the current and previous error as
  // they were. Unlike PresentMessage, nothing is logged or recorded.
  if (GetSilent() || Status().quietDepth > 0) return defaultButton;
  SelectError(id);
  return ShowMessageBox(SevBenign, ExpandMessage(), CurrentErrorTitle(), IconQuestion, buttons,
                        defaultButton, GetMsgStyle());
}

void ErrorReporter::NoteFile(std::string_view name) {
  Status().FILENAME = Cut(TrimRight(name), kMaxNoted);
}
void ErrorReporter::NoteKey(std::string_view name) {
  Status().KEYNAME = Cut(TrimRight(name), kMaxNoted);
}
void ErrorReporter::NoteField(std::string_view name) {
  Status().FIELDNAME = Cut(TrimRight(name), kMaxNoted);
}
void ErrorReporter::NoteMessageText(std::string_view text) {
  Status().MESSAGETEXT = Cut(TrimRight(text), kMaxNoted);
}

void ErrorReporter::CaptureRuntimeError() {
  if (!STATUS) return;
  ErrorStatus& s = Status();
  s.SAVEERRORCODE = rt::ErrorCodeNow();
  s.SAVEERROR = Cut(TrimRight(rt::ErrorTextNow()), kMaxNoted);
  s.SAVEFILEERRORCODE = Cut(TrimRight(rt::FileErrorCodeNow()), kMaxNoted);
  s.SAVEFILEERROR = Cut(TrimRight(rt::FileErrorTextNow()), kMaxNoted);
}

int32_t ErrorReporter::CapturedErrorCode() { return STATUS ? Status().SAVEERRORCODE : 0; }

std::string ErrorReporter::CapturedFileErrorCode() { return STATUS ? Status().SAVEFILEERRORCODE : "0"; }

std::string ErrorReporter::ExpandMessage() {
  ErrorStatus& s = Status();
  const size_t limit = kMaxExpanded;
  std::string buffer = Cut(s.ERRORBUFFER.message, limit);
  std::string code = std::to_string(s.SAVEERRORCODE);
  // For a driver error the useful detail is the driver's own, so %ErrorText becomes its text and
  // code, in the form "text (code)"; otherwise it is the runtime's error text and number.
  bool fromDriver = s.SAVEERRORCODE == rt::ErrDriver || s.SAVEERRORCODE == kDriverDetailCode;
  std::string errorText = fromDriver ? s.SAVEFILEERROR + " (" + s.SAVEFILEERRORCODE + ")"
                                     : s.SAVEERROR + " (" + code + ")";
  // Longer markers go before those they begin with. Were %File first, "%FileError" would become
  // the file name followed by "Error"; likewise %ErrorCode and %ErrorText go before %Error.
  ReplaceMarker(buffer, "%FileErrorCode", s.SAVEFILEERRORCODE, limit);
  ReplaceMarker(buffer, "%FileError", s.SAVEFILEERROR, limit);
  ReplaceMarker(buffer, "%File", s.FILENAME, limit);
  ReplaceMarker(buffer, "%Key", s.KEYNAME, limit);
  ReplaceMarker(buffer, "%ErrorCode", code, limit);
  ReplaceMarker(buffer, "%ErrorText", errorText, limit);
  ReplaceMarker(buffer, "%Error", s.SAVEERROR, limit);
  ReplaceMarker(buffer, "%Message", s.MESSAGETEXT, limit);
  ReplaceMarker(buffer, "%Field", s.FIELDNAME, limit);
  ReplaceMarker(buffer, "%Procedure", CurrentProcedure(), limit);
  ReplaceMarker(buffer, "%Category", s.ERRORBUFFER.category, limit);
  // Comes last, so markers inside the earlier message's pattern stay unexpanded: the names noted
  // now belong to the present error. A number not registered gives an empty text.
  if (buffer.find("%Previous") != std::string::npos) {
    ErrorEntryCopy previous;
    std::string pattern;
    if (CopyErrorEntry(static_cast<uint16_t>(s.PREVERRORID), previous) == SevBenign) {
      pattern = previous.message;
    }
    ReplaceMarker(buffer, "%Previous", pattern, limit);
  }
  return buffer;
}

void ErrorReporter::SelectError(uint16_t id) {
  ErrorStatus& s = Status();
  s.PREVERRORID = s.ERRORBUFFER.id;
  ErrorEntryCopy copy;
  // An unregistered number gets a default-made entry, so no text or severity of the error before
  // it carries over.
  if (CopyErrorEntry(id, copy) != SevBenign) copy = ErrorEntryCopy{};
  s.ERRORBUFFER = std::move(copy);
}

// The caller holds the lock and uses the pointer only while it does: a later push_back or erase
// can move the entries.
const ErrorEntry* ErrorReporter::FindNewest(uint16_t id) const {
  if (!ERRORS) return nullptr;
  for (auto it = ERRORS->rbegin(); it != ERRORS->rend(); ++it) {
    if (it->ID == id) return &*it;
  }
  return nullptr;
}

Severity ErrorReporter::CopyErrorEntry(uint16_t id, ErrorEntryCopy& destination) {
  CriticalScope lock(*CRITSECT);
  const ErrorEntry* entry = FindNewest(id);
  if (!entry) return SevNotify;
  destination = ErrorEntryCopy{entry->ID, std::string(entry->MESSAGE), std::string(entry->TITLE),
                               entry->FATALITY, entry->CATEGORY};
  return SevBenign;
}

int32_t ErrorReporter::CurrentErrorId() { return Status().ERRORBUFFER.id; }
std::string ErrorReporter::CurrentErrorTitle() { return Status().ERRORBUFFER.title; }
uint8_t ErrorReporter::CurrentErrorSeverity() { return Status().ERRORBUFFER.fatality; }

// --- procedure names ---------------------------------------------------------

void ErrorReporter::EnterProcedure(std::string_view name) {
  CriticalScope lock(*CRITSECT);
  if (!PROCNAMES) PROCNAMES = std::make_unique<std::vector<ProcedureNameEntry>>();
  // One list serves the threads, each entry marked with its thread, and works as a stack per
  // thread.
  PROCNAMES->push_back(ProcedureNameEntry{CallerThread(), TrimRight(name)});
}

std::string ErrorReporter::CurrentProcedure() {
  CriticalScope lock(*CRITSECT);
  if (!PROCNAMES) return {};
  int32_t thread = CallerThread();
  for (auto it = PROCNAMES->rbegin(); it != PROCNAMES->rend(); ++it) {
    if (it->THREAD == thread) return it->NAME;
  }
  return {};
}

void ErrorReporter::LeaveProcedure() {
  CriticalScope lock(*CRITSECT);
  if (!PROCNAMES) return;
  int32_t thread = CallerThread();
  // Entries of other threads are stepped over. With (1, A), (2, B), (1, C), thread 1 removes C and
  // its current name is A again.
  for (auto it = PROCNAMES->rbegin(); it != PROCNAMES->rend(); ++it) {
    if (it->THREAD == thread) {
      if (!it->NAME.empty()) PROCNAMES->erase(std::next(it).base());
      return;
    }
  }
}

// --- categories and history ------------------------------------------------------

void ErrorReporter::AssignCategory(int id, std::string_view category) {
  CriticalScope lock(*CRITSECT);
  // In 16 bits -1 and 0xFFFF are the same number; it stands for the default category, not an
  // entry.
  if (id == -1 || id == 0xFFFF) {
    DEFAULTCATEGORY = category;
    return;
  }
  if (!ERRORS) return;
  for (auto it = ERRORS->rbegin(); it != ERRORS->rend(); ++it) {
    if (it->ID == static_cast<uint16_t>(id)) {
      it->CATEGORY = category;
      return;
    }
  }
}

std::string ErrorReporter::CategoryOf(int id) {
  CriticalScope lock(*CRITSECT);
  if (id == -1 || id == 0xFFFF) return DEFAULTCATEGORY;
  const ErrorEntry* entry = FindNewest(static_cast<uint16_t>(id));
  if (entry && !entry->CATEGORY.empty()) return entry->CATEGORY;
  return DEFAULTCATEGORY;
}

void ErrorReporter::ClearHistory() {
  CriticalScope lock(*CRITSECT);
  if (HISTORY) HISTORY->clear();
}

std::vector<HistoryEntry> ErrorReporter::HistoryRows() {
  CriticalScope lock(*CRITSECT);
  if (!HISTORY) return {};
  // A copy, so the caller can show the rows while other threads add or clear.
  return {HISTORY->begin(), HISTORY->end()};
}

// Each accessor locks for its own read or write only, so a method that needs two values to agree
// must hold the lock around both calls.
#define KIT_LOCKED_PROPERTY(Type, Name, FIELD)        \
  Type ErrorReporter::Get##Name() {                   \
    CriticalScope lock(*CRITSECT);                    \
    return FIELD;                                     \
  }                                                   \
  void ErrorReporter::Set##Name(Type value) {         \
    CriticalScope lock(*CRITSECT);                    \
    FIELD = value;                                    \
  }

KIT_LOCKED_PROPERTY(int32_t, HistoryThreshold, HISTORYTHRESHOLD)
KIT_LOCKED_PROPERTY(int32_t, HistoryViewLevel, HISTORYVIEWLEVEL)
KIT_LOCKED_PROPERTY(bool, HistoryResetOnView, HISTORYRESETONVIEW)
KIT_LOCKED_PROPERTY(bool, Silent, SILENT)
KIT_LOCKED_PROPERTY(bool, LogErrors, LOGERRORS)
KIT_LOCKED_PROPERTY(int16_t, MsgStyle, MSGSTYLE)
#undef KIT_LOCKED_PROPERTY

std::string ErrorReporter::GetDefaultCategory() {
  CriticalScope lock(*CRITSECT);
  return DEFAULTCATEGORY;
}

void ErrorReporter::SetDefaultCategory(std::string_view value) {
  CriticalScope lock(*CRITSECT);
  DEFAULTCATEGORY = value;
}

}  // namespace kit
