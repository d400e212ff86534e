/*
 * Stores registry-style values in one settings file: a root and key path become a section name, a
 * value name becomes an entry name. Reads, writes and deletes first build the section, then pick
 * the file, and stop at whichever step fails with the error state already set. The parsing, file
 * locking and replacing are left to GetIni, PutIni and UpdateIniFile. The only state kept here is
 * the override path, and its mutex guards that string, not the file.
 */
#include "runtime/ini/registry.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "runtime/core/error_state.h"
#include "runtime/ini/ini_document.h"
#include "runtime/ini/ini_file.h"

namespace rt {
namespace {

std::mutex& FileMutex() {
  static std::mutex m;
  return m;
}

// Empty means no override. Touch it only with FileMutex held.
std::string& OverrideFile() {
  static std::string file;
  return file;
}

std::string DefaultFile() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  // A relative XDG_CONFIG_HOME counts as unset, so HOME decides.
  if (xdg != nullptr && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') return "";
    base = std::string(home) + "/.config";
  }
  return base + "/rud-erez/registry.ini";
}

// Creates every missing folder on the way to file's folder.
bool MakeParentFolders(const std::string& file) {
  // Starting at 1 skips the root slash, and the part after the last slash is never created:
  // "/a/b/registry.ini" makes "/a", then "/a/b".
  for (size_t slash = file.find('/', 1); slash != std::string::npos; slash = file.find('/', slash + 1)) {
    std::string dir = file.substr(0, slash);
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
      SetError(errno == EACCES ? ErrAccessDenied : ErrNotFound,
               "Cannot create folder \"" + dir + "\": " + std::strerror(errno));
      return false;
    }
  }
  return true;
}

std::string_view TrimSlashes(std::string_view path) {
  while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
  while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  return path;
}

// The section of a key, or "" (with the error set) for a bad root.
std::string SectionOf(uint32_t root, std::string_view keyPath) {
  std::string_view name = RegistryRootName(root);
  if (name.empty()) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", root);
    SetError(ErrBadParameter, std::string("Unknown registry root ") + buf);
    return "";
  }
  // RegCurrentUser with "\Software\RUD\" gives "CurrentUser\Software\RUD"; an empty path gives
  // "CurrentUser". A known root never yields "", so callers can take "" as failure.
  std::string section(name);
  std::string_view path = TrimSlashes(keyPath);
  if (!path.empty()) {
    section += '\\';
    section += path;
  }
  return section;
}

std::string EntryOf(std::string_view valueName) {
  return valueName.empty() ? std::string("@") : std::string(valueName);
}

bool StoreFile(std::string& file, bool forWriting) {
  file = RegistryFile();
  if (file.empty()) {
    SetError(ErrNotFound, "No folder for the registry store: neither XDG_CONFIG_HOME nor HOME is set");
    return false;
  }
  bool isDefault;
  {
    // Locked only after RegistryFile has returned, because that takes the same non-recursive
    // mutex.
    std::lock_guard<std::mutex> lock(FileMutex());
    isDefault = OverrideFile().empty();
  }
  // Folders are made only for a write to the per-user location, not for an override.
  return !(forWriting && isDefault) || MakeParentFolders(file);
}

}  // namespace

std::string_view RegistryRootName(uint32_t root) {
  switch (root) {
    case RegClassesRoot: return "ClassesRoot";
    case RegCurrentUser: return "CurrentUser";
    case RegLocalMachine: return "LocalMachine";
    case RegUsers: return "Users";
    case RegCurrentConfig: return "CurrentConfig";
    default: return "";
  }
}

void SetRegistryFile(std::string_view path) {
  std::lock_guard<std::mutex> lock(FileMutex());
  OverrideFile() = std::string(path);
}

std::string RegistryFile() {
  {
    std::lock_guard<std::mutex> lock(FileMutex());
    if (!OverrideFile().empty()) return OverrideFile();
  }
  return DefaultFile();
}

// An absent value and a failure both return ""; only the error state tells them apart.
std::string GetReg(uint32_t root, std::string_view keyPath, std::string_view valueName) {
  std::string section = SectionOf(root, keyPath);
  if (section.empty()) return "";
  std::string file;
  if (!StoreFile(file, false)) return "";
  return GetIni(section, EntryOf(valueName), "", file);
}

bool PutReg(uint32_t root, std::string_view keyPath, std::string_view valueName,
            std::string_view value) {
  std::string section = SectionOf(root, keyPath);
  if (section.empty()) return false;
  std::string file;
  if (!StoreFile(file, true)) return false;
  return PutIni(section, EntryOf(valueName), value, file);
}

bool DeleteReg(uint32_t root, std::string_view keyPath, std::string_view valueName) {
  std::string section = SectionOf(root, keyPath);
  if (section.empty()) return false;
  std::string file;
  if (!StoreFile(file, false)) return false;
  return PutIni(section, EntryOf(valueName), file);
}

bool DeleteReg(uint32_t root, std::string_view keyPath) {
  std::string section = SectionOf(root, keyPath);
  if (section.empty()) return false;
  std::string file;
  if (!StoreFile(file, false)) return false;
  // The trailing "\" keeps siblings: deleting "Soft" takes "Soft\A" but not "Software". With an
  // empty path, everything under the root goes.
  std::string below = section + "\\";
  return UpdateIniFile(file, [&](IniDocument& doc) {
    bool changed = false;
    // SectionNames returns a copy, so removing sections does not disturb the loop.
    for (const std::string& name : doc.SectionNames()) {
      bool under = name.size() > below.size() && EqualsNoCase(std::string_view(name).substr(0, below.size()), below);
      // RemoveSection stands first so that "||" cannot skip it once changed is true.
      if (EqualsNoCase(name, section) || under) changed = doc.RemoveSection(name) || changed;
    }
    return changed;
  });
}

}  // namespace rt
