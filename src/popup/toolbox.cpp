// The toolbox: the menu's items as buttons of a small window, which runs
// on a thread of its own and stays open while its owner goes on working.
#include <algorithm>
#include <cstdlib>

#include "popup/popup_menu.h"
#include "popup/popup_text.h"
#include "popup/strip_ampersands.h"
#include "popup/toolbox_window.h"
#include "runtime/core/runtime_thread.h"
#include "runtime/ui/accept.h"
#include "runtime/ui/equates.h"
#include "runtime/ui/windows.h"

namespace kit {

namespace {

int Number(const std::string& s) { return std::atoi(s.c_str()); }

}  // namespace

rt::WindowDef ToolboxWindowDef(std::string_view title, int timer) {
  rt::WindowDef def = rt::WindowDef::Window(std::string(title), rt::Rect{});
  def.timer = timer;
  return def;
}

bool PopupMenu::OnToolboxThread() const {
  return INTOOLBOX && toolboxThread_ != 0 && toolboxThread_ == rt::Thread();
}

bool PopupMenu::InToolbox() {
  Lock lock(mu_);
  return INTOOLBOX;
}

int PopupMenu::ToolboxWindow() {
  Lock lock(mu_);
  return THISWINDOW;
}

int PopupMenu::ParentWindow() {
  Lock lock(mu_);
  return PARENTWINDOW;
}

void PopupMenu::SetToolboxTimer(int hundredths) {
  Lock lock(mu_);
  toolboxTimer_ = std::max(0, hundredths);
}

Severity PopupMenu::OpenToolbox(std::string_view title) {
  {
    Lock lock(mu_);
    if (!POPUPITEMS) return Fault("the menu is not set up");
    if (toolboxRunning_) return SevBenign;
    INTOOLBOX = true;
    PARENTWINDOW = Number(rt::GetSystemProp(rt::PropTarget));
    toolboxRunning_ = true;
    closing_ = false;
  }
  int thread = rt::Start([this, t = std::string(title)] { RunToolbox(t); });
  if (thread != 0) return SevBenign;
  Lock lock(mu_);
  INTOOLBOX = false;
  toolboxRunning_ = false;
  toolboxEnded_.notify_all();
  return Fault("no thread could be started for the toolbox \"" + std::string(title) + "\"");
}

void PopupMenu::RunToolbox(std::string title) {
  int window = 0;
  {
    Lock lock(mu_);
    toolboxThread_ = rt::Thread();
    // Opened under the lock, so a Shutdown either stops it here or finds
    // the window to close.
    if (!closing_) {
      window = rt::Open(ToolboxWindowDef(title, toolboxTimer_), PARENTWINDOW);
      THISWINDOW = window;
      if (window != 0) {
        rt::SetProp(0, rt::PropText, title);
        LayOutButtons();
      }
    }
  }
  if (window != 0) {
    int choice = 0;
    do {
      ShowChoice(0, 0, &choice);
    } while (choice != 0);
    rt::Close(window);
  }
  Lock lock(mu_);
  THISWINDOW = 0;
  buttons_.clear();
  INTOOLBOX = false;
  toolboxThread_ = 0;
  toolboxRunning_ = false;
  // Under the lock, and the last touch of this menu: once it is released,
  // a waiting Shutdown may dispose of everything.
  toolboxEnded_.notify_all();
}

int PopupMenu::ToolboxChoice() {
  int window = 0;
  {
    Lock lock(mu_);
    window = THISWINDOW;
  }
  if (window == 0) return 0;
  rt::AcceptLoop loop(window);
  while (loop.Next()) {
    const int event = rt::CurrentEvent();
    if (event == rt::EventAccepted && rt::Accepted() != 0) {
      const int button = rt::Accepted();
      loop.Done(1);
      return button;
    }
    if (event == rt::EventCloseWindow || event == rt::EventCloseDown) {
      loop.Done(0);  // the runtime closes the window
      return 0;
    }
    if (event == rt::EventTimer) {
      RefreshToolbox();
      loop.Done(1);
      continue;
    }
    loop.Done(0);
  }
  return 0;  // the window was closed from elsewhere
}

void PopupMenu::RefreshToolbox() {
  Lock lock(mu_);
  if (THISWINDOW == 0 || !OnToolboxThread()) return;
  LayOutButtons();
}

// Button k is the k-th item shown on the toolbox, laid out left to right.
// Buttons are created as they are first needed and destroyed once their
// item has gone, so a refresh keeps the ones the user sees.
void PopupMenu::LayOutButtons() {
  if (!POPUPITEMS) return;
  int x = 0;
  int height = 0;
  int k = 0;
  buttons_.clear();
  for (const PopupItem& stored : *POPUPITEMS) {
    if (!stored.ONTOOLBOX) continue;
    ++k;
    buttons_.push_back(stored.NAME);
    PopupItem item = stored;
    if (item.MIMICMODE == MimicControl) SyncItemWithControl(item, PARENTWINDOW);
    if (Blank(rt::GetProp(k, rt::PropType))) rt::Create(k, rt::CreateButton);
    if (!Blank(item.ICON)) {
      rt::SetProp(k, rt::PropIcon, ResourceName(item.ICON));
      rt::SetProp(k, rt::PropToolTip, StripAmpersands(item.TEXT));
      rt::SetProp(k, rt::PropText, std::string_view{});
    } else {
      rt::SetProp(k, rt::PropText, item.TEXT);
      rt::SetProp(k, rt::PropIcon, std::string_view{});
      rt::SetProp(k, rt::PropToolTip, std::string_view{});
    }
    rt::SetProp(k, rt::PropDisable, item.DISABLED == ItemDisabled ? 1L : 0L);
    rt::SetPosition(k, x, 0);
    x += Number(rt::GetProp(k, rt::PropWidth));
    height = std::max(height, Number(rt::GetProp(k, rt::PropHeight)));
    rt::Unhide(k);
  }
  for (int extra = k + 1; !Blank(rt::GetProp(extra, rt::PropFeq)); ++extra) rt::Destroy(extra);
  rt::SetProp(0, rt::PropWidth, static_cast<long>(x));
  rt::SetProp(0, rt::PropHeight, static_cast<long>(height));
}

}  // namespace kit
