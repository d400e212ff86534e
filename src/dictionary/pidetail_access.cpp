/*
 * Creates, registers and tears down the pair of objects through which a thread works on PIDetail.
 * OpenDictionary makes both and links them; the first claim then declares the keys. The relation
 * object owns the access object and frees it in its Shutdown. The object pointers are per thread,
 * while the error reporter is shared by all threads.
 */
#include "dictionary/pidetail_access.h"

#include <atomic>

#include "dictionary/pidetail.h"
#include "runtime/storage/file.h"

namespace app {
namespace {

std::atomic<kit::ErrorReporter*> dictionaryErrors{nullptr};

PIDetailFileAccess*& AccessRef() {
  thread_local PIDetailFileAccess* access = nullptr;
  return access;
}

PIDetailRelationLinks*& RelationsRef() {
  thread_local PIDetailRelationLinks* relations = nullptr;
  return relations;
}

}  // namespace

void SetDictionaryErrorReporter(kit::ErrorReporter* errors) { dictionaryErrors = errors; }
kit::ErrorReporter* DictionaryErrorReporter() { return dictionaryErrors; }

PIDetailFileAccess* PIDetailAccess() { return AccessRef(); }
PIDetailRelationLinks* PIDetailRelations() { return RelationsRef(); }

// ---------------------------------------------------------------------------

void PIDetailFileAccess::Prepare() {
  INITIALIZED = 0;
  rt::File& file = PIDetail().Instance();
  BUFFER = kit::RecordRef{file.Record(), &PIDetail().Layout(), file.RecordSize()};
  FILENAMEVALUE = "PIDetail";
  ERRORS = DictionaryErrorReporter();
  FILE = &file;
  FileAccess::Prepare();
  AccessRef() = this;
}

kit::Severity PIDetailFileAccess::ClaimFile(int useType) {
  // Any other use type first runs this method once more with UseEnsureOpen, so the keys are
  // declared and the file is opened before the claim itself. The inner call has that type already
  // and goes no deeper.
  if (useType != kit::UseEnsureOpen) ClaimFile(kit::UseEnsureOpen);
  if (useType == kit::UseEnsureOpen && !INITIALIZED) {
    INUSEFILE = 1;
    Setup(&PIDetail().Instance(), DictionaryErrorReporter());
    CREATE = 1;
    LOCKRECOVER = 10;
    for (int key = PID::PISORTKEY; key <= PID::PIDEPTKEY; ++key) DeclareKey(key, PIDetailKeyDescription(key), 0);
  }
  return FileAccess::ClaimFile(useType);
}

void PIDetailFileAccess::Shutdown() {
  FileAccess::Shutdown();
  if (AccessRef() == this) AccessRef() = nullptr;
}

// ---------------------------------------------------------------------------

void PIDetailRelationLinks::PrepareLinks() {
  PIDetailFileAccess* access = PIDetailAccess();
  access->Prepare();
  Setup(access, true);
}

void PIDetailRelationLinks::DeclareRelations() {}

void PIDetailRelationLinks::Shutdown() {
  // Taken before the base Shutdown runs, because the object is still needed below for Dispose and
  // delete.
  PIDetailFileAccess* access = static_cast<PIDetailFileAccess*>(ME);
  if (access) access->Shutdown();
  RelationLinks::Shutdown();
  if (RelationsRef() == this) RelationsRef() = nullptr;
  if (access) {
    access->Dispose();
    delete access;
    ME = nullptr;
  }
  if (AccessRef() == access) AccessRef() = nullptr;
}

// ---------------------------------------------------------------------------

void OpenDictionary() {
  // The access object is not constructed beyond its zeroed fields; Prepare
  // and the first claim fill it in.
  AccessRef() = new PIDetailFileAccess();
  RelationsRef() = new PIDetailRelationLinks();
  // PrepareLinks fetches the access object through PIDetailAccess, so AccessRef must be filled by
  // now.
  RelationsRef()->PrepareLinks();
}

void CloseDictionary() {
  PIDetailRelationLinks* relations = RelationsRef();
  // A thread that has no dictionary open, or has already closed it, leaves here.
  if (!relations) return;
  relations->Shutdown();
  delete relations;
  RelationsRef() = nullptr;
}

}  // namespace app
