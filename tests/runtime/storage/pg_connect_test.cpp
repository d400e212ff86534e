// Connecting to the server: a connection is never made without a time-out,
// and a server that takes the connection but never answers is given up on
// and named.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "runtime/storage/database.h"
#include "runtime/storage/postgres/pg_conn.h"
#include "storage_fixture.h"

namespace rt::test {
namespace {

// The connect_timeout a connection is made with: its own or the one added.
std::string AddedTimeout(const std::string& conninfo) {
  pg::ConnectOptions o(conninfo);
  for (size_t i = 0; o.keywords[i]; ++i) {
    if (std::string(o.keywords[i]) == "connect_timeout") return o.values[i];
  }
  return "";
}

TEST(PgConnectTest, ATimeOutIsAddedUnlessTheConnectionStringGivesOne) {
  struct Case { const char* conninfo; const char* added; };
  const Case cases[] = {
      {"host=/tmp dbname=stock", "10"},
      {"postgresql://count@db1:5433/stock", "10"},
      {"stock", "10"},  // a bare database name
      {"host=db1 connect_timeout=3", ""},
      {"postgresql://db1/stock?connect_timeout=3", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(AddedTimeout(c.conninfo), c.added) << c.conninfo;
  // What the string says is expanded after the default, so it would win;
  // the string itself still comes last and whole.
  pg::ConnectOptions o("host=db1");
  ASSERT_EQ(o.keywords.size(), 3u);
  EXPECT_STREQ(o.keywords[1], "dbname");
  EXPECT_STREQ(o.values[1], "host=db1");
  EXPECT_EQ(o.keywords[2], nullptr);
  // The environment's own time-out is libpq's to apply.
  setenv("PGCONNECT_TIMEOUT", "4", 1);
  EXPECT_EQ(AddedTimeout("host=db1"), "");
  unsetenv("PGCONNECT_TIMEOUT");
}

// A listener on the loopback that takes every connection and never says a
// word, until it is destroyed.
class SilentServer {
 public:
  SilentServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      return;
    }
    port_ = ntohs(a.sin_port);
    taker_ = std::thread([this] {
      // Bounded: should the client never give up, it is let go after a
      // minute, when the test has failed long before.
      for (int slices = 0; !stop_ && slices < 600; ++slices) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 100) == 1) {
          int c = ::accept(fd_, nullptr, nullptr);
          if (c >= 0) taken_.push_back(c);
        }
      }
      for (int c : taken_) ::close(c);
    });
  }
  ~SilentServer() {
    stop_ = true;
    if (taker_.joinable()) taker_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  int port() const { return port_; }

 private:
  int fd_ = -1, port_ = 0;
  std::atomic<bool> stop_{false};
  std::vector<int> taken_;
  std::thread taker_;
};

TEST(PgConnectTest, AServerThatNeverAnswersIsGivenUpOnAndNamed) {
  SilentServer server;
  ASSERT_NE(server.port(), 0);
  const std::string before = pg::ConnectionString();
  const std::string where = "127.0.0.1:" + std::to_string(server.port());
  // libpq's shortest time-out, so the test is quick.
  UseDatabase("host=127.0.0.1 port=" + std::to_string(server.port()) + " dbname=stock connect_timeout=2");
  const int code = CheckDatabase();
  const std::string text = FileErrorTextNow();
  UseDatabase(before);
  EXPECT_EQ(code, ErrDriver);
  EXPECT_NE(text.find("no answer from the database server at " + where), std::string::npos) << text;
  EXPECT_NE(text.find("cannot be reached"), std::string::npos) << text;
}

TEST(PgConnectTest, AConnectionStringThatCannotBeReadIsSaidSo) {
  const std::string before = pg::ConnectionString();
  UseDatabase("host='never closed");
  const int code = CheckDatabase();
  const std::string text = FileErrorTextNow();
  UseDatabase(before);
  EXPECT_NE(code, ErrNone);
  EXPECT_EQ(text.rfind("The database server (the connection string given cannot be read) cannot be reached", 0), 0u)
      << text;
}

TEST(PgConnectTest, TheDatabasesLabelNamesItWithoutThePassword) {
  // What the frame's title and every message name the database by.
  const std::string before = pg::ConnectionString();
  const struct {
    const char* connection;
    const char* label;
  } cases[] = {
      {"postgresql://count:s3cret@db.example:5433/stock", "database stock on db.example port 5433"},
      {"host=db.example dbname=stock user=count password=s3cret", "database stock on db.example"},
      {"dbname=stock password='s3cret'", "database stock on the local server"},
  };
  for (const auto& c : cases) {
    UseDatabase(c.connection);
    const std::string label = DatabaseLabel();
    EXPECT_EQ(label, c.label) << c.connection;
    EXPECT_EQ(label.find("s3cret"), std::string::npos) << label;
  }
  UseDatabase(before);
}

}  // namespace
}  // namespace rt::test
