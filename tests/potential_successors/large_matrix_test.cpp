// SPDX-License-Identifier: MIT
// A matrix of more than 2^31 - 1 entries: the row, bit row and table offsets
// must not wrap. Both n x n buffers are reserved without backing memory, so
// only the pages the constraints and the marks touch are ever allocated (about
// 400 MB); reading the untouched pages of zeros costs time, not memory. The
// routine's two n x n bit matrices add about 540 MB to the acyclic run.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#if !defined(_WIN32)
#include <sys/mman.h>
#endif

#include "potential_successors/potential_successors.h"

namespace {

#if !defined(_WIN32)

// An n x n int32 buffer of zeros whose pages are allocated only when touched.
class LazyMatrix {
 public:
  explicit LazyMatrix(int32_t n)
      : bytes_(static_cast<std::size_t>(n) * static_cast<std::size_t>(n) *
               sizeof(int32_t)) {
    void* memory = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (memory != MAP_FAILED) data_ = static_cast<int32_t*>(memory);
  }
  LazyMatrix(const LazyMatrix&) = delete;
  LazyMatrix& operator=(const LazyMatrix&) = delete;
  ~LazyMatrix() {
    if (data_ != nullptr) munmap(data_, bytes_);
  }
  int32_t* data() const { return data_; }

 private:
  std::size_t bytes_;
  int32_t* data_ = nullptr;
};

constexpr int32_t kNodes = 46341;  // n * n = 2147488281

// Runs the routine on the path 0 -> 1 -> ... -> n-1 plus `extra` constraints.
// The path is one chain, and its links are the only marks; the last rows
// start beyond offset 2^31 - 1.
void ExpectOnlyTheLinksMarked(
    const std::vector<std::pair<int32_t, int32_t>>& extra) {
  const int32_t n = kNodes;
  const std::size_t width = static_cast<std::size_t>(n);
  LazyMatrix constraints(n);
  LazyMatrix successors(n);
  if (constraints.data() == nullptr || successors.data() == nullptr) {
    GTEST_SKIP() << "cannot reserve two buffers of " << width * width * 4
                 << " bytes";
  }
  for (int32_t i = 0; i + 1 < n; ++i) {
    constraints.data()[i * width + i + 1] = 1;
  }
  for (const auto& [i, j] : extra) constraints.data()[i * width + j] = 1;
  graphopt::IdentifyPotentialSuccessors(n, constraints.data(),
                                        successors.data());
  for (int32_t i = 0; i + 1 < n; ++i) {
    ASSERT_EQ(successors.data()[i * width + i + 1], 1) << "row " << i;
  }
  // whole rows at both ends and in the middle hold nothing else
  for (int32_t i : {0, n / 2, n - 2, n - 1}) {
    for (int32_t j = 0; j < n; ++j) {
      ASSERT_EQ(successors.data()[i * width + j], j == i + 1 ? 1 : 0)
          << "entry (" << i << ", " << j << ")";
    }
  }
}

// acyclic: the marks come from the closure as bit rows
TEST(LargeMatrix, OffsetsBeyondTheInt32Range) { ExpectOnlyTheLinksMarked({}); }

// the constraint n-1 -> n-2 closes a cycle on the chain: the marks come from
// the table built chain by chain, which with one chain marks the links only
TEST(LargeMatrix, OffsetsBeyondTheInt32RangeWithACycle) {
  ExpectOnlyTheLinksMarked({{kNodes - 1, kNodes - 2}});
}

#endif

}  // namespace
