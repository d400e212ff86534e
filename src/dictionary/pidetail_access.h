// The per-thread objects through which everything reaches PIDetail:
// PIDetailAccess (a FileAccess) and PIDetailRelations (a RelationLinks).
//
// OpenDictionary creates both and prepares them: the access object is
// registered and opens lazily, but is set up (keys declared, notifications
// attached) only by its first claim, so a thread that never shows a list
// never opens the file.  CloseDictionary shuts both down and frees them.
#pragma once

#include <string>

#include "data/file_access.h"
#include "data/relation_links.h"
#include "dictionary/count_history.h"

namespace kit {
class ErrorReporter;
}

namespace app {

class PIDetailFileAccess : public kit::FileAccess {
 public:
  void Prepare() override;                 // slot 8
  // A line added here is added in a transaction with its history entry
  // ("Insert" unless a HistoryScope says otherwise); one numbered for a
  // form and stored already is completed as a change of that line, through
  // PIDetailRelations.  A caller inside its own transaction (the import)
  // writes its entries itself.
  kit::Severity AddRecord() override;      // slot 10
  void Shutdown() override;                // slot 11
  // A lost database server is reported as such (dictionary_access.h);
  // an outcome it leaves unknown names the line's SKU.
  kit::Severity ReportLastError() override;  // slot 21
  kit::Severity TryAddRecord() override;   // slot 24
  kit::Severity ClaimFile(int useType) override;  // slot 31

 private:
  kit::Severity AddLine(bool report);
};

// Every change of a line written through these relations gets its entry
// in CountHistory inside the same transaction (count_history_access.h).
class PIDetailRelationLinks : public kit::RelationLinks {
 public:
  void Shutdown() override;          // slot 4: also disposes PIDetailAccess
  // The history opens with the lines, so a save never has to create it.
  kit::Severity OpenAll(bool nested) override;  // slot 5
  void RememberLinks() override;     // slot 6: also the line as it was, for its entry
  void DeclareRelations() override;  // slot 10: its review status (review_status_access.h)
  kit::Severity EnrolJournal() override;                  // slot 11
  kit::Severity RecordChange(uint8_t request) override;   // slot 12
  void ChangeNotCommitted() override;                     // slot 13
  void PrepareLinks();

 private:
  kit::Severity OpenJournal();
  void OpenReviewStatusFile();
  std::string before_;          // the line's record when RememberLinks ran
  bool journalOpen_ = false;    // this object holds an open of the history
  bool statusOpen_ = false;     // and one of the review status
  HistoryEntry written_;        // the entry of the transaction under way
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
