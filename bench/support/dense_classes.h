// SPDX-License-Identifier: MIT
// Complete directed graphs of a few structured cost classes, drawn from one
// seed, for the benchmarks of the dense sequencing calls:
//   uniform   every cost uniform in 0 .. 10^6, independently;
//   flowshop  jobs on 10 machines in a no-wait flow shop, processing times
//             uniform in 1 .. 100: the cost of j after i is how much later
//             than i job j can start on the first machine so that it never
//             waits between machines (the makespan is the sum of these
//             delays plus the last job's total time);
//   tilted    points uniform in a 10^4 square; the cost is the Euclidean
//             distance plus half the climb (the rise in y), so that going
//             up costs more than coming down;
//   clustered points in about sqrt(n) / 2 Gaussian clusters of a 10^4
//             square; the cost is the Euclidean distance plus, on a link
//             that enters another cluster, a set-up cost of the cluster
//             entered (uniform in 0 .. 2000).
// Every cost is a non-negative int32; there are no self-edges.
#ifndef GRAPHOPT_BENCH_SUPPORT_DENSE_CLASSES_H
#define GRAPHOPT_BENCH_SUPPORT_DENSE_CLASSES_H

#include <cstdint>
#include <string>
#include <vector>

#include "graphopt.h"

namespace graphopt_bench {

enum class DenseClass { kUniform, kFlowShop, kTilted, kClustered };

inline constexpr DenseClass kDenseClasses[] = {
    DenseClass::kUniform, DenseClass::kFlowShop, DenseClass::kTilted,
    DenseClass::kClustered};

// "uniform", "flowshop", "tilted" or "clustered".
std::string DenseClassName(DenseClass dense);

// The n * (n - 1) edges i -> j, i != j, row by row. Needs n >= 2.
std::vector<Edge> DenseEdges(DenseClass dense, int32_t n, uint64_t seed);

}  // namespace graphopt_bench

#endif  // GRAPHOPT_BENCH_SUPPORT_DENSE_CLASSES_H
