// SPDX-License-Identifier: MIT
// Invariant checks of the solvers.
//
// GRAPHOPT_CHECK is on in every build type: it does not look at NDEBUG. A
// failed check prints the expression, the source file and the line to
// standard error and aborts the process. The checks guard the solvers' own
// logic; no input can make one fail.
#ifndef GRAPHOPT_CHECK_H
#define GRAPHOPT_CHECK_H

namespace graphopt {

[[noreturn]] void CheckFailed(const char* expression, const char* file,
                              int line) noexcept;

}  // namespace graphopt

#define GRAPHOPT_CHECK(expression)     \
  ((expression) ? static_cast<void>(0) \
                : ::graphopt::CheckFailed(#expression, __FILE__, __LINE__))

#endif  // GRAPHOPT_CHECK_H
