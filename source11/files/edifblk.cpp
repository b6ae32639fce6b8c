// EDIF libraries, cells, views, ports and nets, and the completion of a cell: its instances
// bound to their cells, its properties targeted, a source for every net, unconnected ports
// dropped and latch cells built out of gates.

#include <algorithm>
#include <cstring>
#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "design/conrawcm.h"
#include "design/primtype.h"
#include "design/sfu.h"
#include "design/sfumap.h"
#include "design/sprim.h"
#include "files/edifdes.h"
#include "files/edifrec.h"
#include "files/reader.h"
#include "foundation/msgids.h"
#include "foundation/sexpr.h"
#include "foundation/util.h"

namespace tw {

namespace {

String lineText(int line) { return String::format("%d", line); }

// ---- temporary records -----------------------------------------------------------------------

class EdifDirection : public Thing, public EdifPropertyHolder {
public:
  explicit EdifDirection(int line) : EdifPropertyHolder(line) {}
  void readBegin(int& status, std::istream& in, Thing* context) override {
    auto* port = static_cast<EdifPort*>(context);
    String word;
    // A direction cut off by the end of the file is left unset: the record reader reports the end.
    readSymbol(in, word);
    if (in.eof()) return;
    word.toUpper();
    if (word == "INPUT" || word == "OEM") {
      port->setDirection(Port::kIn);
    } else if (word == "OUTPUT") {
      port->setDirection(Port::kOut);
    } else if (word == "INOUT") {
      port->setDirection(Port::kInout);
    } else {
      reportMessage(Severity::Error, MessageModule::EdifReader, port->describe(),
                    kMsgLineUnrecognizedPortType, lineText(line()), word);
      raiseStatus(status, kStatusError);
    }
  }
  String describe() const override { return String(); }
};

// Joins the cell's port to the net by its direction: inside the cell an input port drives
// the net, an output port is a sink, an inout port both a sink and an inout endpoint.
void joinPort(Port* port, Net* net) {
  port->setNet(net);
  switch (port->direction()) {
    case Port::kIn:
      // Input ports that one net joins all stay on it, as the block file's reader takes
      // them: the one joined last drives it. Replacing the source would let go of the
      // earlier port, which then counts as unconnected.
      if (NetSource* source = net->source();
          source != nullptr && source->port() != nullptr && source->port() != port &&
          source->port()->direction() == Port::kIn)
        net->clearSource();
      net->setSourcePort(port);
      break;
    case Port::kOut:
      net->addSinkPort(port);
      break;
    case Port::kInout:
      net->setSourcePort(port);
      net->addSinkPort(port);
      break;
    default:
      break;
  }
}

class EdifInterface : public Thing, public EdifPropertyHolder {
public:
  explicit EdifInterface(int line) : EdifPropertyHolder(line) {}
  void readKeyword(int& status, const char* keyword, std::istream& in, Thing* context) override;
  String describe() const override { return String(); }
};

class EdifContents : public Thing, public EdifPropertyHolder {
public:
  explicit EdifContents(int line) : EdifPropertyHolder(line) {}
  void readKeyword(int& status, const char* keyword, std::istream& in, Thing* context) override;
  String describe() const override { return String(); }
};

class EdifView : public Thing, public EdifPropertyHolder {
public:
  explicit EdifView(int line) : EdifPropertyHolder(line) {}
  void readBegin(int&, std::istream& in, Thing*) override { readEdifName(in, name_); }
  void readKeyword(int& status, const char* keyword, std::istream& in, Thing* context) override {
    if (std::strcmp(keyword, "INTERFACE") == 0) {
      EdifInterface interface(currentLineNumber());
      readThing(&interface, status, in, context);
      moveAllFrom(interface);
    } else if (std::strcmp(keyword, "CONTENTS") == 0) {
      EdifContents contents(currentLineNumber());
      readThing(&contents, status, in, context);
      moveAllFrom(contents);
    } else {
      readCommonKeyword(status, keyword, in, context);
    }
  }
  String describe() const override { return String::format("Edif View %s", name_.c_str()); }

private:
  String name_;
};

void EdifInterface::readKeyword(int& status, const char* keyword, std::istream& in,
                                Thing* context) {
  if (std::strcmp(keyword, "PORT") != 0) {
    readCommonKeyword(status, keyword, in, context);
    return;
  }
  auto* block = static_cast<EdifBlock*>(context);
  auto* port = static_cast<EdifPort*>(block->createPort());
  readThing(port, status, in, context);
  // A port cut off by the end of the file is not declared: the record reader reports the end.
  if (netlistEnded(block)) {
    delete port;
    return;
  }
  block->setHasInterfacePort();
  block->addPortAsRead(status, port, this->line());
}

void EdifContents::readKeyword(int& status, const char* keyword, std::istream& in,
                               Thing* context) {
  auto* block = static_cast<EdifBlock*>(context);
  if (std::strcmp(keyword, "INSTANCE") == 0) {
    Instance* instance = block->createInstance();
    readThing(instance, status, in, context);
    block->addInstanceAsRead(status, instance);
    block->setHasOwnContents();
  } else if (std::strcmp(keyword, "NET") == 0) {
    auto* net = new EdifNet(currentLineNumber());
    block->addNet(net);
    block->setHasOwnContents();
    readThing(net, status, in, context);
  } else {
    readCommonKeyword(status, keyword, in, context);
  }
}

class EdifInstanceRef : public Thing, public EdifPropertyHolder {
public:
  explicit EdifInstanceRef(int line) : EdifPropertyHolder(line) {}
  void readBegin(int& status, std::istream& in, Thing* context) override {
    auto* block = static_cast<EdifBlock*>(context);
    String name, identifier;
    readEdifReference(in, name, &identifier);
    instance = block->findReferencedInstance(identifier, name);
    // A reference cut off by the end of the file may be cut inside its name: not judged.
    if (instance == nullptr && !in.eof()) {
      reportMessage(Severity::Error, MessageModule::EdifReader, block->describe(),
                    kMsgLineCouldntFindInstance, lineText(line()), name);
      raiseStatus(status, kStatusError);
    }
  }
  String describe() const override { return String(); }

  Instance* instance = nullptr;
};

class EdifPortRef : public Thing, public EdifPropertyHolder {
public:
  explicit EdifPortRef(int line) : EdifPropertyHolder(line) {}
  void readBegin(int&, std::istream& in, Thing*) override {
    readEdifReference(in, portName, &portIdentifier);
  }
  void readKeyword(int& status, const char* keyword, std::istream& in, Thing* context) override {
    if (std::strcmp(keyword, "INSTANCEREF") == 0) {
      EdifInstanceRef reference(currentLineNumber());
      readThing(&reference, status, in, context);
      instance = reference.instance;
      hasInstanceRef = true;
      return;
    }
    readCommonKeyword(status, keyword, in, context);
  }
  String describe() const override { return String(); }

  String portName;
  String portIdentifier;   // as written
  Instance* instance = nullptr;
  bool hasInstanceRef = false;
};

class EdifJoined : public Thing, public EdifPropertyHolder {
public:
  EdifJoined(Net* net, int line) : EdifPropertyHolder(line), net_(net) {}
  void readKeyword(int& status, const char* keyword, std::istream& in, Thing* context) override;
  String describe() const override { return String(); }

private:
  Net* net_;
};

void EdifJoined::readKeyword(int& status, const char* keyword, std::istream& in,
                             Thing* context) {
  if (std::strcmp(keyword, "PORTREF") != 0) {
    readCommonKeyword(status, keyword, in, context);
    return;
  }
  auto* block = static_cast<EdifBlock*>(context);
  EdifPortRef reference(currentLineNumber());
  readThing(&reference, status, in, context);
  // A reference cut off by the end of the file joins nothing.
  if (netlistEnded(block)) return;
  if (reference.instance != nullptr) {
    static_cast<EdifInstance*>(reference.instance)
        ->connectPin(net_, reference.portName, reference.portIdentifier);
    return;
  }
  // An instance reference that named no instance has been reported; the pin goes nowhere.
  if (reference.hasInstanceRef) return;
  Port* port = block->findInterfacePort(reference.portIdentifier, reference.portName);
  if (port == nullptr) {
    reportMessage(Severity::Error, MessageModule::EdifReader, block->describe(),
                  kMsgLineCouldntFindPort, lineText(line()), reference.portName);
    raiseStatus(status, kStatusError);
    return;
  }
  if (port->net() == net_) return;
  // A port that joins a net read before makes the two one net (when the cell is complete).
  if (port->net() != nullptr) block->noteJoinedNets(port->net(), net_);
  joinPort(port, net_);
}

}  // namespace

// ---- LIBRARY and EXTERNAL --------------------------------------------------------------------

String EdifLibrary::describe() const { return String::format("Edif Library %s", name_.c_str()); }

void EdifLibrary::readBegin(int&, std::istream& in, Thing* context) {
  readEdifName(in, name_);
  static_cast<EdifDesign*>(context)->declareLibrary(name_);
}

void EdifLibrary::readKeyword(int& status, const char* keyword, std::istream& in,
                              Thing* context) {
  if (std::strcmp(keyword, "CELL") != 0) {
    readCommonKeyword(status, keyword, in, context);
    return;
  }
  auto* design = static_cast<Design*>(context);
  Block* block = design->newBlock();
  static_cast<EdifBlock*>(block)->setLibrary(name_);
  // Each cell is read with a status of its own: its completion depends on its own records,
  // not on a fault of a cell before it.
  int own = 0;
  readThing(block, own, in, context);
  raiseStatus(status, own);
  design->addBlock(block);
  static_cast<EdifDesign*>(design)->addCell(static_cast<EdifBlock*>(block));
}

// ---- PORT ------------------------------------------------------------------------------------

String EdifPort::describe() const { return String::format("Edif Port %s", name().c_str()); }

void EdifPort::readBegin(int& status, std::istream& in, Thing* context) {
  String name;
  readRecordName(status, in, "PORT", context, name, &identifier_);
  setName(name);
}

void EdifPort::readKeyword(int& status, const char* keyword, std::istream& in, Thing* context) {
  if (std::strcmp(keyword, "DIRECTION") == 0) {
    EdifDirection direction(currentLineNumber());
    readThing(&direction, status, in, this);
    return;
  }
  readCommonKeyword(status, keyword, in, context);
}

void EdifPort::readEnd(int&, Thing* context) {
  // A port cut off by the end of the file is left as it stood.
  if (context != nullptr && netlistEnded(static_cast<Block*>(context))) return;
  String blockText = context ? context->describe() : String();
  if (direction() == kUnset) {
    // The text names the port itself, the context the cell it belongs to.
    if (!isPullName(name()))
      reportMessage(Severity::Warning, MessageModule::EdifReader, blockText, kMsgLineNoDirection,
                    lineText(line()), describe());
    setDirection(kIn);
  }
  // The other properties go back to the front one by one, so they end up reversed.
  std::vector<RawConstraint*> kept;
  while (RawConstraint* raw = takeProperty()) {
    if (raw->type() != ConstraintType::UNKNOWN) {
      kept.push_back(raw);
      continue;
    }
    if (raw->stringValue() != nullptr && *raw->stringValue() == "INV")
      inverted_ = true;
    else
      reportMessage(Severity::Warning, MessageModule::EdifReader, blockText,
                    kMsgBadConstraintParameter, raw->describe(), describe());
    delete raw;
  }
  for (RawConstraint* raw : kept) addProperty(raw);
}

// ---- NET -------------------------------------------------------------------------------------

String EdifNet::describe() const { return String::format("Edif Net %s", name().c_str()); }

void EdifNet::readBegin(int& status, std::istream& in, Thing* context) {
  String name, identifier;
  readRecordName(status, in, "NET", context, name, &identifier);
  auto* block = static_cast<EdifBlock*>(context);
  block->renameNet(this, block->netNameAsRead(this, name, identifier, line()));
}

void EdifNet::readKeyword(int& status, const char* keyword, std::istream& in, Thing* context) {
  if (std::strcmp(keyword, "JOINED") == 0) {
    EdifJoined joined(this, currentLineNumber());
    readThing(&joined, status, in, context);
    return;
  }
  readCommonKeyword(status, keyword, in, context);
}

// ---- CELL ------------------------------------------------------------------------------------

String EdifBlock::describe() const { return String::format("Edif Block %s", name().c_str()); }

Instance* EdifBlock::createInstance() { return new EdifInstance(this, currentLineNumber()); }

Port* EdifBlock::createPort() { return new EdifPort(currentLineNumber()); }

void EdifBlock::readBegin(int& status, std::istream& in, Thing* context) {
  String name;
  readRecordName(status, in, "CELL", context, name, &identifier_);
  setName(name);
  setLoaded();
  setDesign(static_cast<Design*>(context));
}

void EdifBlock::readKeyword(int& status, const char* keyword, std::istream& in, Thing* context) {
  if (std::strcmp(keyword, "VIEW") == 0) {
    EdifView view(currentLineNumber());
    readThing(&view, status, in, this);
    moveAllFrom(view);
    return;
  }
  readCommonKeyword(status, keyword, in, context);
}

Port* EdifBlock::findInterfacePort(const String& identifier, const String& name) const {
  if (Port* port = portIdentifiers_.find(identifier)) return port;
  // By name: through the index while the cell is read, by the block's own lookup after.
  auto found = interfacePorts_.find(std::string(name.view()));
  return found != interfacePorts_.end() ? found->second : findPort(name);
}

void EdifBlock::addInterfacePort(EdifPort* port) {
  if (!port->identifier().isEmpty()) portIdentifiers_.add(port->identifier(), port);
  if (!port->name().isEmpty() &&
      !interfacePorts_.emplace(std::string(port->name().view()), port).second)
    port->setName(standIn(port, port->name(), false));
  addPort(port);
}

String EdifBlock::standIn(const NamedThing* object, const String& name, bool repeat) {
  // No netlist name holds a parenthesis (a quoted text stores it as a bracket).
  deferred_[object] = Deferred{name, repeat};
  return String::format("%s(%d)", name.c_str(), ++standIns_);
}

String EdifBlock::netNameAsRead(const Net* net, const String& name, const String& identifier,
                                int line) {
  bool repeat = !netIdentifiers_.insert(std::string(identifier.view())).second;
  if (repeat && repeatedNames_.insert("NET " + std::string(identifier.view())).second)
    reportMessage(Severity::Warning, MessageModule::EdifReader, describe(),
                  kMsgLineMultipleDefinition, lineText(line),
                  String::format("Edif Net %s", name.c_str()));
  if (name.isEmpty() || netNames_.insert(std::string(name.view())).second) return name;
  // The net is not filed under a name its cell holds already: the block's net index never
  // holds two of one name, and the name it gets is chosen when every name is known.
  return standIn(net, name, repeat);
}

void EdifBlock::addPortAsRead(int& status, EdifPort* port, int line) {
  // Only an identifier declared twice as written is a repeat; a port whose name meets
  // another's is a port of its own.
  const String& identifier = port->identifier();
  Port* first = identifier.isEmpty() ? nullptr : portIdentifiers_.findExact(identifier);
  if (first == nullptr) {
    addInterfacePort(port);
    return;
  }
  if (repeatedNames_.insert("PORT " + std::string(identifier.view())).second)
    reportMessage(Severity::Warning, MessageModule::EdifReader, describe(),
                  kMsgLineMultipleDefinition, lineText(line), port->describe());
  if (first->direction() != port->direction()) {
    reportMessage(Severity::Error, MessageModule::EdifReader, describe(),
                  kMsgLineMultipleDefinitionTypes, lineText(line), port->describe());
    raiseStatus(status, kStatusError);
  }
  delete port;
}

void EdifBlock::addInstanceAsRead(int& status, Instance* instance) {
  auto* edif = static_cast<EdifInstance*>(instance);
  if (instance->name().isEmpty() || instanceIdentifiers_.add(edif->identifier(), instance)) {
    if (!instance->name().isEmpty() &&
        !instanceNames_.insert(std::string(instance->name().view())).second)
      instance->setName(standIn(instance, instance->name(), false));
    addInstance(instance);
    return;
  }
  if (repeatedNames_.insert("INSTANCE " + std::string(edif->identifier().view())).second) {
    reportMessage(Severity::Error, MessageModule::EdifReader, describe(),
                  kMsgLineMultipleDefinition, lineText(edif->line()), instance->describe());
  }
  raiseStatus(status, kStatusError);
  delete instance;
}

Instance* EdifBlock::findReferencedInstance(const String& identifier, const String& name) {
  if (Instance* instance = instanceIdentifiers_.find(identifier)) return instance;
  return findInstance(name);
}

void EdifBlock::readEnd(int& status, Thing* context) {
  auto* design = static_cast<Design*>(context);
  // Ports and instances are looked up by their netlist names only while the cell is read.
  interfacePorts_.clear();
  instanceIdentifiers_.clear();
  netNames_.clear();
  netIdentifiers_.clear();
  instanceNames_.clear();
  repeatedNames_.clear();
  // A cell cut off by the end of the file is refused as it stands: the end is reported where
  // it was met.
  if (netlistEnded(this)) {
    refused_ = true;
    return;
  }
  // A cell whose own records failed is refused as it stands (reported already): it is not
  // completed, a latch cell is not built, and no instance can use it.
  if (status != 0) {
    refused_ = true;
    return;
  }
  if (!checkLibraryReferences(status) || !resolveInstances(status, design)) {
    raiseStatus(status, kStatusError);
    return;
  }
  TypedListIterator<Instance> instances = instanceIterator();
  for (Instance* instance = instances.first(); instance != nullptr; instance = instances.next())
    static_cast<EdifInstance*>(instance)->namePinsByCellPorts();
  joinNetsOfSharedEndpoints();
  // A library cell's ports keep their names, unless two of them meet.
  if (isConvertible() || !deferred_.empty()) mapNamesForFile();
  markLibraryCell();
  attachProperties();
  if (!bindInstancePorts(status) || !checkInstanceConnections(status) ||
      !checkInputPortsDriveAlone(status) || !assignNetSources(status)) {
    raiseStatus(status, kStatusError);
    return;
  }
  dropUnmatchedReplaceConstraints();
  if (isConvertible()) {
    std::vector<Port*> unconnected;
    TypedListIterator<Port> ports = portIterator();
    for (Port* port = ports.first(); port != nullptr; port = ports.next()) {
      if (port->net() != nullptr) continue;
      reportMessage(Severity::Error, MessageModule::EdifReader, describe(), kMsgRemovingUnconnected,
                    port->describe());
      unconnected.push_back(port);
    }
    for (Port* port : unconnected) {
      removePort(port);
      delete port;
    }
  }
  expandLatch(status);
}

bool EdifBlock::checkLibraryReferences(int& status) const {
  const auto* edif = dynamic_cast<const EdifDesign*>(design());
  if (edif == nullptr) return true;
  bool ok = true;
  TypedListIterator<Instance> instances = instanceIterator();
  for (Instance* instance = instances.first(); instance != nullptr; instance = instances.next()) {
    const String& library = static_cast<EdifInstance*>(instance)->cellLibrary();
    if (library.isEmpty() || edif->referencedCell(instance) != nullptr) continue;
    reportMessage(Severity::Error, MessageModule::EdifReader, describe(), kMsgCannotLoad,
                  String::format("%s of %s", instance->describe().c_str(),
                                 cellInLibrary(instance->blockName(), library).c_str()));
    raiseStatus(status, kStatusError);
    ok = false;
  }
  return ok;
}

// ---- nets joined through a port or a pin -----------------------------------------------------

void EdifBlock::noteJoinedNets(Net* first, Net* second) { joinedNets_.emplace_back(first, second); }

void EdifBlock::joinNetsOfSharedEndpoints() {
  std::vector<std::pair<Net*, Net*>> pairs;
  pairs.swap(joinedNets_);
  // A pin named twice, once its name is its cell's port's: the first connection stays.
  TypedListIterator<Instance> instances = instanceIterator();
  for (Instance* instance = instances.first(); instance != nullptr; instance = instances.next()) {
    std::unordered_map<std::string, InstanceConnection*> pins;
    std::vector<InstanceConnection*> repeats;
    TypedListIterator<InstanceConnection> it = instance->connectionIterator();
    for (InstanceConnection* c = it.first(); c != nullptr; c = it.next()) {
      auto [first, fresh] = pins.emplace(std::string(c->portName().view()), c);
      if (fresh) continue;
      repeats.push_back(c);
      if (c->net() != first->second->net()) pairs.emplace_back(first->second->net(), c->net());
    }
    for (InstanceConnection* c : repeats) instance->removeConnection(c);
  }
  if (pairs.empty()) return;
  // The net list stands newest first: of nets joined, the one read first stays.
  std::unordered_map<const Net*, int> age;
  std::vector<Net*> readOrder;
  TypedListIterator<Net> nets = netIterator();
  for (Net* net = nets.first(); net != nullptr; net = nets.next()) {
    age[net] = static_cast<int>(readOrder.size());
    readOrder.push_back(net);
  }
  std::reverse(readOrder.begin(), readOrder.end());
  std::unordered_map<const Net*, Net*> into;
  auto stays = [&into](Net* net) {
    Net* root = net;
    for (auto next = into.find(root); next != into.end(); next = into.find(root))
      root = next->second;
    // Every net on the way points at it from now on, so that long chains are walked once.
    for (auto next = into.find(net); next != into.end(); next = into.find(net)) {
      net = next->second;
      next->second = root;
    }
    return root;
  };
  for (auto [a, b] : pairs) {
    Net* x = stays(a);
    Net* y = stays(b);
    if (x == y) continue;
    if (age[x] > age[y])
      into[y] = x;
    else
      into[x] = y;
  }
  std::vector<std::pair<Net*, Net*>> moves;
  for (Net* net : readOrder)
    if (into.count(net) != 0) moves.emplace_back(stays(net), net);
  for (auto [keep, gone] : moves) moveNetInto(keep, gone);
}

void EdifBlock::moveNetInto(Net* keep, Net* gone) {
  std::vector<Port*> ports;
  std::vector<InstanceConnection*> pins;
  std::unordered_set<const Thing*> seen;
  auto collect = [&](const NetSource* endpoint) {
    if (!seen.insert(endpoint->object()).second) return;
    if (Port* port = endpoint->port())
      ports.push_back(port);
    else if (InstanceConnection* pin = endpoint->connection())
      pins.push_back(pin);
  };
  if (gone->source() != nullptr) collect(gone->source());
  TypedListIterator<NetSink> sinks = gone->sinkIterator();
  for (NetSink* sink = sinks.first(); sink != nullptr; sink = sinks.next()) collect(sink);
  if (gone->hasInoutEndpoints()) {
    TypedListIterator<NetSource> inouts(gone->inoutEndpoints());
    for (NetSource* inout = inouts.first(); inout != nullptr; inout = inouts.next()) collect(inout);
  }
  // Input ports that a later one replaced as the source are on the net without being its
  // endpoints (joinPort); only a net an input port drives can hold them.
  if (gone->source() != nullptr && gone->source()->port() != nullptr) {
    TypedListIterator<Port> all = portIterator();
    for (Port* port = all.first(); port != nullptr; port = all.next())
      if (port->net() == gone && seen.insert(port).second) ports.push_back(port);
  }
  // The objects point at the net that stays before the other goes, so that its going leaves
  // them joined; a port that joins both is on the one that stays already.
  for (Port* port : ports) {
    if (keep->isSourceObject(port) || keep->hasSinkOn(port) || port->net() == keep)
      port->setNet(keep);
    else
      joinPort(port, keep);
  }
  for (InstanceConnection* pin : pins) {
    pin->setNet(keep);
    keep->addSinkConnection(pin);
  }
  auto* from = dynamic_cast<EdifNet*>(gone);
  auto* to = dynamic_cast<EdifNet*>(keep);
  if (from != nullptr && to != nullptr) to->moveAllFrom(*from);
  deferred_.erase(gone);
  deleteNet(gone);
}

// ---- net sources -----------------------------------------------------------------------------

bool EdifBlock::checkInputPortsDriveAlone(int& status) {
  bool ok = true;
  TypedListIterator<Port> ports = portIterator();
  for (Port* port = ports.first(); port != nullptr; port = ports.next()) {
    Net* net = port->net();
    if (port->direction() != Port::kIn || net == nullptr || net->source() == nullptr) continue;
    InstanceConnection* pin = net->source()->connection();
    if (pin == nullptr || pin->instance() == nullptr) continue;
    if (static_cast<EdifInstance*>(pin->instance())->mayShareNetWithInputPort()) continue;
    reportMessage(Severity::Error, MessageModule::EdifReader, describe(), kMsgCannotRespecifySource,
                  port->describe(), net->describe());
    raiseStatus(status, kStatusError);
    ok = false;
  }
  return ok;
}

bool EdifBlock::assignNetSources(int& status) {
  TypedListIterator<Net> nets = netIterator();
  for (Net* net = nets.first(); net != nullptr; net = nets.next()) {
    if (net->source() != nullptr) continue;
    std::vector<Thing*> drivers;
    TypedListIterator<NetSink> sinks = net->sinkIterator();
    for (NetSink* sink = sinks.first(); sink != nullptr; sink = sinks.next()) {
      if (Port* port = sink->port()) {
        if (port->direction() == Port::kIn) {
          net->setSourcePort(port);
          drivers.push_back(port);
        } else if (port->direction() == Port::kInout) {
          net->setSourcePort(port);
        }
      } else if (InstanceConnection* connection = sink->connection()) {
        Port* bound = connection->port();
        if (bound == nullptr) continue;
        if (bound->direction() == Port::kOut) {
          net->setSourceConnection(connection);
          drivers.push_back(connection);
        } else if (bound->direction() == Port::kInout) {
          net->setSourceConnection(connection);
        }
      }
    }
    if (net->source() == nullptr && net->hasInoutEndpoints()) net->useFirstInoutAsSource();
    if (net->source() == nullptr) {
      reportMessage(Severity::Error, MessageModule::EdifReader, describe(), kMsgNoSource,
                    net->describe());
      raiseStatus(status, kStatusError);
    }
    for (Thing* driver : drivers) net->removeSinksOf(driver);
  }
  return status == kStatusClean;
}

// ---- latches ---------------------------------------------------------------------------------

void EdifBlock::expandLatch(int& status) {
  int kind;
  // A design cell spelt as a latch is the logic it holds.
  if (hasOwnContents() || !latchKind(name(), kind)) return;
  setConvertible();
  Primitive* a = findOrCreatePrimitive(String("a"), ElementType(ElementType::AND));
  Net* aQ = a->inputNetOrNamed(String("q"), 0);
  Net* gate = a->inputNetOrNamed(String("g"), 1);
  a->outputNetOrNamed(String("a"), 0);
  Primitive* b = findOrCreatePrimitive(String("b"), ElementType(ElementType::AND));
  b->inputNetOrNamed(String("g"), 0);
  Net* data = b->inputNetOrNamed(String("d"), 1);
  Net* bOut = b->outputNetOrNamed(String("b"), 0);
  Primitive* c = findOrCreatePrimitive(String("c"), ElementType(ElementType::OR));
  c->inputNetOrNamed(String("a"), 0);
  c->inputNetOrNamed(String("b"), 1);
  c->outputNetOrNamed(String("q"), 0);
  getOrCreatePort(Port::kIn, String("G"), gate);
  getOrCreatePort(Port::kIn, String("D"), data);
  getOrCreatePort(Port::kOut, String("Q"), aQ);
  if (kind == 1)
    a->setPinInverted(PinIndex(1));
  else
    b->setPinInverted(PinIndex(0));
  for (Primitive* p : {a, b, c}) mapPrimitiveToFunctionUnit(this, p, nullptr);

  int gateOnA = 0;
  if (SFu* unit = a->functionUnit()) unit->findInputNet(gate, gateOnA);
  std::vector<int> gateOnB;
  if (SFu* unit = b->functionUnit()) {
    for (int pin = 0; pin < unit->inputCount(); ++pin) {
      if (unit->inputNet(pin) != gate) continue;
      TW_CHECK(gateOnB.size() < 2);
      gateOnB.push_back(pin);
    }
  }
  // Mapped onto a single input, the gate's two branches share it.
  while (gateOnB.size() < 2) gateOnB.push_back(gateOnB.empty() ? 0 : gateOnB.front());

  auto make = [&](int domain, int type) {
    return new RawConstraint(Domain(domain), Originator(Originator::SCHEMATICS),
                             Gravity(Gravity::REQUIRED), ConstraintType(type));
  };
  RawConstraintList& list = rawConstraints();
  auto hand = [&](RawConstraint* raw) {
    if (list.canAdd(raw))
      list.add(raw);
    else
      delete raw;
  };
  const struct {
    const char* name;
    int x;
  } kPlaces[] = {{"a", 1}, {"b", 0}, {"c", 2}};
  for (const auto& place : kPlaces) {
    RawConstraint* rloc = make(Domain::STRUCTURAL, ConstraintType::RLOC);
    rloc->setTarget(NamedType(NamedType::PRIM), String(place.name));
    rloc->setPair(place.x, 0);
    hand(rloc);
  }
  RawConstraint* route = make(Domain::PHYSICAL, ConstraintType::ROUTE);
  route->setTarget(NamedType(NamedType::NET), gate->name());
  route->setString(String::format(
      "b1n1,x1y0i%d,x1y0i%d;b1n1,x1y0w1,x0y0i%d,x0y0i%d;b1n1,x1y0w1,x0y0i%d,x0y0i%d", gateOnA,
      gateOnA, gateOnB[0], gateOnB[0], gateOnB[1], gateOnB[1]));
  hand(route);
  RawConstraint* defer = make(Domain::PHYSICAL, ConstraintType::RTDEFER);
  defer->setTarget(NamedType(NamedType::NET), bOut->name());
  hand(defer);
  (void)status;
}

// ---- names a block file can carry -----------------------------------------------------------

void EdifBlock::mapApart(const std::vector<ConstrainedThing*>& objects,
                         const std::function<void(ConstrainedThing*, const String&)>& rename) {
  DistinctNames taken;
  std::vector<ConstrainedThing*> renamed;
  // Names that stay are taken first, so that a name given is never one of them.
  for (ConstrainedThing* object : objects) {
    if (deferred_.count(object) == 0 && isFileSafeName(object->name()) &&
        taken.take(object->name().view()))
      continue;
    renamed.push_back(object);
  }
  for (ConstrainedThing* object : renamed) {
    auto deferred = deferred_.find(object);
    bool reported = deferred == deferred_.end() || !deferred->second.repeat;
    // An object under a stand-in is named and reported by its netlist name.
    if (deferred != deferred_.end() && reported) rename(object, deferred->second.name);
    String fresh = distinctFileName(
        deferred != deferred_.end() ? deferred->second.name : object->name(), taken);
    if (reported)
      reportMessage(Severity::Info, MessageModule::EdifReader, describe(), kMsgRenamedForBlockFile,
                    object->describe(), fresh);
    rename(object, fresh);
  }
}

void EdifBlock::mapNamesForFile() {
  // Ports: the first of a name keeps it (a second declaration of an identifier is dropped).
  // The pins of this cell's instances take the names given, as they find their ports by
  // identifier.
  std::vector<ConstrainedThing*> objects;
  TypedListIterator<Port> ports = portIterator();
  for (Port* port = ports.first(); port != nullptr; port = ports.next()) objects.push_back(port);
  mapApart(objects, [](ConstrainedThing* object, const String& name) { object->setName(name); });
  // The nets stand newest first; the first-read of two equal names keeps it.
  objects.clear();
  TypedListIterator<Net> nets = netIterator();
  for (Net* net = nets.first(); net != nullptr; net = nets.next()) objects.push_back(net);
  std::reverse(objects.begin(), objects.end());
  mapApart(objects, [this](ConstrainedThing* object, const String& name) {
    renameNet(static_cast<Net*>(object), name);
  });
  objects.clear();
  TypedListIterator<Instance> instances = instanceIterator();
  for (Instance* instance = instances.first(); instance != nullptr; instance = instances.next())
    objects.push_back(instance);
  mapApart(objects, [this](ConstrainedThing* object, const String& name) {
    renameInstance(static_cast<Instance*>(object), name);
  });
  deferred_.clear();
}

// ---- the block file --------------------------------------------------------------------------

void EdifBlock::writeHeader(int& status, std::ostream& out, int indent) {
  if (!isConvertible() && !hasReplaceConstraint()) return;
  Block::writeHeader(status, out, indent);
}

void EdifBlock::writeBody(int& status, std::ostream& out, int indent) {
  if (!isConvertible() && !hasReplaceConstraint()) return;
  writeBodyRecords(status, out, indent + 1);
  out << "\n)\n";
  out.flush();
}

}  // namespace tw
