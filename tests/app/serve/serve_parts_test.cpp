// The scan station's parts that hold its rules without a browser: the
// pairing code's life and the lock, sessions' lifetime, the API's JSON and
// the --listen address.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/serve/json.h"
#include "app/serve/pairing.h"
#include "app/serve/serve_command.h"
#include "app/serve/sessions.h"

namespace app::serve {
namespace {

using namespace std::chrono_literals;

// A clock and a code source moved by hand. Codes count up from 10000000, so a test knows each
// successor beforehand. The callbacks Make passes on capture this object, so it must outlive the
// Pairing; the tests declare it first.
struct FakeTime {
  Pairing::Clock::time_point now{};
  std::vector<std::string> announced;
  int next = 10000000;

  Pairing Make() {
    return Pairing({[this] { return now; }, [this] { return std::to_string(next++); },
                    [this](const std::string& code) { announced.push_back(code); }});
  }
};

TEST(PairingTest, ACodeWorksOnceAndItsSuccessorIsAnnounced) {
  FakeTime t;
  Pairing pairing = t.Make();
  // Construction alone announces the first code, before a Try or a Tick.
  ASSERT_EQ(t.announced, std::vector<std::string>{"10000000"});
  EXPECT_EQ(pairing.Try("10000000"), Pairing::Outcome::Paired);
  EXPECT_EQ(t.announced.back(), "10000001");
  // A spent code is just a wrong one, and a single wrong try does not lock: its successor pairs
  // right after.
  EXPECT_EQ(pairing.Try("10000000"), Pairing::Outcome::Wrong);
  EXPECT_EQ(pairing.Try("10000001"), Pairing::Outcome::Paired);
}

TEST(PairingTest, ACodeRunsOutAfterTenMinutes) {
  FakeTime t;
  Pairing pairing = t.Make();
  // The limit is exact: at 9:59 the code still stands, at 10:00 a tick replaces it.
  t.now += 10min - 1s;
  pairing.Tick();
  EXPECT_EQ(pairing.Current(), "10000000");
  t.now += 1s;
  pairing.Tick();
  EXPECT_EQ(t.announced.back(), "10000001");
  EXPECT_EQ(pairing.Try("10000000"), Pairing::Outcome::Wrong);
  // A try after the time is up finds it out too, without a tick between.
  t.now += 10min;
  EXPECT_EQ(pairing.Try("10000001"), Pairing::Outcome::Wrong);
}

TEST(PairingTest, FiveWrongCodesInAMinuteLockPairingForAMinute) {
  FakeTime t;
  Pairing pairing = t.Make();
  // The wrong tries fall at 0, 14, 28, 42 and 56 s. The fifth still answers Wrong; the lock shows
  // from the next try on and refuses even the current code.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(pairing.Try("99999999"), Pairing::Outcome::Wrong);
    t.now += 14s;
  }
  EXPECT_EQ(pairing.Try("99999999"), Pairing::Outcome::Wrong);  // fifth, 56 s after the first
  EXPECT_EQ(pairing.Try("10000000"), Pairing::Outcome::Locked);
  t.now += 59s;
  EXPECT_EQ(pairing.Try("10000000"), Pairing::Outcome::Locked);
  // The lock ends 60 s after the fifth wrong try. That is 116 s into the code's life, so the same
  // code is still good: locking did not replace it.
  t.now += 1s;
  EXPECT_EQ(pairing.Try("10000000"), Pairing::Outcome::Paired);
}

TEST(PairingTest, WrongCodesSpreadOverMoreThanAMinuteDoNotLock) {
  FakeTime t;
  Pairing pairing = t.Make();
  // Five tries 16 s apart span 64 s, so no minute holds five. All twelve take 192 s, well inside
  // the ten minutes, so the first code is still current afterwards.
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(pairing.Try("99999999"), Pairing::Outcome::Wrong) << i;
    t.now += 16s;
  }
  EXPECT_EQ(pairing.Try("10000000"), Pairing::Outcome::Paired);
}

TEST(PairingTest, RandomCodesAreEightDigits) {
  for (int i = 0; i < 50; ++i) {
    const std::string code = Pairing::RandomCode();
    // A code with leading zeros must keep them to pass here.
    ASSERT_EQ(code.size(), 8u);
    EXPECT_EQ(code.find_first_not_of("0123456789"), std::string::npos) << code;
  }
}

TEST(SessionsTest, ATokenIsRandomAndLastsTwelveHours) {
  Sessions::Clock::time_point now{};
  Sessions sessions([&] { return now; });
  auto a = sessions.Start("Aisle 7 phone");
  auto b = sessions.Start("Aisle 7 phone");
  EXPECT_EQ(a->token.size(), 32u);
  EXPECT_NE(a->token, b->token);
  EXPECT_EQ(sessions.Find(a->token), a);
  EXPECT_EQ(sessions.Find(""), nullptr);
  // A prefix of a token must not match; the whole 32 characters count.
  EXPECT_EQ(sessions.Find(a->token.substr(0, 31)), nullptr);
  now += 12h - 1s;
  // This late Find does not extend the session: one second later it is over, counted from Start.
  EXPECT_EQ(sessions.Find(a->token), a);
  now += 1s;
  EXPECT_EQ(sessions.Find(a->token), nullptr);
  // Find already refuses an expired session; Expire must also drop the second one, which was never
  // looked up.
  sessions.Expire();
  EXPECT_EQ(sessions.Count(), 0u);
}

TEST(JsonTest, ReadsAFlatObject) {
  std::string error;
  auto o = ParseJsonObject(R"( {"id":"a\"b\\c\u00e9\ud83d\ude00", "q": -1.5e2, "on": true, "none": null} )", &error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->at("id").text, "a\"b\\c\xc3\xa9\xf0\x9f\x98\x80");
  EXPECT_EQ(o->at("q").kind, JsonValue::Kind::Number);
  EXPECT_EQ(o->at("q").text, "-1.5e2");
  EXPECT_TRUE(o->at("on").flag);
  EXPECT_EQ(o->at("none").kind, JsonValue::Kind::Null);
}

TEST(JsonTest, RefusesWhatIsNotAFlatObjectOfValidText) {
  // Besides broken structure: a repeated key, malformed numbers, an unknown escape, a raw control
  // byte, invalid UTF-8 (a stray byte, an overlong form, an encoded surrogate) and lone surrogate
  // escapes.
  const char* bad[] = {
      "", "[]", "{", "{\"a\":1,}", "{\"a\" 1}", "{\"a\":[1]}", "{\"a\":{}}", "{\"a\":1}x",
      "{\"a\":1,\"a\":2}", "{\"a\":01}", "{\"a\":1.}", "{\"a\":\"\\x\"}", "{\"a\":\"\x01\"}",
      "{\"a\":\"\xff\"}", "{\"a\":\"\xc0\xaf\"}", "{\"a\":\"\xed\xa0\x80\"}", "{\"a\":\"\\ud800\"}",
      "{\"a\":\"\\udc00\"}", "{\"a\":tru}", "{a:1}", "{\"a\":\"open}",
  };
  for (const char* text : bad) {
    std::string error;
    EXPECT_FALSE(ParseJsonObject(text, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

TEST(JsonTest, WritesStringsAnyParserReadsBack) {
  const std::string tricky = "quote\" back\\ nl\n tab\t ctl\x01 lt< \xc3\xa9";
  const std::string object = JsonWriter().String("s", tricky).Int("n", -3).Bool("b", false).Done();
  // The value holds a '<', so the writer must have escaped it, and the reader below must restore
  // it.
  EXPECT_EQ(object.find('<'), std::string::npos);
  std::string error;
  auto o = ParseJsonObject(object, &error);
  ASSERT_TRUE(o) << error << " in " << object;
  EXPECT_EQ(o->at("s").text, tricky);
  EXPECT_EQ(o->at("n").text, "-3");
}

TEST(ListenTest, HostAndPort) {
  // An IPv6 host needs brackets, since "::1:80" does not show where the port starts. Port 0 is
  // accepted, 65535 is the highest, and neither host nor port may be left out.
  struct Case {
    const char* text;
    bool ok;
    const char* host;
    int port;
  } cases[] = {
      {"127.0.0.1:8471", true, "127.0.0.1", 8471}, {"0.0.0.0:0", true, "0.0.0.0", 0},
      {"[::1]:443", true, "::1", 443},             {"shop-pc:80", true, "shop-pc", 80},
      {"127.0.0.1", false, "", 0},                  {":8471", false, "", 0},
      {"127.0.0.1:", false, "", 0},                 {"127.0.0.1:65536", false, "", 0},
      {"127.0.0.1:-1", false, "", 0},               {"::1:80", false, "", 0},
      {"[::1]80", false, "", 0},
  };
  for (const Case& c : cases) {
    std::string host, error;
    int port = -1;
    EXPECT_EQ(ParseListen(c.text, &host, &port, &error), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(host, c.host);
      EXPECT_EQ(port, c.port);
    } else {
      EXPECT_FALSE(error.empty());
    }
  }
}

}  // namespace
}  // namespace app::serve
