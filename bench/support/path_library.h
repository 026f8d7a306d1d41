// SPDX-License-Identifier: MIT
// The two exports the path benchmarks call, from a build of the library
// loaded by name (`--library=LABEL:FILE`), so that several builds run in one
// process on the same instances.
#ifndef GRAPHOPT_BENCH_SUPPORT_PATH_LIBRARY_H
#define GRAPHOPT_BENCH_SUPPORT_PATH_LIBRARY_H

#include <cstdint>
#include <memory>
#include <string>

#include "graphopt.h"
#include "loaded_library.h"

namespace graphopt_bench {

using ImproveFunction = int32_t(int32_t, int32_t, const Edge*, int32_t,
                                const int32_t*, int32_t, int32_t*);
using MatchFunction = int32_t(int32_t, int32_t, const Edge*, int32_t*);

struct PathLibrary {
  std::string label;
  std::unique_ptr<graphopt_test::LoadedLibrary> loaded;
  ImproveFunction* improve = nullptr;  // ImproveHamiltonianPath
  MatchFunction* match = nullptr;      // HungarianMinimumWeightPerfectMatching
};

// Loads the library at `path` into `library` under `label`; false, with
// `error` saying why, when it cannot be loaded or lacks one of the exports.
inline bool LoadPathLibrary(const std::string& label, const std::string& path,
                            PathLibrary& library, std::string& error) {
  library.label = label;
  library.loaded = std::make_unique<graphopt_test::LoadedLibrary>(path);
  if (!library.loaded->loaded()) {
    error = "cannot load " + path + ": " + library.loaded->error();
    return false;
  }
  library.improve =
      library.loaded->Resolve<ImproveFunction>("ImproveHamiltonianPath");
  library.match = library.loaded->Resolve<MatchFunction>(
      "HungarianMinimumWeightPerfectMatching");
  if (library.improve == nullptr || library.match == nullptr) {
    error = path + " lacks an export";
    return false;
  }
  return true;
}

}  // namespace graphopt_bench

#endif  // GRAPHOPT_BENCH_SUPPORT_PATH_LIBRARY_H
