// Critical sections: create, enter, leave, free.
//
// Re-entrant for the thread that holds one: a holder may enter again and
// must leave as often as it entered.  Create is construction and free is
// destruction; a section must be free (nobody inside) when it is destroyed.
#pragma once

#include <mutex>

namespace rt {

class CriticalSection {
 public:
  CriticalSection() = default;
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  // Waits until no other thread holds the section, then takes it.
  void Enter() { mu_.lock(); }
  // Takes the section only if that needs no wait.
  bool TryEnter() { return mu_.try_lock(); }
  // Undoes one Enter by the calling thread.
  void Leave() { mu_.unlock(); }

 private:
  std::recursive_mutex mu_;
};

// Holds a section for the life of a scope.
class CriticalGuard {
 public:
  explicit CriticalGuard(CriticalSection& section) : section_(section) { section_.Enter(); }
  ~CriticalGuard() { section_.Leave(); }
  CriticalGuard(const CriticalGuard&) = delete;
  CriticalGuard& operator=(const CriticalGuard&) = delete;

 private:
  CriticalSection& section_;
};

}  // namespace rt
