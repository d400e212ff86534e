// A fresh data folder for one test, so that no test sees another's files:
// MakeTestDataFolder in SetUp, RemoveTestDataFolder last in TearDown
// (after the test's files are closed, since the folder goes with them).
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "runtime/core/data_folder.h"

namespace rud_test {

// Makes /tmp/rud-NAME-XXXXXX and makes it the data folder; "" when it
// could not be made.
inline std::string MakeTestDataFolder(const std::string& name) {
  std::string path = "/tmp/rud-" + name + "-XXXXXX";
  if (mkdtemp(path.data()) == nullptr) return "";
  rt::SetDataFolder(path);
  return path;
}

// Leaves no data folder set, and removes `path` with all it holds.
inline void RemoveTestDataFolder(const std::string& path) {
  rt::SetDataFolder("");
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

}  // namespace rud_test
