// Fuzz target of IdentifyPotentialSuccessorsFromTopologicalConstraints. Any
// matrix, cyclic ones included: the routine writes only the value 1, never on
// the diagonal, never outside the n x n output, and reads nothing past the
// n x n input. For acyclic matrices the marks are checked against the
// transitive closure: every pair (i, j) that can be adjacent in some order
// satisfying all constraints is marked, and no pair where j must come before
// i.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"

namespace {

using graphopt_fuzz::ByteReader;
using graphopt_fuzz::Fail;
using graphopt_fuzz::Rng;

constexpr int32_t kMaxNodes = 40;
constexpr int32_t kMaxLargeNodes = 128;
constexpr int32_t kUntouchedSentinel = -7;

struct MatrixCase {
  int32_t n = 0;
  bool acyclic = false;
  bool hostile = false;              // negative n: nothing may be touched
  bool sentinelPrefill = false;      // `successors` starts as -7, not 0
  std::vector<int32_t> constraints;  // n x n, row-major

  std::string Describe() const {
    std::string text = "n = " + std::to_string(n);
    if (hostile) return text + ", constraints = nullptr, successors = nullptr";
    text += ", successors filled with " +
            std::to_string(sentinelPrefill ? kUntouchedSentinel : 0) +
            ", constraints (rows) = {";
    for (int32_t i = 0; i < n; ++i) {
      if (i > 0) text += ", ";
      text +=
          graphopt_fuzz::IntList(&constraints[static_cast<std::size_t>(i) * n],
                                 static_cast<std::size_t>(n));
    }
    return text + "}";
  }
};

int32_t ConstraintValue(uint32_t valueMode, Rng& rng) {
  switch (valueMode) {
    case 0:
      return 1;
    case 1:
      return -1;
    default: {
      static constexpr int32_t kValues[] = {
          1, -1, graphopt_fuzz::INT32_MIN_VALUE, graphopt_fuzz::INT32_MAX_VALUE,
          2, 256};
      return kValues[rng.Below(6)];
    }
  }
}

// Layout of the bytes:
//   byte 0   bits 0-1 order (0: any, cycles and diagonal allowed; 1-3:
//            acyclic along the identity, the reversed or a shuffled order),
//            bits 2-3 fill (explicit bits; random with byte 2 as density; a
//            path along the order plus sparse extras; every column nonzero),
//            bits 4-5 nonzero values (1, -1, a mix with the int32 ends),
//            bit 6 prefills `successors` with a sentinel, bit 7 unusual
//            sizes: a negative n when byte 2 is even, else a large n with
//            the random fill
//   byte 1   n, modulo kMaxNodes + 1 (kMaxLargeNodes + 1 if large)
//   byte 2   density of the random fill
//   bytes 3-6  seed
//   then     one bit per matrix entry for the explicit fill
MatrixCase DecodeMatrix(const uint8_t* data, std::size_t size) {
  ByteReader bytes(data, size);
  const uint8_t shape = bytes.Byte();
  MatrixCase input;
  const uint8_t sizeByte = bytes.Byte();
  const uint8_t density = bytes.Byte();
  Rng rng(bytes.Word());
  const bool large = (shape & 0x80) != 0 && (density & 1) != 0;
  input.n = sizeByte % ((large ? kMaxLargeNodes : kMaxNodes) + 1);
  if ((shape & 0x80) != 0 && !large) {
    input.n = (rng.Next() & 1) != 0 ? -1 : graphopt_fuzz::INT32_MIN_VALUE;
    input.hostile = true;
    return input;
  }
  const int32_t n = input.n;
  const uint32_t order = shape & 3;
  const uint32_t fill = large ? 1 : (shape >> 2) & 3;
  const uint32_t valueMode = (shape >> 4) & 3;
  input.sentinelPrefill = (shape & 0x40) != 0;
  input.acyclic = order != 0 && fill != 3;

  // rank[v]: v's place in an order that every constraint follows
  std::vector<int32_t> rank(n);
  for (int32_t v = 0; v < n; ++v) rank[v] = order == 2 ? n - 1 - v : v;
  if (order == 3) {
    for (int32_t v = n - 1; v > 0; --v) {
      std::swap(rank[v], rank[rng.Below(static_cast<uint32_t>(v) + 1)]);
    }
  }
  std::vector<int32_t> byRank(n);
  for (int32_t v = 0; v < n; ++v) byRank[rank[v]] = v;

  input.constraints.assign(static_cast<std::size_t>(n) * n, 0);
  auto set = [&](int32_t i, int32_t j) {
    if (input.acyclic && rank[i] >= rank[j]) return;
    input.constraints[static_cast<std::size_t>(i) * n + j] =
        ConstraintValue(valueMode, rng);
  };
  uint32_t bits = 0;
  int bitCount = 0;
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = 0; j < n; ++j) {
      switch (fill) {
        case 0:
          if (bitCount == 0) {
            bits = bytes.Byte();
            bitCount = 8;
          }
          if ((bits & 1) != 0) set(i, j);
          bits >>= 1;
          --bitCount;
          break;
        case 1:
          if (rng.Below(256) < density) set(i, j);
          break;
        case 2:
          if (rank[j] == rank[i] + 1 || rng.Below(4096) < density) set(i, j);
          break;
        default:
          // every column nonzero: no node is free of predecessors
          if (j == byRank[(rank[i] + 1) % n] || rng.Below(512) < density) {
            set(i, j);
          }
          break;
      }
    }
  }
  return input;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  graphopt_fuzz::Library();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static auto* const identify =
      graphopt_fuzz::Export<graphopt_fuzz::SuccessorsExport>(
          "IdentifyPotentialSuccessorsFromTopologicalConstraints");
  const MatrixCase input = DecodeMatrix(data, size);
  if (input.hostile) {
    identify(input.n, nullptr, nullptr);
    return 0;
  }
  const int32_t n = input.n;
  const std::size_t cells = static_cast<std::size_t>(n) * n;
  const int32_t prefill = input.sentinelPrefill ? kUntouchedSentinel : 0;

  // exactly n x n elements each, so that AddressSanitizer sees any access
  // past them; null when n = 0
  std::vector<int32_t> constraints = input.constraints;
  std::vector<int32_t> successors(cells, prefill);
  identify(n, n > 0 ? constraints.data() : nullptr,
           n > 0 ? successors.data() : nullptr);
  if (constraints != input.constraints) {
    Fail("the call wrote into `constraints`", input.Describe(), data, size);
  }
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = 0; j < n; ++j) {
      const int32_t value = successors[static_cast<std::size_t>(i) * n + j];
      if (value != prefill && value != 1) {
        Fail("wrote " + std::to_string(value) + " at (" + std::to_string(i) +
                 ", " + std::to_string(j) + ")",
             input.Describe(), data, size);
      }
      if (i == j && value != prefill) {
        Fail("marked node " + std::to_string(i) + " as its own successor",
             input.Describe(), data, size);
      }
    }
  }

  std::vector<int32_t> again(cells, prefill);
  identify(n, n > 0 ? constraints.data() : nullptr,
           n > 0 ? again.data() : nullptr);
  if (again != successors) {
    Fail("a second identical call marked differently", input.Describe(), data,
         size);
  }
  if (!input.acyclic) return 0;

  // reaches[i * n + j]: j can be reached from i along one or more constraints
  std::vector<char> reaches(cells, 0);
  for (std::size_t cell = 0; cell < cells; ++cell) {
    reaches[cell] = input.constraints[cell] != 0;
  }
  for (int32_t k = 0; k < n; ++k) {
    for (int32_t i = 0; i < n; ++i) {
      if (reaches[static_cast<std::size_t>(i) * n + k] == 0) continue;
      for (int32_t j = 0; j < n; ++j) {
        if (reaches[static_cast<std::size_t>(k) * n + j] != 0) {
          reaches[static_cast<std::size_t>(i) * n + j] = 1;
        }
      }
    }
  }
  auto reach = [&](int32_t from, int32_t to) {
    return reaches[static_cast<std::size_t>(from) * n + to] != 0;
  };
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = 0; j < n; ++j) {
      if (i == j) continue;
      const bool marked = successors[static_cast<std::size_t>(i) * n + j] == 1;
      const std::string pair =
          "(" + std::to_string(i) + ", " + std::to_string(j) + ")";
      if (reach(j, i)) {
        if (marked) {
          Fail("marked " + pair + " although " + std::to_string(j) +
                   " must come before " + std::to_string(i),
               input.Describe(), data, size);
        }
        continue;
      }
      bool throughThird = false;
      for (int32_t k = 0; k < n && !throughThird; ++k) {
        throughThird = k != i && k != j && reach(i, k) && reach(k, j);
      }
      if (!throughThird && !marked) {
        Fail("missed " + pair + ": " + std::to_string(j) +
                 " can come directly after " + std::to_string(i),
             input.Describe(), data, size);
      }
    }
  }
  return 0;
}
