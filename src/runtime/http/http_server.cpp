// The server on Qt HttpServer: QAbstractHttpServer gives each parsed
// request and a responder bound to its connection; the responder is kept
// here, keyed by a number, until the worker's reply comes back to this
// thread through a queued call.
#include "runtime/http/http_server.h"

#include <QAbstractHttpServer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace rt::http {

// Takes HTTP or HTTPS requests on the event loop's thread, hands each to a handler as a plain
// Request, and writes the Response on that same thread, whichever thread answered. Listen creates
// a QtServer there and returns a ServerHandle that controls it from other threads. The two and the
// pending replies share a Shared object, whose mutex guards the open count and the pointer replies
// are queued to. For an orderly end, call StopListening, then WaitUntilAnswered, then destroy the
// handle.
std::string Request::HeaderValue(std::string_view name) const {
  for (const Header& h : headers) {
    // The match is exact and handleRequest stores names in lower case, so ask for "content-type";
    // "Content-Type" finds nothing.
    if (h.name == name) return h.value;
  }
  return {};
}

// Tells "?a=" from a missing a; QueryValue gives an empty text for both.
bool Request::HasQuery(std::string_view name) const {
  for (const auto& [key, value] : query) {
    if (key == name) return true;
  }
  return false;
}

// The first of repeated keys wins: "?a=1&a=2" gives "1".
std::string Request::QueryValue(std::string_view name) const {
  for (const auto& [key, value] : query) {
    if (key == name) return value;
  }
  return {};
}

namespace {

std::string Text(const QByteArray& bytes) { return std::string(bytes.constData(), bytes.size()); }

QByteArray Bytes(const std::string& text) { return QByteArray(text.data(), static_cast<qsizetype>(text.size())); }

const char* MethodName(QHttpServerRequest::Method method) {
  switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    case QHttpServerRequest::Method::Connect: return "CONNECT";
    case QHttpServerRequest::Method::Trace: return "TRACE";
    default: return "UNKNOWN";
  }
}

// What the workers and the server's thread share: the count of requests
// not yet answered, and the object replies are queued to.  The object goes
// before the server does, so a late reply finds nobody and is dropped.
struct Shared {
  std::mutex mu;
  std::condition_variable answered;
  // Null until Listen succeeds and again once the handle's destructor starts.
  QObject* target = nullptr;
  long open = 0;  // requests received and not yet handed to their connection
};

// Lives on the event loop's thread, so pending_, watched_ and lastId_ need no lock. Only the reply
// callback may run elsewhere, and it touches nothing but Shared.
class QtServer final : public QAbstractHttpServer {
 public:
  QtServer(Handler handler, bool secure, std::shared_ptr<Shared> shared)
      : handler_(std::move(handler)), secure_(secure), shared_(std::move(shared)) {}

  // An id no longer in pending_ belongs to a closed connection. It still counts as answered, or
  // WaitUntilAnswered would wait for it in vain.
  void Deliver(long id, const Response& response) {
    auto found = pending_.find(id);
    if (found != pending_.end()) {
      // Taken out of the map before writing, so that a disconnect signalled meanwhile cannot
      // destroy the responder in use through DropAnswersFor.
      Pending pending = std::move(found->second);
      pending_.erase(found);
      if (pending.socket && pending.socket->state() == QAbstractSocket::ConnectedState) {
        Write(*pending.responder, response);
        pending.socket->flush();
      }
    }
    Done();
  }

  // Lets every connection send what it holds, then closes it: an answer
  // handed to a connection must reach the client before the server goes.
  void CloseConnections(std::chrono::milliseconds timeout) {
    // A copy, because the destroyed signal erases from watched_ while events run below; the
    // QPointers turn null for sockets deleted meanwhile.
    std::vector<QPointer<QTcpSocket>> open;
    for (QTcpSocket* socket : watched_) open.emplace_back(socket);
    for (const QPointer<QTcpSocket>& socket : open) {
      // Qt closes the socket only after its buffered data is written.
      if (socket) socket->disconnectFromHost();
    }
    QElapsedTimer waited;
    waited.start();
    auto anyOpen = [&] {
      for (const QPointer<QTcpSocket>& socket : open) {
        if (socket && socket->state() != QAbstractSocket::UnconnectedState) return true;
      }
      return false;
    };
    // The sockets need this thread's events to send and close, so waiting without processing them
    // would get nowhere. Other events of the program run here too.
    while (anyOpen() && waited.elapsed() < timeout.count()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
  }

  // Requests whose connection closed: their responders go now, while the
  // socket they point at still exists (it is deleted later).
  void DropAnswersFor(QTcpSocket* socket) {
    for (auto it = pending_.begin(); it != pending_.end();) {
      if (it->second.socket == socket) {
        it = pending_.erase(it);
      } else {
        ++it;
      }
    }
  }

 protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override {
    Request r;
    r.method = MethodName(request.method());
    r.path = request.url().path(QUrl::FullyDecoded).toStdString();
    for (const auto& [key, value] : request.query().queryItems(QUrl::FullyDecoded)) {
      r.query.emplace_back(key.toStdString(), value.toStdString());
    }
    for (const auto& [name, value] : request.headers()) {
      // Header names are case-insensitive in HTTP; one spelling lets HeaderValue compare plainly.
      r.headers.push_back({Text(name.toLower()), Text(value)});
    }
    r.body = Text(request.body());
    r.secure = secure_;

    const long id = ++lastId_;
    // A kept-alive connection brings several requests; insert reports true only for the first, so
    // the signals are connected once per socket.
    if (watched_.insert(socket).second) {
      // A response goes out in a few writes (status, headers, body); without
      // this the last waits for the client's delayed acknowledgement.
      socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
      connect(socket, &QTcpSocket::disconnected, this, [this, socket] { DropAnswersFor(socket); });
      // Forgotten on destruction, so a later socket at the same address is set up as a new one.
      connect(socket, &QObject::destroyed, this, [this, socket] { watched_.erase(socket); });
    }
    // Stored and counted before the handler runs, since the reply may come at once from another
    // thread.
    pending_.emplace(id, Pending{std::make_unique<QHttpServerResponder>(makeResponder(request, socket)),
                                 QPointer<QTcpSocket>(socket)});
    {
      // The lock must end before handler_ is called: a handler that answers on the spot locks the
      // same mutex.
      std::lock_guard<std::mutex> lock(shared_->mu);
      ++shared_->open;
    }
    // The reply holds Shared, not this, because it may be called after the server is deleted.
    std::shared_ptr<Shared> shared = shared_;
    handler_(std::move(r), [shared, id](Response response) {
      // Held until the call is posted, so the destructor cannot clear target and delete the server
      // between the check and the post.
      std::lock_guard<std::mutex> lock(shared->mu);
      if (shared->target == nullptr) return;
      // Queued even on the loop's own thread: a direct Deliver would lock mu again in Done and
      // hang.
      QMetaObject::invokeMethod(
          shared->target,
          [target = shared->target, id, response = std::move(response)] {
            static_cast<QtServer*>(target)->Deliver(id, response);
          },
          Qt::QueuedConnection);
    });
    return true;
  }

  // Not reached, as handleRequest accepts every request.
  void missingHandler(const QHttpServerRequest&, QTcpSocket*) override {}

 private:
  struct Pending {
    std::unique_ptr<QHttpServerResponder> responder;
    QPointer<QTcpSocket> socket;
  };

  static void Write(QHttpServerResponder& responder, const Response& response) {
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(response.status));
    responder.writeHeader("Content-Type", Bytes(response.contentType));
    responder.writeHeader("Content-Length", QByteArray::number(static_cast<qsizetype>(response.body.size())));
    for (const Header& h : response.headers) responder.writeHeader(Bytes(h.name), Bytes(h.value));
    responder.writeBody(Bytes(response.body));
  }

  void Done() {
    std::lock_guard<std::mutex> lock(shared_->mu);
    --shared_->open;
    shared_->answered.notify_all();
  }

  Handler handler_;
  bool secure_;
  std::shared_ptr<Shared> shared_;
  long lastId_ = 0;
  std::map<long, Pending> pending_;
  std::set<QTcpSocket*> watched_;
};

// Runs fn on the event loop's thread and waits for it.
template <typename Fn>
void OnLoopThread(Fn fn) {
  QCoreApplication* app = QCoreApplication::instance();
  // A blocking queued call to the current thread would deadlock, so fn runs directly. Otherwise
  // the caller blocks until fn is done, which lets fn capture locals by reference but requires a
  // running event loop.
  if (QThread::currentThread() == app->thread()) {
    fn();
  } else {
    QMetaObject::invokeMethod(app, fn, Qt::BlockingQueuedConnection);
  }
}

class ServerHandle final : public Server {
 public:
  ServerHandle(QtServer* server, std::shared_ptr<Shared> shared, int port, bool secure)
      : server_(server), shared_(std::move(shared)), port_(port), secure_(secure) {}

  // Clears target first, so no new reply is posted. The lock is released before going to the
  // loop's thread, where a Deliver already queued may need it.
  ~ServerHandle() override {
    {
      std::lock_guard<std::mutex> lock(shared_->mu);
      shared_->target = nullptr;
    }
    OnLoopThread([server = server_] {
      server->CloseConnections(std::chrono::seconds(5));
      delete server;
    });
  }

  int Port() const override { return port_; }
  bool Secure() const override { return secure_; }

  // Closes only the listening sockets; connections already accepted stay open and can still be
  // answered.
  void StopListening() override {
    OnLoopThread([server = server_] {
      for (QTcpServer* listener : server->servers()) listener->close();
    });
  }

  // False on timeout. Call it off the loop's thread: Deliver runs there, so blocking that thread
  // keeps open requests from being answered.
  bool WaitUntilAnswered(std::chrono::milliseconds timeout) override {
    std::unique_lock<std::mutex> lock(shared_->mu);
    return shared_->answered.wait_for(lock, timeout, [&] { return shared_->open == 0; });
  }

 private:
  QtServer* server_;
  std::shared_ptr<Shared> shared_;
  int port_;
  bool secure_;
};

// Apart from the names handled here, host must be a literal IP address; nothing is looked up, and
// other text gives a null address, which Listen refuses.
QHostAddress Address(const std::string& host) {
  if (host == "localhost") return QHostAddress(QHostAddress::LocalHost);
  if (host == "0.0.0.0") return QHostAddress(QHostAddress::AnyIPv4);
  if (host == "::") return QHostAddress(QHostAddress::Any);
  return QHostAddress(QString::fromStdString(host));
}

bool ReadFile(const std::string& path, QByteArray* bytes, std::string* error) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) {
    *error = path + " cannot be read: " + file.errorString().toStdString();
    return false;
  }
  *bytes = file.readAll();
  return true;
}

}  // namespace

std::unique_ptr<Server> Listen(const ServerOptions& options, Handler handler, std::string* error) {
  if (QCoreApplication::instance() == nullptr) {
    *error = "the program has no event loop for a server";
    return nullptr;
  }
  const QHostAddress address = Address(options.host);
  if (address.isNull()) {
    *error = options.host + " is not an address to listen on";
    return nullptr;
  }
  // Either file alone asks for HTTPS, so a forgotten one is an error and not a silent fall back to
  // plain HTTP.
  const bool secure = !options.certFile.empty() || !options.keyFile.empty();
  QSslCertificate certificate;
  QSslKey key;
  if (secure) {
    if (options.certFile.empty() || options.keyFile.empty()) {
      *error = "HTTPS needs both a certificate (--cert) and its key (--key)";
      return nullptr;
    }
    if (!QSslSocket::supportsSsl()) {
      *error = "this system's Qt has no TLS support";
      return nullptr;
    }
    QByteArray certBytes, keyBytes;
    if (!ReadFile(options.certFile, &certBytes, error) || !ReadFile(options.keyFile, &keyBytes, error)) {
      return nullptr;
    }
    const QList<QSslCertificate> chain = QSslCertificate::fromData(certBytes, QSsl::Pem);
    if (chain.isEmpty()) {
      *error = options.certFile + " holds no PEM certificate";
      return nullptr;
    }
    certificate = chain.front();
    // QSslKey must be told the algorithm, so each is tried until one reads the key: an EC key
    // fails as RSA and loads on the second pass.
    for (QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa}) {
      key = QSslKey(keyBytes, algorithm, QSsl::Pem);
      if (!key.isNull()) break;
    }
    if (key.isNull()) {
      *error = options.keyFile + " holds no PEM private key (without a pass phrase)";
      return nullptr;
    }
  }

  auto shared = std::make_shared<Shared>();
  QtServer* server = nullptr;
  int port = 0;
  OnLoopThread([&] {
    server = new QtServer(std::move(handler), secure, shared);
    if (secure) server->sslSetup(certificate, key);
    // Gives the port actually bound, or 0 on failure; with options.port 0 the system picks a free
    // one.
    port = server->listen(address, static_cast<quint16>(options.port));
    if (port == 0) {
      // The server's listen reports no reason, so a plain QTcpServer repeats the attempt to obtain
      // the error text.
      QTcpServer probe;
      probe.listen(address, static_cast<quint16>(options.port));
      *error = options.host + ":" + std::to_string(options.port) +
               " cannot be listened on: " + probe.errorString().toStdString();
      delete server;
      server = nullptr;
      return;
    }
    // Set before control returns to the event loop, so no request can be handled while target is
    // still null.
    std::lock_guard<std::mutex> lock(shared->mu);
    shared->target = server;
  });
  if (server == nullptr) return nullptr;
  return std::make_unique<ServerHandle>(server, shared, port, secure);
}

}  // namespace rt::http
