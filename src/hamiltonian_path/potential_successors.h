// Potential direct successors under precedence constraints.
#ifndef GRAPHOPT_POTENTIAL_SUCCESSORS_H
#define GRAPHOPT_POTENTIAL_SUCCESSORS_H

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

// What a call computed before it set its marks, for tests that check the
// chains and the reachability table.
struct SuccessorTrace {
  Chains chains;
  std::vector<int32_t> reach;  // reach[v * chainCount + x]: the least position
                               // in chain x of a node that v reaches along one
                               // or more constraints, or INFINITE_COST
};

// Marks the potential direct successors of every node. `constraints` holds
// n x n int32, row-major: a nonzero entry (i, j) says that node i comes
// somewhere before node j. For every marked pair (i, j), writes the value 1
// into successors[i * n + j] and writes nothing else. For acyclic constraints
// every pair (i, j) such that j may come directly after i in some order that
// satisfies all constraints is marked.
//
// Writes nothing when n <= 0. Throws std::bad_alloc or std::length_error when
// memory runs out, always before the first mark is written.
void IdentifyPotentialSuccessors(int32_t n, const int32_t* constraints,
                                 int32_t* successors,
                                 SuccessorTrace* trace = nullptr);

}  // namespace graphopt

#endif  // GRAPHOPT_POTENTIAL_SUCCESSORS_H
