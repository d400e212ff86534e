/*
 * Measures how far a count moved from the old on-hand figure and tests it against up to three
 * optional limits, stopping at the first one exceeded.
 */
#include "app/count/tolerance.h"

namespace app::count {
namespace {

rt::Decimal Abs(const rt::Decimal& d) { return d.IsNegative() ? -d : d; }

}  // namespace

rt::Decimal ValueOfDifference(const rt::Decimal& oldOnHand, const rt::Decimal& newOnHand,
                              const rt::Decimal& cost) {
  return ((newOnHand - oldOnHand) * cost).Rescaled(2);
}

bool OutsideTolerance(const Tolerances& t, const rt::Decimal& oldOnHand, const rt::Decimal& newOnHand,
                      const rt::Decimal& cost) {
  const rt::Decimal difference = Abs(newOnHand - oldOnHand);
  if (difference.IsZero()) return false;
  if (!t.AnySet()) return true;
  // Limits are strict: with a quantity of 5, a difference of 5 passes.
  if (t.quantity && difference > *t.quantity) return true;
  // difference > percent/100 x |Old|, kept free of division so it stays exact.
  if (t.percent && difference * rt::Decimal::FromInt(100) > *t.percent * Abs(oldOnHand)) return true;
  // The rounded value is compared: 3 units at 0.334 make 1.002, hence 1.00, which a limit of 1.00
  // allows.
  if (t.value && Abs(ValueOfDifference(oldOnHand, newOnHand, cost)) > *t.value) return true;
  return false;
}

}  // namespace app::count
