// SPDX-License-Identifier: MIT
// The inner state of the potential successors routine: the chains and the
// reachability table the marks are read from. Tests and benchmarks include
// this header; the library's callers do not.
#ifndef GRAPHOPT_POTENTIAL_SUCCESSORS_STATE_H
#define GRAPHOPT_POTENTIAL_SUCCESSORS_STATE_H

#include <cstdint>
#include <vector>

namespace graphopt {

// The split of the nodes into chains, each chain a path along constraints.
struct Chains {
  std::vector<int32_t> chainOf;        // per node: index of its chain, or
                                       // UNMATCHED for a node that a cycle
                                       // kept out of every chain
  std::vector<int32_t> chainPosition;  // per node: its position in its chain,
                                       // from 0; 0 outside every chain
  std::vector<int32_t> chainOrder;     // the nodes of chain 0, then of chain
                                       // 1, ..., each chain in path order
  std::vector<int32_t> chainStart;     // chainStart[c]: where chain c begins
                                       // in chainOrder; chainCount + 1 values,
                                       // the last one chainOrder.size()

  int32_t chainCount() const {
    return static_cast<int32_t>(chainStart.size()) - 1;
  }
};

// What the marks of one call are read from.
struct SuccessorState {
  Chains chains;
  std::vector<int32_t> reach;  // reach[v * chainCount + x]: the least position
                               // in chain x of a node that v reaches along one
                               // or more constraints, or INFINITE_COST; rows
                               // of nodes outside every chain hold only
                               // INFINITE_COST
  bool acyclic = false;        // no cycle among the nodes of the chains: the
                               // table was read off the bit-parallel closure
                               // rather than built chain by chain
};

// Runs the routine on the n x n `constraints` up to its marking and returns
// the chains and the table, as IdentifyPotentialSuccessors would mark from
// them. n must be positive.
SuccessorState ComputeSuccessorState(int32_t n, const int32_t* constraints);

}  // namespace graphopt

#endif  // GRAPHOPT_POTENTIAL_SUCCESSORS_STATE_H
