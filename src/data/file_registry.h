// FileRegistry: one per thread.  It maps the thread's file instances to
// their access and relation objects, and keeps the usage scopes: the span
// in which one procedure of the thread uses one file.  A procedure that
// borrows a file another procedure of the thread is using gets its own
// scope, which saves the file's state at its start and puts it back at its
// last close, so the outer procedure finds its position and record as it
// left them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rt {
class File;
}

namespace kit {

class ErrorReporter;
class FileAccess;
class RelationLinks;

struct FileMappingEntry {
  rt::File* FILELABEL = nullptr;  // the thread's instance of the file
  FileAccess* FILEMANAGER = nullptr;  // its access object
};

struct RelationMappingEntry {
  rt::File* FILELABEL = nullptr;  // the thread's instance of the file
  RelationLinks* RELATIONMANAGER = nullptr;  // its relations
};

struct UsageScope {
  int32_t THREAD = 0;  // the runtime thread
  std::string PROC;  // the procedure that opened the scope
  rt::File* ID = nullptr;  // the thread's instance of the file
  uint8_t USTAT = 0;        // highest use type claimed in the scope
  uint16_t HOLD = 0;        // file state saved when the scope began; 0 none
  uint16_t SCOPELEVEL = 1;  // nesting depth for this thread and file
  uint16_t NESTEDOPEN = 0;  // counted opens inside the scope beyond the first
};

class FileRegistry {
 public:
  FileRegistry();
  ~FileRegistry();
  FileRegistry(const FileRegistry&) = delete;
  FileRegistry& operator=(const FileRegistry&) = delete;

  void RegisterFileAccess(FileAccess* access);
  void UnregisterFileAccess(FileAccess* access);
  void RegisterRelationLinks(RelationLinks* relations);
  void UnregisterRelationLinks(RelationLinks* relations);
  FileAccess* FindFileAccess(const rt::File* file) const;
  RelationLinks* FindRelationLinks(const rt::File* file) const;

  void RecordUse(FileAccess* access, int useType);
  void NoteOpen(FileAccess* access);
  void NoteClose(FileAccess* access);

  // What the thread-stop handler does: drops every list.
  void Dispose();

  const std::vector<UsageScope>& Scopes() const { return *STATUSQ; }

  ErrorReporter* ERRS = nullptr;  // where the registry reports
  std::unique_ptr<std::vector<FileMappingEntry>> FILEMAPPING;  // file instance -> its access object
  std::unique_ptr<std::vector<RelationMappingEntry>> RELATIONMAPPING;  // file instance -> its relations
  std::unique_ptr<std::vector<UsageScope>> STATUSQ;  // open use scopes, one per thread, procedure and file

 private:
  UsageScope* CurrentScope(const FileAccess* access);
  std::string CurrentProcedure(const FileAccess* access) const;
};

// The calling thread's registry, made on first use.
FileRegistry& ThreadFileRegistry();
// The calling thread's registry, or nullptr once the thread has let go of
// it (clean-ups late in a thread's end must not make a new one).
FileRegistry* FindThreadFileRegistry();

}  // namespace kit
