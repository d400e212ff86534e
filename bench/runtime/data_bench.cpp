// Costs of the data runtime's hot paths: number text, packed fields and
// queues the size of a whole-file browse.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "runtime/data/any_ref.h"
#include "runtime/data/decimal.h"
#include "runtime/data/queue.h"

namespace {

void BM_DecimalParseFormat(benchmark::State& state) {
  for (auto _ : state) {
    auto d = rt::Decimal::Parse("-12345.678");
    benchmark::DoNotOptimize(d->ToString());
  }
}
BENCHMARK(BM_DecimalParseFormat);

void BM_PackedWriteRead(benchmark::State& state) {
  rt::FieldDesc f;
  f.type = rt::FieldType::Decimal;
  f.size = 7;
  f.places = 3;
  // The buffer must hold as many bytes as f.size, since r writes the field straight into it.
  std::byte buf[7];
  rt::AnyRef r(buf, f);
  rt::Decimal v = *rt::Decimal::Parse("-1234567.891");
  for (auto _ : state) {
    r.SetNumber(v);
    benchmark::DoNotOptimize(r.Number());
  }
}
BENCHMARK(BM_PackedWriteRead);

rt::RecordLayout RowLayout() {
  rt::RecordLayout l;
  l.AddString("Q:SKU", 16);
  l.AddDecimal("Q:QTY", 7, 2);
  l.AddByte("Q:MARK");
  l.AddString("Q:VIEWPOSITION", 1024);
  return l;
}

// Fills only the record buffer; the caller adds the row. The multiplier scatters the SKUs, so rows
// arrive out of key order: i = 1 gives SKU7919, i = 13 gives SKU2944. They stay distinct while i
// is below 100003, a prime.
void FillBuffer(rt::Queue& q, long i) {
  q.What(1).SetText("SKU" + std::to_string((i * 7919) % 100003));
  q.What(2).SetNumber(rt::Decimal::FromInt(i % 97));
}

void BM_QueueAddSorted(benchmark::State& state) {
  const long n = state.range(0);
  for (auto _ : state) {
    // A new queue for each pass keeps the final size at n; its construction and destruction are
    // timed too.
    rt::Queue q(RowLayout());
    for (long i = 0; i < n; ++i) {
      FillBuffer(q, i);
      q.AddSorted({{1, false, true}});
    }
    benchmark::DoNotOptimize(q.Records());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_QueueAddSorted)->Arg(40)->Arg(20000);

void BM_QueueSort(benchmark::State& state) {
  const long n = state.range(0);
  rt::Queue q(RowLayout());
  for (long i = 0; i < n; ++i) {
    FillBuffer(q, i);
    q.Add();
  }
  bool flip = false;
  for (auto _ : state) {
    // Flipping the first key's flag keeps a pass from repeating the order just made. QTY has 97
    // values, so 20000 rows leave about 206 ties each for the SKU to settle.
    q.Sort({{2, flip}, {1, false, true}});
    flip = !flip;
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_QueueSort)->Arg(20000);

void BM_QueueGetByKey(benchmark::State& state) {
  rt::Queue q(RowLayout());
  for (long i = 0; i < 40; ++i) {
    FillBuffer(q, i);
    q.Add();
  }
  // The lookup takes its key from the buffer: SKU8832, the last row added.
  FillBuffer(q, 39);
  for (auto _ : state) benchmark::DoNotOptimize(q.GetByKey({{1, false, true}}));
}
BENCHMARK(BM_QueueGetByKey);

}  // namespace
