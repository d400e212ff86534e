// The web scan station's routes: the page, pairing, and the JSON API the
// page uses (docs/manual: "Counting with a phone").
//
//   GET  /                  the page (no session needed: it asks for the code)
//   POST /api/pair          {code, station}: a session cookie
//   POST /api/scans         {id, code, quantity, mode}: one scan, counted
//   POST /api/undo          {id}: takes back this browser's last counted scan
//   GET  /api/scans?last=N  this browser's last N rows, newest first, and its totals
//
// Every other request needs a session (401 without).  A request with an
// Origin that is not this server's is refused (403), a body over
// kMaxBody is refused (413), bad input is 400 with {"error": reason}.
// Scans and undos carry an id the page made; an id seen before is
// answered with the answer it got the first time and changes nothing.
//
// Handle runs on a runtime thread whose dictionary is open (a worker of
// the pool), never on the server's event loop: it reads and writes the
// count lines through the same ScanCounter the Scan Count window uses.
#pragma once

#include <string>

#include "app/serve/applied_scans.h"
#include "app/serve/pairing.h"
#include "app/serve/sessions.h"
#include "runtime/http/http_server.h"

namespace app::serve {

inline constexpr size_t kMaxBody = 4096;
inline constexpr const char* kSessionCookie = "rud_session";

// The page, as served (page.cpp).
const std::string& PageHtml();

class ScanStation {
 public:
  ScanStation(Pairing& pairing, Sessions& sessions, AppliedScans& applied)
      : pairing_(pairing), sessions_(sessions), applied_(applied) {}

  rt::http::Response Handle(const rt::http::Request& request);

  // The history's name of a browser's station.
  static std::string HistoryStation(const std::string& station) { return "web: " + station; }

 private:
  rt::http::Response Pair(const rt::http::Request& request);
  rt::http::Response ApplyScan(Session& session, const rt::http::Request& request);
  rt::http::Response Undo(Session& session, const rt::http::Request& request);
  rt::http::Response List(Session& session, const rt::http::Request& request);

  Pairing& pairing_;
  Sessions& sessions_;
  AppliedScans& applied_;
};

}  // namespace app::serve
