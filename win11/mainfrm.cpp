#include "mainfrm.h"

#include <wx/artprov.h>
#include <wx/filename.h>

#include <map>
#include <utility>
#include <vector>

#include "bwdialogs.h"
#include "core/cmdline.h"
#include "core/docwin.h"
#include "core/frametab.h"
#include "editview.h"
#include "foundation/msgids.h"
#include "foundation/tstring.h"
#include "foundation/util.h"
#include "script/scrsess.h"
#include "tipdlg.h"
#include "toolapp.h"

namespace {

using namespace tw::ui;

constexpr int kIdCommandLine = 280;
constexpr int kIdCommandLineBar = 173;
// Before an append, a log over this many characters drops its first half.
constexpr long kSessionLogLimit = 16384;

// The status bar's indicator panes after the message pane: the text a pane shows while its
// lock key is on, and the keyboard indicator that tells it.
struct KeyIndicator {
  const char* text;
  const char* indicator;
};
constexpr KeyIndicator kKeyIndicators[] = {
    {"CAP", "Caps Lock"}, {"NUM", "Num Lock"}, {"SCRL", "Scroll Lock"}};

// The keyboard indicators' numbers in the order of kKeyIndicators (-1: the keyboard has none
// of that name).
std::vector<int> keyIndicatorNumbers();
// Bit i set: the lock key of kKeyIndicators[i] is on.
unsigned litKeyIndicators(const std::vector<int>& numbers);

// A toolbar picture: the toolkit's own where it has one, else the command's initials.
wxBitmap toolBitmap(int command, const char* tooltip) {
  const std::map<int, wxArtID> art = {
      {kCmdOpen, wxART_FILE_OPEN}, {kCmdSave, wxART_FILE_SAVE}, {kCmdPrint, wxART_PRINT},
      {kCmdAbout, wxART_INFORMATION}, {kCmdContextHelp, wxART_HELP}, {32794, wxART_PLUS},
      {32795, wxART_MINUS}};
  if (const auto found = art.find(command); found != art.end()) {
    return wxArtProvider::GetBitmap(found->second, wxART_TOOLBAR, wxSize(16, 16));
  }
  wxString initials;
  for (const wxString& word : wxSplit(tooltip, ' ')) {
    if (!word.empty() && initials.length() < 2) initials += word[0];
  }
  wxBitmap bitmap(16, 16);
  wxMemoryDC dc(bitmap);
  dc.SetBackground(*wxLIGHT_GREY_BRUSH);
  dc.Clear();
  dc.SetFont(wxFont(wxFontInfo(7).Bold()));
  dc.SetTextForeground(*wxBLACK);
  const wxSize size = dc.GetTextExtent(initials);
  dc.DrawText(initials, (16 - size.x) / 2, (16 - size.y) / 2);
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}

// A File menu's recent-file entries, after "Convert ADH File..." and its separator; a menu
// without that item is left alone.
void fillRecentFiles(wxMenu* menu) {
  size_t at = 0;
  if (menu == nullptr || menu->FindChildItem(toolkitId(kCmdConvertAdh), &at) == nullptr) return;
  for (int id = wxID_FILE1; id <= wxID_FILE9; ++id) {
    if (menu->FindItem(id)) menu->Destroy(id);
  }
  at += 2;
  const std::vector<std::string>& files = wxGetApp().recentFiles().files();
  if (files.empty()) {
    menu->Insert(at, wxID_FILE1, "Recent File");
    return;
  }
  for (size_t i = 0; i < files.size(); ++i) {
    wxString label = wxString::FromUTF8(files[i]);
    label.Replace("&", "&&");
    menu->Insert(at + i, wxID_FILE1 + static_cast<int>(i),
                 wxString::Format("&%zu %s", i + 1, label));
  }
}

int keyCode(const Accelerator& a) {
  switch (a.key) {
    case AccelKey::Letter: return a.letter;
    case AccelKey::Insert: return WXK_INSERT;
    case AccelKey::F1: return WXK_F1;
    case AccelKey::F5: return WXK_F5;
    case AccelKey::F6: return WXK_F6;
    case AccelKey::Home: return WXK_HOME;
    case AccelKey::End: return WXK_END;
    case AccelKey::PageUp: return WXK_PAGEUP;
    case AccelKey::PageDown: return WXK_PAGEDOWN;
    case AccelKey::Left: return WXK_LEFT;
    case AccelKey::Right: return WXK_RIGHT;
    case AccelKey::Up: return WXK_UP;
    case AccelKey::Down: return WXK_DOWN;
    case AccelKey::Escape: return WXK_ESCAPE;
  }
  return 0;
}

}  // namespace

int toolkitId(int command) {
  static const std::map<int, int> stock = {
      {kCmdNew, wxID_NEW},          {kCmdOpen, wxID_OPEN},
      {kCmdClose, wxID_CLOSE},      {kCmdSave, wxID_SAVE},
      {kCmdPrint, wxID_PRINT},      {kCmdCopy, wxID_COPY},
      {kCmdCut, wxID_CUT},          {kCmdPaste, wxID_PASTE},
      {kCmdUndo, wxID_UNDO},        {kCmdAbout, wxID_ABOUT},
      {kCmdExit, wxID_EXIT},        {kCmdHelpContents, wxID_HELP_CONTENTS},
      {kCmdHelpUsing, wxID_HELP_COMMANDS}, {kCmdContextHelp, wxID_CONTEXT_HELP},
      {kCmdHelp, wxID_HELP},        {kCmdNextPane, wxID_FORWARD},
      {kCmdPreviousPane, wxID_BACKWARD}, {kCmdRecentFile1, wxID_FILE1}};
  if (const auto found = stock.find(command); found != stock.end()) return found->second;
  // The one command numbered past the program's stretch ("SDF Timing...").
  if (command == 49462) return 28000;
  // The class library's own range (from 0xE000) and the program's (0x8000 to 0xDFFF) land
  // on two separate stretches below 0x7fff.
  if (command >= 0xE000) return command - 0xE000 + 16000;
  return command >= 0x8000 ? command - 0x8000 + 20000 : command;
}

bool commandEnabledAt(wxWindow* window, int id) {
  wxUpdateUIEvent update(id);
  update.SetEventObject(window);
  window->HandleWindowEvent(update);
  return !update.GetSetEnabled() || update.GetEnabled();
}

wxSize childContentSize(wxWindow* frame) {
  auto* main = dynamic_cast<wxMDIParentFrame*>(wxGetTopLevelParent(frame));
  const wxSize area = main ? main->GetClientWindow()->GetClientSize() : wxSize();
  // Before the main window has its size: any size its scroll bars fit in.
  return area.x > 100 && area.y > 100 ? area : wxSize(400, 300);
}

CMainFrame::CMainFrame()
    : wxMDIParentFrame(nullptr, wxID_ANY, uiText(tw::kMsgMainFrameTitle), wxDefaultPosition,
                       wxSize(900, 640)) {
  fileMenu_ = new wxMenu;
  fileMenu_->Append(wxID_OPEN, "&Open...\tCtrl+O");
  fileMenu_->AppendSeparator();
  fileMenu_->Append(toolkitId(kCmdConvertAdh), "Con&vert ADH File...");
  fileMenu_->AppendSeparator();
  fileMenu_->AppendSeparator();
  fileMenu_->Append(wxID_EXIT, "E&xit");
  auto* edit = new wxMenu;
  edit->Append(wxID_COPY, "&Copy\tCtrl+Insert");
  auto* view = new wxMenu;
  view->AppendCheckItem(toolkitId(kCmdViewToolbar), "&Toolbar", "Show or hide the toolbar");
  view->AppendCheckItem(toolkitId(kCmdViewStatusBar), "&Status Bar",
                        "Show or hide the status bar");
  view->AppendCheckItem(toolkitId(kCmdViewCommandLine), "&Command Line",
                        "Show or hide the command line");
  view->AppendSeparator();
  view->Append(toolkitId(kCmdCrossProbe), "Cross &Probe...");
  view->Append(toolkitId(kCmdSelectPart), "Select &Part...",
               "Selecte part, package, and speed grade");
  auto* help = new wxMenu;
  help->Append(wxID_HELP_CONTENTS, "&Contents");
  help->Append(wxID_HELP_COMMANDS, "&Using Help");
  help->AppendSeparator();
  help->Append(wxID_ABOUT, "&About...");
  auto* bar = new wxMenuBar;
  bar->Append(fileMenu_, "&File");
  bar->Append(edit, "&Edit");
  bar->Append(view, "&View");
  bar->Append(help, uiText(tw::kMsgHelpMenuTitle));
  SetMenuBar(bar);
  addTipMenuItem();
  refreshRecentFiles();

  wxToolBar* tools = CreateToolBar(wxTB_HORIZONTAL | wxTB_FLAT);
  for (const ToolbarButton& b : toolbarButtons()) {
    if (b.command == 0) tools->AddSeparator();
    else tools->AddTool(toolkitId(b.command), b.tooltip, toolBitmap(b.command, b.tooltip),
                        b.tooltip);
  }
  tools->Realize();
  // The message pane, then the lock keys' indicators.
  CreateStatusBar(1 + static_cast<int>(std::size(kKeyIndicators)));
  // Each indicator pane as wide as its text and a margin; the last one also leaves the
  // window's size grip its room.
  std::vector<int> widths{-1};
  for (const KeyIndicator& k : kKeyIndicators)
    widths.push_back(GetStatusBar()->GetTextExtent(k.text).x + 20);
  widths.back() += 20;
  GetStatusBar()->SetStatusWidths(static_cast<int>(widths.size()), widths.data());
  keyIndicatorNumbers_ = keyIndicatorNumbers();
  // The indicators follow the keys whenever the program has handled its events, a key
  // press in any of its windows included.
  Bind(wxEVT_IDLE, [this](wxIdleEvent& e) {
    updateKeyIndicators();
    e.Skip();
  });

  std::vector<wxAcceleratorEntry> keys;
  for (const Accelerator& a : frameAccelerators()) {
    int flags = wxACCEL_NORMAL;
    if (a.ctrl) flags |= wxACCEL_CTRL;
    if (a.shift) flags |= wxACCEL_SHIFT;
    keys.emplace_back(flags, keyCode(a), toolkitId(a.command));
  }
  SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(keys.size()), keys.data()));

  // The command-line bar, its label before the line: hidden until its View command shows it.
  // The line is a one-line field that scrolls sideways under a long statement: a text view
  // of one line's height wraps it instead and leaves its scroll bar no room. Enter ends the
  // line there as a typed line break would.
  commandLineBar_ = new wxPanel(this, kIdCommandLineBar);
  commandLine_ = new wxTextCtrl(commandLineBar_, kIdCommandLine, "", wxDefaultPosition,
                                wxDefaultSize, wxTE_PROCESS_ENTER);
  auto* barSizer = new wxBoxSizer(wxHORIZONTAL);
  barSizer->Add(new wxStaticText(commandLineBar_, wxID_ANY, "Command:"), 0,
                wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 6);
  barSizer->Add(commandLine_, 1, wxEXPAND | wxTOP | wxBOTTOM | wxRIGHT, 2);
  commandLineBar_->SetSizer(barSizer);
  commandLineBar_->Hide();
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(GetClientWindow(), 1, wxEXPAND);
  sizer->Add(commandLineBar_, 0, wxEXPAND);
  SetSizer(sizer);

  Bind(wxEVT_TEXT, &CMainFrame::onCommandLineChange, this, kIdCommandLine);
  Bind(wxEVT_TEXT_ENTER, &CMainFrame::onCommandLineEnter, this, kIdCommandLine);
  // Files dropped on the window open as File/Open opens them.
  DragAcceptFiles(true);
  Bind(wxEVT_DROP_FILES, &CMainFrame::onDropFiles, this);
  const int viewCommandLine = toolkitId(kCmdViewCommandLine);
  Bind(wxEVT_MENU, &CMainFrame::onViewCommandLine, this, viewCommandLine);
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Check(commandLineBar_->IsShown()); },
       viewCommandLine);
  // The View toggles of the toolbar and the status bar, checked while the bar shows.
  for (const auto& [command, bar] : {std::pair<int, wxWindow*>{kCmdViewToolbar, GetToolBar()},
                                     std::pair<int, wxWindow*>{kCmdViewStatusBar, GetStatusBar()}}) {
    Bind(wxEVT_MENU, [this, bar = bar](wxCommandEvent&) {
      bar->Show(!bar->IsShown());
      SendSizeEvent();
    }, toolkitId(command));
    Bind(wxEVT_UPDATE_UI, [bar = bar](wxUpdateUIEvent& e) { e.Check(bar->IsShown()); },
         toolkitId(command));
  }
  Bind(wxEVT_MENU, [](wxCommandEvent&) { wxGetApp().onFileOpen(); }, wxID_OPEN);
  Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& e) { e.Enable(!wxGetApp().designLoaded()); },
       wxID_OPEN);
  Bind(wxEVT_MENU, [](wxCommandEvent& e) { wxGetApp().openRecentFile(e.GetId() - wxID_FILE1); },
       wxID_FILE1, wxID_FILE9);
  // Offered whenever the list has entries; with a design open the session refuses another.
  Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& e) {
    e.Enable(!wxGetApp().recentFiles().files().empty());
  }, wxID_FILE1, wxID_FILE9);
  Bind(wxEVT_MENU, [](wxCommandEvent&) { wxGetApp().onAbout(); }, wxID_ABOUT);
  Bind(wxEVT_MENU, [](wxCommandEvent&) { wxGetApp().onCrossProbe(); }, toolkitId(kCmdCrossProbe));
  Bind(wxEVT_MENU, [](wxCommandEvent&) { wxGetApp().onSelectPart(); }, toolkitId(kCmdSelectPart));
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { Close(); }, wxID_EXIT);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { showTipOfTheDay(this); },
       toolkitId(kCmdTipOfTheDay));
  Bind(wxEVT_MENU, &CMainFrame::onHelp, this, wxID_HELP);
  Bind(wxEVT_MENU, [](wxCommandEvent&) { showHelpTopic(wxGetApp().help(), 0); },
       wxID_HELP_CONTENTS);
  Bind(wxEVT_MENU, [](wxCommandEvent&) { showHelpTopic(wxGetApp().help(), 0); },
       wxID_HELP_COMMANDS);
  Bind(wxEVT_MENU, [](wxCommandEvent&) { showHelpTopic(wxGetApp().help(), 0); },
       wxID_CONTEXT_HELP);
  for (int id : {wxID_COPY, wxID_CUT, wxID_PASTE}) {
    Bind(wxEVT_MENU, &CMainFrame::onEditCommand, this, id);
  }
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) {
    const wxTextCtrl* text = editTarget();
    if (e.GetId() == wxID_COPY) e.Enable(text && text->CanCopy());
    else if (e.GetId() == wxID_CUT) e.Enable(text && text->CanCut());
    else e.Enable(text && text->CanPaste());
  }, wxID_CUT, wxID_PASTE);
  // Every other command of the menus, toolbar and accelerators has no handler in these
  // windows yet: greyed.
  for (const ToolbarButton& b : toolbarButtons()) {
    const int id = toolkitId(b.command);
    if (b.command == 0 || id == wxID_OPEN || id == wxID_ABOUT || id == wxID_CONTEXT_HELP) continue;
    Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& e) { e.Enable(false); }, id);
  }
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { tw::ui::convertAdhCommand(this); },
       toolkitId(kCmdConvertAdh));
  for (int command : {int{kCmdUndo}, int{kCmdRefresh}, int{kCmdNextPane},
                      int{kCmdPreviousPane}, 32824, 32825, 32820, 32821}) {
    Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& e) { e.Enable(false); }, toolkitId(command));
  }
  // An open menu holds the keyboard: its keys (Escape, the arrows) are the menu's, not the
  // active editor's.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    if (!shownMenus_.empty() || !activeEditorAccelerator(this, e)) e.Skip();
  });
  Bind(wxEVT_MENU_OPEN, [this](wxMenuEvent& e) {
    shownMenus_.insert(e.GetMenu());
    addTipMenuItem();
    e.Skip();
  });
  Bind(wxEVT_MENU_CLOSE, [this](wxMenuEvent& e) {
    shownMenus_.erase(e.GetMenu());
    e.Skip();
  });
}

void CMainFrame::addTipMenuItem() {
  wxMenuBar* bar = GetMenuBar();
  if (!bar) return;
  std::vector<MenuTop> tops;
  for (size_t i = 0; i < bar->GetMenuCount(); ++i) {
    wxMenu* menu = bar->GetMenu(i);
    MenuTop top{bar->GetMenuLabel(i).utf8_string(), ""};
    if (menu->GetMenuItemCount() > 0 && !menu->FindItemByPosition(0)->IsSeparator()) {
      top.firstItem = menu->FindItemByPosition(0)->GetItemLabel().utf8_string();
    }
    tops.push_back(top);
  }
  const wxString helpTitle = uiText(tw::kMsgHelpMenuTitle);
  const wxString tipLabel = uiText(tw::kMsgTipOfTheDayItem);
  const TipMenuPlan plan =
      planTipMenu(tops, helpTitle.utf8_string(), tipLabel.utf8_string());
  const int tip = toolkitId(kCmdTipOfTheDay);
  if (plan.insertAtTop) {
    wxMenu* help = bar->GetMenu(static_cast<size_t>(plan.helpMenu));
    help->InsertSeparator(0);
    help->Insert(0, tip, tipLabel);
  } else if (plan.appendHelpMenu) {
    auto* help = new wxMenu;
    help->Append(tip, tipLabel);
    bar->Append(help, helpTitle);
  }
}

void CMainFrame::refreshRecentFiles() {
  fillRecentFiles(fileMenu_);
  // The design's menus, while the frame shows them, carry the list in their File menu too.
  if (wxMenuBar* bar = GetMenuBar(); bar != nullptr && bar->GetMenuCount() > 0 &&
                                     bar->GetMenu(0) != fileMenu_) {
    fillRecentFiles(bar->GetMenu(0));
  }
}

void CMainFrame::setStatusText(const wxString& text) {
  SetStatusText(text, 0);
  Update();
}

void CMainFrame::updateKeyIndicators() {
  wxStatusBar* status = GetStatusBar();
  if (!status) return;
  const unsigned lit = litKeyIndicators(keyIndicatorNumbers_);
  for (std::size_t i = 0; i < std::size(kKeyIndicators); ++i) {
    const wxString text = (lit >> i) & 1 ? kKeyIndicators[i].text : "";
    const int pane = static_cast<int>(i) + 1;
    if (status->GetStatusText(pane) != text) status->SetStatusText(text, pane);
  }
}

// The toolkit would put back what the pane showed before the menu opened. That text told of
// a point the mouse has since left, or named an item a command has just deselected, so the
// pane goes idle instead, until the next text written to it (an editor's on the next move
// of the mouse over it). A text a command wrote meanwhile stays.
void CMainFrame::DoGiveHelp(const wxString& text, bool show) {
  const bool untouched = !show && GetStatusBar() != nullptr &&
                         GetStatusBar()->GetStatusText(0) == m_lastHelpShown;
  wxMDIParentFrame::DoGiveHelp(text, show);
  if (untouched) SetStatusText(wxString(), 0);
}

void CMainFrame::onViewCommandLine(wxCommandEvent&) {
  commandLineBar_->Show(!commandLineBar_->IsShown());
  Layout();
}

void CMainFrame::onCommandLineChange(wxCommandEvent&) {
  // Lines pasted in keep their line breaks: the first of them runs.
  if (!emptying_) runCommandLineText(commandLine_->GetValue().utf8_string());
}

void CMainFrame::onCommandLineEnter(wxCommandEvent&) {
  runCommandLineText(commandLine_->GetValue().utf8_string() + '\n');
}

void CMainFrame::runCommandLineText(const std::string& text) {
  const std::optional<std::string> statement = tw::ui::commandLineStatement(text);
  if (!statement) return;
  emptying_ = true;
  commandLine_->ChangeValue("");
  emptying_ = false;
  runTypedLine(*statement);
}

void CMainFrame::runTypedLine(const std::string& statement) {
  // The messages of a typed line (a syntax error, an unknown function, a refused command)
  // go to the Script window as a script's do, and to the Session Log as well: without a
  // Script window open they would be seen nowhere. Logged only: a slip of the keyboard
  // opens no report box.
  const tw::ScriptOutputSink outer = tw::scriptOutputSink();
  std::vector<std::string> messages;
  std::string pending;
  tw::setScriptOutputSink([&](int channel, const tw::String& text, bool lineBreak) {
    if (outer) outer(channel, text, lineBreak);
    if (channel != tw::kScriptMessageChannel) return;
    pending += text.str();
    if (!lineBreak) return;
    messages.push_back(pending);
    pending.clear();
  });
  tw::runScriptText(tw::String(statement.c_str()));
  // A line that ended the program has taken the output away.
  if (tw::scriptOutputSink()) tw::setScriptOutputSink(outer);
  if (!pending.empty()) messages.push_back(pending);
  for (const std::string& message : messages) {
    tw::reportMessage(tw::Severity::Info, tw::MessageModule::Script, tw::String("Command Line"),
                      tw::kMsgText, message.c_str());
  }
}

void CMainFrame::onDropFiles(wxDropFilesEvent& event) {
  std::vector<std::string> paths;
  for (int i = 0; i < event.GetNumberOfFiles(); ++i)
    paths.push_back(event.GetFiles()[i].utf8_string());
  // Opened once the drop is over: opening asks questions and shows windows.
  CallAfter([paths] {
    for (const std::string& path : paths) wxGetApp().openDocument(path);
  });
}

void CMainFrame::onHelp(wxCommandEvent&) {
  int topic = 0;
  if (auto* log = dynamic_cast<SessionLogFrame*>(GetActiveChild())) topic = log->helpTopic();
  showHelpTopic(wxGetApp().help(), topic);
}

bool CMainFrame::TryBefore(wxEvent& event) {
  if (event.GetEventType() == wxEVT_MENU && !commandEnabledAt(this, event.GetId())) return true;
  return wxMDIParentFrame::TryBefore(event);
}

wxTextCtrl* CMainFrame::editTarget() const {
  auto* text = dynamic_cast<wxTextCtrl*>(FindFocus());
  if (text && wxGetTopLevelParent(text) == this) return text;
  auto* log = dynamic_cast<SessionLogFrame*>(GetActiveChild());
  return log ? log->edit() : nullptr;
}

// Copy, cut and paste keys reach a focused text field (the command line) as its own edit
// commands; Copy of the Session Log copies its selection.
void CMainFrame::onEditCommand(wxCommandEvent& event) {
  wxTextCtrl* text = editTarget();
  if (!text) return;
  if (event.GetId() == wxID_COPY && text->CanCopy()) text->Copy();
  else if (event.GetId() == wxID_CUT && text->CanCut()) text->Cut();
  else if (event.GetId() == wxID_PASTE && text->CanPaste()) text->Paste();
}

SessionLogFrame::SessionLogFrame(wxMDIParentFrame* parent)
    : wxMDIChildFrame(parent, wxID_ANY, "Session Log") {
  text_ = new wxTextCtrl(this, 290, "", wxDefaultPosition, childContentSize(this),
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

int SessionLogFrame::helpTopic() const {
  long from = 0, to = 0;
  text_->GetSelection(&from, &to);
  return helpTopicOfLogSelection(text_->GetValue().utf8_string(), from, to);
}

ScriptFrame::ScriptFrame(wxMDIParentFrame* parent, const wxString& path)
    : wxMDIChildFrame(parent, wxID_ANY, wxFileName(path).GetFullName()) {
  text_ = new wxTextCtrl(this, 230, "", wxDefaultPosition, childContentSize(this),
                         wxTE_MULTILINE | wxTE_DONTWRAP);
  wxGetApp().scriptWindows().opened(this);
  // Closing the window ends the script's session: its variables go.
  Bind(wxEVT_CLOSE_WINDOW, [](wxCloseEvent& e) {
    wxGetApp().clearScriptSession();
    e.Skip();
  });
}

ScriptFrame::~ScriptFrame() { wxGetApp().scriptWindows().closed(this); }

void ScriptFrame::appendOutput(const wxString& text, bool lineBreak) {
  text_->SetInsertionPointEnd();
  text_->WriteText(lineBreak ? text + "\n" : text);
  text_->Update();
}

// Last: Xlib's macros (None, Bool, Status) would rename what the toolkit's headers declare.
#include <X11/XKBlib.h>

namespace {

// The X server keeps the lock keys' state as the keyboard's indicators show it; a display
// that is not X11 tells nothing, and the panes stay empty.
std::vector<int> keyIndicatorNumbers() {
  std::vector<int> numbers(std::size(kKeyIndicators), -1);
  const wxDisplayInfo info = wxGetDisplayInfo();
  if (info.type != wxDisplayX11 || info.dpy == nullptr) return numbers;
  auto* display = static_cast<Display*>(info.dpy);
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const Atom name = XInternAtom(display, kKeyIndicators[i].indicator, True);
    int number = -1;
    Bool on = False;
    if (name != None && XkbGetNamedIndicator(display, name, &number, &on, nullptr, nullptr))
      numbers[i] = number;
  }
  return numbers;
}

unsigned litKeyIndicators(const std::vector<int>& numbers) {
  const wxDisplayInfo info = wxGetDisplayInfo();
  if (info.type != wxDisplayX11 || info.dpy == nullptr) return 0;
  unsigned state = 0;
  if (XkbGetIndicatorState(static_cast<Display*>(info.dpy), XkbUseCoreKbd, &state) != Success)
    return 0;
  unsigned lit = 0;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (numbers[i] >= 0 && ((state >> numbers[i]) & 1) != 0) lit |= 1u << i;
  }
  return lit;
}

}  // namespace
