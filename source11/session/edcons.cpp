// The session's constraint commands (adding, removing, listing and the summary of the
// editor's constraints) and the preference commands.

#include <sstream>
#include <string>

#include "design/block.h"
#include "design/conman.h"
#include "design/constrnt.h"
#include "design/design.h"
#include "design/instance.h"
#include "design/phlay.h"
#include "design/sobject.h"
#include "design/sprim.h"
#include "files/toplay.h"
#include "foundation/msgids.h"
#include "foundation/paths.h"
#include "foundation/profile.h"
#include "foundation/util.h"
#include "session/edsess.h"
#include "session/journal.h"

namespace tw {

namespace {

// Both preference messages are reported under this name, where the constraint messages use a
// block, layout or design name.
const char kPreferences[] = "Preferences";

// The block whose manager keeps the constraints of the owner.
Block* blockOfLayout(Layout* layout) { return layout->block(); }

// A setting line is "key=value" under "[section]": a line end anywhere, "]" in the section
// or "=" in the key would make other lines or keys of the text.
bool fitsOneSettingLine(const String& section, const String& key, const String& text) {
  // Either character counts on its own, so a lone carriage return is refused just like a full line
  // break.
  auto hasLineEnd = [](const String& s) {
    return s.view().find_first_of("\r\n") != std::string_view::npos;
  };
  if (hasLineEnd(section) || hasLineEnd(key) || hasLineEnd(text)) return false;
  // Only the section is barred from holding "]", and only the key from holding "=". The text may
  // hold both: key "a" with text "b=c" passes, while key "a=b" with text "c" is refused, since
  // both would give the line "a=b=c".
  if (section.view().find(']') != std::string_view::npos) return false;
  return key.view().find('=') == std::string_view::npos;
}

// A constraint's record as one line: its line breaks and indents become single blanks.
std::string recordLine(Constraint& constraint) {
  std::ostringstream text;
  int status = 0;
  constraint.writeThing(status, text, 0);
  std::string line;
  // A blank is only noted here and written when the next visible character arrives. That drops
  // blanks at the end, and the test for an empty line drops those at the start: "\n a\n\t b\n"
  // becomes "a b".
  bool blank = false;
  for (char c : text.str()) {
    if (c == '\n' || c == '\r' || c == ' ' || c == '\t') {
      blank = !line.empty();
      continue;
    }
    if (blank) line += ' ';
    blank = false;
    line += c;
  }
  return line;
}

// The result is always false, so a setter can return this call directly as its own failure.
bool refusePreference(const String& section, const String& key) {
  reportMessage(Severity::Warning, MessageModule::Script, kPreferences, kMsgPreferenceNotWritten,
                section, key);
  return false;
}

// A setting the settings file could not take is said, with the file and why: the run that
// asked for it has failed.
bool preferenceWritten(bool written, const String& section, const String& key,
                       const std::error_code& error) {
  // The error comes in by reference on purpose: callers pass it in the same argument list as the
  // write that fills it, and C++ does not fix the order of arguments. It is read only in this
  // body, after the write has finished.
  if (!written)
    reportMessage(Severity::Error, MessageModule::Script, kPreferences, kMsgSettingNotWritten,
                  section, key, failedWriteText(profileFileName(), error));
  return written;
}

}  // namespace

// ---- adders ------------------------------------------------------------------------------

namespace {

// Every constraint made here is the editor's; restricted to the layout when one is given.
Constraint* attachNew(Layout* layout, Constraint* constraint) {
  // Despite the name, nothing is attached to a manager here. The constraint is only marked and
  // perhaps restricted, and still belongs to the caller until attachTo takes it. The WORKBENCH
  // mark is what reportEditorConstraints later selects by.
  constraint->setOriginator(Originator::WORKBENCH);
  if (layout != nullptr) constraint->setLayout(layout);
  return constraint;
}

// Attaches a WORKBENCH constraint to the block's manager; a refused one is deleted.
bool attachTo(Block* block, Constraint* constraint) {
  // Ownership passes to this function whatever the outcome: the manager keeps the constraint on
  // true, and it is already deleted on false. Callers must not touch the pointer afterwards, so
  // anything that describes it has to run first.
  ConstraintManager& manager = block->constraints();
  if (!manager.canAttach(constraint)) {
    delete constraint;
    return false;
  }
  manager.attach(constraint);
  // The design is marked modified only after a successful attach, so a refused constraint does not
  // mark it. A block may have no design.
  if (Design* design = block->design()) design->setModified();
  return true;
}

// One constraint per netlist primitive of the object, each owned by it; one on the object
// itself when it has none.
template <class Make>
bool attachPerPrimitive(Layout* layout, SObject* object, Make make) {
  // The object's own block comes first, as it may differ from the block of the layout. The
  // layout's block serves only an object without an owner.
  Block* block = object->owner() != nullptr ? object->owner() : blockOfLayout(layout);
  bool any = false;
  bool ok = true;
  if (object->hasPrimitives()) {
    TypedListIterator<Primitive> it = object->primitiveIterator();
    for (Primitive* p = it.first(); p != nullptr; p = it.next()) {
      any = true;
      Constraint* c = make(static_cast<SObject*>(p));
      attachNew(layout, c);
      // attachTo stands on the left of && so that it runs even after an earlier refusal. The other
      // way round, the short circuit would skip it and leak the new constraint. With three
      // primitives and the second refused, the first and third stay attached and the result is
      // false.
      ok = attachTo(block, c) && ok;
    }
  }
  // This tests what the loop actually visited, so an object whose iterator yields nothing also
  // falls through to a single constraint on itself.
  if (any) return ok;
  Constraint* c = make(object);
  attachNew(layout, c);
  return attachTo(block, c);
}

}  // namespace

// The scripted adders share one journal id and differ in the arguments that follow it. They write
// their line before trying to attach, so a refused request is journaled as well.
bool CommandSession::addInstancePairConstraint(Layout* layout, ConstraintType kind,
                                               const Point& pair, Instance* instance) {
  journalLayoutStringInstancePoint(journal_id::kCreateConstraint, layout, String(kind.name()),
                                   instance, pair);
  auto* c = new PairConstraint(instance, NamedType::INSTANCE, kind, pair);
  attachNew(layout, c);
  return attachTo(blockOfLayout(layout), c);
}

// One journal line stands for the whole request, however many constraints attachPerPrimitive makes
// from it. The lambda may capture by reference because it is called only before this method
// returns.
bool CommandSession::addPrimitivePairConstraint(Layout* layout, ConstraintType kind,
                                                const Point& pair, SObject* object) {
  journalLayoutStringPrimitivePoint(journal_id::kCreateConstraint, layout, String(kind.name()),
                                    object, pair);
  return attachPerPrimitive(layout, object, [&](SObject* owner) {
    return new PairConstraint(owner, NamedType::PRIM, kind, pair);
  });
}

bool CommandSession::addInstanceEdgeConstraint(Layout* layout, ConstraintType kind, Side side,
                                               int index, Instance* instance) {
  journalLayoutStringInstanceSide(journal_id::kCreateConstraint, layout, String(kind.name()),
                                  instance, side, index);
  auto* c = new EdgeConstraint(instance, NamedType::INSTANCE, kind, side, index);
  attachNew(layout, c);
  return attachTo(blockOfLayout(layout), c);
}

// The maker receives each primitive, or the object itself when there is none, as the owner. The
// side and index are the same for all of them.
bool CommandSession::addPrimitiveEdgeConstraint(Layout* layout, ConstraintType kind, Side side,
                                                int index, SObject* object) {
  journalLayoutStringPrimitiveSide(journal_id::kCreateConstraint, layout, String(kind.name()),
                                   object, side, index);
  return attachPerPrimitive(layout, object, [&](SObject* owner) {
    return new EdgeConstraint(owner, NamedType::PRIM, kind, side, index);
  });
}

// The layout is both the owner of the constraint and the layout it is restricted to.
bool CommandSession::addBoxConstraint(Layout* layout, ConstraintType kind, const Box& box) {
  journalLayoutStringBox(journal_id::kCreateConstraint, layout, String(kind.name()), box);
  auto* c = new BoxConstraint(layout, NamedType::LAYOUT, kind, box);
  attachNew(layout, c);
  return attachTo(blockOfLayout(layout), c);
}

bool CommandSession::addSideConstraint(Layout* layout, ConstraintType kind, Side side,
                                       int index) {
  journalLayoutStringSideInt(journal_id::kCreateConstraint, layout, String(kind.name()), side,
                             index);
  auto* c = new EdgeConstraint(layout, NamedType::LAYOUT, kind, side, index);
  attachNew(layout, c);
  return attachTo(blockOfLayout(layout), c);
}

namespace {

// Edits without a script form are recorded as comments: a replay does not repeat them.
void journalEdit(const char* what, const Constraint* constraint) {
  journalComment(String::format("%s %s", what, constraint->describe().c_str()));
}

// The comment is journaled before the attach because attachTo may delete the constraint, and
// describing it needs a live object.
bool attachUnscripted(Block* block, Constraint* constraint) {
  journalEdit("constraint added:", constraint);
  return attachTo(block, constraint);
}

}  // namespace

bool CommandSession::addPairConstraint(Layout* layout, ConstraintType kind, const Point& pair) {
  auto* c = new PairConstraint(layout, NamedType::LAYOUT, kind, pair);
  attachNew(layout, c);
  return attachUnscripted(blockOfLayout(layout), c);
}

// The aspect is stored as its integer value, so it shares IntConstraint with addIntConstraint.
bool CommandSession::addAspectConstraint(Layout* layout, ConstraintType kind,
                                         AspectType aspect) {
  auto* c = new IntConstraint(layout, NamedType::LAYOUT, kind, aspect.value());
  attachNew(layout, c);
  return attachUnscripted(blockOfLayout(layout), c);
}

// Without a layout argument the constraint is left unrestricted, and the manager is found through
// the instance's parent block.
bool CommandSession::addIntConstraint(Instance* instance, ConstraintType kind, int value) {
  auto* c = new IntConstraint(instance, NamedType::INSTANCE, kind, value);
  attachNew(nullptr, c);
  return attachUnscripted(instance->parent(), c);
}

bool CommandSession::addStringConstraint(Block* block, ConstraintType kind, int flag) {
  // Only two flags are accepted: 0 is stored as "NO" and 2 as "YES". Any other value, 1 included,
  // is a fatal error rather than a refusal.
  if (flag != 0 && flag != 2) TW_FATAL();
  auto* c = new StringConstraint(block, NamedType::BLOCK, kind, String(flag == 0 ? "NO" : "YES"));
  attachNew(nullptr, c);
  return attachUnscripted(block, c);
}

// ---- removing and listing ----------------------------------------------------------------

bool CommandSession::removeConstraint(Layout* layout, Constraint* constraint) {
  ConstraintManager& manager = blockOfLayout(layout)->constraints();
  // A null constraint, or one this block's manager does not hold, is answered with false before
  // anything is journaled or changed.
  if (constraint == nullptr || !manager.contains(constraint)) return false;
  journalEdit("constraint removed:", constraint);
  // The order matters: the journal text is taken from the living constraint, then detach removes
  // it from the manager, and only then is it deleted. Pointers to it in lists filled earlier by
  // collectConstraints dangle from here on.
  delete manager.detach(constraint);
  if (Design* design = blockOfLayout(layout)->design()) design->setModified();
  return true;
}

bool CommandSession::removeConstraintAlt(Layout* layout, Constraint* constraint) {
  return removeConstraint(layout, constraint);
}

// Matches are appended without clearing the list, so a caller that reuses one gets the old entries
// too. The list holds the manager's own constraints, not copies. The result tells whether this
// call found any.
bool CommandSession::collectConstraints(Layout* layout, PtrList& list) {
  ConstraintManager& manager = blockOfLayout(layout)->constraints();
  bool any = false;
  for (Constraint* c = manager.first(layout); c != nullptr; c = manager.next(c, layout)) {
    list.append(c);
    any = true;
  }
  return any;
}

bool CommandSession::generateConstraints(Layout*, bool, bool, bool, bool) { return false; }

// The heading is reported even when nothing follows it; the result is false for a layout without
// constraints.
bool CommandSession::listConstraints(Layout* layout) {
  journalNoArgs(journal_id::kConstraint);
  PtrList list;
  collectConstraints(layout, list);
  reportMessage(Severity::Info, MessageModule::Constraints, blockOfLayout(layout)->name(),
                kMsgText, String::format("Constraints for %s", layout->name().c_str()));
  bool any = false;
  TypedListIterator<Constraint> it(list);
  for (Constraint* c = it.first(); c != nullptr; c = it.next()) {
    reportMessage(Severity::Info, MessageModule::Constraints, layout->name(), kMsgText,
                  c->describe());
    any = true;
  }
  return any;
}

bool CommandSession::reportEditorConstraints(const String& typedName) {
  if (!design_) return false;
  const String& designName = design_->name();
  const String fileName = lowerCaseFileName(typedName);
  AtomicFile file;
  if (!file.open(fileName)) {
    reportMessage(Severity::Error, MessageModule::Constraints, designName, kMsgErrorWriting,
                  fileName);
    return false;
  }
  std::ostream& out = file.stream();
  out << "Summary of editor added constraints for design " << designName << "\n\n";
  out << "Block\tConstraint\n\n";
  TypedListIterator<Block> blocks = design_->blockIterator();
  for (Block* block = blocks.first(); block != nullptr; block = blocks.next()) {
    auto* layoutBlock = dynamic_cast<LayoutBlock*>(block);
    // Only layout blocks have layouts to walk, so other kinds of block add no lines.
    if (layoutBlock == nullptr) continue;
    TypedListIterator<Layout> layouts = layoutBlock->layoutIterator();
    for (Layout* layout = layouts.first(); layout != nullptr; layout = layouts.next()) {
      // The block's own constraints for the layout, whatever the editor has selected.
      PtrList list;
      // The qualified name bypasses any override in a derived session. The list is new for each
      // layout because the call appends; a shared one would repeat earlier layouts' constraints.
      CommandSession::collectConstraints(layout, list);
      TypedListIterator<Constraint> it(list);
      for (Constraint* c = it.first(); c != nullptr; c = it.next()) {
        if (!c->isFromWorkbench()) continue;
        // The record must be a single line here, since each constraint is one row with a tab
        // between block name and text.
        out << block->name() << '\t' << recordLine(*c) << '\n';
      }
    }
  }
  // Success is reported only after the commit. A failure at this point gives the same message and
  // result as a failed open.
  if (!file.commit()) {
    reportMessage(Severity::Error, MessageModule::Constraints, designName, kMsgErrorWriting,
                  fileName);
    return false;
  }
  reportMessage(Severity::Info, MessageModule::Constraints, designName, kMsgFileWritten, fileName);
  return true;
}

// ---- preferences -------------------------------------------------------------------------

bool CommandSession::setPreferenceInt(const String& section, const String& key, int value) {
  journalTwoStringsInt(journal_id::kSetPreference, section, key, value);
  // An empty text is checked in place of the value, because the digits and sign of an integer
  // cannot break the line.
  if (!fitsOneSettingLine(section, key, String())) return refusePreference(section, key);
  std::error_code error;
  return preferenceWritten(setProfileInt(section.c_str(), key.c_str(), value, &error), section,
                           key, error);
}

bool CommandSession::setPreferenceString(const String& section, const String& key,
                                         const String& text) {
  journalThreeStrings(journal_id::kSetPreference, section, key, text);
  // The request is journaled before this check, so a refused setting still leaves its line in the
  // journal.
  if (!fitsOneSettingLine(section, key, text)) return refusePreference(section, key);
  std::error_code error;
  return preferenceWritten(setProfileString(section.c_str(), key.c_str(), text.c_str(), &error),
                           section, key, error);
}

// Reads are journaled too, with the fallback in the place where the setter's line has the value.
int CommandSession::getPreferenceInt(const String& section, const String& key, int fallback) {
  journalTwoStringsInt(journal_id::kGetPreference, section, key, fallback);
  return profileInt(section.c_str(), key.c_str(), fallback);
}

String CommandSession::getPreferenceString(const String& section, const String& key,
                                           const String& fallback) {
  journalThreeStrings(journal_id::kGetPreference, section, key, fallback);
  return profileString(section.c_str(), key.c_str(), fallback.c_str());
}

}  // namespace tw
