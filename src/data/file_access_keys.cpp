// FileAccess: keys, saved record buffers and saved file states.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "data/file_access.h"
#include "runtime/storage/file.h"
#include "runtime/storage/properties.h"

namespace kit {
namespace {

// Pieces are kept without trailing blanks but never empty; restoring pads
// them again, so what comes back is exactly what was saved.
std::string Piece(std::string_view bytes) {
  size_t n = bytes.size();
  while (n > 0 && bytes[n - 1] == ' ') --n;
  return n == 0 ? std::string(" ") : std::string(bytes.substr(0, n));
}

// A piece longer than the target is cut, and a shorter one is filled up with blanks, which puts
// back what Piece took off. "AB" into 5 bytes gives "AB" and three blanks.
void PadInto(std::byte* target, size_t length, const std::string& piece) {
  size_t n = std::min(length, piece.size());
  std::memcpy(target, piece.data(), n);
  std::memset(target + n, ' ', length - n);
}

std::string_view RecordBytes(const RecordRef& r) {
  return {reinterpret_cast<const char*>(r.address), r.length};
}

}  // namespace

int FileAccess::BlobCount() const { return FILE ? FILE->Decl().BlobCount() : 0; }
int FileAccess::FieldCount() const { return BUFFER.layout ? BUFFER.layout->FieldCount() : 0; }

rt::AnyRef FileAccess::BufferField(int field) const {
  const rt::FieldDesc* f = BUFFER.layout ? BUFFER.layout->Field(field) : nullptr;
  return f && BUFFER.address ? rt::AnyRef::InRecord(BUFFER.address, *f) : rt::AnyRef();
}

// Trailing blanks come off first, so a description made only of blanks counts as none and the
// file's own name for the key is used. Without FILE the result is simply empty.
std::string FileAccess::KeyName(const KeyEntry& key) const {
  std::string d = key.DESCRIPTION;
  while (!d.empty() && d.back() == ' ') d.pop_back();
  if (!d.empty() || !FILE) return d;
  return FILE->Decl().KeyProperty(key.KEY, rt::PropName);
}

// ---------------------------------------------------------------------------
// Keys

void FileAccess::DeclareKey(int key, std::string_view description, int autoNumberComponent) {
  if (!KEYS || !FILE) return;
  const rt::FileDecl& decl = FILE->Decl();
  KeyEntry e;
  e.KEY = key;
  e.DESCRIPTION = std::string(description.substr(0, 80));
  e.FIELDS = std::make_unique<std::vector<KeyComponentEntry>>();
  e.AUTOINC = static_cast<uint8_t>(autoNumberComponent);
  if (autoNumberComponent != 0) HASAUTOINC = 1;
  // The declaration answers in text: a non-empty property means yes, and atoi turns an empty
  // component count into 0, which leaves the key without components.
  e.DUPS = !decl.KeyProperty(key, rt::PropKeyDuplicates).empty();
  e.NOCASE = !decl.KeyProperty(key, rt::PropKeyNoCase).empty();
  bool primary = !decl.KeyProperty(key, rt::PropKeyPrimary).empty();
  int components = std::atoi(decl.KeyProperty(key, rt::PropKeyComponents).c_str());
  for (int c = 1; c <= components; ++c) {
    KeyComponentEntry k;
    k.ASCEND = !decl.KeyProperty(key, rt::PropComponentAscending, c).empty();
    int f = std::atoi(decl.KeyProperty(key, rt::PropComponentField, c).c_str());
    // The reference points into BUFFER, so BUFFER must have its address and layout before keys are
    // declared. Otherwise the component gets a null reference.
    k.FIELD = BufferField(f);
    std::string label = decl.Property(rt::PropFieldLabel, f);
    bool text = !k.FIELD.IsNull() && !rt::IsNumeric(k.FIELD.Type());
    // Only text is wrapped in UPPER. In a no-case key a text field NAME becomes UPPER(NAME), while
    // a number field keeps its plain label.
    k.FIELDNAME = e.NOCASE && text ? "UPPER(" + label + ")" : label;
    e.FIELDS->push_back(std::move(k));
  }
  // Selection keeps a pointer into KEYS; appending may move the entries.
  int selected = current_ ? static_cast<int>(current_ - KEYS->data()) : -1;
  KEYS->push_back(std::move(e));
  if (selected >= 0) current_ = &(*KEYS)[selected];
  // Taken after the append, so it is the 1-based position of the new entry and 0 can stand for
  // none. A primary key declared third gives 3 and is read as (*KEYS)[2].
  if (primary) PRIMARYKEY = static_cast<uint8_t>(KEYS->size());
}

// Sets the shared selection current_. The key queries below call this first and then read
// current_, so a call for one key replaces the selection made for another.
void FileAccess::SelectKey(int key) {
  if (ClaimFile(UseBorrow) != SevBenign || !KEYS) return;
  for (auto& e : *KEYS) {
    current_ = &e;
    if (e.KEY == key) return;
  }
}

int FileAccess::KeyComponentCount(int key) {
  SelectKey(key);
  return current_ ? static_cast<int>(current_->FIELDS->size()) : 0;
}

rt::AnyRef FileAccess::KeyComponentField(int key, int n) {
  SelectKey(key);
  // Components count from 1. A number outside the key gives a null reference instead of reading
  // past the list.
  if (!current_ || n < 1 || n > static_cast<int>(current_->FIELDS->size())) return rt::AnyRef();
  return (*current_->FIELDS)[n - 1].FIELD;
}

std::string FileAccess::KeyComponentName(int key, int n) {
  SelectKey(key);
  if (!current_ || n < 1 || n > static_cast<int>(current_->FIELDS->size())) return "";
  return (*current_->FIELDS)[n - 1].FIELDNAME;
}

bool FileAccess::KeyComponentAscending(int key, int n) {
  SelectKey(key);
  if (!current_ || n < 1 || n > static_cast<int>(current_->FIELDS->size())) return true;
  return (*current_->FIELDS)[n - 1].ASCEND != 0;
}

void FileAccess::ClearKeyFields(int key, int first, int last, bool high) {
  SelectKey(key);
  if (!current_) return;
  auto& comps = *current_->FIELDS;
  for (int c = std::max(first, 1); c <= last && c <= static_cast<int>(comps.size()); ++c) {
    // The lowest position of a descending component is its highest value. With high false, an
    // ascending component gets Lowest (true != false) and a descending one gets Highest (false !=
    // false). With high true both turn round.
    bool lowest = (comps[c - 1].ASCEND != 0) != high;
    comps[c - 1].FIELD.Clear(lowest ? rt::ClearTo::Lowest : rt::ClearTo::Highest);
  }
}

std::string FileAccess::KeyOrderText(int key, int first) {
  if (key == 0) return "";
  SelectKey(key);
  if (!current_) return "";
  std::string text;
  auto& comps = *current_->FIELDS;
  // With A ascending and B descending, first 0 or 1 gives "A,-B" and first 2 gives "-B". A first
  // beyond the last component gives an empty text.
  for (size_t c = std::max(first, 1); c <= comps.size(); ++c) {
    if (!text.empty()) text += ',';
    if (!comps[c - 1].ASCEND) text += '-';
    text += comps[c - 1].FIELDNAME;
  }
  if (text.size() > 511) text.resize(511);
  return text;
}

// ---------------------------------------------------------------------------
// Record buffers

uint16_t FileAccess::SaveRecordBuffer() {
  if (!BUFFERS) return 0;
  // One save takes a run of ids: the record, then one for each blob, then the null flags. With two
  // blobs the first save uses 1 to 4 and returns 1, and the next returns 5. The restore and the
  // comparison find the pieces by the same offsets, so this layout must change in all three places
  // together.
  int32_t id = BUFFERS->empty() ? 1 : BUFFERS->back().ID + 1;
  auto add = [&](int32_t at, std::string text) {
    BUFFERS->push_back(SavedBufferEntry{at, std::make_unique<std::string>(std::move(text))});
  };
  add(id, Piece(RecordBytes(BUFFER)));
  int blobs = BlobCount();
  // Blob contents are kept exactly: a blob has no length to pad back to.
  for (int i = 1; i <= blobs; ++i) add(id + i, FILE->Property(rt::PropBlobValue, -i));
  // The null flags get an entry even when there are none, stored as one blank, so the run of ids
  // has no gap.
  add(id + blobs + 1, Piece(FILE ? FILE->GetNulls() : std::string()));
  return static_cast<uint16_t>(id);
}

std::string FileAccess::SavedPiece(uint16_t id) const {
  if (!BUFFERS) return "";
  for (const auto& e : *BUFFERS) {
    if (e.ID == id) return *e.BUFFER;
  }
  return "";
}

// Takes the pieces of one save out of `from`, writing them here when `restore` is set and merely
// dropping them when it is not. The blob count of `from` decides how many pieces belong to the
// save.
void FileAccess::RestoreRecordBufferFrom(FileAccess& from, uint16_t& id, bool restore) {
  if (id == 0 || !from.BUFFERS) return;
  int blobs = from.BlobCount();
  for (int i = 0; i <= blobs + 1; ++i) {
    int32_t at = id + i;
    auto& list = *from.BUFFERS;
    auto it = std::find_if(list.begin(), list.end(), [&](const SavedBufferEntry& e) { return e.ID == at; });
    // A piece that is no longer there is passed over and the others are still handled.
    if (it == list.end()) continue;
    if (restore) {
      if (i == 0) {
        if (BUFFER.address) PadInto(BUFFER.address, BUFFER.length, *it->BUFFER);
      } else if (i <= blobs) {
        if (FILE) FILE->SetProperty(rt::PropBlobValue, -i, *it->BUFFER);
      } else if (FILE) {
        // Takes off the blank that stood for empty flags, so SetNulls gets an empty text again.
        std::string flags = *it->BUFFER;
        while (!flags.empty() && flags.back() == ' ') flags.pop_back();
        FILE->SetNulls(flags);
      }
    }
    // The piece goes whether or not it was written back, so a save can be used only once. Clearing
    // the caller's id below makes a repeated call do nothing.
    list.erase(it);
  }
  id = 0;
}

void FileAccess::RestoreRecordBuffer(uint16_t& id, bool restore) { RestoreRecordBufferFrom(*this, id, restore); }

// Compares without using up the save. A blob written since the last record write counts as a
// difference at once, before anything is compared.
bool FileAccess::SameAsSavedBuffer(uint16_t id) {
  if (ClaimFile(UseBorrow) != SevBenign || BLOBCHANGED) return false;
  // The live record is trimmed as the saved one was, so trailing blanks do not matter. An unknown
  // id yields an empty piece, which never equals a trimmed record because that holds at least one
  // character.
  if (Piece(RecordBytes(BUFFER)) != SavedPiece(id)) return false;
  for (int i = 1; i <= BlobCount(); ++i) {
    if (FILE->Property(rt::PropBlobValue, -i) != SavedPiece(static_cast<uint16_t>(id + i))) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// File states

std::string FileAccess::CurrentPosition() {
  if (!FILE) return "";
  std::string pos = PRIMARYKEY && KEYS && PRIMARYKEY <= KEYS->size() ? FILE->Position((*KEYS)[PRIMARYKEY - 1].KEY)
                                                                      : FILE->Position();
  if (pos.size() > 1024) pos.resize(1024);
  return pos;
}

// Each id returned here should go back through RestoreFileState, even when nothing is to be
// restored, because that call frees the runtime state and the saved buffer. 0 means nothing was
// saved.
uint16_t FileAccess::SaveFileState() {
  if (ClaimFile(UseBorrow) != SevBenign || !SAVED) return 0;
  SavedFileState s;
  s.ID = SAVED->empty() ? 1 : static_cast<uint16_t>(SAVED->back().ID + 1);
  s.BUFFER = SaveRecordBuffer();
  s.STATE = FILE->GetState();
  s.POS = CurrentPosition();
  s.AUTOINCDONE = AUTOINCDONE;
  SAVED->push_back(std::move(s));
  return SAVED->back().ID;
}

void FileAccess::RestoreFileState(uint16_t& id, bool restore) {
  if (ClaimFile(UseBorrow) != SevBenign || !SAVED) return;
  auto it = std::find_if(SAVED->begin(), SAVED->end(), [&](const SavedFileState& s) { return s.ID == id; });
  if (it == SAVED->end()) return;
  // Moved out before the erase, which destroys the entry in the list.
  SavedFileState s = std::move(*it);
  SAVED->erase(it);
  if (restore) {
    if (!ALIASEDFILE) {
      FILE->RestoreState(s.STATE);
    } else {
      // An alias finds its record again by position. The key must be the one CurrentPosition used
      // when the position was saved: the primary key, or none.
      int key = PRIMARYKEY && KEYS ? (*KEYS)[PRIMARYKEY - 1].KEY : 0;
      FILE->Reset(key, s.POS);
      FILE->Next();
    }
  }
  // Must follow the repositioning, since the Next above reads a record into the buffer and would
  // overwrite the restored values. With `restore` false this only drops the saved buffer.
  RestoreRecordBuffer(s.BUFFER, restore);
  if (restore) AUTOINCDONE = s.AUTOINCDONE;
  FILE->FreeState(s.STATE);
  id = 0;
}

}  // namespace kit
