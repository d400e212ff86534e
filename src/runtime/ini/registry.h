// GETREG, PUTREG and DELETEREG: a registry-style store of string values
// under keys, kept in one per-user settings file,
//   $XDG_CONFIG_HOME/rud-erez/registry.ini   (else ~/.config/rud-erez/...)
// Each key is one section named by its root and path, e.g.
//   [CurrentUser\Software\RUD\Erez]
//   XPos=120
// so a person can read and edit it.  Key paths and value names compare
// case-insensitively; a key path's leading and trailing "\" are ignored.
// The unnamed (default) value of a key is stored as "@".
//
// Every call sets the thread's error state like GetIni and PutIni do; an
// unknown root number is ErrBadParameter.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rt {

// Root numbers as callers pass them.  0 is not a root; a caller that means
// "the default root" passes RegClassesRoot itself.
enum RegistryRoot : uint32_t {
  RegClassesRoot = 0x80000000u,
  RegCurrentUser = 0x80000001u,
  RegLocalMachine = 0x80000002u,
  RegUsers = 0x80000003u,
  RegCurrentConfig = 0x80000005u,
};

// The section-name prefix of a root ("ClassesRoot", "CurrentUser", ...),
// or "" for a number that is no root.
std::string_view RegistryRootName(uint32_t root);

// The value, or "" when it, its key or the store is absent.
std::string GetReg(uint32_t root, std::string_view keyPath, std::string_view valueName);

// Sets a string value, creating the key (and the store's folder) as needed.
bool PutReg(uint32_t root, std::string_view keyPath, std::string_view valueName,
            std::string_view value);

// Deletes one value of a key.  An absent value is success.
bool DeleteReg(uint32_t root, std::string_view keyPath, std::string_view valueName);

// Deletes a whole key: all its values and all keys below it.  An absent
// key is success.
bool DeleteReg(uint32_t root, std::string_view keyPath);

// The store's file.  SetRegistryFile overrides the per-user location (for
// tests and portable installs); an empty path goes back to it.
void SetRegistryFile(std::string_view path);
std::string RegistryFile();

}  // namespace rt
