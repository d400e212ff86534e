/*
 * Parses the listen address and runs the scan station from start to shutdown. A request reaches
 * the listen callback, is queued as a job on the worker pool, and is answered from a worker with
 * what the station's handler returns. The calling thread meanwhile drives pairing and session
 * expiry about once a second until a stop signal arrives. The pairing callback and the start-up
 * code share the printing mutex, the listening flag and the held first code.
 */
#include "app/serve/serve_command.h"

#include "app/serve/applied_scans.h"
#include "app/serve/pairing.h"
#include "app/serve/scan_station.h"
#include "app/serve/sessions.h"
#include "app/serve/worker_pool.h"
#include "runtime/core/stop_signal.h"
#include "runtime/http/http_server.h"

namespace app::serve {

bool ParseListen(const std::string& text, std::string* host, int* port, std::string* error) {
  std::string h, p;
  if (!text.empty() && text[0] == '[') {
    const size_t close = text.find(']');
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') {
      *error = "--listen takes HOST:PORT, an IPv6 address as [ADDRESS]:PORT";
      return false;
    }
    h = text.substr(1, close - 1);
    p = text.substr(close + 2);
  } else {
    const size_t colon = text.rfind(':');
    // A second colon outside brackets is refused: in ::1:80 the port could not be told from the
    // address.
    if (colon == std::string::npos || text.find(':') != colon) {
      *error = "--listen takes HOST:PORT, an IPv6 address as [ADDRESS]:PORT";
      return false;
    }
    h = text.substr(0, colon);
    p = text.substr(colon + 1);
  }
  // The length and digit checks run before std::stoi, so it cannot throw or overflow: 99999 is
  // converted and refused, 100000 never gets that far.
  if (h.empty() || p.empty() || p.size() > 5 || p.find_first_not_of("0123456789") != std::string::npos ||
      std::stoi(p) > 65535) {
    *error = "--listen takes HOST:PORT with a port from 0 to 65535";
    return false;
  }
  *host = h;
  *port = std::stoi(p);
  return true;
}

int RunServe(const ServeOptions& options, std::ostream& out, std::ostream& err) {
  rt::http::ServerOptions listen;
  std::string error;
  if (!ParseListen(options.listen, &listen.host, &listen.port, &error)) {
    err << "rud-erez: serve: " << error << "\n";
    return 2;
  }
  listen.certFile = options.certFile;
  listen.keyFile = options.keyFile;

  WorkerPool pool(options.workers);
  Sessions sessions;
  AppliedScansInHistory applied;
  std::mutex printing;
  bool listening = false;
  std::string firstCode;
  Pairing pairing({{}, {}, [&](const std::string& code) {
                     std::lock_guard<std::mutex> lock(printing);
                     // The first code waits for the address line, so the
                     // lines come in the order a person reads them.
                     if (!listening) {
                       firstCode = code;
                       return;
                     }
                     out << "Pairing code: " << code << std::endl;
                   }});
  ScanStation station(pairing, sessions, applied);

  std::unique_ptr<rt::http::Server> server = rt::http::Listen(
      listen,
      [&](rt::http::Request request, rt::http::Reply reply) {
        // The job owns the request, since it runs after this callback has returned; station is
        // held by reference, so the workers must end before RunServe returns.
        auto job = [&station, request = std::move(request), reply] { reply(station.Handle(request)); };
        if (!pool.Post(job)) {
          rt::http::Response busy;
          busy.status = 503;
          busy.body = "the station is stopping";
          reply(busy);
        }
      },
      &error);
  if (server == nullptr) {
    err << "rud-erez: serve: " << error << "\n";
    return 1;
  }
  {
    std::lock_guard<std::mutex> lock(printing);
    const bool v6 = listen.host.find(':') != std::string::npos;
    out << "Listening on " << (server->Secure() ? "https" : "http") << "://" << (v6 ? "[" : "") << listen.host
        << (v6 ? "]" : "") << ":" << server->Port() << "/" << std::endl;
    out << "Pairing code: " << firstCode << std::endl;
    listening = true;
  }

  while (rt::WaitForStopSignal(std::chrono::seconds(1)) == 0) {
    pairing.Tick();
    sessions.Expire();
  }
  // The order matters: no new connections first, then the pool runs its queued jobs, and the
  // server stays alive up to 30 seconds more so their replies can go out.
  server->StopListening();
  pool.Stop();
  server->WaitUntilAnswered(std::chrono::seconds(30));
  server.reset();
  out << "Stopped" << std::endl;
  return 0;
}

}  // namespace app::serve
