/*
 * Keeps registered targets in LIST and a copy of the chosen entry in current_, through which
 * button updates and toolbar events are passed on. Targets are not owned, so each must outlive its
 * use here.
 */
#include "window/toolbar_router.h"

namespace kit {

ToolbarRouter::~ToolbarRouter() = default;

void ToolbarRouter::Setup() {
  LIST = std::make_unique<std::vector<ToolbarTargetEntry>>();
  current_ = ToolbarTargetEntry{};
}

void ToolbarRouter::Shutdown() {
  LIST.reset();
  current_ = ToolbarTargetEntry{};
}

void ToolbarRouter::AddTarget(ToolbarTarget& target, int32_t control) {
  if (!LIST) return;
  LIST->push_back(ToolbarTargetEntry{control, &target});
  // Being a copy, current_ stays valid when a later push_back moves the vector's storage.
  if (!current_.ITEM) current_ = LIST->back();
}

void ToolbarRouter::HandleToolbarEvent(int32_t* request, WindowController& window) {
  if (!LIST || LIST->empty() || !current_.ITEM) return;
  current_.ITEM->HandleToolbarEvent(request, window);
}

void ToolbarRouter::ShowButtons() {
  if (current_.ITEM) current_.ITEM->ShowButtons();
}

void ToolbarRouter::SelectTarget(int32_t control) {
  if (!LIST) return;
  if (control != 0) {
    for (const ToolbarTargetEntry& e : *LIST) {
      if (e.ID == control) {
        // Set before Activate, so the target already finds itself in Current().
        current_ = e;
        if (e.ITEM) e.ITEM->Activate();
        return;
      }
    }
    return;
  }
  for (const ToolbarTargetEntry& e : *LIST) {
    if (e.ITEM && e.ITEM->WantsToolbar()) current_ = e;
  }
}

}  // namespace kit
