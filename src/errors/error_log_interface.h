// Where the error reporter appends the messages it presents.
#pragma once

#include <string_view>

#include "kit/severity.h"

namespace kit {

class ERRORLOGINTERFACE {
 public:
  virtual ~ERRORLOGINTERFACE() = default;
  virtual Severity CloseLog(bool force) = 0;
  virtual Severity OpenLog(bool force) = 0;
  virtual Severity WriteLine(std::string_view text) = 0;
};

}  // namespace kit
