#include "hamiltonian_path/potential_successors.h"

#include <algorithm>
#include <cstddef>

#include "check.h"
#include "vocabulary.h"

// The routine never builds the n x n transitive closure. It splits the nodes
// into chains (paths along constraints), computes for every node and every
// chain the earliest position of that chain the node reaches (an
// n x chainCount table), and marks candidates chain by chain from that table.
//
// Offsets into the two n x n matrices and into the table are computed in
// std::size_t, so n * n beyond the int32 range is handled. Positions, counts
// and table values are int32: each is below n or INFINITE_COST. The only
// arithmetic on table values is reach - 1 with reach >= 0, which cannot
// overflow.

namespace graphopt {
namespace {

// Offset of entry (row, column) in a row-major table of `width` columns.
std::size_t Offset(int32_t row, int32_t column, int32_t width) {
  return static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
         static_cast<std::size_t>(column);
}

// The node at `position` of `chain`.
int32_t NodeAt(const Chains& chains, int32_t chain, int32_t position) {
  return chains.chainOrder[static_cast<std::size_t>(chains.chainStart[chain]) +
                           static_cast<std::size_t>(position)];
}

int32_t ChainLength(const Chains& chains, int32_t chain) {
  return chains.chainStart[chain + 1] - chains.chainStart[chain];
}

// Splits the nodes into chains. A chain starts at a node that no longer has an
// unplaced predecessor (popped from the ready stack) and goes on along the
// constraint to the lowest-numbered unplaced node, whether or not that node's
// other predecessors are placed yet. Every placed node lies in exactly one
// chain. With cyclic constraints some nodes may never become ready; they stay
// out of every chain (chainOf UNMATCHED).
Chains BuildChains(int32_t n, const int32_t* constraints) {
  // per node: the number of nonzero entries in its column, counted down as
  // its predecessors are placed; never below 0, since every row is handled
  // at most once
  std::vector<int32_t> inDegree(n, 0);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t* row = constraints + Offset(i, 0, n);
    for (int32_t j = 0; j < n; ++j) {
      if (row[j] != 0) ++inDegree[j];
    }
  }

  std::vector<uint8_t> placed(n, 0);  // per node: 1 once it is in a chain
  std::vector<int32_t> readyStack;    // nodes whose inDegree reached 0; each
                                      // node is pushed at most once
  readyStack.reserve(n);
  for (int32_t j = 0; j < n; ++j) {
    if (inDegree[j] == 0) readyStack.push_back(j);
  }

  Chains chains;
  chains.chainOf.assign(n, UNMATCHED);
  chains.chainPosition.assign(n, 0);
  chains.chainOrder.reserve(n);
  chains.chainStart.push_back(0);

  while (!readyStack.empty()) {
    int32_t v = readyStack.back();
    readyStack.pop_back();
    if (placed[v]) continue;
    placed[v] = 1;
    const int32_t c = chains.chainCount();
    int32_t p = 0;
    while (v != UNMATCHED) {
      chains.chainOf[v] = c;
      chains.chainPosition[v] = p++;
      chains.chainOrder.push_back(v);
      // release v's successors, and find the lowest-numbered unplaced one to
      // go on with; placed flags do not change during the scan
      const int32_t* row = constraints + Offset(v, 0, n);
      int32_t next = UNMATCHED;
      for (int32_t j = 0; j < n; ++j) {
        if (row[j] == 0) continue;
        if (--inDegree[j] == 0) readyStack.push_back(j);
        if (next == UNMATCHED && !placed[j]) next = j;
      }
      if (next != UNMATCHED) placed[next] = 1;
      v = next;
    }
    chains.chainStart.push_back(static_cast<int32_t>(chains.chainOrder.size()));
  }
  return chains;
}

// Lowers row `target` of the table to row `source` entry by entry. Returns
// whether any entry of `target` went down.
bool LowerRow(std::vector<int32_t>& reach, int32_t chainCount, int32_t target,
              int32_t source) {
  int32_t* targetRow = reach.data() + Offset(target, 0, chainCount);
  const int32_t* sourceRow = reach.data() + Offset(source, 0, chainCount);
  int32_t lowered = 0;  // an int, not a bool, so the loop vectorizes
  for (int32_t x = 0; x < chainCount; ++x) {
    lowered |= static_cast<int32_t>(sourceRow[x] < targetRow[x]);
    targetRow[x] = std::min(targetRow[x], sourceRow[x]);
  }
  return lowered != 0;
}

// Fills reach[v][x] with the least position of chain x that v reaches along
// one or more constraints, or INFINITE_COST. Rows of nodes outside every chain
// stay INFINITE_COST and are never read: such nodes take no part.
std::vector<int32_t> ComputeReach(int32_t n, const int32_t* constraints,
                                  const Chains& chains) {
  const int32_t chainCount = chains.chainCount();
  // per node, per chain: see above; row v at offset v * chainCount
  std::vector<int32_t> reach(
      static_cast<std::size_t>(n) * static_cast<std::size_t>(chainCount),
      INFINITE_COST);

  // direct successors
  for (int32_t i = 0; i < n; ++i) {
    if (chains.chainOf[i] == UNMATCHED) continue;
    const int32_t* row = constraints + Offset(i, 0, n);
    int32_t* reachRow = reach.data() + Offset(i, 0, chainCount);
    for (int32_t j = 0; j < n; ++j) {
      if (row[j] == 0 || chains.chainOf[j] == UNMATCHED) continue;
      int32_t& entry = reachRow[chains.chainOf[j]];
      entry = std::min(entry, chains.chainPosition[j]);
    }
  }

  // along the chains: a node reaches everything its chain successor reaches
  for (int32_t c = 0; c < chainCount; ++c) {
    for (int32_t p = ChainLength(chains, c) - 1; p >= 1; --p) {
      LowerRow(reach, chainCount, NodeAt(chains, c, p - 1),
               NodeAt(chains, c, p));
    }
  }

  // per node: 1 while its row is known to be no greater, entry by entry, than
  // the row of its chain successor. Then lowering it to that row changes
  // nothing and is skipped; the flag is cleared whenever the successor's row
  // goes down. The walk along the chains above makes it hold for every node.
  std::vector<uint8_t> belowSuccessor(n, 1);
  // lowers row u to row source and clears the flag of u's chain predecessor
  // when row u went down
  auto lower = [&](int32_t u, int32_t source) {
    if (!LowerRow(reach, chainCount, u, source)) return;
    const int32_t p = chains.chainPosition[u];
    if (p > 0) belowSuccessor[NodeAt(chains, chains.chainOf[u], p - 1)] = 0;
  };

  // closure, one chain t at a time as the chain passed through: u takes over
  // what the first node of t it reaches reaches, unless its chain successor
  // (prev) reaches t no later, in which case prev's row already holds that
  for (int32_t t = 0; t < chainCount; ++t) {
    for (int32_t c = 0; c < chainCount; ++c) {
      int32_t prev = UNMATCHED;
      for (int32_t p = ChainLength(chains, c) - 1; p >= 0; --p) {
        const int32_t u = NodeAt(chains, c, p);
        const int32_t reachedPosition = reach[Offset(u, t, chainCount)];
        if (prev == UNMATCHED ||
            reachedPosition < reach[Offset(prev, t, chainCount)]) {
          if (reachedPosition < INFINITE_COST) {
            lower(u, NodeAt(chains, t, reachedPosition));
          }
        } else if (!belowSuccessor[u]) {
          lower(u, prev);
          belowSuccessor[u] = 1;
        }
        prev = u;
      }
    }
  }
  return reach;
}

// Sets the marks, chain by chain. Allocates nothing.
void MarkSuccessors(int32_t n, const Chains& chains,
                    const std::vector<int32_t>& reach, int32_t* successors) {
  const int32_t chainCount = chains.chainCount();
  for (int32_t c = 0; c < chainCount; ++c) {
    const int32_t length = ChainLength(chains, c);
    for (int32_t q = 1; q <= length; ++q) {
      const int32_t i = NodeAt(chains, c, q - 1);
      const bool isLast = q == length;
      // its chain successor
      const int32_t b = isLast ? UNMATCHED : NodeAt(chains, c, q);
      if (!isLast) successors[Offset(i, b, n)] = 1;
      const int32_t* reachOfI = reach.data() + Offset(i, 0, chainCount);
      const int32_t* reachOfB =
          isLast ? nullptr : reach.data() + Offset(b, 0, chainCount);
      for (int32_t x = 0; x < chainCount; ++x) {
        if (x == c) continue;
        // nodes of x beyond reachOfI[x] are reached through the node there,
        // nodes from reachOfB[x] on through b: neither can directly follow i
        int32_t top = reachOfI[x];
        if (!isLast) top = std::min(top, reachOfB[x] - 1);
        top = std::min(top, ChainLength(chains, x) - 1);
        for (int32_t y = top; y >= 0; --y) {
          const int32_t j = NodeAt(chains, x, y);
          GRAPHOPT_CHECK(i != j);
          // j reaches i, and so does every earlier node of x
          if (reach[Offset(j, c, chainCount)] <= q - 1) break;
          successors[Offset(i, j, n)] = 1;
        }
      }
    }
  }
}

}  // namespace

void IdentifyPotentialSuccessors(int32_t n, const int32_t* constraints,
                                 int32_t* successors, SuccessorTrace* trace) {
  if (n <= 0) return;
  // the ready stack, in-degrees and placed flags are released on return from
  // BuildChains, before the table is allocated
  Chains chains = BuildChains(n, constraints);
  std::vector<int32_t> reach = ComputeReach(n, constraints, chains);
  if (trace != nullptr) {
    trace->chains = chains;
    trace->reach = reach;
  }
  MarkSuccessors(n, chains, reach, successors);
}

}  // namespace graphopt
