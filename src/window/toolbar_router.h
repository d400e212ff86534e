// ToolbarRouter: sends the events of a shared toolbar (navigation and
// editing buttons) to whichever object of the window owns the toolbar now.
// The controller forwards every accepted control to it and, after a tab
// change, asks it to choose its target again.  With no targets every
// operation does nothing, which is how every window of this program runs.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace kit {

class WindowController;

// What a router's target offers, in slot order.
class ToolbarTarget {
 public:
  virtual void ShowButtons() = 0;   // show, enable or disable the buttons for this target
  virtual void Activate() = 0;      // the target has become current
  virtual uint8_t WantsToolbar() = 0;
  // request is the thread's toolbar request.
  virtual void HandleToolbarEvent(int32_t* request, WindowController& window) = 0;

 protected:
  ~ToolbarTarget() = default;  // the router only references its targets
};

struct ToolbarTargetEntry {
  int32_t ID = 0;  // the target's control
  ToolbarTarget* ITEM = nullptr;  // the target
};

class ToolbarRouter {
 public:
  ToolbarRouter() = default;
  ToolbarRouter(const ToolbarRouter&) = delete;
  ToolbarRouter& operator=(const ToolbarRouter&) = delete;
  virtual ~ToolbarRouter();

  // In slot order.
  virtual void ShowButtons();
  virtual void Shutdown();
  virtual void HandleToolbarEvent(int32_t* request, WindowController& window);

  void Setup();
  // control 0: the last target that wants the toolbar becomes current,
  // without being activated; none wanting it changes nothing.  Otherwise
  // the target of that control becomes current and is activated; an
  // unknown control changes nothing.
  void SelectTarget(int32_t control);
  // Registers a target for its control (after Setup; ignored before).  The
  // first target added becomes current, so a router with one target needs
  // no selection.
  void AddTarget(ToolbarTarget& target, int32_t control);

  // The current target, none before one was added.
  ToolbarTarget* Current() const { return current_.ITEM; }

  std::unique_ptr<std::vector<ToolbarTargetEntry>> LIST;  // registered targets, in the order added

 private:
  ToolbarTargetEntry current_;  // the entry last read from LIST
};

}  // namespace kit
