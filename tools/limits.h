// SPDX-License-Identifier: MIT
// The 32-bit limits of the library's arguments, as the tool checks its input
// against them: node counts, edge counts and costs are int32_t.
#ifndef GRAPHOPT_TOOLS_LIMITS_H
#define GRAPHOPT_TOOLS_LIMITS_H

#include <cstdint>
#include <limits>

namespace graphopt_cli {

// in int64_t, so that a value read from a file can be compared before it is
// narrowed
inline constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
inline constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

}  // namespace graphopt_cli

#endif  // GRAPHOPT_TOOLS_LIMITS_H
