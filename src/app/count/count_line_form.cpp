#include "app/count/count_line_form.h"

#include <cstdint>
#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <string>

#include "app/count/count_settings.h"
#include "app/procedure_window.h"
#include "app/startup.h"
#include "app/thread_state.h"
#include "dictionary/count_history_access.h"
#include "dictionary/pidetail.h"
#include "dictionary/pidetail_access.h"
#include "errors/error_reporter.h"
#include "runtime/core/system.h"
#include "runtime/storage/file.h"
#include "runtime/ui/accept.h"
#include "runtime/ui/equates.h"
#include "runtime/ui/modal.h"
#include "runtime/ui/windows.h"
#include "window/requests.h"
#include "window/window_controller.h"

namespace app {
namespace {

// One line of the form per PIDetail field, in the file's order.  Each
// entry is named by its field's label, as the lists' go-to entries are.
struct FieldLine {
  int field;
  const char* prompt;
  const char* picture;
  int width;  // of the entry, in dialog units
};
constexpr FieldLine kLines[] = {
    {PID::SORTNUMBER, "Sort &Number:", "@n-_11", 50},
    {PID::OLDONHAND, "O&ld On Hand:", "@n-_9.2", 44},
    {PID::NEWONHAND, "Ne&w On Hand:", "@n-_9.2", 44},
    {PID::OLDDATE, "Old Dat&e:", "@d2", 48},
    {PID::NEWDATE, "New D&ate:", "@d2", 48},
    {PID::PARTNUMBER, "&Part Number:", "@s16", 72},
    {PID::SKU, "&SKU:", "@s16", 72},
    {PID::DESCRIPTION, "&Description:", "@s30", 128},
    {PID::COST, "Cos&t:", "@n-_15.3", 64},
    {PID::VENDOR, "&Vendor:", "@s8", 48},
    {PID::DEPARTMENT, "Depart&ment:", "@n-_6", 32},
    {PID::USERDEF, "&User Defined:", "@s3", 20},
    {PID::PRICE, "P&rice:", "@n-_9.2", 44},
    {PID::SCANNED, "Scan &In:", "@s1", 12},
};

constexpr int kTop = 6;
constexpr int kPitch = 13;
constexpr int kPromptX = 6;
constexpr int kEntryX = 72;
constexpr int kButtonY = kTop + 14 * kPitch + 6;

bool AcceptingAll() { return rt::GetProp(0, rt::PropAcceptAll) == "1"; }

bool Blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

// The message for a line saved without a SKU, in the table of the one
// reporter every thread shares; registered by the first form that needs it.
void RegisterFormErrors(kit::ErrorReporter& errors) {
  kit::ErrorEntryCopy entry;
  if (errors.CopyErrorEntry(kErrBlankField, entry) != kit::SevBenign) {
    errors.RegisterError(kErrBlankField, "%Field must not be blank.", "Field Required", kit::SevNotify, "");
  }
  if (errors.CopyErrorEntry(kErrDuplicateSku, entry) != kit::SevBenign) {
    errors.RegisterError(kErrDuplicateSku, "%Message is already on the count list. Add another line for it?",
                         "Duplicate SKU", kit::SevAsk, "");
  }
  if (errors.CopyErrorEntry(kErrValueRefused, entry) != kit::SevBenign) {
    errors.RegisterError(kErrValueRefused, "%Field cannot take %Message.", "Value Refused", kit::SevNotify, "");
  }
}

std::string Trimmed(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s.substr(std::min(s.find_first_not_of(' '), s.size()));
}

bool SameNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

// Whether a line of the file has this SKU; the record buffer and the
// file's position are as they were afterwards.
bool SkuOnList(const std::string& sku) {
  kit::FileAccess& access = *PIDetailAccess();
  rt::File& f = *access.FILE;
  uint16_t state = access.SaveFileState();
  f.Clear();
  f.Field(PID::SKU).SetText(sku);
  const bool found = f.SetFromRecord(PID::PISKUKEY) == 0 && f.Next() == 0 &&
                     SameNoCase(Trimmed(f.Field(PID::SKU).Text()), sku);
  access.RestoreFileState(state, true);
  return found;
}

// An entry's field as its prompt names it: "New On Hand".
std::string FieldName(int field) {
  for (const FieldLine& line : kLines) {
    if (line.field != field) continue;
    std::string name;
    for (const char* c = line.prompt; *c != '\0'; ++c) {
      if (*c != '&' && *c != ':') name += *c;
    }
    return name;
  }
  return PIDetail().Layout().Field(field)->label;
}

class CountLineForm : public ProcedureWindow {
 public:
  CountLineForm() : ProcedureWindow(kCountLineProcedure, kNoFiles) {}

  kit::Severity Setup() override {
    kit::Severity r = ProcedureWindow::Setup();
    if (r != kit::SevBenign) return r;
    FIRSTFIELD = PID::SKU;  // where a found item's details start
    PRIMARY = PIDetailRelations();
    INSERTACTION = kit::InsertAction::ThenNext;
    CHANGEACTION = kit::ChangeAction::ThenClose;
    DELETEACTION = kit::DeleteAction::AskFirst;
    CANCELACTION = kit::CancelAction::AskToSave;
    OKCONTROL = kCountLineOk;
    AddResponseButton(kCountLineCancel, kit::RespCancelled);
    RegisterFormErrors(AppErrors());
    // Every line this form writes is an entry of its request's action.
    history_.emplace(REQUEST == kit::ReqInsert   ? kHistoryInsert
                     : REQUEST == kit::ReqDelete ? kHistoryDelete
                                                 : kHistoryChange);

    // The form opens before the record work so that a delete asks its
    // question over the line it deletes.
    window_ = CountLineWindowDefinition(REQUEST, count::BlindCounting());
    OpenAtSavedPlace(window_);
    r = PrepareUpdate();
    if (r != kit::SevBenign) return r;
    rt::Display();
    RegisterKeys();
    return kit::SevBenign;
  }

  // A found item: counted now, on the shelf only.
  void PrimeNewRecord() override {
    rt::File& pid = PIDetail().Instance();
    pid.Field(PID::SCANNED).SetText("M");
    pid.Field(PID::NEWDATE).SetNumber(rt::Decimal::FromInt(rt::Today()));
    pid.Field(PID::OLDONHAND).SetNumber(rt::Decimal());
  }

  // The line is numbered as it is added: when another station took the
  // number the form showed, the line takes the next free one, and the
  // user hears which.
  kit::Severity DoInsert() override {
    kit::FileAccess& access = *PIDetailAccess();
    const int64_t shown = PIDetail().Instance().Field(PID::SORTNUMBER).Number().ToInt();
    const int64_t before = access.LastAutoNumber();
    kit::Severity r = WindowController::DoInsert();
    const int64_t given = access.LastAutoNumber();
    if (given != before && given != shown) {
      rt::Message("Sort number " + std::to_string(shown) + " was taken by another station meanwhile; the line was added as number " +
                      std::to_string(given) + ".",
                  CountLineCaption(kit::ReqInsert), kit::IconAsterisk);
    }
    return r;
  }

  // The completion pass accepts every entry in turn: a blank SKU stops it
  // there, with the focus back on the SKU.
  kit::Severity HandleAccepted() override {
    if (rt::Accepted() == PID::SKU && AcceptingAll() && Blank(PIDetail().Instance().Field(PID::SKU).Text())) {
      AppErrors().NoteField("SKU");
      AppErrors().Raise(kErrBlankField);
      rt::Select(PID::SKU);
      return kit::SevNotify;
    }
    // A second line of a SKU makes every later scan of it count nothing
    // ("matches 2 lines"): the user says first whether it is meant.
    if (rt::Accepted() == PID::SKU && AcceptingAll() && REQUEST == kit::ReqInsert) {
      const std::string sku = Trimmed(PIDetail().Instance().Field(PID::SKU).Text());
      if (SkuOnList(sku)) {
        AppErrors().NoteMessageText(sku);
        if (AppErrors().Confirm(kErrDuplicateSku, kit::ButtonYes + kit::ButtonNo, kit::ButtonNo) != kit::ButtonYes) {
          rt::Select(PID::SKU);
          return kit::SevNotify;
        }
      }
    }
    return WindowController::HandleAccepted();
  }

  // A value an entry cannot take (a New On Hand of 100000) is refused by
  // name, and the user corrects what they typed, focus back in the field.
  kit::Severity HandleRejected() override {
    const int control = rt::Field();
    if (control <= 0 || control >= kCountLinePrompt) return WindowController::HandleRejected();
    const std::string typed = Trimmed(rt::GetProp(control, rt::PropScreenText));
    AppErrors().NoteField(FieldName(control));
    AppErrors().RaiseWithText(kErrValueRefused, typed);
    rt::Select(control);
    return kit::SevBenign;
  }

  // Esc anywhere in the form is its Cancel button, as in every dialog.
  void RegisterKeys() override {
    ProcedureWindow::RegisterKeys();
    rt::SetProp(0, rt::PropAlert, static_cast<long>(rt::KeyEscape), kEscapeAlertSlot);
  }

  kit::Severity HandleEvent() override {
    if (rt::CurrentEvent() == rt::EventAlertKey && rt::KeyCode() == rt::KeyEscape) {
      rt::Post(rt::EventAccepted, kCountLineCancel);
      return kit::SevNotify;
    }
    return ProcedureWindow::HandleEvent();
  }

 private:
  static constexpr int kEscapeAlertSlot = 1;

  rt::WindowDef window_;
  std::optional<HistoryScope> history_;
};

}  // namespace

const char* CountLineCaption(uint8_t request) {
  switch (request) {
    case kit::ReqInsert: return "Adding a Count Line";
    case kit::ReqDelete: return "Deleting a Count Line";
    default: return "Changing a Count Line";
  }
}

rt::WindowDef CountLineWindowDefinition(uint8_t request, bool blind) {
  using rt::ControlDef;
  using rt::kDefault;
  rt::File& pid = PIDetail().Instance();
  rt::WindowDef w = rt::WindowDef::Window(CountLineCaption(request), {kDefault, kDefault, 210, kButtonY + 20});
  w.font = {"Arial", 9, 700};
  w.mdiChild = true;
  w.modal = true;
  int y = kTop;
  for (const FieldLine& line : kLines) {
    std::string label = PIDetail().Layout().Field(line.field)->label;
    if (blind && line.field == PID::OLDONHAND) {
      // The line keeps its Old On Hand; the form neither shows nor edits it.
      w.Add(ControlDef::Prompt(kCountLinePrompt + line.field, "?" + label + ":PROMPT", "",
                               {kPromptX, y + 1, kEntryX - kPromptX - 4, kDefault}));
      y += kPitch;
      continue;
    }
    w.Add(ControlDef::Prompt(kCountLinePrompt + line.field, "?" + label + ":PROMPT", line.prompt,
                             {kPromptX, y + 1, kEntryX - kPromptX - 4, kDefault}));
    ControlDef& entry = w.Add(ControlDef::Entry(line.field, "?" + label, line.picture,
                                                {kEntryX, y, line.width, 10}, pid.Field(line.field)));
    // The program numbers the line; the number is its identity.
    if (line.field == PID::SORTNUMBER) entry.ReadOnly();
    y += kPitch;
  }
  w.Add(ControlDef::Button(kCountLineOk, "?OK", "&OK", {110, kButtonY, 45, 14})).Default();
  w.Add(ControlDef::Button(kCountLineCancel, "?CANCEL", "&Cancel", {158, kButtonY, 45, 14}));
  return w;
}

uint8_t RunCountLineForm() {
  auto form = std::make_unique<CountLineForm>();
  uint8_t response = form->Execute();
  ThreadResponse() = response;
  return response;
}

}  // namespace app
