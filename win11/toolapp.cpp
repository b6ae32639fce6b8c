#include "toolapp.h"

#include <cstdio>
#include <clocale>
#include <filesystem>
#include <vector>

#include "foundation/msgids.h"
#include "foundation/profile.h"
#include "foundation/util.h"
#include "mainfrm.h"
#include "script/journal.h"
#include "session/edsess.h"
#include "tipdlg.h"

wxIMPLEMENT_APP_NO_MAIN(ToolApp);

namespace {

// A relative [Log Files] name is taken in the settings file's directory.
std::string besideSettings(const std::string& name) {
  const std::filesystem::path path(name);
  if (path.is_absolute()) return name;
  return (std::filesystem::path(tw::profileFileName().c_str()).parent_path() / path).string();
}

// Attaches standard output or error to the named file; false (and the stream unchanged) when
// the file cannot be written.
bool redirectStream(const char* key, const char* defaultName, FILE* stream) {
  const std::string path = besideSettings(tw::profileString("Log Files", key, defaultName).c_str());
  if (std::filesystem::is_directory(path)) return false;
  FILE* probe = std::fopen(path.c_str(), "w");
  if (!probe) return false;
  std::fclose(probe);
  return std::freopen(path.c_str(), "w", stream) != nullptr;
}

}  // namespace

ToolApp::ToolApp() = default;
ToolApp::~ToolApp() = default;

bool ToolApp::OnInit() {
  // GTK takes the locale from the environment; numbers in files stay in the batch's form.
  std::setlocale(LC_NUMERIC, "C");

  std::vector<std::string> owned;
  for (int i = 0; i < argc; ++i) owned.push_back(argv[i].utf8_string());
  std::vector<const char*> args;
  for (const std::string& a : owned) args.push_back(a.c_str());
  options_ = tw::ui::parseCommandLine(tw::ui::joinArguments(argc, args.data()));

  tw::installOutOfMemoryHandler();
  tw::setEditSession(nullptr);

  frame_ = new CMainFrame;
  SetTopWindow(frame_);
  if (options_.minimized) frame_->Iconize(true);
  frame_->Show(true);

  showSessionLogWindow();
  reports_ = std::make_unique<tw::ui::ReportDisplay>(
      boxes_, [this](const std::string& line) { appendSessionLog(line); });
  reports_->install();

  bool failed = false;
  if (tw::profileMarkerValid()) {
    failed = !tw::setProfileString("Data", "Chk", tw::kProfileCheckValue);
  } else {
    failed = true;
  }
  if (redirectStream("CoutStream", "cout.txt", stdout)) {
    std::printf("%s %s\n", tw::buildVersion(), tw::buildNumber());
    std::fflush(stdout);
  } else {
    failed = true;
  }
  if (!redirectStream("CerrStream", "cerr.txt", stderr)) failed = true;

  session_ = std::make_unique<tw::EditSession>();
  tw::setEditSession(session_.get());

  const tw::String journal =
      options_.journalGiven
          ? tw::String(options_.journalPath.c_str())
          : tw::String(besideSettings(tw::profileString("Log Files", "Log", "session.log").c_str())
                           .c_str());
  tw::setJournalFileName(journal);
  if (options_.journalGiven || tw::profileInt("Log Files", "Logging", 1) == 1) {
    if (!tw::openJournal()) {
      tw::reportMessage(tw::Severity::Info, tw::MessageModule::System, tw::String("Log File"),
                        tw::kMsgCannotOpenFile, journal);
    }
  } else {
    tw::closeJournal();
  }

  tw::reportMessage(tw::Severity::Info, tw::MessageModule::System, tw::String("Log"),
                    tw::kMsgText, tw::buildVersion());
  tw::reportMessage(tw::Severity::Info, tw::MessageModule::System, tw::String("Log"),
                    tw::kMsgText,
                    "For help on Session Log messages, click on message and press F1");

  if (failed) {
    tw::reportMessage(tw::Severity::Error, tw::MessageModule::System, tw::String("tarnwell.ini"),
                      tw::kMsgIniFileInvalid);
    return false;
  }

  tw::messenger().abortCheck = [this] { return tw::ui::checkUserAbort(progress_); };
  tw::setProgressDisplay(&progress_);

  if (options_.fileGiven) session_->openFile(tw::String(options_.filePath.c_str()));
  else showTipAtStartup(frame_);
  return true;
}

int ToolApp::OnExit() {
  tw::setProgressDisplay(nullptr);
  tw::resetMessenger();
  tw::closeJournal();
  tw::setEditSession(nullptr);
  session_.reset();
  return wxApp::OnExit();
}

bool ToolApp::designLoaded() const { return session_ && session_->design() != nullptr; }

void ToolApp::setStatusText(const wxString& text) {
  if (frame_) frame_->setStatusText(text);
}

void ToolApp::showSessionLogWindow() {
  if (log_) {
    if (log_->IsIconized()) log_->Restore();
    log_->Activate();
    return;
  }
  log_ = new SessionLogFrame(frame_);
  log_->Show();
}

void ToolApp::appendSessionLog(const std::string& line) {
  if (log_) log_->append(line);
}

void ToolApp::onFileOpen() {
  tw::ui::OpenFileRequest request;
  request.title = "File Open";
  request.filter =
      "Designs (*.edn;*.des)|*.edn;*.des|Viewlogic EDIF (*.edn)|*.edn|Sarnac2 Files (*.des)|"
      "*.des|||";
  request.defaultExtension = "edn";
  if (std::optional<std::string> path = files_.chooseOpenFile(request)) {
    session_->openFile(tw::String(path->c_str()));
  }
}

void ToolApp::onAbout() {
  wxMessageBox(wxString("Quillon Series Nine\n") + tw::buildVersion(),
               "About Quillon Series Nine", wxOK | wxICON_INFORMATION, frame_);
}
