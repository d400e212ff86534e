/*
 * Keeps, for each thread, two lists that lead from a file instance to its access and relation
 * objects, and a list of usage scopes. RecordUse raises the use type of the deepest scope when the
 * same procedure comes back, and otherwise pushes a deeper one, saving the file's state if it
 * borrows from an outer scope. NoteOpen counts further opens in that scope; NoteClose counts them
 * down, then restores the state and drops the scope. Saving and restoring claim the file in turn,
 * so the scope list can be reached again while they run.
 */
#include "data/file_registry.h"

#include <algorithm>

#include "data/file_access.h"
#include "data/relation_links.h"
#include "errors/error_reporter.h"
#include "runtime/core/per_thread.h"
#include "runtime/core/runtime_thread.h"

namespace kit {
namespace {

// Kept on the heap and not deleted, so clean-ups that run late in the process still find it.
rt::PerThread<FileRegistry>& Registries() {
  static auto* registries = new rt::PerThread<FileRegistry>();
  return *registries;
}

template <class Entry, class Object>
void InsertByLabel(std::vector<Entry>& list, rt::File* label, Object* object) {
  // An equal label goes after those already there, so a search meets the one registered first.
  // std::less orders even unrelated pointers, which a plain < does not promise.
  auto at = std::upper_bound(list.begin(), list.end(), label,
                             [](rt::File* l, const Entry& e) { return std::less<rt::File*>()(l, e.FILELABEL); });
  Entry e;
  e.FILELABEL = label;
  if constexpr (std::is_same_v<Entry, FileMappingEntry>) {
    e.FILEMANAGER = object;
  } else {
    e.RELATIONMANAGER = object;
  }
  list.insert(at, e);
}

}  // namespace

FileRegistry& ThreadFileRegistry() { return Registries().Get(); }
FileRegistry* FindThreadFileRegistry() { return Registries().Find(); }

FileRegistry::FileRegistry()
    : FILEMAPPING(std::make_unique<std::vector<FileMappingEntry>>()),
      RELATIONMAPPING(std::make_unique<std::vector<RelationMappingEntry>>()),
      STATUSQ(std::make_unique<std::vector<UsageScope>>()) {}

FileRegistry::~FileRegistry() = default;

void FileRegistry::Dispose() {
  FILEMAPPING->clear();
  RELATIONMAPPING->clear();
  STATUSQ->clear();
}

void FileRegistry::RegisterFileAccess(FileAccess* access) {
  if (!access) return;
  ERRS = access->ERRORS;
  InsertByLabel(*FILEMAPPING, access->FILE, access);
}

void FileRegistry::UnregisterFileAccess(FileAccess* access) {
  auto& list = *FILEMAPPING;
  // Looked up by the object: its FILE may have been set after it registered.
  auto it = std::find_if(list.begin(), list.end(), [&](const FileMappingEntry& e) { return e.FILEMANAGER == access; });
  if (it != list.end()) list.erase(it);
}

void FileRegistry::RegisterRelationLinks(RelationLinks* relations) {
  if (!relations) return;
  InsertByLabel(*RELATIONMAPPING, relations->ME ? relations->ME->FILE : nullptr, relations);
}

void FileRegistry::UnregisterRelationLinks(RelationLinks* relations) {
  auto& list = *RELATIONMAPPING;
  auto it = std::find_if(list.begin(), list.end(),
                         [&](const RelationMappingEntry& e) { return e.RELATIONMANAGER == relations; });
  if (it != list.end()) list.erase(it);
}

// Scans the list instead of using its order, because FILE may have changed since the label was
// taken.
FileAccess* FileRegistry::FindFileAccess(const rt::File* file) const {
  for (const auto& e : *FILEMAPPING) {
    if (e.FILELABEL == file || (e.FILEMANAGER && e.FILEMANAGER->FILE == file)) return e.FILEMANAGER;
  }
  return nullptr;
}

RelationLinks* FileRegistry::FindRelationLinks(const rt::File* file) const {
  for (const auto& e : *RELATIONMAPPING) {
    if (e.FILELABEL == file || (e.RELATIONMANAGER && e.RELATIONMANAGER->ME &&
                                e.RELATIONMANAGER->ME->FILE == file)) {
      return e.RELATIONMANAGER;
    }
  }
  return nullptr;
}

std::string FileRegistry::CurrentProcedure(const FileAccess* access) const {
  ErrorReporter* r = access && access->ERRORS ? access->ERRORS : ERRS;
  return r ? r->CurrentProcedure() : std::string();
}

// Scopes of one thread and file have consecutive levels from 1; the
// current one is the deepest.
UsageScope* FileRegistry::CurrentScope(const FileAccess* access) {
  UsageScope* current = nullptr;
  int32_t thread = rt::Thread();
  for (auto& s : *STATUSQ) {
    if (s.THREAD == thread && s.ID == access->FILE && (!current || s.SCOPELEVEL > current->SCOPELEVEL)) {
      current = &s;
    }
  }
  return current;
}

// Only the deepest scope is compared: if A uses a file, then B, then A again with no close
// between, the levels are 1, 2 and 3.
void FileRegistry::RecordUse(FileAccess* access, int useType) {
  if (!access) return;
  std::string proc = CurrentProcedure(access);
  UsageScope* current = CurrentScope(access);
  if (current && current->PROC == proc) {
    // Only raised, since NoteClose reads the highest use to choose its restore flag.
    if (useType > current->USTAT) current->USTAT = static_cast<uint8_t>(useType);
    return;
  }
  UsageScope s;
  s.THREAD = rt::Thread();
  s.PROC = proc;
  s.ID = access->FILE;
  s.USTAT = static_cast<uint8_t>(useType);
  // Level and save flag are read from current before push_back, which may move the elements and
  // leave that pointer dangling.
  s.SCOPELEVEL = current ? static_cast<uint16_t>(current->SCOPELEVEL + 1) : 1;
  bool save = current && useType < UseKeepRecord;
  STATUSQ->push_back(s);
  if (save) {
    // Saved after the scope exists: SaveFileState claims the file itself,
    // and that claim must find this scope rather than open another.
    size_t at = STATUSQ->size() - 1;
    // The scope is addressed by index afterwards, because a scope added during this call could
    // move the elements.
    uint16_t hold = access->SaveFileState();
    (*STATUSQ)[at].HOLD = hold;
  }
}

void FileRegistry::NoteOpen(FileAccess* access) {
  UsageScope* current = CurrentScope(access);
  if (current && current->PROC == CurrentProcedure(access)) ++current->NESTEDOPEN;
}

void FileRegistry::NoteClose(FileAccess* access) {
  UsageScope* current = CurrentScope(access);
  if (!current || current->PROC != CurrentProcedure(access)) return;
  // With NESTEDOPEN at 1, the first close only lowers it to 0; the next one ends the scope.
  if (current->NESTEDOPEN > 0) {
    --current->NESTEDOPEN;
    return;
  }
  uint16_t hold = current->HOLD;
  bool restore = current->USTAT < UseKeepRecord;
  // Restored while the scope still stands: the restore claims the file,
  // and that claim must not open a scope of its own.
  if (hold != 0) access->RestoreFileState(hold, restore);
  // Looked up afresh, as the old pointer may be stale after the restore.
  current = CurrentScope(access);
  if (current) STATUSQ->erase(STATUSQ->begin() + (current - STATUSQ->data()));
}

}  // namespace kit
