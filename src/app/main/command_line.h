// The command line of rud-erez.
#pragma once

#include <string>
#include <vector>

namespace app {

struct CommandLine {
  enum class Mode { Desktop, Headless, Import, Export, Demo, Check, Rebuild, Help, Version, Error };
  Mode mode = Mode::Desktop;
  std::string dataFolder;   // --data DIR; empty: the current folder
  std::string script;       // --script FILE (headless)
  std::string file;         // import/export FILE.csv, demo DIR
  std::string error;        // why the command line was refused
};

CommandLine ParseCommandLine(const std::vector<std::string>& args);

const char* UsageText();

}  // namespace app
