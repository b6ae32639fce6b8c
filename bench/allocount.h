#pragma once
// Counts every heap allocation of the benchmark program that includes this header (include it
// from one source file of the program only: it replaces the global operator new and delete,
// pairing malloc with free).

#include <atomic>
#include <cstdlib>
#include <new>

namespace tw::bench {

inline std::atomic<long> heapAllocations{0};

}  // namespace tw::bench

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  tw::bench::heapAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
