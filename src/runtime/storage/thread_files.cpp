// Which declarations have an instance on the calling thread, so that
// EndThreadFiles can end them all before the thread does.
#include <algorithm>
#include <vector>

#include "runtime/storage/file.h"

namespace rt {
namespace {

std::vector<const FileDecl*>& Used() {
  thread_local std::vector<const FileDecl*> used;
  return used;
}

}  // namespace

void NoteThreadInstance(const FileDecl* decl) { Used().push_back(decl); }

void ForgetThreadInstance(const FileDecl* decl) {
  auto& u = Used();
  u.erase(std::remove(u.begin(), u.end(), decl), u.end());
}

void EndThreadFiles() {
  auto& u = Used();
  while (!u.empty()) {
    const FileDecl* d = u.back();
    u.pop_back();
    d->DropInstance();
  }
}

}  // namespace rt
