// Sums of credits, as the game and the standings add them.
#pragma once

namespace scores {

// Sums of credits stay finite: beyond the double range they stop at the largest value.
double AddCredits(double a, double b);

}  // namespace scores
