#include "timing/tanalyse.h"

#include "foundation/profile.h"

namespace tw {

TimingAnalyser::TimingAnalyser(Layout* layout)
    : layout_(layout),
      maxPathCount_(profileInt("Timing Analyser", "MaxPathCount", 10000)),
      removeDuplicates_(profileInt("Timing Analyser", "RemoveDuplicatePaths", 1) != 0),
      useSimpleAlgorithm_((profileInt("Timing Analyser", "UseSimpleAlgorithm", 1) & 0xFF) != 0) {}

}  // namespace tw
