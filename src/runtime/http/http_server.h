// The HTTP server behind the web scan station: listening (plain or TLS),
// requests and responses as the runtime's own types.  The library doing
// the protocol is an implementation detail of this folder; nothing above
// the runtime sees it.
//
// Threads: the server lives on the thread of the process's event loop (the
// host loop the program runs, see core/module.h).  It calls the handler
// there for every request, and the handler must not block it: it hands the
// request to a worker and returns.  The worker answers through the Reply it
// was given, from any thread, exactly once; the response goes out on the
// server's thread.  A request whose connection closed meanwhile is answered
// into the void.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rt::http {

struct Header {
  std::string name;   // lower case in a request; as given in a response
  std::string value;
};

struct Request {
  std::string method;                                     // "GET", "POST", ...
  std::string path;                                       // decoded, without the query
  std::vector<std::pair<std::string, std::string>> query;  // decoded, in order
  std::vector<Header> headers;
  std::string body;
  bool secure = false;                                    // arrived over TLS

  // The first header of that name (lower case), or empty.
  std::string HeaderValue(std::string_view name) const;
  bool HasQuery(std::string_view name) const;
  std::string QueryValue(std::string_view name) const;
};

struct Response {
  int status = 200;
  std::string contentType = "text/plain; charset=utf-8";
  std::vector<Header> headers;  // besides Content-Type and Content-Length
  std::string body;
};

// Answers one request; callable from any thread, once.
using Reply = std::function<void(Response)>;
using Handler = std::function<void(Request, Reply)>;

struct ServerOptions {
  std::string host = "127.0.0.1";  // an address, "localhost" or "0.0.0.0"/"::" for every one
  int port = 8471;                 // 0: any free port
  std::string certFile, keyFile;   // both given: HTTPS (PEM files)
};

class Server {
 public:
  virtual ~Server() = default;  // closes every connection; on any thread but the server's

  virtual int Port() const = 0;          // the port listened on
  virtual bool Secure() const = 0;
  // Takes no new connections; those open keep being served.
  virtual void StopListening() = 0;
  // Waits until every request received has been answered and its response
  // handed to its connection; false when timeout passed first.
  virtual bool WaitUntilAnswered(std::chrono::milliseconds timeout) = 0;
};

// Starts listening on the event loop's thread.  Needs the program's event
// loop (a Qt core application) to exist and to run, or to be about to run;
// callable from any other thread.  nullptr with `error` set when the
// address cannot be listened on or the certificate or key cannot be used.
std::unique_ptr<Server> Listen(const ServerOptions& options, Handler handler, std::string* error);

}  // namespace rt::http
