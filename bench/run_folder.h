// The folder a benchmark program writes into: made fresh under the system's
// temporary folder when first asked for, removed when the program ends, so
// no run reads another's files and none is left behind.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace bench {

// `name` is the start of the folder's name ("rud-storage-bench").
inline const std::string& RunFolder(const char* name) {
  struct Folder {
    std::string path;
    explicit Folder(const char* n) {
      std::string tmpl = (std::filesystem::temp_directory_path() / (std::string(n) + "-XXXXXX")).string();
      if (!mkdtemp(tmpl.data())) std::abort();
      path = tmpl;
    }
    ~Folder() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  };
  static Folder folder(name);
  return folder.path;
}

}  // namespace bench
