/*
 * Holds the settings, end filters and counters that a timing search consults, sorts finished hop
 * lists into path types, and keeps the text lines of one expanded path. Setters and filter edits
 * raise the stale flag, which lets analyseTiming search again and is lowered at its end. Filter
 * names must be resolved to sites before the search starts, since matching compares site pointers.
 * Expanding a path replaces the lines of the one before it.
 */
#include "timing/tanalyse.h"

#include "design/phlay.h"
#include "device/phconn.h"
#include "device/phcoord.h"
#include "device/phobject.h"
#include "foundation/profile.h"
#include "router/laysinks.h"
#include "timing/dlytrace.h"
#include "timing/supersnk.h"

namespace tw {

namespace {

constexpr const char* kSection = "Timing Analyser";

}  // namespace

const char* timingPathTypeName(int type) {
  static const char* const kNames[kTimingPathTypes] = {"Clock To Setup", "Clock To Pad",
                                                      "Pad To Setup", "Pad To Pad",
                                                      "Clock Input"};
  return type >= 0 && type < kTimingPathTypes ? kNames[type] : "";
}

// Clears the array after freeing, so no pointer to a freed line stays behind.
void DetailLineArray::deleteLines() {
  for (int i = 0; i < count(); ++i) delete (*this)[i];
  clear();
}

// The low byte alone decides the simplified search: a stored 256 gives 0 and turns it off, while 3
// stays 3 and counts as on.
TimingAnalyser::TimingAnalyser(Layout* layout)
    : layout_(layout),
      maxPathCount_(profileInt(kSection, "MaxPathCount", 10000)),
      removeDuplicates_(profileInt(kSection, "RemoveDuplicatePaths", 1) != 0),
      useSimpleAlgorithm_(
          static_cast<unsigned char>(profileInt(kSection, "UseSimpleAlgorithm", 1) & 0xFF)) {}

// The analyser lives exactly as long as its layout: its end tells the delay tracer.
TimingAnalyser::~TimingAnalyser() {
  forgetTracedLayout(layout_);
  // Both lists own their PathEndName entries; the sites these point to are left alone.
  sourceFilter_.deleteAll();
  destinationFilter_.deleteAll();
  clearPathDetail();
}

// ---- settings ----------------------------------------------------------------------------

void TimingAnalyser::enablePathType(int type) {
  // Out-of-range types are ignored without touching the stale flag; a valid one sets it even if
  // the type was already on.
  if (type < 0 || type >= kTimingPathTypes) return;
  pathTypes_[type] = 1;
  stale_ = true;
}

void TimingAnalyser::disablePathType(int type) {
  if (type < 0 || type >= kTimingPathTypes) return;
  pathTypes_[type] = 0;
  stale_ = true;
}

// The search stops when its count of recorded paths equals this number. That count includes
// duplicates removed later, so fewer paths than the limit may remain.
void TimingAnalyser::setMaxPathCount(int count) {
  if (count == maxPathCount_) return;
  maxPathCount_ = count;
  setProfileInt(kSection, "MaxPathCount", count);   // a failed write is not reported
  stale_ = true;
}

// Besides the final pass, this switch controls the reduction made during the search after every
// 512 recorded paths.
void TimingAnalyser::setRemoveDuplicates(bool on) {
  if (on == removeDuplicates_) return;
  removeDuplicates_ = on;
  setProfileInt(kSection, "RemoveDuplicatePaths", on ? 1 : 0);
  stale_ = true;
}

void TimingAnalyser::setUseSimpleAlgorithm(bool on) {
  // Compared as stored: a byte read from the file (say 3) that is already on stays as it is.
  if (on == (useSimpleAlgorithm_ != 0)) return;
  useSimpleAlgorithm_ = on ? 1 : 0;
  setProfileInt(kSection, "UseSimpleAlgorithm", useSimpleAlgorithm_);
  stale_ = true;
}

// ---- filters -----------------------------------------------------------------------------

void TimingAnalyser::addSourceFilter(const String& name) {
  // The new entry has no site yet and matches nothing until resolveFilters runs.
  sourceFilter_.append(new PathEndName(name));
  stale_ = true;
}

void TimingAnalyser::addDestinationFilter(const String& name) {
  destinationFilter_.append(new PathEndName(name));
  stale_ = true;
}

void TimingAnalyser::clearSourceFilter() {
  sourceFilter_.deleteAll();
  stale_ = true;
}

void TimingAnalyser::clearDestinationFilter() {
  destinationFilter_.deleteAll();
  stale_ = true;
}

bool TimingAnalyser::inFilter(const PtrList& filter, const PhObject* site) {
  // Unresolved entries hold a null site, so without this test a null argument would match them.
  if (site == nullptr) return false;
  TypedListIterator<PathEndName> it(filter);
  for (PathEndName* entry = it.first(); entry != nullptr; entry = it.next())
    if (entry->site() == site) return true;
  return false;
}

bool TimingAnalyser::inSourceFilter(const PhObject* site) const {
  return inFilter(sourceFilter_, site);
}

bool TimingAnalyser::inDestinationFilter(const PhObject* site) const {
  return inFilter(destinationFilter_, site);
}

// Looks every name up again, replacing earlier results, so the entries follow the layout as it is
// at the start of each analysis.
void TimingAnalyser::resolveFilters() {
  for (PtrList* filter : {&sourceFilter_, &destinationFilter_}) {
    TypedListIterator<PathEndName> it(*filter);
    for (PathEndName* entry = it.first(); entry != nullptr; entry = it.next())
      entry->setSite(layout_->findSiteByName(entry->name(), '\\'));
  }
}

// ---- classification ----------------------------------------------------------------------

bool TimingAnalyser::classifyPath(const PtrList& path, int& type) const {
  // A hop without connection (an IOB into its global line) at either end never classifies.
  auto* first = static_cast<TimingSink*>(path.firstItem());
  auto* last = static_cast<TimingSink*>(path.lastItem());
  if (first == nullptr || first->routeSink() == nullptr || last->routeSink() == nullptr)
    return false;
  // The path type depends only on the two ends: the output that drives the first hop and the input
  // that the last hop reaches. Hops between them play no part.
  PhOutput* source = first->routeSink()->physicalSource();
  PhInput* pin = last->routeSink()->physicalSink();
  if (source == nullptr || pin == nullptr) return false;
  const PhCoord* from = source->owner()->constCoord();
  PhConn* destination = pin->owner();
  const PhCoord* to = destination->constCoord();
  int found = -1;
  if (to->isPfu()) {
    // Tested before the source, so a path from an IOB into input 3 of a PFU gets type 4, not 2.
    if (destination->inputIndex(pin) == 3) found = 4;   // CLK, whatever the source
    else if (from->isPfu()) found = 0;
    else if (from->isIob()) found = 2;
    else return false;
  } else if (to->isIob()) {
    if (from->isIob()) found = 3;
    else if (from->isPfu()) found = 1;
    else return false;
  } else {
    return false;
  }
  // Written before the enabled test, so a caller receives the type even when the answer is false;
  // the earlier exits leave it untouched.
  type = found;
  return pathTypeEnabled(found);
}

// ---- detail lines ------------------------------------------------------------------------

int TimingAnalyser::buildPathDetail(SuperSink* path) {
  if (physicalLines_ != nullptr || logicalLines_ != nullptr) clearPathDetail();
  int n = path->detailLineCount();
  physicalLines_ = new DetailLineArray(n);
  logicalLines_ = new DetailLineArray(n);
  // On failure, clearPathDetail also frees any lines already added to either array.
  if (!path->buildDetailLines(*physicalLines_, *logicalLines_, n)) {
    clearPathDetail();
    return 0;
  }
  // Taken from the lines really stored, not from the capacity n.
  detailLineCount_ = physicalLines_->count();
  return detailLineCount_;
}

namespace {

// Lines are stored in reverse of the order shown: with 5 stored, index 0 reads item 4 and index 4
// reads item 0.
String lineFromEnd(const DetailLineArray* lines, int index) {
  if (lines == nullptr || index < 0 || index >= lines->count()) return String();
  return lines->item<DetailLine>(lines->count() - 1 - index)->name();
}

}  // namespace

String TimingAnalyser::pathDetailLine(int index) const { return lineFromEnd(logicalLines_, index); }

String TimingAnalyser::physicalDetailLine(int index) const {
  return lineFromEnd(physicalLines_, index);
}

void TimingAnalyser::clearPathDetail() {
  // Walks the addresses of the two members, so the reset to null reaches the members themselves
  // and a repeated call does nothing more.
  for (DetailLineArray** lines : {&physicalLines_, &logicalLines_}) {
    if (*lines == nullptr) continue;
    (*lines)->deleteLines();
    // The lines must go first, because deleting the array does not free them.
    delete *lines;
    *lines = nullptr;
  }
  detailLineCount_ = 0;
}

}  // namespace tw
