// What a window costs per event: the accept loop hands out one event and,
// before it waits again, builds a snapshot of its windows and sends what
// changed; here a list window like the inventory browse (16 rows of 10
// columns shown).
#include <benchmark/benchmark.h>

#include "runtime/core/runtime_thread.h"
#include "runtime/data/queue.h"
#include "runtime/ui/accept.h"
#include "runtime/ui/headless/headless_presenter.h"
#include "runtime/ui/windows.h"

namespace {

constexpr char kFormat[] =
    "68L(2)|FM~SKU~@s16@120L(2)|FM~Description~@s30@49R(4)|FM~Old On Hand~L(2)@n-_9.2@"
    "52R(9)|FM~New On Hand~L(2)@n-_9.2@31C|FM~Scan In~L(2)@s1@0L(2)~Part Number~@s16@"
    "0L(2)~Vendor~@s8@0L(12)~Department~L(2)@n_3@0L(12)~User Sort~L(2)@s3@"
    "12L(12)~USERDEF~L(2)@s3@";

rt::RecordLayout RowLayout() {
  rt::RecordLayout l;
  l.AddString("SKU", 16);
  l.AddString("DESCRIPTION", 30);
  l.AddDecimal("OLDONHAND", 7, 2);
  l.AddDecimal("NEWONHAND", 7, 2);
  l.AddString("SCANNED", 1);
  l.AddString("PARTNUMBER", 16);
  l.AddString("VENDOR", 8);
  l.AddShort("DEPARTMENT");
  l.AddLong("SORTNUMBER");
  l.AddString("USERDEF", 3);
  return l;
}

// changeRow: every event moves the highlight, so the list differs each time.
void RunEvents(benchmark::State& state, bool changeRow) {
  auto screen = rt::HeadlessPresenter::Install();
  rt::Queue rows(RowLayout());
  for (int i = 1; i <= 16; ++i) {
    rows.What(1).SetText("SKU" + std::to_string(i));
    rows.What(2).SetText("Item number " + std::to_string(i));
    rows.What(3).SetText(std::to_string(i * 3) + ".25");
    rows.What(4).SetText(std::to_string(i * 2) + ".5");
    rows.Add();
  }
  rt::Start([&] {
    rt::WindowDef def = rt::WindowDef::Window("Physical Inventory Listing", {0, 0, 349, 235});
    def.Add(rt::ControlDef::List(1, "?BROWSE:1", {8, 20, 332, 170}, kFormat)).Rows(&rows).Immediate();
    int w = rt::Open(def);
    rt::AcceptLoop loop(w);
    long n = 0;
    for (auto _ : state) {
      rt::Post(0x500, 1);
      while (loop.Next() && rt::CurrentEvent() != 0x500) loop.Done(0);
      if (changeRow) rt::SetProp(1, rt::PropSelected, ++n % 16 + 1);
      loop.Done(1);
      rt::FlushScreen();  // what the loop does before it waits
    }
    rt::Close(w);
  });
  rt::WaitAllThreadsEnded();
  rt::SetPresenter(nullptr);
}

void BM_EventOnAnUnchangedWindow(benchmark::State& state) { RunEvents(state, false); }
void BM_EventThatMovesTheHighlight(benchmark::State& state) { RunEvents(state, true); }

BENCHMARK(BM_EventOnAnUnchangedWindow);
BENCHMARK(BM_EventThatMovesTheHighlight);

}  // namespace
