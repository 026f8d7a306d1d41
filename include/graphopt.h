/* SPDX-License-Identifier: MIT */
/*
 * graphopt: combinatorial optimisation on weighted graphs, behind a plain C
 * interface.
 *
 * Every function takes 32-bit integers and caller-owned arrays. The library
 * keeps no state between calls, keeps no pointer to a caller's buffer after a
 * call returns, and every call is safe to call concurrently from any thread,
 * provided two concurrent calls do not share an output buffer.
 */
#ifndef GRAPHOPT_H
#define GRAPHOPT_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32) || defined(__CYGWIN__)
#if defined(GRAPHOPT_BUILDING)
#define GRAPHOPT_API __declspec(dllexport)
#elif defined(GRAPHOPT_STATIC)
#define GRAPHOPT_API
#else
#define GRAPHOPT_API __declspec(dllimport)
#endif
#elif defined(__GNUC__) || defined(__clang__)
#define GRAPHOPT_API __attribute__((visibility("default")))
#else
#define GRAPHOPT_API
#endif

#if defined(__cplusplus)
#define GRAPHOPT_NOEXCEPT noexcept
#else
#define GRAPHOPT_NOEXCEPT
#endif

/* The version of this header and of the library built with it; the build
 * checks it against the project's version. */
#define GRAPHOPT_VERSION_MAJOR 1
#define GRAPHOPT_VERSION_MINOR 0
#define GRAPHOPT_VERSION_PATCH 0
#define GRAPHOPT_VERSION "1.0.0"

#ifdef __cplusplus
extern "C" {
#endif

/* The value GetMagicNumber returns: the ASCII bytes "GRPH". */
#define GRAPHOPT_MAGIC_NUMBER ((int32_t)0x47525048)

/*
 * One weighted edge. In a bipartite matching it joins left node `leftNode` to
 * right node `rightNode`; in a Hamiltonian path it says that `rightNode` may
 * directly follow `leftNode`. Records whose endpoints lie outside 0 .. n-1 are
 * ignored, as are repeated pairs beyond the cheapest one.
 */
typedef struct Edge {
  int32_t leftNode;
  int32_t rightNode;
  int32_t cost;
} Edge;

/* The host passes arrays of these records with a stride of 12 bytes. Works in
 * C89 and later, and in C++. */
#define GRAPHOPT_COMPILE_TIME_CHECK(name, condition) \
  typedef int graphopt_check_##name[(condition) ? 1 : -1]
GRAPHOPT_COMPILE_TIME_CHECK(edge_size, sizeof(Edge) == 12);
GRAPHOPT_COMPILE_TIME_CHECK(edge_left_offset, offsetof(Edge, leftNode) == 0);
GRAPHOPT_COMPILE_TIME_CHECK(edge_right_offset, offsetof(Edge, rightNode) == 4);
GRAPHOPT_COMPILE_TIME_CHECK(edge_cost_offset, offsetof(Edge, cost) == 8);

/*
 * Minimum-weight perfect matching on a bipartite graph with n left and n right
 * nodes.
 *
 * Reads `edgeCount` records from `edges` (which may be NULL when `edgeCount` is
 * 0); `result` must have room for n int32. Both buffers stay the caller's:
 * `edges` is only read, `result` only written, and neither is used after the
 * call returns.
 *
 * On success writes result[i] = the right node matched to left node i, for
 * i = 0 .. n-1 exactly, and returns 1; the total cost of the matching is the
 * least possible (costs are summed exactly, without overflow, for any int32
 * costs). Returns 0 and writes nothing to `result` when no perfect matching
 * exists (including n = 0), when n or edgeCount is negative, or when memory
 * runs out.
 *
 * Safe to call concurrently from any thread, provided two concurrent calls do
 * not share a `result` buffer.
 */
GRAPHOPT_API int32_t HungarianMinimumWeightPerfectMatching(
    int32_t n, int32_t edgeCount, const Edge* edges,
    int32_t* result) GRAPHOPT_NOEXCEPT;

/*
 * A Hamiltonian path of low total cost through n nodes that ends at the last
 * node, n - 1.
 *
 * An edge says that node `rightNode` may directly follow node `leftNode` at
 * `cost`; edges from a node to itself are not links (though they take part in
 * the starting costs), and edges leaving node n - 1 name the nodes that may
 * begin the path, at their cost. Reads `edgeCount` records from `edges` (which
 * may be NULL when `edgeCount` is 0); `result` must have room for n int32.
 * Both buffers stay the caller's: `edges` is only read, `result` only
 * written, and neither is used after the call returns.
 *
 * On success writes result[i] = the node that directly follows node i, for
 * i = 0 .. n-1 exactly, and returns 1. Every node then appears once in
 * `result`, and the links form one cycle through all n nodes: the path is
 * result[n - 1], then its successor, and so on, ending at node n - 1. The
 * search is a heuristic: the path is good, not always the cheapest, and a
 * path may exist when none is found. After 32 * n cycle cuts in one call it
 * stops cutting, and it then may return a complete set of links that forms
 * several cycles, one of them through node n - 1; follow the links from
 * result[n - 1] and count the nodes to tell.
 *
 * Returns 0 and writes nothing to `result` when no solution was found
 * (including n = 0 and n = 1, and whenever some node, node n - 1 included,
 * has no edge in or no edge out), when n or edgeCount is negative, or when
 * memory runs out. The result depends only on n and the edges, in order.
 *
 * Safe to call concurrently from any thread, provided two concurrent calls do
 * not share a `result` buffer.
 */
GRAPHOPT_API int32_t HungarianMinimumWeightHamiltonianPath(
    int32_t n, int32_t edgeCount, const Edge* edges,
    int32_t* result) GRAPHOPT_NOEXCEPT;

/* The effort ImproveHamiltonianPath is given by the graphopt tool and the
 * Python bindings unless told otherwise. */
#define GRAPHOPT_DEFAULT_EFFORT ((int32_t)12)

/*
 * Improves a Hamiltonian path through n nodes that ends at the last node,
 * n - 1, keeping precedences among the nodes.
 *
 * Edges have the meaning of HungarianMinimumWeightHamiltonianPath's: an edge
 * says that `rightNode` may directly follow `leftNode` at `cost`; self-edges
 * and records with an endpoint outside 0 .. n-1 are ignored, and of repeated
 * pairs the cheapest counts. Reads `edgeCount` records from `edges` (which
 * may be NULL when `edgeCount` is 0) and 2 * `precedenceCount` int32 from
 * `precedences` (which may be NULL when `precedenceCount` is 0): pairs
 * (before, after), each saying that node `before` must come somewhere
 * earlier in the path than node `after`.
 *
 * A link that no path keeping every precedence can have (the later node of
 * a pair before its earlier one, a node that must come between the two, the
 * first node with an earlier node, the node before n - 1 with a later node
 * other than n - 1) takes no part, so the edges of a host's plan can be
 * passed as they are.
 *
 * `successors` holds n int32 in the form HungarianMinimumWeightHamiltonianPath
 * writes: the successor of every node, the entry of node n - 1 naming the
 * first node of the path. On entry it may hold a path, links that form
 * several cycles, or anything else. A permutation of 0 .. n-1 is the start
 * (its cycles merged into one); anything else is replaced by a least-cost
 * assignment of a successor to every node over the edges, its cycles merged
 * (without such an assignment no path exists). The start need not be a
 * path of edges, nor keep the precedences: the search counts missing links
 * and broken precedences before cost until it holds a valid path, then
 * makes that path cheaper. The cost of a path is the sum of its n links,
 * the link out of node n - 1 included (a tour's length); costs are summed
 * in 64 bits.
 *
 * `effort` >= 0 sets the work: 0 descends to a local optimum of segment
 * exchanges; every unit of effort allows a number of kicks in proportion to
 * n, each followed by a descent. At any effort the search also ends after a
 * number of kicks in proportion to n without a better path, so every effort
 * returns. Random choices come from a fixed seed.
 *
 * Returns 1 and writes successors[0 .. n-1] when it holds one path through
 * all n nodes that ends at node n - 1, whose n links are all edges, and that
 * keeps every precedence; when `successors` already held such a path, the
 * result costs no more. Returns 0 and leaves `successors` untouched when no
 * such path was found (including n < 2), when a precedence names a node
 * outside 0 .. n-1 or one node twice, puts node n - 1 before another node,
 * or the precedences form a cycle, when n, edgeCount, precedenceCount or
 * effort is negative, or when memory runs out. With fewer usable edges than
 * nodes it returns 0 at once, before `successors` is read or anything in
 * proportion to n is allocated. The result depends only on the arguments.
 *
 * Safe to call concurrently from any thread, provided two concurrent calls do
 * not share a `successors` buffer.
 */
GRAPHOPT_API int32_t ImproveHamiltonianPath(
    int32_t n, int32_t edgeCount, const Edge* edges, int32_t precedenceCount,
    const int32_t* precedences, int32_t effort,
    int32_t* successors) GRAPHOPT_NOEXCEPT;

/*
 * Potential direct successors under precedence constraints among n nodes.
 *
 * Reads `constraints`, n x n int32 in row-major order: any nonzero entry
 * constraints[i * n + j] says that node i must come somewhere before node j.
 * Writes into `successors`, also n x n int32 in row-major order, the value 1
 * at successors[i * n + j] for every marked pair (i, j): node j may come
 * directly after node i. It writes nothing else: no zeros, no diagonal entry,
 * no entry of an unmarked pair, so the caller clears `successors` beforehand.
 *
 * For acyclic constraints every pair (i, j) such that j directly follows i in
 * at least one order of all nodes that satisfies every constraint is marked;
 * a few more pairs may be marked, never one where j must come before i, and
 * never a node as its own successor. With cyclic constraints the nodes that
 * the cycles hold back get no mark in their row and are never marked.
 *
 * Writes nothing when n <= 0 or when memory runs out (n * n may exceed the
 * int32 range). `constraints` and `successors` must each point to n * n int32
 * when n > 0.
 *
 * Safe to call concurrently from any thread, provided two concurrent calls do
 * not share a `successors` buffer.
 */
GRAPHOPT_API void IdentifyPotentialSuccessorsFromTopologicalConstraints(
    int32_t n, const int32_t* constraints,
    int32_t* successors) GRAPHOPT_NOEXCEPT;

/*
 * The magic number by which a host recognises this library: always
 * GRAPHOPT_MAGIC_NUMBER.
 *
 * Safe to call concurrently from any thread.
 */
GRAPHOPT_API int32_t GetMagicNumber(void) GRAPHOPT_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* GRAPHOPT_H */
