#pragma once
// The main frame: menu, toolbar, status bar, accelerators and the hidden command-line bar;
// the Session Log and Script windows inside it (the design windows are the document's).

#include <wx/wx.h>

#include <set>
#include <string>
#include <vector>

// The toolkit's id of a program command: the shared commands take the toolkit's stock ids,
// the others from 0x8000 on move into the toolkit's menu range.
int toolkitId(int command);

// The size a child window's one window is made at: the area the child windows share. Made at
// the toolkit's small default size, it would show at that size until the child window's first
// size event fits it, with less room than its scroll bars need.
wxSize childContentSize(wxWindow* frame);

// Whether the command is on where it would run: the update handlers that grey its menu item
// and its toolbar button answer, asked from `window` up (in the main frame, the active child
// window's first). A command nobody greys is on.
bool commandEnabledAt(wxWindow* window, int id);

class CMainFrame : public wxMDIParentFrame {
public:
  CMainFrame();
  void setStatusText(const wxString& text);
  wxTextCtrl* commandLine() const { return commandLine_; }
  // The bar holding the command line and its label.
  wxWindow* commandLineBar() const { return commandLineBar_; }
  // Puts "Ti&p of the Day..." and a separator on top of the Help menu, once.
  void addTipMenuItem();
  // The File menu's recent-file entries after a change of the list.
  void refreshRecentFiles();

protected:
  // A menu's or a tool's prompt taken down leaves the message pane idle.
  void DoGiveHelp(const wxString& text, bool show) override;
  // A command that is greyed does nothing, however it was sent: an accelerator key, a menu
  // item or a button clicked before the update greyed it.
  bool TryBefore(wxEvent& event) override;

private:
  // The CAP, NUM and SCRL panes show which lock keys are on.
  void updateKeyIndicators();
  void onCommandLineChange(wxCommandEvent& event);
  void onCommandLineEnter(wxCommandEvent& event);
  // Runs the statement the command line's text (with any line break ending it) asks for,
  // emptying the line; nothing while no line break ends a statement.
  void runCommandLineText(const std::string& text);
  // Runs a typed line (its text and the ending tab) as script text.
  void runTypedLine(const std::string& statement);
  void onDropFiles(wxDropFilesEvent& event);
  void onViewCommandLine(wxCommandEvent& event);
  void onHelp(wxCommandEvent& event);
  void onEditCommand(wxCommandEvent& event);
  // The text Copy, Cut and Paste act on: the focused text field of the main window, else the
  // active Session Log's; null when there is none.
  wxTextCtrl* editTarget() const;

  wxMenu* fileMenu_ = nullptr;
  wxPanel* commandLineBar_ = nullptr;
  wxTextCtrl* commandLine_ = nullptr;
  bool emptying_ = false;
  // The keyboard indicators behind the CAP, NUM and SCRL panes.
  std::vector<int> keyIndicatorNumbers_;
  // The menus shown, from the toolkit's report of their opening to that of their closing.
  std::set<const wxMenu*> shownMenus_;
};

// The Session Log: one window, refusing to close, holding the reports' lines.
class SessionLogFrame : public wxMDIChildFrame {
public:
  explicit SessionLogFrame(wxMDIParentFrame* parent);
  ~SessionLogFrame() override;
  void append(const std::string& line);
  wxString text() const { return text_->GetValue(); }
  wxTextCtrl* edit() const { return text_; }
  // The help topic of the caret line (0: the general help).
  int helpTopic() const;

private:
  wxTextCtrl* text_ = nullptr;
};

// A Script window: runs its script when opened and shows the script output while it is the
// newest Script window open.
class ScriptFrame : public wxMDIChildFrame {
public:
  ScriptFrame(wxMDIParentFrame* parent, const wxString& path);
  ~ScriptFrame() override;
  void appendOutput(const wxString& text, bool lineBreak);
  wxString text() const { return text_->GetValue(); }

private:
  wxTextCtrl* text_ = nullptr;
};
