// GetIni on a settings file of 200 entries: the usual case (parsed file
// cached, nothing changed), right after a write by this process, and after
// another program replaced the file (cache miss, full re-read); and PutIni
// itself.  The reads after a change time only the read, by hand, over a
// fixed number of rounds: pausing the clock around each write (an fsync)
// made the library run hundreds of thousands of rounds to collect enough
// read time, minutes per repetition.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/ini/ini_file.h"

namespace {

class SettingsFile {
 public:
  SettingsFile() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "rud-ini-bench-XXXXXX").string();
    dir_ = mkdtemp(tmpl.data());
    path_ = dir_ + "/bench.ini";
    std::ofstream out(path_);
    for (int s = 0; s < 20; ++s) {
      out << "; section " << s << "\n[Section" << s << "]\n";
      for (int e = 0; e < 10; ++e) out << "Entry" << e << "=value " << s << "." << e << "\n";
      out << "\n";
    }
  }
  ~SettingsFile() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string dir_;
  std::string path_;
};

void BM_GetIniCached(benchmark::State& state) {
  SettingsFile file;
  rt::GetIni("Section0", "Entry0", "", file.path());
  for (auto _ : state) {
    benchmark::DoNotOptimize(rt::GetIni("Section19", "Entry9", "", file.path()));
  }
}
BENCHMARK(BM_GetIniCached);

// Times `read` alone after each `change`, which the clock does not see.
template <class Change, class Read>
void TimeReadAfter(benchmark::State& state, Change change, Read read) {
  for (auto _ : state) {
    change();
    auto start = std::chrono::steady_clock::now();
    read();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

// A write keeps the parsed file: the next read is served without re-reading.
void BM_GetIniAfterPutIni(benchmark::State& state) {
  SettingsFile file;
  int i = 0;
  TimeReadAfter(
      state, [&] { rt::PutIni("Section10", "Entry5", std::to_string(++i), file.path()); },
      [&] { benchmark::DoNotOptimize(rt::GetIni("Section19", "Entry9", "", file.path())); });
}
BENCHMARK(BM_GetIniAfterPutIni)->UseManualTime()->Iterations(200);

void BM_GetIniAfterOutsideChange(benchmark::State& state) {
  SettingsFile file;
  std::string other = file.path() + ".other";
  std::filesystem::copy_file(file.path(), other);
  TimeReadAfter(
      state,
      [&] {
        // A fresh inode each time, as another program's atomic write gives.
        std::filesystem::copy_file(other, file.path() + ".new", std::filesystem::copy_options::overwrite_existing);
        std::filesystem::rename(file.path() + ".new", file.path());
      },
      [&] { benchmark::DoNotOptimize(rt::GetIni("Section19", "Entry9", "", file.path())); });
}
BENCHMARK(BM_GetIniAfterOutsideChange)->UseManualTime()->Iterations(2000);

// The write itself: read, change one entry, temporary file, fsync, rename.
void BM_PutIni(benchmark::State& state) {
  SettingsFile file;
  int i = 0;
  for (auto _ : state) {
    rt::PutIni("Section10", "Entry5", std::to_string(++i), file.path());
  }
}
BENCHMARK(BM_PutIni);

}  // namespace
