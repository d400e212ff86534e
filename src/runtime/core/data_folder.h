// The program's data folder: the place relative file names (settings files,
// data files) are found in.  The program sets it once at start-up; until
// then it is the current folder.  Safe to read from any thread.
#pragma once

#include <string>
#include <string_view>

namespace rt {

// Sets the folder relative names resolve against.  An empty path means the
// current folder again.
void SetDataFolder(std::string_view path);

// The folder set last, or "" for the current folder.
std::string DataFolder();

// name as given when it is absolute or the data folder is unset; otherwise
// the data folder joined with name.
std::string ResolveDataPath(std::string_view name);

}  // namespace rt
