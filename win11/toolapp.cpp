#include "toolapp.h"

#include <wx/artprov.h>

#include <cstdio>
#include <clocale>
#include <filesystem>
#include <vector>

#include "cdialogs.h"
#include "draw/drawmgr.h"
#include "foundation/msgids.h"
#include "foundation/profile.h"
#include "foundation/util.h"
#include "ldialogs.h"
#include "mainfrm.h"
#include "core/frametab.h"
#include "cmdtable.h"
#include "editview.h"
#include "design/phlay.h"
#include "script/scrsess.h"
#include "session/edhooks.h"
#include "session/edsess.h"
#include "session/journal.h"
#include "splash.h"
#include "tipdlg.h"

// The program's entry and the tests make the application object themselves (no static
// initialiser in this library, whose object files the linker takes only when referenced).
ToolApp& wxGetApp() { return *static_cast<ToolApp*>(wxApp::GetInstance()); }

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

// The window services the edit session calls back into: the open design is held by its
// document, which opens, asks to save and closes it; the design's views, editors and tool
// windows are the document's.
class DesktopApplication : public tw::EditorApplication {
public:
  bool hasDocuments() const override { return true; }
  bool openDocument(const tw::String& path) override {
    return wxGetApp().openDocument(path.c_str());
  }
  bool closeAllDocuments() override { return wxGetApp().closeDesign(); }
  bool openEditorWindow(tw::Layout* layout) override {
    DesignDocument* document = wxGetApp().document();
    if (!document) return false;
    document->setCurrentLayout(layout);
    document->createEditorView();
    return true;
  }
  void closeEditorWindow(tw::Layout* layout) override {
    if (DesignDocument* document = wxGetApp().document()) {
      if (wxMDIChildFrame* editor = document->editorOf(layout)) editor->Close();
    }
  }
  void closeToolWindows() override {
    if (DesignDocument* document = wxGetApp().document()) document->closeToolWindows();
  }
  void updateDesignViews() override {
    if (DesignDocument* document = wxGetApp().document()) document->updateViews();
  }
  void invalidateDesignViews() override {
    if (DesignDocument* document = wxGetApp().document()) document->invalidateViews();
  }
  // Nested requests: the busy cursor shows while the session's count is above 0.
  void showWaitCursor(bool on) override {
    tw::CommandSession* session = tw::getEditSession();
    const auto* edit = dynamic_cast<tw::EditSession*>(session);
    if (on && !busy_) {
      wxBeginBusyCursor();
      busy_ = true;
    } else if (!on && busy_ && (!edit || edit->waitCount() == 0)) {
      wxEndBusyCursor();
      busy_ = false;
    }
  }
  void postCloseRequest() override {
    if (CMainFrame* frame = wxGetApp().mainFrame()) frame->CallAfter([frame] { frame->Close(); });
  }
  std::optional<bool> selectPart(tw::String& part) override {
    return runSelectPartDialog(wxGetApp().mainFrame(), part);
  }
  std::optional<bool> confirmImportChoices(tw::PtrList& entries) override {
    return runImportChoices(wxGetApp().mainFrame(), entries);
  }
  ~DesktopApplication() override {
    if (busy_) wxEndBusyCursor();
  }

private:
  bool busy_ = false;
};

}  // namespace

ToolApp::ToolApp() = default;
ToolApp::~ToolApp() = default;

bool ToolApp::OnInit() {
  SetAppDisplayName(tw::ui::uiText(tw::kMsgApplicationTitle));
  // GTK takes the locale from the environment; numbers in files stay in the batch's form.
  std::setlocale(LC_NUMERIC, "C");

  // Each argument whole: a path the shell or a file manager passed may hold blanks.
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(argv[i].utf8_string());
  options_ = tw::ui::parseCommandLine(arguments);

  SplashWindow::enable(!options_.fileGiven);

  tw::installOutOfMemoryHandler();
  tw::setEditSession(nullptr);
  recent_.load();

  frame_ = new CMainFrame;
  DesignDocument::bindApplicationCommands(frame_);
  // Closing the main window asks the open design's document first; Cancel keeps both.
  frame_->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
    if (e.CanVeto() && !closeDesign()) {
      e.Veto();
      return;
    }
    e.Skip();
  });
  SetTopWindow(frame_);
  SplashWindow::showSplashScreen(frame_);
  if (options_.minimized) frame_->Iconize(true);
  frame_->Show(true);

  showSessionLogWindow();
  reports_ = std::make_unique<tw::ui::ReportDisplay>(
      boxes_, [this](const std::string& line) { appendSessionLog(line); },
      [this] {
        if (session_) session_->restoreWaitCursor();
      });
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
  hooks_ = std::make_unique<DesktopApplication>();
  session_->setApplication(hooks_.get());
  session_->setProbe(&probe_);
  session_->setEditorZoom(&windowEditorZoom());
  installOptionalCommands();
  tw::setEditSession(session_.get());
  // Every cross-probe of a selection change also tells the open document's palette.
  tw::editorServices().probeSchematic = [base = tw::editorServices().probeSchematic,
                                         this](int code, tw::Thing* item) {
    if (document_) document_->syncPaletteSelection(code, item);
    if (base) base(code, item);
  };

  const tw::String journal =
      options_.journalGiven
          ? tw::String(options_.journalPath.c_str())
          : tw::String(besideSettings(tw::profileString("Log Files", "Log", "session.log").c_str())
                           .c_str());
  tw::setJournalFileName(journal);
  if (options_.journalGiven || tw::profileInt("Log Files", "Logging", 1) == 1) {
    // openJournal says why it refused or failed; only an empty name it passes over unsaid.
    if (!tw::openJournal() && journal.isEmpty()) {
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
  tw::setScriptOutputSink([this](int, const tw::String& text, bool lineBreak) {
    if (const void* target = scripts_.target()) {
      static_cast<ScriptFrame*>(const_cast<void*>(target))
          ->appendOutput(wxString::FromUTF8(text.c_str()), lineBreak);
    }
  });

  if (options_.fileGiven) openDocument(options_.filePath);
  else showTipAtStartup(frame_);
  return true;
}

int ToolApp::FilterEvent(wxEvent& event) {
  SplashWindow::preTranslateAppMessage(event);
  return Event_Skip;
}

int ToolApp::OnExit() {
  tw::setScriptOutputSink({});
  tw::setProgressDisplay(nullptr);
  tw::resetMessenger();
  tw::closeJournal();
  // The document's windows go while the session still holds the design.
  document_.reset();
  closedDocument_.reset();
  tw::setEditSession(nullptr);
  if (session_) {
    session_->setApplication(nullptr);
    session_->setProbe(nullptr);
    session_->setEditorZoom(nullptr);
  }
  session_.reset();
  hooks_.reset();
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
  if (std::optional<std::string> path = files_.chooseOpenFile(request)) openDocument(*path);
}

bool ToolApp::openDocument(const std::string& path) {
  // Taken before the open, which runs in the file's directory.
  const std::string fullPath = tw::ui::absoluteFilePath(path);
  bool opened = false;
  if (tw::ui::documentKindOf(path) == tw::ui::DocumentKind::Script) {
    auto* window = new ScriptFrame(frame_, wxString::FromUTF8(path));
    window->Show();
    opened = session_->tw::CommandSession::openFile(tw::String(path.c_str()));
  } else {
    // A document left without a design goes first, with its windows.
    if (document_ && !designLoaded()) document_->closeDocument();
    // The path goes to the session as it is: with a design open it refuses (one design at a
    // time), and the open design stays as it was, asked nothing.
    auto document = std::make_unique<DesignDocument>(frame_);
    document->editorOpener = openDesignEditor;
    if (document->open(path)) {
      document_ = std::move(document);
      opened = true;
    }
  }
  if (opened) {
    recent_.add(fullPath);
    frame_->refreshRecentFiles();
  }
  return opened;
}

void ToolApp::openRecentFile(int index) {
  const std::vector<std::string>& files = recent_.files();
  if (index < 0 || static_cast<std::size_t>(index) >= files.size()) return;
  const std::string path = files[static_cast<std::size_t>(index)];
  // The session reports why an entry did not open; one whose file is gone leaves the list.
  if (openDocument(path) || std::filesystem::exists(path)) return;
  recent_.remove(static_cast<std::size_t>(index));
  frame_->refreshRecentFiles();
}

bool ToolApp::closeDesign() {
  if (!document_) return !session_ || session_->tw::CommandSession::closeDesign();
  DesignDocument* document = document_.get();
  if (!document->saveModified()) return false;
  document->closeDocument();
  return true;
}

void ToolApp::documentClosed(DesignDocument* document) {
  // The document may still be on the stack: it goes at the next close or at exit.
  if (document_.get() == document) closedDocument_ = std::move(document_);
}

void ToolApp::clearScriptSession() {
  if (session_) session_->clearScriptSession();
}

void ToolApp::onAbout() {
  wxDialog about(frame_, 100, "About " + tw::ui::uiText(tw::kMsgMainFrameTitle));
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticBitmap(&about, wxID_ANY,
                              wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_MESSAGE_BOX)),
           0, wxALL, 10);
  auto* texts = new wxBoxSizer(wxVERTICAL);
  texts->Add(new wxStaticText(&about, wxID_ANY, tw::ui::uiText(tw::kMsgMainFrameTitle)), 0,
             wxBOTTOM, 4);
  texts->Add(new wxStaticText(&about, 268, tw::buildVersion()), 0);
  row->Add(texts, 1, wxALL, 10);
  top->Add(row, 1, wxEXPAND);
  top->Add(about.CreateButtonSizer(wxOK), 0, wxALL | wxALIGN_CENTER, 8);
  about.SetSizerAndFit(top);
  about.CentreOnParent();
  about.ShowModal();
}

void ToolApp::onCrossProbe() {
  if (runCrossProbeOptionsDialog(frame_, probe_)) probe_.connect();
}

void ToolApp::onSelectPart() {
  tw::String part;
  if (runSelectPartDialog(frame_, part) && session_) session_->refreshViews();
}
