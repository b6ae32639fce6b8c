#pragma once
// The main frame: menu, toolbar, status bar, accelerators and the hidden command-line bar.

#include <wx/wx.h>

class CMainFrame : public wxMDIParentFrame {
public:
  CMainFrame();
  void setStatusText(const wxString& text);
  wxTextCtrl* commandLine() const { return commandLine_; }

private:
  void onCommandLineChange(wxCommandEvent& event);
  void onViewCommandLine(wxCommandEvent& event);

  wxTextCtrl* commandLine_ = nullptr;
  bool emptying_ = false;
};

// The Session Log: one window, refusing to close, holding the reports' lines.
class SessionLogFrame : public wxMDIChildFrame {
public:
  explicit SessionLogFrame(wxMDIParentFrame* parent);
  ~SessionLogFrame() override;
  void append(const std::string& line);
  wxString text() const { return text_->GetValue(); }

private:
  wxTextCtrl* text_ = nullptr;
};
