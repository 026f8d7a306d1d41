/* SPDX-License-Identifier: MIT */
/* A host written in C that links the library through its import library (on
 * Windows) or its shared object: the public header must compile as C and the
 * exports must be callable as C functions. Exits 0 when every answer is
 * right, else prints what went wrong and exits 1. */
#include <stdio.h>

#include "graphopt.h"

int main(void) {
  int failures = 0;
  Edge edges[3];
  int32_t result[3] = {-5, -5, -5};

  if (GetMagicNumber() != GRAPHOPT_MAGIC_NUMBER) {
    printf("GetMagicNumber() = %ld\n", (long)GetMagicNumber());
    ++failures;
  }

  /* the unique optimum pairs 0 with 1 and 1 with 0 */
  edges[0].leftNode = 0, edges[0].rightNode = 1, edges[0].cost = 1;
  edges[1].leftNode = 1, edges[1].rightNode = 0, edges[1].cost = 2;
  edges[2].leftNode = 0, edges[2].rightNode = 0, edges[2].cost = 10;
  if (HungarianMinimumWeightPerfectMatching(2, 3, edges, result) != 1 ||
      result[0] != 1 || result[1] != 0 || result[2] != -5) {
    printf("matching of n = 2: result %ld %ld %ld\n", (long)result[0],
           (long)result[1], (long)result[2]);
    ++failures;
  }

  /* a negative size writes nothing */
  if (HungarianMinimumWeightPerfectMatching(2, -1, edges, result) != 0 ||
      result[0] != 1 || result[1] != 0) {
    printf("edgeCount = -1 changed the result\n");
    ++failures;
  }
  return failures == 0 ? 0 : 1;
}
