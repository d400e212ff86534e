// Which declarations have an instance on the calling thread, so that
// EndThreadFiles can end them all before the thread does.
#include <algorithm>
#include <vector>

#include "runtime/core/idle_check.h"
#include "runtime/core/per_thread.h"
#include "runtime/storage/driver.h"
#include "runtime/storage/file.h"

namespace rt {
namespace {

// A plain pointer, freed by a thread-end hook: instances end at thread
// end as well and must find the list alive or gone, never half destroyed.
std::vector<const FileDecl*>*& UsedSlot() {
  thread_local std::vector<const FileDecl*>* used = nullptr;
  return used;
}

// Asks every file the thread has open whether another station changed it,
// all of them, so that each forgets what it has now reported.
bool ChangedElsewhere() {
  bool changed = false;
  if (auto* u = UsedSlot()) {
    for (const FileDecl* d : *u) {
      File* f = d->FindInstance();
      if (f && f->IsOpen() && f->driverFile() && f->driverFile()->ChangedElsewhere()) changed = true;
    }
  }
  return changed;
}

}  // namespace

void NoteThreadInstance(const FileDecl* decl) {
  auto& slot = UsedSlot();
  if (!slot) {
    // While the thread waits idle, its lists learn of other stations' changes.
    if (!HasIdleCheck()) SetIdleCheck(ChangedElsewhere);
    slot = new std::vector<const FileDecl*>();
    OnThreadEnd([] {
      delete UsedSlot();
      UsedSlot() = nullptr;
    });
  }
  slot->push_back(decl);
}

void ForgetThreadInstance(const FileDecl* decl) {
  if (auto* u = UsedSlot()) u->erase(std::remove(u->begin(), u->end(), decl), u->end());
}

void EndThreadFiles() {
  while (auto* u = UsedSlot()) {
    if (u->empty()) break;
    const FileDecl* d = u->back();
    u->pop_back();
    d->DropInstance();
  }
}

}  // namespace rt
