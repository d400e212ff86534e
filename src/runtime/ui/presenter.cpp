/*
 * Keeps the process's one presenter behind a mutex, and carries the answer to a blocking request
 * from the thread that gives it to the thread that waits. ModalReply and its Waiter share one
 * ModalReplyState, so the answer outlives the reply. The state's atomic flag settles which of
 * several answers counts.
 */
#include "runtime/ui/presenter.h"

#include <mutex>

namespace rt {

namespace {

std::mutex& PresenterMutex() {
  static std::mutex mu;
  return mu;
}

std::shared_ptr<Presenter>& PresenterSlot() {
  static std::shared_ptr<Presenter> p;
  return p;
}

}  // namespace

bool ControlState::operator==(const ControlState& o) const {
  // Lists compare by content, so two snapshots with separately built but equal lists are equal; a
  // list against none is not.
  bool sameList = (list == o.list) || (list && o.list && *list == *o.list);
  return sameList && number == o.number && type == o.type && use == o.use &&
         parent == o.parent && at == o.at && text == o.text && picture == o.picture &&
         tip == o.tip && icon == o.icon && msg == o.msg && hidden == o.hidden &&
         visible == o.visible && disabled == o.disabled && isDefault == o.isDefault &&
         readOnly == o.readOnly && focused == o.focused && selected == o.selected &&
         alerts == o.alerts && placement == o.placement;
}

const ControlState* WindowState::Control(int number) const {
  for (const ControlState& c : controls) {
    if (c.number == number) return &c;
  }
  return nullptr;
}

ScreenMetrics NominalMetrics() { return ScreenMetrics{}; }

void SetPresenter(std::shared_ptr<Presenter> presenter) {
  std::lock_guard<std::mutex> lock(PresenterMutex());
  PresenterSlot() = std::move(presenter);
}

std::shared_ptr<Presenter> CurrentPresenter() {
  std::lock_guard<std::mutex> lock(PresenterMutex());
  // The copy is made under the lock, so the caller's presenter stays alive even if SetPresenter
  // replaces it meanwhile.
  return PresenterSlot();
}

}  // namespace rt

#include <atomic>

#include "runtime/core/idle.h"

namespace rt {

struct ModalReplyState {
  ModalAnswer<int> answer;
  std::atomic<bool> answered{false};
  int fallback = 0;
};

ModalReply::ModalReply(int fallback) : state_(std::make_shared<ModalReplyState>()) {
  state_->fallback = fallback;
}

ModalReply::~ModalReply() { Answer(state_->fallback); }

void ModalReply::Answer(int value) {
  // exchange lets exactly one caller through. After Answer(1), the destructor's fallback finds the
  // flag set and changes nothing.
  if (state_->answered.exchange(true)) return;
  state_->answer.Set(value);
}

bool ModalReply::Answered() const { return state_->answered.load(); }

ModalReply::Waiter ModalReply::MakeWaiter() const {
  Waiter w;
  w.state_ = state_;
  return w;
}

int ModalReply::Waiter::Wait() { return state_->answer.Get(); }

}  // namespace rt
