// CriticalSectionLock owns a runtime critical section; CriticalScope holds
// one for the length of an operation and leaves it on every path out.
// Both are re-entrant for the thread that holds the section, because the
// services that use them call their own locked operations while locked.
#pragma once

#include <mutex>

namespace kit {

class CriticalSectionLock {
 public:
  CriticalSectionLock() = default;
  CriticalSectionLock(const CriticalSectionLock&) = delete;
  CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

  void Enter() { CS.lock(); }
  void Leave() { CS.unlock(); }
  std::recursive_mutex& Handle() { return CS; }

 private:
  std::recursive_mutex CS;
};

class CriticalScope {
 public:
  CriticalScope() = default;
  explicit CriticalScope(CriticalSectionLock& section) { Acquire(&section); }
  CriticalScope(const CriticalScope&) = delete;
  CriticalScope& operator=(const CriticalScope&) = delete;
  ~CriticalScope() { Leave(); }

  void Acquire(CriticalSectionLock* section) {
    Leave();
    if (section) {
      section->Enter();
      SYNC = section;
    }
  }
  void Leave() {
    if (SYNC) {
      SYNC->Leave();
      SYNC = nullptr;
    }
  }

 private:
  CriticalSectionLock* SYNC = nullptr;
};

}  // namespace kit
