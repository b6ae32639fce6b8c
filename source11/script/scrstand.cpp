/*
 * Turns command calls into journal entries and, apart from the preference calls, answers false
 * without carrying the command out. Layout commands with at most a text go through layoutLine and
 * layoutTextLine, while the constraint adders each pick the journal call that fits their target.
 * generateConstraints writes no entry at all. The preference functions journal first and then read
 * or write the profile, whose answer they return. No state is kept here between calls.
 */
#include "script/scrstand.h"

#include "design/contype.h"
#include "design/instance.h"
#include "design/phlay.h"
#include "foundation/profile.h"
#include "script/journal.h"

namespace tw::standin {

namespace {

// The ConstraintType is a temporary that ends with this return, so the pointer is usable only if
// the name's storage lies outside that object.
const char* typeName(int type) { return ConstraintType(type).name(); }

bool layoutLine(int id, Layout* layout) {
  journalLayout(id, layout);
  return false;
}
bool layoutTextLine(int id, Layout* layout, const String& text) {
  journalLayoutString(id, layout, text);
  return false;
}

}  // namespace

bool unrouteByString(Layout* layout, const String& text) {
  return layoutTextLine(journal_id::kUnroute, layout, text);
}

bool listConstraints(Layout*) {
  journalNoArgs(journal_id::kConstraint);
  return false;
}
// The adders share kCreateConstraint, so entries differ by the type name and the arguments that
// follow. Here the journal call takes the instance before the pair, the reverse of this parameter
// list.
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
// fileName is only handed to the journal; no report file is opened here.
bool writeTimingReport(Layout* layout, const String& fileName) {
  return layoutTextLine(journal_id::kWriteTA, layout, fileName);
}
bool writeSdf(Layout* layout, const String& fileName) {
  return layoutTextLine(journal_id::kWriteSDF, layout, fileName);
}

// The entry carries the fallback passed in, not the value returned: with fallback 3 and a profile
// answer of 7, 3 is journaled and 7 returned.
int getPreferenceInt(const String& section, const String& key, int fallback) {
  journalTwoStringsInt(journal_id::kGetPreference, section, key, fallback);
  return profileInt(section.c_str(), key.c_str(), fallback);
}
String getPreferenceString(const String& section, const String& key, const String& fallback) {
  journalThreeStrings(journal_id::kGetPreference, section, key, fallback);
  return profileString(section.c_str(), key.c_str(), fallback.c_str());
}
// The entry is written before the outcome is known, so a write that fails is journaled too.
bool setPreferenceInt(const String& section, const String& key, int value) {
  journalTwoStringsInt(journal_id::kSetPreference, section, key, value);
  return setProfileInt(section.c_str(), key.c_str(), value);
}
bool setPreferenceString(const String& section, const String& key, const String& text) {
  journalThreeStrings(journal_id::kSetPreference, section, key, text);
  return setProfileString(section.c_str(), key.c_str(), text.c_str());
}

}  // namespace tw::standin
