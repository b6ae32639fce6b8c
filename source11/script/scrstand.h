#pragma once
// The operations that the built-in commands call and that the program does not have yet.
// Each writes the journal line the operation will write and answers false, so a script and
// its journal already have their final form; each goes when the operation lands, and its
// handler then calls it.

#include "foundation/tstring.h"

namespace tw {

class Layout;

namespace standin {

bool tracerTrace(const String& from, const String& to);
bool tracerFit(const String& name);
bool tracerBrowseDelays(Layout* layout);

}  // namespace standin

}  // namespace tw
