/*
 * Gives each thread a map from slot to instance, used for lookup, and a hook list in creation
 * order, which decides the order of destruction. RunAll unwinds the list from its back, either
 * through RunThreadEndHooks or when the thread-local object is destroyed at OS thread exit.
 */
#include "runtime/core/per_thread.h"

#include <atomic>
#include <unordered_map>
#include <vector>

#include "runtime/core/thread_registry.h"

namespace rt {
namespace {

struct Hook {
  std::size_t slot;  // kNoSlot for OnThreadEnd hooks
  void* instance;
  void (*destroy)(void*);
  std::function<void()> fn;
};

constexpr std::size_t kNoSlot = static_cast<std::size_t>(-1);

struct ThreadSlots {
  std::unordered_map<std::size_t, void*> instances;
  std::vector<Hook> hooks;  // creation order

  // A destructor may make or hook something new; that is undone too, in
  // the same newest-first order.
  void RunAll() {
    while (!hooks.empty()) {
      // The hook leaves the list, and its instance the map, before destroy runs. A destructor may
      // thus add hooks, and looking up its own slot finds nothing rather than a dying object.
      Hook h = std::move(hooks.back());
      hooks.pop_back();
      if (h.slot != kNoSlot) {
        instances.erase(h.slot);
        h.destroy(h.instance);
      } else {
        h.fn();
      }
    }
  }
  ~ThreadSlots() { RunAll(); }
};

ThreadSlots& Slots() {
  thread_local ThreadSlots slots;
  return slots;
}

}  // namespace

void OnThreadEnd(std::function<void()> fn) {
  if (fn) Slots().hooks.push_back(Hook{kNoSlot, nullptr, nullptr, std::move(fn)});
}

namespace per_thread_detail {

std::size_t NewSlot() {
  static std::atomic<std::size_t> next{0};
  return next++;
}

void* Find(std::size_t slot) {
  auto& s = Slots();
  auto it = s.instances.find(slot);
  return it == s.instances.end() ? nullptr : it->second;
}

void Store(std::size_t slot, void* p, void (*destroy)(void*)) {
  auto& s = Slots();
  s.instances[slot] = p;
  s.hooks.push_back(Hook{slot, p, destroy, nullptr});
}

void Drop(std::size_t slot) {
  auto& s = Slots();
  auto it = s.instances.find(slot);
  if (it == s.instances.end()) return;
  s.instances.erase(it);
  for (auto h = s.hooks.end(); h != s.hooks.begin();) {
    --h;
    if (h->slot == slot) {
      // Removing the hook first prevents a second destroy at thread end. The return below matters
      // too, because destroy may change the list and invalidate h.
      Hook gone = std::move(*h);
      s.hooks.erase(h);
      gone.destroy(gone.instance);
      return;
    }
  }
}

}  // namespace per_thread_detail

void core_detail::RunThreadEndHooks() { Slots().RunAll(); }

}  // namespace rt
