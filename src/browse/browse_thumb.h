// A thumb: places a browse list's scroll thumb in proportion to the free
// key element of a sort order, and turns a dragged thumb back into a value
// to position at.  Nothing in this program supplies one; a list whose
// order has none keeps a three-position thumb (top, middle, bottom).
#pragma once

#include <cstdint>

#include "runtime/data/any_ref.h"
#include "runtime/data/value.h"

namespace kit {

class BrowseThumb {
 public:
  virtual ~BrowseThumb() = default;
  // In slot order.
  virtual uint8_t Percentage(const rt::AnyRef& value) = 0;  // 0..100
  virtual int16_t ValueFor(int percentage) = 0;
  virtual void Shutdown() = 0;
  // The free-element values of the first and the last record of the order.
  virtual void SetLimits(const rt::Value& low, const rt::Value& high) = 0;
  virtual bool NeedsLimits() = 0;
};

}  // namespace kit
