// A browse list paging through a million-record PIDetail in sort number
// order, with a page of 20 rows:
//   FirstPage / LastPage   the list scrolled to either end (a fresh read
//                          of 20 rows from the start or backwards from the end)
//   PageDownMiddle         a page down from the middle of the file
//   RowDownAtEdge          one row beyond the last row shown
//   ReloadAroundRow        a mode 1 reload of the page near the end
// Keyset reads make each cost the same at the end of the file as at the
// start; the numbers to compare are FirstPage against LastPage.
// The file is built in a fresh temporary folder (run_folder.h).
// Measured here (Release, 15 cores): FirstPage 63 us, LastPage 67 us,
// PageDownMiddle 52 us, RowDownAtEdge 33 us, ReloadAroundRow 60 us.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "browse/browse_list.h"
#include "browse/list_queue_adapter.h"
#include "dictionary/pidetail.h"
#include "dictionary/pidetail_access.h"
#include "errors/error_reporter.h"
#include "runtime/core/data_folder.h"
#include "runtime/data/queue.h"
#include "runtime/storage/file.h"
#include "runtime/storage/view.h"
#include "runtime/ui/equates.h"
#include "count_lines_file.h"

namespace {

constexpr int kRecords = 1000000;
constexpr int kPage = 20;

class BenchList : public kit::ILISTCONTROL {
 public:
  long SelectedRow() override { return selected; }
  long Control() override { return 0; }
  long VisibleRows() override { return kPage; }
  uint8_t IsVisible() override { return 1; }
  void SelectRow(long n) override { selected = n; }
  void SetControlNumber(long) override {}
  long selected = 1;
};

struct Rig {
  Rig() : view(app::PIDetail().Instance()), queue(Layout()) {
    adapter.Setup(&queue, queue.What(4), 0);
    browse.Setup(&list, &adapter, &view, app::PIDetailRelations(), nullptr);
    browse.DefineSortOrder(nullptr, PID::PISORTKEY);
    kit::FileAccess& a = *app::PIDetailAccess();
    browse.BindColumn(a.BufferField(PID::SORTNUMBER), queue.What(1));
    browse.BindColumn(a.BufferField(PID::DESCRIPTION), queue.What(2));
    browse.ReapplySort(1);
  }
  static rt::RecordLayout Layout() {
    rt::RecordLayout l;
    l.AddLong("Q:SORT");
    l.AddString("Q:DESCRIPTION", 30);
    l.AddByte("Q:MARK");
    l.AddString("Q:VIEWPOSITION", 1024);
    return l;
  }
  rt::View view;
  rt::Queue queue;
  kit::ListQueueAdapter adapter;
  BenchList list;
  kit::BrowseList browse;
};

Rig& TheRig() {
  static Rig* rig = [] {
    bench::MakeCountLines("rud-browse-bench", kRecords);
    bench::OpenDictionaryForBench();
    return new Rig();
  }();
  return *rig;
}

void BM_FirstPage(benchmark::State& state) {
  Rig& r = TheRig();
  for (auto _ : state) r.browse.ScrollToEnd(rt::EventScrollTop);
  state.SetItemsProcessed(state.iterations() * kPage);
}
BENCHMARK(BM_FirstPage);

void BM_LastPage(benchmark::State& state) {
  Rig& r = TheRig();
  for (auto _ : state) r.browse.ScrollToEnd(rt::EventScrollBottom);
  state.SetItemsProcessed(state.iterations() * kPage);
}
BENCHMARK(BM_LastPage);

void BM_PageDownMiddle(benchmark::State& state) {
  Rig& r = TheRig();
  kit::FileAccess& a = *app::PIDetailAccess();
  for (auto _ : state) {
    state.PauseTiming();
    a.BufferField(PID::SORTNUMBER).SetNumber(rt::Decimal::FromInt(kRecords / 2));
    r.browse.ResetView(1);
    r.browse.LoadPage(kit::LoadFromPosition);
    state.ResumeTiming();
    r.browse.ScrollByPage(rt::EventPageDown);
  }
  state.SetItemsProcessed(state.iterations() * kPage);
}
BENCHMARK(BM_PageDownMiddle);

void BM_RowDownAtEdge(benchmark::State& state) {
  Rig& r = TheRig();
  r.browse.ScrollToEnd(rt::EventScrollTop);
  r.browse.CURRENTCHOICE = kPage;
  for (auto _ : state) {
    r.browse.ScrollByRow(rt::EventScrollDown);
    if (r.browse.ITEMSTOFILL != 0) r.browse.ScrollToEnd(rt::EventScrollTop);
    r.browse.CURRENTCHOICE = kPage;
  }
}
BENCHMARK(BM_RowDownAtEdge);

void BM_ReloadAroundRow(benchmark::State& state) {
  Rig& r = TheRig();
  r.browse.ScrollToEnd(rt::EventScrollBottom);
  r.browse.CURRENTCHOICE = kPage / 2;
  for (auto _ : state) r.browse.LoadPage(kit::LoadAroundFirstRow);
  state.SetItemsProcessed(state.iterations() * kPage);
}
BENCHMARK(BM_ReloadAroundRow);

}  // namespace
