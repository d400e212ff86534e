// The declaration of a data file: its record, keys, blobs and driver.  A
// file is declared once; each thread that uses a threaded file gets its own
// instance (rt::File) with its own record buffer, made on first use and
// destroyed when the thread ends (or by EndThreadFiles).
//
//   FileDecl pid("PIDetail", "PID", "PIDETAIL", layout);
//   pid.AddKey({"PID:PISKUKEY", {{7, true}}, /*noCase=*/true, /*dups=*/true});
//   File& f = pid.Instance();   // this thread's
//
// A declaration must outlive every thread that used it.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/per_thread.h"
#include "runtime/data/record_layout.h"

namespace rt {

class File;

struct KeyComponent {
  int field = 0;          // 1-based field number in the record
  bool ascending = true;
};

struct KeyDecl {
  std::string label;      // "PID:PISKUKEY"
  std::vector<KeyComponent> components;
  bool noCase = false;    // string components compare case-insensitively
  bool duplicates = false;
  bool primary = false;
};

enum class DriverKind {
  Keyed,  // the keyed-file driver ("SQLite"): one database per file
  Text,   // one record per line
};

class FileDecl {
 public:
  // `externalName` names the disk file: a bare name lives in the data
  // folder (keyed files) or the current folder (text files); a name with a
  // '/' is a path.
  FileDecl(std::string name, std::string prefix, std::string externalName, RecordLayout layout,
           DriverKind driver = DriverKind::Keyed);
  ~FileDecl();
  FileDecl(const FileDecl&) = delete;
  FileDecl& operator=(const FileDecl&) = delete;

  // Declaration; done before the first instance is made.  Both return the
  // new 1-based number.
  int AddKey(KeyDecl key);
  int AddBlob(std::string label);
  // Threaded (the default): one instance per thread.  Not threaded: one
  // instance for the whole process, whose users take turns (a lock of
  // their own); its record buffer is shared.
  void SetThreaded(bool threaded) { threaded_ = threaded; }

  const std::string& Name() const { return name_; }
  const std::string& Prefix() const { return prefix_; }
  const std::string& ExternalName() const { return externalName_; }
  const RecordLayout& Layout() const { return layout_; }
  DriverKind Driver() const { return driver_; }
  const char* DriverName() const { return driver_ == DriverKind::Keyed ? "SQLite" : "ASCII"; }
  bool Threaded() const { return threaded_; }

  int KeyCount() const { return static_cast<int>(keys_.size()); }
  const KeyDecl* Key(int number) const;  // 1-based; nullptr out of range
  int FindKey(std::string_view label) const;  // case-insensitive; 0 if none
  int PrimaryKey() const;                // 0 when no key is primary
  int BlobCount() const { return static_cast<int>(blobs_.size()); }
  const std::string& BlobLabel(int number) const { return blobs_.at(number - 1); }

  // File properties that the declaration answers (PropName, PropFieldCount,
  // PropFieldLabel(field), PropBlobCount, PropFileThreaded, PropSqlDriver).
  // Instance properties (PropFileRecord, PropBlobValue, PropFileLogout) are
  // File::Property.  Unknown properties answer "".
  std::string Property(int prop, int index = 0) const;
  // Key properties: PropName, PropKeyComponents, PropKeyDuplicates,
  // PropKeyNoCase, PropKeyPrimary, PropComponentField(c),
  // PropComponentAscending(c).  Booleans are "1" or "".
  std::string KeyProperty(int key, int prop, int index = 0) const;

  // The calling thread's instance (the process's only one when the file is
  // not threaded); made on first use.
  File& Instance() const;
  // The calling thread's instance if it has one; destroys it.
  File* FindInstance() const;
  void DropInstance() const;

 private:
  std::string name_, prefix_, externalName_;
  RecordLayout layout_;
  DriverKind driver_;
  bool threaded_ = true;
  std::vector<KeyDecl> keys_;
  std::vector<std::string> blobs_;
  struct Slot {
    std::unique_ptr<File> file;
  };
  mutable PerThread<Slot> instances_;
  mutable std::once_flag sharedOnce_;
  mutable std::unique_ptr<File> shared_;
};

// Destroys the calling thread's file instances, newest first (each closes
// and tells its callbacks that it ends).  Runs by itself at thread end; the
// thread-stop handler of the window runtime may call it earlier.
void EndThreadFiles();

}  // namespace rt
