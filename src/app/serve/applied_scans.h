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

// For as long as the server runs.
class AppliedScansInMemory final : public AppliedScans {
 public:
  std::optional<std::string> Answer(std::string_view id) override;
  void Remember(std::string_view id, std::string answer) override;

 private:
  std::mutex mu_;
  std::map<std::string, std::string, std::less<>> answers_;
};

}  // namespace app::serve
