// Expression costs that a view pays: parsing a filter once, and evaluating
// the compiled filter once per record read.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "runtime/data/expr/evaluator.h"
#include "runtime/data/expr/regex.h"
#include "runtime/data/record_layout.h"

namespace {

// The doubled quote stands for one, so the literal is O'BRIEN.
const char* kFilter = "UPPER(PID:SKU) = 'O''BRIEN' AND PID:DEPARTMENT >= 10 AND (C > 1)";

// The bindings receive the addresses of buffer and c, so a Record must not be moved, nor buffer
// resized, once constructed.
struct Record {
  rt::RecordLayout layout;
  std::vector<std::byte> buffer;
  int32_t c = 2;
  rt::Bindings bindings;

  Record() {
    layout.AddString("PID:SKU", 20);
    layout.AddLong("PID:DEPARTMENT");
    buffer.resize(layout.Size());
    bindings.BindGroup(layout, buffer.data());
    bindings.Bind("C", rt::AnyRef(&c, rt::FieldDesc{"", rt::FieldType::Long, 0, 4, 0}));
  }
  // Odd i gives the matching SKU and i % 20 the department; with c at 2 the filter passes for 11,
  // 13, 15, 17 and 19 of every 20 records.
  void Fill(int i) {
    rt::AnyRef::InRecord(buffer.data(), *layout.Field(1)).Set(rt::Value(i % 2 ? "o'brien" : "smith"));
    rt::AnyRef::InRecord(buffer.data(), *layout.Field(2)).Set(rt::Value::Int(i % 20));
  }
};

void BM_ParseFilter(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(rt::ParseExpression(kFilter));
}
BENCHMARK(BM_ParseFilter);

void BM_CompiledFilterPerRecord(benchmark::State& state) {
  Record r;
  rt::CompiledExpr filter;
  filter.Compile(kFilter, r.bindings);
  int i = 0;
  for (auto _ : state) {
    // Refilling is inside the timed loop, so its two field writes count too.
    r.Fill(++i);
    benchmark::DoNotOptimize(filter.Test());
  }
}
BENCHMARK(BM_CompiledFilterPerRecord);

void BM_EvaluateText(benchmark::State& state) {
  Record r;
  // Department 1 is below 10, so the filter is false here despite the matching SKU.
  r.Fill(1);
  for (auto _ : state) benchmark::DoNotOptimize(rt::Evaluate(kFilter, r.bindings));
}
BENCHMARK(BM_EvaluateText);

void BM_RegexSearchLongText(benchmark::State& state) {
  std::string text(static_cast<size_t>(state.range(0)), 'x');
  // The only SQL sits at the very end, so the search must cross all the x's; 2047 makes 2052
  // bytes.
  text += " SQL(";
  for (auto _ : state) benchmark::DoNotOptimize(rt::RegexSearch("[ |(|~|]SQL *(", text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_RegexSearchLongText)->Arg(2047)->Arg(1 << 16);

}  // namespace
