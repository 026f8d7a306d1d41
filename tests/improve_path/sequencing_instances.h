// SPDX-License-Identifier: MIT
// Seeded random sequencing problems (edges and precedences), the checks every
// improved path must pass, and the brute-force oracles of the tests.
#ifndef GRAPHOPT_TESTS_SEQUENCING_INSTANCES_H
#define GRAPHOPT_TESTS_SEQUENCING_INSTANCES_H

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <numeric>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "graphopt.h"
#include "instance.h"
#include "invariants.h"
#include "result_check.h"

namespace graphopt_test {

struct Sequencing {
  Instance graph;                    // n and the edges
  std::vector<int32_t> precedences;  // pairs (before, after)
  int32_t pairCount() const {
    return static_cast<int32_t>(precedences.size() / 2);
  }
};

inline std::string Pasteable(const Sequencing& problem) {
  std::ostringstream text;
  text << Pasteable(problem.graph) << ", precedences = {";
  for (std::size_t k = 0; k < problem.precedences.size(); ++k) {
    text << (k ? ", " : "") << problem.precedences[k];
  }
  text << "}";
  return text.str();
}

inline std::string PasteableList(const std::vector<int32_t>& values) {
  std::ostringstream text;
  text << "{";
  for (std::size_t k = 0; k < values.size(); ++k) {
    text << (k ? ", " : "") << values[k];
  }
  text << "}";
  return text.str();
}

struct SequencingShape {
  int32_t minimumNodes = 2;
  int32_t maximumNodes = 10;
  double density = 0.5;        // chance of an edge i -> j, i != j
  int32_t maximumDegree = 0;   // > 0: at most this many edges out of a node
  int32_t minimumCost = 0;
  int32_t maximumCost = 100;
  bool plantCycle = true;      // a Hamiltonian cycle among the edges
  double precedenceChance = 0;  // per pair of nodes i < j in a hidden order
  double duplicateChance = 0.1;  // per edge: repeated at another cost
};

inline int32_t Uniform(std::mt19937& random, int32_t low, int32_t high) {
  return std::uniform_int_distribution<int32_t>(low, high)(random);
}

// When the shape asks for precedences, the planted cycle follows a hidden
// order with node n - 1 last, and every precedence agrees with that order, so
// a valid path exists.
inline Sequencing DrawSequencing(std::mt19937& random,
                                 const SequencingShape& shape) {
  Sequencing problem;
  const int32_t n = Uniform(random, shape.minimumNodes, shape.maximumNodes);
  problem.graph.n = n;
  std::vector<int32_t> hidden(n);
  std::iota(hidden.begin(), hidden.end(), 0);
  std::shuffle(hidden.begin(), hidden.end() - 1, random);
  std::bernoulli_distribution drawn(shape.density);
  std::bernoulli_distribution duplicate(shape.duplicateChance);
  std::vector<std::vector<int32_t>> out(n);
  if (shape.plantCycle && n >= 2) {
    for (int32_t k = 0; k < n; ++k) out[hidden[k]].push_back(hidden[(k + 1) % n]);
  }
  for (int32_t i = 0; i < n; ++i) {
    std::vector<int32_t> others;
    for (int32_t j = 0; j < n; ++j) {
      if (j != i && std::find(out[i].begin(), out[i].end(), j) == out[i].end() &&
          drawn(random)) {
        others.push_back(j);
      }
    }
    std::shuffle(others.begin(), others.end(), random);
    for (const int32_t j : others) {
      if (shape.maximumDegree > 0 &&
          static_cast<int32_t>(out[i].size()) >= shape.maximumDegree) {
        break;
      }
      out[i].push_back(j);
    }
  }
  for (int32_t i = 0; i < n; ++i) {
    for (const int32_t j : out[i]) {
      problem.graph.edges.push_back(
          {i, j, Uniform(random, shape.minimumCost, shape.maximumCost)});
      if (duplicate(random)) {
        problem.graph.edges.push_back(
            {i, j, Uniform(random, shape.minimumCost, shape.maximumCost)});
      }
    }
  }
  std::shuffle(problem.graph.edges.begin(), problem.graph.edges.end(), random);
  if (shape.precedenceChance > 0) {
    std::bernoulli_distribution precede(shape.precedenceChance);
    for (int32_t a = 0; a < n; ++a) {
      for (int32_t b = a + 1; b < n; ++b) {
        if (precede(random)) {
          problem.precedences.push_back(hidden[a]);
          problem.precedences.push_back(hidden[b]);
        }
      }
    }
  }
  return problem;
}

// A sparse graph of n nodes: a Hamiltonian cycle through them in a random
// order, and `extra` more edges out of every node to other nodes drawn at
// random; costs in 0 .. 1000, the edges in random order.
inline Instance SparsePlantedCycle(std::mt19937& random, int32_t n,
                                   int32_t extra) {
  std::vector<int32_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), random);
  std::vector<int32_t> next(n);
  for (int32_t k = 0; k < n; ++k) next[order[k]] = order[(k + 1) % n];
  Instance graph{n, {}};
  std::vector<int32_t> chosen;
  for (int32_t i = 0; i < n; ++i) {
    chosen.assign(1, next[i]);
    while (static_cast<int32_t>(chosen.size()) < std::min(1 + extra, n - 1)) {
      const int32_t j = Uniform(random, 0, n - 1);
      if (j != i && std::find(chosen.begin(), chosen.end(), j) == chosen.end()) {
        chosen.push_back(j);
      }
    }
    for (const int32_t j : chosen) {
      graph.edges.push_back({i, j, Uniform(random, 0, 1000)});
    }
  }
  std::shuffle(graph.edges.begin(), graph.edges.end(), random);
  return graph;
}

// The cheapest edge of every pair (self-edges and out-of-range ends left out).
inline std::map<std::pair<int32_t, int32_t>, int64_t> CheapestEdges(
    const Instance& graph) {
  std::map<std::pair<int32_t, int32_t>, int64_t> cheapest;
  for (const Edge& e : graph.edges) {
    if (e.leftNode < 0 || e.leftNode >= graph.n || e.rightNode < 0 ||
        e.rightNode >= graph.n || e.leftNode == e.rightNode) {
      continue;
    }
    const auto key = std::make_pair(e.leftNode, e.rightNode);
    const auto found = cheapest.find(key);
    if (found == cheapest.end() || e.cost < found->second) cheapest[key] = e.cost;
  }
  return cheapest;
}

// The cost of the path `order` (position -> node, node n - 1 last) with its
// closing link, or nothing when a link is no edge or a precedence is broken.
inline std::optional<int64_t> OrderCost(
    const Sequencing& problem,
    const std::map<std::pair<int32_t, int32_t>, int64_t>& cheapest,
    const std::vector<int32_t>& order) {
  const int32_t n = problem.graph.n;
  int64_t cost = 0;
  for (int32_t p = 0; p < n; ++p) {
    const auto found = cheapest.find({order[p], order[(p + 1) % n]});
    if (found == cheapest.end()) return std::nullopt;
    cost += found->second;
  }
  if (!graphopt::KeepsEveryPrecedence(order, problem.precedences)) {
    return std::nullopt;
  }
  return cost;
}

// Why `successors` is no valid result for `problem`, or empty; its cost goes
// to `cost`.
inline std::string PathFault(const Sequencing& problem,
                             const std::vector<int32_t>& successors,
                             int64_t& cost) {
  const std::string fault =
      ImprovedPathFault(problem.graph.n, problem.graph.edges,
                        problem.precedences, successors);
  if (!fault.empty()) return fault;
  const std::optional<int64_t> value =
      OrderCost(problem, CheapestEdges(problem.graph), PathOrderOf(successors));
  if (!value) return "a valid path without a cost";
  cost = *value;
  return "";
}

inline std::vector<int32_t> SuccessorsOf(const std::vector<int32_t>& order) {
  const int32_t n = static_cast<int32_t>(order.size());
  std::vector<int32_t> successors(n);
  for (int32_t p = 0; p < n; ++p) successors[order[p]] = order[(p + 1) % n];
  return successors;
}

// The least cost of a valid path over all orders with node n - 1 last, or
// nothing when there is none (n <= 9).
inline std::optional<int64_t> BruteForceOptimum(const Sequencing& problem) {
  const int32_t n = problem.graph.n;
  const auto cheapest = CheapestEdges(problem.graph);
  std::vector<int32_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::optional<int64_t> best;
  do {
    const std::optional<int64_t> cost = OrderCost(problem, cheapest, order);
    if (cost && (!best || *cost < *best)) best = cost;
  } while (std::next_permutation(order.begin(), order.end() - 1));
  return best;
}

// An improving segment move, found by trying them all: a run of one to three
// consecutive nodes of the cycle (node n - 1 may be among them) taken out and
// put back between two other consecutive nodes. Returns a description of the
// first one that gives a valid path of lower cost, or empty.
inline std::string ImprovingSegmentMove(const Sequencing& problem,
                                        const std::vector<int32_t>& order) {
  const int32_t n = problem.graph.n;
  const auto cheapest = CheapestEdges(problem.graph);
  const std::optional<int64_t> current = OrderCost(problem, cheapest, order);
  if (!current) return "the path itself is invalid";
  for (int32_t first = 0; first < n; ++first) {
    for (int32_t length = 1; length <= 3 && length <= n - 2; ++length) {
      std::vector<int32_t> segment;
      std::vector<int32_t> rest;
      for (int32_t k = 0; k < length; ++k) segment.push_back(order[(first + k) % n]);
      for (int32_t k = length; k < n; ++k) rest.push_back(order[(first + k) % n]);
      for (int32_t after = 0; after + 1 < static_cast<int32_t>(rest.size()); ++after) {
        std::vector<int32_t> cycle(rest.begin(), rest.begin() + after + 1);
        cycle.insert(cycle.end(), segment.begin(), segment.end());
        cycle.insert(cycle.end(), rest.begin() + after + 1, rest.end());
        // read the cycle as a path ending at node n - 1
        const auto last = std::find(cycle.begin(), cycle.end(), n - 1);
        std::rotate(cycle.begin(), last + 1, cycle.end());
        const std::optional<int64_t> cost = OrderCost(problem, cheapest, cycle);
        if (cost && *cost < *current) {
          return "moving " + PasteableList(segment) + " gives " +
                 PasteableList(cycle) + " at cost " + std::to_string(*cost) +
                 " < " + std::to_string(*current);
        }
      }
    }
  }
  return "";
}

}  // namespace graphopt_test

#endif  // GRAPHOPT_TESTS_SEQUENCING_INSTANCES_H
