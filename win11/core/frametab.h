#pragma once
// The main frame's fixed tables and the menu logic that needs no toolkit: the toolbar's
// buttons, the accelerator keys, the document templates and the Help menu's tip entry.
// Command ids are the program's own; the toolkit layer maps them to its id space.

#include <string>
#include <string_view>
#include <vector>

namespace tw::ui {

// Command ids the frame and its windows use.
enum CommandId : int {
  kCmdNew = 57600,
  kCmdOpen = 57601,
  kCmdClose = 57602,
  kCmdSave = 57603,
  kCmdPrint = 57607,
  kCmdRecentFile1 = 57616,
  kCmdCopy = 57634,
  kCmdCut = 57635,
  kCmdPaste = 57637,
  kCmdUndo = 57643,
  kCmdAbout = 57664,
  kCmdExit = 57665,
  kCmdHelpContents = 57666,
  kCmdHelpUsing = 57668,
  kCmdContextHelp = 57669,
  kCmdHelp = 57670,
  kCmdNextPane = 57680,
  kCmdPreviousPane = 57681,
  kCmdViewToolbar = 59392,
  kCmdViewStatusBar = 59393,
  kCmdTipOfTheDay = 179,
  kCmdConvertAdh = 32853,
  kCmdCrossProbe = 32826,
  kCmdSelectPart = 32836,
  kCmdViewCommandLine = 32842,
  kCmdRefresh = 32855,
};

// One toolbar entry; command 0 is a separator.
struct ToolbarButton {
  int command;
  const char* tooltip;
};
// The 27 entries left to right.
const std::vector<ToolbarButton>& toolbarButtons();

// One accelerator of the frame's table.
enum class AccelKey { Letter, Insert, F1, F5, F6, Home, End, PageUp, PageDown, Left, Right, Up,
                      Down, Escape };
struct Accelerator {
  AccelKey key;
  char letter;  // with AccelKey::Letter: 'O', 'P', ...
  bool ctrl;
  bool shift;
  int command;
};
// The whole table.
const std::vector<Accelerator>& acceleratorTable();
// The entries the frame installs: the plain navigation keys and Escape are the layout
// editor's own (it takes them as keys while it has the focus).
std::vector<Accelerator> frameAccelerators();

// The document kinds a file opens as, chosen by the extension (compared lower-case).
enum class DocumentKind { Design, Edif, Script, Unknown };
struct DocumentTemplate {
  int id;
  DocumentKind kind;
  std::string documentName;
  std::string filterName;   // "" when File Open does not offer it
  std::string extension;    // with its dot; "" for none
  std::string fileTypeId;
  std::string fileTypeName;
  bool inDocumentManager;   // the Session Log's is not: File Open never makes one
};
// 177 design, 181 layout editor, 191 Session Log, 5 EDIF, 4 Script; the texts are the
// template strings of the message table.
const std::vector<DocumentTemplate>& documentTemplates();
DocumentKind documentKindOf(std::string_view path);

// Where the Help menu's "Tip of the Day" entry goes in one menu bar.
struct TipMenuPlan {
  int helpMenu = -1;            // index of the "&Help" menu; -1: none
  bool insertAtTop = false;     // insert the entry, then a separator, at the Help menu's top
  bool appendHelpMenu = false;  // no Help menu: append one holding the entry
};
struct MenuTop {
  std::string title;      // with its mnemonic: "&Help"
  std::string firstItem;  // label of its first item; "" when empty or a separator
};
// The entry is added once: a Help menu whose first item already is the tip is left alone.
TipMenuPlan planTipMenu(const std::vector<MenuTop>& menus, std::string_view helpTitle,
                        std::string_view tipLabel);

}  // namespace tw::ui
