// SPDX-License-Identifier: MIT
// The recorded slacks of one augmenting search, smallest first.
#ifndef GRAPHOPT_SLACK_QUEUE_H
#define GRAPHOPT_SLACK_QUEUE_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cost_graph/cost_graph.h"

namespace graphopt {

// An eight-ary min-heap of (key, right node) items: the smallest key first
// and, among equal keys, the lowest right node. That is the order in which
// the right nodes that reach slack 0 in one potential change are handled, so
// popping every item of the smallest key visits them in index order. No two
// items of one search are equal (a right node records only ever smaller
// slacks), so the order of the pops does not depend on the heap's shape.
//
// A right node's item goes stale when the node joins the tree or records a
// smaller slack; the searches skip stale items as they reach the top rather
// than removing them, so each recorded slack costs one push and one pop.
// Eight children per item make the heap a third as deep as a binary one: a
// push, which mostly carries a small new slack far up, climbs a third as many
// levels, and a pop compares the children of a level within two cache lines.
class SlackQueue {
 public:
  struct Item {
    Cost key;
    int32_t rightNode;
  };

  bool empty() const { return items_.empty(); }
  const Item& top() const { return items_.front(); }
  void push(Cost key, int32_t rightNode) {
    const Item item{key, rightNode};
    std::size_t position = items_.size();
    items_.push_back(item);
    while (position > 0) {
      const std::size_t parent = (position - 1) / ARITY;
      if (!Before(item, items_[parent])) break;
      items_[position] = items_[parent];
      position = parent;
    }
    items_[position] = item;
  }
  void pop() {
    const Item last = items_.back();
    items_.pop_back();
    const std::size_t size = items_.size();
    if (size == 0) return;
    std::size_t position = 0;
    while (true) {
      const std::size_t firstChild = position * ARITY + 1;
      if (firstChild >= size) break;
      const std::size_t endChild = std::min(firstChild + ARITY, size);
      std::size_t smallest = firstChild;
      for (std::size_t child = firstChild + 1; child < endChild; ++child) {
        if (Before(items_[child], items_[smallest])) smallest = child;
      }
      if (!Before(items_[smallest], last)) break;
      items_[position] = items_[smallest];
      position = smallest;
    }
    items_[position] = last;
  }
  // Empties the queue and keeps its memory for the next search.
  void clear() { items_.clear(); }

 private:
  static constexpr std::size_t ARITY = 8;

  static bool Before(const Item& a, const Item& b) {
    return a.key != b.key ? a.key < b.key : a.rightNode < b.rightNode;
  }

  std::vector<Item> items_;
};

}  // namespace graphopt

#endif  // GRAPHOPT_SLACK_QUEUE_H
