// What an event costs: one round trip between two runtime threads, and a
// post to a thread's own queue.  An accept loop spends this per event.
#include <benchmark/benchmark.h>

#include "runtime/core/event_queue.h"
#include "runtime/core/idle.h"
#include "runtime/core/runtime_thread.h"

namespace {

constexpr int kPing = 1, kQuit = 2;

void BM_RoundTripBetweenThreads(benchmark::State& state) {
  int echo = rt::Start([] {
    for (;;) {
      rt::Event e = rt::WaitEvent();
      if (e.event == kQuit) return;
      rt::PostEvent(e.fromThread, e);
    }
  });
  // The measuring side must be a runtime thread too: only those have queues.
  rt::Start([&] {
    for (auto _ : state) {
      rt::PostEvent(echo, rt::Event{kPing});
      benchmark::DoNotOptimize(rt::WaitEvent());
    }
    rt::PostEvent(echo, rt::Event{kQuit});
  });
  rt::WaitAllThreadsEnded();
}
BENCHMARK(BM_RoundTripBetweenThreads)->UseRealTime();

void BM_PostToOwnQueueAndTake(benchmark::State& state) {
  rt::Start([&] {
    for (auto _ : state) {
      rt::PostEvent(rt::Thread(), rt::Event{kPing});
      benchmark::DoNotOptimize(rt::WaitEvent());
    }
  });
  rt::WaitAllThreadsEnded();
}
BENCHMARK(BM_PostToOwnQueueAndTake)->UseRealTime();

// The scripted user asks this before every step.
void BM_IdleCheckWithTenWaitingThreads(benchmark::State& state) {
  int threads[10];
  for (int& t : threads) t = rt::Start([] { rt::WaitEvent(); });
  rt::WaitUntilIdle(std::chrono::seconds(10), std::chrono::milliseconds(0));
  for (auto _ : state) benchmark::DoNotOptimize(rt::IsIdleNow());
  for (int t : threads) rt::PostEvent(t, rt::Event{kQuit});
  rt::WaitAllThreadsEnded();
}
BENCHMARK(BM_IdleCheckWithTenWaitingThreads);

}  // namespace
