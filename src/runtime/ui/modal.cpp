/*
 * Builds a request for the current presenter, flushes the screen, and blocks on a ModalReply until
 * an answer arrives. The answer is then checked against what was offered, so callers get a shown
 * button or an enabled menu item, or else the default button or 0. The error state is cleared on
 * entry, and a faulty menu text sets it again at the end.
 */
#include "runtime/ui/modal.h"

#include "runtime/core/error_state.h"
#include "runtime/core/runtime_thread.h"
#include "runtime/ui/format/menu_text.h"
#include "runtime/ui/presenter.h"
#include "runtime/ui/windows.h"

namespace rt {

namespace {

constexpr const char* kLabels[8] = {"&OK", "&Yes", "&No", "&Abort", "&Retry", "&Ignore", "&Cancel", "&Help"};

}  // namespace

int Message(std::string_view text, std::string_view caption, std::string_view icon, int buttons,
            int defaultButton, int style) {
  ClearError();
  MessageRequest r;
  r.thread = Thread();
  r.window = Target();
  r.text = std::string(text);
  r.caption = std::string(caption);
  r.icon = std::string(icon);
  // Only the low eight bits name buttons, one per label; if none is set, OK is used so that the
  // shown list has a first button.
  r.buttons = (buttons & 0xFF) == 0 ? ButtonOk : (buttons & 0xFF);
  r.style = style;
  for (int bit = 0; bit < 8; ++bit) {
    // Bit n pairs with label n: buttons 6 shows &Yes with code 2 and &No with code 4.
    if (r.buttons & (1 << bit)) r.shown.push_back(MessageButton{1 << bit, kLabels[bit]});
  }
  // The default must be a single shown button. With buttons 6, a default of 4 is kept, but 6 has
  // two bits and falls back to 2.
  r.defaultButton = (defaultButton & r.buttons) == defaultButton && defaultButton != 0 &&
                            (defaultButton & (defaultButton - 1)) == 0
                        ? defaultButton
                        : r.shown.front().code;
  std::shared_ptr<Presenter> p = CurrentPresenter();
  if (!p) return r.defaultButton;
  FlushScreen();
  auto reply = std::make_shared<ModalReply>(r.defaultButton);
  // The waiter is taken first because the reply is moved away in the next call.
  ModalReply::Waiter waiter = reply->MakeWaiter();
  p->ShowMessage(r, std::move(reply));
  int button = waiter.Wait();
  // Only a button that was shown counts; anything else is the default.
  for (const MessageButton& b : r.shown) {
    if (b.code == button) return button;
  }
  return r.defaultButton;
}

int Popup(std::string_view menuText, int x, int y) {
  ClearError();
  auto menu = std::make_shared<MenuText>(ParseMenuText(menuText));
  PopupRequest r;
  r.thread = Thread();
  r.window = Target();
  r.x = x;
  r.y = y;
  r.menuText = std::string(menuText);
  r.menu = menu;
  std::shared_ptr<Presenter> p = CurrentPresenter();
  int n = 0;
  if (p && menu->count > 0) {
    FlushScreen();
    auto reply = std::make_shared<ModalReply>(0);
    ModalReply::Waiter waiter = reply->MakeWaiter();
    p->ShowPopup(r, std::move(reply));
    n = waiter.Wait();
    const MenuItem* item = FindMenuItem(*menu, n);
    // A number that matches no item, or a disabled one, counts as no choice.
    if (item == nullptr || item->disabled) n = 0;
  }
  // A menu text with faults still shows what could be read; say so.
  if (!menu->valid) SetError(ErrBadParameter, menu->error);
  return n;
}

}  // namespace rt
