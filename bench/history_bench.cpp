// The count history against what it is measured by:
//   Save/entry, Save/plain    one line rewritten through its relation object
//                             with its transaction, with the history entry
//                             PIDetailRelations writes, and through a plain
//                             relation object on a copy of the file that has
//                             no history; timed in turn, save by save, so
//                             the ratio holds on a busy machine (ratio)
//   Page/newest, Page/oldest  a page of 20 entries in the Count History
//                             window's order (newest first) at its start and
//                             at its end, at 1M entries
//   HistoryCsv, ExportCsv     `history` of 1M entries, and `export` of 1M
//                             lines, each to nowhere (entries or lines a
//                             second)
// SQLite by default; under tools/with-postgres (RUD_TEST_DATABASE set) on
// the server.  The goals: Save ratio at most 1.3; Page/oldest as
// Page/newest; HistoryCsv at ExportCsv's rate.
// Measured here (Release, SQLite, 15 shared cores at load 12-30, 100k lines
// and 100k entries; the 1M fill did not finish in the time there was):
// Save 136 us with its entry beside 61 us without (2.2x: the history is a
// database of its own, so a save makes two commits; the goal of 1.3x is
// not met on SQLite); Page/oldest 29.5 us beside Page/newest 33.6 us
// (0.88x); HistoryCsv 797k entries/s beside ExportCsv 862k lines/s (0.92).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "app/tools/count_data.h"
#include "app/tools/history_command.h"
#include "count_lines_file.h"
#include "data/file_access.h"
#include "data/relation_links.h"
#include "data/transaction.h"
#include "dictionary/count_history_access.h"
#include "dictionary/pidetail.h"
#include "dictionary/pidetail_access.h"
#include "runtime/core/system.h"
#include "runtime/storage/bulk_load.h"
#include "runtime/storage/database.h"
#include "runtime/storage/file.h"
#include "runtime/storage/view.h"

namespace {

constexpr int kLines = 1000000;
constexpr int kEntries = 1000000;

// RUD_HISTORY_BENCH_SIZE=N: N lines and N entries in place of a million
// (a quick look, or a profile of the save alone).
int Size(int otherwise) {
  const char* n = std::getenv("RUD_HISTORY_BENCH_SIZE");
  return n && std::atoi(n) > 0 ? std::atoi(n) : otherwise;
}
int Lines() { return Size(kLines); }
int Entries() { return Size(kEntries); }
constexpr int kPage = 20;

class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// A copy of PIDetail under another name, with a plain FileAccess and
// RelationLinks: the save without a history to write.
struct PlainLines {
  rt::FileDecl decl{"PlainLines", "PLN", "PLAINLINES", app::PIDetail().Layout()};
  kit::FileAccess access;
  kit::RelationLinks links;
  PlainLines() {
    for (int k = 1; k <= app::PIDetail().KeyCount(); ++k) decl.AddKey(*app::PIDetail().Key(k));
  }
  void Open(kit::ErrorReporter* errors) {
    rt::File& f = decl.Instance();
    f.Create();
    f.Open(0x42);
    rt::Logout(10, {&f});
    for (int i = 1; i <= 1000; ++i) {
      f.Clear();
      f.Field(PID::SORTNUMBER).SetNumber(rt::Decimal::FromInt(i));
      f.Field(PID::SKU).SetText("SKU-" + std::to_string(i));
      f.Add();
    }
    rt::Commit();
    f.Close();
    access.BUFFER = kit::RecordRef{f.Record(), &decl.Layout(), f.RecordSize()};
    access.FILENAMEVALUE = "PlainLines";
    access.ERRORS = errors;
    access.FILE = &f;
    access.Prepare();
    access.Setup(&f, errors);
    for (int k = 1; k <= decl.KeyCount(); ++k) access.DeclareKey(k, decl.Key(k)->label, 0);
    links.Setup(&access, true);
    access.OpenFile();
  }
};

kit::ErrorReporter& Errors() {
  static kit::ThreadErrorStatus status;
  static kit::ErrorReporter reporter;
  static bool ready = [] {
    reporter.Setup(&status);
    reporter.EnterProcedure("Bench");
    return true;
  }();
  (void)ready;
  return reporter;
}

// The count lines and their history, made on first use.
void Ready() {
  static bool ready = [] {
    if (const char* d = std::getenv("RUD_TEST_DATABASE")) rt::UseDatabase(d);
    bench::MakeCountLines("rud-history-bench", Lines(),
                          [](rt::File& f, int) { f.Field(PID::NEWONHAND).SetText("12.50"); });
    // The history: as a million saves would leave it, loaded in one go
    // (written entry by entry, a million take longer than a run may).
    rt::File& h = app::CountHistory().Instance();
    h.Create();
    std::unique_ptr<rt::BulkLoad> load;
    if (rt::BulkLoad::Start(h, &load) != 0) std::abort();
    const std::string station = rt::HostName(), user = rt::LoginName();
    const int64_t start = rt::UtcMilliseconds() - int64_t{Entries()} * 1000;
    for (int i = 1; i <= Entries(); ++i) {
      app::HistoryEntry e;
      e.sequence = i;
      e.time = rt::IsoUtc(start + int64_t{i} * 1000);
      e.station = station;
      e.user = user;
      e.action = i % 3 == 0 ? app::kHistoryEdit : app::kHistoryScan;
      e.sortNumber = static_cast<int32_t>(int64_t{i} * 7919 % Lines()) + 1;
      e.sku = "SKU-" + std::to_string(int64_t{e.sortNumber} * 7919 % Lines());
      e.oldOnHand = rt::Decimal::FromInt(i % 50);
      e.newOnHand = rt::Decimal::FromInt(i % 50 + 1);
      e.change = "SKU-1 +1";
      e.lineBefore = i;
      e.lineAfter = i + 1;
      h.Clear();
      app::PutHistoryEntry(h, e);
      if (load->Add() != 0) std::abort();
    }
    if (load->Finish() != 0) std::abort();
    load.reset();
    Errors();
    bench::OpenDictionaryForBench();
    app::PIDetailRelations()->OpenAll(false);
    return true;
  }();
  (void)ready;
}

PlainLines& Plain() {
  static PlainLines* p = [] {
    Ready();
    auto* lines = new PlainLines;
    lines->Open(&Errors());
    return lines;
  }();
  return *p;
}

void Position(kit::FileAccess& a, kit::RelationLinks& links, int sort) {
  a.BufferField(PID::SORTNUMBER).SetNumber(rt::Decimal::FromInt(sort));
  a.GetByKey(PID::PISORTKEY);
  links.RememberLinks();
}

void BM_Save(benchmark::State& state) {
  Ready();
  PlainLines& plain = Plain();
  app::PIDetailFileAccess& a = *app::PIDetailAccess();
  app::PIDetailRelationLinks& links = *app::PIDetailRelations();
  Position(a, links, Lines() / 2);
  Position(plain.access, plain.links, 500);
  using Clock = std::chrono::steady_clock;
  double entry = 0, bare = 0;
  int64_t n = 0;
  for (auto _ : state) {
    ++n;
    auto t0 = Clock::now();
    a.BufferField(PID::NEWONHAND).SetNumber(rt::Decimal::FromInt(n % 1000));
    if (links.UpdateWithChildren(false) != kit::SevBenign) state.SkipWithError("save with entry failed");
    auto t1 = Clock::now();
    plain.access.BufferField(PID::NEWONHAND).SetNumber(rt::Decimal::FromInt(n % 1000));
    if (plain.links.UpdateWithChildren(false) != kit::SevBenign) state.SkipWithError("plain save failed");
    auto t2 = Clock::now();
    entry += std::chrono::duration<double, std::micro>(t1 - t0).count();
    bare += std::chrono::duration<double, std::micro>(t2 - t1).count();
  }
  state.counters["entry_us"] = entry / static_cast<double>(n);
  state.counters["plain_us"] = bare / static_cast<double>(n);
  state.counters["ratio"] = bare > 0 ? entry / bare : 0;
}
BENCHMARK(BM_Save)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// A page of the window's list: the view in its order, from the newest
// entry (the list's first page) or back from the oldest (its last).
void BM_Page(benchmark::State& state) {
  Ready();
  const bool oldest = state.range(0) != 0;
  rt::File& h = app::CountHistory().Instance();
  rt::View view(h);
  view.SetOrder("-HIS:SEQUENCE");
  view.Open();
  for (auto _ : state) {
    view.Set();
    for (int i = 0; i < kPage; ++i) {
      if ((oldest ? view.Previous() : view.Next()) != 0) state.SkipWithError("no page");
    }
  }
  state.SetItemsProcessed(state.iterations() * kPage);
}
BENCHMARK(BM_Page)->ArgName("oldest")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_HistoryCsv(benchmark::State& state) {
  Ready();
  NullBuffer nothing;
  std::ostream out(&nothing);
  int64_t n = 0;
  for (auto _ : state) {
    std::string error;
    n = app::tools::WriteHistoryCsv(*app::CountHistoryAccess(), {}, out, &error);
    if (n < 0) state.SkipWithError(error.c_str());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_HistoryCsv)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_ExportCsv(benchmark::State& state) {
  Ready();
  NullBuffer nothing;
  std::ostream out(&nothing);
  int64_t n = 0;
  for (auto _ : state) {
    std::string error;
    n = app::tools::ExportCsv(*app::PIDetailAccess(), out, &error);
    if (n < 0) state.SkipWithError(error.c_str());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ExportCsv)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
