// The timing path search of one layout (analyseTiming), the ordering and duplicate removal
// of the found paths, and the timing report file.

#include <cmath>
#include <functional>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "design/globsig.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "device/hightile.h"
#include "device/lowtile.h"
#include "device/phconn.h"
#include "device/phcoord.h"
#include "device/phglob.h"
#include "device/phobject.h"
#include "foundation/msgids.h"
#include "foundation/paths.h"
#include "foundation/progress.h"
#include "foundation/util.h"
#include "router/laysinks.h"
#include "timing/dlywrite.h"
#include "timing/supersnk.h"
#include "timing/tanalyse.h"

namespace tw {

namespace {

constexpr int kReduceEvery = 512;       // found paths between reductions during a search
constexpr int kStepsPerAbortPoll = 1024;

void info(Layout* layout, const char* text) {
  reportMessage(Severity::Info, MessageModule::Timing, layout->describe(), kMsgText, text);
}

PhObject* siteOf(PhConn* owner) { return static_cast<PhObject*>(owner); }

SObject* mappedOf(const PhObject* site) {
  SObject* object = nullptr;
  return site != nullptr && site->mappedObject(object) ? object : nullptr;
}

// Whether the search ends a path at the pin; goOn tells whether it also goes on through the
// pin's site. A register that is not protected ends a path; a cell whose register output
// is unused also lets the search through its combinational output; an IOB ends a path
// unless the pin is its input 2 (towards its global line).
bool isTimingPathEnd(PhInput* pin, bool& goOn) {
  goOn = false;
  PhObject* site = siteOf(pin->owner());
  const PhCoord* coord = site->constCoord();
  if (coord->isPfu()) {
    SObject* object = mappedOf(site);
    if (object == nullptr || !object->isSFu()) return false;
    auto* unit = static_cast<SFu*>(object);
    goOn = unit->isRegisterOutputUnused();
    return unit->hasUnprotectedRegister();
  }
  if (coord->isIob()) return site->inputIndex(pin) != 2;
  return false;
}

// One analysis: the working set it builds and the depth-first search over it. The search
// keeps its own stack, so a path may be as long as the design without deepening the
// program's; it visits in the order of the plain recursion.
class PathSearch {
public:
  PathSearch(Layout* layout, TimingAnalyser* analyser)
      : layout_(layout), analyser_(analyser), found_(layout->timingItems()) {}

  // The timing sinks of every physical pin of every connection, in the layout's order of
  // connections and each connection's order of pins; those that the search can follow are
  // indexed by their route source, in that order.
  void makeTimingSinks(HighTile* image) {
    LayoutSinkIterator sinks(layout_);
    for (RouteSink* sink = sinks.first(); sink != nullptr; sink = sinks.next()) {
      RouteSinkIterator pins(sink);
      for (PhInput* pin = pins.first(); pin != nullptr; pin = pins.next())
        made_.push_back(new TimingSink(image, sink, pin));
    }
    for (TimingSink* hop : made_)
      if (hop->isRouted() && hop->routeSource() != nullptr && hop->toPin() != nullptr)
        bySource_[hop->routeSource()].push_back(hop);
    routedCount_ = static_cast<int>(made_.size());
  }

  // Hands every timing sink, those made during the search included, to the layout.
  void handOver() {
    auto* array = new PtrArray(static_cast<int>(made_.size()));
    for (TimingSink* hop : made_) array->add(hop);
    layout_->setTimingArray(array, routedCount_);
    made_.clear();
  }

  int searchFrom(PhObject* start);

private:
  struct Frame {
    explicit Frame(PhObject* s) : site(s) {}
    PhObject* site;
    int output = 0;
    const std::vector<TimingSink*>* sinks = nullptr;   // of the current output
    std::size_t next = 0;                               // into sinks
    std::vector<PhObject*> expanded;                    // simplified search only
    int status = 0;
    int waiting = 0;   // 1 on a hop's next site, 2 on the global line
    bool globalTried = false;
  };

  PhObject* advance(Frame& f);
  PhObject* globalHop(Frame& f);
  void push(TimingSink* hop) {
    path_.append(hop);
    if (hop->toPin() != nullptr) ++onPath_[hop->toPin()];
  }
  void pop() {
    auto* hop = static_cast<TimingSink*>(path_.popTail());
    if (hop != nullptr && hop->toPin() != nullptr) {
      auto it = onPath_.find(hop->toPin());
      if (--it->second == 0) onPath_.erase(it);
    }
  }
  void afterHop() {
    analyser_->countSearchStep();
    pop();
  }
  int record();

  Layout* layout_;
  TimingAnalyser* analyser_;
  PtrList& found_;
  PtrList path_;
  std::unordered_map<const PhInput*, int> onPath_;
  std::unordered_map<const PhOutput*, std::vector<TimingSink*>> bySource_;
  std::vector<TimingSink*> made_;
  int routedCount_ = 0;
};

int PathSearch::searchFrom(PhObject* start) {
  std::vector<Frame> frames;
  frames.emplace_back(start);
  int result = 0;
  while (!frames.empty()) {
    Frame& f = frames.back();
    bool finished = false;
    if (f.waiting == 1) {
      f.waiting = 0;
      f.status = result;
      afterHop();
      finished = f.status != 0;
    } else if (f.waiting == 2) {
      f.waiting = 0;
      f.status = result;
      pop();
      finished = true;
    }
    if (!finished) {
      if (PhObject* next = advance(f)) {
        f.waiting = 1;
        frames.emplace_back(next);   // f is not used after this
        continue;
      }
      if (f.status == 0 && !f.globalTried) {
        f.globalTried = true;
        if (PhObject* line = globalHop(f)) {
          f.waiting = 2;
          frames.emplace_back(line);
          continue;
        }
      }
    }
    f.expanded.clear();
    if (analyser_->searchSteps() > kStepsPerAbortPoll) {
      analyser_->resetSearchSteps();
      if (checkAbort() != 0) f.status = kTimingInterrupted;
    }
    result = f.status;
    frames.pop_back();
  }
  return result;
}

// Goes on with the site's outputs and their timing sinks; answers the next site to search
// from (the hop pushed), or null when the site's outputs are done or the status is set.
PhObject* PathSearch::advance(Frame& f) {
  const bool simple = analyser_->useSimpleAlgorithm();
  while (f.output < f.site->outputCount()) {
    if (f.sinks == nullptr) {
      PhOutput* out = nullptr;
      auto found = bySource_.end();
      if (f.site->peekOutput(out, f.output) && out != nullptr && out->useCount() > 0)
        found = bySource_.find(out);
      if (found == bySource_.end()) {
        ++f.output;
        continue;
      }
      f.sinks = &found->second;
      f.next = 0;
    }
    while (f.next < f.sinks->size()) {
      TimingSink* hop = (*f.sinks)[f.next++];
      PhInput* to = hop->toPin();
      if (onPath_.count(to) != 0) {
        reportMessage(Severity::Warning, MessageModule::Timing, layout_->describe(),
                      kMsgTimingLoop, hop->routeSink()->describe());
        f.status = record();
        if (f.status != 0) return nullptr;
        continue;
      }
      PhInput* sinkPin = hop->routeSink()->physicalSink();
      if (sinkPin == nullptr) continue;
      PhObject* next = siteOf(sinkPin->owner());
      if (simple) {
        bool seen = false;
        for (PhObject* s : f.expanded) seen = seen || s == next;
        if (seen) continue;
      }
      push(hop);
      if (simple) f.expanded.push_back(next);
      bool goOn = false;
      if (!isTimingPathEnd(to, goOn)) return next;
      const PhCoord* coord = next->constCoord();
      const bool wanted =
          (coord->isPfu() && (analyser_->pathTypeEnabled(0) || analyser_->pathTypeEnabled(2) ||
                              analyser_->pathTypeEnabled(4))) ||
          (coord->isIob() && (analyser_->pathTypeEnabled(3) || analyser_->pathTypeEnabled(1)));
      if (wanted &&
          (analyser_->destinationFilterEmpty() || analyser_->inDestinationFilter(next)))
        f.status = record();
      if (goOn && f.status == 0) return next;
      afterHop();
      if (f.status != 0) return nullptr;
    }
    f.sinks = nullptr;
    ++f.output;
  }
  return nullptr;
}

// From an IOB into the global line it drives, when the IOB starts the search with its input
// 2 undriven or the search reached it through input 2: pushes the hop and answers the line.
PhObject* PathSearch::globalHop(Frame& f) {
  PhObject* site = f.site;
  if (!site->isOnIob()) return nullptr;
  PhInput* input2 = nullptr;
  const bool driven = site->peekInput(input2, 2) && input2 != nullptr && input2->isDriven();
  const bool empty = path_.isEmpty();
  if (empty == driven) return nullptr;
  if (!empty) {
    auto* last = static_cast<TimingSink*>(path_.lastItem());
    PhObject* end = last->sinkSite();
    if (last->toPin() == nullptr || end == nullptr || end->inputIndex(last->toPin()) != 2)
      return nullptr;
  }
  int signal = site->constCoord()->globalSignal().value();
  if (signal < GlobalSignal::GLOBAL_ZERO || signal > GlobalSignal::GLOBAL_ONE) return nullptr;
  PhObject* line = layout_->topTileObject()->siteAt(GlobalCoord(GlobalSignal(signal)));
  if (line == nullptr) return nullptr;
  auto* hop = new TimingSink(site, line);
  made_.push_back(hop);   // the working set owns it
  push(hop);
  return line;
}

int PathSearch::record() {
  int type = 0;
  if (!analyser_->classifyPath(path_, type)) return 0;
  auto* path = new SuperSink(type, &path_);
  if (!(path->computeDelay() > 0.0f)) {
    delete path;
    return 0;
  }
  found_.append(path);
  analyser_->countPathFound();
  const int count = analyser_->pathsFound();
  if (analyser_->removeDuplicates() && count % kReduceEvery == 0) {
    Thing* head = found_.firstItem();
    found_.sort(compareTimingPaths);
    removeDuplicatePaths(layout_);
    analyser_->setDistinctPaths(found_.count());
    auto* slowest = static_cast<SuperSink*>(found_.firstItem());
    if (slowest != head && slowest != nullptr)
      showProgressText(String::format("%5.2f  %s->%s", double(slowest->delay()),
                                      slowest->sourceName().c_str(),
                                      slowest->destinationName().c_str()),
                       4);
  }
  if (count % 10 == 0) {
    showProgressText(analyser_->distinctPaths() == 0
                         ? String::format("Paths found = %d", count)
                         : String::format("Paths found = %d, not duplicates = %d", count,
                                          analyser_->distinctPaths()),
                     3);
  }
  int status = count == analyser_->maxPathCount() ? kTimingLimitReached : kTimingComplete;
  if (checkAbort() != 0) status = kTimingInterrupted;
  return status;
}

bool passesSourceFilter(const TimingAnalyser* analyser, const PhObject* site) {
  return analyser->sourceFilterEmpty() || analyser->inSourceFilter(site);
}

// Runs the search from each start site of the walk, until one answers a status.
int searchSites(PathSearch& search, Iterator& sites, bool withPosition,
                const std::function<bool(PhObject*)>& starts) {
  int position = 0;
  for (Thing* t = sites.first(); t != nullptr; t = sites.next()) {
    if (withPosition) setProgressPosition(position++);
    auto* site = static_cast<PhObject*>(t);
    if (!starts(site)) continue;
    int status = search.searchFrom(site);
    if (status != 0) return status;
  }
  return 0;
}

}  // namespace

int compareTimingPaths(const Thing* a, const Thing* b) {
  long double da = static_cast<const SuperSink*>(a)->delay();
  long double db = static_cast<const SuperSink*>(b)->delay();
  return static_cast<int32_t>(db * 1000.0L - da * 1000.0L);
}

void removeDuplicatePaths(Layout* layout) {
  showProgressText(String("Removing duplicate paths"), 3);
  // The key of a path: the source pin of its first hop and the destination site of its
  // last. The list is sorted slowest first here, so the first of each key is its slowest.
  struct KeyHash {
    std::size_t operator()(const std::pair<const void*, const void*>& k) const {
      return std::hash<const void*>()(k.first) * 31u ^ std::hash<const void*>()(k.second);
    }
  };
  std::unordered_set<std::pair<const void*, const void*>, KeyHash> seen;
  PtrList& found = layout->timingItems();
  ListIterator it(found);
  Thing* item = it.first();
  while (item != nullptr) {
    auto* path = static_cast<SuperSink*>(item);
    TimingSink* first = path->firstHop();
    TimingSink* last = path->lastHop();
    std::pair<const void*, const void*> key(first != nullptr ? first->from() : nullptr,
                                            last != nullptr ? last->sinkSite() : nullptr);
    if (seen.insert(key).second) {
      item = it.next();
    } else {
      item = found.removeCurrent(it);
      delete path;
    }
  }
}

int analyseTiming(Layout* layout) {
  TimingAnalyser* analyser = layout->timingAnalyser();
  if (!layout->isImageStale() && !analyser->isStale()) return kTimingComplete;
  beginProgress(true);
  if (layout->timingArray() != nullptr) {
    showProgressText(String("Clearing previous analysis working set"), 3);
    layout->clearTimingWorkingSet();
  }
  analyser->resetPathsFound();
  analyser->resetDistinctPaths();
  analyser->resetSearchSteps();
  HighTile* image = layout->deviceImage();
  if (image == nullptr) {
    info(layout, "Cannot proceed with timing analysis");
    endProgress();
    return kTimingNoImage;
  }
  showProgressText(String("Searching for timing paths"), 3);

  PathSearch search(layout, analyser);
  search.makeTimingSinks(image);
  HighTile* top = layout->topTile();
  prepareLayout(layout);
  analyser->resolveFilters();

  int status = 0;
  if (analyser->pathTypeEnabled(4)) {
    setProgressRange(0, 11);
    setProgressPosition(0);
    std::unique_ptr<Iterator> lines = top->newGlobalIterator();
    status = searchSites(search, *lines, true, [analyser](PhObject* site) {
      int signal = site->constCoord()->globalSignal().value();
      return mappedOf(site) != nullptr && passesSourceFilter(analyser, site) &&
             signal != GlobalSignal::GLOBAL_ZERO && signal != GlobalSignal::GLOBAL_ONE;
    });
  }
  if (status == 0 && (analyser->pathTypeEnabled(2) || analyser->pathTypeEnabled(3) ||
                      analyser->pathTypeEnabled(4))) {
    std::unique_ptr<Iterator> iobs = top->newIobIterator();
    status = searchSites(search, *iobs, false, [analyser](PhObject* site) {
      SObject* object = mappedOf(site);
      return object != nullptr && object->isSIob() && passesSourceFilter(analyser, site);
    });
  }
  if (status == 0 && (analyser->pathTypeEnabled(0) || analyser->pathTypeEnabled(1) ||
                      analyser->pathTypeEnabled(4))) {
    CellIterator cells = top->cellIterator();
    for (LowTile* cell = cells.firstCell(); cell != nullptr && status == 0;
         cell = cells.nextCell()) {
      PhObject* fu = cell->fu();
      SObject* object = mappedOf(fu);
      if (object == nullptr || !object->isSFu() ||
          !static_cast<SFu*>(object)->isRegisterOutputUsed() || !passesSourceFilter(analyser, fu))
        continue;
      status = search.searchFrom(fu);
    }
  }
  search.handOver();

  if (status == kTimingLimitReached)
    reportMessage(Severity::Error, MessageModule::Timing, layout->describe(), kMsgPathExplosion,
                  String::format("%d", analyser->maxPathCount()));
  if (checkAbort() != 0) status = kTimingInterrupted;
  if (status == kTimingInterrupted) info(layout, "Execution interrupted - results incomplete");
  PtrList& found = layout->timingItems();
  found.sort(compareTimingPaths);
  if (analyser->removeDuplicates()) {
    removeDuplicatePaths(layout);
    if (found.count() == analyser->pathsFound())
      info(layout, "No duplicate paths found");
    else
      reportMessage(Severity::Info, MessageModule::Timing, layout->describe(), kMsgPathsReduced,
                    String::format("%d", analyser->pathsFound()),
                    String::format("%d", found.count()));
  }
  analyser->clearStale();
  endProgress();
  return status;
}

bool writeTimingReport(Layout* layout, const String& fileName) {
  // The file name in lower case, as the program names its other outputs; its directories
  // as typed.
  const String name = lowerCaseFileName(fileName);
  const String context = layout->describe();
  if (outputReplacesInput(MessageModule::Timing, context, name)) return false;
  AtomicFile file;
  if (!file.open(name)) {
    reportMessage(Severity::Error, MessageModule::Timing, context, kMsgErrorWriting, name);
    return false;
  }
  std::ostream& out = file.stream();
  out << "Delay\tPath Type\tPath Source \tPath Dest\n";
  ListIterator it = layout->timingPathIterator();
  for (Thing* t = it.first(); t != nullptr; t = it.next()) {
    auto* path = static_cast<SuperSink*>(t);
    out << path->delay() << '\t' << path->typeName().c_str() << '\t'
        << path->sourceLongName().c_str() << '\t' << path->destinationLongName().c_str() << '\n';
  }
  if (!file.commit()) {
    reportMessage(Severity::Error, MessageModule::Timing, context, kMsgErrorWriting, name);
    return false;
  }
  reportMessage(Severity::Info, MessageModule::Timing, context, kMsgFileWritten, name);
  return true;
}

}  // namespace tw
