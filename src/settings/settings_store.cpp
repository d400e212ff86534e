/*
 * Turns section and entry names into reads and writes of the storage chosen by NVTYPE, and builds
 * lists, queue rows, sectors and window states from such single text values. Reads pass through
 * ReadRaw and writes through WriteRaw, so overriding that pair redirects the composite operations
 * too, while RemoveEntry goes to the storage directly. Setup comes first, since it names the
 * storage and loads SECTORS; Shutdown saves SECTORS, and Dispose comes last because it destroys
 * the lock the other operations take.
 */
#include "settings/settings_store.h"

#include "runtime/ini/ini_file.h"
#include "runtime/ini/registry.h"
#include "runtime/ui/equates.h"

namespace kit {
namespace {

constexpr size_t kMaxRaw = 1023;
constexpr size_t kMaxRequired = 999;
constexpr size_t kMaxQueueRow = 4999;

std::string Cut(std::string text, size_t limit) {
  if (text.size() > limit) text.resize(limit);
  return text;
}

// Empty text counts as blank too, since nothing but a non-space character ends the search early.
bool IsBlank(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

// Only trailing spaces go; leading ones are kept, and all-blank text becomes empty.
std::string Trim(std::string_view text) {
  size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

// Text as a number the runtime's way: its leading numeric part, else 0.
long long Number(std::string_view text) {
  return rt::Decimal::ParseLeading(text).ToInt();
}

// Reads the queue's current buffer, so the row must have been fetched with Get beforehand.
std::string FieldText(rt::Queue& queue, int field) {
  return Trim(queue.What(field).Text());
}

}  // namespace

SettingsStore::SettingsStore() : CRITSECT(std::make_unique<CriticalSectionLock>()) {}

SettingsStore::~SettingsStore() = default;

const rt::RecordLayout& SettingsStore::SectorLayout() {
  static const rt::RecordLayout layout = [] {
    rt::RecordLayout l;
    l.AddString("FAMILY", kSectorPart);
    l.AddString("ITEM", kSectorPart);
    l.AddString("TYPE", kSectorPart);
    return l;
  }();
  return layout;
}

void SettingsStore::Dispose() { CRITSECT.reset(); }

std::string SettingsStore::KeyPath(std::string_view section) const {
  return FILENAME.empty() ? std::string(section) : FILENAME + "\\" + std::string(section);
}

// The cast keeps the bit pattern, so a root key with its top bit set, negative as int32_t, arrives
// unchanged.
uint32_t SettingsStore::RegistryRoot() const {
  return EXTRADATA == 0 ? rt::RegClassesRoot : static_cast<uint32_t>(EXTRADATA);
}

std::string SettingsStore::ReadRaw(std::string_view section, std::string_view entry,
                                   std::string_view defaultValue, std::string_view file) {
  CriticalScope lock(*CRITSECT);
  switch (NVTYPE) {
    case StorageFile:
      return Cut(rt::GetIni(section, entry, defaultValue, file), kMaxRaw);
    case StorageRegistry: {
      // An entry stored empty cannot be told from a missing one here; both give the default.
      // WriteRaw matches this by deleting the entry instead of storing an empty value.
      std::string value = rt::GetReg(RegistryRoot(), KeyPath(section), entry);
      return Cut(value.empty() ? std::string(defaultValue) : value, kMaxRaw);
    }
    // Without storage even the default is dropped, so ReadRequired answers empty text rather than
    // kUnknown.
    default:
      return {};
  }
}

void SettingsStore::WriteRaw(std::string_view section, std::string_view entry,
                             std::string_view value, std::string_view file) {
  CriticalScope lock(*CRITSECT);
  switch (NVTYPE) {
    case StorageFile:
      rt::PutIni(section, entry, value, file);
      break;
    case StorageRegistry:
      if (value.empty()) {
        RemoveEntry(section, entry);
      } else {
        rt::PutReg(RegistryRoot(), KeyPath(section), entry, value);
      }
      break;
    default:
      break;
  }
}

void SettingsStore::OnSetup() {}
void SettingsStore::BeforeShutdown() {}

void SettingsStore::Setup(std::string_view fileName, int32_t nvType, int32_t extra) {
  CriticalScope lock(*CRITSECT);
  FILENAME = Cut(std::string(fileName), 259);
  NVTYPE = nvType;
  EXTRADATA = extra;
  SECTORS = std::make_unique<rt::Queue>(SectorLayout());
  // The hook runs with the storage chosen and SECTORS present but still empty. LoadQueue must
  // follow the assignments above because it reads through NVTYPE and FILENAME.
  OnSetup();
  LoadQueue(kBookkeeping, "Sectors", *SECTORS, 1, 2, 3);
}

// Sectors registered since Setup exist only in memory until this save. A second call finds SECTORS
// null and does nothing.
void SettingsStore::Shutdown() {
  CriticalScope lock(*CRITSECT);
  if (!SECTORS) return;
  SaveQueue(kBookkeeping, "Sectors", *SECTORS, 1, 2, 3);
  SECTORS.reset();
}

void SettingsStore::Write(std::string_view section, std::string_view entry,
                          std::string_view value) {
  CriticalScope lock(*CRITSECT);
  WriteRaw(section, entry, value, FILENAME);
}

void SettingsStore::RemoveEntry(std::string_view section, std::string_view entry) {
  CriticalScope lock(*CRITSECT);
  if (NVTYPE == StorageFile) {
    rt::PutIni(section, entry, FILENAME);
  } else if (NVTYPE == StorageRegistry) {
    rt::DeleteReg(RegistryRoot(), KeyPath(section), entry);
  }
}

std::string SettingsStore::ReadOrEmpty(std::string_view section, std::string_view entry) {
  CriticalScope lock(*CRITSECT);
  return ReadRaw(section, entry, "", FILENAME);
}

void SettingsStore::ReadInto(std::string_view section, std::string_view entry,
                             rt::AnyRef variable) {
  CriticalScope lock(*CRITSECT);
  // The variable's present text serves as the default, so in file or registry storage a missing
  // entry leaves its value as it was, up to the kMaxRaw cut.
  std::string current = variable.Text();
  variable.SetText(ReadRaw(section, entry, current, FILENAME));
}

std::string SettingsStore::ReadRequired(std::string_view section, std::string_view entry) {
  CriticalScope lock(*CRITSECT);
  return Cut(ReadRaw(section, entry, kUnknown, FILENAME), kMaxRequired);
}

// Fields count from 1, and n below 1 also gives the first. For "a,b", n = 2 gives "b"; n = 3 finds
// no further comma, resets start to 0 and gives "a". A missing entry in file or registry storage
// reads as kUnknown, which has no comma, so every n gives that whole text.
std::string SettingsStore::ReadListField(std::string_view section, std::string_view entry,
                                         int n) {
  CriticalScope lock(*CRITSECT);
  std::string v = ReadRequired(section, entry);
  // Past the last "," the search starts again at the front, as it always has.
  size_t start = 0;
  for (int i = 1; i < n; ++i) {
    size_t c = v.find(',', start);
    start = c == std::string::npos ? 0 : c + 1;
  }
  size_t c = v.find(',', start);
  return v.substr(start, c == std::string::npos ? std::string::npos : c - start);
}

void SettingsStore::SaveQueue(std::string_view section, std::string_view prefix,
                              rt::Queue& queue, int f1, int f2, int f3, int f4) {
  CriticalScope lock(*CRITSECT);
  std::string name(prefix);
  // Rows left from an earlier, longer save stay in storage; this count is what keeps LoadQueue
  // from reading them.
  Write(section, name, std::to_string(queue.Records()));
  for (long i = 1; i <= queue.Records(); ++i) {
    queue.Get(i);
    std::string value = FieldText(queue, f1);
    for (int f : {f2, f3, f4}) {
      if (f) value += "," + FieldText(queue, f);
    }
    Write(section, name + "_" + std::to_string(i), Cut(value, kMaxQueueRow));
  }
}

// Appends to whatever the queue already holds, so a caller wanting only the stored rows passes an
// empty queue. A missing or non-numeric count reads as 0 and adds nothing.
void SettingsStore::LoadQueue(std::string_view section, std::string_view prefix,
                              rt::Queue& queue, int f1, int f2, int f3, int f4) {
  CriticalScope lock(*CRITSECT);
  std::string name(prefix);
  long long count = Number(ReadOrEmpty(section, name));
  for (long long i = 1; i <= count; ++i) {
    std::string entry = name + "_" + std::to_string(i);
    int fields[] = {f1, f2, f3, f4};
    for (int k = 0; k < 4; ++k) {
      // The position asked for is the argument's place, k + 1, so it agrees with a row from
      // SaveQueue when any zeros come last in f1..f4.
      if (fields[k]) queue.What(fields[k]).SetText(ReadListField(section, entry, k + 1));
    }
    queue.Add();
  }
}

void SettingsStore::SaveWindow(std::string_view section, WindowProperties& window) {
  CriticalScope lock(*CRITSECT);
  WindowState state;
  state.MAXIMIZED = Number(window.Get(rt::PropMaximize)) != 0;
  state.MINIMIZED = Number(window.Get(rt::PropIconize)) != 0;
  // In either state the coordinates stay kNotSet, and SaveWindowState then removes their entries
  // rather than recording the maximised or iconised geometry as the normal one.
  if (!state.MAXIMIZED && !state.MINIMIZED) {
    state.X = static_cast<int32_t>(Number(window.Get(rt::PropXPos)));
    state.Y = static_cast<int32_t>(Number(window.Get(rt::PropYPos)));
    // A blank PropResize means the size is neither saved here nor applied in RestoreWindow.
    if (!IsBlank(window.Get(rt::PropResize))) {
      state.W = static_cast<int32_t>(Number(window.Get(rt::PropWidth)));
      state.H = static_cast<int32_t>(Number(window.Get(rt::PropHeight)));
    }
  }
  SaveWindowState(section, state);
}

void SettingsStore::SaveWindowState(std::string_view section, const WindowState& state) {
  CriticalScope lock(*CRITSECT);
  // This entry is always written because LoadWindowState takes exactly "Yes" or "No" in it as the
  // sign that a state was saved.
  Write(section, "Maximize", state.MAXIMIZED ? "Yes" : "No");
  Write(section, "Minimize", state.MINIMIZED ? "Yes" : "No");
  const std::pair<const char*, int32_t> coordinates[] = {
      {"XPos", state.X}, {"YPos", state.Y}, {"Width", state.W}, {"Height", state.H}};
  for (const auto& [entry, value] : coordinates) {
    if (value == kNotSet) {
      // Removing the entry keeps a number from an earlier save from being read back as current.
      RemoveEntry(section, entry);
    } else {
      Write(section, entry, std::to_string(value));
    }
  }
}

void SettingsStore::LoadWindowState(std::string_view section, WindowState& state) {
  CriticalScope lock(*CRITSECT);
  std::string maximize = ReadOrEmpty(section, "Maximize");
  if (maximize == "No") {
    state.MAXIMIZED = false;
  } else if (maximize == "Yes") {
    state.MAXIMIZED = true;
  } else {
    // Only GOT changes on this path; the caller's other fields keep their values, so GOT must be
    // checked before using them.
    state.GOT = false;
    return;
  }
  // "Minimize" is written as "Yes" or "No"; a numeric reading would turn
  // both into 0 and a minimised window would never reopen minimised.
  std::string minimize = ReadOrEmpty(section, "Minimize");
  state.MINIMIZED = minimize == "Yes" || Number(minimize) != 0;
  int32_t* coordinates[] = {&state.X, &state.Y, &state.W, &state.H};
  const char* entries[] = {"XPos", "YPos", "Width", "Height"};
  for (int i = 0; i < 4; ++i) {
    *coordinates[i] = kNotSet;
    std::string text = ReadOrEmpty(section, entries[i]);
    // Empty text means no entry and leaves kNotSet, while a stored "0" is a real coordinate.
    if (!text.empty()) *coordinates[i] = static_cast<int32_t>(Number(text));
  }
  state.GOT = true;
}

void SettingsStore::RestoreWindow(std::string_view section, WindowProperties& window) {
  CriticalScope lock(*CRITSECT);
  WindowState state;
  LoadWindowState(section, state);
  if (!state.GOT) return;
  bool maximizedNow = Number(window.Get(rt::PropMaximize)) != 0;
  // A maximised window is restored before the position and size are set, and maximising waits
  // until after them, so the geometry is applied in between.
  if (!state.MAXIMIZED && maximizedNow) window.Set(rt::PropMaximize, "0");
  window.Set(rt::PropXPos, std::to_string(state.X));
  window.Set(rt::PropYPos, std::to_string(state.Y));
  if (!IsBlank(window.Get(rt::PropResize))) {
    if (state.W != kNotSet) window.Set(rt::PropWidth, std::to_string(state.W));
    if (state.H != kNotSet) window.Set(rt::PropHeight, std::to_string(state.H));
  }
  if (state.MAXIMIZED && !maximizedNow) window.Set(rt::PropMaximize, "1");
  window.Set(rt::PropIconize, state.MINIMIZED ? "1" : "0");
}

std::string SettingsStore::EscapeDollars(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '$') {
      out += "$$$";
    } else {
      out += c;
    }
  }
  return out;
}

std::string SettingsStore::UnescapeDollars(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // The three characters become one: i moves by 2 here and by 1 in the loop. A shorter run, "$"
    // or "$$", is copied as it stands, and compare clips at the end of the text.
    if (text.compare(i, 3, "$$$") == 0) {
      out += '$';
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Family "F", item "a$b" and type "T" give "F$a$$$b$$T". Only the item is escaped, so the family
// must contain no "$" and the type must not begin with one, or SplitSectorName cuts elsewhere.
std::string SettingsStore::MakeSectorName(std::string_view family, std::string_view item,
                                          std::string_view type) {
  return std::string(family) + "$" + EscapeDollars(item) + "$$" + std::string(type);
}

void SettingsStore::SplitSectorName(std::string_view sector, std::string& family,
                                    std::string& item, std::string& type) {
  size_t d = sector.find('$');
  if (d == std::string_view::npos) {
    family = Cut(std::string(sector), kSectorPart);
    item.clear();
    type.clear();
    return;
  }
  // The separator is looked for after the family's "$" only: an empty
  // item puts it right there, and an item ending in an escaped "$" runs
  // into it ("$$$" + "$$"), which a search from the start takes apart
  // wrongly.
  size_t s = sector.find("$$", d + 1);
  // Three dollars in a row are an escaped "$", not the separator, and are skipped whole. In
  // "F$a$$$b$$T" the search starts at 2, finds 3, skips to 6 and stops at 7, giving item "a$$$b",
  // still escaped, and type "T".
  while (s != std::string_view::npos && s + 2 < sector.size() && sector[s + 2] == '$') {
    s = sector.find("$$", s + 3);
  }
  // With no separator the rest of the name is the item and the type is empty: "F$a" gives "F", "a"
  // and "".
  if (s == std::string_view::npos) s = sector.size();
  family = Cut(std::string(sector.substr(0, d)), kSectorPart);
  item = Cut(std::string(sector.substr(d + 1, s > d + 1 ? s - d - 1 : 0)), kSectorPart);
  type = s + 2 <= sector.size() ? Cut(std::string(sector.substr(s + 2)), kSectorPart) : "";
}

void SettingsStore::RegisterSector(std::string_view sector) {
  CriticalScope lock(*CRITSECT);
  if (!SECTORS) return;
  std::string family, item, type;
  SplitSectorName(sector, family, item, type);
  SECTORS->What(1).SetText(family);
  SECTORS->What(2).SetText(item);
  SECTORS->What(3).SetText(type);
  const rt::QueueKeys keys = {{1, false, false}, {2, false, false}, {3, false, false}};
  // The row is kept aside and put back after a failed lookup, so AddSorted adds the requested
  // sector whatever the lookup left in the buffer. Using the same keys for both calls keeps the
  // queue sorted and free of duplicates.
  std::vector<std::byte> wanted(SECTORS->Buffer(), SECTORS->Buffer() + SectorLayout().Size());
  if (SECTORS->GetByKey(keys)) return;
  std::copy(wanted.begin(), wanted.end(), SECTORS->Buffer());
  SECTORS->AddSorted(keys);
}

void SettingsStore::ListSectors(std::string_view family, std::string_view item,
                                std::string_view type, rt::Queue& result) {
  CriticalScope lock(*CRITSECT);
  // Freed before the SECTORS check, so the result is empty rather than stale before Setup. It must
  // not be the queue that Sectors() returns, which this would empty.
  result.Free();
  if (!SECTORS) return;
  auto matches = [](std::string_view want, const std::string& have) {
    return IsBlank(want) || Trim(want) == have;
  };
  for (long i = 1; i <= SECTORS->Records(); ++i) {
    SECTORS->Get(i);
    std::string f = FieldText(*SECTORS, 1), it = FieldText(*SECTORS, 2),
                t = FieldText(*SECTORS, 3);
    // The item is compared in its stored, escaped form, so a filter for "a$b" has to be given as
    // "a$$$b".
    if (!matches(family, f) || !matches(item, it) || !matches(type, t)) continue;
    result.What(1).SetText(f);
    result.What(2).SetText(UnescapeDollars(it));
    result.What(3).SetText(t);
    result.Add();
  }
}

std::string SettingsStore::FileName() {
  CriticalScope lock(*CRITSECT);
  // The copy is made while the lock is still held, so a concurrent Setup cannot change the text
  // during it.
  return FILENAME;
}

int32_t SettingsStore::StorageType() {
  CriticalScope lock(*CRITSECT);
  return NVTYPE;
}

}  // namespace kit
