#pragma once
// The command-session operations that the built-in commands call and that the session does
// not have yet. Each writes the journal line the operation will write and answers false, so
// a script and its journal already have their final form; each goes when the session gains
// the operation, and its handler then calls the session.

#include "foundation/box.h"
#include "foundation/side.h"
#include "foundation/tstring.h"

namespace tw {

class Instance;
class Layout;
class SObject;

namespace standin {

bool unrouteByString(Layout* layout, const String& text);

bool listConstraints(Layout* layout);
bool addInstancePairConstraint(Layout* layout, int type, const Point& pair, Instance* instance);
bool addInstanceEdgeConstraint(Layout* layout, int type, Side side, int index, Instance* instance);
bool addPrimitivePairConstraint(Layout* layout, int type, const Point& pair, SObject* object);
bool addPrimitiveEdgeConstraint(Layout* layout, int type, Side side, int index, SObject* object);
bool addBoxConstraint(Layout* layout, int type, const Box& box);
bool addSideConstraint(Layout* layout, int type, Side side, int index);
bool generateConstraints(Layout* layout, bool bbox, bool rloc, bool route);

bool writeBits(Layout* layout);
bool writeDelayTable(Layout* layout);
bool writeTimingReport(Layout* layout, const String& fileName);
bool writeSdf(Layout* layout, const String& fileName);

int getPreferenceInt(const String& section, const String& key, int fallback);
String getPreferenceString(const String& section, const String& key, const String& fallback);
bool setPreferenceInt(const String& section, const String& key, int value);
bool setPreferenceString(const String& section, const String& key, const String& text);

}  // namespace standin

}  // namespace tw
