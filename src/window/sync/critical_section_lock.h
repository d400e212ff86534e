// CriticalSectionLock owns a runtime critical section; CriticalScope holds
// one for the length of an operation and leaves it on every path out.
// Both are re-entrant for the thread that holds the section, because the
// services that use them call their own locked operations while locked.
#pragma once

#include <memory>

#include "runtime/core/critical_section.h"

namespace kit {

class CriticalSectionLock {
 public:
  CriticalSectionLock() : CS(std::make_unique<rt::CriticalSection>()) {}
  CriticalSectionLock(const CriticalSectionLock&) = delete;
  CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

  void Enter() { CS->Enter(); }
  void Leave() { CS->Leave(); }
  rt::CriticalSection& Handle() { return *CS; }

 private:
  std::unique_ptr<rt::CriticalSection> CS;  // the runtime's section (re-entrant for its holder)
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
  CriticalSectionLock* SYNC = nullptr;  // the section held, null when none
};

}  // namespace kit
