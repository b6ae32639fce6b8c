#pragma once
// The reconfiguration list (".ral"): the configuration of a layout as a binary list of
// address and data records, written through the RAL writer that writeConfigFiles opened.

#include "foundation/tstring.h"

namespace tw {

class Layout;

// Writes the list of the layout's device image. The list writer is not built yet: nothing
// is written.
void writeReconfigList(Layout* layout, const String& baseName);

}  // namespace tw
