/*
 * Holds the frame's fixed tables for toolbar, accelerators and document templates, and the small
 * decisions drawn from them. Each table is a function-local static, built on the first call and
 * returned by reference, so callers share one unchanging copy. The accelerator filter copies its
 * table, while the lookup of a file's kind searches the templates, whose texts come from the
 * message table. The plan for the tip entry uses no table: it only reads the menus it is given and
 * leaves the changes to its caller.
 */
#include "core/frametab.h"

#include <algorithm>
#include <cctype>

#include "foundation/msgids.h"
#include "foundation/util.h"

namespace tw::ui {

const std::vector<ToolbarButton>& toolbarButtons() {
  static const std::vector<ToolbarButton> buttons = {
      {kCmdOpen, "Open"},
      {kCmdSave, "Save"},
      {0, ""},
      {32849, "Timing Analyzer"},
      {32802, "Bitweave"},
      {0, ""},
      {kCmdPrint, "Print"},
      {0, ""},
      {32851, "Constraint Manager"},
      {0, ""},
      {32794, "Zoom In"},
      {32795, "Zoom Out"},
      {32796, "Zoom to Selected"},
      {32797, "Zoom to Design"},
      {0, ""},
      {32829, "Design Wizard"},
      {32844, "Hierarchy Viewer"},
      {0, ""},
      {32778, "Place"},
      {32804, "Unplace"},
      {0, ""},
      {32773, "Route"},
      {32779, "Unroute"},
      {32813, "Routing Wizard"},
      {0, ""},
      {kCmdAbout, "About"},
      {kCmdContextHelp, "Context Help"},
  };
  return buttons;
}

const std::vector<Accelerator>& acceleratorTable() {
  using K = AccelKey;
  // The two flags are Ctrl, then Shift: Shift+Insert pastes while Ctrl+Insert copies. The
  // character field counts only for Letter keys and is 0 for the others.
  static const std::vector<Accelerator> table = {
      {K::Letter, 'O', true, false, kCmdOpen},
      {K::Letter, 'P', true, false, kCmdPrint},
      {K::Letter, 'S', true, false, kCmdSave},
      {K::Letter, 'V', true, false, kCmdPaste},
      {K::Insert, 0, false, true, kCmdPaste},
      {K::Insert, 0, true, false, kCmdCopy},
      {K::Letter, 'X', true, false, kCmdCut},
      {K::Letter, 'Z', true, false, kCmdUndo},
      {K::F1, 0, false, false, kCmdHelp},
      {K::F1, 0, false, true, kCmdContextHelp},
      {K::F5, 0, false, false, kCmdRefresh},
      {K::F6, 0, false, false, kCmdNextPane},
      {K::F6, 0, false, true, kCmdPreviousPane},
      {K::Home, 0, false, false, 32822},
      {K::Home, 0, true, false, 32824},
      {K::End, 0, false, false, 32823},
      {K::End, 0, true, false, 32825},
      {K::PageUp, 0, false, false, 32818},
      {K::PageUp, 0, true, false, 32820},
      {K::PageDown, 0, false, false, 32819},
      {K::PageDown, 0, true, false, 32821},
      {K::Left, 0, false, false, 32861},
      {K::Right, 0, false, false, 32863},
      {K::Up, 0, false, false, 32862},
      {K::Down, 0, false, false, 32860},
      {K::Escape, 0, false, false, 32859},
  };
  return table;
}

std::vector<Accelerator> frameAccelerators() {
  std::vector<Accelerator> out;
  for (const Accelerator& a : acceleratorTable()) {
    const bool navigation = a.key == AccelKey::Home || a.key == AccelKey::End ||
                            a.key == AccelKey::PageUp || a.key == AccelKey::PageDown ||
                            a.key == AccelKey::Left || a.key == AccelKey::Right ||
                            a.key == AccelKey::Up || a.key == AccelKey::Down ||
                            a.key == AccelKey::Escape;
    // Only the unmodified keys are left out: plain Home (32822) is dropped but Ctrl+Home (32824)
    // stays. Of the 26 entries, 9 go and 17 remain.
    if (navigation && !a.ctrl && !a.shift) continue;
    out.push_back(a);
  }
  return out;
}

namespace {

// A template from its string: seven fields separated by line breaks.
DocumentTemplate fromString(int id, DocumentKind kind, bool inManager) {
  std::vector<std::string> fields;
  const std::string text = lookupMessageText(id).c_str();
  std::size_t start = 0;
  // Each pass cuts the field before a line break. Neighbouring breaks give an empty field, which
  // keeps the later fields at their positions.
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    fields.push_back(text.substr(start, end - start));
  }
  // The last field has no break after it, so the loop leaves it over; a text without any break
  // becomes this one field.
  fields.push_back(text.substr(start));
  // Pads a short text with empty fields, so that the fixed indexes below stay in range, and drops
  // anything past the seventh.
  fields.resize(7);
  return {id, kind, fields[1], fields[3], fields[4], fields[5], fields[6], inManager};
}

}  // namespace

const std::vector<DocumentTemplate>& documentTemplates() {
  // The message texts are looked up once, on the first call, and kept from then on.
  static const std::vector<DocumentTemplate> templates = {
      fromString(kMsgDesignTemplate, DocumentKind::Design, true),
      fromString(kMsgLayoutEditorTemplate, DocumentKind::Design, true),
      fromString(kMsgSessionLogTemplate, DocumentKind::Unknown, false),
      fromString(kMsgEdifTemplate, DocumentKind::Edif, true),
      fromString(kMsgScriptTemplate, DocumentKind::Script, true),
  };
  return templates;
}

DocumentKind documentKindOf(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a directory: in "dir.v2/file" the dot is at 3 and the
  // slash at 6, so the file has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return DocumentKind::Unknown;
  }
  std::string extension(path.substr(dot));
  // The cast to unsigned char matters because `tolower` is undefined for negative values other
  // than EOF, which plain char can yield for non-ASCII bytes.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const DocumentTemplate& t : documentTemplates()) {
    // Only the path's side was lowered, so a template's extension must itself be lower-case to
    // match. The first match in table order wins.
    if (t.inDocumentManager && !t.extension.empty() && extension == t.extension) return t.kind;
  }
  return DocumentKind::Unknown;
}

TipMenuPlan planTipMenu(const std::vector<MenuTop>& menus, std::string_view helpTitle,
                        std::string_view tipLabel) {
  TipMenuPlan plan;
  for (std::size_t i = 0; i < menus.size(); ++i) {
    // The search runs on after a match, so the last of several menus with this title is used.
    if (menus[i].title == helpTitle) plan.helpMenu = static_cast<int>(i);
  }
  // Returning here also keeps the index -1 from reaching the lookup below.
  if (plan.helpMenu < 0) {
    plan.appendHelpMenu = true;
    return plan;
  }
  // An empty Help menu has "" as its first item, which differs from any non-empty label, so the
  // entry is inserted there too.
  plan.insertAtTop = menus[static_cast<std::size_t>(plan.helpMenu)].firstItem != tipLabel;
  return plan;
}

}  // namespace tw::ui
