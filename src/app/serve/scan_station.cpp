#include "app/serve/scan_station.h"

#include <cctype>

#include "app/serve/json.h"
#include "dictionary/count_history.h"
#include "dictionary/count_history_access.h"
#include "runtime/data/decimal.h"

namespace app::serve {
namespace {

using rt::http::Request;
using rt::http::Response;

constexpr size_t kMaxCode = 100;      // bytes; longer than any field it is looked up in
// The history's station field holds "web: " and the name.
constexpr size_t kMaxStation = HIS::kStationSize - 5;  // bytes
constexpr int kMaxListed = 100;

// Answers of the API are never kept by a cache or shown in a frame.
void CommonHeaders(Response& r) {
  r.headers.push_back({"Cache-Control", "no-store"});
  r.headers.push_back({"X-Content-Type-Options", "nosniff"});
  r.headers.push_back({"Referrer-Policy", "no-referrer"});
}

Response Json(int status, std::string body) {
  Response r;
  r.status = status;
  r.contentType = "application/json";
  r.body = std::move(body);
  CommonHeaders(r);
  return r;
}

Response Error(int status, std::string_view reason) {
  return Json(status, JsonWriter().String("error", reason).Done());
}

std::string Trimmed(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

// The value of cookie name in a Cookie header ("a=1; b=2").
std::string CookieValue(const std::string& header, std::string_view name) {
  size_t i = 0;
  while (i < header.size()) {
    size_t end = header.find(';', i);
    if (end == std::string::npos) end = header.size();
    std::string part = Trimmed(std::string_view(header).substr(i, end - i));
    if (part.size() > name.size() && part.compare(0, name.size(), name) == 0 && part[name.size()] == '=') {
      return part.substr(name.size() + 1);
    }
    i = end + 1;
  }
  return {};
}

// A request from a page this server did not serve is refused even with a
// session: the Origin a browser sends must be this server's own.  Clients
// that send none (not a browser's cross-site request) pass to the session
// check.
bool SameOrigin(const Request& request) {
  const std::string origin = request.HeaderValue("origin");
  if (origin.empty()) return true;
  const std::string host = request.HeaderValue("host");
  return !host.empty() && origin == (request.secure ? "https://" : "http://") + host;
}

// A scan id the page made: 8 to 64 letters, digits, '-' or '_'.
bool ValidId(const std::string& id) {
  if (id.size() < 8 || id.size() > 64) return false;
  for (char c : id) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
  }
  return true;
}

// A quantity as a phone's keyboard types it: "2,5" where the decimal
// separator is a comma.  Only a comma with one or two digits after it and
// no point is taken for one; "1,000" stays what it is, no number.
std::string TypedQuantity(std::string text) {
  const size_t comma = text.find(',');
  if (comma != std::string::npos && text.find(',', comma + 1) == std::string::npos &&
      text.find('.') == std::string::npos) {
    const std::string after = Trimmed(std::string_view(text).substr(comma + 1));
    if (!after.empty() && after.size() <= 2 && after.find_first_not_of("0123456789") == std::string::npos) {
      text[comma] = '.';
    }
  }
  return text;
}

std::string Amount(const rt::Decimal& d) { return d.ToFixed(2); }

// One row of the list, as the Scan Count window shows it.
std::string Row(const Scan& scan, std::string_view kind, const std::string& text, const rt::Decimal& quantity) {
  return JsonWriter()
      .String("kind", kind)
      .Bool("counted", scan.Counted())
      .String("sku", scan.sku.empty() ? scan.code : scan.sku)
      .String("description", scan.description)
      .String("quantity", Amount(quantity))
      .String("after", scan.Counted() ? Amount(scan.after) : "")
      .String("text", text)
      .Done();
}

// body's JSON object, or the 400 to answer.
std::optional<JsonObject> Body(const Request& request, Response* refusal) {
  std::string error;
  std::optional<JsonObject> object = ParseJsonObject(request.body, &error);
  if (!object) *refusal = Error(400, "the body is not valid JSON: " + error);
  return object;
}

const JsonValue* Member(const JsonObject& o, std::string_view name) {
  auto found = o.find(name);
  return found == o.end() || found->second.kind == JsonValue::Kind::Null ? nullptr : &found->second;
}

// A scan's or an undo's body and the id the page gave it.
struct Change {
  JsonObject body;
  std::string id;
};

// The change `request` asks for, or (nullopt) the answer to give at once:
// a refusal, or, for an id seen before, the answer it got the first time.
std::optional<Change> ReadChange(const Request& request, AppliedScans& applied, Response* answer) {
  std::optional<JsonObject> body = Body(request, answer);
  if (!body) return std::nullopt;
  const JsonValue* id = Member(*body, "id");
  if (id == nullptr || id->kind != JsonValue::Kind::String || !ValidId(id->text)) {
    *answer = Error(400, "id must be 8 to 64 letters, digits, '-' or '_'");
    return std::nullopt;
  }
  if (std::optional<std::string> given = applied.Answer(id->text)) {
    *answer = Json(200, *given);
    return std::nullopt;
  }
  std::string text = id->text;
  return Change{std::move(*body), std::move(text)};
}

// Keeps `row` for the browser's list, the newest kRowsKept only.
void KeepRow(Session& session, const std::string& row) {
  session.rows.push_back(row);
  if (session.rows.size() > Sessions::kRowsKept) session.rows.pop_front();
}

}  // namespace

Response ScanStation::Handle(const Request& request) {
  if (request.body.size() > kMaxBody) return Error(413, "the body is larger than 4096 bytes");
  if (!SameOrigin(request)) return Error(403, "requests from another origin are refused");
  const bool post = request.method == "POST";
  if (post && request.HeaderValue("content-type").rfind("application/json", 0) != 0) {
    return Error(415, "the body must be application/json");
  }

  if (request.path == "/" || request.path == "/index.html") {
    if (request.method != "GET" && request.method != "HEAD") return Error(405, "the page is read with GET");
    Response page;
    page.contentType = "text/html; charset=utf-8";
    page.body = PageHtml();
    CommonHeaders(page);
    // The page is all there is: its own script and style, nothing from
    // elsewhere, never inside another site's frame.
    page.headers.push_back({"Content-Security-Policy",
                            "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
                            "connect-src 'self'; img-src 'self' data:; media-src 'self' blob:; "
                            "frame-ancestors 'none'; base-uri 'none'; form-action 'none'"});
    page.headers.push_back({"X-Frame-Options", "DENY"});
    return page;
  }
  if (request.path == "/api/pair") {
    if (!post) return Error(405, "pairing is a POST");
    return Pair(request);
  }

  std::shared_ptr<Session> session = sessions_.Find(CookieValue(request.HeaderValue("cookie"), kSessionCookie));
  if (session == nullptr) return Error(401, "this browser is not paired: enter the pairing code");

  std::lock_guard<std::mutex> lock(session->mu);
  if (request.path == "/api/scans") {
    if (post) return ApplyScan(*session, request);
    if (request.method == "GET") return List(*session, request);
    return Error(405, "scans are sent with POST and read with GET");
  }
  if (request.path == "/api/undo") {
    if (!post) return Error(405, "undo is a POST");
    return Undo(*session, request);
  }
  return Error(404, "there is no such page");
}

Response ScanStation::Pair(const Request& request) {
  Response refusal;
  std::optional<JsonObject> body = Body(request, &refusal);
  if (!body) return refusal;
  const JsonValue* code = Member(*body, "code");
  const JsonValue* station = Member(*body, "station");
  if (code == nullptr || code->kind != JsonValue::Kind::String) return Error(400, "code is missing");
  if (station == nullptr || station->kind != JsonValue::Kind::String) return Error(400, "station is missing");
  const std::string name = Trimmed(station->text);
  if (name.empty()) return Error(400, "the station needs a name");
  if (name.size() > kMaxStation) return Error(400, "the station's name is longer than " + std::to_string(kMaxStation) + " bytes");
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 0x20) return Error(400, "the station's name holds a control character");
  }
  switch (pairing_.Try(Trimmed(code->text))) {
    case Pairing::Outcome::Locked:
      return Error(429, "pairing is locked for a minute after five wrong codes");
    case Pairing::Outcome::Wrong:
      return Error(403, "the pairing code is not right");
    case Pairing::Outcome::Paired:
      break;
  }
  std::shared_ptr<Session> session = sessions_.Start(name);
  Response r = Json(200, JsonWriter().String("station", name).Done());
  std::string cookie = std::string(kSessionCookie) + "=" + session->token +
                       "; Path=/; HttpOnly; SameSite=Strict; Max-Age=" +
                       std::to_string(std::chrono::duration_cast<std::chrono::seconds>(Sessions::kLifetime).count());
  if (request.secure) cookie += "; Secure";
  r.headers.push_back({"Set-Cookie", cookie});
  return r;
}

Response ScanStation::ApplyScan(Session& session, const Request& request) {
  Response refusal;
  std::optional<Change> change = ReadChange(request, applied_, &refusal);
  if (!change) return refusal;
  const std::string& id = change->id;

  const JsonValue* code = Member(change->body, "code");
  if (code == nullptr || code->kind != JsonValue::Kind::String) return Error(400, "code is missing");
  const std::string scanned = Trimmed(code->text);
  if (scanned.empty()) return Error(400, "code is empty");
  if (scanned.size() > kMaxCode) return Error(400, "code is longer than 100 bytes");

  rt::Decimal quantity = rt::Decimal::FromInt(1);
  if (const JsonValue* q = Member(change->body, "quantity")) {
    std::optional<rt::Decimal> parsed;
    if (q->kind == JsonValue::Kind::Number) parsed = rt::Decimal::Parse(q->text);
    if (q->kind == JsonValue::Kind::String) parsed = rt::Decimal::Parse(TypedQuantity(q->text));
    if (!parsed || parsed->Overflowed()) return Error(400, "quantity is not a number");
    if (!FitsOnHand(*parsed)) return Error(400, "quantity is more than a line can hold");
    if (parsed->Rescaled(2) != *parsed) return Error(400, "quantity has more than 2 decimal places");
    quantity = *parsed;
  }
  bool add = true;
  if (const JsonValue* mode = Member(change->body, "mode")) {
    if (mode->kind != JsonValue::Kind::String || (mode->text != "add" && mode->text != "set")) {
      return Error(400, "mode must be \"add\" or \"set\"");
    }
    add = mode->text == "add";
  }

  Scan scan;
  {
    // The history's entry names this browser's station and keeps the id,
    // in the transaction of the count itself.
    HistoryScope history(kHistoryScan, HistoryStation(session.station), "", id);
    scan = session.counter.Apply(scanned, quantity, add);
  }
  const std::string row = Row(scan, "scan", scan.Counted() ? Amount(scan.after) : scan.reason, scan.quantity);
  KeepRow(session, row);
  const std::string answer = JsonWriter()
                                 .String("id", id)
                                 .Raw("row", row)
                                 .String("totals", session.counter.Totals())
                                 .Done();
  applied_.Remember(id, answer);
  return Json(200, answer);
}

Response ScanStation::Undo(Session& session, const Request& request) {
  Response refusal;
  std::optional<Change> change = ReadChange(request, applied_, &refusal);
  if (!change) return refusal;
  const std::string& id = change->id;

  Scan undone;
  bool done;
  {
    HistoryScope history(kHistoryUndoScan, HistoryStation(session.station), "", id);
    done = session.counter.UndoLast(&undone);
  }
  JsonWriter answer;
  answer.String("id", id).Bool("undone", done);
  if (done) {
    const rt::Decimal back = undone.add ? -undone.quantity : undone.quantity;
    const std::string row = Row(undone, "undo", "taken back, now " + Amount(undone.after), back);
    KeepRow(session, row);
    answer.Raw("row", row);
  } else {
    answer.String("reason", undone.reason.empty() ? "there is no counted scan to take back"
                                                  : "not taken back: " + undone.reason);
  }
  answer.String("totals", session.counter.Totals());
  const std::string text = answer.Done();
  applied_.Remember(id, text);
  return Json(200, text);
}

Response ScanStation::List(Session& session, const Request& request) {
  int last = 20;
  if (request.HasQuery("last")) {
    const std::string n = request.QueryValue("last");
    if (n.empty() || n.size() > 3 || n.find_first_not_of("0123456789") != std::string::npos) {
      return Error(400, "last must be a number from 1 to 100");
    }
    last = std::stoi(n);
    if (last < 1 || last > kMaxListed) return Error(400, "last must be a number from 1 to 100");
  }
  std::string rows = "[";
  int listed = 0;
  for (auto it = session.rows.rbegin(); it != session.rows.rend() && listed < last; ++it, ++listed) {
    if (listed > 0) rows += ',';
    rows += *it;
  }
  rows += ']';
  return Json(200, JsonWriter()
                       .String("station", session.station)
                       .Raw("scans", rows)
                       .String("totals", session.counter.Totals())
                       .Bool("canUndo", session.counter.CanUndo())
                       .Done());
}

}  // namespace app::serve
