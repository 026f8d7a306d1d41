// The words every routine of the library shares: node and cost types, the
// sentinels, and the limits that keep the arithmetic exact.
#ifndef GRAPHOPT_VOCABULARY_H
#define GRAPHOPT_VOCABULARY_H

#include <cstdint>
#include <limits>

namespace graphopt {

// No partner, no node, not set.
inline constexpr int32_t UNMATCHED = -1;
// Starting value of running minima over 32-bit quantities (counts, chain
// positions) and the mark of an unreachable chain.
inline constexpr int32_t INFINITE_COST = std::numeric_limits<int32_t>::max();

// Potentials, reduced costs and slacks are 64-bit. Costs are int32, so a
// reduced cost c - u - v stays exact as long as |u| and |v| stay within
// POTENTIAL_LIMIT (2^60): its magnitude is then below 2^31 + 2^61. The solvers
// refuse (with the empty result) a potential change that would take a
// potential past the limit, which no input whose potentials fit in int32 ever
// comes near.
using Cost = int64_t;
inline constexpr Cost POTENTIAL_LIMIT = Cost{1} << 60;
// Starting value of slacks and of minima over potentials. Within one search
// the potential changes add up to at most 2 * POTENTIAL_LIMIT, so a slack that
// was never recorded (INFINITE_SLACK minus those changes) stays above every
// recorded one and never goes negative.
inline constexpr Cost INFINITE_SLACK = std::numeric_limits<Cost>::max();

}  // namespace graphopt

#endif  // GRAPHOPT_VOCABULARY_H
