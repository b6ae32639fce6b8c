#pragma once
// The selection of routing: the first input of every used routing resource whose cell lies
// in a box of cells, marked through the input's selection flag; the layout's routing-selected
// flag (Layout::markHighlighted) records that some are.

#include "foundation/box.h"

namespace tw {

class DrawManager;
class Layout;

// Selects and draws in the editor every such input not yet selected; answers how many.
int selectRoutingInBox(Layout* layout, DrawManager& dm, const Box& box);
// Deselects every selected driven first input, only when the flag is set, and clears it.
void deselectRouting(Layout* layout, DrawManager& dm);

}  // namespace tw
