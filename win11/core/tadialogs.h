#pragma once
// The Timing Analyzer dialogs without their windows: the analyser's options, the path
// starts and ends to keep, the report of the paths found (which may outlive them) and the
// details of one path with their export.

#include <string>
#include <vector>

#include "core/savefile.h"
#include "foundation/tstring.h"

namespace tw {
class Layout;
class PhObject;
class Automation;
class SuperSink;
}

namespace tw::ui {

constexpr int kTimingReportDialogId = 196;
constexpr int kTimingAnalyzerDialogId = 197;
constexpr int kTimingEndpointsDialogId = 198;
constexpr int kTimingDetailsDialogId = 200;

// ---- options (template 197) -----------------------------------------------------------------

// The boxes 298, 299, 300, 301, 302 stand for the path types 0 to 4.
constexpr int kTimingTypeBoxes[5] = {298, 299, 300, 301, 302};

struct TimingOptionsValues {
  std::string layoutText;      // label 308
  bool types[5] = {};
  std::string limit;           // edit 321
  bool removeDuplicates = false;
  bool useSimpleAlgorithm = false;
};
TimingOptionsValues loadTimingOptions(Layout* layout);
// Each setting is changed only when it differs, so only what changed marks the analysis
// stale and reaches the settings file. The path limit is read saturating.
void storeTimingOptions(Layout* layout, const TimingOptionsValues& values);

// ---- path starts and ends (template 198) ------------------------------------------------------

class TimingEndpointsController {
public:
  struct Entry {
    std::string text;
    PhObject* site = nullptr;
    bool selected = false;
  };

  // sources: the path starts, else the path ends.
  TimingEndpointsController(Layout* layout, bool sources) : layout_(layout), sources_(sources) {}

  std::string title() const;
  std::string prompt() const;
  std::string allText() const;

  // The qualifying IOBs and registers of the layout, sorted by text; entries in the filter
  // or selected in the layout are selected, and the latter join the filter at once. The
  // filter's names are resolved first, so entries compare with the sites of this layout now.
  void load();
  const std::vector<Entry>& entries() const { return entries_; }
  // Whether the dialog opens on "All": the filter was empty after loading.
  bool startsWithAll() const { return startsWithAll_; }

  // Radio 306, radio 307 and a change of the list's selection mark the filter changed.
  void markChanged() { changed_ = true; }
  bool changed() const { return changed_; }
  // OK: unchanged, the filter stays; else it becomes the selected entries' texts, or empty
  // (all) when "All" is chosen or every entry is selected.
  void ok(bool all, const std::vector<int>& selected);

private:
  void addToFilter(const std::string& text);

  Layout* layout_;
  bool sources_;
  bool changed_ = false;
  bool startsWithAll_ = true;
  std::vector<Entry> entries_;
};

// ---- the report (template 196) ----------------------------------------------------------------

// "%4.2f\t%s" of the path's delay and description; "   -\t%s" for a delay of 0 or less.
std::string timingReportItemText(const SuperSink& path);

class TimingReportController {
public:
  explicit TimingReportController(Layout* layout) : layout_(layout) {}

  // Runs the analysis under the progress dialog and answers its status (3: nothing to
  // show). Then the items in list order with their paths, their selection marks cleared.
  int analyse();
  const std::vector<std::string>& items() const { return items_; }
  const std::vector<SuperSink*>& paths() const { return paths_; }
  // The current path, null until one is chosen.
  SuperSink* current() const { return current_; }

  // Whether the listed paths still exist: no working set was deleted and the image was not
  // made stale since the analysis (undo, redo and wizard connects begin no command, so the
  // report may outlive an edit). The window closes itself when this answers false.
  bool pathsValid() const;
  // Marks the path of the list index, the previous one unmarked, through the active editor
  // when it shows this layout; answers the path's typed description.
  std::string choose(int index);
  // Forgets the current path without touching it (its working set may be gone).
  void forget() { current_ = nullptr; }

  // Export..: writes the report file through the session, then offers the spreadsheet;
  // Yes runs the export through `automation` (null: the platform's). False when the report
  // could not be written.
  bool exportReport(const std::string& fileName, Automation* automation = nullptr);

  Layout* layout() const { return layout_; }

private:
  Layout* layout_;
  SuperSink* current_ = nullptr;
  std::vector<std::string> items_;
  std::vector<SuperSink*> paths_;
  int generation_ = -1;
  bool staleAtAnalysis_ = false;
};

// ---- the path details (template 200) ------------------------------------------------------------

struct TimingPathDetails {
  std::string summary;              // label 312
  std::vector<std::string> steps;   // list 314
};
TimingPathDetails timingPathDetails(Layout* layout, SuperSink* path);
// The summary, an empty line, "Delay\tTotal\tPath Component", the steps; the file name in
// lower case, its directory as chosen. 49153 when it cannot be written, 49154 after.
bool exportTimingPathDetails(Layout* layout, SuperSink* path, const std::string& fileName);

// The save request of both exports.
SaveFileRequest timingExportRequest(const char* title);

}  // namespace tw::ui
