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
#include "wdesign.h"
#include "wxserv.h"

namespace tw {
class EditSession;
class EditorApplication;
}

class CMainFrame;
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
  // The open design's document and its design window; null when no design is open.
  DesignDocument* document() const { return document_.get(); }
  DesignFrame* designWindow() const { return document_ ? document_->designFrame() : nullptr; }

  // Opens a file by its kind: a script in a new Script window, a netlist or a design as
  // a design document. The path goes to the session as it is, which refuses a design while
  // one is open and leaves that one as it was. A file that opened joins the recent files
  // with its full path. False when it did not open.
  bool openDocument(const std::string& path);
  void openRecentFile(int index);
  // Asks the open design's document to save and closes it with its windows; false, the
  // design kept, when the user cancelled.
  bool closeDesign();
  // The document ended (its design window went); it is deleted once the current event is
  // done.
  void documentClosed(DesignDocument* document);
  void clearScriptSession();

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
  std::unique_ptr<DesignDocument> document_;
  std::unique_ptr<DesignDocument> closedDocument_;
  SessionLogFrame* log_ = nullptr;
  FILE* cout_ = nullptr;
  FILE* cerr_ = nullptr;
};

wxDECLARE_APP(ToolApp);
