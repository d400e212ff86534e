// The count's tolerances: how far a counted line may differ from what the
// books say before it needs a second look.
//
// Each tolerance is optional.  A counted line is outside tolerance when its
// difference breaks any tolerance that is set:
//   quantity  |New - Old| > quantity
//   percent   |New - Old| > percent of |Old|
//   value     |Difference x Cost|, rounded to cents as the report shows it,
//             > value
// With no tolerance set every line with a difference is outside; a line
// without a difference never is.  All arithmetic is exact.
#pragma once

#include <optional>

#include "runtime/data/decimal.h"

namespace app::count {

struct Tolerances {
  std::optional<rt::Decimal> quantity;
  std::optional<rt::Decimal> percent;  // of Old On Hand
  std::optional<rt::Decimal> value;    // of Difference x Cost

  bool AnySet() const { return quantity || percent || value; }
};

// Difference x Cost rounded half away from zero to cents: the report's Value.
rt::Decimal ValueOfDifference(const rt::Decimal& oldOnHand, const rt::Decimal& newOnHand,
                              const rt::Decimal& cost);

bool OutsideTolerance(const Tolerances& t, const rt::Decimal& oldOnHand, const rt::Decimal& newOnHand,
                      const rt::Decimal& cost);

}  // namespace app::count
