#pragma once
// The Timing Analyzer dialogs: the options, the path starts and ends, the modeless report
// of the paths found (one per design, held by a TimingReportHolder) and the details of one
// path; the Timing Analyzer command.

#include <wx/wx.h>

#include <memory>

#include "core/tadialogs.h"

namespace tw {
class Layout;
class SuperSink;
}

class TimingReportDialog;

namespace tw::ui {

// The one report window of a design: a new one closes the previous; the window forgets
// itself here when it goes.
class TimingReportHolder {
public:
  TimingReportHolder() = default;
  TimingReportHolder(const TimingReportHolder&) = delete;
  TimingReportHolder& operator=(const TimingReportHolder&) = delete;
  ~TimingReportHolder() { close(); }

  // Closes the previous report and opens one that runs the analysis of the layout. A
  // report whose analysis could not proceed stays hidden.
  TimingReportDialog* open(Layout* layout);
  void close();
  TimingReportDialog* report() const { return report_; }
  void forget(TimingReportDialog* report) {
    if (report_ == report) report_ = nullptr;
  }

private:
  TimingReportDialog* report_ = nullptr;
};

// The design's Timing Analyzer command on its current layout: options, the layout prepared,
// sources, destinations, then the report. Nothing without a current layout.
void timingAnalyzerCommand(wxWindow* parent, Layout* current, TimingReportHolder& reports);

// Fills a list in one call with each entry's data. No text is measured.
void fillList(wxListBox* list, const std::vector<std::string>& texts, void** data = nullptr);

}  // namespace tw::ui

// Template 197.
class TimingAnalyzerDialog : public wxDialog {
public:
  TimingAnalyzerDialog(wxWindow* parent, tw::Layout* layout);

private:
  void onOk(wxCommandEvent& event);
  tw::Layout* layout_;
};

// Template 198, in its sources or destinations form.
class TimingEndpointsDialog : public wxDialog {
public:
  TimingEndpointsDialog(wxWindow* parent, tw::Layout* layout, bool sources);
  wxListBox* list() const;

private:
  void chooseAll(bool all);
  void onOk(wxCommandEvent& event);
  tw::ui::TimingEndpointsController controller_;
};

// Template 196: modeless; Close destroys it through its holder, Escape only hides it.
class TimingReportDialog : public wxDialog {
public:
  TimingReportDialog(tw::ui::TimingReportHolder& holder, tw::Layout* layout);
  ~TimingReportDialog() override;
  // The analysis status (3: nothing to show, the window stays hidden).
  int status() const { return status_; }
  wxListBox* list() const;
  tw::ui::TimingReportController& controller() { return controller_; }
  // The holder lets go: the window, destroyed later, no longer reports to it.
  void detachHolder() { holder_ = nullptr; }

private:
  // False, and the window closing, when its paths are gone.
  bool pathsStillValid();
  void onSelect(wxCommandEvent& event);
  void onExpand(wxCommandEvent& event);
  void onExport(wxCommandEvent& event);

  // Closes the window through its holder (the window alone once detached).
  void closeWindow();

  tw::ui::TimingReportHolder* holder_;
  tw::ui::TimingReportController controller_;
  int status_ = 0;
  // Set by the first press of a mouse button or key in the list: the toolkit selects the
  // first row by itself when the list takes the focus, and no path is chosen before the
  // user picks one.
  bool userPicks_ = false;
  // The paths are gone and the window is closing.
  bool closing_ = false;
};

// Template 200: the steps of one path; its list never keeps a selection.
class TimingPathDetailsDialog : public wxDialog {
public:
  TimingPathDetailsDialog(tw::Layout* layout, tw::SuperSink* path, wxWindow* parent);

private:
  void onExport(wxCommandEvent& event);
  tw::Layout* layout_;
  tw::SuperSink* path_;
};
