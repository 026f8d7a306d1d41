// SPDX-License-Identifier: MIT
// The precedence part of the path improvement, white-box: the links that
// DropUnusableLinks keeps are exactly those of some order ending at node
// n - 1 that keeps every precedence, found by trying every order.
#include "precedences/precedences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <optional>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "cost_graph/cost_graph.h"

namespace {

using graphopt::BuildPrecedences;
using graphopt::CostGraph;
using graphopt::DropUnusableLinks;
using graphopt::Entry;
using graphopt::Precedences;
using Link = std::pair<int32_t, int32_t>;

// Every link x -> y (y after x, the link out of n - 1 leading to the first
// node) of every order ending at node n - 1 that keeps the pairs.
std::set<Link> LinksOfValidOrders(int32_t n,
                                  const std::vector<int32_t>& pairs) {
  std::set<Link> links;
  std::vector<int32_t> order(static_cast<std::size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  do {
    std::vector<int32_t> position(static_cast<std::size_t>(n));
    for (int32_t p = 0; p < n; ++p) position[order[p]] = p;
    bool keeps = true;
    for (std::size_t k = 0; k + 1 < pairs.size(); k += 2) {
      keeps = keeps && position[pairs[k]] < position[pairs[k + 1]];
    }
    if (!keeps) continue;
    for (int32_t p = 0; p < n; ++p) {
      links.insert({order[p], order[p + 1 == n ? 0 : p + 1]});
    }
  } while (std::next_permutation(order.begin(), order.end() - 1));
  return links;
}

// The complete graph's links that DropUnusableLinks keeps.
std::set<Link> KeptLinks(int32_t n, const std::vector<int32_t>& pairs) {
  const std::optional<Precedences> precedences =
      BuildPrecedences(n, static_cast<int64_t>(pairs.size() / 2), pairs.data());
  EXPECT_TRUE(precedences.has_value());
  CostGraph graph(static_cast<std::size_t>(n));
  for (int32_t x = 0; x < n; ++x) {
    for (int32_t y = 0; y < n; ++y) {
      if (x != y) graph[x].push_back(Entry{y, 0});
    }
  }
  DropUnusableLinks(*precedences, graph);
  std::set<Link> links;
  for (int32_t x = 0; x < n; ++x) {
    for (const Entry& entry : graph[x]) links.insert({x, entry.rightNode});
  }
  return links;
}

struct PairCase {
  const char* name;
  int32_t n;
  std::vector<int32_t> pairs;
};

// Hand-made cases, one relation each: a chain (a node between), a
// transitive pair, a pair into the last node, a node with a later node
// before the last one, and the first node with an earlier one.
TEST(DropUnusableLinks, KeepsExactlyTheLinksOfValidOrders) {
  const std::vector<PairCase> cases = {
      {"chain 0 < 1 < 2", 5, {0, 1, 1, 2}},
      {"transitive 0 < 1 < 2 < 3, and 0 < 3", 6, {0, 1, 1, 2, 2, 3, 0, 3}},
      {"into the last node", 4, {1, 3}},
      {"two earlier nodes of one", 5, {0, 2, 1, 2}},
      {"a diamond", 6, {0, 1, 0, 2, 1, 3, 2, 3}},
      {"no pairs", 4, {}},
  };
  for (const PairCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KeptLinks(c.n, c.pairs), LinksOfValidOrders(c.n, c.pairs));
  }
}

// Random acyclic pairs on up to 8 nodes, more than 64 of them in some pair
// never: the rounds of 64 sources are covered by the next test.
TEST(DropUnusableLinks, RandomPairsAgainstEveryOrder) {
  std::mt19937 random(17);
  for (int trial = 0; trial < 300; ++trial) {
    const int32_t n = 2 + static_cast<int32_t>(random() % 7);
    // pairs along a random order of the first n - 1 nodes, and some into the
    // last node, so that they are acyclic and never put n - 1 first
    std::vector<int32_t> rank(static_cast<std::size_t>(n - 1));
    std::iota(rank.begin(), rank.end(), 0);
    std::shuffle(rank.begin(), rank.end(), random);
    std::vector<int32_t> pairs;
    const int count = static_cast<int>(random() % (n + 2));
    for (int k = 0; k < count; ++k) {
      const int32_t a = static_cast<int32_t>(random() % n);
      const int32_t b = static_cast<int32_t>(random() % n);
      if (a == b || a == n - 1) continue;
      if (b == n - 1 || rank[a] < rank[b]) {
        pairs.push_back(a);
        pairs.push_back(b);
      }
    }
    SCOPED_TRACE(::testing::Message() << "trial " << trial << ", n " << n);
    EXPECT_EQ(KeptLinks(n, pairs), LinksOfValidOrders(n, pairs));
  }
}

// A chain of 200 nodes spans four rounds of sources: its links are the
// chain's own, those into and out of the free nodes, and the closing ones.
TEST(DropUnusableLinks, ChainAcrossRounds) {
  constexpr int32_t kChain = 200;
  constexpr int32_t n = kChain + 3;  // two free nodes, then the last node
  std::vector<int32_t> pairs;
  for (int32_t x = 0; x + 1 < kChain; ++x) {
    pairs.push_back(x);
    pairs.push_back(x + 1);
  }
  const std::set<Link> kept = KeptLinks(n, pairs);
  const auto free = [&](int32_t x) { return x >= kChain && x < n - 1; };
  for (int32_t x = 0; x < n; ++x) {
    for (int32_t y = 0; y < n; ++y) {
      if (x == y) continue;
      bool usable = false;
      if (free(x) || free(y)) {
        usable = true;
      } else if (x == n - 1) {
        usable = y == 0;
      } else if (y == n - 1) {
        usable = x == kChain - 1;
      } else {
        usable = y == x + 1;
      }
      EXPECT_EQ(kept.count({x, y}), usable ? 1U : 0U) << x << " -> " << y;
    }
  }
}

}  // namespace
