// What the scan station remembers of the scans it has applied: each
// browser-made scan id with the answer it got, so that a scan sent again
// (the answer was lost when the network dropped) is answered the same and
// not counted twice.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace app::serve {

class AppliedScans {
 public:
  virtual ~AppliedScans() = default;
  // The first answer given to scan id, when it has been applied.
  virtual std::optional<std::string> Answer(std::string_view id) = 0;
  virtual void Remember(std::string_view id, std::string answer) = 0;
};

// For as long as the server runs: the very answer each id got, counted or
// not.
class AppliedScansInMemory : public AppliedScans {
 public:
  std::optional<std::string> Answer(std::string_view id) override;
  void Remember(std::string_view id, std::string answer) override;

 private:
  std::mutex mu_;
  std::map<std::string, std::string, std::less<>> answers_;
};

// Beyond the server's run too: a scan that counted wrote its id into its
// count history entry (HIS:REQUESTID) in the same transaction as the
// count, so a scan sent again to a station started anew (the page kept it
// while the answer was lost) is found there and answered from the entry.
// Needs the calling thread's dictionary.
class AppliedScansInHistory final : public AppliedScansInMemory {
 public:
  std::optional<std::string> Answer(std::string_view id) override;
};

}  // namespace app::serve
