/*
 * Checks the settings store against a scratch data folder: windows saved and restored, single
 * entries, lists, sector names, and the registry and no-storage modes. A fake window holds its
 * properties in a map and records each write, so a restore can be judged by its result and by the
 * order of its steps. The fixture sets the store up on an empty folder before each test. The tests
 * that look for the sector list in the file call Shutdown first, then read it.
 */
#include "settings/settings_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "runtime/core/data_folder.h"
#include "runtime/ini/ini_file.h"
#include "runtime/ini/registry.h"

namespace kit {
namespace {

namespace fs = std::filesystem;

// A window as the store sees it: its position, size and state properties.
class FakeWindow : public WindowProperties {
 public:
  // A property that was never set reads as empty text, and the lookup adds it to the map; sets is
  // untouched by reads.
  std::string Get(int property) override { return props[property]; }
  void Set(int property, const std::string& value) override {
    props[property] = value;
    sets.push_back(property);
  }
  // A normal, resizable window at 10,20 sized 300 by 200, neither iconized (0x7C69) nor maximised
  // (0x7C6F).
  std::map<int, std::string> props = {{0x7C02, "10"}, {0x7C03, "20"},  {0x7C04, "300"},
                                      {0x7C05, "200"}, {0x7C1A, "1"}, {0x7C69, "0"},
                                      {0x7C6F, "0"}};
  // Property numbers in the order they were written, repeats included; an empty list proves that a
  // restore left the window alone.
  std::vector<int> sets;
};

class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder carries the test's name, so tests do not share files, and clearing it first drops
    // what an interrupted run left behind.
    dir = fs::temp_directory_path() /
          ("rud-settings-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The store gets a bare file name, so the data folder must be in place before Setup for the
    // file to land in dir.
    rt::SetDataFolder(dir.string());
    rt::SetRegistryFile((dir / "registry.ini").string());
    store.Setup("Zimbrot.INI", StorageFile, 0);
  }
  void TearDown() override {
    // Shutdown writes the sector entries, so it runs while the data folder still points at dir.
    // Some tests have already shut the store down, so a second call must do no harm.
    store.Shutdown();
    rt::SetDataFolder("");
    fs::remove_all(dir);
  }
  std::string File() {
    std::ifstream in(dir / "Zimbrot.INI");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The default "<absent>" tells a missing entry apart from the values these tests save.
  std::string Ini(const char* section, const char* entry) {
    return rt::GetIni(section, entry, "<absent>", "Zimbrot.INI");
  }
  fs::path dir;
  SettingsStore store;
};

TEST_F(SettingsStoreTest, FirstRunLeavesWindowsAloneAndWritesTheSectorCount) {
  FakeWindow w;
  store.RestoreWindow("STDBrowse", w);
  EXPECT_TRUE(w.sets.empty());
  store.Shutdown();
  EXPECT_EQ(Ini("__Dont_Touch_Me__", "Sectors"), "0");
}

TEST_F(SettingsStoreTest, WindowStatesRoundTrip) {
  struct Case {
    const char* name;
    const char* maximize;
    const char* iconize;
    const char* resize;
    const char* xpos;
    const char* width;
  };
  // The position is saved when the window is neither maximised nor iconized, and the size only if
  // it is resizable too. The fixed frame therefore keeps XPos 10 but has no Width.
  const Case cases[] = {
      {"normal", "0", "0", "1", "10", "300"},
      {"maximised", "1", "0", "1", "<absent>", "<absent>"},
      {"minimised", "0", "1", "1", "<absent>", "<absent>"},
      {"fixed frame", "0", "0", "", "10", "<absent>"},
  };
  for (const Case& c : cases) {
    FakeWindow closing;
    closing.props[0x7C6F] = c.maximize;
    closing.props[0x7C69] = c.iconize;
    closing.props[0x7C1A] = c.resize;
    store.SaveWindow(c.name, closing);
    EXPECT_EQ(Ini(c.name, "XPos"), c.xpos) << c.name;
    EXPECT_EQ(Ini(c.name, "Width"), c.width) << c.name;
    EXPECT_EQ(Ini(c.name, "Maximize"), std::string(c.maximize) == "1" ? "Yes" : "No") << c.name;

    // Starts from 1, 2, 3, 4 so that a restored value cannot be mistaken for an old one: a width
    // of 300 came from the file, and 3 means the fixed frame kept its own.
    FakeWindow opening;
    opening.props = {{0x7C02, "1"}, {0x7C03, "2"}, {0x7C04, "3"}, {0x7C05, "4"},
                     {0x7C1A, c.resize}, {0x7C69, "0"}, {0x7C6F, "0"}};
    store.RestoreWindow(c.name, opening);
    EXPECT_EQ(opening.props[0x7C6F], c.maximize) << c.name;
    EXPECT_EQ(opening.props[0x7C69], c.iconize) << c.name;
    if (std::string(c.xpos) != "<absent>") {
      EXPECT_EQ(opening.props[0x7C02], "10") << c.name;
      EXPECT_EQ(opening.props[0x7C04], *c.resize ? "300" : "3") << c.name;
    }
  }
}

// The entries go into the section in their order, each with its own
// value; a restore takes a maximised window out of maximised before it
// moves it, and maximises only after the size is set.
TEST_F(SettingsStoreTest, EntriesKeepTheirOrderAndRestoreUnmaximisesFirst) {
  FakeWindow closing;
  store.SaveWindow("STDBrowse", closing);
  EXPECT_NE(File().find("[STDBrowse]\nMaximize=No\nMinimize=No\nXPos=10\nYPos=20\nWidth=300\nHeight=200\n"),
            std::string::npos)
      << File();

  // The file says Maximize=No, so 0x7C6F is written first, then position and size, then 0x7C69.
  FakeWindow maximised;
  maximised.props[0x7C6F] = "1";
  store.RestoreWindow("STDBrowse", maximised);
  EXPECT_EQ(maximised.sets, (std::vector<int>{0x7C6F, 0x7C02, 0x7C03, 0x7C04, 0x7C05, 0x7C69}));
  EXPECT_EQ(maximised.props[0x7C6F], "0");
  EXPECT_EQ(maximised.props[0x7C03], "20");
  EXPECT_EQ(maximised.props[0x7C05], "200");

  // Only Maximize changes; the position and size saved above stay in the file. That is why 0x7C6F
  // now follows the four position and size writes instead of leading them.
  rt::PutIni("STDBrowse", "Maximize", "Yes", "Zimbrot.INI");
  FakeWindow normal;
  store.RestoreWindow("STDBrowse", normal);
  EXPECT_EQ(normal.sets, (std::vector<int>{0x7C02, 0x7C03, 0x7C04, 0x7C05, 0x7C6F, 0x7C69}));
  EXPECT_EQ(normal.props[0x7C6F], "1");
}

// "maybe" is neither Yes nor No, so the restore gives up before it uses the valid XPos of 99.
TEST_F(SettingsStoreTest, AnUnreadableMaximizeEntryDisablesRestoring) {
  rt::PutIni("Main", "Maximize", "maybe", "Zimbrot.INI");
  rt::PutIni("Main", "XPos", "99", "Zimbrot.INI");
  FakeWindow w;
  store.RestoreWindow("Main", w);
  EXPECT_TRUE(w.sets.empty());
}

TEST_F(SettingsStoreTest, AGarbledFileStillLetsWindowsOpen) {
  // Control characters, an entry outside a section, an unclosed section header and an entry
  // without an equals sign.
  std::ofstream(dir / "Zimbrot.INI") << "\x01\x02 garbage [[[\nXPos=\n[Main\nMaximize\n";
  FakeWindow w;
  store.RestoreWindow("Main", w);
  EXPECT_TRUE(w.sets.empty());
}

TEST_F(SettingsStoreTest, ReadsFallBackAsDocumented) {
  EXPECT_EQ(store.ReadOrEmpty("S", "absent"), "");
  EXPECT_EQ(store.ReadRequired("S", "absent"), "---Unknown---");
  store.Write("S", "List", "a,bb,,d");
  EXPECT_EQ(store.ReadListField("S", "List", 1), "a");
  EXPECT_EQ(store.ReadListField("S", "List", 2), "bb");
  // The empty item between two commas keeps its place, so "d" is field 4 and not 3.
  EXPECT_EQ(store.ReadListField("S", "List", 3), "");
  EXPECT_EQ(store.ReadListField("S", "List", 4), "d");
  EXPECT_EQ(store.ReadListField("S", "List", 5), "a");  // past the end: from the front

  rt::RecordLayout layout;
  layout.AddLong("N");
  std::vector<std::byte> record(layout.Size());
  // n refers to the record's single field. An absent entry must leave its 42 in place, while a
  // stored "7" replaces it.
  rt::AnyRef n = rt::WhatField(record.data(), layout, 1);
  n.SetNumber(rt::Decimal::FromInt(42));
  store.ReadInto("S", "absent", n);
  EXPECT_EQ(n.Text(), "42");
  store.Write("S", "N", "7");
  store.ReadInto("S", "N", n);
  EXPECT_EQ(n.Text(), "7");
}

// Every item survives the name: empty, all dollars, dollars at either end.
TEST_F(SettingsStoreTest, EveryItemRoundTripsThroughTheSectorName) {
  for (const char* item : {"", "$", "$$", "a$", "$a", "a$b", "$$$", "plain"}) {
    SCOPED_TRACE(std::string("item \"") + item + "\"");
    // An empty type puts the separator at the very end of the name, where it could be confused
    // with the item's own dollars.
    for (const char* type : {"T", ""}) {
      std::string name = store.MakeSectorName("F", item, type);
      std::string f, i, t;
      store.SplitSectorName(name, f, i, t);
      EXPECT_EQ(f, "F") << name;
      // Splitting hands the item back still escaped; unescaping is a separate step for the caller.
      EXPECT_EQ(i, store.EscapeDollars(item)) << name;
      EXPECT_EQ(store.UnescapeDollars(i), item) << name;
      EXPECT_EQ(t, type) << name;
    }
  }
}

TEST_F(SettingsStoreTest, SectorsEscapeDollarsAndPersist) {
  // The item "a$" is escaped to "a$$$"; one dollar joins the file to it and two join it to the
  // type, which makes five in a row before the T.
  EXPECT_EQ(store.MakeSectorName("F", "a$", "T"), "F$a$$$$$T");
  std::string f, i, t;
  store.SplitSectorName("F$a$$$$$T", f, i, t);
  EXPECT_EQ(f, "F");
  EXPECT_EQ(i, "a$$$");
  EXPECT_EQ(t, "T");
  store.RegisterSector("F$a$$$$$T");
  // Registering the same name again adds no record, so three calls leave two sectors.
  store.RegisterSector("F$a$$$$$T");
  store.RegisterSector("A$b$$U");
  EXPECT_EQ(store.Sectors()->Records(), 2);
  rt::Queue found(SettingsStore::SectorLayout());
  // Empty item and type match any sector of file F, and the item comes back unescaped.
  store.ListSectors("F", "", "", found);
  ASSERT_EQ(found.Records(), 1);
  found.Get(1);
  EXPECT_EQ(rt::CompareText(found.What(2).Text(), "a$", false), 0);
  store.Shutdown();
  EXPECT_EQ(Ini("__Dont_Touch_Me__", "Sectors"), "2");
  // A was registered last but is written as the first sector, so the numbering does not follow the
  // order of registration.
  EXPECT_EQ(Ini("__Dont_Touch_Me__", "Sectors_1"), "A,b,U");
  SettingsStore again;
  again.Setup("Zimbrot.INI", StorageFile, 0);
  EXPECT_EQ(again.Sectors()->Records(), 2);
  again.Shutdown();
}

TEST_F(SettingsStoreTest, RegistryStorageDeletesOnEmptyValues) {
  SettingsStore reg;
  reg.Setup("Software\\RUD", StorageRegistry, static_cast<int32_t>(rt::RegCurrentUser));
  reg.Write("Main", "XPos", "12");
  EXPECT_EQ(rt::GetReg(rt::RegCurrentUser, "Software\\RUD\\Main", "XPos"), "12");
  EXPECT_EQ(reg.ReadRaw("Main", "XPos", "d", ""), "12");
  // An empty value removes the registry entry, so the next read falls back to the default "d".
  reg.Write("Main", "XPos", "");
  EXPECT_EQ(reg.ReadRaw("Main", "XPos", "d", ""), "d");
  reg.Shutdown();
  SettingsStore none;
  none.Setup("", StorageNone, 0);
  none.Write("Main", "XPos", "12");
  // Without storage the write is dropped, and the read gives empty text rather than the caller's
  // default.
  EXPECT_EQ(none.ReadRaw("Main", "XPos", "d", ""), "");
  none.Shutdown();
}

}  // namespace
}  // namespace kit
