// Per-thread instances: one object per runtime thread.
//
//   PerThread<FileRegistry> registry;       // at namespace scope
//   registry->Add(...);                     // this thread's instance
//
// An instance is made on first use on a thread (or by a thread-start handler
// that touches it) and destroyed when that thread ends, after its procedure
// and before the module thread-stop handlers, newest first.  OnThreadEnd
// hooks share that order with the instances: a hook runs where an instance
// made at the same moment would be destroyed.  Anything made or hooked
// while the thread-stop handlers run is undone after them.
//
// On a thread the runtime did not start, instances and hooks live until the
// OS thread exits.  A PerThread object must outlive every thread that uses
// it; declare it at namespace scope or as a function-local static.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>

namespace rt {

// Runs fn when the calling thread ends (see above for the order).
void OnThreadEnd(std::function<void()> fn);

namespace per_thread_detail {
std::size_t NewSlot();
void* Find(std::size_t slot);
// Stores p for the calling thread and arranges destroy(p) at its end.
void Store(std::size_t slot, void* p, void (*destroy)(void*));
// Destroys the calling thread's instance now; nothing if there is none.
void Drop(std::size_t slot);
}  // namespace per_thread_detail

template <class T>
class PerThread {
 public:
  // Instances are value-initialised T, or made by make.
  PerThread() : slot_(per_thread_detail::NewSlot()) {}
  explicit PerThread(std::function<std::unique_ptr<T>()> make)
      : slot_(per_thread_detail::NewSlot()), make_(std::move(make)) {}
  PerThread(const PerThread&) = delete;
  PerThread& operator=(const PerThread&) = delete;

  // The calling thread's instance, made on first use.
  T& Get() {
    if (void* p = per_thread_detail::Find(slot_)) return *static_cast<T*>(p);
    std::unique_ptr<T> made = make_ ? make_() : std::make_unique<T>();
    T* raw = made.release();
    per_thread_detail::Store(slot_, raw, [](void* q) { delete static_cast<T*>(q); });
    return *raw;
  }
  T& operator*() { return Get(); }
  T* operator->() { return &Get(); }

  // The calling thread's instance, or nullptr when it has none yet.
  T* Find() const { return static_cast<T*>(per_thread_detail::Find(slot_)); }

  // Destroys the calling thread's instance now; the next Get makes another.
  void Reset() { per_thread_detail::Drop(slot_); }

 private:
  std::size_t slot_;
  std::function<std::unique_ptr<T>()> make_;
};

}  // namespace rt
