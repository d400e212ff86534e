// The per-thread objects through which everything reaches PIDetail:
// PIDetailAccess (a FileAccess) and PIDetailRelations (a RelationLinks).
//
// OpenDictionary creates both and prepares them: the access object is
// registered and opens lazily, but is set up (keys declared, notifications
// attached) only by its first claim, so a thread that never shows a list
// never opens the file.  CloseDictionary shuts both down and frees them.
#pragma once

#include "data/file_access.h"
#include "data/relation_links.h"

namespace kit {
class ErrorReporter;
}

namespace app {

class PIDetailFileAccess : public kit::FileAccess {
 public:
  void Prepare() override;                 // slot 8
  void Shutdown() override;                // slot 11
  kit::Severity ClaimFile(int useType) override;  // slot 31
};

class PIDetailRelationLinks : public kit::RelationLinks {
 public:
  void Shutdown() override;          // slot 4: also disposes PIDetailAccess
  void DeclareRelations() override;  // slot 10: PIDetail has no related files
  void PrepareLinks();
};

// The reporter the dictionary's objects report through (AppErrors); set
// once at start-up, before the first OpenDictionary.
void SetDictionaryErrorReporter(kit::ErrorReporter* errors);
kit::ErrorReporter* DictionaryErrorReporter();

// The calling thread's objects; nullptr when the dictionary is not open.
PIDetailFileAccess* PIDetailAccess();
PIDetailRelationLinks* PIDetailRelations();

void OpenDictionary();
void CloseDictionary();

}  // namespace app
