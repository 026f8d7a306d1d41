// SPDX-License-Identifier: MIT
#include "failing_allocator.h"

#include <cstdlib>
#include <new>

namespace graphopt_test {

// Routes the operators new and delete defined below through Allocate and Release, which pair
// malloc with free and update one shared log. A test sets failAt and switches counting on around a
// call, then reads the log. Only requests made while counting can be failed on purpose.
AllocationLog allocations;

namespace {

void* Allocate(std::size_t size, bool nothrow) {
  if (allocations.counting) {
    ++allocations.count;
    if (size > allocations.largest) allocations.largest = size;
    // The count is already raised, so failAt = 3 fails the third request alone and 0 matches none.
    if (allocations.count == allocations.failAt) {
      allocations.failedNothrow = nothrow;
      if (nothrow) return nullptr;
      throw std::bad_alloc();
    }
  }
  // malloc(0) may return null, which would pass for exhausted memory.
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) {
    if (nothrow) return nullptr;
    throw std::bad_alloc();
  }
  // Tracked even when counting is off, so blocks that outlive the counted call still balance in
  // Release.
  ++allocations.live;
  return block;
}

void Release(void* block) {
  if (block == nullptr) return;
  --allocations.live;
  std::free(block);
}

}  // namespace
}  // namespace graphopt_test

void* operator new(std::size_t size) {
  return graphopt_test::Allocate(size, false);
}
void* operator new[](std::size_t size) {
  return graphopt_test::Allocate(size, false);
}
// An exception leaving a noexcept function terminates the program, hence true: Allocate then
// returns null.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return graphopt_test::Allocate(size, true);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return graphopt_test::Allocate(size, true);
}
void operator delete(void* block) noexcept { graphopt_test::Release(block); }
void operator delete[](void* block) noexcept { graphopt_test::Release(block); }
void operator delete(void* block, std::size_t) noexcept {
  graphopt_test::Release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  graphopt_test::Release(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
  graphopt_test::Release(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  graphopt_test::Release(block);
}
