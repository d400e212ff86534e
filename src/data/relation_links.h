// RelationLinks: the relations of one file to others, beside the file's
// FileAccess object in one thread.  It opens and closes the file together
// with its related files, updates a record while carrying changed linking
// values into dependent records, and deletes a record with its
// dependents, each inside a transaction when the file uses them.
//
// Relations are declared lazily: a subclass adds them in DeclareRelations,
// which runs once, the first time a walk needs them.  Each relation has
// linking field pairs (left: this file, right: the related file), the
// related file's key whose leading components are the right-hand fields,
// and a rule for updates and for deletes:
//
//   RuleNone     nothing happens to the related records
//   RuleClear    their linking fields are blanked
//   RuleRestrict refused (update: error 34, delete: error 33) while any exist
//   RuleCascade  they take the new values / are deleted with their own dependents
//
// A walk over the relation tree takes a new pass number of the thread;
// every object it visits records it, so a file reached twice is visited
// once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "data/field_pair_list.h"
#include "kit/severity.h"

namespace kit {

class FileAccess;
class RelationLinks;

enum Rule : uint8_t { RuleNone = 0, RuleClear = 1, RuleRestrict = 2, RuleCascade = 3 };

// What RecordChange is told happened to the record, numbered as the
// window requests that lead there (ReqInsert, ReqChange, ReqDelete).
enum RecordChangeKind : uint8_t { RecordAdded = 1, RecordWritten = 2, RecordRemoved = 3 };

// SetFastScan (a quick scan, QUICKSCAN) and its scope: 0 this file only;
// otherwise the low seven bits choose the related files it reaches and the
// high bit marks the calls it makes on them, so a file met twice in one
// walk is switched once.
inline constexpr int kFastScanWithoutHisKey = 1;  // relations with no HISKEY
inline constexpr int kFastScanWithHisKey = 2;     // relations with a HISKEY; any other: all
inline constexpr int kFastScanChoice = 0x7F;
inline constexpr int kFastScanNested = 0x80;

struct Relation {
  RelationLinks* FILE = nullptr;  // the related file's relations
  std::unique_ptr<BufferedFieldPairList> FIELDS;  // linking pairs: left this file, right the related one
  int HISKEY = 0;  // the related file's key that starts with the right-hand fields
  uint8_t UPDATEMODE = RuleNone;  // what an update does to related records (Rule)
  uint8_t DELETEMODE = RuleNone;  // what a delete does to them (Rule)
  uint8_t OPENED = 0;  // counted opens of the related file made through this relation
};

class RelationLinks {
 public:
  RelationLinks();  // DEFEREDRELATIONSDONE := 0
  virtual ~RelationLinks();
  RelationLinks(const RelationLinks&) = delete;
  RelationLinks& operator=(const RelationLinks&) = delete;

  virtual Severity UndoAutoNumber();                                      // 0
  virtual Severity CloseAll(bool nested);                                 // 1
  virtual Severity DeleteWithChildren(bool ask);                          // 2
  virtual Severity DeleteDependents(int key, BufferedFieldPairList& pairs, uint8_t rule, bool ask);  // 3
  virtual void Shutdown();                                                // 4
  virtual Severity OpenAll(bool nested);                                  // 5
  virtual void RememberLinks();                                           // 6
  virtual void SetFastScan(bool on, int scope);                           // 7
  virtual Severity UpdateWithChildren(bool fromForm);                     // 8
  virtual Severity UpdateDependents(int key, BufferedFieldPairList& pairs, uint8_t rule);  // 9
  virtual void DeclareRelations();                                        // 10
  // A file whose changes are recorded in a journal of their own (the count
  // history) takes the journal into each of its transactions through these
  // hooks; here they do nothing.  EnrolJournal runs as the transaction is
  // prepared, before this file enrols, so the journal is committed first:
  // a failure between the two commits leaves an entry without its change,
  // which can be found and taken back, never a change without its entry.
  // RecordChange runs inside the transaction once this file's record is
  // added (RecordAdded), written (RecordWritten) or removed
  // (RecordRemoved), before COMMIT; a result
  // that is not benign rolls the change back.  ChangeNotCommitted runs
  // when the COMMIT failed, to take back what the journal kept.
  virtual Severity EnrolJournal();                                        // 11
  virtual Severity RecordChange(uint8_t request);                         // 12
  virtual void ChangeNotCommitted();                                      // 13

  // UpdateWithChildren with the record made inside the transaction: `make`
  // runs once the transaction holds the files, just before the change, and
  // reads there what it changes, so that no other station's write comes
  // between that read and the write (a count added to what a line holds
  // now).  A `make` that answers other than SevBenign ends the update,
  // rolled back, with its answer; it reports its own failures.
  Severity UpdateWithin(bool fromForm, const std::function<Severity()>& make);

  void Setup(FileAccess* access, bool useTransactions);
  void EnsureRelations();
  Severity ForceOpen(bool nested);

  // Adds a relation (for DeclareRelations): `links` pairs a field of this
  // file with a field of the related file, by field number; `hisKey` is
  // the related file's key that starts with the right-hand fields.
  void AddRelation(RelationLinks* related, uint8_t updateMode, uint8_t deleteMode, int hisKey,
                   const std::vector<std::pair<int, int>>& links);

  Severity PrepareTransaction();
  Severity PrepareDeleteTransaction();
  Severity EnrolInTransaction();
  Severity WriteDependentChain();

  FileAccess* ME = nullptr;  // this file's access object
  std::unique_ptr<std::vector<Relation>> RELATIONS;  // the declared relations
  void* ALIASFILE = nullptr;  // designed state; nothing in this program sets it
  uint8_t PREVUSELOGOUT = 0;  // designed state; nothing in this program sets it
  uint8_t USELOGOUT = 0;  // 1: updates and deletes run in a transaction (0 for good when the driver has none)
  uint8_t LOGOUTTIMEOUT = 0;  // seconds LOGOUT waits for the files (2 after Setup)
  int32_t LASTTOUCHED = 0;  // pass number of the last walk that visited this object
  uint8_t FORCINGOPEN = 0;  // 1 while an open must reach the whole relation tree
  uint8_t DEFEREDRELATIONSDONE = 0;  // 1 once DeclareRelations has run

 private:
  Severity Walk(bool opening, bool nested);
  Severity Update(bool fromForm, const std::function<Severity()>* make);
  Severity EarlyExit(Severity r);
  // One attempt of DeleteWithChildren; retryable_ tells whether a failure
  // may be offered again (error 36).
  Severity DeleteAttempt();
  bool retryable_ = false;
  // This object's top-level operation started the thread's transaction;
  // only then does a failure on its way roll it back.
  bool began_ = false;
  // Rolls the thread's transaction back when this file uses one.
  void Rollback();
};

// The calling thread's pass number of relation walks.
int32_t& RelationPass();
// Counts the thread's refusals under RuleRestrict: a delete refused so is
// final, not a failure to offer again.
int32_t& RelationRefusals();

}  // namespace kit
