// The EDIF reader's frame: the top record, names and renames, the common handling of
// properties, the design's completion and the writing of the imported design.

#include "files/edifdes.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <istream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "design/conrawcm.h"
#include "design/primtype.h"
#include "device/ensmngr.h"
#include "files/desopen.h"
#include "files/conwrite.h"
#include "files/edifrec.h"
#include "files/reader.h"
#include "files/srdesign.h"
#include "foundation/hashtab.h"
#include "foundation/msgids.h"
#include "foundation/paths.h"
#include "foundation/sexpr.h"
#include "foundation/util.h"

namespace tw {

// ---- the rename table ------------------------------------------------------------------------

namespace {

class EdifRename : public NamedThing {
public:
  EdifRename(const String& identifier, const String& text) : NamedThing(identifier), text_(text) {}
  const String& text() const { return text_; }

private:
  String text_;
};

// Lives for one read of one file.
struct RenameTable {
  NameHashTable table;
  PtrList entries;
  ~RenameTable() { entries.deleteAll(); }
};

std::unique_ptr<RenameTable>& renameTable() {
  static std::unique_ptr<RenameTable> table;
  return table;
}

}  // namespace

void addRename(const String& identifier, const String& text) {
  if (!renameTable()) renameTable() = std::make_unique<RenameTable>();
  auto* entry = new EdifRename(identifier, text);
  renameTable()->table.insert(entry);
  renameTable()->entries.append(entry);
}

bool lookupRename(const String& identifier, String& out) {
  if (renameTable()) {
    if (auto* entry = static_cast<EdifRename*>(renameTable()->table.find(identifier))) {
      out = entry->text();
      return true;
    }
  }
  out = identifier;
  return false;
}

void clearRenames() { renameTable().reset(); }

// ---- names -----------------------------------------------------------------------------------

bool stripNameEscape(String& name) {
  std::string_view text = name.view();
  if (text.size() >= 2 && text[0] == '&' && std::isdigit(static_cast<unsigned char>(text[1]))) {
    name = String(std::string(text.substr(1)).c_str());
    return true;
  }
  return false;
}

void skipEdifList(std::istream& in) {
  // A quoted text may hold unbalanced parentheses; it is taken whole.
  int depth = 1;
  while (depth > 0) {
    int c = in.get();
    if (c == EOF) break;
    if (c == '"') {
      while ((c = in.get()) != EOF && c != '"')
        if (c == '\n') setLineNumber(currentLineNumber() + 1);
      if (c == EOF) break;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
    } else if (c == '\n') {
      setLineNumber(currentLineNumber() + 1);
    }
  }
}

namespace {

// An identifier: `out` upper-cased, `written` (when given) as the file spells it.
bool readIdentifier(std::istream& in, String& out, String* written = nullptr) {
  if (!readSymbol(in, out)) return false;
  stripNameEscape(out);
  if (written != nullptr) *written = out;
  out.toUpper();
  return true;
}

}  // namespace

bool readEdifName(std::istream& in, String& out, String* identifier) {
  int c = skipBlanks(in);
  if (c != '(') {
    if (c != ' ') in.putback(static_cast<char>(c));
    return readIdentifier(in, out, identifier);
  }
  char keyword[kKeywordSize];
  if (!scanKeyword(in, keyword)) {
    // Outside the accepted subset: the list is taken whole and yields no name.
    skipEdifList(in);
    return false;
  }
  if (std::strcmp(keyword, "STRING") == 0) {
    bool read = readQuotedString(in, out);
    if (identifier != nullptr) *identifier = out;
    if (read) out.toUpper();
    skipEdifList(in);
    return read;
  }
  if (std::strcmp(keyword, "RENAME") == 0) {
    String declared, text;
    if (!readIdentifier(in, declared, identifier) || !readQuotedString(in, text)) {
      // A RENAME with a display list or without its text is outside the subset.
      skipEdifList(in);
      return false;
    }
    text.toUpper();
    out = text;
    skipEdifList(in);
    addRename(declared, text);
    return true;
  }
  // ARRAY, MEMBER, NAME with a display and the like: outside the subset.
  skipEdifList(in);
  return false;
}

void readRecordName(int& status, std::istream& in, const char* record, Thing* context, String& out,
                    String* identifier) {
  int line = currentLineNumber();
  if (readEdifName(in, out, identifier)) return;
  // A name cut off by the end of the file: the record reader reports the end.
  if (in.eof()) return;
  reportMessage(Severity::Error, MessageModule::EdifReader,
                context ? context->describe() : String(), kMsgLineNameNotAccepted,
                String::format("%d", line), record);
  raiseStatus(status, kStatusError);
}

bool readEdifReference(std::istream& in, String& out, String* written) {
  String identifier;
  int c = skipBlanks(in);
  if (c != ' ') in.putback(static_cast<char>(c));
  if (c == '(') {
    // A MEMBER or other list form of reference is outside the subset: taken whole.
    in.get();
    skipEdifList(in);
    out = String();
    return false;
  }
  if (!readIdentifier(in, identifier, written)) {
    out = String();
    return false;
  }
  return lookupRename(identifier, out);
}

bool isFileSafeName(const String& name) {
  std::string_view text = name.view();
  if (text.empty() || std::isdigit(static_cast<unsigned char>(text[0]))) return false;
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    if (std::isalnum(u)) continue;
    if (c == '/' || c == '\\' || std::strchr("$&*[]_~", c) == nullptr || c == '\0') return false;
  }
  return true;
}

bool classifyCell(const String& cellName, NamedType& kind) {
  if (isPadName(cellName)) {
    kind = NamedType(NamedType::PAD);
    return true;
  }
  if (isKnownPrimitiveName(cellName)) {
    kind = NamedType(NamedType::PRIM);
    return true;
  }
  if (isGlobalBuffer(cellName)) {
    kind = NamedType(NamedType::INSTANCE);
    return true;
  }
  return false;
}

// ---- the property holder ---------------------------------------------------------------------

EdifPropertyHolder::~EdifPropertyHolder() {
  while (Thing* property = properties_.popHead()) delete property;
}

void EdifPropertyHolder::readCommonKeyword(int& status, const char* keyword, std::istream& in,
                                           Thing* context) {
  if (std::strcmp(keyword, "PROPERTY") == 0) {
    EdifProperty property(currentLineNumber());
    readThing(&property, status, in, context);
    if (RawConstraint* raw = property.takeConstraint()) appendProperty(raw);
  } else if (std::strcmp(keyword, "USERDATA") == 0) {
    EdifUserData userData(currentLineNumber());
    readThing(&userData, status, in, context);
    if (RawConstraint* raw = userData.takeConstraint()) appendProperty(raw);
  } else {
    skipEdifList(in);
  }
}

RawConstraint* EdifPropertyHolder::takeProperty() {
  return static_cast<RawConstraint*>(properties_.popHead());
}

void EdifPropertyHolder::addProperty(RawConstraint* property) { properties_.prepend(property); }

void EdifPropertyHolder::appendProperty(RawConstraint* property) { properties_.append(property); }

void EdifPropertyHolder::removeProperty(RawConstraint* property) {
  properties_.remove(property);
}

void EdifPropertyHolder::moveAllFrom(EdifPropertyHolder& from) {
  while (RawConstraint* property = from.takeProperty()) addProperty(property);
}

// ---- the EDIF record -------------------------------------------------------------------------

EdifDesign::EdifDesign(int line) : EdifPropertyHolder(line) { setLineNumber(line); }

EdifDesign::~EdifDesign() { libraries_.deleteAll(); }

String EdifDesign::describe() const { return String::format("Edif Design %s", name().c_str()); }

Block* EdifDesign::newBlock() { return new EdifBlock(this, currentLineNumber()); }

const String& EdifDesign::fileExtension() const {
  static const String* const extension = new String(".edn");
  return *extension;
}

void EdifDesign::readBegin(int& status, std::istream& in, Thing*) {
  input_ = &in;
  String keyword;   // normally EDIF; not compared
  nextKeywordString(in, keyword);
  readEdifName(in, edifName_);
  setLoaded();
}

namespace {

// EDIFVERSION and EDIFLEVEL: whole numbers; any sub-list is unrecognised.
class EdifNumbers : public Thing {
public:
  EdifNumbers(int* values, int count) : values_(values), count_(count) {}
  void readBegin(int&, std::istream& in, Thing*) override {
    for (int i = 0; i < count_; ++i) {
      int value;
      if (!readInteger(in, value)) break;
      values_[i] = value;
    }
  }

private:
  int* values_;
  int count_;
};

}  // namespace

void EdifDesign::readKeyword(int& status, const char* keyword, std::istream& in, Thing* context) {
  if (std::strcmp(keyword, "LIBRARY") == 0 || std::strcmp(keyword, "EXTERNAL") == 0) {
    auto* library = new EdifLibrary(currentLineNumber());
    libraries_.append(library);
    readThing(library, status, in, context);
  } else if (std::strcmp(keyword, "EDIFVERSION") == 0) {
    EdifNumbers numbers(version_, 3);
    readThing(&numbers, status, in, context);
  } else if (std::strcmp(keyword, "EDIFLEVEL") == 0) {
    EdifNumbers numbers(&level_, 1);
    readThing(&numbers, status, in, context);
  } else if (std::strcmp(keyword, "DESIGN") == 0) {
    // Read with the design as context, so that reports about its properties name the design.
    // The DESIGN record names the top cell.
    EdifCellRefRecord record(currentLineNumber());
    readThing(&record, status, in, this);
    if (topBlock() == nullptr && record.hasCellRef()) {
      setTopBlockName(record.cellName());
      topIdentifier_ = record.cellIdentifier();
      topLibrary_ = record.libraryName();
    }
    moveAllFrom(record);
  } else {
    readCommonKeyword(status, keyword, in, context);
  }
}

bool EdifDesign::readEdifFile() {
  if (isLoaded()) return false;
  // The caller's directory comes back afterwards, whatever happens.
  DirectoryGuard back;
  if (!directory().isEmpty() && !changeDirectory(directory())) {
    reportMessage(Severity::Error, MessageModule::EdifReader, name(), kMsgErrorOpeningDirectory,
                  directory());
    return false;
  }
  String path = name() + fileExtension();
  // A netlist copied from a system whose file names ignore case may carry ".EDN".
  if (!fileExists(path) && fileExists(name() + ".EDN")) path = name() + ".EDN";
  std::ifstream in(path.c_str());
  if (!in) {
    reportMessage(Severity::Error, MessageModule::EdifReader, name(), kMsgCannotOpenFile,
                  String::format("%s in %s", path.c_str(), directory().c_str()));
    return false;
  }
  clearRenames();
  renameTable() = std::make_unique<RenameTable>();
  reportMessage(Severity::Info, MessageModule::EdifReader, name(), kMsgReading, path);
  int status = kStatusClean;
  {
    ReaderPosition position(path);
    setLineNumber(line());
    skipByteOrderMark(in);
    // The file opens with its first record's "(": consumed here so that readBegin meets the
    // keyword.
    int c = skipBlanks(in);
    if (c == '(') {
      in.putback('(');
      readThing(this, status, in, this);
    } else {
      const char first = static_cast<char>(c);
      reportMessage(Severity::Error, MessageModule::EdifReader, name(), kMsgUnexpectedToken,
                    c == ' ' ? String("end of file") : printableToken(std::string_view(&first, 1)),
                    currentLineNumber(), path);
      raiseStatus(status, kStatusError);
    }
  }
  clearRenames();
  if (status == kStatusClean) setModified();
  return status == kStatusClean;
}

bool EdifDesign::collectBlocks(PtrList& out) {
  TypedListIterator<Block> it = blockIterator();
  for (Block* block = it.first(); block != nullptr; block = it.next()) {
    auto* edif = static_cast<EdifBlock*>(block);
    if (edif->isConvertible() || block->hasReplaceConstraint()) out.append(block);
  }
  return true;
}

void EdifDesign::addCell(EdifBlock* cell) {
  if (cell->identifier().isEmpty()) return;
  // The first of an identifier in any library is what a reference naming no library finds.
  cells_.add(cell->identifier(), cell);
  if (libraryCells_[std::string(cell->library().view())].add(cell->identifier(), cell)) return;
  std::string key = std::string(cell->library().view()) + ' ' + std::string(cell->identifier().view());
  if (!repeatedCells_.insert(key).second) return;
  reportMessage(Severity::Warning, MessageModule::EdifReader, describe(),
                kMsgLineMultipleDefinition, String::format("%d", cell->line()), cell->describe());
}

void EdifDesign::declareLibrary(const String& library) {
  libraryCells_.try_emplace(std::string(library.view()));
}

const IdentifierIndex<EdifBlock>* EdifDesign::cellsOf(const String& library) const {
  if (library.isEmpty()) return &cells_;
  auto found = libraryCells_.find(std::string(library.view()));
  return found == libraryCells_.end() ? nullptr : &found->second;
}

EdifBlock* EdifDesign::findCell(const String& identifier, const String& library,
                                const String& name) const {
  const IdentifierIndex<EdifBlock>* cells = cellsOf(library);
  if (cells == nullptr) return nullptr;
  if (EdifBlock* cell = cells->find(identifier)) return cell;
  TypedListIterator<Block> it = blockIterator();
  for (Block* block = it.first(); block != nullptr; block = it.next()) {
    auto* cell = static_cast<EdifBlock*>(block);
    if (cell->name() == name && (cells == &cells_ || cell->library() == library)) return cell;
  }
  return nullptr;
}

String EdifDesign::referencedLibrary(const Instance* instance) const {
  const auto* reference = dynamic_cast<const EdifInstance*>(instance);
  if (reference == nullptr) return String();
  if (!reference->cellLibrary().isEmpty()) return reference->cellLibrary();
  // A reference that names no library means a cell of the library its own cell is in, where
  // that holds one it names.
  const auto* parent = static_cast<const EdifBlock*>(instance->parent());
  const IdentifierIndex<EdifBlock>* own = parent ? cellsOf(parent->library()) : nullptr;
  if (own != nullptr && own->find(reference->cellIdentifier()) != nullptr)
    return parent->library();
  return String();
}

EdifBlock* EdifDesign::referencedCell(const Instance* instance) const {
  const auto* reference = dynamic_cast<const EdifInstance*>(instance);
  return findCell(reference ? reference->cellIdentifier() : String(), referencedLibrary(instance),
                  instance->blockName());
}

Block* EdifDesign::resolveInstanceBlock(int& status, Instance* instance) {
  if (instance->block() != nullptr) return instance->block();
  EdifBlock* cell = referencedCell(instance);
  if (cell == nullptr) return nullptr;
  const String& name = cell->name();
  // A latch cell serves only once it was built out of gates (then it is convertible).
  if (!cell->isRefused() && (cell->isConvertible() || isKnownPrimitiveName(name) ||
                             isPadName(name) || isGlobalBuffer(name))) {
    instance->setBlock(cell);
    // The cell found by its identifier may be stored under a name other than the one its
    // reference resolves to: the instance names the cell it is bound to.
    instance->setBlockName(name);
    if (auto* reference = dynamic_cast<EdifInstance*>(instance)) {
      const String library = referencedLibrary(instance);
      if (cellsOf(library)->findExact(reference->cellIdentifier()) != cell)
        looseReferences_.push_back({reference->cellIdentifier(), library, cell});
    }
    return cell;
  }
  status = kStatusError;
  return nullptr;
}

String cellInLibrary(const String& cell, const String& library) {
  if (library.isEmpty()) return cell;
  return String::format("%s in Edif Library %s", cell.c_str(), library.c_str());
}

bool EdifDesign::inputEnded() const { return input_ != nullptr && input_->eof(); }

bool netlistEnded(const Block* block) {
  auto* design = block != nullptr ? dynamic_cast<const EdifDesign*>(block->design()) : nullptr;
  return design != nullptr && design->inputEnded();
}

// ---- the design's completion ----------------------------------------------------------------

void EdifDesign::readEnd(int& status, Thing*) {
  if (inputEnded()) {
    // The records still open were left as they stood; the record reader that met the end
    // has reported it.
    status = kStatusError;
    input_ = nullptr;
    return;
  }
  input_ = nullptr;
  // A reference that, finding no cell spelt as it is, took one that matches it ignoring case,
  // while another cell does so too or is spelt as it is (defined later): the netlist may
  // have meant either, and EDIF's own rule (identifiers ignore case) makes the other one a
  // second definition.
  std::unordered_set<const EdifBlock*> ambiguous;
  for (const LooseReference& reference : looseReferences_) {
    const IdentifierIndex<EdifBlock>* cells = cellsOf(reference.library);
    EdifBlock* other = cells->findExact(reference.identifier);
    if (other == nullptr) other = cells->otherIgnoringCase(reference.identifier, reference.cell);
    if (other == nullptr || other == reference.cell || !ambiguous.insert(other).second) continue;
    reportMessage(Severity::Error, MessageModule::EdifReader, describe(),
                  kMsgLineMultipleDefinition, String::format("%d", other->line()),
                  other->describe());
    status = kStatusError;
  }
  // The cell the DESIGN record names, found as a reference finds it; the design names it by
  // the name it is stored under.
  EdifBlock* top = findCell(topIdentifier_, topLibrary_, topBlockName());
  topCell_ = top;
  if (top != nullptr) setTopBlockName(top->name());
  if (top == nullptr || !(top->isConvertible() || top->hasInterfacePort())) {
    // A top the DESIGN record's library does not hold is named with that library.
    reportMessage(Severity::Error, MessageModule::EdifReader, name(), kMsgNoTopLevelBlock,
                  top == nullptr ? cellInLibrary(topBlockName(), topLibrary_) : topBlockName());
    status = kStatusError;
    return;
  }
  if (status != kStatusClean) return;
  checkGlobalBuffers(status);
  assignDefaultGlobals(status);
  applyPartProperty();
  while (RawConstraint* property = takeProperty()) {
    if (top->rawConstraints().canAdd(property))
      top->rawConstraints().add(property);
    else
      delete property;
  }
  if (status == kStatusClean) mapBlockNamesForFiles();
}

namespace {

// The first GLOBAL raw constraint of the block on the instance, by its cell's kind.
RawConstraint* globalConstraintOf(Block* block, Instance* instance) {
  NamedType kind;
  if (!classifyCell(instance->blockName(), kind)) return nullptr;
  return block->rawConstraints().findByTypeAndTarget(ConstraintType(ConstraintType::GLOBAL),
                                                     kind, instance->name());
}

// An instance of the library's global buffer; a design cell of that name is no buffer.
bool isGlobalBufferInstance(const Instance* instance) {
  const auto* cell = static_cast<const EdifBlock*>(instance->block());
  return cell != nullptr && !cell->hasOwnContents() && isGlobalBuffer(cell->name());
}

}  // namespace

bool EdifDesign::checkGlobalBuffers(int& status) {
  struct Taken {
    bool taken = false;
    Block* block = nullptr;
  };
  Taken table[GlobalSignal::GLOBAL_ONE + 1];
  bool result = true;
  TypedListIterator<Block> blocks = blockIterator();
  for (Block* block = blocks.first(); block != nullptr; block = blocks.next()) {
    TypedListIterator<Instance> instances = block->instanceIterator();
    for (Instance* instance = instances.first(); instance != nullptr; instance = instances.next()) {
      if (!isGlobalBufferInstance(instance)) continue;
      TypedListIterator<InstanceConnection> connections = instance->connectionIterator();
      for (InstanceConnection* c = connections.first(); c != nullptr; c = connections.next()) {
        Port* port = instance->block()->findPort(c->portName());
        if (port == nullptr || port->direction() != Port::kIn) continue;
        RawConstraint* raw = globalConstraintOf(block, instance);
        if (raw == nullptr) continue;
        const String* text = raw->stringValue();
        GlobalSignal signal = text ? GlobalSignal::parseName(*text) : GlobalSignal();
        if (text == nullptr || !signal.isSignal()) {
          reportMessage(Severity::Warning, MessageModule::EdifReader, block->describe(),
                        kMsgBadConstraintParameter, text ? *text : String("<missing string>"),
                        "GLOBAL");
          block->rawConstraints().remove(raw);
          delete raw;
          continue;
        }
        // The register-access signals have no buffer of their own to share: only the six
        // signals a buffer can drive are checked.
        if (signal.value() > GlobalSignal::GLOBAL_ONE) continue;
        Taken& entry = table[signal.value()];
        if (entry.taken) {
          reportMessage(Severity::Error, MessageModule::EdifReader, entry.block->describe(),
                        kMsgGlobalAlreadyDriven, signal.longName(), block->describe());
          status = kStatusError;
          result = false;
          continue;
        }
        entry.taken = true;
        entry.block = block;
      }
    }
  }
  return result;
}

bool EdifDesign::pickDefaultGlobal(GlobalSignal& out) const {
  bool named[3] = {false, false, false};
  static const int kDefaults[3] = {GlobalSignal::GLOBAL_G1, GlobalSignal::GLOBAL_G2,
                                   GlobalSignal::GLOBAL_CLK};
  TypedListIterator<Block> blocks = blockIterator();
  for (Block* block = blocks.first(); block != nullptr; block = blocks.next()) {
    TypedListIterator<Instance> instances = block->instanceIterator();
    for (Instance* instance = instances.first(); instance != nullptr; instance = instances.next()) {
      if (!isGlobalBufferInstance(instance)) continue;
      GlobalSignal signal;
      if (!static_cast<EdifInstance*>(instance)->globalAttribute(signal)) continue;
      for (int i = 0; i < 3; ++i)
        if (signal.value() == kDefaults[i]) named[i] = true;
    }
  }
  for (int i = 0; i < 3; ++i) {
    if (!named[i]) {
      out = GlobalSignal(kDefaults[i]);
      return true;
    }
  }
  return false;
}

bool EdifDesign::assignDefaultGlobals(int& status) {
  bool result = true;
  TypedListIterator<Block> blocks = blockIterator();
  for (Block* block = blocks.first(); block != nullptr; block = blocks.next()) {
    TypedListIterator<Instance> instances = block->instanceIterator();
    for (Instance* instance = instances.first(); instance != nullptr; instance = instances.next()) {
      if (!isGlobalBufferInstance(instance)) continue;
      if (globalConstraintOf(block, instance) != nullptr) continue;
      GlobalSignal signal;
      if (!pickDefaultGlobal(signal)) {
        reportMessage(Severity::Error, MessageModule::EdifReader, block->describe(),
                      kMsgNoGlobalAttribute, instance->describe());
        raiseStatus(status, kStatusError);
        result = false;
        continue;
      }
      auto* raw = new RawConstraint(Domain(Domain::STRUCTURAL), Originator(Originator::SCHEMATICS),
                                    Gravity(Gravity::REQUIRED),
                                    ConstraintType(ConstraintType::GLOBAL));
      raw->setTarget(NamedType(NamedType::INSTANCE), instance->name());
      raw->setString(signal.shortName());
      if (block->rawConstraints().canAdd(raw)) {
        block->rawConstraints().add(raw);
        reportMessage(Severity::Info, MessageModule::EdifReader, block->name(),
                      kMsgAllocatedGlobalResource, instance->name(), signal.shortName());
      } else {
        delete raw;
      }
    }
  }
  return result;
}

void EdifDesign::applyPartProperty() {
  TypedListIterator<Block> blocks = blockIterator();
  for (Block* block = blocks.first(); block != nullptr; block = blocks.next()) {
    RawConstraint* raw = block->rawConstraints().findByType(ConstraintType(ConstraintType::PART));
    if (raw != nullptr && raw->stringValue() != nullptr) {
      setPart(*raw->stringValue());
      return;
    }
  }
}

bool EdifDesign::checkPinConstraints(int& status, const std::vector<Block*>& blocks) {
  // The LOC texts the opening checks: those it makes text constraints of.
  std::vector<std::pair<Block*, const RawConstraint*>> pins;
  const ConstraintType loc(ConstraintType::LOC);
  for (Block* block : blocks) {
    const RawConstraintList& list = block->rawConstraints();
    for (const RawConstraint* raw = list.findByType(loc); raw != nullptr;
         raw = list.findByType(loc, raw))
      if (raw->stringValue() != nullptr && !raw->hasPair() && !raw->hasEdge() &&
          !raw->isRefused())
        pins.emplace_back(block, raw);
  }
  if (pins.empty()) return true;
  String part;
  if (!partName(part)) part = fallbackPart_;
  if (part.isEmpty()) return true;
  part.toUpper();
  // Chosen as the opening would choose it; one already chosen is not read again.
  if (!findPart(part)) {
    raiseStatus(status, kStatusError);
    return false;
  }
  bool ok = true;
  for (const auto& [block, raw] : pins)
    ok = checkPinConstraint(block, *raw->stringValue(),
                            raw->hasTarget() ? *raw->targetName() : block->name(), status) &&
         ok;
  return ok;
}

// ---- names a file can carry -------------------------------------------------------------------

String distinctFileName(const String& name, DistinctNames& taken) {
  std::string base;
  for (char c : name.view()) {
    unsigned char u = static_cast<unsigned char>(c);
    bool keep = std::isalnum(u) || (c != '\0' && std::strchr("$&*[]_~", c) != nullptr);
    base += keep ? static_cast<char>(std::toupper(u)) : '_';
  }
  if (base.empty() || std::isdigit(static_cast<unsigned char>(base[0]))) base = "N" + base;
  if (taken.take(base)) return String(base.c_str());
  // The numbers after a base go up from where its last one stopped.
  int& next = taken.next.try_emplace(base, 2).first->second;
  std::string candidate;
  do candidate = base + "_" + std::to_string(next++);
  while (!taken.take(candidate));
  return String(candidate.c_str());
}

void EdifDesign::mapBlockNamesForFiles() {
  PtrList written;
  collectBlocks(written);
  DistinctNames taken;
  std::unordered_set<const Block*> renamed;
  TypedListIterator<Block> it(written);
  std::unordered_set<const Block*> isWritten;
  for (Block* block = it.first(); block != nullptr; block = it.next()) isWritten.insert(block);
  // Names that stay are taken first, so that a mapped name never takes one of them: the top
  // cell's (a script names its layout by it), then those of the library's cells (a design
  // cell spelt as one is a block apart from it; a library cell that does write a block file,
  // a latch's gates, gives way to the top), then the others in the design's order.
  auto keep = [&](Block* block) {
    if (isWritten.count(block) == 0) {
      taken.take(block->name().view());
      return;
    }
    if (!isFileSafeName(block->name()) || !taken.take(block->name().view()))
      renamed.insert(block);
  };
  if (topCell_ != nullptr && topCell_->hasOwnContents()) keep(topCell_);
  TypedListIterator<Block> cells = blockIterator();
  for (Block* block = cells.first(); block != nullptr; block = cells.next())
    if (!static_cast<EdifBlock*>(block)->hasOwnContents()) keep(block);
  for (Block* block = it.first(); block != nullptr; block = it.next())
    if (block != topCell_ && static_cast<EdifBlock*>(block)->hasOwnContents()) keep(block);
  for (Block* block = it.first(); block != nullptr; block = it.next()) {
    if (renamed.count(block) == 0) continue;
    String old = block->name();
    String fresh = distinctFileName(old, taken);
    reportMessage(Severity::Info, MessageModule::EdifReader, name(), kMsgRenamedForBlockFile,
                  block->describe(), fresh);
    bool wasTop = block == topCell_;
    block->setName(fresh);
    if (wasTop) setTopBlockName(fresh);
    // Instances name their block: those bound to it follow.
    TypedListIterator<Block> all = blockIterator();
    for (Block* parent = all.first(); parent != nullptr; parent = all.next()) {
      TypedListIterator<Instance> instances = parent->instanceIterator();
      for (Instance* i = instances.first(); i != nullptr; i = instances.next())
        if (i->block() == block) i->setBlockName(fresh);
    }
  }
  // A library cell spelt as the top writes no file and stays only for its instances: it
  // goes after the top, so that the name finds the top's block.
  if (topCell_ == nullptr) return;
  std::vector<Block*> shadowed;
  for (Block* block = cells.first(); block != nullptr; block = cells.next())
    if (block != topCell_ && isWritten.count(block) == 0 && block->name() == topCell_->name())
      shadowed.push_back(block);
  for (Block* block : shadowed) {
    removeBlock(block);
    addBlock(block);
  }
}

// ---- the design file and the import ----------------------------------------------------------

void EdifDesign::writeBody(int& status, std::ostream& out, int indent) {
  PtrList written;
  collectBlocks(written);
  writeBodyWith(status, out, indent, TypedListIterator<Block>(written));
}

bool writeImportedDesign(EdifDesign* design, const PtrList& entries, bool allBlocks, int& status) {
  // The block files and the design file are written as one: a refused name or a file that
  // cannot be written leaves every file of an earlier design as it was. The design file is
  // the netlist's name with ".des", never the netlist itself.
  std::vector<Block*> blocks;
  if (!chosenBlocks(design, status, entries, allBlocks, blocks) ||
      !design->checkPinConstraints(status, blocks) ||
      !writeDesignFilesTogether(design, status, blocks, ".des"))
    return false;
  design->clearModified();
  return true;
}

bool writeImportedDesign(EdifDesign* design, int& status) {
  PtrList blocks, entries;
  design->collectBlocks(blocks);
  TypedListIterator<Block> it(blocks);
  for (Block* block = it.first(); block != nullptr; block = it.next())
    entries.append(new DesignEntry(block, 0));
  bool ok = writeImportedDesign(design, entries, true, status);
  entries.deleteAll();
  return ok;
}

bool importEdifNetlist(const String& directory, const String& name) {
  EdifDesign design(1);
  design.setDirectory(directory);
  design.setName(name);
  if (!design.readEdifFile()) return false;
  int status = kStatusClean;
  return writeImportedDesign(&design, status);
}

}  // namespace tw
