// SPDX-License-Identifier: MIT
// A C++ program that uses the installed library: a solvable and an
// unsolvable assignment; exits 0 only when the library answers as it should.
#include <graphopt.h>

#include <cstdio>
#include <vector>

int main() {
  static_assert(noexcept(GetMagicNumber()), "exports are noexcept in C++");
  if (GetMagicNumber() != GRAPHOPT_MAGIC_NUMBER) {
    std::fprintf(stderr, "unexpected magic number\n");
    return 1;
  }

  // the anti-diagonal costs -3 in all and is the unique cheapest matching
  const std::vector<Edge> edges = {
      {0, 1, -1}, {1, 0, -2}, {0, 0, 4}, {1, 1, 4}};
  std::vector<int32_t> result(2, -7);
  if (HungarianMinimumWeightPerfectMatching(2,
                                            static_cast<int32_t>(edges.size()),
                                            edges.data(), result.data()) != 1 ||
      result != std::vector<int32_t>{1, 0}) {
    std::fprintf(stderr, "wrong answer for the 2 x 2 assignment\n");
    return 1;
  }

  // right node 1 has no edge: no perfect matching, and nothing is written
  const std::vector<Edge> unsolvable = {{0, 0, 1}, {1, 0, 1}};
  std::vector<int32_t> untouched(2, -7);
  if (HungarianMinimumWeightPerfectMatching(
          2, static_cast<int32_t>(unsolvable.size()), unsolvable.data(),
          untouched.data()) != 0 ||
      untouched != std::vector<int32_t>{-7, -7}) {
    std::fprintf(stderr, "an unsolvable assignment was reported as solved\n");
    return 1;
  }
  std::printf("C++ consumer: matched 0->%d 1->%d\n", int{result[0]},
              int{result[1]});
  return 0;
}
