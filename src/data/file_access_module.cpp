/*
 * Builds the module entry that ties the open tracker table to the process and a file registry to
 * each thread; stopping a thread without a registry does nothing.
 */
#include "data/file_access_module.h"

#include "data/file_registry.h"
#include "data/open_tracker.h"

namespace kit {

rt::Module FileAccessModule() {
  rt::Module m;
  m.name = "FileAccess";
  m.processStart = [] { OpenTrackerTableStart(); };
  m.processStop = [] { OpenTrackerTableStop(); };
  m.threadStart = [] { ThreadFileRegistry(); };
  m.threadStop = [] {
    if (FileRegistry* r = FindThreadFileRegistry()) r->Dispose();
  };
  return m;
}

}  // namespace kit
