#pragma once
// Asking for a cache line before it is read: the annealer and the maze search both know what
// they will read next and wait on memory otherwise. Only a hint: it never changes a result,
// and on a compiler without the builtin it does nothing.

namespace tw {

// Asks for the line holding p, for reading. p may be null or dangling: a prefetch never
// faults. Forced in line: GCC drops calls to an out-of-line function that only prefetches.
#if defined(__GNUC__) || defined(__clang__)
[[gnu::always_inline]] inline void prefetchLine(const void* p) { __builtin_prefetch(p, 0, 3); }
#else
inline void prefetchLine(const void*) {}
#endif

}  // namespace tw
