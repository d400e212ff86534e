/*
 * Shows the saved settings as editable text and writes them back when OK is accepted. Setup reads
 * them into a FormRecord, whose fields the window's controls edit; Save parses that text into a
 * copy of the settings and writes the copy, so a refusal leaves both the file and the typed text
 * as they were. The control numbers 1 to 4 double as the record's field numbers, so the two must
 * stay in step. The record has to outlive the controller and its window.
 */
#include "app/count/count_settings_form.h"

#include <memory>
#include <string>
#include <vector>

#include "app/count/count_settings.h"
#include "app/procedure_window.h"
#include "app/thread_state.h"
#include "runtime/data/record_layout.h"
#include "runtime/ui/accept.h"
#include "runtime/ui/equates.h"
#include "runtime/ui/modal.h"
#include "runtime/ui/windows.h"
#include "window/requests.h"
#include "window/window_controller.h"

namespace app::count {

const char* const kCountSettingsCaption = "Count Settings";

namespace {

constexpr const char* kProcedure = "CountSettings";

// The form's own record: the tolerances as text, so that blank means "not
// set" rather than zero.
struct Tolerance {
  int entry;
  const char* prompt;
  const char* name;  // for a refusal
  const char* use;
  int digits, places;
};
constexpr Tolerance kTolerances[] = {
    {kQuantityEntry, "&Quantity tolerance:", "Quantity tolerance", "?QuantityTolerance", 9, 2},
    {kPercentEntry, "&Percent tolerance:", "Percent tolerance", "?PercentTolerance", 7, 2},
    {kValueEntry, "&Value tolerance:", "Value tolerance", "?ValueTolerance", 13, 2},
};
// Matches the entries' @s16 picture, so a typed text fits its field.
constexpr int kTextSize = 16;

class FormRecord {
 public:
  FormRecord() {
    // Fields number from 1, so TEXT1 to TEXT3 answer to kQuantityEntry to kValueEntry, and BLIND,
    // added next, to kBlindCheck (4).
    for (int i = 0; i < 3; ++i) layout_.AddString("TEXT" + std::to_string(i + 1), kTextSize);
    layout_.AddByte("BLIND");
    // Sized once, after the last field: the references Field gives point into this buffer and
    // would dangle if it grew later.
    bytes_.resize(layout_.Size());
  }
  rt::AnyRef Field(int n) { return rt::AnyRef::InRecord(bytes_.data(), *layout_.Field(n)); }

 private:
  rt::RecordLayout layout_;
  std::vector<std::byte> bytes_;
};

std::optional<rt::Decimal>& ToleranceOf(CountSettings& s, int entry) {
  return entry == kQuantityEntry ? s.tolerances.quantity
         : entry == kPercentEntry ? s.tolerances.percent
                                  : s.tolerances.value;
}

class CountSettingsController : public ProcedureWindow {
 public:
  explicit CountSettingsController(FormRecord& record) : ProcedureWindow(kProcedure, kNoFiles), record_(record) {}

  kit::Severity Setup() override {
    kit::Severity r = ProcedureWindow::Setup();
    if (r != kit::SevBenign) return r;
    FIRSTFIELD = kQuantityEntry;
    std::string error;
    // An unreadable file ends Setup before the window is built, so the form cannot replace
    // settings it never saw with blanks.
    if (!ReadCountSettings(&settings_, &error)) {
      rt::Message(error, kCountSettingsCaption, rt::IconExclamation);
      return kit::SevNotify;
    }
    for (const Tolerance& t : kTolerances) record_.Field(t.entry).SetText(ToleranceText(ToleranceOf(settings_, t.entry)));
    record_.Field(kBlindCheck).SetNumber(rt::Decimal::FromInt(settings_.blind ? 1 : 0));
    AddResponseButton(kSettingsOk, kit::RespCompleted);
    AddResponseButton(kSettingsCancel, kit::RespCancelled);
    window_ = Definition();
    OpenAtSavedPlace(window_);
    rt::Display();
    RegisterKeys();
    return kit::SevBenign;
  }

  kit::Severity HandleAccepted() override {
    // Save runs before the base class sees the button; when it fails, OK is not passed on and the
    // entries can be corrected.
    if (rt::Accepted() == kSettingsOk && !Save()) return kit::SevNotify;
    return WindowController::HandleAccepted();
  }

 private:
  // False, with the focus on the entry at fault, when nothing was saved.
  bool Save() {
    rt::Update();
    // Starts from what Setup read and takes the entries in table order. The first refused text
    // returns before WriteCountSettings, so a good quantity beside a bad percent is not saved
    // alone.
    CountSettings next = settings_;
    std::string error;
    for (const Tolerance& t : kTolerances) {
      if (!ParseTolerance(record_.Field(t.entry).Text(), t.digits, t.places, &ToleranceOf(next, t.entry), &error)) {
        rt::Message(std::string(t.name) + ": " + error, kCountSettingsCaption, rt::IconExclamation);
        rt::Select(t.entry);
        return false;
      }
    }
    next.blind = !record_.Field(kBlindCheck).Number().IsZero();
    CountSettings before;
    if (!WriteCountSettings(next, &before, &error)) {
      rt::Message("The settings were not saved: " + error, kCountSettingsCaption, rt::IconExclamation);
      return false;
    }
    return true;
  }

  rt::WindowDef Definition() {
    using rt::ControlDef;
    using rt::kDefault;
    rt::WindowDef w = rt::WindowDef::Window(kCountSettingsCaption, {kDefault, kDefault, 180, 96});
    w.font = {"Arial", 9, 400};
    w.mdiChild = true;
    int y = 8;
    for (const Tolerance& t : kTolerances) {
      // The prompts are numbered in the entries' order: for percent, 2 + 5 - 1 = 6,
      // kPercentPrompt.
      w.Add(ControlDef::Prompt(t.entry + kQuantityPrompt - kQuantityEntry, std::string(t.use) + ":PROMPT",
                               t.prompt, {8, y + 1, 84, kDefault}));
      w.Add(ControlDef::Entry(t.entry, t.use, "@s16", {96, y, 76, 10}, record_.Field(t.entry)));
      y += 14;
    }
    w.Add(ControlDef::Check(kBlindCheck, "?Blind", "&Blind count", {96, y, 76, 10}, record_.Field(kBlindCheck)));
    w.Add(ControlDef::Button(kSettingsOk, "?OK", "&OK", {78, 74, 45, 14})).Default();
    w.Add(ControlDef::Button(kSettingsCancel, "?CANCEL", "&Cancel", {127, 74, 45, 14}));
    return w;
  }

  FormRecord& record_;
  CountSettings settings_;
  rt::WindowDef window_;
};

}  // namespace

}  // namespace app::count

namespace app {

void CountSettingsForm() {
  auto record = std::make_unique<count::FormRecord>();
  auto controller = std::make_unique<count::CountSettingsController>(*record);
  ThreadResponse() = controller->Execute();
  // The controller goes first because it and its window definition refer to the record's bytes.
  controller.reset();
}

}  // namespace app
