#pragma once
// The one sort under the pointer arrays and lists: a stable merge sort over a range of
// pointers. The comparison need not be a strict order for the sort to stay within the range.
//
// Stable on purpose, not an in-place Shell sort: items with equal keys (function units of
// equal size, paths of equal delay, names that compare equal) keep the order they were
// gathered in, which is the design's own order, so the placer's and the timing reports'
// treatment of ties follows the netlist and not the sort's gap sequence, and a run repeats
// whatever else the arrays hold. A descending sort keeps ties in that order too.

#include <memory>

namespace tw {

// Sorts a[0..n-1] so that no element is preceded by one that `before` puts after it;
// `before` (x, y) answers whether x must come before y.
template <class T, class Before>
void stableSortRange(T* a, int n, Before before) {
  if (n < 2) return;
  constexpr int kRun = 12;
  // Short runs by insertion: no allocation for the short ranges the callers mostly sort.
  for (int start = 0; start < n; start += kRun) {
    int end = start + kRun < n ? start + kRun : n;
    for (int i = start + 1; i < end; ++i) {
      T x = a[i];
      int j = i;
      for (; j > start && before(x, a[j - 1]); --j) a[j] = a[j - 1];
      a[j] = x;
    }
  }
  if (n <= kRun) return;

  constexpr int kLocal = 64;
  T local[kLocal];
  std::unique_ptr<T[]> heap;
  T* buffer = local;
  if (n > kLocal) {
    heap.reset(new T[n]);
    buffer = heap.get();
  }
  T* from = a;
  T* to = buffer;
  for (int width = kRun; width < n; width *= 2) {
    for (int lo = 0; lo < n; lo += 2 * width) {
      int mid = lo + width < n ? lo + width : n;
      int hi = lo + 2 * width < n ? lo + 2 * width : n;
      int i = lo, j = mid, k = lo;
      while (i < mid && j < hi) to[k++] = before(from[j], from[i]) ? from[j++] : from[i++];
      while (i < mid) to[k++] = from[i++];
      while (j < hi) to[k++] = from[j++];
    }
    T* t = from;
    from = to;
    to = t;
  }
  if (from != a)
    for (int i = 0; i < n; ++i) a[i] = from[i];
}

}  // namespace tw
