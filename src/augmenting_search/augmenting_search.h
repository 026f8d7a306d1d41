// SPDX-License-Identifier: MIT
// The augmenting search that both matching solvers run: from one unmatched
// left node, grow a tree breadth-first over tight entries, make dual steps
// (potential changes by the smallest slack) when it can grow no further, and
// flip the alternating path once the tree reaches an unmatched right node.
//
// The phases, in the order a search runs them:
//   ResetSearch         refill the search state
//   StartSearch         the starting left node joins the tree
//   GrowSearchTree      queue passes (ScanTightPrefix, then ScanSlackEntries
//                       for every left node of the queue) and dual steps
//                       (MakeDualStep: FindMinimumSlack, ChangePotentials,
//                       PromoteRecordedEntry, AttachRightNode), until a free
//                       right node is reached or no slack is left to close
//   SettlePotentials    apply the potential changes a search deferred
//   FlipAugmentingPath  the augmentation
//
// A solver supplies its differences as a policy type, resolved at compile
// time, with these members:
//   using State                  its state, a MatchingState with whatever
//                                the entry filter reads
//   UNRECORDED_SLACK             the slack of a right node that no entry has
//                                reached in this search
//   DEFERS_POTENTIAL_CHANGES     whether a dual step only records its change
//                                (see ChangePotentials)
//   FILTERS_ENTRIES              whether it has an entry filter, the next
//                                two (see EveryEntryUsable for none)
//   SkipsTightEntry(state, i, j)  the tight scan passes over entry i -> j
//                                without testing it
//   ParksSlackEntry(state, i, j)  the slack scan moves entry i -> j into the
//                                prefix instead of recording its slack
//   PROMOTES_POSITION_INSIDE_PREFIX  what a promotion does with a recorded
//                                position that the prefix has grown over
//                                (see PromoteRecordedEntry)
#ifndef GRAPHOPT_AUGMENTING_SEARCH_H
#define GRAPHOPT_AUGMENTING_SEARCH_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "augmenting_search/matching_state.h"
#include "augmenting_search/slack_queue.h"
#include "check.h"
#include "vocabulary.h"

namespace graphopt {

// Marks, in RightNodeSearch::slackLeftNode, a right node inside the tree.
inline constexpr int32_t IN_TREE = -2;
// A right node inside the tree has the slackBase IN_TREE_SLACK_BASE plus the
// potentialChange at which it joined, at most 2^61 (vocabulary.h, 4): below
// -2^62 and so below every base a scan computes (vocabulary.h, 5), which
// lets the slack scan's comparison alone pass over it.
inline constexpr Cost IN_TREE_SLACK_BASE = std::numeric_limits<Cost>::min();

// What a search keeps for one right node, in one place: a scan that meets
// an entry into right node j finds everything it reads about j in one
// record.
//
// Slacks are kept relative to the total potential change of the search: the
// slack of right node j outside the tree is slackBase - potentialChange. A
// dual step lowers the slack of every right node outside the tree by the
// same amount, so it only has to raise potentialChange, and a right node
// with nothing recorded keeps the base UNRECORDED_SLACK. The recorded slacks
// also stand in slackQueue, smallest first (see FindMinimumSlack).
//
// A right node joins the tree when its partner does (Visit); from then on
// its slack is never read again in the search, and the record holds the
// tree mark instead, which the scans test without looking up the partner.
// A solver that defers its potential changes also keeps a copy of the node's
// stored rightPotential in the record, written wherever the stored one is
// (CreateSearchState, SettlePotentials), so that its scans read no other
// array for the node; the eager solver would have to write the copy in every
// dual step, and reads the stored one (see StoredRightPotential). Records are
// aligned to their size, so that each lies in one cache line.
struct alignas(32) RightNodeSearch {
  Cost slackBase;            // outside the tree: recorded slack plus
                             // potentialChange at the time it was recorded,
                             // or UNRECORDED_SLACK; inside:
                             // IN_TREE_SLACK_BASE plus the potentialChange at
                             // which it joined
  Cost rightPotential;       // deferred potential changes only: equal to
                             // state.rightPotential[j]
  int32_t slackLeftNode;     // the left node whose entry gave the slack,
                             // UNMATCHED, or IN_TREE
  int32_t slackEdgeIndex;    // position of that entry in its list when
                             // recorded; read only where slackLeftNode is a
                             // left node, never reset
  int32_t rightReachedFrom;  // the left node that attached it to the tree,
                             // or UNMATCHED
};

// The state of the searches of one call, allocated once and refilled by
// ResetSearch.
struct SearchState {
  std::vector<uint8_t> leftVisited;    // per left node: 1 when it belongs
                                       // to the search tree, else 0
  std::vector<RightNodeSearch> right;  // per right node
  std::vector<Cost> visitChange;       // per left node of the tree: the
                                       // potentialChange when it joined
                                       // (deferred potential changes only)
  std::vector<int32_t> leftNodeQueue;  // every left node of the tree, in
                                       // the order it joined; the nodes
                                       // from queueHead on wait to be
                                       // scanned
  std::size_t queueHead = 0;
  std::vector<int32_t> touchedRightNodes;  // right nodes whose entries above
                                           // differ from their reset values
  SlackQueue slackQueue;     // the recorded slacks, stale items included
  Cost potentialChange = 0;  // total potential change of this search
  // over the left nodes of the tree: the greatest leftPotential less the
  // potentialChange at which it joined, and the least rightPotential of a
  // partner plus that change (see PotentialChangeInRange)
  Cost highestLeftBase = -INFINITE_SLACK;
  Cost lowestRightBase = INFINITE_SLACK;
  int32_t freeRightNode = UNMATCHED;  // the unmatched right node the tree
                                      // reached, or UNMATCHED
  bool prefetchesRightNodes = false;  // whether the slack scan asks ahead for
                                      // the right nodes' data (see
                                      // CreateSearchState)
};

// The policy part of a solver whose searches may use every entry: it has no
// entry filter, and SkipsTightEntry and ParksSlackEntry are never called.
struct EveryEntryUsable {
  static constexpr bool FILTERS_ENTRIES = false;
};

// The size of the per right node data, in bytes, above which the slack scan
// asks for them ahead (about what a core's second-level cache holds).
inline constexpr std::size_t PREFETCH_THRESHOLD = std::size_t{1} << 20;

// Creates the search state for the potentials of `state`.
template <typename Policy>
inline SearchState CreateSearchState(const MatchingState& state) {
  const std::size_t size = static_cast<std::size_t>(state.n);
  SearchState search;
  search.leftVisited.assign(size, 0);
  search.right.resize(size);
  for (std::size_t j = 0; j < size; ++j) {
    search.right[j] =
        RightNodeSearch{Policy::UNRECORDED_SLACK, state.rightPotential[j],
                        UNMATCHED, 0, UNMATCHED};
  }
  if constexpr (Policy::DEFERS_POTENTIAL_CHANGES) {
    search.visitChange.assign(size, 0);
  }
  search.leftNodeQueue.reserve(size);
  // Asking ahead pays only when the right nodes' data do not stay in the
  // caches anyway; for smaller n it only adds work.
  search.prefetchesRightNodes =
      size * sizeof(RightNodeSearch) > PREFETCH_THRESHOLD;
  return search;
}

enum class SearchOutcome {
  kAugmentingPathFound,
  kNoAugmentingPath,
  kOutOfRange
};

// Every slack back to UNRECORDED_SLACK, every slackLeftNode and
// rightReachedFrom to UNMATCHED (which also clears the tree marks), every
// leftVisited to 0, the queue emptied. Only the entries the previous search
// touched differ from those values: the left nodes of its tree and the right
// nodes in touchedRightNodes, which hold every right node that was reached,
// recorded or marked.
template <typename Policy>
inline void ResetSearch(SearchState& search) {
  for (const int32_t i : search.leftNodeQueue) search.leftVisited[i] = 0;
  for (const int32_t j : search.touchedRightNodes) {
    RightNodeSearch& right = search.right[j];
    right.rightReachedFrom = UNMATCHED;
    right.slackBase = Policy::UNRECORDED_SLACK;
    right.slackLeftNode = UNMATCHED;
  }
  search.leftNodeQueue.clear();
  search.queueHead = 0;
  search.touchedRightNodes.clear();
  search.slackQueue.clear();
  search.potentialChange = 0;
  search.highestLeftBase = -INFINITE_SLACK;
  search.lowestRightBase = INFINITE_SLACK;
  search.freeRightNode = UNMATCHED;
}

// Whether the right node of `right` is inside the tree: matched, with its
// partner in the tree.
inline bool InTree(const RightNodeSearch& right) {
  return right.slackLeftNode == IN_TREE;
}

// Left node i joins the tree and the queue, and with it its partner, which
// was attached before and so is in touchedRightNodes already.
template <typename Policy>
inline void Visit(const MatchingState& state, SearchState& search, int32_t i) {
  search.leftVisited[i] = 1;
  search.leftNodeQueue.push_back(i);
  if constexpr (Policy::DEFERS_POTENTIAL_CHANGES) {
    search.visitChange[i] = search.potentialChange;
  }
  search.highestLeftBase = std::max(
      search.highestLeftBase, state.leftPotential[i] - search.potentialChange);
  const int32_t j = state.leftMatchedTo[i];
  if (j != UNMATCHED) {
    search.lowestRightBase =
        std::min(search.lowestRightBase,
                 state.rightPotential[j] + search.potentialChange);
    RightNodeSearch& right = search.right[j];
    right.slackLeftNode = IN_TREE;
    right.slackBase = IN_TREE_SLACK_BASE + search.potentialChange;
  }
}

template <typename Policy>
inline void StartSearch(const MatchingState& state, SearchState& search,
                        int32_t startingLeftNode) {
  const std::vector<int32_t>& leftNodeQueue = search.leftNodeQueue;
  GRAPHOPT_CHECK(startingLeftNode != UNMATCHED);
  GRAPHOPT_CHECK(leftNodeQueue.empty());
  Visit<Policy>(state, search, startingLeftNode);
  search.freeRightNode = UNMATCHED;
}

// The stored rightPotential of right node j, whose record is `right`.
template <typename Policy>
inline Cost StoredRightPotential(const MatchingState& state,
                                 const RightNodeSearch& right, int32_t j) {
  if constexpr (Policy::DEFERS_POTENTIAL_CHANGES) {
    return right.rightPotential;
  } else {
    return state.rightPotential[j];
  }
}

// The current potential of right node j. With deferred changes, a right node
// inside the tree still owes what its partner has not been given yet (see
// ChangePotentials): the change made since it joined with its partner, at
// the change kept in its record. Every other potential is stored as it is.
template <typename Policy>
inline Cost CurrentRightPotential(const MatchingState& state,
                                  const SearchState& search,
                                  const RightNodeSearch& right, int32_t j) {
  if constexpr (Policy::DEFERS_POTENTIAL_CHANGES) {
    if (InTree(right)) {
      const Cost joinedAtChange = right.slackBase - IN_TREE_SLACK_BASE;
      return right.rightPotential - (search.potentialChange - joinedAtChange);
    }
  }
  return StoredRightPotential<Policy>(state, right, j);
}

// Right node j, reached from left node i, joins the tree: it ends the
// augmenting path when it is free, else its partner joins the queue.
template <typename Policy>
inline void AttachRightNode(const MatchingState& state, SearchState& search,
                            int32_t j, int32_t i) {
  search.right[j].rightReachedFrom = i;
  const int32_t partner = state.rightMatchedTo[j];
  if (partner == UNMATCHED) {
    search.freeRightNode = j;
  } else if (search.leftVisited[partner] == 0) {
    Visit<Policy>(state, search, partner);
  }
}

// Walks the tight prefix of left node i: passes over the entries the policy
// skips, demotes those that are no longer tight and grows the tree over the
// rest. Runs to the end of the prefix, so the last free right node met is
// the one kept.
//
// Without an entry filter no entry of a prefix ever has a negative reduced
// cost, and the scans check it. With one, an entry passed over can go
// negative under later dual steps; when it is met again it counts as tight.
template <typename Policy>
inline void ScanTightPrefix(typename Policy::State& state, SearchState& search,
                            int32_t i) {
  std::vector<Entry>& list = state.graph[i];
  const Cost leftPotential = state.leftPotential[i];
  std::vector<int32_t>& tightEdgeCount = state.tightEdgeCount;
  for (int32_t k = 0; k < tightEdgeCount[i];) {
    const Entry& edge = list[k];
    const int32_t j = edge.rightNode;
    if constexpr (Policy::FILTERS_ENTRIES) {
      if (Policy::SkipsTightEntry(state, i, j)) {
        ++k;
        continue;
      }
    }
    const RightNodeSearch& right = search.right[j];
    const Cost rightPotential =
        CurrentRightPotential<Policy>(state, search, right, j);
    if constexpr (!Policy::FILTERS_ENTRIES) {
      GRAPHOPT_CHECK(edge.cost - leftPotential - rightPotential >= 0);
    }
    if (edge.cost > leftPotential + rightPotential) {
      // stale: swap it with the last entry of the shortened prefix and look
      // at position k again
      --tightEdgeCount[i];
      std::swap(list[k], list[tightEdgeCount[i]]);
      continue;
    }
    if (right.rightReachedFrom == UNMATCHED) {
      search.touchedRightNodes.push_back(j);
      AttachRightNode<Policy>(state, search, j, i);
    }
    ++k;
  }
}

// How many entries ahead the slack scan asks for the records it will read.
inline constexpr int32_t SLACK_SCAN_LOOKAHEAD = 8;

// Records the slack of entry k of left node i, for right node j.
inline void RecordSlack(SearchState& search, RightNodeSearch& right, int32_t j,
                        int32_t i, int32_t k, Cost base) {
  if (right.slackLeftNode == UNMATCHED) search.touchedRightNodes.push_back(j);
  right.slackBase = base;
  right.slackLeftNode = i;
  right.slackEdgeIndex = k;
  search.slackQueue.push(base, j);
}

// Records, for every right node outside the tree, the smallest reduced cost
// of the entries of left node i past its tight prefix, the first met among
// equals. Left node i is scanned at the potentialChange at which it joined,
// so its stored potential is its current one, and so is that of every right
// node outside the tree.
template <typename Policy>
inline void ScanSlackEntries(typename Policy::State& state, SearchState& search,
                             int32_t i) {
  // plain pointers and locals: the stores into the records and the queue
  // would otherwise make the compiler reload them for every entry
  std::vector<Entry>& list = state.graph[i];
  Entry* const entries = list.data();
  RightNodeSearch* const records = search.right.data();
  std::vector<int32_t>& tightEdgeCount = state.tightEdgeCount;
  const Cost leftPotential = state.leftPotential[i];
  const Cost potentialChange = search.potentialChange;
  const bool prefetches = search.prefetchesRightNodes;
  const int32_t size = static_cast<int32_t>(list.size());
  for (int32_t k = tightEdgeCount[i]; k < size; ++k) {
    if (prefetches && k + SLACK_SCAN_LOOKAHEAD < size) {
      const int32_t ahead = entries[k + SLACK_SCAN_LOOKAHEAD].rightNode;
      __builtin_prefetch(&records[ahead]);
      if constexpr (!Policy::DEFERS_POTENTIAL_CHANGES) {
        __builtin_prefetch(&state.rightPotential[ahead]);
      }
    }
    // Right nodes inside the tree are passed over by the comparison with
    // their IN_TREE_SLACK_BASE; their stored potential may still owe
    // deferred changes, so the check of the reduced cost leaves them out.
    const Entry entry = entries[k];
    const int32_t j = entry.rightNode;
    RightNodeSearch& right = records[j];
    const Cost reducedCost = entry.cost -
                             StoredRightPotential<Policy>(state, right, j) -
                             leftPotential;
    if constexpr (!Policy::FILTERS_ENTRIES) {
      GRAPHOPT_CHECK(reducedCost >= 0 || InTree(right));
    }
    const Cost base = reducedCost + potentialChange;
    if (base >= right.slackBase) continue;
    if constexpr (Policy::FILTERS_ENTRIES) {
      if (Policy::ParksSlackEntry(state, i, j)) {
        // into the prefix, its slack unrecorded; the entry now at k was
        // scanned already
        const int32_t t = tightEdgeCount[i];
        if (k != t) std::swap(entries[k], entries[t]);
        tightEdgeCount[i] = t + 1;
        continue;
      }
    }
    RecordSlack(search, right, j, i, k, base);
  }
}

inline bool IsCurrent(const SearchState& search, const SlackQueue::Item& item) {
  const RightNodeSearch& right = search.right[item.rightNode];
  return !InTree(right) && item.key == right.slackBase;
}

// The smallest slack over the right nodes outside the tree, at the lowest
// such right node: the top of slackQueue once the stale items are dropped
// (right nodes that have joined the tree or recorded a smaller slack since).
// The queue holds recorded slacks only; a right node with nothing recorded
// is never the smallest while a recorded one exists (vocabulary.h, 6), so an
// empty queue is exactly the case in which the smallest slack has no
// recorded entry: no slack is left to close. Returns false then.
inline bool FindMinimumSlack(SearchState& search, Cost& minimumSlack) {
  while (!search.slackQueue.empty() &&
         !IsCurrent(search, search.slackQueue.top())) {
    search.slackQueue.pop();
  }
  if (search.slackQueue.empty()) return false;
  minimumSlack = search.slackQueue.top().key - search.potentialChange;
  return true;
}

// Whether a dual step by minimumSlack keeps every potential of the tree
// within POTENTIAL_LIMIT (vocabulary.h, 2). A left node of the tree has
// gained, and its partner lost, the whole change made since it joined, so
// highestLeftBase + potentialChange is the greatest left potential of the
// tree and lowestRightBase - potentialChange the least right potential.
inline bool PotentialChangeInRange(const SearchState& search,
                                   Cost minimumSlack) {
  const Cost potentialChange = search.potentialChange + minimumSlack;
  return search.highestLeftBase <= POTENTIAL_LIMIT - potentialChange &&
         search.lowestRightBase >= potentialChange - POTENTIAL_LIMIT;
}

// The potential change of a dual step: every left node of the tree gains
// minimumSlack and its partner loses it.
//
// Deferred, the step only raises potentialChange. A left node i that joined
// the tree when the change stood at visitChange[i] is then owed
// potentialChange - visitChange[i], and its partner owes the same. A left
// node is scanned at the change at which it joined, so its stored potential
// is its current one while it is scanned; a right node inside the tree is
// read through CurrentRightPotential, and SettlePotentials pays the debts
// when the search ends.
template <typename Policy>
inline void ChangePotentials(MatchingState& state, SearchState& search,
                             Cost minimumSlack) {
  if constexpr (!Policy::DEFERS_POTENTIAL_CHANGES) {
    if (minimumSlack != 0) {
      for (const int32_t i : search.leftNodeQueue) {
        state.leftPotential[i] += minimumSlack;
        const int32_t j = state.leftMatchedTo[i];
        if (j != UNMATCHED) state.rightPotential[j] -= minimumSlack;
      }
    }
  }
  search.potentialChange += minimumSlack;
}

// Applies the potential changes owed to the left nodes of the tree and
// their partners (see ChangePotentials); runs before the matching changes.
template <typename Policy>
inline void SettlePotentials(MatchingState& state, SearchState& search) {
  if constexpr (Policy::DEFERS_POTENTIAL_CHANGES) {
    for (const int32_t i : search.leftNodeQueue) {
      const Cost owed = search.potentialChange - search.visitChange[i];
      state.leftPotential[i] += owed;
      const int32_t j = state.leftMatchedTo[i];
      if (j != UNMATCHED) {
        state.rightPotential[j] -= owed;
        search.right[j].rightPotential -= owed;
      }
    }
  }
}

// Moves the entry recorded at position e of list i, whose slack reached 0,
// into the prefix by exchanging it with the entry just past the prefix.
//
// The recorded position can lie inside the prefix: a promotion or parking in
// the same list has since moved another entry into it and grown the prefix
// over it, and the recorded entry to where that one came from. With
// PROMOTES_POSITION_INSIDE_PREFIX the exchange is made all the same and the
// prefix grows by one, so it may hold a non-tight entry and miss the tight
// one until later scans correct it; without, nothing moves.
template <typename Policy>
inline void PromoteRecordedEntry(MatchingState& state, int32_t i, int32_t e) {
  const int32_t t = state.tightEdgeCount[i];
  if constexpr (!Policy::PROMOTES_POSITION_INSIDE_PREFIX) {
    if (e < t) return;
  }
  std::vector<Entry>& list = state.graph[i];
  // Each promotion into list i stands for a distinct entry recorded past the
  // prefix of i's scan, so the prefix never outgrows the list.
  GRAPHOPT_CHECK(static_cast<std::size_t>(t) < list.size());
  if (e != t) std::swap(list[e], list[t]);
  state.tightEdgeCount[i] = t + 1;
}

enum class DualStepOutcome { kMade, kNoSlackToClose, kOutOfRange };

// Changes the potentials by the smallest slack outside the tree, then, in
// ascending right node order, promotes the recorded entry of every right
// node whose slack reached 0 and, until a free right node is found,
// attaches that right node to the tree. A step that would take a potential
// past POTENTIAL_LIMIT is refused before anything changes.
template <typename Policy>
inline DualStepOutcome MakeDualStep(MatchingState& state, SearchState& search) {
  ++state.dualStepCount;
  Cost minimumSlack = 0;
  if (!FindMinimumSlack(search, minimumSlack)) {
    return DualStepOutcome::kNoSlackToClose;
  }
  GRAPHOPT_CHECK(minimumSlack >= 0);
  if (!PotentialChangeInRange(search, minimumSlack)) {
    return DualStepOutcome::kOutOfRange;
  }
  ChangePotentials<Policy>(state, search, minimumSlack);

  // promotion and growth: the items whose slack is now 0 come off the queue
  // in ascending right node order
  while (!search.slackQueue.empty() &&
         search.slackQueue.top().key == search.potentialChange) {
    const SlackQueue::Item item = search.slackQueue.top();
    search.slackQueue.pop();
    if (!IsCurrent(search, item)) continue;
    const int32_t j = item.rightNode;
    const int32_t i = search.right[j].slackLeftNode;
    PromoteRecordedEntry<Policy>(state, i, search.right[j].slackEdgeIndex);
    if (search.freeRightNode == UNMATCHED) {
      AttachRightNode<Policy>(state, search, j, i);
    }
  }
  return DualStepOutcome::kMade;
}

// Grows the tree of a started search, scanning left nodes breadth-first and
// making dual steps, until it reaches a free right node or no slack is left
// to close.
template <typename Policy>
inline SearchOutcome GrowSearchTree(typename Policy::State& state,
                                    SearchState& search) {
  const std::vector<int32_t>& leftNodeQueue = search.leftNodeQueue;
  while (true) {
    while (search.queueHead < leftNodeQueue.size()) {
      const int32_t currentLeftNode = leftNodeQueue[search.queueHead++];
      if (search.queueHead + 1 < leftNodeQueue.size()) {
        __builtin_prefetch(&state.graph[leftNodeQueue[search.queueHead + 1]]);
      }
      if (search.queueHead < leftNodeQueue.size()) {
        __builtin_prefetch(state.graph[leftNodeQueue[search.queueHead]].data());
      }
      if (state.tightEdgeCount[currentLeftNode] > 0) {
        ScanTightPrefix<Policy>(state, search, currentLeftNode);
        if (search.freeRightNode != UNMATCHED) {
          return SearchOutcome::kAugmentingPathFound;
        }
      }
      ScanSlackEntries<Policy>(state, search, currentLeftNode);
    }
    switch (MakeDualStep<Policy>(state, search)) {
      case DualStepOutcome::kNoSlackToClose:
        return SearchOutcome::kNoAugmentingPath;
      case DualStepOutcome::kOutOfRange:
        return SearchOutcome::kOutOfRange;
      case DualStepOutcome::kMade:
        break;
    }
    if (search.freeRightNode != UNMATCHED) {
      return SearchOutcome::kAugmentingPathFound;
    }
  }
}

// Flips the alternating path from freeRightNode back to the starting node,
// the only left node of the tree without a partner: one more matched pair.
inline void FlipAugmentingPath(MatchingState& state,
                               const SearchState& search) {
  ++state.currentMatchingCardinality;
  int32_t j = search.freeRightNode;
  while (j != UNMATCHED) {
    const int32_t i = search.right[j].rightReachedFrom;
    const int32_t next = state.leftMatchedTo[i];
    state.rightMatchedTo[j] = i;
    state.leftMatchedTo[i] = j;
    j = next;
  }
}

}  // namespace graphopt

#endif  // GRAPHOPT_AUGMENTING_SEARCH_H
