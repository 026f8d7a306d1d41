// What the fuzz targets share: reading the fuzzer's bytes, turning them into
// the arguments a host passes, reporting a broken contract, and the library
// itself, loaded at run time and called by export name as a host calls it.
#ifndef GRAPHOPT_TESTS_FUZZ_FUZZ_SUPPORT_H
#define GRAPHOPT_TESTS_FUZZ_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "graphopt.h"
#include "loaded_library.h"

namespace graphopt_fuzz {

inline constexpr int32_t INT32_MIN_VALUE = std::numeric_limits<int32_t>::min();
inline constexpr int32_t INT32_MAX_VALUE = std::numeric_limits<int32_t>::max();

// The C signatures of the exports, as a host declares them.
using GraphExport = int32_t(int32_t n, int32_t edgeCount, const Edge* edges,
                            int32_t* result);
using SuccessorsExport = void(int32_t n, const int32_t* constraints,
                              int32_t* successors);

// The built library, loaded once and kept loaded for the whole process.
inline const graphopt_test::LoadedLibrary& Library() {
  static const graphopt_test::LoadedLibrary* library = [] {
    auto* loaded = new graphopt_test::LoadedLibrary(GRAPHOPT_LIBRARY_PATH);
    if (!loaded->loaded()) {
      std::fprintf(stderr, "cannot load %s: %s\n", GRAPHOPT_LIBRARY_PATH,
                   loaded->error().c_str());
      std::abort();
    }
    return loaded;
  }();
  return *library;
}

// The export `name`; aborts when the library does not have it.
template <typename Function>
Function* Export(const char* name) {
  Function* function = Library().Resolve<Function>(name);
  if (function == nullptr) {
    std::fprintf(stderr, "%s: export %s not found\n", GRAPHOPT_LIBRARY_PATH,
                 name);
    std::abort();
  }
  return function;
}

// Hands out the fuzzer's bytes front to back; zeros once they run out, so
// every byte string decodes to some input.
class ByteReader {
 public:
  ByteReader(const uint8_t* data, std::size_t size)
      : data_(data), size_(size) {}

  std::size_t remaining() const { return size_ - position_; }

  uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }

  // four bytes, little-endian
  uint32_t Word() {
    uint32_t word = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      word |= static_cast<uint32_t>(Byte()) << shift;
    }
    return word;
  }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

// splitmix64: expands a seed from the bytes into as many values as a large
// input needs, so that short byte strings reach dense graphs too.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // uniform enough in 0 .. bound - 1, bound > 0
  uint32_t Below(uint32_t bound) {
    return static_cast<uint32_t>(Next() % bound);
  }

 private:
  uint64_t state_;
};

// Costs at and next to the ends of the int32 range, where sums leave it.
inline int32_t ExtremeValue(uint32_t index) {
  static constexpr int32_t kValues[] = {
      INT32_MIN_VALUE, INT32_MIN_VALUE + 1, -(1 << 30),     -1, 0, 1,
      1 << 30,         INT32_MAX_VALUE - 1, INT32_MAX_VALUE};
  return kValues[index % (sizeof(kValues) / sizeof(kValues[0]))];
}

// The bytes as a C string literal, to paste into a regression test.
inline std::string BytesLiteral(const uint8_t* data, std::size_t size) {
  std::string text = "\"";
  char buffer[8];
  for (std::size_t k = 0; k < size; ++k) {
    std::snprintf(buffer, sizeof(buffer), "\\x%02x", data[k]);
    text += buffer;
  }
  return text + "\"";
}

// A broken contract: prints what broke, the decoded input and the bytes, then
// aborts, which libFuzzer reports as a crash and a replay as a failed test.
[[noreturn]] inline void Fail(const std::string& what, const std::string& input,
                              const uint8_t* data, std::size_t size) {
  std::fprintf(stderr, "contract broken: %s\ninput: %s\nbytes (%zu): %s\n",
               what.c_str(), input.c_str(), size,
               BytesLiteral(data, size).c_str());
  std::fflush(stderr);
  std::abort();
}

inline std::string IntList(const int32_t* values, std::size_t count) {
  std::string text = "{";
  for (std::size_t k = 0; k < count; ++k) {
    if (k > 0) text += ", ";
    text += std::to_string(values[k]);
  }
  return text + "}";
}

// ---------------------------------------------------------------------------
// Graph inputs of the two matching exports.

// What a host passes to a matching export, decoded from the bytes.
struct GraphCase {
  int32_t n = 0;
  int32_t edgeCount = 0;    // as passed; negative in the hostile cases
  std::vector<Edge> edges;  // the records of the caller's array
  bool nullEdges = false;   // pass a null `edges` pointer
  bool nullResult = false;  // pass a null `result` pointer (n <= 0 only)
  bool hostile = false;     // negative sizes, or an n far beyond the
                            // records: the call must give 0

  std::string Describe() const {
    std::string text = "n = " + std::to_string(n) +
                       ", edgeCount = " + std::to_string(edgeCount) +
                       (nullEdges ? ", edges = nullptr" : ", edges = {");
    if (!nullEdges) {
      for (std::size_t k = 0; k < edges.size(); ++k) {
        if (k > 0) text += ", ";
        text += "{" + std::to_string(edges[k].leftNode) + ", " +
                std::to_string(edges[k].rightNode) + ", " +
                std::to_string(edges[k].cost) + "}";
      }
      text += "}";
    }
    if (nullResult) text += ", result = nullptr";
    return text;
  }
};

inline constexpr int32_t kMaxGraphNodes = 48;
// n of a large graph, built only over a planted permutation
inline constexpr int32_t kMaxLargeGraphNodes = 160;
inline constexpr std::size_t kMaxExplicitEdges = 4096;

// An endpoint: mostly a node in 0 .. n-1, sometimes one just outside or at
// the ends of the int32 range, which the library must ignore.
inline int32_t DecodeEndpoint(uint8_t code, int32_t n) {
  if (code < 240) return n > 0 ? code % n : code % 4;
  switch (code % 6) {
    case 0:
      return -1;
    case 1:
      return n;
    case 2:
      return n + 1;
    case 3:
      return INT32_MIN_VALUE;
    case 4:
      return INT32_MAX_VALUE;
    default:
      return -2;
  }
}

inline int32_t BaseCost(Rng& rng, uint32_t costRange) {
  switch (costRange) {
    case 0:
      return static_cast<int32_t>(rng.Below(4));  // many ties
    case 1:
      return static_cast<int32_t>(rng.Below(2001)) - 1000;
    case 2:
      return static_cast<int32_t>(static_cast<uint32_t>(rng.Next()));
    default:
      return ExtremeValue(static_cast<uint32_t>(rng.Next()));
  }
}

// Layout of the bytes:
//   byte 0   shape: bits 0-1 base graph (none, a planted permutation, the
//            complete graph, a planted permutation and two random edges per
//            node), bits 2-3 range of the base costs (0..3, -1000..1000, all
//            of int32, the extremes), bits 4-6 sizes (3: a huge n, 4: large
//            n over a planted permutation, 5: negative n, 6: negative
//            edgeCount, 7: no edges and a null pointer), bit 7 shuffles the
//            base edges
//   byte 1   n, modulo kMaxGraphNodes + 1 (kMaxLargeGraphNodes + 1 if large)
//   bytes 2-5  seed of the base graph
//   then     explicit edges of 3 bytes (left, right, cost tag) and 4 more
//            when the cost tag asks for a raw int32
inline GraphCase DecodeGraph(const uint8_t* data, std::size_t size) {
  ByteReader bytes(data, size);
  const uint8_t shape = bytes.Byte();
  GraphCase input;
  const uint8_t sizeByte = bytes.Byte();
  const bool large = ((shape >> 4) & 7) == 4 && (shape & 1) != 0;
  input.n = sizeByte % ((large ? kMaxLargeGraphNodes : kMaxGraphNodes) + 1);
  Rng rng(bytes.Word());
  const int32_t n = input.n;

  const uint32_t costRange = (shape >> 2) & 3;
  switch (shape & 3) {
    case 1:    // a planted permutation: a perfect matching, and for the
    case 3: {  // path problem a Hamiltonian cycle
      std::vector<int32_t> order(n);
      for (int32_t i = 0; i < n; ++i) order[i] = i;
      for (int32_t i = n - 1; i > 0; --i) {
        std::swap(order[i], order[rng.Below(static_cast<uint32_t>(i) + 1)]);
      }
      for (int32_t k = 0; k < n; ++k) {
        input.edges.push_back(
            Edge{order[k], order[(k + 1) % n], BaseCost(rng, costRange)});
      }
      for (int32_t i = 0; i < n && (shape & 3) == 3; ++i) {
        for (int extra = 0; extra < 2; ++extra) {
          input.edges.push_back(
              Edge{i, static_cast<int32_t>(rng.Below(static_cast<uint32_t>(n))),
                   BaseCost(rng, costRange)});
        }
      }
      break;
    }
    case 2:
      for (int32_t i = 0; i < n; ++i) {
        for (int32_t j = 0; j < n; ++j) {
          input.edges.push_back(Edge{i, j, BaseCost(rng, costRange)});
        }
      }
      break;
    default:
      break;
  }
  if ((shape & 0x80) != 0) {
    for (std::size_t k = input.edges.size(); k > 1; --k) {
      std::swap(input.edges[k - 1],
                input.edges[rng.Below(static_cast<uint32_t>(k))]);
    }
  }

  while (bytes.remaining() > 0 && input.edges.size() < kMaxExplicitEdges) {
    Edge edge;
    edge.leftNode = DecodeEndpoint(bytes.Byte(), n);
    edge.rightNode = DecodeEndpoint(bytes.Byte(), n);
    const uint8_t tag = bytes.Byte();
    switch (tag & 3) {
      case 2:
        edge.cost = ExtremeValue(tag >> 2);
        break;
      case 3:
        edge.cost = static_cast<int32_t>(bytes.Word());
        break;
      default:
        edge.cost = static_cast<int32_t>(tag >> 2) - 32;
        break;
    }
    input.edges.push_back(edge);
  }
  input.edgeCount = static_cast<int32_t>(input.edges.size());

  switch ((shape >> 4) & 7) {
    case 3:  // an n that no array of the host holds, with a few thousand
             // records at most: no solution, and nothing of size n may be
             // needed to see that
      input.n = (rng.Next() & 1) != 0 ? INT32_MAX_VALUE : 100000000;
      input.nullResult = true;
      input.hostile = true;
      break;
    case 5:  // negative n: the call must not write `result`
      input.n = (rng.Next() & 1) != 0 ? -1 : INT32_MIN_VALUE;
      input.nullResult = true;
      input.hostile = true;
      break;
    case 6:  // negative edgeCount: the call must not read `edges`
      input.edgeCount = (rng.Next() & 1) != 0 ? -1 : INT32_MIN_VALUE;
      input.nullEdges = (rng.Next() & 1) != 0;
      input.hostile = true;
      break;
    case 7:  // no records at all
      input.edges.clear();
      input.edgeCount = 0;
      input.nullEdges = true;
      break;
    default:
      break;
  }
  if (input.edgeCount == 0) input.nullEdges = true;
  if (input.n == 0) input.nullResult = true;
  return input;
}

// Does the edge enter the graph of n nodes (both endpoints in 0 .. n-1, and
// no self-edge when `selfEdgesCount` is false)?
inline bool EntersGraph(const Edge& edge, int32_t n, bool selfEdgesCount) {
  return edge.leftNode >= 0 && edge.leftNode < n && edge.rightNode >= 0 &&
         edge.rightNode < n &&
         (selfEdgesCount || edge.leftNode != edge.rightNode);
}

// Calls a matching export the way a host does, with buffers of exactly the
// sizes the contract names (so that AddressSanitizer sees any access past
// them), and checks what every call must do: return 0 or 1, leave `edges`
// as it was, and write `result` only on 1. Returns the return value; `result`
// holds what the call left there.
inline int32_t CallGraphExport(GraphExport* function, const GraphCase& input,
                               std::vector<int32_t>& result,
                               const uint8_t* data, std::size_t size) {
  static constexpr int32_t kUntouched = 0x5EEDF00D;
  const std::vector<Edge> edgesBefore = input.edges;
  // a fresh copy of exactly edgeCount records (when that is not negative)
  std::vector<Edge> edges(input.edges);
  if (input.edgeCount >= 0) edges.resize(input.edgeCount);
  result.assign(
      input.nullResult || input.n <= 0 ? 0 : static_cast<std::size_t>(input.n),
      kUntouched);
  const int32_t returned = function(input.n, input.edgeCount,
                                    input.nullEdges ? nullptr : edges.data(),
                                    input.nullResult ? nullptr : result.data());
  if (returned != 0 && returned != 1) {
    Fail("returned " + std::to_string(returned) + ", not 0 or 1",
         input.Describe(), data, size);
  }
  for (std::size_t k = 0; k < edges.size(); ++k) {
    if (edges[k].leftNode != edgesBefore[k].leftNode ||
        edges[k].rightNode != edgesBefore[k].rightNode ||
        edges[k].cost != edgesBefore[k].cost) {
      Fail("the call wrote into `edges`", input.Describe(), data, size);
    }
  }
  if (returned == 0) {
    for (const int32_t value : result) {
      if (value != kUntouched) {
        Fail("returned 0 but wrote `result`: " +
                 IntList(result.data(), result.size()),
             input.Describe(), data, size);
      }
    }
  }
  if (input.hostile && returned != 0) {
    Fail("a negative or huge size gave 1", input.Describe(), data, size);
  }
  return returned;
}

// CallGraphExport twice: the same call must give the same answer.
inline int32_t CallGraphExportTwice(GraphExport* function,
                                    const GraphCase& input,
                                    std::vector<int32_t>& result,
                                    const uint8_t* data, std::size_t size) {
  const int32_t returned = CallGraphExport(function, input, result, data, size);
  std::vector<int32_t> again;
  if (CallGraphExport(function, input, again, data, size) != returned ||
      again != result) {
    Fail("a second identical call answered differently", input.Describe(), data,
         size);
  }
  return returned;
}

// On 1: result is a permutation of 0 .. n-1 whose every pair (i, result[i])
// is an edge entering the graph.
inline void CheckPermutationOverEdges(const GraphCase& input,
                                      const std::vector<int32_t>& result,
                                      bool selfEdgesCount, const uint8_t* data,
                                      std::size_t size) {
  const int32_t n = input.n;
  if (n <= 0) Fail("returned 1 for n = 0", input.Describe(), data, size);
  // given[i * n + j]: some usable edge goes from i to j
  std::vector<char> given(static_cast<std::size_t>(n) * n, 0);
  for (int32_t k = 0; k < input.edgeCount; ++k) {
    const Edge& edge = input.edges[k];
    if (EntersGraph(edge, n, selfEdgesCount)) {
      given[static_cast<std::size_t>(edge.leftNode) * n + edge.rightNode] = 1;
    }
  }
  std::vector<char> used(static_cast<std::size_t>(n), 0);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t j = result[i];
    if (j < 0 || j >= n || used[j] != 0) {
      Fail("result is not a permutation: " +
               IntList(result.data(), result.size()),
           input.Describe(), data, size);
    }
    used[j] = 1;
    if (given[static_cast<std::size_t>(i) * n + j] == 0) {
      Fail("result links " + std::to_string(i) + " -> " + std::to_string(j) +
               ", which no usable edge gives: " +
               IntList(result.data(), result.size()),
           input.Describe(), data, size);
    }
  }
}

}  // namespace graphopt_fuzz

#endif  // GRAPHOPT_TESTS_FUZZ_FUZZ_SUPPORT_H
