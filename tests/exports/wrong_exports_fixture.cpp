// SPDX-License-Identifier: MIT
// A library whose exports do not match the header: one of the header's
// functions, one function the header does not declare, and none of the rest.
// The export checker is run on it and must report both differences.
#include <stdexcept>
#include <string>

#include "graphopt.h"

extern "C" {

GRAPHOPT_API int32_t GetMagicNumber(void) noexcept {
  return GRAPHOPT_MAGIC_NUMBER;
}

// throws and catches, so that the C++ runtime is linked in
GRAPHOPT_API int32_t ExtraExportedFunction(int32_t value) noexcept {
  try {
    if (value < 0) throw std::runtime_error(std::to_string(value));
    return value;
  } catch (const std::exception& error) {
    return static_cast<int32_t>(std::string(error.what()).size());
  }
}

}  // extern "C"
