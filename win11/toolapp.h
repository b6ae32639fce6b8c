#pragma once
// The application object: start-up, the Session Log window, the window services the engine
// and the frame call, and the application-wide commands.

#include <wx/wx.h>

#include <memory>
#include <string>

#include "core/cmdline.h"
#include "core/reports.h"
#include "wxserv.h"

namespace tw {
class EditSession;
}

class CMainFrame;
class SessionLogFrame;

class ToolApp : public wxApp {
public:
  ToolApp();
  ~ToolApp() override;
  bool OnInit() override;
  int OnExit() override;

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

  void onFileOpen();
  void onAbout();

private:
  tw::ui::CommandLineOptions options_;
  tw::ui::WxHelpService help_;
  tw::ui::WxFileChooser files_;
  tw::ui::WxMessageBoxes boxes_{help_};
  tw::ui::WxProgress progress_;
  std::unique_ptr<tw::ui::ReportDisplay> reports_;
  std::unique_ptr<tw::EditSession> session_;
  CMainFrame* frame_ = nullptr;
  SessionLogFrame* log_ = nullptr;
  FILE* cout_ = nullptr;
  FILE* cerr_ = nullptr;
};

wxDECLARE_APP(ToolApp);
