// SPDX-License-Identifier: MIT
// Larger random problems, where the shortest path searches do the work (the
// brute-force shapes are mostly settled by the reductions): every answer
// must be a valid assignment with no cheaper exchange left, the dense and
// the sparse form must agree on the total, and square int32 problems must
// cost what the perfect matching export finds.
//
// The optimality certificate: an assignment of the shorter side is optimal
// exactly when its residual graph has no negative cycle. The graph has an
// arc row -> column at cost c for every usable pair not assigned, column ->
// row at -c for every assigned pair, and through a hub arcs free column ->
// hub and hub -> assigned column at 0 (a row moving to a free column).
// Bellman-Ford finds such a cycle; exactly with int64 costs, with a
// tolerance of 1e-9 of the largest cost for float64.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "assignment_problems.h"

namespace {

using graphopt_test::Answer;
using graphopt_test::AnswerFault;
using graphopt_test::AssignmentExports;
using graphopt_test::kInf;
using graphopt_test::Problem;
using graphopt_test::SameTotal;
using graphopt_test::ToString;
using graphopt_test::Total;

// Whether the residual graph of the answer has a negative cycle (see
// above), in the orientation where rows are the shorter side.
template <typename Cost>
bool HasNegativeCycle(const Problem<Cost>& p, const Answer& answer) {
  const bool byRows = p.rows <= p.columns;
  const int32_t shorter = byRows ? p.rows : p.columns;
  const int32_t longer = byRows ? p.columns : p.rows;
  const int32_t hub = shorter + longer;
  using Value = Total<Cost>;
  struct Arc {
    int32_t from, to;
    Value cost;
  };
  std::vector<Arc> arcs;
  Value largest = 0;
  for (int32_t a = 0; a < shorter; ++a) {
    for (int32_t b = 0; b < longer; ++b) {
      const int32_t i = byRows ? a : b;
      const int32_t j = byRows ? b : a;
      if (!p.Usable(i, j)) continue;
      Value cost = static_cast<Value>(p.At(i, j));
      if (p.maximize) cost = -cost;
      largest = std::max(largest, cost < 0 ? -cost : cost);
      if (answer.columnOfRow[i] == j) {
        arcs.push_back({shorter + b, a, -cost});
      } else {
        arcs.push_back({a, shorter + b, cost});
      }
    }
  }
  for (int32_t b = 0; b < longer; ++b) {
    const bool assigned =
        byRows ? answer.rowOfColumn[b] != -1 : answer.columnOfRow[b] != -1;
    if (assigned) {
      arcs.push_back({hub, shorter + b, 0});
    } else {
      arcs.push_back({shorter + b, hub, 0});
    }
  }
  Value tolerance = 0;
  if constexpr (std::is_same_v<Cost, double>) tolerance = largest * 1e-9L;
  std::vector<Value> distance(hub + 1, 0);
  for (int32_t round = 0; round <= hub + 1; ++round) {
    bool changed = false;
    for (const Arc& arc : arcs) {
      if (distance[arc.from] + arc.cost < distance[arc.to] - tolerance) {
        distance[arc.to] = distance[arc.from] + arc.cost;
        changed = true;
      }
    }
    if (!changed) return false;
  }
  return true;
}

template <typename Cost>
struct Family {
  std::string name;
  std::function<void(std::mt19937&, Problem<Cost>&)> fill;
};

double Unit(std::mt19937& random) {
  return std::uniform_real_distribution<double>(0, 1)(random);
}

// keeps a random assignment of the shorter side usable, so that most
// problems with forbidden pairs still have an assignment
template <typename Cost>
void KeepPlanted(std::mt19937& random, Problem<Cost>& p, double present,
                 double forbidden) {
  const int32_t longer = std::max(p.rows, p.columns);
  std::vector<int32_t> partner(longer);
  for (int32_t k = 0; k < longer; ++k) partner[k] = k;
  std::shuffle(partner.begin(), partner.end(), random);
  std::vector<char> planted(p.costs.size(), 0);
  for (int32_t k = 0; k < std::min(p.rows, p.columns); ++k) {
    const int32_t i = p.rows <= p.columns ? k : partner[k];
    const int32_t j = p.rows <= p.columns ? partner[k] : k;
    planted[static_cast<std::size_t>(i) * p.columns + j] = 1;
  }
  for (std::size_t k = 0; k < p.costs.size(); ++k) {
    if (planted[k]) continue;
    if (Unit(random) >= present) p.present[k] = 0;
    if constexpr (std::is_same_v<Cost, double>) {
      if (Unit(random) < forbidden) p.costs[k] = p.maximize ? -kInf : kInf;
    }
  }
}

std::vector<Family<double>> FloatFamilies() {
  return {
      {"integers 0 .. 1000",
       [](std::mt19937& r, Problem<double>& p) {
         for (double& c : p.costs) c = static_cast<double>(r() % 1001);
       }},
      {"unit floats",
       [](std::mt19937& r, Problem<double>& p) {
         for (double& c : p.costs) c = Unit(r);
       }},
      {"unit floats, maximize",
       [](std::mt19937& r, Problem<double>& p) {
         for (double& c : p.costs) c = Unit(r);
         p.maximize = true;
       }},
      {"ties 0 .. 3",
       [](std::mt19937& r, Problem<double>& p) {
         for (double& c : p.costs) c = static_cast<double>(r() % 4);
       }},
      {"big-M 1e12 at 5 %",
       [](std::mt19937& r, Problem<double>& p) {
         for (double& c : p.costs) c = Unit(r) < 0.05 ? 1e12 : Unit(r);
       }},
      {"magnitude 1e300",
       [](std::mt19937& r, Problem<double>& p) {
         for (double& c : p.costs) c = 1e300 * (2 * Unit(r) - 1);
       }},
      {"near the largest double",
       [](std::mt19937& r, Problem<double>& p) {
         for (double& c : p.costs) c = 1.5e308 * (2 * Unit(r) - 1);
       }},
      {"magnitude 1e-300",
       [](std::mt19937& r, Problem<double>& p) {
         for (double& c : p.costs) c = 1e-300 * Unit(r);
       }},
      {"forbidden half, planted",
       [](std::mt19937& r, Problem<double>& p) {
         for (double& c : p.costs) c = Unit(r);
         KeepPlanted(r, p, 1.0, 0.5);
       }},
      {"forbidden 95 %, planted, maximize",
       [](std::mt19937& r, Problem<double>& p) {
         for (double& c : p.costs) c = static_cast<double>(r() % 50);
         p.maximize = true;
         KeepPlanted(r, p, 1.0, 0.95);
       }},
      {"sparse, 5 % present, planted",
       [](std::mt19937& r, Problem<double>& p) {
         for (double& c : p.costs) c = static_cast<double>(r() % 1001);
         KeepPlanted(r, p, 0.05, 0.0);
       }},
      {"sparse, 2 % present, unplanted",
       [](std::mt19937& r, Problem<double>& p) {
         for (double& c : p.costs) c = Unit(r);
         for (char& present : p.present) present = Unit(r) < 0.02;
       }},
  };
}

std::vector<Family<int64_t>> IntegerFamilies() {
  return {
      {"0 .. 1000",
       [](std::mt19937& r, Problem<int64_t>& p) {
         for (int64_t& c : p.costs) c = static_cast<int64_t>(r() % 1001);
       }},
      {"ties 0 .. 3, maximize",
       [](std::mt19937& r, Problem<int64_t>& p) {
         for (int64_t& c : p.costs) c = static_cast<int64_t>(r() % 4);
         p.maximize = true;
       }},
      {"any int64",
       [](std::mt19937& r, Problem<int64_t>& p) {
         std::mt19937_64 wide(r());
         for (int64_t& c : p.costs) c = static_cast<int64_t>(wide());
       }},
      {"near 2^62",
       [](std::mt19937& r, Problem<int64_t>& p) {
         for (int64_t& c : p.costs)
           c = (int64_t{1} << 62) - static_cast<int64_t>(r() % 1000);
       }},
      {"sparse, 5 % present, planted",
       [](std::mt19937& r, Problem<int64_t>& p) {
         for (int64_t& c : p.costs) c = static_cast<int64_t>(r() % 1001) - 500;
         KeepPlanted(r, p, 0.05, 0.0);
       }},
  };
}

struct Shape {
  int32_t rows, columns;
};
const Shape kShapes[] = {{30, 30}, {80, 80}, {150, 150}, {40, 100}, {100, 40},
                         {1, 60},  {60, 1},  {7, 120},   {120, 7}};

class Optimality : public testing::TestWithParam<AssignmentExports> {};

template <typename Cost>
void CheckFamilies(const AssignmentExports& exports,
                   const std::vector<Family<Cost>>& families) {
  for (const Family<Cost>& family : families) {
    std::mt19937 random(777);
    for (const Shape& shape : kShapes) {
      for (int round = 0; round < 3; ++round) {
        Problem<Cost> p{shape.rows,
                        shape.columns,
                        std::vector<Cost>(static_cast<std::size_t>(shape.rows) *
                                          shape.columns),
                        {},
                        false};
        p.present.assign(p.costs.size(), 1);
        family.fill(random, p);
        SCOPED_TRACE(family.name + ", " + std::to_string(shape.rows) + " x " +
                     std::to_string(shape.columns) + ", round " +
                     std::to_string(round));
        const bool allPresent =
            std::find(p.present.begin(), p.present.end(), 0) == p.present.end();
        const Answer sparse = SolveSparse(
            exports, p, ToCsr(p, static_cast<uint32_t>(random()), true));
        std::vector<Answer> answers = {sparse};
        if (allPresent) answers.push_back(SolveDense(exports, p));
        Total<Cost> first{};
        for (std::size_t k = 0; k < answers.size(); ++k) {
          const Answer& answer = answers[k];
          ASSERT_EQ(answer.returned, answers[0].returned) << p.Describe();
          if (answer.returned != 1) continue;
          Total<Cost> total{};
          ASSERT_EQ(AnswerFault(p, answer, total), "") << p.Describe();
          ASSERT_FALSE(HasNegativeCycle(p, answer))
              << (k == 0 ? "sparse" : "dense")
              << " answer not optimal: " << p.Describe();
          if (k == 0) first = total;
          ASSERT_TRUE(SameTotal(total, first))
              << "dense " << ToString(total) << ", sparse " << ToString(first);
        }
        if (answers[0].returned == 0) {
          // a 0 for a problem with a planted assignment is wrong; the
          // unplanted ones may well have none
          ASSERT_NE(family.name.find("unplanted"), std::string::npos)
              << p.Describe();
        }
      }
    }
  }
}

TEST_P(Optimality, FloatCosts) { CheckFamilies(GetParam(), FloatFamilies()); }

TEST_P(Optimality, IntegerCosts) {
  CheckFamilies(GetParam(), IntegerFamilies());
}

// Square int32 problems: the same least total as the perfect matching
// export, which solves them with its own method.
TEST_P(Optimality, SameTotalAsThePerfectMatchingExport) {
  std::mt19937 random(4242);
  for (const int32_t n : {1, 2, 10, 50, 200}) {
    for (const int32_t range : {3, 1000, 1 << 30}) {
      std::vector<int64_t> costs(static_cast<std::size_t>(n) * n);
      std::vector<Edge> edges;
      for (int32_t i = 0; i < n; ++i) {
        for (int32_t j = 0; j < n; ++j) {
          const int32_t cost =
              static_cast<int32_t>(random() % range) - range / 2;
          costs[static_cast<std::size_t>(i) * n + j] = cost;
          edges.push_back({i, j, cost});
        }
      }
      std::vector<int32_t> matched(n);
      ASSERT_EQ(HungarianMinimumWeightPerfectMatching(
                    n, static_cast<int32_t>(edges.size()), edges.data(),
                    matched.data()),
                1);
      int64_t expected = 0;
      for (int32_t i = 0; i < n; ++i)
        expected += costs[static_cast<std::size_t>(i) * n + matched[i]];
      const Problem<int64_t> p = graphopt_test::MakeProblem(n, n, costs);
      Total<int64_t> total{};
      const Answer answer = SolveDense(GetParam(), p);
      ASSERT_EQ(answer.returned, 1);
      ASSERT_EQ(AnswerFault(p, answer, total), "");
      EXPECT_EQ(ToString(total), std::to_string(expected))
          << "n = " << n << ", range " << range;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Routes, Optimality,
    testing::Values(graphopt_test::LinkedExports(),
                    graphopt_test::LoadedExports()),
    [](const testing::TestParamInfo<AssignmentExports>& route) {
      return std::string(route.param.route);
    });

}  // namespace
