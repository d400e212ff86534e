// What the data tests share: a temporary data folder, an error reporter
// whose message box is a recording double, small declared files, and a
// callback that makes chosen driver operations fail with a chosen code.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "data/file_access.h"
#include "data/file_registry.h"
#include "errors/error_reporter.h"
#include "runtime/core/data_folder.h"
#include "runtime/core/error_state.h"
#include "runtime/storage/file.h"
#include "runtime/storage/file_decl.h"
#include "test_data_folder.h"

namespace kit::test {

inline std::string Clip(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Item: a unique primary number, a case-insensitive name and a quantity.
enum ItemField { kId = 1, kName, kQty };
enum ItemKey { kIdKey = 1, kNameKey };
inline std::unique_ptr<rt::FileDecl> ItemDecl(int blobs = 0, bool descending = false) {
  rt::RecordLayout l;
  l.AddLong("ITM:ID");
  l.AddString("ITM:NAME", 12);
  l.AddDecimal("ITM:QTY", 7, 2);
  auto d = std::make_unique<rt::FileDecl>("Item", "ITM", "ITEMS", std::move(l));
  d->AddKey({"ITM:IDKEY", {{kId, !descending}}, false, false, true});
  d->AddKey({"ITM:NAMEKEY", {{kName, true}}, true, true, false});
  for (int b = 1; b <= blobs; ++b) d->AddBlob("ITM:MEMO" + std::to_string(b));
  return d;
}

// Line: numbered within its department; the second component may sort
// descending.
enum LineField { kDept = 1, kLine, kText };
inline std::unique_ptr<rt::FileDecl> LineDecl(bool descending = false, bool noCase = false) {
  rt::RecordLayout l;
  l.AddString("LIN:DEPT", 4);
  l.AddLong("LIN:LINE");
  l.AddString("LIN:TEXT", 10);
  auto d = std::make_unique<rt::FileDecl>("Line", "LIN", "LINES", std::move(l));
  d->AddKey({"LIN:DEPTLINE", {{kDept, true}, {kLine, !descending}}, noCase, false, true});
  return d;
}

// Makes chosen operations of one file fail: each entry of `fail` is
// consumed by the next matching operation.  Counts every operation.
class Injector : public rt::FileCallback {
 public:
  explicit Injector(rt::File& f) : file_(f) { f.RegisterCallback(this); }
  ~Injector() override { file_.UnregisterCallback(this); }
  // `why` is the driver's reason the failure carries (its error text).
  void Fail(int op, int code, int times = 1, std::string why = "") {
    for (int i = 0; i < times; ++i) fail_[op].push_back({code, why});
  }
  int Count(int op) const {
    auto it = seen_.find(op);
    return it == seen_.end() ? 0 : it->second;
  }
  // Runs once before the next operation `op` (after any failure choice).
  void Before(int op, std::function<void()> fn) { before_[op] = std::move(fn); }

  bool BeforeDriverCall(int op, const rt::DriverParams&, std::string& code, std::string& text) override {
    ++seen_[op];
    if (auto b = before_.find(op); b != before_.end()) {
      auto fn = std::move(b->second);
      before_.erase(b);
      fn();
    }
    auto& q = fail_[op];
    if (q.empty()) return true;
    code = std::to_string(q.front().first);
    text = q.front().second;
    q.erase(q.begin());
    return false;
  }
  bool AfterDriverCall(int, const rt::DriverParams&, std::string&, std::string&) override { return true; }

 private:
  rt::File& file_;
  std::map<int, std::vector<std::pair<int, std::string>>> fail_;
  std::map<int, int> seen_;
  std::map<int, std::function<void()>> before_;
};

class DataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = rud_test::MakeTestDataFolder("data");
    ASSERT_FALSE(dir_.empty());
    ErrorReporterHooks hooks;
    hooks.message = [this](std::string_view text, std::string_view, std::string_view, int, int def, int) {
      std::lock_guard<std::mutex> g(mu_);
      reported.push_back(reporter.CurrentErrorId());
      texts.emplace_back(text);
      if (answers.empty()) return def;
      int a = answers.front();
      answers.erase(answers.begin());
      return a;
    };
    hooks.halt = [this](int code, std::string_view) { halted = code; };
    reporter.SetHooks(hooks);
    reporter.Setup(&status_);
  }

  void TearDown() override {
    for (auto it = owned_.rbegin(); it != owned_.rend(); ++it) (*it)->Shutdown();
    owned_.clear();
    rt::EndThreadFiles();
    rud_test::RemoveTestDataFolder(dir_);
  }

  // An access object on this thread's instance of decl, prepared and set
  // up, with every key declared (autoKey's component `autoComponent`
  // numbered).  The fixture shuts it down.
  template <class Access = FileAccess>
  Access& Make(const rt::FileDecl& decl, int autoKey = 0, int autoComponent = 1) {
    auto a = std::make_unique<Access>();
    rt::File& f = decl.Instance();
    a->FILE = &f;
    a->ERRORS = &reporter;
    a->Prepare();
    a->Setup(&f, &reporter);
    for (int k = 1; k <= decl.KeyCount(); ++k) {
      a->DeclareKey(k, decl.Key(k)->label, k == autoKey ? autoComponent : 0);
    }
    Access& ref = *a;
    owned_.push_back(std::move(a));
    return ref;
  }

  // Writes a record straight through the runtime.
  static void Put(rt::File& f, std::vector<std::pair<int, std::string>> values) {
    f.Clear();
    for (auto& [field, text] : values) f.Field(field).SetText(text);
    ASSERT_EQ(f.Add(), 0) << rt::FileErrorTextNow();
  }

  static rt::File& Ready(const rt::FileDecl& decl) {
    rt::File& f = decl.Instance();
    EXPECT_EQ(f.Create(), 0) << rt::FileErrorTextNow();
    EXPECT_EQ(f.Open(), 0) << rt::FileErrorTextNow();
    return f;
  }

  std::vector<int32_t> TakeReported() {
    std::lock_guard<std::mutex> g(mu_);
    auto r = reported;
    reported.clear();
    texts.clear();
    return r;
  }

  std::string dir_;
  ThreadErrorStatus status_;
  ErrorReporter reporter;
  std::mutex mu_;
  std::vector<int32_t> reported;
  std::vector<std::string> texts;
  std::vector<int> answers;  // the message box's answers, in turn; default button after
  int halted = -1;
  std::vector<std::unique_ptr<FileAccess>> owned_;
};

using Ids = std::vector<int32_t>;

}  // namespace kit::test
