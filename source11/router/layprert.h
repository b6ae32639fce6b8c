#pragma once
// Pre-routing of a layout's global signals and of its connections' input multiplexers, run
// at the start of every routing pass.
//
// Only the entries so far: they route nothing yet.

namespace tw {

class Layout;

void prerouteGlobals(Layout* layout);
void preconnectInputMuxes(Layout* layout);

}  // namespace tw
