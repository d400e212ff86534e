// The command line of rud-erez.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace app {

struct CommandLine {
  enum class Mode { Desktop, DesktopScript, Headless, Import, Export, Demo, Scan, Report, Check, Rebuild,
                    Review, Adjustments, Settings, Serve, History, Help, Version, Error };
  Mode mode = Mode::Desktop;
  std::string dataFolder;   // --data DIR; empty: the current folder
  std::string database;     // --database URI; empty: RUD_DATABASE, else SQLite in the data folder
  size_t databaseArgument = 0;  // where the last --database URI is in main's argv; 0: none
  bool userData = false;    // --user-data: the per-user folder (UserDataFolder)
  std::string script;       // --script FILE (on the desktop, or with --headless)
  std::string file;         // import/export FILE.csv, demo DIR, scan FILE, report FILE
  std::string sku;          // history --sku SKU
  std::string since;        // history --since YYYY-MM-DD
  std::string lines;        // report --lines (default differences), review --lines (default outside)
  // settings --quantity-tolerance N and the rest; "" clears a tolerance.
  std::optional<std::string> quantityTolerance, percentTolerance, valueTolerance;
  std::optional<bool> blind;  // settings --blind on|off
  std::string listen;       // serve --listen HOST:PORT; empty: 127.0.0.1:8471
  std::string certFile, keyFile;  // serve --cert FILE --key FILE: HTTPS
  std::string error;        // why the command line was refused
};

CommandLine ParseCommandLine(const std::vector<std::string>& args);

// $XDG_DATA_HOME/rud-erez, or ~/.local/share/rud-erez when XDG_DATA_HOME is
// unset or not absolute (the XDG rule); empty when neither is known.
std::string UserDataFolder(const char* xdgDataHome, const char* home);

const char* UsageText();
// The commands and options that need no display, for the program started
// without one: "--headless --script FILE, import, export, ...".
std::string CommandsWithoutDisplay();

}  // namespace app
