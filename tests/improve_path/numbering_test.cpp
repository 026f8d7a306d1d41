// SPDX-License-Identifier: MIT
// The renumbering of a complete graph for the search, white-box: the order
// is a breadth-first one of the candidate graph with node n - 1 in place,
// the matrix, the candidate lists and the assignment renumbered answer as
// the originals at the original nodes, successor lists map back exactly;
// the merge of cycles along the candidates makes one cycle, takes the
// cheapest merge along the candidates and, without candidates, merges as
// MergeCycles does; the whole improvement on a matrix starts from the
// caller's path in its numbering and answers in it, and runs the deep
// chains from effort 1 on.
#include "improve_path/numbering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <optional>
#include <random>
#include <vector>

#include "improve_path/arc_costs.h"
#include "improve_path/improve_path_state.h"
#include "improve_path/start.h"
#include "sequencing_instances.h"

namespace {

using graphopt::ArcCosts;
using graphopt::CandidateLists;
using graphopt::Cost;
using graphopt::Entry;
using graphopt::Numbering;
using graphopt::SuccessorAssignment;

using graphopt_test::Uniform;

// Every pair of n nodes once, costs in 0 .. 1000, or over a span too wide
// for the narrow matrix when `wide`.
std::vector<Edge> AllPairs(std::mt19937& random, int32_t n, bool wide) {
  std::vector<Edge> edges;
  for (int32_t x = 0; x < n; ++x) {
    for (int32_t y = 0; y < n; ++y) {
      if (x == y) continue;
      edges.push_back(
          Edge{x, y, wide ? Uniform(random, -100000, 100000) : Uniform(random, 0, 1000)});
    }
  }
  return edges;
}

// Every pair of n random points of a 1000 x 1000 square, at their rounded
// distance times `scale` (100 takes the span beyond the narrow matrix's).
std::vector<Edge> PointPairs(std::mt19937& random, int32_t n, int32_t scale) {
  std::vector<std::pair<double, double>> points(static_cast<std::size_t>(n));
  for (auto& point : points) {
    point = {Uniform(random, 0, 1000000) / 1000.0, Uniform(random, 0, 1000000) / 1000.0};
  }
  std::vector<Edge> edges;
  for (int32_t x = 0; x < n; ++x) {
    for (int32_t y = 0; y < n; ++y) {
      if (x == y) continue;
      const double distance = std::hypot(points[x].first - points[y].first,
                                         points[x].second - points[y].second);
      edges.push_back(Edge{x, y, static_cast<int32_t>(std::lround(distance)) * scale});
    }
  }
  return edges;
}

struct Prepared {
  ArcCosts arcs;
  SuccessorAssignment assignment;
  CandidateLists successors;
  CandidateLists predecessors;
};

Prepared Prepare(int32_t n, const std::vector<Edge>& edges) {
  Prepared prepared;
  std::optional<ArcCosts> arcs = graphopt::CompleteArcCosts(n, edges);
  EXPECT_TRUE(arcs.has_value());
  prepared.arcs = std::move(*arcs);
  prepared.assignment = graphopt::LeastCostAssignment(prepared.arcs, edges);
  graphopt::BuildCandidateLists(prepared.arcs, prepared.assignment.leftPotential,
                                prepared.assignment.rightPotential,
                                prepared.successors, prepared.predecessors);
  return prepared;
}

int32_t CycleCount(const std::vector<int32_t>& successor) {
  std::vector<char> seen(successor.size(), 0);
  int32_t cycles = 0;
  for (std::size_t x = 0; x < successor.size(); ++x) {
    if (seen[x]) continue;
    ++cycles;
    for (auto y = static_cast<int32_t>(x); !seen[y]; y = successor[y]) seen[y] = 1;
  }
  return cycles;
}

// A random permutation of n nodes without a fixed point.
std::vector<int32_t> RandomSuccessors(std::mt19937& random, int32_t n) {
  std::vector<int32_t> successor(static_cast<std::size_t>(n));
  std::iota(successor.begin(), successor.end(), 0);
  std::shuffle(successor.begin(), successor.end(), random);
  for (int32_t x = 0; x < n; ++x) {
    if (successor[x] == x) std::swap(successor[x], successor[(x + 1) % n]);
  }
  return successor;
}

TEST(CandidateOrder, IsBreadthFirstWithTheLastNodeInPlace) {
  std::mt19937 random(31);
  for (int trial = 0; trial < 40; ++trial) {
    const int32_t n = Uniform(random, 2, 60);
    const Prepared prepared = Prepare(n, AllPairs(random, n, trial % 3 == 0));
    const Numbering numbering =
        graphopt::CandidateOrder(prepared.successors, prepared.predecessors);
    ASSERT_EQ(numbering.original.size(), static_cast<std::size_t>(n));
    ASSERT_EQ(numbering.renumbered.size(), static_cast<std::size_t>(n));
    EXPECT_EQ(numbering.original[n - 1], n - 1);
    EXPECT_EQ(numbering.original[0], 0);
    for (int32_t i = 0; i < n; ++i) {
      ASSERT_GE(numbering.original[i], 0);
      ASSERT_LT(numbering.original[i], n);
      EXPECT_EQ(numbering.renumbered[numbering.original[i]], i);
    }
    // every node but the roots of the search is a candidate of a node
    // numbered before it or of node n - 1 (which the search passes through
    // but which keeps its number); a root is the lowest node not numbered
    // before it
    for (int32_t i = 1; i < n - 1; ++i) {
      const int32_t x = numbering.original[i];
      bool reached = false;
      for (int32_t j = -1; j < i && !reached; ++j) {
        const int32_t w = j < 0 ? n - 1 : numbering.original[j];
        for (const CandidateLists* lists :
             {&prepared.successors, &prepared.predecessors}) {
          for (int32_t k = 0; k < lists->count[w]; ++k) {
            reached = reached || lists->begin(w)[k].rightNode == x;
          }
        }
      }
      if (!reached) {
        std::vector<int32_t> earlier(numbering.original.begin(),
                                     numbering.original.begin() + i);
        for (int32_t y = 0; y < x; ++y) {
          if (y == n - 1) continue;
          EXPECT_NE(std::find(earlier.begin(), earlier.end(), y), earlier.end());
        }
      }
    }
  }
}

// Points in the plane have their candidates near in the breadth-first
// order; costs drawn at random have not.
TEST(BringsCandidatesNear, OnPointsAndNotOnRandomCosts) {
  std::mt19937 random(36);
  for (int trial = 0; trial < 3; ++trial) {
    const int32_t n = 600;
    const Prepared points = Prepare(n, PointPairs(random, n, trial == 2 ? 100 : 1));
    EXPECT_TRUE(graphopt::BringsCandidatesNear(
        graphopt::CandidateOrder(points.successors, points.predecessors),
        points.successors));
    const Prepared uniform = Prepare(n, AllPairs(random, n, trial == 2));
    EXPECT_FALSE(graphopt::BringsCandidatesNear(
        graphopt::CandidateOrder(uniform.successors, uniform.predecessors),
        uniform.successors));
  }
}

TEST(Renumber, MatrixListsAndAssignmentAnswerAsTheOriginals) {
  std::mt19937 random(32);
  for (int trial = 0; trial < 30; ++trial) {
    const int32_t n = Uniform(random, 2, 50);
    const bool wide = trial % 2 == 0;
    const Prepared before = Prepare(n, AllPairs(random, n, wide));
    EXPECT_EQ(before.arcs.completeNarrow.empty(), wide);
    Prepared after = before;
    // a random numbering that keeps n - 1 in place, not only the search's
    Numbering numbering;
    numbering.original.resize(static_cast<std::size_t>(n));
    std::iota(numbering.original.begin(), numbering.original.end(), 0);
    std::shuffle(numbering.original.begin(), numbering.original.end() - 1, random);
    numbering.renumbered.resize(static_cast<std::size_t>(n));
    for (int32_t i = 0; i < n; ++i) numbering.renumbered[numbering.original[i]] = i;
    graphopt::Renumber(numbering, after.arcs);
    graphopt::Renumber(numbering, after.successors);
    graphopt::Renumber(numbering, after.predecessors);
    graphopt::Renumber(numbering, after.assignment);
    for (int32_t i = 0; i < n; ++i) {
      const int32_t x = numbering.original[i];
      for (int32_t j = 0; j < n; ++j) {
        if (j == i) continue;
        EXPECT_EQ(after.arcs.MatrixCost(i, j),
                  before.arcs.MatrixCost(x, numbering.original[j]));
      }
      EXPECT_EQ(numbering.original[after.assignment.successor[i]],
                before.assignment.successor[x]);
      EXPECT_EQ(after.assignment.leftPotential[i], before.assignment.leftPotential[x]);
      EXPECT_EQ(after.assignment.rightPotential[i],
                before.assignment.rightPotential[x]);
      for (const auto& [renumbered, original] :
           {std::pair{&after.successors, &before.successors},
            std::pair{&after.predecessors, &before.predecessors}}) {
        ASSERT_EQ(renumbered->count[i], original->count[x]);
        for (int32_t k = 0; k < original->count[x]; ++k) {
          EXPECT_EQ(numbering.original[renumbered->begin(i)[k].rightNode],
                    original->begin(x)[k].rightNode);
          EXPECT_EQ(renumbered->begin(i)[k].cost, original->begin(x)[k].cost);
        }
      }
    }
    // successor lists there and back
    const std::vector<int32_t> successor = RandomSuccessors(random, n);
    const std::vector<int32_t> renumbered =
        graphopt::SuccessorsRenumbered(numbering, successor);
    for (int32_t x = 0; x < n; ++x) {
      EXPECT_EQ(renumbered[numbering.renumbered[x]],
                numbering.renumbered[successor[x]]);
    }
    EXPECT_EQ(graphopt::SuccessorsInOriginal(numbering, renumbered), successor);
  }
}

// The cost of the links of a successor list.
Cost LinksCost(const ArcCosts& arcs, const std::vector<int32_t>& successor) {
  Cost cost = 0;
  for (std::size_t x = 0; x < successor.size(); ++x) {
    cost += arcs.MatrixCost(static_cast<int32_t>(x), successor[x]);
  }
  return cost;
}

TEST(MergeCyclesAlongCandidates, MakesOneCycleWithTheCheapestCandidateMerge) {
  std::mt19937 random(33);
  for (int trial = 0; trial < 100; ++trial) {
    const int32_t n = Uniform(random, 3, 40);
    const Prepared prepared = Prepare(n, AllPairs(random, n, trial % 4 == 0));
    std::vector<int32_t> successor = RandomSuccessors(random, n);
    const int32_t cycles = CycleCount(successor);
    std::vector<int32_t> merged = successor;
    EXPECT_EQ(graphopt::MergeCyclesAlongCandidates(
                  prepared.arcs, merged, prepared.successors,
                  prepared.predecessors, prepared.assignment.leftPotential,
                  prepared.assignment.rightPotential),
              cycles - 1);
    EXPECT_EQ(CycleCount(merged), 1);
    if (cycles != 2) continue;
    // two cycles: the one merge, from the smaller one (or the one of the
    // lowest node), is the cheapest along the candidates
    std::vector<int32_t> cycleOf(static_cast<std::size_t>(n), -1);
    std::vector<int32_t> size(2, 0);
    int32_t id = 0;
    for (int32_t x = 0; x < n; ++x) {
      if (cycleOf[x] != -1) continue;
      for (int32_t y = x; cycleOf[y] == -1; y = successor[y]) {
        cycleOf[y] = id;
        ++size[id];
      }
      ++id;
    }
    const int32_t small = size[1] < size[0] ? 1 : 0;
    std::vector<int32_t> predecessor(static_cast<std::size_t>(n));
    for (int32_t x = 0; x < n; ++x) predecessor[successor[x]] = x;
    bool found = false;
    Cost best = 0;
    const auto weigh = [&](int32_t a, int32_t b) {
      const Cost change = prepared.arcs.MatrixCost(a, successor[b]) +
                          prepared.arcs.MatrixCost(b, successor[a]) -
                          prepared.arcs.MatrixCost(a, successor[a]) -
                          prepared.arcs.MatrixCost(b, successor[b]);
      if (!found || change < best) best = change;
      found = true;
    };
    for (int32_t a = 0; a < n; ++a) {
      if (cycleOf[a] != small) continue;
      for (int32_t k = 0; k < prepared.successors.count[a]; ++k) {
        const int32_t bNext = prepared.successors.begin(a)[k].rightNode;
        if (cycleOf[bNext] != small) weigh(a, predecessor[bNext]);
      }
      const int32_t aNext = successor[a];
      for (int32_t k = 0; k < prepared.predecessors.count[aNext]; ++k) {
        const int32_t b = prepared.predecessors.begin(aNext)[k].rightNode;
        if (cycleOf[b] != small) weigh(a, b);
      }
    }
    if (!found) {
      for (int32_t a = 0; a < n; ++a) {
        for (int32_t b = 0; b < n; ++b) {
          if (cycleOf[a] == small && cycleOf[b] != small) weigh(a, b);
        }
      }
    }
    EXPECT_EQ(LinksCost(prepared.arcs, merged),
              LinksCost(prepared.arcs, successor) + best);
  }
}

TEST(MergeCyclesAlongCandidates, WithoutCandidatesMergesAsMergeCycles) {
  std::mt19937 random(34);
  for (int trial = 0; trial < 60; ++trial) {
    const int32_t n = Uniform(random, 2, 40);
    const Prepared prepared = Prepare(n, AllPairs(random, n, trial % 3 == 0));
    CandidateLists none;
    none.entries.assign(static_cast<std::size_t>(n) * graphopt::CANDIDATE_COUNT,
                        Entry{graphopt::UNMATCHED, 0});
    none.count.assign(static_cast<std::size_t>(n), 0);
    const std::vector<int32_t> successor = RandomSuccessors(random, n);
    std::vector<int32_t> along = successor;
    std::vector<int32_t> over = successor;
    EXPECT_EQ(graphopt::MergeCyclesAlongCandidates(
                  prepared.arcs, along, none, none,
                  prepared.assignment.leftPotential,
                  prepared.assignment.rightPotential),
              graphopt::MergeCycles(prepared.arcs, over,
                                    prepared.assignment.leftPotential,
                                    prepared.assignment.rightPotential));
    EXPECT_EQ(along, over);
  }
}

// Above the size kept as a matrix, on points (renumbered, narrow and int32
// matrix) and on random costs (not renumbered): a caller's path is the
// start, in the search's numbering, and the result, in the caller's, costs
// less, as the trace says; the same call gives the same path.
TEST(ImprovePath, OnAMatrixStartsFromTheCallersPathAndAnswersInItsNumbers) {
  std::mt19937 random(35);
  for (int shape = 0; shape < 3; ++shape) {
    const int32_t n = 1100;
    const std::vector<Edge> edges = shape == 2 ? AllPairs(random, n, false)
                                               : PointPairs(random, n, shape == 1 ? 100 : 1);
    const std::optional<ArcCosts> arcs = graphopt::CompleteArcCosts(n, edges);
    ASSERT_TRUE(arcs.has_value());
    std::vector<int32_t> order(static_cast<std::size_t>(n - 1));
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), random);
    order.push_back(n - 1);
    std::vector<int32_t> start(static_cast<std::size_t>(n));
    for (int32_t p = 0; p < n; ++p) start[order[p]] = order[(p + 1) % n];
    const Cost startCost = LinksCost(*arcs, start);
    graphopt::PathImprovementTrace trace;
    const std::vector<int32_t> result =
        graphopt::ImprovePathTraced(n, edges, {}, 1, start, trace);
    ASSERT_EQ(result.size(), static_cast<std::size_t>(n));
    EXPECT_EQ(CycleCount(result), 1);
    EXPECT_TRUE(trace.startWasValidPath);
    EXPECT_EQ(trace.startCost, startCost);
    EXPECT_EQ(LinksCost(*arcs, result), trace.finalCost);
    EXPECT_LT(trace.finalCost, startCost);
    graphopt::PathImprovementTrace again;
    EXPECT_EQ(graphopt::ImprovePathTraced(n, edges, {}, 1, start, again), result);
  }
}

// On a matrix of random costs (no numbering, no precedences) the deep
// chains run from effort 1 on: from the merged assignment, which the
// descent of exchanges leaves as it is, they take cost off the tour, and
// the kicks after them only make it cheaper still; effort 0 runs none.
TEST(ImprovePath, OnAMatrixRunsTheDeepChainsFromEffortOne) {
  std::mt19937 random(36);
  for (int trial = 0; trial < 2; ++trial) {
    const int32_t n = 1100;
    const std::vector<Edge> edges = AllPairs(random, n, trial == 1);
    const std::optional<ArcCosts> arcs = graphopt::CompleteArcCosts(n, edges);
    ASSERT_TRUE(arcs.has_value());
    const std::vector<int32_t> none(static_cast<std::size_t>(n), -1);
    graphopt::PathImprovementTrace zero;
    const std::vector<int32_t> atZero =
        graphopt::ImprovePathTraced(n, edges, {}, 0, none, zero);
    ASSERT_EQ(atZero.size(), static_cast<std::size_t>(n));
    EXPECT_EQ(zero.deepChainsGain, 0);
    graphopt::PathImprovementTrace one;
    const std::vector<int32_t> atOne =
        graphopt::ImprovePathTraced(n, edges, {}, 1, none, one);
    ASSERT_EQ(atOne.size(), static_cast<std::size_t>(n));
    EXPECT_EQ(CycleCount(atOne), 1);
    EXPECT_EQ(one.localOptimumCost, zero.localOptimumCost);
    EXPECT_GT(one.deepChainsGain, 0);
    EXPECT_LE(one.finalCost, one.localOptimumCost - one.deepChainsGain);
    EXPECT_EQ(LinksCost(*arcs, atOne), one.finalCost);
  }
}

// On complete graphs of random costs kept as lists (no precedences), a
// start merged from the assignment's cycles gets the deep chains once more
// after the kicks, from effort 1 on, when the kicks kept fewer tours than
// there are nodes: they only take cost off (the trace's final cost is the
// result's), effort 0 runs none, and a start that is already one path (no
// merge) runs none either.
TEST(ImprovePath, AfterMergesRunsTheDeepChainsAfterTheKicks) {
  std::mt19937 random(41);
  int64_t gained = 0;
  for (int trial = 0; trial < 3; ++trial) {
    const int32_t n = 400 + 100 * trial;
    const std::vector<Edge> edges = AllPairs(random, n, trial == 1);
    const std::optional<ArcCosts> arcs = graphopt::CompleteArcCosts(n, edges);
    ASSERT_TRUE(arcs.has_value());
    const std::vector<int32_t> none(static_cast<std::size_t>(n), -1);
    graphopt::PathImprovementTrace zero;
    ASSERT_EQ(graphopt::ImprovePathTraced(n, edges, {}, 0, none, zero).size(),
              static_cast<std::size_t>(n));
    EXPECT_EQ(zero.lateChainsGain, 0);
    graphopt::PathImprovementTrace one;
    const std::vector<int32_t> atOne =
        graphopt::ImprovePathTraced(n, edges, {}, 1, none, one);
    ASSERT_EQ(atOne.size(), static_cast<std::size_t>(n));
    EXPECT_EQ(CycleCount(atOne), 1);
    ASSERT_GT(one.cyclesPatched, 0);
    ASSERT_LT(one.acceptedKicks, n);
    EXPECT_GE(one.lateChainsGain, 0);
    EXPECT_LE(one.finalCost, one.localOptimumCost - one.lateChainsGain);
    EXPECT_EQ(LinksCost(*arcs, atOne), one.finalCost);
    gained += one.lateChainsGain;
    // from the result, one cycle: no merge, so no chains after the kicks
    graphopt::PathImprovementTrace again;
    const std::vector<int32_t> fromPath =
        graphopt::ImprovePathTraced(n, edges, {}, 1, atOne, again);
    ASSERT_EQ(fromPath.size(), static_cast<std::size_t>(n));
    EXPECT_EQ(again.cyclesPatched, 0);
    EXPECT_EQ(again.lateChainsGain, 0);
    EXPECT_LE(again.finalCost, one.finalCost);
  }
  EXPECT_GT(gained, 0);
}

}  // namespace
