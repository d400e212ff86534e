// One browser's scans through the web scan station beside the Scan Count
// window's own write, on one SQLite count of 10000 lines:
//   DirectScan   ScanCounter::Apply in this process, as the window applies
//                a scan (lookup, read with a watch, the write's transaction)
//   ServeScan    POST /api/scans to a `rud-erez serve` on the same folder,
//                over one keep-alive connection as a browser keeps it, the
//                answer read whole before the next scan goes
// ServeScan's items_per_second is the sustained rate (the target is at
// least 300 a second) and its target_ratio its time against twice
// DirectScan's plus 2 ms (at most 1 meets the target).  Both run on
// runtime threads of the program's own start-up, so the counter has the
// services and the dictionary it has in the program.
// Measured here (RelWithDebInfo, 15 cores at a load of about 21, 3 runs):
// DirectScan 1.88 ms (533 a second), ServeScan 3.11 ms (321 a second),
// target_ratio 0.53; both are mostly the commit's sync, and ServeScan
// also looks each new id up in the count history.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "app/count/scan_counter.h"
#include "app/startup.h"
#include "count_lines_file.h"
#include "data/file_access_module.h"
#include "dictionary/pidetail_access.h"

extern char** environ;

namespace {

constexpr int kLines = 10000;
double directSeconds = 0;  // DirectScan's time per scan, for ServeScan's ratio

std::string Code(int64_t i) { return "SKU-" + std::to_string(i * 7919 % kLines); }

void BM_DirectScan(benchmark::State& state) {
  app::ScanCounter counter;
  int64_t i = 0;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (!counter.Apply(Code(i++), rt::Decimal::FromInt(1), true).Counted()) state.SkipWithError("not counted");
  }
  directSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                  static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DirectScan)->MinTime(3)->UseRealTime();

// `rud-erez serve` on the run's folder, stopped by SIGTERM at the end.
class Station {
 public:
  Station() {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string folder = bench::RunFolder("rud-serve-bench");
    const char* argv[] = {RUD_EREZ, "--data", folder.c_str(), "serve", "--listen", "127.0.0.1:0", nullptr};
    if (posix_spawn(&pid_, RUD_EREZ, &actions, nullptr, const_cast<char**>(argv), environ) != 0) {
      throw std::runtime_error("cannot start " + std::string(RUD_EREZ));
    }
    close(out[1]);
    output_ = fdopen(out[0], "r");
    const std::string listening = Line();
    port_ = std::stoi(listening.substr(listening.rfind(':') + 1));
    const std::string code = Line();
    code_ = code.substr(code.find(": ") + 2);
  }
  ~Station() {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    if (output_) fclose(output_);
  }
  int Port() const { return port_; }
  const std::string& PairingCode() const { return code_; }

 private:
  std::string Line() {
    char buffer[256];
    if (!fgets(buffer, sizeof buffer, output_)) throw std::runtime_error("serve printed nothing");
    std::string line = buffer;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
  }
  pid_t pid_ = 0;
  FILE* output_ = nullptr;
  int port_ = 0;
  std::string code_;
};

// A browser's connection: one socket, kept alive, one request at a time.
class Connection {
 public:
  explicit Connection(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      throw std::runtime_error("cannot connect");
    }
  }
  ~Connection() { close(fd_); }

  // The status; headers and body of the answer in `headers` and `body`.
  int Post(const std::string& path, const std::string& json, const std::string& cookie, std::string* headers,
           std::string* body) {
    std::string request = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" +
                          (cookie.empty() ? "" : "Cookie: rud_session=" + cookie + "\r\n") +
                          "Content-Length: " + std::to_string(json.size()) + "\r\n\r\n" + json;
    for (size_t sent = 0; sent < request.size();) {
      const ssize_t n = send(fd_, request.data() + sent, request.size() - sent, 0);
      if (n <= 0) throw std::runtime_error("send");
      sent += static_cast<size_t>(n);
    }
    size_t end;
    while ((end = buffer_.find("\r\n\r\n")) == std::string::npos) Read();
    *headers = buffer_.substr(0, end);
    const size_t length = headers->find("Content-Length: ");
    const size_t size = length == std::string::npos ? 0 : std::stoul(headers->substr(length + 16));
    while (buffer_.size() < end + 4 + size) Read();
    *body = buffer_.substr(end + 4, size);
    buffer_.erase(0, end + 4 + size);
    return std::stoi(headers->substr(9, 3));
  }

 private:
  void Read() {
    char chunk[4096];
    const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) throw std::runtime_error("the station closed the connection");
    buffer_.append(chunk, static_cast<size_t>(n));
  }
  int fd_ = -1;
  std::string buffer_;
};

void BM_ServeScan(benchmark::State& state) {
  Station station;
  Connection connection(station.Port());
  std::string headers, body;
  if (connection.Post("/api/pair", "{\"code\":\"" + station.PairingCode() + "\",\"station\":\"bench\"}", "",
                      &headers, &body) != 200) {
    state.SkipWithError("pairing refused");
    return;
  }
  const size_t at = headers.find("rud_session=") + 12;
  const std::string cookie = headers.substr(at, 32);
  // Ids of a run of their own: the station remembers every id it applied,
  // across its restarts too, and answers a known one without counting.
  static int run = 0;
  const std::string prefix = "bench-" + std::to_string(getpid()) + "-" + std::to_string(++run) + "-";
  int64_t i = 0;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const std::string scan = "{\"id\":\"" + prefix + std::to_string(i) + "\",\"code\":\"" + Code(i) +
                             "\",\"quantity\":\"1\",\"mode\":\"add\"}";
    ++i;
    if (connection.Post("/api/scans", scan, cookie, &headers, &body) != 200 ||
        body.find("\"counted\":true") == std::string::npos) {
      state.SkipWithError(body.c_str());
      break;
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                         static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations());
  if (directSeconds > 0) state.counters["target_ratio"] = seconds / (2 * directSeconds + 0.002);
}
BENCHMARK(BM_ServeScan)->MinTime(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::MakeCountLines("rud-serve-bench", kLines);
  app::ProgramParts parts;
  parts.fileModule = kit::FileAccessModule();
  parts.openDictionary = app::OpenDictionary;
  parts.closeDictionary = app::CloseDictionary;
  parts.errorHooks.message = [](std::string_view text, std::string_view, std::string_view, int, int def, int) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    return def;
  };
  parts.mainProcedure = [] { benchmark::RunSpecifiedBenchmarks(); };
  return app::RunProgram(std::move(parts));
}
