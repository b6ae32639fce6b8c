#include "script/scrstand.h"

#include "design/block.h"
#include "design/contype.h"
#include "design/instance.h"
#include "design/phlay.h"
#include "files/toplay.h"
#include "foundation/profile.h"
#include "script/journal.h"
#include "session/edsess.h"

namespace tw::standin {

namespace {

CommandSession* session() { return getEditSession(); }

const char* typeName(int type) { return ConstraintType(type).name(); }

}  // namespace

// The windowless session's current layout: the default layout of the design's top block.
Layout* currentLayout() {
  CommandSession* s = session();
  TopLayout* design = s ? s->design() : nullptr;
  auto* top = design ? dynamic_cast<LayoutBlock*>(design->topBlock()) : nullptr;
  return top ? top->defaultLayout() : nullptr;
}

bool save(const String* fileName) {
  journalString(journal_id::kSave, fileName);
  return false;
}

bool closeAll() {
  CommandSession* s = session();
  return s && s->closeDesign();
}

bool quit() {
  journalNoArgs(journal_id::kQuit);
  return false;
}

bool openEditor(Layout*) { return false; }
bool closeEditor(Layout*) { return false; }

namespace {
bool layoutLine(int id, Layout* layout) {
  journalLayout(id, layout);
  return false;
}
bool layoutTextLine(int id, Layout* layout, const String& text) {
  journalLayoutString(id, layout, text);
  return false;
}
}  // namespace

bool apr(Layout* layout) { return layoutLine(journal_id::kApr, layout); }
bool place(Layout* layout) { return layoutLine(journal_id::kPlace, layout); }
bool route(Layout* layout) { return layoutLine(journal_id::kRoute, layout); }
bool routeByString(Layout* layout, const String& text) {
  return layoutTextLine(journal_id::kRoute, layout, text);
}
bool unroute(Layout* layout) { return layoutLine(journal_id::kUnroute, layout); }
bool unrouteByString(Layout* layout, const String& text) {
  return layoutTextLine(journal_id::kUnroute, layout, text);
}
bool checkNets(Layout* layout) { return layoutLine(journal_id::kCheckNets, layout); }
bool cleanRouting(Layout* layout) { return layoutLine(journal_id::kCleanRouting, layout); }
bool deselectAll(Layout* layout) { return layoutLine(journal_id::kDeselectAll, layout); }

bool placeInstanceAt(Layout* layout, InstanceRef* reference, const Point& position) {
  journalLayoutInstanceRefPoint(journal_id::kPlace, layout, reference, position);
  return false;
}
bool placePrimitiveAt(Layout* layout, SObject* object, const PhCoord& coord) {
  journalLayoutPrimitivesPlaced(journal_id::kPlace, layout, object, coord);
  return false;
}
bool unplaceInstance(Layout* layout, InstanceRef* reference) {
  journalLayoutInstanceRef(journal_id::kUnplace, layout, reference);
  return false;
}
bool unplacePrimitive(Layout* layout, SObject* object) {
  journalLayoutPrimitives(journal_id::kUnplace, layout, object);
  return false;
}
bool isInstancePlaced(Layout* layout, Instance* instance) {
  journalLayoutInstance(journal_id::kIsPlaced, layout, instance);
  return false;
}
bool isPrimitivePlaced(Layout* layout, SObject* object) {
  journalLayoutPrimitives(journal_id::kIsPlaced, layout, object);
  return false;
}
bool selectPrimitive(Layout* layout, SObject* object, bool select) {
  journalLayoutPrimitives(select ? journal_id::kSelect : journal_id::kDeselect, layout, object);
  return false;
}
bool selectInstance(Layout* layout, InstanceRef* reference, bool select) {
  journalLayoutInstanceRef(select ? journal_id::kSelect : journal_id::kDeselect, layout, reference);
  return false;
}
bool selectNet(Layout* layout, Net* net, bool select) {
  journalLayoutNet(select ? journal_id::kSelect : journal_id::kDeselect, layout, net);
  return false;
}
bool selectConnection(Layout* layout, const String& designator, bool select) {
  return layoutTextLine(select ? journal_id::kSelect : journal_id::kDeselect, layout, designator);
}
bool simplePlace(Layout* layout) { return layoutLine(journal_id::kSimplePlace, layout); }
void setSimplePlace(Layout* layout, bool on) {
  journalLayoutInt(journal_id::kSimplePlace, layout, on ? 1 : 0);
}

bool listConstraints(Layout*) {
  journalNoArgs(journal_id::kConstraint);
  return false;
}
bool addInstancePairConstraint(Layout* layout, int type, const Point& pair, Instance* instance) {
  journalLayoutStringInstancePoint(journal_id::kCreateConstraint, layout, String(typeName(type)),
                                   instance, pair);
  return false;
}
bool addInstanceEdgeConstraint(Layout* layout, int type, Side side, int index, Instance* instance) {
  journalLayoutStringInstanceSide(journal_id::kCreateConstraint, layout, String(typeName(type)),
                                  instance, side, index);
  return false;
}
bool addPrimitivePairConstraint(Layout* layout, int type, const Point& pair, SObject* object) {
  journalLayoutStringPrimitivePoint(journal_id::kCreateConstraint, layout, String(typeName(type)),
                                    object, pair);
  return false;
}
bool addPrimitiveEdgeConstraint(Layout* layout, int type, Side side, int index, SObject* object) {
  journalLayoutStringPrimitiveSide(journal_id::kCreateConstraint, layout, String(typeName(type)),
                                   object, side, index);
  return false;
}
bool addBoxConstraint(Layout* layout, int type, const Box& box) {
  journalLayoutStringBox(journal_id::kCreateConstraint, layout, String(typeName(type)), box);
  return false;
}
bool addSideConstraint(Layout* layout, int type, Side side, int index) {
  journalLayoutStringSideInt(journal_id::kCreateConstraint, layout, String(typeName(type)), side,
                             index);
  return false;
}
// Nothing is generated without the editor's generation (the session's base form).
bool generateConstraints(Layout*, bool, bool, bool) { return false; }

bool writeBits(Layout* layout) { return layoutLine(journal_id::kWritebits, layout); }
bool writeDelayTable(Layout* layout) { return layoutLine(journal_id::kDtb, layout); }
bool writeTimingReport(Layout* layout, const String& fileName) {
  return layoutTextLine(journal_id::kWriteTA, layout, fileName);
}
bool writeSdf(Layout* layout, const String& fileName) {
  return layoutTextLine(journal_id::kWriteSDF, layout, fileName);
}
bool tracerTrace(const String& from, const String& to) {
  journalTwoStrings(journal_id::kTrace, from, to);
  return false;
}
bool tracerFit(const String& name) {
  journalString(journal_id::kFit, &name);
  return false;
}
bool tracerBrowseDelays(Layout* layout) { return layoutLine(journal_id::kBrowseDelays, layout); }

int getPreferenceInt(const String& section, const String& key, int fallback) {
  journalTwoStringsInt(journal_id::kGetPreference, section, key, fallback);
  return profileInt(section.c_str(), key.c_str(), fallback);
}
String getPreferenceString(const String& section, const String& key, const String& fallback) {
  journalThreeStrings(journal_id::kGetPreference, section, key, fallback);
  return profileString(section.c_str(), key.c_str(), fallback.c_str());
}
bool setPreferenceInt(const String& section, const String& key, int value) {
  journalTwoStringsInt(journal_id::kSetPreference, section, key, value);
  return setProfileInt(section.c_str(), key.c_str(), value);
}
bool setPreferenceString(const String& section, const String& key, const String& text) {
  journalThreeStrings(journal_id::kSetPreference, section, key, text);
  return setProfileString(section.c_str(), key.c_str(), text.c_str());
}

}  // namespace tw::standin
