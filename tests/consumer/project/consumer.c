/* SPDX-License-Identifier: MIT */
/* A C program that uses the installed library: calls every export on a small
 * problem with a unique answer, and exits 0 only when the library answers as
 * it should. */
#include <graphopt.h>
#include <stdio.h>

int main(void) {
  /* the diagonal costs 1 each; every other perfect matching costs more */
  static const Edge edges[] = {{0, 0, 1}, {0, 1, 5}, {1, 1, 1}, {1, 2, 5},
                               {2, 2, 1}, {2, 0, 5}, {0, 2, 4}};
  int32_t result[3] = {-7, -7, -7};
  int32_t i;
  if (GetMagicNumber() != GRAPHOPT_MAGIC_NUMBER) {
    fprintf(stderr, "unexpected magic number %ld\n", (long)GetMagicNumber());
    return 1;
  }
  if (HungarianMinimumWeightPerfectMatching(
          3, (int32_t)(sizeof edges / sizeof edges[0]), edges, result) != 1) {
    fprintf(stderr, "no matching found\n");
    return 1;
  }
  for (i = 0; i < 3; ++i) {
    if (result[i] != i) {
      fprintf(stderr, "result[%ld] = %ld, expected %ld\n", (long)i,
              (long)result[i], (long)i);
      return 1;
    }
  }
  {
    /* 0 -> 1 -> 2 is the only path ending at node 2 */
    static const Edge links[] = {{0, 1, 1}, {1, 2, 1}, {2, 0, 0}, {1, 0, 9}};
    int32_t successors[3] = {-7, -7, -7};
    if (HungarianMinimumWeightHamiltonianPath(3, 4, links, successors) != 1 ||
        successors[0] != 1 || successors[1] != 2 || successors[2] != 0) {
      fprintf(stderr, "wrong Hamiltonian path\n");
      return 1;
    }
  }
  {
    /* node 0 before node 1: 1 is the only potential successor of 0 */
    static const int32_t constraints[4] = {0, 1, 0, 0};
    int32_t marks[4] = {0, 0, 0, 0};
    IdentifyPotentialSuccessorsFromTopologicalConstraints(2, constraints,
                                                          marks);
    if (marks[0] != 0 || marks[1] != 1 || marks[2] != 0 || marks[3] != 0) {
      fprintf(stderr, "wrong potential successors\n");
      return 1;
    }
  }
  printf("C consumer: matched 0->%ld 1->%ld 2->%ld\n", (long)result[0],
         (long)result[1], (long)result[2]);
  return 0;
}
