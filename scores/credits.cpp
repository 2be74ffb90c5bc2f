/*
 * Adds two credit amounts, holding overflow at plus or minus DBL_MAX; NaN becomes 0.
 */
#include "scores/credits.h"

#include <cfloat>
#include <cmath>

namespace scores {

double AddCredits(double a, double b) {
  const double sum = a + b;
  if (std::isnan(sum)) return 0;
  if (sum > DBL_MAX) return DBL_MAX;
  if (sum < -DBL_MAX) return -DBL_MAX;
  return sum;
}

}  // namespace scores
