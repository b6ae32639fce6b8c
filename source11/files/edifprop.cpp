// EDIF properties: PROPERTY and USERDATA records become raw constraints, which a completed
// cell hands to its block with their targets; marked library cells pass theirs on to their
// instances.

#include <cstring>
#include <istream>

#include "design/conrawcm.h"
#include "files/edifdes.h"
#include "files/edifrec.h"
#include "files/reader.h"
#include "foundation/msgids.h"
#include "foundation/sexpr.h"
#include "foundation/util.h"

namespace tw {

namespace {

// PARAM and LEVEL properties: read by the netlist reader itself, never written.
constexpr int kParameterType = ConstraintType::UNKNOWN;

String describeOf(const Thing* thing) { return thing ? thing->describe() : String(); }

// Added when the list takes it, else deleted.
void handTo(RawConstraintList& list, RawConstraint* raw) {
  // Either way the caller gives raw up and must not use it afterwards, since it may have been
  // deleted.
  if (list.canAdd(raw))
    list.add(raw);
  else
    delete raw;
}

}  // namespace

// ---- PROPERTY --------------------------------------------------------------------------------

EdifProperty::~EdifProperty() { delete constraint_; }

// A name that is neither a constraint keyword nor PARAM or LEVEL creates no constraint. The record
// is then still read to its end, but readKeyword skips each nested list and takeConstraint yields
// null.
void EdifProperty::readBegin(int&, std::istream& in, Thing*) {
  readEdifName(in, name_);
  accepted_ = true;
  ConstraintType type = ConstraintType::parse(name_);
  if (type == ConstraintType::NONE) {
    if (name_ != "PARAM" && name_ != "LEVEL") {
      accepted_ = false;
      return;
    }
    // From here on PARAM and LEVEL share one type and can no longer be told apart by it;
    // markLibraryCell goes by the text of the value.
    type = ConstraintType(kParameterType);
  }
  constraint_ = new RawConstraint(Domain(Domain::STRUCTURAL), Originator(Originator::SCHEMATICS),
                                  Gravity(Gravity::INFORMATION), type);
}

// Once a value has cleared accepted_, nothing sets it again within the record, so one bad value
// refuses the whole property even if a good one follows.
void EdifProperty::readKeyword(int& status, const char* keyword, std::istream& in,
                               Thing* context) {
  if (constraint_ == nullptr) {
    skipEdifList(in);
    return;
  }
  if (std::strcmp(keyword, "STRING") == 0) {
    // An empty text is not handed to parseValue: the property stays accepted and the constraint
    // keeps the value it had.
    String text;
    // A text cut off by the end of the file is not judged: the record reader reports the end.
    if (readQuotedString(in, text) && !in.eof() && !text.isEmpty() &&
        !constraint_->parseValue(text)) {
      reportMessage(Severity::Warning, MessageModule::EdifReader, describeOf(context),
                    kMsgBadConstraintParameter, text, constraint_->describe());
      accepted_ = false;
    }
    skipEdifList(in);
    return;
  }
  if (std::strcmp(keyword, "BOOLEAN") == 0) {
    // The value is a list of its own, as in "(BOOLEAN (TRUE))". The first skipEdifList below
    // closes the inner list and the one at the end closes BOOLEAN, so each path has to leave
    // exactly the outer list open or return.
    int c = skipBlanks(in);
    char value[kKeywordSize];
    if (c == '(' && scanKeyword(in, value)) {
      if (std::strcmp(value, "TRUE") == 0)
        constraint_->setValue(1);
      else if (std::strcmp(value, "FALSE") == 0)
        constraint_->setValue(0);
      else
        accepted_ = false;
      skipEdifList(in);
    } else {
      if (in.eof()) return;   // the end of the file: the record reader reports it
      reportMessage(Severity::Error, MessageModule::EdifReader, describeOf(context),
                    kMsgMissingBooleanValue, String::format("%d", currentLineNumber()));
      raiseStatus(status, kStatusError);
      if (c == ')') return;   // the BOOLEAN list is closed already
      if (c == '(') {
        skipEdifList(in);     // a list without a keyword
      } else if (c != ' ') {
        // The character belongs to whatever stands in place of the value, such as an opening
        // quote, so it goes back for skipEdifList to read that text whole.
        in.putback(static_cast<char>(c));
      }
    }
    skipEdifList(in);
    return;
  }
  skipEdifList(in);
}

// A refused property must yield nothing. The pointer is cleared along with the delete because the
// destructor deletes it too.
void EdifProperty::readEnd(int&, Thing*) {
  if (constraint_ != nullptr && !accepted_) {
    delete constraint_;
    constraint_ = nullptr;
  }
}

// Ownership passes to the caller, so a second call gives null and the destructor has nothing left
// to delete.
RawConstraint* EdifProperty::takeConstraint() {
  RawConstraint* raw = constraint_;
  constraint_ = nullptr;
  return raw;
}

// ---- USERDATA --------------------------------------------------------------------------------

EdifUserData::~EdifUserData() { delete lastProperty_; }

void EdifUserData::readBegin(int&, std::istream& in, Thing*) { readEdifName(in, name_); }

void EdifUserData::readKeyword(int& status, const char* keyword, std::istream& in,
                               Thing* context) {
  if (std::strcmp(keyword, "PROPERTY") == 0) {
    // Kept on the heap because its constraint is collected after this call. The earlier property
    // goes together with its constraint, so a last PROPERTY that yields none makes the whole
    // record yield none.
    auto* property = new EdifProperty(currentLineNumber());
    readThing(property, status, in, context);
    delete lastProperty_;
    lastProperty_ = property;
    return;
  }
  if (std::strcmp(keyword, "STRING") == 0) {
    String text;
    if (!readQuotedString(in, text) && !in.eof())
      reportMessage(Severity::Warning, MessageModule::EdifReader, describeOf(context),
                    kMsgBadlyFormedQuotedString);
  }
  skipEdifList(in);
}

RawConstraint* EdifUserData::takeConstraint() {
  return lastProperty_ ? lastProperty_->takeConstraint() : nullptr;
}

// ---- the cell's properties -------------------------------------------------------------------

void EdifBlock::markLibraryCell() {
  // Looks for a property of the PARAM and LEVEL type with one of two texts: MORVEL gives kind 1,
  // MMORVEL kind 2. Only the first match counts. It has to run before attachProperties, which
  // empties the property list.
  ListIterator it(properties());
  for (Thing* item = it.first(); item != nullptr; item = it.next()) {
    auto* raw = static_cast<RawConstraint*>(item);
    if (raw->type() != kParameterType || raw->stringValue() == nullptr) continue;
    const String& text = *raw->stringValue();
    if (text != "MORVEL" && text != "MMORVEL") continue;
    libraryKind_ = text == "MORVEL" ? 1 : 2;
    // The marker is consumed, so it does not reach the block's constraints. The loop must end
    // here, as the iterator stands on the item just removed.
    removeProperty(raw);
    delete raw;
    return;
  }
}

// Empties the property lists of ports, nets, the block and its instances into the block's
// constraints, so a second call finds nothing more to move. The block's own properties get no
// target. Each instance must already be bound to its cell.
void EdifBlock::attachProperties() {
  RawConstraintList& list = rawConstraints();
  TypedListIterator<Port> ports = portIterator();
  for (Port* port = ports.first(); port != nullptr; port = ports.next()) {
    auto* edif = static_cast<EdifPort*>(port);
    while (RawConstraint* raw = edif->takeProperty()) {
      raw->setTarget(NamedType(NamedType::PORT), port->name());
      handTo(list, raw);
    }
  }
  TypedListIterator<Net> nets = netIterator();
  for (Net* net = nets.first(); net != nullptr; net = nets.next()) {
    auto* edif = static_cast<EdifNet*>(net);
    while (RawConstraint* raw = edif->takeProperty()) {
      raw->setTarget(NamedType(NamedType::NET), net->name());
      handTo(list, raw);
    }
  }
  while (RawConstraint* raw = takeProperty()) handTo(list, raw);
  TypedListIterator<Instance> instances = instanceIterator();
  for (Instance* instance = instances.first(); instance != nullptr; instance = instances.next()) {
    auto* edif = static_cast<EdifInstance*>(instance);
    auto* cell = static_cast<EdifBlock*>(instance->block());
    TW_CHECK(cell != nullptr);
    // Instances that are written as instance records keep the kind INSTANCE. For the others
    // classifyCell supplies the kind that fits the cell, and a cell it does not know fails the
    // check.
    NamedType kind(NamedType::INSTANCE);
    bool cellReplaced = cell->hasReplaceConstraint();
    if (!cell->isConvertible() && !cellReplaced) TW_CHECK(classifyCell(cell->name(), kind));
    while (RawConstraint* raw = edif->takeProperty()) {
      raw->setTarget(kind, instance->name());
      handTo(list, raw);
    }
    // Runs after the instance's own properties are in the list, so these win over the cell's. The
    // cell's own properties get into its constraints through its attachProperties, so the cell has
    // to be completed before the blocks that use it. Kind 2 cells pass nothing on here.
    if (cell->libraryKind() == 1 && !cellReplaced) {
      RawConstraintList& inherited = cell->rawConstraints();
      for (RawConstraint* raw = inherited.next(nullptr); raw != nullptr;
           raw = inherited.next(raw))
        copyLibraryConstraint(raw, kind, instance->name());
    }
  }
}

// Returns false when nothing is to be copied. True means that a copy was made and offered to the
// list, which may still have refused it.
bool EdifBlock::copyLibraryConstraint(const RawConstraint* raw, NamedType kind,
                                      const String& name) {
  ConstraintType type = raw->type();
  if (raw->hasTarget()) {
    int target = raw->targetKind()->value();
    if (target != NamedType::PORT && target != NamedType::INSTANCE && target != NamedType::PRIM &&
        target != NamedType::PAD && target != NamedType::NET)
      TW_FATAL();
    // A constraint aimed at something inside the cell has no meaning for the instance. A LOC on
    // one of the cell's ports stays behind, while a LOC without a target goes on to the switch.
    if (type != ConstraintType::REPLACE) return false;
  }
  switch (type.value()) {
    case ConstraintType::BBOX: case ConstraintType::RLOC: case ConstraintType::LOC:
    case ConstraintType::ALIGN: case ConstraintType::RTMAX: case ConstraintType::REGNAME:
    case ConstraintType::REGBIT: case ConstraintType::PROTECT: case ConstraintType::INIT:
    case ConstraintType::ADDRESS: case ConstraintType::TFORM: case ConstraintType::NODELAY:
    case ConstraintType::MIDDELAY: case ConstraintType::FAST: case ConstraintType::FASTPIN:
    case ConstraintType::PRESERVE: case ConstraintType::GROUP: case ConstraintType::MAPGROUP:
    case ConstraintType::FLATTEN: case ConstraintType::REPLACE: case ConstraintType::RECONFIG:
      // What the instance has already wins: if u1 carries a LOC, the cell's LOC is not copied; if
      // not, u1 gets a clone with itself as target.
      if (rawConstraints().findByTypeAndTarget(type, kind, name) != nullptr) return false;
      break;
    default:
      return false;
  }
  // Cloned because the original stays with the cell and serves its other instances.
  RawConstraint* copy = raw->clone();
  copy->setTarget(kind, name);
  handTo(rawConstraints(), copy);
  return true;
}

// Depends on the order of the list: a REPLACE on a port belongs to the nearest REPLACE on an
// instance or primitive before it. After one on u1, a port entry A stays only if u1 exists and has
// a connection A. Port entries ahead of the first instance entry are left alone. The result tells
// whether anything was removed.
bool EdifBlock::dropUnmatchedReplaceConstraints() {
  RawConstraintList& list = rawConstraints();
  bool removed = false;
  bool remembered = false;
  String instanceName;
  RawConstraint* next = nullptr;
  for (RawConstraint* raw = list.next(nullptr); raw != nullptr; raw = next) {
    // Fetched now because raw may be deleted before the loop steps on.
    next = list.next(raw);
    if (raw->type() != ConstraintType::REPLACE || !raw->hasTarget()) continue;
    int kind = raw->targetKind()->value();
    if (kind == NamedType::INSTANCE || kind == NamedType::PRIM) {
      remembered = true;
      instanceName = *raw->targetName();
      continue;
    }
    if (kind != NamedType::PORT || !remembered) continue;
    Instance* instance = findInstance(instanceName);
    if (instance != nullptr && instance->findConnection(*raw->targetName()) != nullptr) continue;
    list.remove(raw);
    delete raw;
    removed = true;
  }
  return removed;
}

}  // namespace tw
