#include "mainfrm.h"

#include <wx/artprov.h>

#include "core/cmdline.h"
#include "foundation/tstring.h"
#include "script/scrsess.h"
#include "tipdlg.h"
#include "toolapp.h"

namespace {

// The toolkit takes menu ids below 0x7fff: the command ids from 0x8000 on move to 20000 on.
constexpr int commandId(int id) { return id >= 0x8000 ? id - 0x8000 + 20000 : id; }
constexpr int kIdViewCommandLine = commandId(32842);
constexpr int kIdTipOfTheDay = 179;
constexpr int kIdCommandLine = 280;
// Before an append, a log over this many characters drops its first half.
constexpr long kSessionLogLimit = 16384;

}  // namespace

CMainFrame::CMainFrame()
    : wxMDIParentFrame(nullptr, wxID_ANY, "Quillon Series Nine", wxDefaultPosition,
                       wxSize(900, 640)) {
  auto* file = new wxMenu;
  file->Append(wxID_OPEN, "&Open...\tCtrl+O");
  file->AppendSeparator();
  file->Append(wxID_EXIT, "E&xit");
  auto* view = new wxMenu;
  view->AppendCheckItem(kIdViewCommandLine, "&Command Line", "Show or hide the command line");
  auto* help = new wxMenu;
  help->Append(kIdTipOfTheDay, "Ti&p of the Day...");
  help->AppendSeparator();
  help->Append(wxID_ABOUT, "&About...");
  auto* bar = new wxMenuBar;
  bar->Append(file, "&File");
  bar->Append(view, "&View");
  bar->Append(help, "&Help");
  SetMenuBar(bar);

  wxToolBar* tools = CreateToolBar(wxTB_HORIZONTAL | wxTB_FLAT);
  tools->AddTool(wxID_OPEN, "Open", wxArtProvider::GetBitmap(wxART_FILE_OPEN, wxART_TOOLBAR),
                 "Open");
  tools->AddTool(wxID_ABOUT, "About", wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_TOOLBAR),
                 "About");
  tools->Realize();
  CreateStatusBar(4);

  // The command line: hidden until its View command shows it.
  commandLine_ = new wxTextCtrl(this, kIdCommandLine, "", wxDefaultPosition, wxSize(-1, 28),
                                wxTE_MULTILINE);
  commandLine_->Hide();
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(GetClientWindow(), 1, wxEXPAND);
  sizer->Add(commandLine_, 0, wxEXPAND);
  SetSizer(sizer);

  Bind(wxEVT_TEXT, &CMainFrame::onCommandLineChange, this, kIdCommandLine);
  Bind(wxEVT_MENU, &CMainFrame::onViewCommandLine, this, kIdViewCommandLine);
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Check(commandLine_->IsShown()); },
       kIdViewCommandLine);
  Bind(wxEVT_MENU, [](wxCommandEvent&) { wxGetApp().onFileOpen(); }, wxID_OPEN);
  Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& e) { e.Enable(!wxGetApp().designLoaded()); },
       wxID_OPEN);
  Bind(wxEVT_MENU, [](wxCommandEvent&) { wxGetApp().onAbout(); }, wxID_ABOUT);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { Close(); }, wxID_EXIT);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { showTipOfTheDay(this); }, kIdTipOfTheDay);
}

void CMainFrame::setStatusText(const wxString& text) {
  SetStatusText(text, 0);
  Update();
}

void CMainFrame::onViewCommandLine(wxCommandEvent&) {
  commandLine_->Show(!commandLine_->IsShown());
  Layout();
}

void CMainFrame::onCommandLineChange(wxCommandEvent&) {
  if (emptying_) return;
  const std::string text = commandLine_->GetValue().utf8_string();
  const std::optional<std::string> statement = tw::ui::commandLineStatement(text);
  if (!statement) return;
  emptying_ = true;
  commandLine_->ChangeValue("");
  emptying_ = false;
  tw::runScriptText(tw::String(statement->c_str()));
}

SessionLogFrame::SessionLogFrame(wxMDIParentFrame* parent)
    : wxMDIChildFrame(parent, wxID_ANY, "Session Log") {
  text_ = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                         wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP);
  // The log stays open for the whole run.
  Bind(wxEVT_CLOSE_WINDOW, [](wxCloseEvent& e) {
    if (e.CanVeto()) e.Veto();
    else e.Skip();
  });
}

SessionLogFrame::~SessionLogFrame() { wxGetApp().sessionLogClosed(); }

void SessionLogFrame::append(const std::string& line) {
  const long length = text_->GetLastPosition();
  if (length > kSessionLogLimit) text_->Remove(0, length / 2);
  text_->AppendText(wxString::FromUTF8(line) + "\n");
}
