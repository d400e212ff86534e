// SettingsStore: named values in sections, kept in a settings file, in the
// registry store, or nowhere.  On top of single values it stores
// comma-separated lists, whole queues as counted entries, a bookkeeping
// list of "sectors", and the position, size and state of a window.
//
// One instance (AppSettings) serves all threads; every operation holds
// CRITSECT, which is re-entrant.  Nothing is cached here: every read goes
// to the storage and every write reaches it at once.  Storage errors are
// not reported: a window whose settings cannot be read opens where its
// definition puts it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/data/any_ref.h"
#include "runtime/data/queue.h"
#include "settings/window_state.h"
#include "window/sync/critical_section_lock.h"

namespace kit {

enum SettingsStorage : int32_t {
  StorageFile = 0,
  StorageRegistry = 1,
  StorageNone = 2,
};

class SettingsStore {
 public:
  static constexpr const char* kBookkeeping = "__Dont_Touch_Me__";
  static constexpr const char* kUnknown = "---Unknown---";
  static constexpr int kSectorPart = 99;

  SettingsStore();
  virtual ~SettingsStore();

  // Virtual operations, in slot order.
  virtual void Dispose();
  virtual std::string ReadRaw(std::string_view section, std::string_view entry,
                              std::string_view defaultValue, std::string_view file);
  virtual void WriteRaw(std::string_view section, std::string_view entry,
                        std::string_view value, std::string_view file);
  virtual void OnSetup();
  virtual void BeforeShutdown();

  void Setup(std::string_view fileName, int32_t nvType, int32_t extra);
  void Shutdown();

  void Write(std::string_view section, std::string_view entry, std::string_view value);
  void RemoveEntry(std::string_view section, std::string_view entry);
  std::string ReadOrEmpty(std::string_view section, std::string_view entry);
  void ReadInto(std::string_view section, std::string_view entry, rt::AnyRef variable);
  std::string ReadRequired(std::string_view section, std::string_view entry);
  std::string ReadListField(std::string_view section, std::string_view entry, int n);

  // Queues as counted entries: prefix holds the row count, prefix_1 ...
  // hold the rows, each the fields f1..f4 (0 = not given) joined by ",".
  void SaveQueue(std::string_view section, std::string_view prefix, rt::Queue& queue, int f1,
                 int f2 = 0, int f3 = 0, int f4 = 0);
  void LoadQueue(std::string_view section, std::string_view prefix, rt::Queue& queue, int f1,
                 int f2 = 0, int f3 = 0, int f4 = 0);

  void SaveWindow(std::string_view section, WindowProperties& window);
  void RestoreWindow(std::string_view section, WindowProperties& window);
  void SaveWindowState(std::string_view section, const WindowState& state);
  void LoadWindowState(std::string_view section, WindowState& state);

  std::string MakeSectorName(std::string_view family, std::string_view item,
                             std::string_view type);
  void SplitSectorName(std::string_view sector, std::string& family, std::string& item,
                       std::string& type);
  void RegisterSector(std::string_view sector);
  // Fills result (a queue of the sector layout, see SectorLayout) with the
  // matching sectors; a blank argument matches anything.  Items come back
  // unescaped.
  void ListSectors(std::string_view family, std::string_view item, std::string_view type,
                   rt::Queue& result);
  static const rt::RecordLayout& SectorLayout();

  static std::string EscapeDollars(std::string_view text);
  static std::string UnescapeDollars(std::string_view text);

  std::string FileName();
  int32_t StorageType();
  rt::Queue* Sectors() { return SECTORS.get(); }

 private:
  std::string KeyPath(std::string_view section) const;
  uint32_t RegistryRoot() const;

  std::string FILENAME;  // the settings file, or the registry key prefix
  std::unique_ptr<rt::Queue> SECTORS;  // known sectors, sorted, without duplicates
  int32_t NVTYPE = StorageFile;  // storage: 0 settings file, 1 registry, 2 none
  int32_t EXTRADATA = 0;  // registry root key; 0 the classes root
  std::unique_ptr<CriticalSectionLock> CRITSECT;  // serialises every operation; re-entrant
};

}  // namespace kit
