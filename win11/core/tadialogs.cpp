/*
 * Connects the timing dialogs to the analyser that belongs to a layout. Options and endpoint
 * filters are read into plain values and texts, and go back to the analyser when the dialog is
 * accepted. The report controller runs an analysis and keeps pointers to the resulting paths,
 * which stay owned elsewhere; pathsValid() has to hold before choose() follows one. Highlighting
 * goes through an editor where there is one, and otherwise only the path's own flag changes.
 */
#include "core/tadialogs.h"
#include "core/listord.h"

#include <algorithm>
#include <climits>
#include <strings.h>
#include <memory>

#include "design/phlay.h"
#include "design/primtype.h"
#include "design/sfu.h"
#include "design/siob.h"
#include "device/hightile.h"
#include "device/lowtile.h"
#include "device/phobject.h"
#include "draw/drawmgr.h"
#include "foundation/msgids.h"
#include "foundation/paths.h"
#include "foundation/progress.h"
#include "foundation/util.h"
#include "session/edsess.h"
#include "timing/dlywrite.h"
#include "timing/supersnk.h"
#include "timing/taexcel.h"
#include "timing/tanalyse.h"

namespace tw::ui {

namespace {

// The active editor when it shows the layout; null otherwise.
DrawManager* editorShowing(const Layout* layout) {
  DrawManager* editor = DrawManager::activeEditor();
  return editor != nullptr && editor->layout() == layout ? editor : nullptr;
}

}  // namespace

// ---- options ---------------------------------------------------------------------------------

TimingOptionsValues loadTimingOptions(Layout* layout) {
  TimingOptionsValues values;
  const TimingAnalyser* analyser = layout->timingAnalyser();
  values.layoutText = layout->describe().c_str();
  for (int type = 0; type < kTimingPathTypes; ++type)
    values.types[type] = analyser->pathTypeEnabled(type);
  values.limit = std::to_string(analyser->maxPathCount());
  values.removeDuplicates = analyser->removeDuplicates();
  values.useSimpleAlgorithm = analyser->useSimpleAlgorithm();
  return values;
}

void storeTimingOptions(Layout* layout, const TimingOptionsValues& values) {
  TimingAnalyser* analyser = layout->timingAnalyser();
  // Each type is compared with the analyser's present state first, so an unchanged one causes no
  // call; the two flags below are treated the same way.
  for (int type : {2, 0, 3, 1, 4}) {
    if (values.types[type] && !analyser->pathTypeEnabled(type)) analyser->enablePathType(type);
    else if (!values.types[type] && analyser->pathTypeEnabled(type))
      analyser->disablePathType(type);
  }
  // Written without a comparison. An empty text stores 0, and a number too large for an int stores
  // INT_MAX.
  analyser->setMaxPathCount(saturatingValue(values.limit, INT_MAX));
  if (values.removeDuplicates != analyser->removeDuplicates())
    analyser->setRemoveDuplicates(values.removeDuplicates);
  if (values.useSimpleAlgorithm != analyser->useSimpleAlgorithm())
    analyser->setUseSimpleAlgorithm(values.useSimpleAlgorithm);
}

// ---- path starts and ends --------------------------------------------------------------------

std::string TimingEndpointsController::title() const {
  return sources_ ? "Timing Analyzer Sources" : "Timing Analyzer Destinations";
}

std::string TimingEndpointsController::prompt() const {
  return sources_ ? "Please select sources for Timing Analyzer"
                  : "Please select destinations for Timing Analyzer";
}

std::string TimingEndpointsController::allText() const {
  return sources_ ? "All Sources" : "All Destinations";
}

// The filter takes the display text rather than the site, which is why load() has the analyser
// resolve its filters to sites again.
void TimingEndpointsController::addToFilter(const std::string& text) {
  TimingAnalyser* analyser = layout_->timingAnalyser();
  if (sources_) analyser->addSourceFilter(String(text.c_str()));
  else analyser->addDestinationFilter(String(text.c_str()));
}

void TimingEndpointsController::load() {
  TimingAnalyser* analyser = layout_->timingAnalyser();
  prepareLayout(layout_);
  // The filter's sites may be those of an earlier analysis (gone after an edit) or none
  // at all after a cancelled run.
  analyser->resolveFilters();
  HighTile* top = layout_->topTile();
  entries_.clear();
  // Builds one entry and decides whether it starts selected. A site already in the filter is
  // simply marked; one selected only in the layout is also added to the filter, so loading the
  // list can change the analyser. Testing the filter first avoids adding a site twice.
  auto add = [&](PhObject* site, SObject* object, int elementType) {
    String name;
    site->displayName(name, elementType, "\\");
    Entry entry{name.c_str(), site, false};
    if (sources_ ? analyser->inSourceFilter(site) : analyser->inDestinationFilter(site)) {
      entry.selected = true;
    } else if (site->hasInstanceRef() ? layout_->isInstanceSelected(site->instanceRef())
                                      : layout_->isSelected(object)) {
      entry.selected = true;
      addToFilter(entry.text);
    }
    entries_.push_back(std::move(entry));
  };
  std::unique_ptr<Iterator> iobs = top->newIobIterator();
  const int buffer = sources_ ? ElementType::IBUF : ElementType::OBUF;
  for (Thing* t = iobs->first(); t != nullptr; t = iobs->next()) {
    auto* site = static_cast<PhObject*>(t);
    SObject* object = nullptr;
    if (!site->mappedObject(object) || !object->isSIob()) continue;
    // A block counts only if it holds the buffer for the wanted direction: an input buffer for
    // sources, an output buffer for destinations.
    if (static_cast<SIob*>(object)->findPrimitive(ElementType(buffer)) == nullptr) continue;
    add(site, object, buffer);
  }
  CellIterator cells = top->cellIterator();
  for (LowTile* cell = cells.firstCell(); cell != nullptr; cell = cells.nextCell()) {
    PhObject* site = cell->fu();
    SObject* object = nullptr;
    if (site == nullptr || !site->mappedObject(object) || !object->isSFu()) continue;
    auto* unit = static_cast<SFu*>(object);
    // A register is a source when its output is used, but a destination only when it is not
    // protected.
    if (!(sources_ ? unit->isRegisterOutputUsed() : unit->hasUnprotectedRegister())) continue;
    add(site, object, ElementType::REG);
  }
  // The indices given to ok() refer to this sorted order. Equal texts keep the order in which the
  // sites were walked.
  std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
    return listTextLess(a.text, b.text);
  });
  // Read after the walk, because add() may have put layout selections into a filter that was empty
  // before.
  startsWithAll_ = sources_ ? analyser->sourceFilterEmpty() : analyser->destinationFilterEmpty();
  changed_ = false;
}

void TimingEndpointsController::ok(bool all, const std::vector<int>& selected) {
  // With no change the filter stays as load() left it, including the layout selections added
  // there.
  if (!changed_) return;
  TimingAnalyser* analyser = layout_->timingAnalyser();
  if (sources_) analyser->clearSourceFilter();
  else analyser->clearDestinationFilter();
  // An empty filter stands for everything, so choosing all 5 of 5 entries is stored like "All",
  // with no single names.
  if (all || selected.size() == entries_.size()) return;
  // Names go into the filter in list order, whatever order they were picked in: 4, 1 is added as
  // 1, 4.
  std::vector<int> inOrder = selected;
  std::sort(inOrder.begin(), inOrder.end());
  for (int index : inOrder)
    if (index >= 0 && static_cast<std::size_t>(index) < entries_.size())
      addToFilter(entries_[static_cast<std::size_t>(index)].text);
}

// ---- the report ------------------------------------------------------------------------------

std::string timingReportItemText(const SuperSink& path) {
  const float delay = path.delay();
  const std::string text = path.describe().c_str();
  // A delay of zero or less shows a dash in place of a number. Otherwise 3.456 becomes "3.46",
  // with a tab before the description in both forms.
  if (delay <= 0) return "   -\t" + text;
  return formatMessage("%4.2f\t", static_cast<double>(delay)) + text;
}

int TimingReportController::analyse() {
  beginProgress(true);
  showProgressText(layout_->describe(), 1);
  showProgressText(String("Timing Analysis..."), 2);
  const int status = analyseTiming(layout_);
  endProgress();
  TimingAnalyser* analyser = layout_->timingAnalyser();
  // Emptied before the early return below, so that no outcome leaves pointers from the previous
  // analysis, and choose() has no old path to deselect.
  items_.clear();
  paths_.clear();
  current_ = nullptr;
  // Leaves before the wait cursor begins, so its begin and end calls stay paired.
  if (status == kTimingNoImage) {
    analyser->clearSourceFilter();
    return status;
  }
  CommandSession* session = getEditSession();
  if (session != nullptr) session->beginWaitCursor();
  DrawManager* editor = DrawManager::activeEditor();
  const int count = layout_->timingPathCount();
  items_.reserve(static_cast<std::size_t>(count));
  paths_.reserve(static_cast<std::size_t>(count));
  ListIterator it = layout_->timingPathIterator();
  for (Thing* item = it.first(); item != nullptr; item = it.next()) {
    auto* path = static_cast<SuperSink*>(item);
    items_.push_back(timingReportItemText(*path));
    paths_.push_back(path);
    // A path may still carry a selection; it is cleared so that the new list starts with nothing
    // highlighted, matching the null current_.
    if (!path->isSelected()) continue;
    if (editor == nullptr) {
      path->clearSelected();
      continue;
    }
    // The result tells whether this call started the drawing, and only then is it ended here.
    const bool drawing = editor->beginViewDrawing();
    editor->deselectPathSinks(path);
    if (drawing) editor->endViewDrawing();
  }
  if (session != nullptr) {
    session->endWaitCursor();
    session->refreshViews();
  }
  // An interrupted run still lists the paths it found; only the source filter is dropped.
  if (status == kTimingInterrupted) analyser->clearSourceFilter();
  // These two values are the baseline for pathsValid(), so they are taken once the analysis is
  // over.
  generation_ = layout_->timingGeneration();
  staleAtAnalysis_ = layout_->isImageStale();
  return status;
}

bool TimingReportController::pathsValid() const {
  // An image that could not make up for every inversion is left stale by its own check;
  // then only a rebuild, which deletes the working set, tells.
  return generation_ == layout_->timingGeneration() &&
         (staleAtAnalysis_ || !layout_->isImageStale());
}

std::string TimingReportController::choose(int index) {
  // An index outside the list returns an empty text and leaves the current highlight in place.
  if (index < 0 || static_cast<std::size_t>(index) >= paths_.size()) return std::string();
  DrawManager* editor = editorShowing(layout_);
  const bool drawing = editor != nullptr && editor->beginViewDrawing();
  SuperSink* path = paths_[static_cast<std::size_t>(index)];
  // The old path is deselected before the new one is selected; the other way round, choosing the
  // same path twice would leave it unselected.
  if (current_ != nullptr) {
    if (editor != nullptr) editor->deselectPathSinks(current_);
    else current_->clearSelected();
  }
  if (editor != nullptr) editor->selectPathSinks(path);
  else path->setSelected();
  current_ = path;
  if (drawing) editor->endViewDrawing();
  return path->typedDescription().c_str();
}

bool TimingReportController::exportReport(const std::string& fileName,
                                          Automation* automation) {
  CommandSession* session = getEditSession();
  const String name(fileName.c_str());
  const bool written = session != nullptr ? session->writeTimingReport(layout_, name)
                                          : writeTimingReport(layout_, name);
  if (!written) return false;
  // Only the answer 0, Yes, starts the spreadsheet. Declining it still returns true, since the
  // result speaks for the written report alone.
  if (askUser(kMsgOfferDataExport) == 0) {
    // The report is written under its file name in lower case.
    TimingExcelExport spreadsheet(layout_, lowerCaseFileName(name), automation);
    spreadsheet.exportTimingToExcel();
  }
  return true;
}

// ---- the path details ------------------------------------------------------------------------

TimingPathDetails timingPathDetails(Layout* layout, SuperSink* path) {
  TimingPathDetails details;
  TimingAnalyser* analyser = layout->timingAnalyser();
  const int count = analyser->buildPathDetail(path);
  details.steps.reserve(static_cast<std::size_t>(std::max(0, count - 2)));
  for (int i = 2; i < count; ++i) details.steps.emplace_back(analyser->pathDetailLine(i).c_str());
  details.summary = analyser->pathDetailLine(1).c_str();
  // Cleared only after the lines have been copied into details, as they are read from the
  // analyser's own buffer.
  analyser->clearPathDetail();
  return details;
}

bool exportTimingPathDetails(Layout* layout, SuperSink* path, const std::string& fileName) {
  const String name = lowerCaseFileName(String(fileName.c_str()));
  AtomicFile file;
  // Opened before the details are built, so a file that cannot be written is reported without that
  // work.
  if (!file.open(name)) {
    reportMessage(Severity::Error, MessageModule::Timing, layout->describe(), kMsgErrorWriting,
                  name);
    return false;
  }
  const TimingPathDetails details = timingPathDetails(layout, path);
  std::ostream& out = file.stream();
  out << details.summary << "\n\nDelay\tTotal\tPath Component\n";
  for (const std::string& step : details.steps) out << step << "\n";
  // Success is reported only after the commit; a failure here gives the same error as a failed
  // open.
  if (!file.commit()) {
    reportMessage(Severity::Error, MessageModule::Timing, layout->describe(), kMsgErrorWriting,
                  name);
    return false;
  }
  reportMessage(Severity::Info, MessageModule::Timing, layout->describe(), kMsgFileWritten, name);
  return true;
}

SaveFileRequest timingExportRequest(const char* title) {
  SaveFileRequest request;
  request.title = title;
  // parseFileFilter would read one pair from this and stop at the first empty one, so the extra
  // bars add no entry.
  request.filter = "Text File (*.txt)|*.txt||||";
  request.defaultExtension = "txt";
  request.helpTopic = kTimingReportDialogId;
  return request;
}

}  // namespace tw::ui
