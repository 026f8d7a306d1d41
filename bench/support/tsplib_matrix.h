// SPDX-License-Identifier: MIT
// The TSPLIB reader of the benchmarks: the full matrix of an explicit TSPLIB
// file (the ATSP and SOP files under data/), read leniently, since
// those files are known to be well formed.
#ifndef GRAPHOPT_BENCH_SUPPORT_TSPLIB_MATRIX_H
#define GRAPHOPT_BENCH_SUPPORT_TSPLIB_MATRIX_H

#include <cstdint>
#include <filesystem>
#include <vector>

#include "graphopt.h"

namespace graphopt_bench {

// An n x n matrix, row by row: entry (i, j) at i * n + j.
struct TsplibMatrix {
  int32_t n = 0;
  std::vector<int64_t> entries;

  int64_t At(int32_t i, int32_t j) const {
    return entries[static_cast<std::size_t>(i) * n + j];
  }
};

// The EDGE_WEIGHT_SECTION of `path` as a full matrix of DIMENSION rows. In a
// file of TYPE SOP the section starts with the dimension once more, which
// must match. Returns false, with `matrix` unspecified, when the file cannot
// be read, has no positive DIMENSION or holds too few entries.
bool ReadTsplibMatrix(const std::filesystem::path& path, TsplibMatrix& matrix);

// The links of `matrix` as edges (i, j, entry) for every i != j, row by row;
// every entry must fit an int32 cost.
std::vector<Edge> MatrixEdges(const TsplibMatrix& matrix);

}  // namespace graphopt_bench

#endif  // GRAPHOPT_BENCH_SUPPORT_TSPLIB_MATRIX_H
