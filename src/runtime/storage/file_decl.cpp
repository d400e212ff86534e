/*
 * Holds what a program declares about a data file and hands out the File objects that work on it.
 * Keys and blobs are added first; lookups and the two property methods then answer from that data
 * alone. Instance() makes a File on first use, in a per-thread slot for a threaded file or in
 * shared_ otherwise, and FindInstance() looks in the same place without making one.
 */
#include "runtime/storage/file_decl.h"

#include <strings.h>

#include <algorithm>

#include "runtime/core/error_state.h"
#include "runtime/storage/file.h"
#include "runtime/storage/properties.h"

namespace rt {

// thread_files.cpp: the calling thread's list of declarations in use.
void NoteThreadInstance(const FileDecl* decl);

FileDecl::FileDecl(std::string name, std::string prefix, std::string externalName, RecordLayout layout,
                   DriverKind driver)
    : name_(std::move(name)), prefix_(std::move(prefix)), externalName_(std::move(externalName)),
      layout_(std::move(layout)), driver_(driver) {}

// Ends the instances in the body, while the layout and keys they reach through their reference to
// this declaration still exist.
FileDecl::~FileDecl() {
  DropInstance();
  shared_.reset();
}

File* FileDecl::FindInstance() const {
  if (!threaded_) return shared_.get();
  Slot* s = instances_.Find();
  return s ? s->file.get() : nullptr;
}

// Does nothing for an unthreaded file: its shared instance stays until the destructor, so
// references to it hold that long.
void FileDecl::DropInstance() const {
  if (threaded_) instances_.Reset();
}

// May move the stored keys, so a pointer obtained from Key() must not be kept across this call.
int FileDecl::AddKey(KeyDecl key) {
  keys_.push_back(std::move(key));
  return KeyCount();
}

int FileDecl::AddBlob(std::string label) {
  blobs_.push_back(std::move(label));
  return BlobCount();
}

const KeyDecl* FileDecl::Key(int number) const {
  if (number < 1 || number > KeyCount()) return nullptr;
  return &keys_[number - 1];
}

int FileDecl::FindKey(std::string_view label) const {
  for (int k = 1; k <= KeyCount(); ++k) {
    const auto& l = keys_[k - 1].label;
    // Sizes are compared first because a string_view need not end in NUL and a mere prefix must
    // not match.
    if (l.size() == label.size() && strncasecmp(l.data(), label.data(), l.size()) == 0) return k;
  }
  return 0;
}

int FileDecl::PrimaryKey() const {
  for (int k = 1; k <= KeyCount(); ++k) {
    if (keys_[k - 1].primary) return k;
  }
  return 0;
}

static std::string Flag(bool b) { return b ? "1" : ""; }

std::string FileDecl::Property(int prop, int index) const {
  switch (prop) {
    case PropName: return name_;
    case PropFieldCount: return std::to_string(layout_.FieldCount());
    case PropFieldLabel: {
      const FieldDesc* f = layout_.Field(index);
      return f ? f->label : "";
    }
    case PropBlobCount: return std::to_string(BlobCount());
    case PropFileThreaded: return Flag(threaded_);
    case PropSqlDriver: return Flag(driver_ == DriverKind::Keyed);
    default: return "";
  }
}

std::string FileDecl::KeyProperty(int key, int prop, int index) const {
  const KeyDecl* k = Key(key);
  if (!k) return "";
  switch (prop) {
    case PropName: return k->label;
    case PropKeyComponents: return std::to_string(k->components.size());
    case PropKeyDuplicates: return Flag(k->duplicates);
    case PropKeyNoCase: return Flag(k->noCase);
    case PropKeyPrimary: return Flag(k->primary);
    case PropComponentField:
      if (index < 1 || index > static_cast<int>(k->components.size())) return "";
      return std::to_string(k->components[index - 1].field);
    case PropComponentAscending:
      if (index < 1 || index > static_cast<int>(k->components.size())) return "";
      return Flag(k->components[index - 1].ascending);
    default: return "";
  }
}

File& FileDecl::Instance() const {
  if (threaded_) {
    // On a thread the runtime did not start, thread_local objects end in
    // the reverse order of their making; the instance ends with the
    // per-thread slots and still sets the error state, so that must exist
    // before the slots do (looking for the instance makes them).
    (void)ErrorCodeNow();
    if (File* f = FindInstance()) return *f;
    // Reached only when this thread has no instance yet, so finding an existing one adds nothing
    // to the thread's list.
    NoteThreadInstance(this);
    Slot& slot = instances_.Get();
    slot.file = std::make_unique<File>(*this);
    return *slot.file;
  }
  // Threads that arrive together wait here until one has built the File; if its constructor
  // throws, the next caller tries again.
  std::call_once(sharedOnce_, [this] { shared_ = std::make_unique<File>(*this); });
  return *shared_;
}

}  // namespace rt
