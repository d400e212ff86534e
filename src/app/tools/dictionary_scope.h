// Opens the calling thread's dictionary for one command and closes it
// after, unless it was open already.
#pragma once

#include "dictionary/pidetail_access.h"

namespace app::tools {

class DictionaryScope {
 public:
  DictionaryScope() : opened_(PIDetailAccess() == nullptr) {
    if (opened_) OpenDictionary();
  }
  ~DictionaryScope() {
    if (opened_) CloseDictionary();
  }
  DictionaryScope(const DictionaryScope&) = delete;
  DictionaryScope& operator=(const DictionaryScope&) = delete;

  kit::FileAccess& Access() { return *PIDetailAccess(); }

 private:
  bool opened_;
};

}  // namespace app::tools
