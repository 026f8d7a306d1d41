// SPDX-License-Identifier: MIT
// Potential direct successors under precedence constraints: hand-made cases
// with their chains and marks, the caller's buffer, cyclic input, a seeded
// comparison with the definition by brute force over all orders, and seeded
// comparisons with a literal transcription of the routine on small and large
// matrices, acyclic and cyclic.
#include "potential_successors/potential_successors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "potential_successors/potential_successors_state.h"
#include "vocabulary.h"

namespace {

using graphopt::INFINITE_COST;
using graphopt::SuccessorState;
using graphopt::UNMATCHED;

using Pair = std::pair<int32_t, int32_t>;
using PairSet = std::set<Pair>;

// What the caller's output buffer holds before the call: any value but 1.
constexpr int32_t SENTINEL = -7;

std::size_t At(int32_t n, int32_t i, int32_t j) {
  return static_cast<std::size_t>(i) * static_cast<std::size_t>(n) +
         static_cast<std::size_t>(j);
}

std::vector<int32_t> MatrixOf(int32_t n, const std::vector<Pair>& edges,
                              int32_t value = 1) {
  std::vector<int32_t> matrix(At(n, n, 0), 0);
  for (const auto& [i, j] : edges) matrix[At(n, i, j)] = value;
  return matrix;
}

// The input in a form that can be pasted into a test.
std::string Describe(int32_t n, const std::vector<int32_t>& constraints) {
  std::ostringstream out;
  out << "n = " << n << ", constraints = {";
  for (std::size_t k = 0; k < constraints.size(); ++k) {
    out << (k == 0 ? "" : ", ") << constraints[k];
  }
  out << "}";
  return out.str();
}

std::string Describe(const PairSet& pairs) {
  std::ostringstream out;
  out << "{";
  for (const auto& [i, j] : pairs) out << "(" << i << ", " << j << ")";
  out << "}";
  return out.str();
}

// The chains as lists of nodes, in chain index order.
std::vector<std::vector<int32_t>> ChainsOf(const graphopt::Chains& c) {
  std::vector<std::vector<int32_t>> chains;
  for (int32_t x = 0; x < c.chainCount(); ++x) {
    chains.emplace_back(c.chainOrder.begin() + c.chainStart[x],
                        c.chainOrder.begin() + c.chainStart[x + 1]);
  }
  return chains;
}

std::vector<std::vector<int32_t>> ChainsOf(const SuccessorState& trace) {
  return ChainsOf(trace.chains);
}

struct Outcome {
  PairSet marks;
  SuccessorState trace;  // the chains and the table the marks come from
};

// Runs the routine on a sentinel-filled buffer, and its state up to the marks
// through the internal entry point. Every entry must afterwards hold 1 (a
// mark) or the sentinel, and no diagonal entry may be written.
Outcome RunRoutine(int32_t n, const std::vector<int32_t>& constraints) {
  std::vector<int32_t> successors(constraints.size(), SENTINEL);
  Outcome outcome;
  graphopt::IdentifyPotentialSuccessors(n, constraints.data(),
                                        successors.data());
  if (n > 0) {
    outcome.trace = graphopt::ComputeSuccessorState(n, constraints.data());
  }
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = 0; j < n; ++j) {
      const int32_t value = successors[At(n, i, j)];
      if (value == 1 && i != j) {
        outcome.marks.insert({i, j});
      } else {
        EXPECT_EQ(value, SENTINEL) << "entry (" << i << ", " << j
                                   << ") written: " << Describe(n, constraints);
      }
    }
  }
  return outcome;
}

// Which node reaches which along one or more constraints.
std::vector<std::vector<bool>> Reachability(
    int32_t n, const std::vector<int32_t>& constraints) {
  std::vector<std::vector<bool>> reaches(n, std::vector<bool>(n, false));
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = 0; j < n; ++j) reaches[i][j] = constraints[At(n, i, j)];
  }
  for (int32_t k = 0; k < n; ++k) {
    for (int32_t i = 0; i < n; ++i) {
      if (!reaches[i][k]) continue;
      for (int32_t j = 0; j < n; ++j) {
        if (reaches[k][j]) reaches[i][j] = true;
      }
    }
  }
  return reaches;
}

// The pairs (i, j) such that j comes directly after i in at least one order
// of all nodes that satisfies every constraint, found by walking all such
// orders (a prefix is known by its set of nodes and its last node).
PairSet DirectSuccessorsByBruteForce(int32_t n,
                                     const std::vector<int32_t>& constraints) {
  std::vector<uint32_t> predecessors(n, 0);  // per node: bit set of its
                                             // direct predecessors
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = 0; j < n; ++j) {
      if (constraints[At(n, i, j)] != 0) predecessors[j] |= 1u << i;
    }
  }
  PairSet pairs;
  std::set<std::pair<uint32_t, int32_t>> seen;
  std::function<void(uint32_t, int32_t)> extend = [&](uint32_t prefix,
                                                      int32_t last) {
    if (!seen.insert({prefix, last}).second) return;
    for (int32_t j = 0; j < n; ++j) {
      if ((prefix >> j & 1u) || (predecessors[j] & ~prefix) != 0) continue;
      if (last != UNMATCHED) pairs.insert({last, j});
      extend(prefix | 1u << j, j);
    }
  };
  extend(0, UNMATCHED);
  return pairs;
}

// ---------------------------------------------------------------------------
// The routine as its steps are written down, one after the other, slow and
// plain: every lowering step is done, even where it changes nothing, and
// every scan reads the whole matrix row. The routine must mark exactly as
// this does on every input, and must read its marks off exactly these chains
// and this table.
//
// Nodes that a cycle keeps out of every chain take no part: their chainOf is
// UNMATCHED, and the direct successors (step 3) leave out every constraint
// from or to such a node.

struct Transcribed {
  graphopt::Chains chains;
  std::vector<int32_t> reach;       // n x chainCount, row v at v * chainCount
  std::vector<int32_t> successors;  // n x n: 1 where marked, else SENTINEL
};

Transcribed Transcription(int32_t n, const std::vector<int32_t>& constraints) {
  Transcribed out;
  auto constraint = [&](int32_t i, int32_t j) {
    return constraints[At(n, i, j)] != 0;
  };

  // 1. in-degrees
  std::vector<int32_t> inDegree(n, 0);
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = 0; j < n; ++j) {
      if (constraint(i, j)) inDegree[j] += 1;
    }
  }

  // 2. chains
  std::vector<uint8_t> placed(n, 0);
  std::vector<int32_t> readyStack;
  std::vector<int32_t>& chainOf = out.chains.chainOf;
  std::vector<int32_t>& chainPosition = out.chains.chainPosition;
  std::vector<int32_t>& chainOrder = out.chains.chainOrder;
  std::vector<int32_t>& chainStart = out.chains.chainStart;
  chainOf.assign(n, UNMATCHED);
  chainPosition.assign(n, 0);
  chainOrder.assign(n, UNMATCHED);  // n places; with a cycle some stay empty
  chainStart = {0};
  int32_t chainCount = 0;
  for (int32_t j = 0; j < n; ++j) {
    if (inDegree[j] == 0) readyStack.push_back(j);
  }
  while (!readyStack.empty()) {
    int32_t v = readyStack.back();  // 2.1
    readyStack.pop_back();
    if (placed[v]) continue;
    placed[v] = 1;  // 2.2
    const int32_t c = chainCount;
    chainCount += 1;
    int32_t p = 0;
    while (true) {
      chainOf[v] = c;  // 2.3
      chainPosition[v] = p;
      chainOrder[chainStart[c] + p] = v;
      p += 1;
      for (int32_t j = 0; j < n; ++j) {  // 2.4
        if (!constraint(v, j)) continue;
        inDegree[j] -= 1;
        if (inDegree[j] == 0) readyStack.push_back(j);
      }
      int32_t next = UNMATCHED;  // 2.5
      for (int32_t j = 0; j < n; ++j) {
        if (!placed[j] && constraint(v, j)) {
          next = j;
          break;
        }
      }
      if (next == UNMATCHED) {
        chainStart.push_back(chainStart[c] + p);
        break;
      }
      placed[next] = 1;
      v = next;
    }
  }
  auto node = [&](int32_t x, int32_t y) {
    return chainOrder[chainStart[x] + y];
  };
  auto length = [&](int32_t x) { return chainStart[x + 1] - chainStart[x]; };

  // 3. direct successors
  std::vector<int32_t>& reach = out.reach;
  reach.assign(At(chainCount, n, 0), INFINITE_COST);
  auto cell = [&](int32_t v, int32_t x) -> int32_t& {
    return reach[At(chainCount, v, x)];
  };
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = 0; j < n; ++j) {
      if (!constraint(i, j)) continue;
      if (chainOf[i] == UNMATCHED || chainOf[j] == UNMATCHED) continue;
      if (chainPosition[j] < cell(i, chainOf[j])) {
        cell(i, chainOf[j]) = chainPosition[j];
      }
    }
  }

  // lowers every reach[u][x] to reach[w][x] where that is smaller
  auto lower = [&](int32_t u, int32_t w) {
    for (int32_t x = 0; x < chainCount; ++x) {
      if (cell(w, x) < cell(u, x)) cell(u, x) = cell(w, x);
    }
  };

  // 4. along the chains
  for (int32_t c = 0; c < chainCount; ++c) {
    for (int32_t p = length(c) - 1; p >= 1; --p) {
      lower(node(c, p - 1), node(c, p));
    }
  }

  // 5. closure
  for (int32_t t = 0; t < chainCount; ++t) {
    for (int32_t c = 0; c < chainCount; ++c) {
      int32_t prev = UNMATCHED;
      for (int32_t p = length(c) - 1; p >= 0; --p) {
        const int32_t u = node(c, p);
        if (prev == UNMATCHED || cell(u, t) < cell(prev, t)) {
          if (cell(u, t) < INFINITE_COST) lower(u, node(t, cell(u, t)));
        } else {
          lower(u, prev);
        }
        prev = u;
      }
    }
  }

  // 6. marking
  out.successors.assign(At(n, n, 0), SENTINEL);
  for (int32_t c = 0; c < chainCount; ++c) {
    for (int32_t q = 1; q <= length(c); ++q) {
      const int32_t i = node(c, q - 1);
      const bool last = q == length(c);
      int32_t b = UNMATCHED;
      if (!last) {  // 6.1
        b = node(c, q);
        out.successors[At(n, i, b)] = 1;
      }
      for (int32_t x = 0; x < chainCount; ++x) {  // 6.2
        if (x == c) continue;
        int32_t top = last ? cell(i, x) : std::min(cell(i, x), cell(b, x) - 1);
        top = std::min(top, length(x) - 1);
        for (int32_t y = top; y >= 0; --y) {
          const int32_t j = node(x, y);
          EXPECT_NE(i, j) << "i != j";
          if (cell(j, c) <= q - 1) break;
          out.successors[At(n, i, j)] = 1;
        }
      }
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// Hand-made cases: the chains the decomposition forms and the exact marks.

struct Example {
  const char* name;
  int32_t n;
  std::vector<Pair> constraints;
  std::vector<std::vector<int32_t>> chains;
  PairSet marks;
};

const Example kExamples[] = {
    {"single node", 1, {}, {{0}}, {}},
    // the highest-numbered ready node is popped first
    {"three free nodes",
     3,
     {},
     {{2}, {1}, {0}},
     {{0, 1}, {0, 2}, {1, 0}, {1, 2}, {2, 0}, {2, 1}}},
    {"one path", 3, {{0, 1}, {1, 2}}, {{0, 1, 2}}, {{0, 1}, {1, 2}}},
    {"one path with a shortcut",
     3,
     {{0, 1}, {1, 2}, {0, 2}},
     {{0, 1, 2}},
     {{0, 1}, {1, 2}}},
    // (0, 1) is a chain link although 2 must come between 0 and 1
    {"chain link across a detour",
     3,
     {{0, 1}, {0, 2}, {2, 1}},
     {{0, 1}, {2}},
     {{0, 1}, {0, 2}, {2, 1}}},
    // (0, 4) is marked although 2 must come between 0 and 4; (0, 3) is not
    {"two branches",
     5,
     {{0, 1}, {0, 2}, {2, 3}, {2, 4}},
     {{0, 1}, {2, 3}, {4}},
     {{0, 1},
      {0, 2},
      {0, 4},
      {1, 2},
      {1, 3},
      {1, 4},
      {2, 1},
      {2, 3},
      {2, 4},
      {3, 1},
      {3, 4},
      {4, 1},
      {4, 3}}},
    // a chain goes on along a constraint before the next node is ready
    {"chain through a join",
     4,
     {{0, 2}, {1, 2}, {2, 3}},
     {{1, 2, 3}, {0}},
     {{0, 1}, {0, 2}, {1, 0}, {1, 2}, {2, 3}}},
    // 0 reaches 3 only through its chain successor 1: (0, 3) is not a
    // candidate, while (1, 3) and (2, 3) are
    {"fork behind the chain successor",
     4,
     {{0, 1}, {1, 2}, {1, 3}},
     {{0, 1, 2}, {3}},
     {{0, 1}, {1, 2}, {1, 3}, {2, 3}, {3, 2}}},
};

void PrintTo(const Example& example, std::ostream* out) {
  *out << example.name;
}

class ExampleTest : public testing::TestWithParam<Example> {};

TEST_P(ExampleTest, ChainsAndMarks) {
  const Example& example = GetParam();
  const std::vector<int32_t> constraints =
      MatrixOf(example.n, example.constraints);
  const Outcome outcome = RunRoutine(example.n, constraints);
  EXPECT_EQ(ChainsOf(outcome.trace), example.chains)
      << Describe(example.n, constraints);
  EXPECT_EQ(outcome.marks, example.marks)
      << Describe(example.n, constraints)
      << "\n  marked: " << Describe(outcome.marks);
}

// any nonzero value is a constraint, exactly like 1
TEST_P(ExampleTest, AnyNonzeroValueIsAConstraint) {
  const Example& example = GetParam();
  for (int32_t value : {-1, 2, std::numeric_limits<int32_t>::min(),
                        std::numeric_limits<int32_t>::max()}) {
    const std::vector<int32_t> constraints =
        MatrixOf(example.n, example.constraints, value);
    EXPECT_EQ(RunRoutine(example.n, constraints).marks, example.marks)
        << Describe(example.n, constraints);
  }
}

INSTANTIATE_TEST_SUITE_P(Successors, ExampleTest, testing::ValuesIn(kExamples),
                         [](const testing::TestParamInfo<Example>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             if (ch == ' ') ch = '_';
                           }
                           return name;
                         });

// whatever the caller put into the buffer, zeros and ones included, stays
// where nothing is marked
TEST(Successors, WritesOnlyOnesIntoMarkedEntries) {
  const Example& example = kExamples[5];
  const int32_t n = example.n;
  const std::vector<int32_t> constraints = MatrixOf(n, example.constraints);
  std::vector<int32_t> successors(At(n, n, 0));
  for (std::size_t k = 0; k < successors.size(); ++k) {
    successors[k] = static_cast<int32_t>(k % 4);  // 0, 1, 2, 3, 0, ...
  }
  const std::vector<int32_t> before = successors;
  graphopt::IdentifyPotentialSuccessors(n, constraints.data(),
                                        successors.data());
  const PairSet& marks = example.marks;
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = 0; j < n; ++j) {
      const int32_t expected =
          marks.count({i, j}) != 0 ? 1 : before[At(n, i, j)];
      EXPECT_EQ(successors[At(n, i, j)], expected)
          << "entry (" << i << ", " << j << ")";
    }
  }
}

TEST(Successors, NoNodesReadsAndWritesNothing) {
  graphopt::IdentifyPotentialSuccessors(0, nullptr, nullptr);
  int32_t buffer[4] = {SENTINEL, SENTINEL, SENTINEL, SENTINEL};
  const int32_t constraints[4] = {0, 0, 0, 0};
  graphopt::IdentifyPotentialSuccessors(-1, constraints, buffer);
  graphopt::IdentifyPotentialSuccessors(std::numeric_limits<int32_t>::min(),
                                        constraints, buffer);
  for (int32_t value : buffer) EXPECT_EQ(value, SENTINEL);
}

// ---------------------------------------------------------------------------
// Cyclic constraints. Nodes that a cycle keeps out of every chain take no part:
// no mark in their row or column. Run already checks that nothing but 1 is
// written and that no diagonal entry is.

// The nodes that lie in no chain must have no mark at all, and the chains must
// be paths along constraints over distinct nodes.
void ExpectSoundOnCyclicInput(int32_t n,
                              const std::vector<int32_t>& constraints,
                              const Outcome& outcome) {
  const auto& chains = outcome.trace.chains;
  std::vector<int32_t> seen(n, 0);
  for (const auto& chain : ChainsOf(outcome.trace)) {
    for (std::size_t p = 0; p < chain.size(); ++p) {
      ++seen[chain[p]];
      if (p > 0) {
        EXPECT_NE(constraints[At(n, chain[p - 1], chain[p])], 0)
            << Describe(n, constraints);
      }
    }
  }
  for (int32_t v = 0; v < n; ++v) {
    EXPECT_LE(seen[v], 1) << "node " << v << ": " << Describe(n, constraints);
    EXPECT_EQ(chains.chainOf[v] == UNMATCHED, seen[v] == 0)
        << "node " << v << ": " << Describe(n, constraints);
  }
  for (const auto& [i, j] : outcome.marks) {
    EXPECT_NE(chains.chainOf[i], UNMATCHED)
        << "mark (" << i << ", " << j
        << ") of a node outside every chain: " << Describe(n, constraints);
    EXPECT_NE(chains.chainOf[j], UNMATCHED)
        << "mark (" << i << ", " << j
        << ") of a node outside every chain: " << Describe(n, constraints);
  }
}

struct CyclicCase {
  const char* name;
  int32_t n;
  std::vector<Pair> constraints;
  std::vector<std::vector<int32_t>> chains;
  PairSet marks;
};

const CyclicCase kCyclicCases[] = {
    {"self loop alone", 1, {{0, 0}}, {}, {}},
    // 1 never becomes ready; 0 and 2 still form their chains
    {"self loop among free nodes", 3, {{1, 1}}, {{2}, {0}}, {{0, 2}, {2, 0}}},
    // a self loop on a node a chain reaches anyway: the chain goes on to it
    {"self loop behind a constraint", 2, {{0, 1}, {1, 1}}, {{0, 1}}, {{0, 1}}},
    {"two cycle alone", 2, {{0, 1}, {1, 0}}, {}, {}},
    // 0 and 1 wait for each other and 2 waits for 1: only 3 forms a chain
    {"two cycle with a follower and a free node",
     4,
     {{0, 1}, {1, 0}, {1, 2}},
     {{3}},
     {}},
    {"every column nonzero: a ring", 3, {{0, 1}, {1, 2}, {2, 0}}, {}, {}},
    {"every column nonzero: all ones",
     3,
     {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}},
     {},
     {}},
    // the chain from 0 runs into the cycle 1 -> 2 -> 1 and takes both nodes
    {"cycle entered by a chain",
     3,
     {{0, 1}, {1, 2}, {2, 1}},
     {{0, 1, 2}},
     {{0, 1}, {1, 2}}},
};

void PrintTo(const CyclicCase& example, std::ostream* out) {
  *out << example.name;
}

class CyclicTest : public testing::TestWithParam<CyclicCase> {};

TEST_P(CyclicTest, StaysInsideItsArrays) {
  const CyclicCase& example = GetParam();
  const std::vector<int32_t> constraints =
      MatrixOf(example.n, example.constraints);
  const Outcome outcome = RunRoutine(example.n, constraints);
  ExpectSoundOnCyclicInput(example.n, constraints, outcome);
  EXPECT_EQ(ChainsOf(outcome.trace), example.chains)
      << Describe(example.n, constraints);
  EXPECT_EQ(outcome.marks, example.marks)
      << Describe(example.n, constraints)
      << "\n  marked: " << Describe(outcome.marks);
}

INSTANTIATE_TEST_SUITE_P(Successors, CyclicTest,
                         testing::ValuesIn(kCyclicCases),
                         [](const testing::TestParamInfo<CyclicCase>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             if (ch == ' ' || ch == ':') ch = '_';
                           }
                           return name;
                         });

// random matrices with cycles: the run stays inside its arrays (checked by
// the sanitizer builds), the nodes outside every chain stay unmarked, and the
// chains and the table are those of the transcription, which does every
// lowering step
TEST(Successors, RandomCyclicInputIsHandledSoundly) {
  std::mt19937 random(20261222);
  for (int round = 0; round < 3000; ++round) {
    const int32_t n = std::uniform_int_distribution<int32_t>(1, 9)(random);
    const double density = std::uniform_real_distribution<>(0.02, 0.6)(random);
    std::bernoulli_distribution constrained(density);
    std::vector<int32_t> constraints(At(n, n, 0), 0);
    for (int32_t& entry : constraints) entry = constrained(random) ? 1 : 0;
    const Outcome outcome = RunRoutine(n, constraints);
    ExpectSoundOnCyclicInput(n, constraints, outcome);
    const Transcribed transcribed = Transcription(n, constraints);
    EXPECT_EQ(ChainsOf(outcome.trace), ChainsOf(transcribed.chains))
        << Describe(n, constraints);
    EXPECT_EQ(outcome.trace.reach, transcribed.reach)
        << Describe(n, constraints);
    if (HasFailure()) return;
  }
}

// ---------------------------------------------------------------------------
// Acyclic constraints against the definition.

// A random acyclic matrix: constraints only from earlier to later nodes of a
// random order, with random nonzero values.
std::vector<int32_t> RandomAcyclic(int32_t n, double density,
                                   std::mt19937& random) {
  std::vector<int32_t> order(n);
  for (int32_t k = 0; k < n; ++k) order[k] = k;
  std::shuffle(order.begin(), order.end(), random);
  std::bernoulli_distribution constrained(density);
  std::uniform_int_distribution<int32_t> value(
      std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
  std::vector<int32_t> constraints(At(n, n, 0), 0);
  for (int32_t a = 0; a < n; ++a) {
    for (int32_t b = a + 1; b < n; ++b) {
      if (!constrained(random)) continue;
      int32_t v = value(random);
      if (v == 0) v = 1;
      constraints[At(n, order[a], order[b])] = v;
    }
  }
  return constraints;
}

// The table by its definition: for every node v and chain x, the least
// position of x that v reaches along one or more constraints.
std::vector<int32_t> ExactReach(int32_t n,
                                const std::vector<int32_t>& constraints,
                                const graphopt::Chains& chains) {
  const auto reaches = Reachability(n, constraints);
  const int32_t chainCount = chains.chainCount();
  std::vector<int32_t> reach(At(chainCount, n, 0), INFINITE_COST);
  for (int32_t v = 0; v < n; ++v) {
    for (int32_t w = 0; w < n; ++w) {
      if (!reaches[v][w] || chains.chainOf[w] == UNMATCHED) continue;
      int32_t& entry = reach[At(chainCount, v, chains.chainOf[w])];
      entry = std::min(entry, chains.chainPosition[w]);
    }
  }
  return reach;
}

// Checks one acyclic matrix: the chains, the reachability table, and that the
// marks hold every direct successor and only the two kinds of extra pairs.
void CheckAgainstDefinition(int32_t n,
                            const std::vector<int32_t>& constraints) {
  SCOPED_TRACE(Describe(n, constraints));
  const Outcome outcome = RunRoutine(n, constraints);
  const auto& chains = outcome.trace.chains;
  const int32_t chainCount = chains.chainCount();
  const auto reaches = Reachability(n, constraints);

  // every node lies in one chain, and a chain is a path along constraints
  ASSERT_EQ(chains.chainOrder.size(), static_cast<std::size_t>(n));
  for (int32_t v = 0; v < n; ++v) {
    ASSERT_NE(chains.chainOf[v], UNMATCHED) << "node " << v;
    const int32_t c = chains.chainOf[v];
    const int32_t p = chains.chainPosition[v];
    ASSERT_EQ(chains.chainOrder[chains.chainStart[c] + p], v);
    if (p > 0) {
      const int32_t before = chains.chainOrder[chains.chainStart[c] + p - 1];
      EXPECT_NE(constraints[At(n, before, v)], 0) << "chain link to " << v;
    }
  }

  EXPECT_EQ(outcome.trace.reach, ExactReach(n, constraints, chains));

  const PairSet direct = DirectSuccessorsByBruteForce(n, constraints);
  for (const Pair& pair : direct) {
    EXPECT_TRUE(outcome.marks.count(pair))
        << "missed (" << pair.first << ", " << pair.second << ")";
  }
  for (const auto& [i, j] : outcome.marks) {
    if (direct.count({i, j})) continue;
    EXPECT_FALSE(reaches[j][i]) << "marked (" << i << ", " << j << ") although "
                                << j << " must come before " << i;
    bool throughThirdNode = false;
    for (int32_t k = 0; k < n; ++k) {
      if (k != i && k != j && reaches[i][k] && reaches[k][j]) {
        throughThirdNode = true;
      }
    }
    const int32_t c = chains.chainOf[i];
    const int32_t x = chains.chainOf[j];
    const bool chainLink =
        c == x && chains.chainPosition[j] == chains.chainPosition[i] + 1;
    const bool firstReached =
        c != x &&
        chains.chainPosition[j] == outcome.trace.reach[At(chainCount, i, x)];
    EXPECT_TRUE(throughThirdNode && (chainLink || firstReached))
        << "marked (" << i << ", " << j
        << "), neither a direct successor nor one of the allowed extras";
  }
}

TEST(Successors, RandomAcyclicInputAgreesWithTheDefinition) {
  std::mt19937 random(4001);
  for (int round = 0; round < 4000; ++round) {
    const int32_t n = std::uniform_int_distribution<int32_t>(1, 8)(random);
    const double density = std::uniform_real_distribution<>(0.0, 0.8)(random);
    CheckAgainstDefinition(n, RandomAcyclic(n, density, random));
    if (HasFailure()) return;
  }
}

// larger acyclic matrices, with chains that meet many others: the table
// still holds exactly what every node reaches
TEST(Successors, LargerAcyclicInputGivesTheExactTable) {
  std::mt19937 random(977);
  for (int round = 0; round < 200; ++round) {
    const int32_t n = std::uniform_int_distribution<int32_t>(9, 60)(random);
    const double density = std::uniform_real_distribution<>(0.01, 0.3)(random);
    const std::vector<int32_t> constraints = RandomAcyclic(n, density, random);
    const Outcome outcome = RunRoutine(n, constraints);
    ASSERT_EQ(outcome.trace.reach,
              ExactReach(n, constraints, outcome.trace.chains))
        << Describe(n, constraints);
  }
}

// ---------------------------------------------------------------------------
// The routine against its transcription, entry for entry, on matrices of
// every shape: acyclic ones, where the marks come from the closure as bit
// rows, and cyclic ones, where they come from the table built chain by chain.

// A random matrix, built from parts. The nodes are numbered in a random
// order, so that chains do not follow the numbering; "the order" below is
// that random order. Without backEdges, selfLoops, blockers and anything the
// matrix is acyclic.
struct ShapeCase {
  const char* name = "";
  int32_t n = 0;
  double density = 0;     // each pair of the order constrained with this
                          // probability
  int32_t paths = 0;      // disjoint paths through the order, each node on a
                          // random one
  bool total = false;     // every pair of the order constrained
  int32_t backEdges = 0;  // constraints against the order
  int32_t selfLoops = 0;  // nonzero diagonal entries
  int32_t blockers = 0;   // nodes with a constraint on themselves and on
                          // three others: those wait for them forever, and no
                          // chain reaches a blocker
  bool anything = false;  // every entry, the diagonal included, nonzero with
                          // probability `density`; the parts above are left
                          // out
  uint32_t seed = 0;
};

void PrintTo(const ShapeCase& shape, std::ostream* out) { *out << shape.name; }

// The generator call that rebuilds the matrix, to paste into a test.
std::string Describe(const ShapeCase& c) {
  std::ostringstream out;
  out << "MakeShape({.name = \"" << c.name << "\", .n = " << c.n
      << ", .density = " << c.density << ", .paths = " << c.paths
      << ", .total = " << c.total << ", .backEdges = " << c.backEdges
      << ", .selfLoops = " << c.selfLoops << ", .blockers = " << c.blockers
      << ", .anything = " << c.anything << ", .seed = " << c.seed << "u})";
  return out.str();
}

std::vector<int32_t> MakeShape(const ShapeCase& c) {
  const int32_t n = c.n;
  std::mt19937 random(c.seed);
  std::vector<int32_t> order(n);  // order[a]: the node at place a
  for (int32_t a = 0; a < n; ++a) order[a] = a;
  std::shuffle(order.begin(), order.end(), random);
  std::uniform_int_distribution<int32_t> value(
      std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
  std::vector<int32_t> constraints(At(n, n, 0), 0);
  auto constrain = [&](int32_t i, int32_t j) {
    const int32_t v = value(random);
    constraints[At(n, i, j)] = v == 0 ? 1 : v;
  };
  std::bernoulli_distribution pick(std::min(c.density, 1.0));
  if (c.anything) {
    for (int32_t i = 0; i < n; ++i) {
      for (int32_t j = 0; j < n; ++j) {
        if (pick(random)) constrain(i, j);
      }
    }
    return constraints;
  }
  if (n == 0) return constraints;
  // the blockers take the first places; the rest of the order is acyclic
  const int32_t blockers = std::min(c.blockers, n - 1);
  auto somePlace = [&](int32_t from) {
    return std::uniform_int_distribution<int32_t>(from, n - 1)(random);
  };
  for (int32_t a = blockers; a < n; ++a) {
    for (int32_t b = a + 1; b < n; ++b) {
      if (c.total || (c.density > 0 && pick(random))) {
        constrain(order[a], order[b]);
      }
    }
  }
  if (c.paths > 0) {
    std::uniform_int_distribution<int32_t> somePath(0, c.paths - 1);
    std::vector<int32_t> lastOnPath(c.paths, UNMATCHED);
    for (int32_t a = blockers; a < n; ++a) {
      int32_t& last = lastOnPath[somePath(random)];
      if (last != UNMATCHED) constrain(order[last], order[a]);
      last = a;
    }
  }
  for (int32_t e = 0; e < c.backEdges; ++e) {
    const int32_t a = somePlace(0);
    const int32_t b = somePlace(0);
    constrain(order[std::max(a, b)], order[std::min(a, b)]);
  }
  for (int32_t e = 0; e < c.selfLoops; ++e) {
    const int32_t v = order[somePlace(0)];
    constrain(v, v);
  }
  for (int32_t e = 0; e < blockers; ++e) {
    constrain(order[e], order[e]);
    for (int k = 0; k < 3; ++k) constrain(order[e], order[somePlace(blockers)]);
  }
  return constraints;
}

// Runs the routine and the transcription and compares the whole output
// buffer, the chains and the table. `input` describes the matrix on failure.
void ExpectAsTranscribed(int32_t n, const std::vector<int32_t>& constraints,
                         const std::string& input) {
  std::vector<int32_t> successors(constraints.size(), SENTINEL);
  graphopt::IdentifyPotentialSuccessors(n, constraints.data(),
                                        successors.data());
  const Transcribed transcribed = Transcription(n, constraints);
  const auto differs = std::mismatch(successors.begin(), successors.end(),
                                     transcribed.successors.begin());
  if (differs.first != successors.end()) {
    const auto k = static_cast<int64_t>(differs.first - successors.begin());
    ADD_FAILURE() << "entry (" << k / n << ", " << k % n << ") holds "
                  << *differs.first << ", transcription " << *differs.second
                  << ": " << input;
  }
  if (n <= 0) return;
  const SuccessorState state =
      graphopt::ComputeSuccessorState(n, constraints.data());
  EXPECT_EQ(ChainsOf(state), ChainsOf(transcribed.chains)) << input;
  EXPECT_TRUE(state.reach == transcribed.reach) << "tables differ: " << input;
}

// many small matrices of every shape, across the word boundaries of the bit
// rows (64 and 128 nodes)
TEST(Successors, SmallMatricesMarkAsTranscribed) {
  std::mt19937 random(20261223);
  auto below = [&](int32_t limit) {
    return std::uniform_int_distribution<int32_t>(0, limit - 1)(random);
  };
  for (int round = 0; round < 1500; ++round) {
    ShapeCase c{.name = "small"};
    c.n = 1 + below(140);
    c.density = std::exp(std::uniform_real_distribution<>(-6.0, 0.0)(random));
    switch (round % 6) {
      case 0:  // acyclic
        break;
      case 1:
        c.paths = 1 + below(12);
        c.density /= 8;
        break;
      case 2:
        c.total = true;
        break;
      case 3:
        c.backEdges = 1 + below(3);
        c.paths = below(3);
        break;
      case 4:
        c.selfLoops = below(3);
        c.blockers = below(4);
        break;
      default:
        c.anything = true;
        c.density /= 4;
        break;
    }
    c.seed = static_cast<uint32_t>(random());
    const std::vector<int32_t> constraints = MakeShape(c);
    ExpectAsTranscribed(c.n, constraints,
                        c.n <= 12 ? Describe(c.n, constraints) : Describe(c));
    if (HasFailure()) return;
  }
}

class LargeShapeTest : public testing::TestWithParam<ShapeCase> {};

// sizes up to 2,000 nodes, where chains grow long, chains are many, rows span
// dozens of words and the search path grows deep
TEST_P(LargeShapeTest, MarksAsTranscribed) {
  const ShapeCase& c = GetParam();
  const std::vector<int32_t> constraints = MakeShape(c);
  ExpectAsTranscribed(c.n, constraints, Describe(c));
}

const ShapeCase kLargeShapes[] = {
    {.name = "no constraints", .n = 2000, .seed = 1},
    {.name = "total order", .n = 2000, .total = true, .seed = 2},
    {.name = "one path", .n = 2000, .paths = 1, .seed = 3},
    {.name = "eight paths", .n = 2000, .paths = 8, .seed = 4},
    {.name = "eight paths crossing",
     .n = 1500,
     .density = 0.001,
     .paths = 8,
     .seed = 5},
    {.name = "forty paths crossing",
     .n = 1200,
     .density = 0.002,
     .paths = 40,
     .seed = 6},
    {.name = "sparse", .n = 700, .density = 0.002, .seed = 7},
    {.name = "density 0.01", .n = 900, .density = 0.01, .seed = 8},
    {.name = "density 0.05", .n = 1000, .density = 0.05, .seed = 9},
    {.name = "dense", .n = 700, .density = 0.5, .seed = 10},
    {.name = "one path and a back edge",
     .n = 1500,
     .paths = 1,
     .backEdges = 1,
     .seed = 11},
    {.name = "eight paths and back edges",
     .n = 1500,
     .paths = 8,
     .backEdges = 4,
     .seed = 12},
    {.name = "back edges",
     .n = 800,
     .density = 0.01,
     .backEdges = 3,
     .seed = 13},
    {.name = "self loops",
     .n = 800,
     .density = 0.01,
     .selfLoops = 5,
     .seed = 14},
    {.name = "blocked nodes",
     .n = 1000,
     .density = 0.005,
     .blockers = 12,
     .seed = 15},
    {.name = "anything",
     .n = 600,
     .density = 0.003,
     .anything = true,
     .seed = 16},
};

INSTANTIATE_TEST_SUITE_P(Successors, LargeShapeTest,
                         testing::ValuesIn(kLargeShapes),
                         [](const testing::TestParamInfo<ShapeCase>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             if (ch == ' ' || ch == '.') ch = '_';
                           }
                           return name;
                         });

}  // namespace
