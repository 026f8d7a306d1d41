// SPDX-License-Identifier: MIT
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
// positions, the right potentials before their minimum is taken) and the mark
// of an unreachable chain. The Hamiltonian path solver also starts the slack
// of every right node at this value, as its 32-bit description does.
inline constexpr int32_t INFINITE_COST = std::numeric_limits<int32_t>::max();

// Potentials, reduced costs and slacks are Cost, 64-bit.
using Cost = int64_t;
// The bound on every potential: |potential| <= POTENTIAL_LIMIT = 2^60.
inline constexpr Cost POTENTIAL_LIMIT = Cost{1} << 60;
// The slack of a right node that no entry has reached in a perfect matching
// search.
inline constexpr Cost INFINITE_SLACK = std::numeric_limits<Cost>::max();

// Why no sum of the solvers overflows. Costs are int32.
//
// 1. The initial potentials are a least cost (int32) and least differences of
//    an int32 cost and such a potential: below 2^32 in magnitude.
// 2. Every potential stays within POTENTIAL_LIMIT: a potential change that
//    would take a potential of the search tree past it is refused before
//    anything changes, and the solver returns the empty result. No input
//    whose potentials fit in int32 comes near the limit.
// 3. So a reduced cost c - u - v is below 2^31 + 2^61 in magnitude, and the
//    sum u + v of the tight test below 2^61.
// 4. Within one search the total potential change is the change of the
//    starting node's potential, at most 2 * POTENTIAL_LIMIT = 2^61 by (2).
// 5. A recorded slack is kept as its value plus the total change at the time
//    it was recorded: below 2^31 + 2^61 + 2^61 < 2^63.
// 6. A right node without a recorded slack starts at INFINITE_SLACK in the
//    perfect matching, which stays above every recorded slack (5), and at
//    INFINITE_COST in the Hamiltonian path solver. There an entry is recorded
//    only when its slack is below that start, so every recorded slack lies
//    below the slack of every right node never recorded, the smallest slack
//    outside the tree is a recorded one whenever there is any, and each
//    potential change brings the total of its search to a recorded slack
//    plus earlier changes, below INFINITE_COST. The unrecorded slacks thus
//    stay positive.
// 7. The cycle cuts of one call and their budget 32 * n are int64: exact for
//    every int32 n, also when a cut loop passes the budget.

}  // namespace graphopt

#endif  // GRAPHOPT_VOCABULARY_H
