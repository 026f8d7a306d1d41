// The recorded slacks of one augmenting search, smallest first.
#ifndef GRAPHOPT_SLACK_QUEUE_H
#define GRAPHOPT_SLACK_QUEUE_H

#include <algorithm>
#include <cstdint>
#include <vector>

#include "cost_graph/cost_graph.h"

namespace graphopt {

// A binary min-heap of (key, right node) items: the smallest key first and,
// among equal keys, the lowest right node. That is the order in which the
// right nodes that reach slack 0 in one potential change are handled, so
// popping every item of the smallest key visits them in index order.
//
// A right node's item goes stale when the node joins the tree or records a
// smaller slack; the searches skip stale items as they reach the top rather
// than removing them, so each recorded slack costs one push and one pop.
class SlackQueue {
 public:
  struct Item {
    Cost key;
    int32_t rightNode;
  };

  bool empty() const { return items_.empty(); }
  const Item& top() const { return items_.front(); }
  void push(Cost key, int32_t rightNode) {
    items_.push_back(Item{key, rightNode});
    std::push_heap(items_.begin(), items_.end(), Later{});
  }
  void pop() {
    std::pop_heap(items_.begin(), items_.end(), Later{});
    items_.pop_back();
  }
  // Empties the queue and keeps its memory for the next search.
  void clear() { items_.clear(); }

 private:
  // a function object rather than a function, so the heap code inlines it
  struct Later {
    bool operator()(const Item& a, const Item& b) const {
      return a.key != b.key ? a.key > b.key : a.rightNode > b.rightNode;
    }
  };

  std::vector<Item> items_;
};

}  // namespace graphopt

#endif  // GRAPHOPT_SLACK_QUEUE_H
