#pragma once
// The layout editor's commands without a toolkit: the ids its window answers (the design
// menus while an editor is active, the toolbar, the context menu and the editor's own keys),
// the scroll each paging command gives, the command of a key, the two questions, and the
// layout Edit Layout opens from a selection. The commands run in EditViewController
// (runCommand, commandEnabled; edcmds.cpp), which brackets each session call as its item
// needs: a wait cursor, a drawing context, a progress display, a question, a palette refill.

#include <optional>
#include <vector>

#include "core/frametab.h"

namespace tw {
class Layout;
}

namespace tw::ui {

enum EditorCommand : int {
  kEdRoute = 32773,
  kEdPlace = 32778,
  kEdUnroute = 32779,
  kEdCheckRouting = 32784,
  kEdDeselectAll = 32788,
  kEdRouteOptions = 32790,
  kEdZoomIn = 32794,
  kEdZoomOut = 32795,
  kEdZoomToSelected = 32796,
  kEdZoomToDesign = 32797,
  kEdViewOptions = 32798,
  kEdUnplace = 32804,
  kEdSetColors = 32805,
  kEdEditLayout = 32806,
  kEdCleanUp = 32808,
  kEdRoutingWizard = 32813,
  kEdCopyRoutingHere = 32816,
  kEdContentsPalette = 32846,
  kEdPlaceOptions = 32852,
  kEdRefresh = kCmdRefresh,
  kEdEscape = 32859,
  kEdFind = 57636,
  kEdPrint = kCmdPrint,
  // The paging keys.
  kEdPageUp = 32818,
  kEdPageDown = 32819,
  kEdPageLeft = 32820,
  kEdPageRight = 32821,
  kEdLeftmost = 32822,
  kEdRightmost = 32823,
  kEdTop = 32824,
  kEdBottom = 32825,
  kEdLineDown = 32860,
  kEdLineLeft = 32861,
  kEdLineUp = 32862,
  kEdLineRight = 32863,
};

// Every command the editor's window answers, the paging keys and Escape included.
const std::vector<int>& editorCommands();
bool isEditorCommand(int command);

// What a paging command does: the view's own scroll handler with a scroll-bar code.
struct PagingScroll {
  bool horizontal;
  int code;  // a ScrollCode
  bool operator==(const PagingScroll&) const = default;
};
// Nothing for a command that is not a paging key.
std::optional<PagingScroll> pagingScroll(int command);

// The editor's command of a key it takes itself while it has the focus (the navigation keys
// and Escape of the accelerator table, with their modifiers); 0 for any other key.
int editorKeyCommand(AccelKey key, bool ctrl, bool shift);

// Unplace and Unroute ask before they act on a layout with nothing of theirs selected.
inline constexpr char kUnplaceAllQuestion[] = "Do you really want to unplace all items?";
inline constexpr char kUnrouteAllQuestion[] = "Do you really want to unroute all Nets?";

// The layout of the selected instance references: the first selected reference's layout,
// unless a later selected one uses another layout. Several selected references of one
// layout give that layout once.
enum class EditLayoutChoice { Target, NoneSelected, TooMany };
EditLayoutChoice editLayoutTarget(const Layout& layout, Layout*& target);

}  // namespace tw::ui
