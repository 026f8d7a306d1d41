/*
 * Checks through graphopt.h that the magic number matches and that a one-node matching overwrites
 * its result.
 */
#include <gtest/gtest.h>

#include "graphopt.h"

TEST(Smoke, MagicNumberAndOneEdge) {
  EXPECT_EQ(GetMagicNumber(), GRAPHOPT_MAGIC_NUMBER);
  const Edge edges[] = {{0, 0, 5}};
  int32_t result[1] = {-7};
  EXPECT_EQ(HungarianMinimumWeightPerfectMatching(1, 1, edges, result), 1);
  EXPECT_EQ(result[0], 0);
}
