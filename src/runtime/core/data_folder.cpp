#include "runtime/core/data_folder.h"

#include <mutex>

namespace rt {
namespace {

// Set once at start-up but read from every thread, so a lock keeps a late
// change from tearing the string under a reader.
std::mutex& FolderMutex() {
  static std::mutex m;
  return m;
}

std::string& Folder() {
  static std::string folder;
  return folder;
}

}  // namespace

void SetDataFolder(std::string_view path) {
  std::lock_guard<std::mutex> lock(FolderMutex());
  Folder() = std::string(path);
}

std::string DataFolder() {
  std::lock_guard<std::mutex> lock(FolderMutex());
  return Folder();
}

std::string ResolveDataPath(std::string_view name) {
  if (name.empty() || name.front() == '/') return std::string(name);
  std::string folder = DataFolder();
  if (folder.empty()) return std::string(name);
  if (folder.back() != '/') folder += '/';
  return folder + std::string(name);
}

}  // namespace rt
