#pragma once
// The routing clean-up of a layout: removes routing into sites that hold nothing, routing
// driven by another source than the site's net, and multiplexer chains that drive nothing;
// the forced completion of an unroute; and the check of magic wires into cells.
//
// Every detach is an undo record of the current command (through the layout). An input
// with a tag is never detached. The forced unroutes mark inputs with the clean-up flag
// (PhInput::mark) between their phases and clear every mark before they return.

namespace tw {

class Layout;
class PtrList;

// The Clean Up command on the layout's top tile.
void cleanUpLayoutRouting(Layout* layout);
// Removes the routed paths of every fully routed connection; true when nothing had to be
// removed or the removal is done.
bool forceUnrouteLayout(Layout* layout);
// Removes the routed paths of the listed connections, keeping the inputs that connections
// outside the list still use; false when some had to stay.
bool forceUnrouteSinkList(Layout* layout, const PtrList& sinks);
// Reports (WARNING 49468) each connection into a cell's X input whose path passes a magic
// multiplexer of that cell; true when none was found.
bool checkMagicRouting(Layout* layout);

}  // namespace tw
