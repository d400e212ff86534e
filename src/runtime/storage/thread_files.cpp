// The calling thread's file instances.  A thread_local owner destroys them
// when the thread ends, newest first, so an instance made while another
// one was in use goes before it.
#include <memory>
#include <utility>
#include <vector>

#include "runtime/storage/file.h"

namespace rt {
namespace {

struct ThreadFiles {
  std::vector<std::pair<const FileDecl*, std::unique_ptr<File>>> files;
  ~ThreadFiles() { EndAll(); }
  void EndAll() {
    while (!files.empty()) {
      // Taken out first: a file's end may run callbacks that use others.
      auto last = std::move(files.back().second);
      files.pop_back();
      last.reset();
    }
  }
};

ThreadFiles& Mine() {
  thread_local ThreadFiles files;
  return files;
}

}  // namespace

File& ThreadInstance(const FileDecl& decl) {
  auto& mine = Mine();
  for (auto& [d, f] : mine.files) {
    if (d == &decl) return *f;
  }
  mine.files.emplace_back(&decl, std::make_unique<File>(decl));
  return *mine.files.back().second;
}

void DropThreadInstance(const FileDecl& decl) {
  auto& mine = Mine();
  for (auto it = mine.files.begin(); it != mine.files.end(); ++it) {
    if (it->first == &decl) {
      auto f = std::move(it->second);
      mine.files.erase(it);
      f.reset();
      return;
    }
  }
}

void EndThreadFiles() { Mine().EndAll(); }

}  // namespace rt
