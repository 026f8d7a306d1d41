// SPDX-License-Identifier: MIT
// The path improvement, step by step: the links that take part, the
// candidates, the start, the search, the result. The parts live in
// arc_costs, tour, start, local_search and precedences/.
#include "improve_path/improve_path.h"

#include <algorithm>
#include <optional>
#include <random>
#include <stdexcept>
#include <utility>

#include "check.h"
#include "cost_graph/cost_graph.h"
#include "improve_path/arc_costs.h"
#include "improve_path/beam_search.h"
#include "improve_path/forced_links.h"
#include "improve_path/gap_search.h"
#include "improve_path/improve_path_state.h"
#include "improve_path/local_search.h"
#include "improve_path/numbering.h"
#include "improve_path/start.h"
#include "improve_path/tour.h"
#include "precedences/precedences.h"

namespace graphopt {
namespace {

// Above this many nodes a complete graph without precedences is kept as an
// int32 matrix, with the assignment searched over it in place (see
// CompleteArcCosts); smaller ones have their lists and the lookup table.
constexpr int32_t COMPLETE_MATRIX_NODES = 1024;

// The seed of the kicks' generator: every call draws the same sequence.
constexpr uint32_t KICK_SEED = 0x9e3779b9u;

// Above this many nodes, sparse graphs without precedences are kicked by
// double bridges of splitting pairs (see BridgeKick): there the kicks of
// short segments hardly ever find four new links that are edges.
constexpr int32_t BRIDGE_KICK_NODES = 2000;

bool IsPermutation(const std::vector<int32_t>& successor, int32_t n) {
  if (successor.size() != static_cast<std::size_t>(n)) return false;
  std::vector<char> seen(static_cast<std::size_t>(n), 0);
  for (const int32_t x : successor) {
    if (x < 0 || x >= n || seen[x]) return false;
    seen[x] = 1;
  }
  return true;
}

// The links of the call: the edges between distinct nodes of 0 .. n-1, the
// cheapest of each pair, without those no order keeping the precedences
// can use. None when some node is left without a link in or out.
std::optional<CostGraph> UsableLinks(int32_t n, std::span<const Edge> edges,
                                     const Precedences& precedences) {
  std::optional<CostGraph> graph = BuildCostGraph(n, edges, SelfEdges::kIgnore);
  if (!graph) return {};
  DropUnusableLinks(precedences, *graph);
  std::vector<char> entered(static_cast<std::size_t>(n), 0);
  for (const std::vector<Entry>& list : *graph) {
    if (list.empty()) return {};
    for (const Entry& entry : list) entered[entry.rightNode] = 1;
  }
  if (std::find(entered.begin(), entered.end(), 0) != entered.end()) return {};
  return graph;
}

// Whether at least a quarter of the ordered pairs of nodes are edges.
bool MostPairsAreEdges(const ArcCosts& arcs) {
  int64_t links = 0;
  for (int32_t x = 0; x < arcs.n; ++x) links += arcs.EdgeCount(x);
  return 4 * links >= int64_t{arcs.n} * (arcs.n - 1);
}

// The path order (first node .. node n - 1) of a successor list with one
// cycle.
std::vector<int32_t> PathOrder(const std::vector<int32_t>& successor) {
  const int32_t n = static_cast<int32_t>(successor.size());
  std::vector<int32_t> order(static_cast<std::size_t>(n));
  int32_t x = n - 1;
  for (int32_t p = 0; p < n; ++p) {
    x = successor[x];
    order[p] = x;
  }
  GRAPHOPT_CHECK(x == n - 1);
  return order;
}

// The gap search (gap_search.h) over the links no forced link rules out
// (PossibleLinks), from the tour's order rearranged to keep every
// precedence, or from the greedy order that keeps them when that has fewer
// gaps; on success `tour` is a valid path, otherwise it is as before.
bool ClosePrecedenceGaps(Tour& tour, const ArcCosts& arcs,
                         const Precedences& precedences) {
  std::optional<CostGraph> kept = PossibleLinks(arcs.graph);
  if (!kept) return false;
  const ArcCosts keptArcs = MakeArcCosts(std::move(*kept));
  int64_t links = 0;
  for (const std::vector<Entry>& list : keptArcs.graph) {
    links += static_cast<int64_t>(list.size());
  }
  std::vector<int32_t> order = tour.Order();
  std::rotate(order.begin(),
              std::find(order.begin(), order.end(), tour.n - 1) + 1,
              order.end());
  Tour walked;
  walked.blocking = Tour::Blocking::kRoot;
  SetTour(walked, keptArcs, precedences,
          OrderKeepingPrecedences(precedences, order));
  Tour greedy;
  greedy.blocking = Tour::Blocking::kRoot;
  SetTour(greedy, keptArcs, precedences,
          GreedyOrderKeepingPrecedences(precedences, keptArcs.graph));
  Tour& start = greedy.missingLinks < walked.missingLinks ? greedy : walked;
  if (!CloseGaps(start, keptArcs, precedences, GapSearchSteps(links))) {
    return false;
  }
  SetTour(tour, arcs, precedences, start.Order());
  GRAPHOPT_CHECK(tour.score().infeasible == 0);
  return true;
}

}  // namespace

std::vector<int32_t> ImprovePath(int32_t n, std::span<const Edge> edges,
                                 const std::vector<int32_t>& precedencePairs,
                                 int32_t effort,
                                 const std::vector<int32_t>& start) {
  PathImprovementTrace trace;
  return ImprovePathTraced(n, edges, precedencePairs, effort, start, trace);
}

std::vector<int32_t> ImprovePathTraced(
    int32_t n, std::span<const Edge> edges,
    const std::vector<int32_t>& precedencePairs, int32_t effort,
    const std::vector<int32_t>& start, PathImprovementTrace& trace) {
  if (n < 0 || effort < 0) throw std::length_error("negative size");
  // 1. the precedences, which must be acyclic and leave node n - 1 last
  const std::optional<Precedences> precedences =
      BuildPrecedences(n, static_cast<int64_t>(precedencePairs.size() / 2),
                       precedencePairs.data());
  if (!precedences) return {};
  // a single node would have to follow itself
  if (n < 2) return {};

  // 2. the links that take part: without precedences every edge does, and
  // a complete graph too large for the lookup table is kept as a matrix
  std::optional<ArcCosts> complete;
  if (precedences->empty() && n > COMPLETE_MATRIX_NODES) {
    complete = CompleteArcCosts(n, edges);
  }
  ArcCosts arcs;
  if (complete) {
    arcs = std::move(*complete);
  } else {
    std::optional<CostGraph> graph = UsableLinks(n, edges, *precedences);
    if (!graph) return {};
    arcs = MakeArcCosts(std::move(*graph));
  }
  complete.reset();

  // 3. a least-cost successor assignment: every Hamiltonian cycle is one, so
  // without it there is no path; its potentials rank the candidates
  // the caller's edges are read in place when they give the same links
  const bool sameLinks =
      precedences->empty() &&
      std::none_of(edges.begin(), edges.end(), [](const Edge& edge) {
        return edge.leftNode == edge.rightNode;
      });
  SuccessorAssignment assignment =
      LeastCostAssignment(arcs, sameLinks ? edges : std::span<const Edge>());
  if (assignment.successor.empty()) return {};
  CandidateLists nearSuccessors;
  CandidateLists nearPredecessors;
  BuildCandidateLists(arcs, assignment.leftPotential,
                      assignment.rightPotential, nearSuccessors,
                      nearPredecessors);
  // a complete graph's matrix is read by the search where each node's
  // candidates are: in a numbering where they are near the node, those
  // reads stay within a narrow band of each row (numbering.h); where no
  // numbering brings them near, the descent overlaps its reads instead
  std::optional<Numbering> numbering;
  if (arcs.IsComplete()) {
    numbering = CandidateOrder(nearSuccessors, nearPredecessors);
    if (!BringsCandidatesNear(*numbering, nearSuccessors)) numbering.reset();
  }
  if (numbering) {
    Renumber(*numbering, arcs);
    Renumber(*numbering, nearSuccessors);
    Renumber(*numbering, nearPredecessors);
    Renumber(*numbering, assignment);
  }

  // 4. the start: the caller's permutation, else the assignment, its cycles
  // merged into one; when that breaks precedences, the one of it, its
  // nodes in the closest topological order and a greedy path that keeps
  // them that is nearest to valid
  const bool permutation = IsPermutation(start, n);
  std::vector<int32_t> successor =
      !permutation ? assignment.successor
      : numbering  ? SuccessorsRenumbered(*numbering, start)
                   : start;
  // on a renumbered matrix (where the assignment's cycles are many and
  // short) along the candidates first, which spares reading the rows of
  // every merged cycle again at each of its merges
  const int64_t merges =
      numbering
          ? MergeCyclesAlongCandidates(arcs, successor, nearSuccessors,
                                       nearPredecessors,
                                       assignment.leftPotential,
                                       assignment.rightPotential)
          : MergeCycles(arcs, successor, assignment.leftPotential,
                        assignment.rightPotential);
  Tour tour;
  // on a complete graph the exchanges join any two nodes, so most move long
  // segments: blocks of about sqrt(n) nodes; elsewhere most are short
  if (arcs.IsComplete()) tour.blocking = Tour::Blocking::kRoot;
  SetTour(tour, arcs, *precedences, PathOrder(successor));
  bool repaired = false;
  if (tour.brokenPrecedences > 0) {
    Tour kept;
    SetTour(kept, arcs, *precedences,
            OrderKeepingPrecedences(*precedences, PathOrder(successor)));
    Tour greedy;
    SetTour(greedy, arcs, *precedences,
            GreedyOrderKeepingPrecedences(*precedences, arcs.graph));
    Tour fewest;
    SetTour(fewest, arcs, *precedences,
            FewestEntriesOrder(arcs, *precedences, assignment));
    tour = std::move(greedy.score() < kept.score() ? greedy : kept);
    if (fewest.score() < tour.score()) tour = std::move(fewest);
    repaired = true;
  }
  const bool startWasValid =
      permutation && merges == 0 && tour.score().infeasible == 0;
  const Cost startCost = tour.cost;

  // 5. the search: a descent, the iterated local search, a last descent
  Search search{arcs,         nearSuccessors, nearPredecessors,
                *precedences, tour,           RingQueue(n)};
  // chains of exchanges where most pairs of nodes are no edge, so that few
  // exchanges of three links exist (where most are edges the kicks of
  // segments find their places, and chains in every descent would cost many
  // times the time); the precedences' change is not part of a chain's gain
  search.overlapReads = arcs.IsComplete() && !numbering;
  search.leftPotential = &assignment.leftPotential;
  search.rightPotential = &assignment.rightPotential;
  const bool sparse = !MostPairsAreEdges(arcs);
  search.chains = precedences->empty() && sparse;
  // with precedences too, above GAP_KICK_NODES nodes, where the other kicks
  // hardly ever find their links: bridges that keep every precedence
  search.bridges = sparse && n > BRIDGE_KICK_NODES &&
                   (precedences->empty() || n > GAP_KICK_NODES);
  search.stopWhenKicksFail =
      search.chains || (sparse && n > GAP_KICK_NODES);
  const std::vector<int32_t> startOrder =
      search.chains ? tour.Order() : std::vector<int32_t>();
  Descend(search);
  const Score localOptimum = tour.score();
  std::mt19937 random(KICK_SEED);
  SearchCounts counts;
  if (localOptimum.infeasible > 0 && !search.chains) {
    // the walk over tours with missing links, as long as it gets closer
    counts = IteratedLocalSearch(
        search, SearchLimits{0, WalkStagnationSteps(n)}, random);
  }
  if (tour.score().infeasible > 0 && search.chains) {
    // the chains close the gaps they can, and the ones they leave are those
    // the walk rarely closes alone: the walk runs from the merged start
    // instead, without chains, where it has all the gaps to pair off
    SetTour(tour, arcs, *precedences, startOrder);
    search.chains = false;
    Descend(search);
    if (tour.score().infeasible > 0) {
      const SearchCounts walk = IteratedLocalSearch(
          search, SearchLimits{0, WalkStagnationSteps(n)}, random);
      counts.kicks += walk.kicks;
      counts.accepted += walk.accepted;
    }
    search.chains = true;
    if (tour.score().infeasible == 0) Descend(search);
  }
  bool forced = false;
  if (tour.score().infeasible > 0) {
    // links or precedences the walk could not mend: a path of edges from the
    // forcing search, when it finds one, is a valid start
    int64_t links = 0;
    for (const std::vector<Entry>& list : arcs.graph) {
      links += static_cast<int64_t>(list.size());
    }
    const std::vector<int32_t> found = GuidedPathSearch(
        *precedences, arcs.graph,
        GUIDED_SEARCH_STEPS + GUIDED_SEARCH_STEPS_PER_EDGE * links);
    if (!found.empty()) {
      SetTour(tour, arcs, *precedences, found);
      GRAPHOPT_CHECK(tour.score().infeasible == 0);
      Descend(search);
      forced = true;
    } else if (!precedences->empty() && !arcs.IsComplete()) {
      // no path of edges from scratch: segments of the walk's tour (in the
      // closest order keeping every precedence) or of the greedy order are
      // moved where its gaps close
      if (ClosePrecedenceGaps(tour, arcs, *precedences)) {
        Descend(search);
        forced = true;
      } else {
        // nor by moving segments: partial paths grown side by side, where a
        // choice that ruins one does not end the search
        const std::vector<int32_t> grown = BeamPathSearch(
            *precedences, arcs.graph, BEAM_WIDTH, BEAM_SEARCH_STEPS);
        if (!grown.empty()) {
          SetTour(tour, arcs, *precedences, grown);
          GRAPHOPT_CHECK(tour.score().infeasible == 0);
          Descend(search);
          forced = true;
        }
      }
    }
  }
  // the deep chains from the costly links, wider with more effort, each
  // breadth from where the narrower one ended.
  // On sparse graphs. With precedences, chains that keep them, and no
  // chains in the descents between them (without the deep chains' budget,
  // from a tour far from the bound their rounds would take many times the
  // time): where the path came from the forcing, the gap or the beam
  // search, which do not weigh costs (it is often several times the bound),
  // or where the kicks that open gaps are not tried and hardly any other
  // finds its links; on smaller graphs a valid tour from the walk is left to
  // those kicks.
  // And on a complete graph's matrix without precedences whose candidates
  // no numbering brings near. There the costs have no structure that puts a
  // kick's four new links near its nodes: on uniform costs each costs n / 2
  // mean links, and the descent after it, whose closing link is any pair,
  // leaves tens of mean links behind at n = 5000, so that no kick is kept.
  // A chain puts off its closing link until one is cheap. (Where the
  // numbering brings candidates near, on points, the kicks find their
  // places.)
  const bool deepChains =
      (sparse &&
       (precedences->empty() || forced || n > GAP_KICK_NODES)) ||
      (arcs.IsComplete() && precedences->empty() && !numbering);
  // the deep chains of every breadth of `effort`, each from where the
  // narrower one ended; what they took off the tour's cost
  const auto runDeepChains = [&] {
    const Cost before = tour.cost;
    search.deepQueue = RingQueue(n);
    search.deepSteps =
        precedences->empty()
            ? DeepChainSteps(effort, n)
            : DeepChainSteps(effort, n, PRECEDENCE_DEEP_CHAIN_STEPS_PER_NODE);
    for (const std::array<int32_t, 5>& breadth : DeepChainBreadths(effort)) {
      search.deepBreadth = breadth;
      DeepDescend(search);
    }
    return before - tour.cost;
  };
  Cost deepChainsGain = 0;
  if (deepChains && effort > 0 && tour.score().infeasible == 0) {
    deepChainsGain = runDeepChains();
    // the deep chains of the descents after bridge kicks with precedences,
    // where the deep chains spent their exchanges before they were done (on
    // tours that they leave near the bound they would find nothing more)
    if (!precedences->empty() && search.deepSteps <= 0) {
      search.kickChainSteps = KickChainSteps(effort, n);
    }
  }
  if (tour.score().infeasible == 0) {
    const SearchCounts more = IteratedLocalSearch(
        search, SearchLimits{KickCount(effort, n), StagnationKicks(n),
                             precedences->empty()
                                 ? BridgeKickCount(effort, n)
                                 : PrecedenceBridgeKickCount(effort, n)},
        random);
    counts.kicks += more.kicks;
    counts.accepted += more.accepted;
  }
  // Elsewhere without precedences, when the start needed merges of the
  // assignment's cycles and the kicks kept fewer tours than there are
  // nodes, the deep chains from the costly links once more, after the
  // kicks. On a complete graph of costs without a structure of near nodes
  // each merge patches a cycle into another over two links that cost what
  // any pair does (uniform n = 1000: 3.2 % over the bound after five
  // merges), the first descent finds no exchange there, and the kicks,
  // whose four new links cost as much, hardly move the tour (75 kept of
  // 12000); where their descents find places (points, clusters, the ATSP
  // files: a quarter to two fifths kept) the chains would find little. A
  // chain is applied only when it gains, so the tour is no costlier than
  // the kicks left it; a start that needed no merge (a caller's path) ends
  // as before.
  const bool mergeChains = !deepChains && precedences->empty() &&
                           merges > 0 && counts.accepted < n;
  Cost lateChainsGain = 0;
  if (mergeChains && effort > 0 && tour.score().infeasible == 0) {
    lateChainsGain = runDeepChains();
  }
  Descend(search);

  trace.startWasValidPath = startWasValid;
  trace.startCost = startWasValid ? startCost : 0;
  trace.cyclesPatched = merges;
  trace.precedencesRepaired = repaired;
  trace.localOptimumCost = localOptimum.cost;
  trace.localOptimumInfeasible = localOptimum.infeasible;
  trace.forcedPath = forced;
  trace.deepChainsGain = deepChainsGain;
  trace.kicks = counts.kicks;
  trace.acceptedKicks = counts.accepted;
  trace.lateChainsGain = lateChainsGain;
  trace.finalCost = tour.cost;

  // 6. the result, when the tour is a valid path
  if (tour.score().infeasible != 0) return {};
  GRAPHOPT_CHECK(!startWasValid || tour.cost <= startCost);
  return numbering ? SuccessorsInOriginal(*numbering, SuccessorsOf(tour))
                   : SuccessorsOf(tour);
}

}  // namespace graphopt
