#pragma once
// The application object: start-up, the Session Log window, the window services the engine
// and the frame call, and the application-wide commands.

#include <wx/wx.h>

#include <memory>
#include <string>

#include "core/cmdline.h"
#include "core/docwin.h"
#include "core/reports.h"
#include "core/winprobe.h"
#include "wxserv.h"

namespace tw {
class EditSession;
class EditorApplication;
}

class CMainFrame;
class DesignFrame;
class SessionLogFrame;

class ToolApp : public wxApp {
public:
  ToolApp();
  ~ToolApp() override;
  bool OnInit() override;
  int OnExit() override;
  // Every key and mouse press passes the splash window first.
  int FilterEvent(wxEvent& event) override;

  void setStatusText(const wxString& text);
  void showSessionLogWindow();
  void appendSessionLog(const std::string& line);
  void sessionLogClosed() { log_ = nullptr; }

  tw::ui::HelpService& help() { return help_; }
  tw::ui::FileChooser& fileChooser() { return files_; }
  tw::ui::WxProgress& progress() { return progress_; }
  CMainFrame* mainFrame() const { return frame_; }
  SessionLogFrame* sessionLog() const { return log_; }
  bool designLoaded() const;
  tw::ui::RecentFiles& recentFiles() { return recent_; }
  tw::ui::ScriptOutputWindows& scriptWindows() { return scripts_; }
  DesignFrame* designWindow() const { return design_; }

  // Opens a file by its kind: a script in a new Script window, a netlist or a design
  // through the session, then the design's window; a file that opened joins the recent
  // files. False when it did not open.
  bool openDocument(const std::string& path);
  void openRecentFile(int index);
  // Saves and closes the open design; false, the design kept, when that failed.
  bool closeDesign();
  void designWindowClosed(DesignFrame* frame);
  void clearScriptSession();
  // The design's window follows the session: made when a design is open and it is missing,
  // closed when the design is gone, its title the current layout's.
  void syncDesignWindow();
  // The design's window asks to close: saves and closes the design, the window left alone
  // meanwhile; false, the design kept, when that failed.
  bool closeDesignFromWindow();

  void onFileOpen();
  void onAbout();
  // View / Cross Probe: the options dialog, then the connection to the chosen tool.
  void onCrossProbe();
  // Select Part: the dialog; on OK the editors and design views are refreshed.
  void onSelectPart();
  // The desktop's probe hook: the cross-probe kind and the schematic editor's connection.
  tw::ui::CrossProbe& crossProbe() { return probe_; }

private:
  tw::ui::CommandLineOptions options_;
  tw::ui::WxHelpService help_;
  tw::ui::WxFileChooser files_;
  tw::ui::WxMessageBoxes boxes_{help_};
  tw::ui::WxProgress progress_;
  std::unique_ptr<tw::ui::ReportDisplay> reports_;
  tw::ui::CrossProbe probe_;
  std::unique_ptr<tw::EditSession> session_;
  std::unique_ptr<tw::EditorApplication> hooks_;
  tw::ui::RecentFiles recent_;
  tw::ui::ScriptOutputWindows scripts_;
  CMainFrame* frame_ = nullptr;
  DesignFrame* design_ = nullptr;
  bool designClosing_ = false;
  SessionLogFrame* log_ = nullptr;
  FILE* cout_ = nullptr;
  FILE* cerr_ = nullptr;
};

wxDECLARE_APP(ToolApp);
