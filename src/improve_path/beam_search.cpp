// SPDX-License-Identifier: MIT
#include "improve_path/beam_search.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <random>
#include <utility>

#include "check.h"
#include "improve_path/forced_links.h"

namespace graphopt {
namespace {

// The seed of the hash keys that break the ties between partial paths.
constexpr uint64_t BEAM_HASH_SEED = 12345;

// One partial path of the next level, before it is built: the state it
// extends, the node it adds, its score and hash.
struct Child {
  int32_t parent;
  int32_t node;
  int64_t score;
  uint64_t hash;
};

// The partial paths of a beam. A state is the set of placed nodes and the
// edges still live (both as bit sets, one row of `stateWords_` words), and
// its last node: a live edge joins two unplaced nodes, or leaves the last
// node for one whose earlier nodes are all placed (and for node n - 1 only
// as the path's last link). Node n - 1 is placed last; its own link leads to
// the first node, so no edge out of it is live.
// A move adds a node after the last one and takes away what follows from
// it, as the forcing search does: a node with one live edge in (out) must
// use it, so the other edges out of its tail (into its head) die; an edge
// that would close a chain of such links into a cycle dies; a node left
// without an edge in, or out, ends the state, as does a chain from the last
// node to node n - 1 that leaves nodes out. Moves are made on one working
// copy and taken back, so that children are judged before they are built.
class Beam {
 public:
  Beam(const Precedences& precedences, const CostGraph& graph)
      : precedences_(precedences), n_(static_cast<int32_t>(graph.size())) {
    outStart_.assign(static_cast<std::size_t>(n_) + 1, 0);
    inStart_.assign(static_cast<std::size_t>(n_) + 1, 0);
    for (int32_t x = 0; x < n_; ++x) {
      outStart_[x + 1] = outStart_[x] + static_cast<int64_t>(graph[x].size());
      for (const Entry& entry : graph[x]) ++inStart_[entry.rightNode + 1];
    }
    for (int32_t x = 0; x < n_; ++x) inStart_[x + 1] += inStart_[x];
    const int64_t edges = outStart_[n_];
    head_.resize(static_cast<std::size_t>(edges));
    tail_.resize(static_cast<std::size_t>(edges));
    in_.resize(static_cast<std::size_t>(edges));
    std::vector<int64_t> fill(inStart_.begin(), inStart_.end() - 1);
    for (int32_t x = 0; x < n_; ++x) {
      for (std::size_t k = 0; k < graph[x].size(); ++k) {
        const int64_t e = outStart_[x] + static_cast<int64_t>(k);
        head_[e] = graph[x][k].rightNode;
        tail_[e] = x;
        in_[fill[head_[e]]++] = e;
      }
    }
    nodeWords_ = (static_cast<int64_t>(n_) + 63) / 64;
    stateWords_ = nodeWords_ + (edges + 63) / 64;
    work_.assign(static_cast<std::size_t>(stateWords_), 0);
    stamp_.assign(static_cast<std::size_t>(n_), 0);
    inLeft_.assign(static_cast<std::size_t>(n_), 0);
    outLeft_.assign(static_cast<std::size_t>(n_), 0);
    waiting_.assign(static_cast<std::size_t>(n_), 0);
    penaltyBefore_.assign(static_cast<std::size_t>(n_), 0);
  }

  int64_t stateWords() const { return stateWords_; }
  int64_t steps() const { return steps_; }

  // The start: nothing placed, node n - 1 last (its link leads to the first
  // node), every edge live but those out of n - 1 to waiting nodes, with
  // what that forces. False when that ends it; otherwise `state` holds it
  // and `score` its score.
  bool Start(uint64_t* state, int64_t& score) {
    std::fill(work_.begin(), work_.end(), 0);
    const int64_t edges = outStart_[n_];
    for (int64_t e = 0; e < edges; ++e) SetLive(e);
    last_ = n_ - 1;
    remaining_ = n_ - 1;
    Begin();
    for (int64_t e = outStart_[n_ - 1]; e < outStart_[n_]; ++e) {
      if (Waits(head_[e])) Kill(e);
    }
    for (int32_t v = 0; v < n_; ++v) {
      Touch(v);
      queue_.push_back(v);
    }
    Propagate();
    if (dead_) return false;
    score = 0;
    for (int32_t v = 0; v < n_; ++v) score += Penalty(v);
    std::copy(work_.begin(), work_.end(), state);
    return true;
  }

  // Loads `state` (whose last node is `last`, with `placed` nodes placed)
  // into the working copy.
  void Load(const uint64_t* state, int32_t last, int32_t placed) {
    std::copy(state, state + stateWords_, work_.begin());
    steps_ += stateWords_;
    last_ = last;
    remaining_ = n_ - 1 - placed;
  }
  void Store(uint64_t* state) const {
    std::copy(work_.begin(), work_.end(), state);
  }

  // The nodes the working state may add next: the heads of the live edges
  // out of its last node that are neither node n - 1 nor waiting.
  void Candidates(std::vector<int32_t>& list) const {
    list.clear();
    for (int64_t e = outStart_[last_]; e < outStart_[last_ + 1]; ++e) {
      const int32_t x = head_[e];
      if (Live(e) && x != n_ - 1 && !Placed(x) && !Waits(x)) list.push_back(x);
    }
  }

  // Adds `x` after the working state's last node; false when that ends the
  // state. `change` is then the change of the score. Undo takes it back.
  bool Move(int32_t x, int64_t& change) {
    const int32_t l = last_;
    Begin();
    Touch(x);
    ForLater(x, [&](int32_t v) { Touch(v); });
    SetPlaced(x);
    --remaining_;
    ForLater(x, [&](int32_t v) { --waiting_[v]; });
    last_ = x;
    movedFrom_ = l;
    moved_ = x;
    for (int64_t e = outStart_[l]; e < outStart_[l + 1]; ++e) Kill(e);
    for (int64_t k = inStart_[x]; k < inStart_[x + 1]; ++k) Kill(in_[k]);
    for (int64_t e = outStart_[x]; e < outStart_[x + 1]; ++e) {
      if (!Live(e)) continue;
      const int32_t w = head_[e];
      if (w == n_ - 1 ? remaining_ > 0 : Waits(w)) Kill(e);
    }
    queue_.push_back(x);
    Propagate();
    if (!dead_ && remaining_ == 0) {
      bool closes = false;
      for (int64_t e = outStart_[x]; e < outStart_[x + 1]; ++e) {
        if (head_[e] == n_ - 1 && Live(e)) closes = true;
      }
      if (!closes) dead_ = true;
    }
    change = 0;
    if (!dead_) {
      for (const int32_t v : touched_) change += Penalty(v) - penaltyBefore_[v];
    }
    return !dead_;
  }

  void Undo() {
    for (const int64_t e : killed_) SetLive(e);
    ClearPlaced(moved_);
    ++remaining_;
    last_ = movedFrom_;
  }

 private:
  bool Placed(int32_t v) const {
    return ((work_[v >> 6] >> (v & 63)) & 1) != 0;
  }
  bool Live(int64_t e) const {
    return ((work_[nodeWords_ + (e >> 6)] >> (e & 63)) & 1) != 0;
  }
  void SetPlaced(int32_t v) { work_[v >> 6] |= uint64_t{1} << (v & 63); }
  void ClearPlaced(int32_t v) { work_[v >> 6] &= ~(uint64_t{1} << (v & 63)); }
  void SetLive(int64_t e) {
    work_[nodeWords_ + (e >> 6)] |= uint64_t{1} << (e & 63);
  }
  void ClearLive(int64_t e) {
    work_[nodeWords_ + (e >> 6)] &= ~(uint64_t{1} << (e & 63));
  }

  template <typename F>
  void ForLater(int32_t x, F f) const {
    if (precedences_.empty()) return;
    for (int64_t e = precedences_.laterStart[x];
         e < precedences_.laterStart[x + 1]; ++e) {
      f(precedences_.later[e]);
    }
  }
  // whether some earlier node of `v` is not placed
  bool Waits(int32_t v) const {
    if (precedences_.empty()) return false;
    for (int64_t e = precedences_.earlierStart[v];
         e < precedences_.earlierStart[v + 1]; ++e) {
      if (!Placed(precedences_.earlier[e])) return true;
    }
    return false;
  }

  // the node's share of the score (see BEAM_WAITING_WEIGHT), from its counts
  int64_t Penalty(int32_t v) const {
    if (Placed(v)) return 0;
    return waiting_[v] > 0 ? BEAM_WAITING_WEIGHT : -int64_t{inLeft_[v]};
  }

  void Begin() {
    ++generation_;
    touched_.clear();
    queue_.clear();
    killed_.clear();
    dead_ = false;
  }

  // Counts the live edges in and out of `v` and its unplaced earlier nodes,
  // the first time the current move looks at it, and keeps its penalty then.
  void Touch(int32_t v) {
    if (stamp_[v] == generation_) return;
    stamp_[v] = generation_;
    touched_.push_back(v);
    int32_t in = 0;
    for (int64_t k = inStart_[v]; k < inStart_[v + 1]; ++k) in += Live(in_[k]);
    int32_t out = 0;
    for (int64_t e = outStart_[v]; e < outStart_[v + 1]; ++e) out += Live(e);
    int32_t waiting = 0;
    if (!precedences_.empty()) {
      for (int64_t e = precedences_.earlierStart[v];
           e < precedences_.earlierStart[v + 1]; ++e) {
        waiting += !Placed(precedences_.earlier[e]);
      }
    }
    steps_ += (inStart_[v + 1] - inStart_[v]) +
              (outStart_[v + 1] - outStart_[v]) + 1;
    inLeft_[v] = in;
    outLeft_[v] = out;
    waiting_[v] = waiting;
    penaltyBefore_[v] = Penalty(v);
  }

  void Kill(int64_t e) {
    if (!Live(e)) return;
    const int32_t u = tail_[e];
    const int32_t v = head_[e];
    Touch(u);
    Touch(v);
    ClearLive(e);
    killed_.push_back(e);
    if (--outLeft_[u] <= 1) queue_.push_back(u);
    if (--inLeft_[v] <= 1) queue_.push_back(v);
  }

  int32_t InLeft(int32_t v) {
    Touch(v);
    return inLeft_[v];
  }
  int32_t OutLeft(int32_t v) {
    Touch(v);
    return outLeft_[v];
  }

  // The link u -> w is forced: its chain of forced links, walked to both
  // ends, must not close into a cycle, and the edge from its end to its
  // start dies; a chain from the last node to node n - 1 must hold every
  // unplaced node.
  void CheckChain(int32_t u, int32_t w) {
    int32_t end = w;
    int64_t length = 2;
    while (end != n_ - 1 && OutLeft(end) == 1) {
      int32_t next = -1;
      for (int64_t e = outStart_[end]; e < outStart_[end + 1]; ++e) {
        if (Live(e)) next = head_[e];
      }
      if (next == u || ++length > n_) {
        dead_ = true;
        return;
      }
      end = next;
    }
    int32_t start = u;
    while (InLeft(start) == 1) {
      int32_t previous = -1;
      for (int64_t k = inStart_[start]; k < inStart_[start + 1]; ++k) {
        if (Live(in_[k])) previous = tail_[in_[k]];
      }
      if (previous == end || ++length > n_) {
        dead_ = true;
        return;
      }
      start = previous;
    }
    if (start == last_ && end == n_ - 1) {
      if (length < int64_t{remaining_} + 2) dead_ = true;
      return;
    }
    for (int64_t e = outStart_[end]; e < outStart_[end + 1]; ++e) {
      if (head_[e] == start) Kill(e);
    }
  }

  void Propagate() {
    while (!queue_.empty() && !dead_) {
      const int32_t v = queue_.back();
      queue_.pop_back();
      if (v == last_) {
        if (outLeft_[v] == 0 && remaining_ > 0) dead_ = true;
        continue;
      }
      if (Placed(v)) continue;
      if (inLeft_[v] == 0 || (v != n_ - 1 && outLeft_[v] == 0)) {
        dead_ = true;
        break;
      }
      if (inLeft_[v] == 1) {
        int64_t forced = -1;
        for (int64_t k = inStart_[v]; k < inStart_[v + 1]; ++k) {
          if (Live(in_[k])) forced = in_[k];
        }
        const int32_t u = tail_[forced];
        for (int64_t e = outStart_[u]; e < outStart_[u + 1]; ++e) {
          if (e != forced) Kill(e);
        }
        if (last_ != n_ - 1 && !dead_) CheckChain(u, v);
      }
      if (v != n_ - 1 && outLeft_[v] == 1 && !dead_) {
        int64_t forced = -1;
        for (int64_t e = outStart_[v]; e < outStart_[v + 1]; ++e) {
          if (Live(e)) forced = e;
        }
        if (forced < 0) continue;
        const int32_t w = head_[forced];
        for (int64_t k = inStart_[w]; k < inStart_[w + 1]; ++k) {
          if (in_[k] != forced) Kill(in_[k]);
        }
        if (last_ != n_ - 1 && !dead_) CheckChain(v, w);
      }
    }
  }

  const Precedences& precedences_;
  int32_t n_;
  std::vector<int64_t> outStart_;  // n + 1 offsets: the edges out of x
  std::vector<int32_t> head_;      // per edge: its head and tail
  std::vector<int32_t> tail_;
  std::vector<int64_t> inStart_;  // n + 1 offsets into `in_`
  std::vector<int64_t> in_;       // the edges into each node
  int64_t nodeWords_ = 0;
  int64_t stateWords_ = 0;
  std::vector<uint64_t> work_;  // the working state
  int32_t last_ = 0;
  int32_t remaining_ = 0;  // unplaced nodes other than n - 1
  bool dead_ = false;
  int32_t movedFrom_ = 0;  // the last move: its node and the one before
  int32_t moved_ = 0;
  // per node, as the current move first saw it (stamped by `generation_`):
  // live edges in and out, unplaced earlier nodes, penalty
  uint64_t generation_ = 0;
  std::vector<uint64_t> stamp_;
  std::vector<int32_t> inLeft_;
  std::vector<int32_t> outLeft_;
  std::vector<int32_t> waiting_;
  std::vector<int64_t> penaltyBefore_;
  std::vector<int32_t> touched_;  // the nodes the current move looked at
  std::vector<int32_t> queue_;    // nodes whose counts fell to 1 or 0
  std::vector<int64_t> killed_;   // the edges the current move killed
  int64_t steps_ = 0;
};

}  // namespace

std::vector<int32_t> BeamPathSearch(const Precedences& precedences,
                                    const CostGraph& graph, int32_t width,
                                    int64_t stepBudget) {
  const int32_t n = static_cast<int32_t>(graph.size());
  if (n < 2 || width < 1) return {};
  std::optional<CostGraph> links = PossibleLinks(graph);
  if (!links) return {};
  Beam beam(precedences, *links);
  const int64_t words = beam.stateWords();
  const auto w = static_cast<std::size_t>(width);
  // two levels of states (the levels' nodes and parents grow with the
  // states built, which the budget bounds)
  if (words > BEAM_MEMORY_BYTES / 16 / width) return {};
  std::vector<uint64_t> states(w * static_cast<std::size_t>(words));
  std::vector<uint64_t> next(w * static_cast<std::size_t>(words));
  std::vector<int32_t> last(w), nextLast(w);
  std::vector<int64_t> score(w), nextScore(w);
  std::vector<uint64_t> hash(w), nextHash(w);
  // per level, from levelStart[level] on: each state's node and the index
  // of the state it extends in the level before
  std::vector<std::size_t> levelStart(static_cast<std::size_t>(n));
  std::vector<int32_t> nodes;
  std::vector<int32_t> parents;
  std::mt19937_64 random(BEAM_HASH_SEED);
  std::vector<uint64_t> placedKey(static_cast<std::size_t>(n));
  std::vector<uint64_t> lastKey(static_cast<std::size_t>(n));
  for (int32_t x = 0; x < n; ++x) {
    placedKey[x] = random();
    lastKey[x] = random();
  }
  if (!beam.Start(states.data(), score[0])) return {};
  last[0] = n - 1;
  hash[0] = lastKey[n - 1];
  std::size_t count = 1;
  std::vector<Child> children;
  std::vector<int32_t> candidates;
  // level `placed`: the states with `placed` nodes placed grow by one
  for (int32_t placed = 0; placed < n - 1; ++placed) {
    children.clear();
    for (std::size_t s = 0; s < count; ++s) {
      beam.Load(&states[s * static_cast<std::size_t>(words)], last[s], placed);
      beam.Candidates(candidates);
      for (const int32_t x : candidates) {
        int64_t change = 0;
        if (beam.Move(x, change)) {
          children.push_back(Child{
              static_cast<int32_t>(s), x, score[s] + change,
              hash[s] ^ placedKey[x] ^ lastKey[last[s]] ^ lastKey[x]});
        }
        beam.Undo();
      }
      if (beam.steps() > stepBudget) return {};
    }
    // one child per node set and last node (the hash stands for both)
    std::sort(children.begin(), children.end(),
              [](const Child& a, const Child& b) {
                return a.hash != b.hash ? a.hash < b.hash : a.score < b.score;
              });
    children.erase(std::unique(children.begin(), children.end(),
                               [](const Child& a, const Child& b) {
                                 return a.hash == b.hash;
                               }),
                   children.end());
    if (children.empty()) return {};
    const auto better = [](const Child& a, const Child& b) {
      return a.score != b.score ? a.score < b.score : a.hash < b.hash;
    };
    const std::size_t keep = std::min(w, children.size());
    if (children.size() > keep) {
      std::nth_element(children.begin(),
                       children.begin() + static_cast<std::ptrdiff_t>(keep),
                       children.end(), better);
    }
    std::sort(children.begin(),
              children.begin() + static_cast<std::ptrdiff_t>(keep), better);
    levelStart[static_cast<std::size_t>(placed)] = nodes.size();
    for (std::size_t k = 0; k < keep; ++k) {
      const Child& child = children[k];
      const auto p = static_cast<std::size_t>(child.parent);
      beam.Load(&states[p * static_cast<std::size_t>(words)], last[p], placed);
      int64_t change = 0;
      const bool alive = beam.Move(child.node, change);
      GRAPHOPT_CHECK(alive);
      beam.Store(&next[k * static_cast<std::size_t>(words)]);
      nextLast[k] = child.node;
      nextScore[k] = child.score;
      nextHash[k] = child.hash;
      nodes.push_back(child.node);
      parents.push_back(child.parent);
    }
    std::swap(states, next);
    std::swap(last, nextLast);
    std::swap(score, nextScore);
    std::swap(hash, nextHash);
    count = keep;
  }
  // every state of the last level closes with an edge into n - 1
  std::vector<int32_t> order(static_cast<std::size_t>(n));
  order[static_cast<std::size_t>(n) - 1] = n - 1;
  std::size_t index = 0;
  for (int32_t placed = n - 2; placed >= 0; --placed) {
    const std::size_t at = levelStart[static_cast<std::size_t>(placed)] + index;
    order[static_cast<std::size_t>(placed)] = nodes[at];
    index = static_cast<std::size_t>(parents[at]);
  }
  return order;
}

}  // namespace graphopt
