// "rud-erez serve": the web scan station.  Listens (127.0.0.1:8471 unless
// told otherwise; over HTTPS with a certificate and its key), prints where
// and the first pairing code, and serves until Ctrl+C or SIGTERM; then it
// takes no new connection, finishes the requests it has and ends.
#pragma once

#include <ostream>
#include <string>

namespace app::serve {

struct ServeOptions {
  std::string listen = "127.0.0.1:8471";  // HOST:PORT, [IPv6]:PORT
  std::string certFile, keyFile;
  int workers = 4;
};

// HOST and PORT of text; false with error set.
bool ParseListen(const std::string& text, std::string* host, int* port, std::string* error);

// Runs as the program's main procedure (runtime thread 1).  The caller
// has blocked the stop signals (rt::BlockStopSignals) before any thread
// started, and runs the event loop the server needs.
int RunServe(const ServeOptions& options, std::ostream& out, std::ostream& err);

}  // namespace app::serve
