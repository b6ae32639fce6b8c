#pragma once
// TimingAnalyser: what the designer chose for the next timing analysis of one layout (the
// path types looked for, the path starts and ends kept, the path limit, duplicate removal,
// the simplified search), the counters of the running analysis and the detail lines of the
// path last expanded. Every layout makes one with itself and keeps it for its life.
//
// The analysis itself (analyseTiming, timing/tpaths) keeps its results on the layout: the
// found paths (SuperSink, timing/supersnk), the timing sinks of its connections and the
// device image they were taken from.
//
// Path types by index: 0 "Clock To Setup", 1 "Clock To Pad", 2 "Pad To Setup",
// 3 "Pad To Pad", 4 "Clock Input".

#include "foundation/array.h"
#include "foundation/ptrlist.h"
#include "foundation/thing.h"
#include "foundation/tstring.h"

namespace tw {

class Layout;
class PhObject;

constexpr int kTimingPathTypes = 5;
// The name of a path type; "" outside 0..4.
const char* timingPathTypeName(int type);

// One entry of a path-start or path-end filter: a site name and the site it resolved to
// (null until resolved, and when the name names no placed site).
class PathEndName : public Thing {
public:
  explicit PathEndName(const String& name) : name_(name) {}
  const String& name() const { return name_; }
  PhObject* site() const { return site_; }
  void setSite(PhObject* site) { site_ = site; }

private:
  String name_;
  PhObject* site_ = nullptr;
};

// One line of a path's details; its name is the text.
class DetailLine : public NamedThing {
public:
  explicit DetailLine(const String& text) : NamedThing(text) {}
};

// A fixed-capacity array of detail lines; it frees only itself, deleteLines the lines.
class DetailLineArray : public PtrArray {
public:
  explicit DetailLineArray(int capacity) : PtrArray(capacity) {}
  void deleteLines();
};

class SuperSink;

class TimingAnalyser : public Thing {
public:
  // All five path types on, no filters; the path limit, duplicate removal and the
  // simplified search from [Timing Analyser] "MaxPathCount" (10000), "RemoveDuplicatePaths"
  // (1) and "UseSimpleAlgorithm" (1; only its low byte counts).
  explicit TimingAnalyser(Layout* layout);
  ~TimingAnalyser() override;

  Layout* layout() const { return layout_; }

  // ---- settings: a change marks the analysis stale; the three numbers are written to the
  // settings file at once, the switches and filters live only in memory ----
  bool pathTypeEnabled(int type) const {
    return type >= 0 && type < kTimingPathTypes && pathTypes_[type] != 0;
  }
  void enablePathType(int type);
  void disablePathType(int type);
  int maxPathCount() const { return maxPathCount_; }
  void setMaxPathCount(int count);
  bool removeDuplicates() const { return removeDuplicates_; }
  void setRemoveDuplicates(bool on);
  bool useSimpleAlgorithm() const { return useSimpleAlgorithm_ != 0; }
  void setUseSimpleAlgorithm(bool on);
  bool isStale() const { return stale_; }
  void clearStale() { stale_ = false; }
  void markStale() { stale_ = true; }

  // ---- filters (duplicate names are kept) ----
  void addSourceFilter(const String& name);
  void addDestinationFilter(const String& name);
  void clearSourceFilter();
  void clearDestinationFilter();
  bool sourceFilterEmpty() const { return sourceFilter_.isEmpty(); }
  bool destinationFilterEmpty() const { return destinationFilter_.isEmpty(); }
  // Whether an entry resolved to this very site.
  bool inSourceFilter(const PhObject* site) const;
  bool inDestinationFilter(const PhObject* site) const;
  TypedListIterator<PathEndName> sourceFilterIterator() const {
    return TypedListIterator<PathEndName>(sourceFilter_);
  }
  TypedListIterator<PathEndName> destinationFilterIterator() const {
    return TypedListIterator<PathEndName>(destinationFilter_);
  }
  // Resolves every entry through Layout::findSiteByName with a backslash separator.
  void resolveFilters();

  // The type of a search path (TimingSink pointers, start to end), stored whenever one is
  // found; answers whether it is found and enabled.
  bool classifyPath(const PtrList& path, int& type) const;

  // ---- counters of the running analysis ----
  void resetPathsFound() { pathsFound_ = 0; }
  void countPathFound() { ++pathsFound_; }
  int pathsFound() const { return pathsFound_; }
  void resetDistinctPaths() { distinctPaths_ = 0; }
  void setDistinctPaths(int count) { distinctPaths_ = count; }
  int distinctPaths() const { return distinctPaths_; }
  void resetSearchSteps() { searchSteps_ = 0; }
  void countSearchStep() { ++searchSteps_; }
  int searchSteps() const { return searchSteps_; }

  // ---- the detail lines of one path (timing/supersnk) ----
  // Builds both arrays for the path; answers the line count.
  int buildPathDetail(SuperSink* path);
  // A copy of logical line i counted from the end: 0 the total line, 1 the summary, 2 the
  // path's first step, the last index its last step. "" outside the lines.
  String pathDetailLine(int index) const;
  // The same over the physical lines (sites named by their own descriptions).
  String physicalDetailLine(int index) const;
  int detailLineCount() const { return detailLineCount_; }
  void clearPathDetail();

private:
  static bool inFilter(const PtrList& filter, const PhObject* site);

  PtrList sourceFilter_;
  PtrList destinationFilter_;
  Layout* layout_;
  DetailLineArray* physicalLines_ = nullptr;
  DetailLineArray* logicalLines_ = nullptr;
  int detailLineCount_ = 0;
  int maxPathCount_;
  int pathsFound_ = 0;
  int distinctPaths_ = 0;
  int searchSteps_ = 0;
  unsigned char pathTypes_[kTimingPathTypes] = {1, 1, 1, 1, 1};
  bool stale_ = true;
  bool removeDuplicates_;
  unsigned char useSimpleAlgorithm_;
};

// ---- the analysis (timing/tpaths) ----

// Status of the search and of analyseTiming.
enum TimingStatus : int {
  kTimingComplete = 0,      // or nothing to do
  kTimingInterrupted = 1,   // checkAbort answered 1 or 2
  kTimingLimitReached = 2,  // the path limit was reached
  kTimingNoImage = 3,       // no device image
};

// Finds the timing paths of a placed and routed layout, sorted slowest first, and keeps
// them on the layout (Layout::timingItems). Does real work only when the layout's image or
// the analyser is stale.
int analyseTiming(Layout* layout);
// (delay of b − delay of a) in thousandths of a nanosecond, truncated: the slowest first.
int compareTimingPaths(const Thing* a, const Thing* b);
// Of the found paths sharing the source pin of their first hop and the destination site of
// their last hop, keeps the first in list order.
void removeDuplicatePaths(Layout* layout);
// The report file: one tab-separated line per found path, under the name given.
bool writeTimingReport(Layout* layout, const String& fileName);

}  // namespace tw
