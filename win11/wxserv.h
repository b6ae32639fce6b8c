#pragma once
// The toolkit's forms of the desktop program's services: help, file and colour choosers,
// the report and question boxes, and the progress dialog that is the engine's progress
// display.

#include <wx/wx.h>

#include <chrono>

#include "core/services.h"
#include "foundation/progress.h"

namespace tw::ui {

// A text of the message table (window, menu and template texts join it by their ids).
wxString uiText(int id);

// No help file ships with the program: every topic is reported as not available.
class WxHelpService : public HelpService {
public:
  bool showTopic(int topic) override { return false; }
};

class WxFileChooser : public FileChooser {
public:
  std::optional<std::string> chooseOpenFile(const OpenFileRequest& request) override;
};

class WxColourPicker : public ColourPicker {
public:
  std::optional<Colour> chooseColour(Colour initial, const std::string& title = "") override;
};

class WxMessageBoxes : public MessageBoxService {
public:
  explicit WxMessageBoxes(HelpService& help) : help_(help) {}
  bool showReport(const std::string& text, ReportIcon icon, int helpTopic) override;
  int askQuestion(const std::string& text, int helpTopic) override;

private:
  HelpService& help_;
};

// The modeless progress dialog: four text lines, a bar, and Stop; Escape and the close box
// cancel. While it is open the other windows are disabled.
class ProgressDialog : public wxDialog {
public:
  explicit ProgressDialog(bool showBar);
  void setLine(int line, const wxString& text);
  void setRange(int low, int high);
  void setPosition(int position);
  // Lets the dialog handle its pending events, at most every 30 ms.
  void pumpMessages();
  bool stopRequested() const { return stop_; }
  bool cancelRequested() const { return cancel_; }

private:
  wxStaticText* lines_[4] = {};
  wxGauge* gauge_ = nullptr;
  long long low_ = 0;
  long long high_ = 100;
  bool stop_ = false;
  bool cancel_ = false;
  std::chrono::steady_clock::time_point lastPump_{};
};

// The engine's progress display: the dialog while one is open, else line 3 in the status bar.
class WxProgress : public ProgressDisplay {
public:
  void begin(bool showBar) override;
  void end() override;
  void showText(const String& text, int line) override;
  void setRange(int low, int high) override;
  void setPosition(int position) override;
  ProgressDialog* dialog() const { return dialog_; }

private:
  ProgressDialog* dialog_ = nullptr;
  wxWindowDisabler* disabler_ = nullptr;
};

// The Messenger's abort check: 1 stop, 2 cancel, 0 go on.
int checkUserAbort(WxProgress& progress);

}  // namespace tw::ui
