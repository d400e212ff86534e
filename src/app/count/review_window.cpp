/*
 * Runs the review window: a tab picks the kind of lines, and two buttons decide on the highlighted
 * one. Setup, a change of tab, a data-changed event and a decision all lead to Reload, which reads
 * the tolerances, has the ReviewSource walk the lines again and then puts the highlight back. The
 * source holds the rows and the current tab's kind, so the controller adds only references to it
 * and to the window definition.
 */
#include "app/count/review_window.h"

#include <cstdlib>
#include <memory>

#include "app/count/count_settings.h"
#include "app/count/review_source.h"
#include "app/count/review_status.h"
#include "app/procedure_window.h"
#include "app/thread_state.h"
#include "data/busy_cursor.h"
#include "runtime/ui/accept.h"
#include "runtime/ui/equates.h"
#include "runtime/ui/modal.h"
#include "runtime/ui/windows.h"
#include "window/window_controller.h"

namespace app::count {

const char* const kReviewCaption = "Count Review";

namespace {

constexpr const char* kProcedure = "CountReview";

// Columns stand in the order of ReviewField, and a new one must be added to both at the same
// place. ReviewSource::Cell hands over finished text, so the amounts have @s pictures too and are
// only set to the right.
constexpr const char* kReviewFormat =
    "64L(2)|M~SKU~@s16@92L(2)|M~Description~@s30@48R(2)|M~Old On Hand~R(2)@s16@"
    "48R(2)|M~New On Hand~R(2)@s16@48R(2)|M~Difference~R(2)@s16@52R(2)|M~Value~R(2)@s18@"
    "44L(2)|M~Status~@s12@80L(2)|M~Counted By~@s60@";

// Tabs number from 1 in the order ReviewWindowDefinition adds them. Tab 1 falls to the default, as
// does the 0 that atoi makes of an empty property.
ReviewLines LinesOfTab(int tab) {
  switch (tab) {
    case 2: return ReviewLines::Recount;
    case 3: return ReviewLines::Accepted;
    case 4: return ReviewLines::Uncounted;
    case 5: return ReviewLines::All;
    default: return ReviewLines::Outside;
  }
}

class ReviewController : public ProcedureWindow {
 public:
  ReviewController(ReviewSource& source, rt::WindowDef& window)
      : ProcedureWindow(kProcedure, kClaimFiles), source_(source), window_(window) {}

  kit::Severity Setup() override {
    kit::Severity r = ProcedureWindow::Setup();
    if (r != kit::SevBenign) return r;
    FIRSTFIELD = kReviewList;
    AddResponseButton(kReviewCloseButton, kit::RespCancelled);
    OpenAtSavedPlace(window_);
    Reload(ReviewLines::Outside, 0);
    RegisterKeys();
    return kit::SevBenign;
  }

  kit::Severity HandleNewSelection() override {
    if (rt::Field() == kReviewSheet) {
      ReviewLines lines = LinesOfTab(std::atoi(rt::GetProp(kReviewSheet, rt::PropSelected).c_str()));
      // Selecting the tab already shown costs no new walk over the lines.
      if (lines != source_.Lines()) Reload(lines, 0);
    }
    return WindowController::HandleNewSelection();
  }

  kit::Severity HandleEvent() override {
    // Another station counted, recounted or decided: show it, staying on
    // the line the reviewer had.
    if (rt::CurrentEvent() == rt::EventDataChanged) Reload(source_.Lines(), HighlightedLine());
    return WindowController::HandleEvent();
  }

  kit::Severity HandleAccepted() override {
    switch (rt::Accepted()) {
      case kRecountButton: Take(ReviewDecision::Recount); return kit::SevNotify;
      case kAcceptButton: Take(ReviewDecision::Accept); return kit::SevNotify;
      default: return WindowController::HandleAccepted();
    }
  }

 private:
  const ReviewRow* HighlightedRow() {
    // With no row selected atol gives 0, which Row answers with nullptr.
    return source_.Row(std::atol(rt::GetProp(kReviewList, rt::PropSelected).c_str()));
  }

  int32_t HighlightedLine() {
    const ReviewRow* row = HighlightedRow();
    return row ? row->sortNumber : 0;
  }

  void Reload(ReviewLines lines, int32_t keep) {
    kit::BusyCursor busy;  // a large count takes a while to walk
    CountSettings settings;
    std::string error;
    // Settings that cannot be read stop the load, and the source keeps the rows it had. When
    // `error` is still empty it was Load that failed, and the message takes the source's own
    // error.
    if (!ReadCountSettings(&settings, &error) || !source_.Load(lines, settings.tolerances)) {
      Tell("The review could not be made: " + (error.empty() ? source_.Error() : error));
    }
    rt::SetListSource(kReviewList, &source_);
    rt::SetProp(kReviewTotals, rt::PropText, source_.Totals().Text());
    // RowOf needs the new marks, so it follows Load. A kept line that has left this tab, such as
    // one just accepted while Outside is shown, gives 0 and the highlight goes to row 1.
    long row = keep ? source_.RowOf(keep) : 0;
    rt::SetProp(kReviewList, rt::PropSelected, row > 0 ? row : 1L);
    rt::Display();
  }

  void Take(ReviewDecision decision) {
    const ReviewRow* row = HighlightedRow();
    if (row == nullptr) {
      Tell("Highlight a line first.");
      return;
    }
    // Copied because `row` points into the source's block, which Reload replaces.
    const int32_t line = row->sortNumber;
    // An early check on the row as shown; Decide repeats it on the stored state, which another
    // station may have changed since.
    std::string error = Refusal(decision, row->status, row->sku);
    if (error.empty() && !Decide(decision, line, &error)) {
      // The line may have moved on meanwhile: show where it stands now.
    }
    if (!error.empty()) Tell(error);
    Reload(source_.Lines(), line);
  }

  static void Tell(const std::string& text) { rt::Message(text, kReviewCaption, rt::IconExclamation); }

  ReviewSource& source_;
  rt::WindowDef& window_;
};

}  // namespace

rt::WindowDef ReviewWindowDefinition(ReviewSource* source) {
  using rt::ControlDef;
  using rt::kDefault;
  rt::WindowDef w = rt::WindowDef::Window(kReviewCaption, {kDefault, kDefault, 500, 238});
  w.font = {"Arial", 8, 400};
  w.mdiChild = true;
  w.resizable = true;
  w.Add(ControlDef::Sheet(kReviewSheet, "?ReviewSheet", {4, 4, 492, 200}));
  w.Add(ControlDef::Tab(kOutsideTab, "?OutsideTab", "&Outside Tolerance", kReviewSheet));
  w.Add(ControlDef::Tab(kRecountTab, "?RecountTab", "&Recount", kReviewSheet));
  w.Add(ControlDef::Tab(kAcceptedTab, "?AcceptedTab", "&Accepted", kReviewSheet));
  w.Add(ControlDef::Tab(kNotCountedTab, "?NotCountedTab", "&Not Counted", kReviewSheet));
  w.Add(ControlDef::Tab(kAllTab, "?AllTab", "A&ll", kReviewSheet));
  w.Add(ControlDef::List(kReviewList, "?ReviewList", {8, 20, 484, 168}, kReviewFormat))
      .Source(source)
      .VScroll()
      .Msg("The count's lines under review");
  w.Add(ControlDef::Prompt(kReviewTotals, "?Totals", "", {8, 190, 484, 10}));
  w.Add(ControlDef::Button(kRecountButton, "?Recount", "Recoun&t", {8, 214, 60, 16}));
  w.Add(ControlDef::Button(kAcceptButton, "?Accept", "Acce&pt", {72, 214, 60, 16}));
  w.Add(ControlDef::Button(kReviewCloseButton, "?Close", "&Close", {436, 214, 60, 16}));
  return w;
}

}  // namespace app::count

namespace app {

// The controller refers to the source and the window, and the window points at the source, so they
// are made in this order and the controller goes first.
void CountReview() {
  auto source = std::make_unique<count::ReviewSource>(count::LastCountedBy);
  rt::WindowDef window = count::ReviewWindowDefinition(source.get());
  auto controller = std::make_unique<count::ReviewController>(*source, window);
  ThreadResponse() = controller->Execute();
  controller.reset();
}

}  // namespace app
