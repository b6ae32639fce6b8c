// EDIF instances: their records, and how an instance of a library cell writes itself into its
// block's file as a primitive, pad or global-net block.

#include <cstring>
#include <istream>
#include <ostream>

#include "design/conrawcm.h"
#include "design/primtype.h"
#include "files/edifdes.h"
#include "files/edifrec.h"
#include "files/reader.h"
#include "foundation/msgids.h"
#include "foundation/sexpr.h"
#include "foundation/util.h"

namespace tw {

// ---- CELLREF ---------------------------------------------------------------------------------

void EdifCellRef::readBegin(int&, std::istream& in, Thing*) {
  readEdifReference(in, cellName_, &cellIdentifier_);
}

void EdifCellRef::readKeyword(int& status, const char* keyword, std::istream& in,
                              Thing* context) {
  if (std::strcmp(keyword, "LIBRARYREF") == 0) {
    readEdifReference(in, libraryName_);
    // Anything else in the LIBRARYREF list is passed over up to its end.
    skipEdifList(in);
    return;
  }
  readCommonKeyword(status, keyword, in, context);
}

// ---- VIEWREF and DESIGN ----------------------------------------------------------------------

void EdifCellRefRecord::readBegin(int&, std::istream& in, Thing*) {
  String discarded;
  readEdifReference(in, discarded);
}

void EdifCellRefRecord::readKeyword(int& status, const char* keyword, std::istream& in,
                                    Thing* context) {
  if (std::strcmp(keyword, "CELLREF") == 0) {
    // The nested record lives only for this call, so its three strings are copied out before it
    // goes. A further CELLREF overwrites all three together, so name, identifier and library stay
    // those of one reference.
    EdifCellRef cellRef(currentLineNumber());
    readThing(&cellRef, status, in, context);
    cellName_ = cellRef.cellName();
    cellIdentifier_ = cellRef.cellIdentifier();
    libraryName_ = cellRef.libraryName();
    hasCellRef_ = true;
    return;
  }
  readCommonKeyword(status, keyword, in, context);
}

// ---- INSTANCE --------------------------------------------------------------------------------

String EdifInstance::describe() const {
  return String::format("Edif Instance %s", name().c_str());
}

void EdifInstance::readBegin(int& status, std::istream& in, Thing* context) {
  String name;
  readRecordName(status, in, "INSTANCE", context, name, &identifier_);
  // Not filed yet: the block files it when it is added.
  Instance::setName(name);
}

// The cell is not looked up here: only its name, identifier and library are kept. A VIEWREF
// without a CELLREF leaves the block name as it was, and if that is still empty at the end of the
// record, readEnd reports the declaration.
void EdifInstance::readKeyword(int& status, const char* keyword, std::istream& in,
                               Thing* context) {
  if (std::strcmp(keyword, "VIEWREF") == 0) {
    EdifCellRefRecord viewRef(currentLineNumber());
    readThing(&viewRef, status, in, this);
    if (viewRef.hasCellRef()) {
      setBlockName(viewRef.cellName());
      cellIdentifier_ = viewRef.cellIdentifier();
      cellLibrary_ = viewRef.libraryName();
    }
    return;
  }
  readCommonKeyword(status, keyword, in, context);
}

// A complete instance needs both a name and a cell name. The context is cast without a test, so
// whoever reads an instance must pass a Block or null; with null the end-of-file exemption does
// not apply.
void EdifInstance::readEnd(int& status, Thing* context) {
  if (!name().isEmpty() && !blockName().isEmpty()) return;
  // An instance cut off by the end of the file is left as it stood.
  if (context != nullptr && netlistEnded(static_cast<Block*>(context))) return;
  reportMessage(Severity::Error, MessageModule::EdifReader,
                context ? context->describe() : String(), kMsgBadInstanceDeclaration,
                String::format("%d", line()));
  raiseStatus(status, kStatusError);
}

// The port name set here comes from the net's side and may differ from the name the cell gives its
// port. The connection is therefore remembered with its identifier until namePinsByCellPorts can
// settle the name, and must stay alive until then.
void EdifInstance::connectPin(Net* net, const String& portName, const String& identifier) {
  InstanceConnection* connection = newConnection();
  connection->setPortName(portName);
  connection->setNet(net);
  net->addSinkConnection(connection);
  pinIdentifiers_.emplace_back(connection, identifier);
}

// Needs the instance to be bound to its cell, which must be an EdifBlock. While it is unbound the
// remembered pins are kept, so a later call can still resolve them; once bound they are cleared
// and a second call changes nothing. A pin for which the cell has no matching port keeps the name
// it was read with.
void EdifInstance::namePinsByCellPorts() {
  auto* cell = static_cast<EdifBlock*>(block());
  if (cell == nullptr) return;
  for (const auto& [connection, identifier] : pinIdentifiers_)
    if (Port* port = cell->findInterfacePort(identifier, connection->portName()))
      connection->setPortName(port->name());
  pinIdentifiers_.clear();
}

// Takes the first REPLACE constraint of the parent block that targets this instance by name. If
// that one has no text the search ends there and later ones are not tried. On false, out is
// untouched, which writeBody relies on: it passes in a copy of the cell name.
bool EdifInstance::replacementName(String& out) const {
  const RawConstraintList& list = parent()->rawConstraints();
  const ConstraintType replace(ConstraintType::REPLACE);
  for (RawConstraint* raw = list.findByType(replace); raw != nullptr;
       raw = list.findByType(replace, raw)) {
    if (!raw->hasTarget() || *raw->targetName() != name()) continue;
    // Names alone do not decide: a REPLACE aimed at a port that happens to be called like the
    // instance is passed over here.
    int kind = raw->targetKind()->value();
    if (kind != NamedType::INSTANCE && kind != NamedType::PRIM) continue;
    if (raw->stringValue() == nullptr) return false;
    out = *raw->stringValue();
    return true;
  }
  return false;
}

// Unlike replacementName, this goes on past constraints that have no text or whose text names no
// signal, and takes the first usable one. On false, out keeps the value it came with.
bool EdifInstance::globalAttribute(GlobalSignal& out) const {
  const RawConstraintList& list = parent()->rawConstraints();
  const ConstraintType global(ConstraintType::GLOBAL);
  for (RawConstraint* raw = list.findByTypeAndTarget(global, NamedType(NamedType::INSTANCE), name());
       raw != nullptr;
       raw = list.findByTypeAndTarget(global, NamedType(NamedType::INSTANCE), name(), raw)) {
    if (raw->stringValue() == nullptr) continue;
    GlobalSignal signal = GlobalSignal::parseName(*raw->stringValue());
    if (!signal.isSignal()) continue;
    out = signal;
    return true;
  }
  return false;
}

// The header and the body both ask this, so they agree on the form written. An unbound instance
// gives false and is then judged by its cell name alone.
bool EdifInstance::writesInstanceRecord() const {
  const auto* cell = static_cast<const EdifBlock*>(block());
  return cell != nullptr && (cell->isConvertible() || cell->hasReplaceConstraint());
}

bool EdifInstance::mayShareNetWithInputPort() const {
  return writesInstanceRecord() || isPadName(blockName()) || isPullName(blockName());
}

// Opens a list that writeBody closes, so the two must be called as a pair. For an instance u1 of a
// pad cell on net n1 they give "(PAD u1" and " (PAD n1))". The tests run in order, so a cell name
// that classifyPrimitive accepts becomes a PRIM without the later tests being asked.
void EdifInstance::writeHeader(int& status, std::ostream& out, int indent) {
  if (writesInstanceRecord()) {
    Instance::writeHeader(status, out, indent);
    return;
  }
  writeIndent(out, indent);
  const String& cell = blockName();
  ElementType type;
  bool outputInverted, firstInverted, secondInverted;
  if (classifyPrimitive(cell, type, outputInverted, firstInverted, secondInverted)) {
    out << "(PRIM ";
    writeElementTypeName(out, type);
    out << ' ' << name();
  } else if (isPadName(cell)) {
    out << "(PAD " << name();
  } else if (isGlobalBuffer(cell)) {
    GlobalSignal signal;
    globalAttribute(signal);
    out << "(GLOBLOCK " << name() << ' ';
    writeGlobalSignal(out, signal);
  } else {
    const Block* block = this->block();
    reportMessage(Severity::Error, MessageModule::EdifReader, block ? block->describe() : String(),
                  kMsgLineUndefinedPrimitive, String::format("%d", line()), describe());
    raiseStatus(status, kStatusError);
    // A record that the block reader passes over, so the file stays readable.
    out << "(UNDEFINED " << name();
  }
}

// Writes the pins and closes the list opened by writeHeader. The form of a pin depends on the
// cell: global buffers use IN and OUT by port direction, pads PAD, pulls I, and classified
// primitives their own port names. A latch gets no pins and no ETYPE, just the closing
// parenthesis.
void EdifInstance::writeBody(int& status, std::ostream& out, int indent) {
  if (writesInstanceRecord()) {
    Instance::writeBody(status, out, indent);
    return;
  }
  const String& cell = blockName();
  if (isLatchName(cell)) {
    out << ')';
    return;
  }
  // These start without a value, so the flags may be read only in the branch where classified is
  // true.
  ElementType type;
  bool outputInverted, firstInverted, secondInverted;
  bool classified = classifyPrimitive(cell, type, outputInverted, firstInverted, secondInverted);
  // A cell that is no known primitive gets a second try under the name its REPLACE constraint
  // gives. If that succeeds, libraryCell holds the replacement, and it is this name that ETYPE
  // carries.
  String libraryCell = cell;
  if (!classified && replacementName(libraryCell))
    classified =
        classifyPrimitive(libraryCell, type, outputInverted, firstInverted, secondInverted);
  bool global = isGlobalBuffer(cell);
  bool pad = isPadName(cell);
  bool pull = isPullName(cell);
  TypedListIterator<InstanceConnection> it = connectionIterator();
  for (InstanceConnection* c = it.first(); c != nullptr; c = it.next()) {
    String pin;
    Port* port = c->port();
    if (global) {
      if (port != nullptr && port->direction() == Port::kIn) pin = "IN";
      else if (port != nullptr && port->direction() == Port::kOut) pin = "OUT";
    } else if (pad) {
      pin = "PAD";
    } else if (pull) {
      pin = "I";
    } else if (classified) {
      // The port is looked up among the cell's own port names, so pins whose names differ there
      // must have gone through namePinsByCellPorts before.
      auto* cellPort = block() ? static_cast<EdifPort*>(block()->findPort(c->portName())) : nullptr;
      if (cellPort == nullptr) {
        reportMessage(Severity::Error, MessageModule::EdifReader,
                      block() ? block()->describe() : String(), kMsgUnrecognisedInstancePort,
                      describe(), c->portName());
        raiseStatus(status, kStatusError);
        // Leaves only the pin loop: ETYPE and the closing parenthesis still follow, so the list
        // stays balanced.
        break;
      }
      pin = c->portName();
      // Index 0 goes with firstInverted and index 1 with secondInverted. With only secondInverted
      // set, the pin that parses to index 1 is written with "_B" and the one with index 0 without,
      // unless its port was marked already. The mark is put on the cell's port, not on this
      // connection, so it lasts beyond this call.
      if (cellPort->direction() == Port::kIn) {
        PinIndex index;
        bool named;
        if (parseInputPinName(c->portName(), index, named) &&
            ((index.index() == 0 && firstInverted) || (index.index() == 1 && secondInverted)))
          cellPort->setInverted();
        if (cellPort->isInverted()) pin += "_B";
      } else if (cellPort->direction() == Port::kOut && outputInverted) {
        pin += "_B";
      }
    }
    out << " (" << pin << ' ' << (c->net() ? c->net()->name() : String()) << ')';
  }
  if (classified) out << " (ETYPE " << libraryCell << ')';
  out << ')';
  if (global) {
    // The signal now stands in the GLOBLOCK header, so the constraint that gave it is taken out of
    // the parent's list. This has to come after writeHeader, which reads the signal from that same
    // constraint.
    RawConstraintList& list = parent()->rawConstraints();
    RawConstraint* raw =
        list.findByTypeAndTarget(ConstraintType(ConstraintType::GLOBAL),
                                 NamedType(NamedType::INSTANCE), name());
    if (raw == nullptr)
      raw = list.findByTypeAndTarget(ConstraintType(ConstraintType::GLOBAL),
                                     NamedType(NamedType::PRIM), name());
    if (raw != nullptr) {
      list.remove(raw);
      delete raw;
    }
  }
}

}  // namespace tw
