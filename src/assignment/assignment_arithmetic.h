// SPDX-License-Identifier: MIT
// The arithmetic of the assignment solver: the type that holds potentials,
// distances and reduced costs, chosen per call from the largest cost, and
// the mark of a distance that nothing has reached.
//
// Why nothing overflows. Let M be the largest magnitude of a finite cost of
// the problem and N the number of rows of the search (the shorter side).
// Costs are read into the work type, negated there when maximizing, so
// |c| <= M for every usable entry.
//  1. The initial column potentials v are 0 or a column's least cost:
//     |v| <= M. Moving a row's reduction onto its column sets that column to
//     c - (c' - v'), so |v| <= 3M.
//  2. A step of the augmenting row reduction sets v[j1] to (exactly, for
//     integers; up to rounding, for floats) c[i][j1] - u2 with
//     u2 = c[i][j2] - v[j2]: it adds at most 2M to the largest |v|. The
//     steps are at most kRowReductionSteps(N) = 8N + 64 in all, so after
//     them |v| <= (16N + 131)M =: P.
//  3. In a shortest path search the distance of a column j equals the
//     alternating sum of the costs along its path from the free row, less
//     v[j]: the path has at most N unmatched and N - 1 matched pairs, so
//     |d| <= (2N - 1)M + P. The potential update v[j] += d[j] - d[sink]
//     gives (path sum to j) - (path sum to the sink) + v[sink], whose
//     magnitude is at most (4N - 2)M + M, below P; free columns keep their
//     initial potential. So |v| <= P for the whole call.
//  4. Every intermediate value (c - v, a row's offset c - v - d, a new
//     distance c - v - offset, d[j] - d[sink]) is a sum of at most three of
//     these, below (50N + 394)M <= 64(N + 8)M.
// The work type must hold 64(N + 8)M and, for floats, leave room for the
// rounding of the steps: WorkFits asks for 256(N + 8)M. That is
//  - int64 when it fits below 2^62, else __int128: 256(2^31 + 8) 2^63 is
//    below 2^103, far inside its range, for every int64 cost;
//  - double when it fits below the largest double, else long double, whose
//    exponent reaches 2^16383 (the x87 and IEEE quad formats).
// The mark of an unreached distance (Unreached) is +inf for floats and the
// largest value of the type for integers, above every value of (4); no sum
// is ever formed with it.
#ifndef GRAPHOPT_ASSIGNMENT_ARITHMETIC_H
#define GRAPHOPT_ASSIGNMENT_ARITHMETIC_H

#include <cfloat>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace graphopt {

__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UnsignedInt128;

static_assert(std::numeric_limits<long double>::max_exponent >= 16384,
              "the assignment solver needs an extended long double for "
              "float costs near the largest double");

template <typename Work>
inline constexpr bool kFloatingWork =
    std::is_same_v<Work, double> || std::is_same_v<Work, long double>;

// The most steps the augmenting row reduction takes in one call.
constexpr int64_t RowReductionSteps(int32_t searchRows) {
  return 8 * int64_t{searchRows} + 64;
}

template <typename Work>
constexpr Work Unreached() {
  if constexpr (kFloatingWork<Work>) {
    return std::numeric_limits<Work>::infinity();
  } else if constexpr (std::is_same_v<Work, int64_t>) {
    return std::numeric_limits<int64_t>::max();
  } else {
    static_assert(std::is_same_v<Work, Int128>);
    return static_cast<Int128>(~UnsignedInt128{0} >> 1);
  }
}

// Whether the values of the solver fit in the narrower work type (int64 or
// double) for a problem whose largest cost magnitude is `largest`, with
// `searchRows` rows in the search; see the argument above.
inline bool NarrowWorkFits(uint64_t largest, int32_t searchRows) {
  const uint64_t factor = 256 * (static_cast<uint64_t>(searchRows) + 8);
  return largest <= (uint64_t{1} << 62) / factor;
}
inline bool NarrowWorkFits(double largest, int32_t searchRows) {
  const double factor = 256.0 * (static_cast<double>(searchRows) + 8.0);
  return largest <= DBL_MAX / factor;
}

// Runs `solve.template operator()<Work>()` with the work type of a `Cost`
// problem: the narrower one (double, int64) when the scan's largest cost
// magnitude leaves room for `searchRows` rows, else the wider one (long
// double, Int128). Returns what `solve` returns.
template <typename Cost, typename Scan, typename Solve>
bool SolveInWorkType(const Scan& scan, int32_t searchRows, Solve&& solve) {
  if constexpr (std::is_same_v<Cost, double>) {
    return NarrowWorkFits(scan.largestFloat, searchRows)
               ? solve.template operator()<double>()
               : solve.template operator()<long double>();
  } else {
    return NarrowWorkFits(scan.largestInteger, searchRows)
               ? solve.template operator()<int64_t>()
               : solve.template operator()<Int128>();
  }
}

}  // namespace graphopt

#endif  // GRAPHOPT_ASSIGNMENT_ARITHMETIC_H
