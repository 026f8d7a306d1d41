// SPDX-License-Identifier: MIT
#include "check.h"

#include <cstdio>
#include <cstdlib>

namespace graphopt {

void CheckFailed(const char* expression, const char* file, int line) noexcept {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, expression);
  // std::abort need not flush open streams, so a buffered message could be lost without this.
  std::fflush(stderr);
  std::abort();
}

}  // namespace graphopt
