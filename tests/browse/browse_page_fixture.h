// A browse list over the parts file with a list control double: the
// display queue is a real queue behind the list's own adapter, and the
// control reports as many visible rows as the test says.
#pragma once

#include <string>
#include <vector>

#include "browse/browse_list.h"
#include "browse/list_queue_adapter.h"
#include "browse_fixture.h"
#include "data/station.h"
#include "runtime/data/queue.h"
#include "window/window_controller.h"

namespace kit::test {

class FakeList : public ILISTCONTROL {
 public:
  long SelectedRow() override { return selected; }
  long Control() override { return 0; }
  long VisibleRows() override { return visible; }
  uint8_t IsVisible() override { return shown; }
  void SelectRow(long n) override { selected = n; }
  void SetControlNumber(long) override {}

  long selected = 0;
  long visible = 10;
  uint8_t shown = 1;
};

inline rt::RecordLayout PartRowLayout() {
  rt::RecordLayout l;
  l.AddLong("Q:ID");
  l.AddString("Q:NAME", 20);
  l.AddByte("Q:MARK");
  l.AddString("Q:VIEWPOSITION", 1024);
  return l;
}

class BrowsePageTest : public PartTest {
 protected:
  void SetUp() override {
    PartTest::SetUp();
    window_.Setup();
  }
  void TearDown() override {
    browse_.Shutdown();
    window_.Shutdown();
    PartTest::TearDown();
  }

  // Sets the list up in the id order (and the name order as the second),
  // with the id and the name shown.
  void Open(int parts) {
    AddParts(parts);
    rows_.Setup(&queue_, queue_.What(4), 0);
    browse_.Setup(&list_, &rows_, view_.get(), links_.get(), &window_);
    browse_.DefineSortOrder(nullptr, kPartIdKey);
    browse_.DefineSortOrder(nullptr, kPartNameKey);
    browse_.SelectSortOrder(1);
    browse_.BindColumn(file_->Field(kPartId), queue_.What(1));
    browse_.BindColumn(file_->Field(kPartName), queue_.What(2));
  }

  // The ids on the page, top to bottom.
  std::vector<long> Page() {
    std::vector<long> ids;
    for (long i = 1; i <= queue_.Records(); ++i) {
      queue_.Get(i);
      ids.push_back(queue_.What(1).Number().ToInt());
    }
    if (browse_.CURRENTCHOICE > 0) queue_.Get(browse_.CURRENTCHOICE);
    return ids;
  }
  static std::vector<long> Range(long from, long to) {
    std::vector<long> v;
    for (long i = from; from <= to ? i <= to : i >= to; from <= to ? ++i : --i) v.push_back(i);
    return v;
  }
  // The id of the highlighted row.
  long Highlighted() {
    if (browse_.CURRENTCHOICE < 1) return 0;
    queue_.Get(browse_.CURRENTCHOICE);
    return queue_.What(1).Number().ToInt();
  }
  // Puts the view at the part with this id and loads from there.
  void LoadAt(long id) {
    file_->Field(kPartId).SetText(std::to_string(id));
    browse_.ResetView(1);
    browse_.LoadPage(LoadFromPosition);
  }
  // Another station adds a part.
  void AddPart(long id) {
    Station other;
    other.Run([&] {
      rt::File& f = decl_->Instance();
      ASSERT_EQ(f.Open(), 0) << rt::FileErrorTextNow();
      char name[8];
      std::snprintf(name, sizeof name, "N%03ld", id);
      Put(f, {{kPartId, std::to_string(id)}, {kPartGroup, "G0"}, {kPartNum, std::to_string(id)}, {kPartName, name}});
    });
  }
  // Another station renames the part.
  void Rename(long id, const std::string& name) {
    Station other;
    other.Run([&] {
      rt::File& f = decl_->Instance();
      ASSERT_EQ(f.Open(), 0) << rt::FileErrorTextNow();
      f.Field(kPartId).SetText(std::to_string(id));
      ASSERT_EQ(f.Get(kPartIdKey), 0);
      f.Field(kPartName).SetText(name);
      ASSERT_EQ(f.Put(), 0);
    });
  }
  // Another station deletes the part: a thread of its own with its own
  // instance of the file, so nothing of this station's file moves.
  void Delete(long id) {
    Station other;
    other.Run([&] {
      rt::File& f = decl_->Instance();
      ASSERT_EQ(f.Open(), 0) << rt::FileErrorTextNow();
      f.Field(kPartId).SetText(std::to_string(id));
      ASSERT_EQ(f.Get(kPartIdKey), 0);
      ASSERT_EQ(f.Delete(), 0);
    });
  }

  WindowController window_;
  FakeList list_;
  rt::Queue queue_{PartRowLayout()};
  ListQueueAdapter rows_;
  BrowseList browse_;
};

}  // namespace kit::test
