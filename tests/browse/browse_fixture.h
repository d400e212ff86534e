// What the browse tests share: a real keyed file of parts in a temporary
// data folder, its access and relation objects registered on the thread,
// and a view over it.
//
// Part: a unique id, a group with a number that sorts descending inside
// it, and a case-insensitive name.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "data/data_fixture.h"
#include "data/relation_links.h"
#include "runtime/storage/view.h"

namespace kit::test {

enum PartField { kPartId = 1, kPartGroup, kPartNum, kPartName };
enum PartKey { kPartIdKey = 1, kPartGroupKey, kPartNameKey };

inline std::unique_ptr<rt::FileDecl> PartDecl() {
  rt::RecordLayout l;
  l.AddLong("PRT:ID");
  l.AddString("PRT:GROUP", 8);
  l.AddLong("PRT:NUM");
  l.AddString("PRT:NAME", 20);
  auto d = std::make_unique<rt::FileDecl>("Part", "PRT", "PARTS", std::move(l));
  d->AddKey({"PRT:IDKEY", {{kPartId, true}}, false, false, true});
  d->AddKey({"PRT:GROUPKEY", {{kPartGroup, true}, {kPartNum, false}}, false, true, false});
  d->AddKey({"PRT:NAMEKEY", {{kPartName, true}}, true, true, false});
  return d;
}

class PartTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    decl_ = PartDecl();
    file_ = &Ready(*decl_);
    access_ = &Make(*decl_);
    file_->Close();  // the access object opens it when it is claimed
    links_ = std::make_unique<RelationLinks>();
    links_->Setup(access_, false);
    view_ = std::make_unique<rt::View>(*file_);
  }
  void TearDown() override {
    view_.reset();
    links_->Shutdown();
    links_.reset();
    DataTest::TearDown();
  }

  // Adds parts 1..n: id i, group "G" + (i-1)/10, number i, name "N" + i
  // with three digits.  The file is opened for the writes and closed again
  // when it was closed.
  void AddParts(int n, int first = 1) {
    bool wasOpen = file_->IsOpen();
    if (!wasOpen) {
      ASSERT_EQ(file_->Open(), 0);
    }
    std::vector<std::byte> keep(file_->Record(), file_->Record() + file_->RecordSize());
    for (int i = first; i < first + n; ++i) {
      char name[8];
      std::snprintf(name, sizeof name, "N%03d", i);
      Put(*file_, {{kPartId, std::to_string(i)},
                   {kPartGroup, "G" + std::to_string((i - 1) / 10)},
                   {kPartNum, std::to_string(i)},
                   {kPartName, name}});
    }
    std::copy(keep.begin(), keep.end(), file_->Record());
    if (!wasOpen) file_->Close();
  }

  long Id() { return file_->Field(kPartId).Number().ToInt(); }

  std::unique_ptr<rt::FileDecl> decl_;
  rt::File* file_ = nullptr;
  FileAccess* access_ = nullptr;
  std::unique_ptr<RelationLinks> links_;
  std::unique_ptr<rt::View> view_;
};

}  // namespace kit::test
