#pragma once
// TimingAnalyser: what the designer chose for the next timing analysis of one layout (the
// path types looked for, the path limit, duplicate removal, the simplified search). Every
// layout makes one with itself and keeps it for its life.
//
// Only what the layouts need so far: the settings as read at construction. The filters,
// the counters, the path classification and the detail lines come with the analysis.

#include "foundation/thing.h"

namespace tw {

class Layout;

class TimingAnalyser : public Thing {
public:
  // All five path types on; the path limit, duplicate removal and the simplified search
  // from [Timing Analyser] "MaxPathCount" (10000), "RemoveDuplicatePaths" (1) and
  // "UseSimpleAlgorithm" (1; only its low byte counts).
  explicit TimingAnalyser(Layout* layout);

  Layout* layout() const { return layout_; }
  bool pathTypeEnabled(int type) const { return type >= 0 && type < 5 && pathTypes_[type] != 0; }
  int maxPathCount() const { return maxPathCount_; }
  bool removeDuplicates() const { return removeDuplicates_; }
  bool useSimpleAlgorithm() const { return useSimpleAlgorithm_; }
  bool isStale() const { return stale_; }
  void clearStale() { stale_ = false; }

private:
  Layout* layout_;
  int maxPathCount_;
  unsigned char pathTypes_[5] = {1, 1, 1, 1, 1};
  bool stale_ = true;
  bool removeDuplicates_;
  bool useSimpleAlgorithm_;
};

}  // namespace tw
