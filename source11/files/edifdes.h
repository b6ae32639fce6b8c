#pragma once
// The EDIF netlist reader. An EdifDesign reads an EDIF 2 0 0 file (".edn") into blocks of the
// design database and writes them as the program's design file and block files.
//
// Every construct of the accepted subset is read by a Thing through readThing: the design,
// its blocks, ports, instances and nets are EDIF subclasses of the database classes; the
// constructs that only carry names, references or values are short-lived records that hand
// their result to the object being built. Every name stored is upper-cased. A RENAME
// declares an identifier for a quoted text; every later reference to the identifier, in any
// library or cell, resolves to that text.
//
// Properties whose name is a constraint keyword (or PARAM, LEVEL) become raw constraints,
// collected on the record that holds them and handed to a block with their target when the
// cell is complete. A cell is completed when its record ends, so an instance can only use a
// cell defined earlier in the file; the design is completed when the file ends.
//
// A reference finds the definition whose identifier it spells exactly, as written in the
// file; only where none does, one whose identifier matches it ignoring case; only where none
// does that either, one whose stored name it resolves to. So two cells, ports or instances
// whose names meet once upper-cased (`sub` and `SUB`, or two RENAMEs to "u1" and "U1") stay
// two. A cell reference looks among the cells of the library its LIBRARYREF names, and only
// there: a library not declared before it, or one that holds no cell it names, fails the
// cell that holds it. Without a LIBRARYREF it looks in its own cell's library, or in every
// library when that holds none it names. So a design cell spelt as a library cell is a cell
// of its own. Only an identifier defined twice as written (in one library) is a repeat: the
// first definition is the one every reference finds. A repeated cell, port or net
// identifier is reported once (WARNING); a repeated instance identifier fails the cell (the
// nets could not tell the instances apart), reported once.
//
// What the library's cells are made into (latches built out of gates, primitives, pads,
// global buffers) goes by their names, and applies only to cells without contents of their
// own: a design cell with contents is a block of its own whatever its name.
//
// Names that a block file cannot carry back (characters outside the tokenizer's symbols, a
// leading digit) and names that coincide within one block's namespace are mapped at cell
// completion to distinct names that read back as written, chosen against every name of the
// cell that stays, so a given name is never one the netlist itself uses. Each mapping is
// reported (INFO), except that of a repeated identifier, reported already.
//
// A netlist that ends inside an open record is reported once, with the file and the line;
// the records still open are not completed.
//
// Read status: 0 clean, 1 an unrecognised keyword in a strict record, 3 an error; the read
// succeeds only when it ends at 0.

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "design/block.h"
#include "design/design.h"
#include "design/globsig.h"
#include "design/instance.h"
#include "design/netobj.h"
#include "foundation/ptrlist.h"
#include "foundation/thing.h"

namespace tw {

class EdifDesign;
class NamedType;
class RawConstraint;

// Names given out within one namespace, with the next number to try after each base name:
// mapping many repeats of one name apart costs a lookup or two each.
struct DistinctNames {
  std::unordered_set<std::string> taken;
  std::unordered_map<std::string, int> next;
  // True when the name was free (it is taken now).
  bool take(std::string_view name) { return taken.emplace(name).second; }
};

// Definitions by the identifier the netlist gives them (as written, escape removed): a
// lookup finds the first definition spelt exactly so, else the first that matches ignoring
// case.
template <class T>
class IdentifierIndex {
public:
  // False when the identifier, as written, was defined already: the first stays.
  bool add(const String& identifier, T* object) {
    if (!exact_.emplace(std::string(identifier.view()), object).second) return false;
    caseless_[caseless(identifier)].push_back(object);
    return true;
  }
  T* findExact(const String& identifier) const {
    auto found = exact_.find(std::string(identifier.view()));
    return found == exact_.end() ? nullptr : found->second;
  }
  T* find(const String& identifier) const {
    auto found = exact_.find(std::string(identifier.view()));
    if (found != exact_.end()) return found->second;
    auto matches = caseless_.find(caseless(identifier));
    return matches == caseless_.end() ? nullptr : matches->second.front();
  }
  // A definition other than `than` that matches the identifier ignoring case; null when none.
  T* otherIgnoringCase(const String& identifier, const T* than) const {
    auto matches = caseless_.find(caseless(identifier));
    if (matches == caseless_.end()) return nullptr;
    for (T* object : matches->second)
      if (object != than) return object;
    return nullptr;
  }
  void clear() {
    exact_.clear();
    caseless_.clear();
  }

private:
  static std::string caseless(const String& identifier) {
    String upper = identifier;
    upper.toUpper();
    return std::string(upper.view());
  }
  std::unordered_map<std::string, T*> exact_;
  std::unordered_map<std::string, std::vector<T*>> caseless_;
};

// The second base of every EDIF record: the line where its object was made and the raw
// constraints made from its PROPERTY and USERDATA sub-lists. The holder owns them.
class EdifPropertyHolder {
public:
  explicit EdifPropertyHolder(int line) : line_(line) {}
  ~EdifPropertyHolder();
  EdifPropertyHolder(const EdifPropertyHolder&) = delete;
  EdifPropertyHolder& operator=(const EdifPropertyHolder&) = delete;

  int line() const { return line_; }
  void setLine(int line) { line_ = line; }

  // PROPERTY and USERDATA collect a raw constraint; every other sub-list is skipped without
  // a message.
  void readCommonKeyword(int& status, const char* keyword, std::istream& in, Thing* context);

  // The first entry, taken out; null when there is none.
  RawConstraint* takeProperty();
  // At the front.
  void addProperty(RawConstraint* property);
  void appendProperty(RawConstraint* property);
  // Takes the entry out; the caller owns it.
  void removeProperty(RawConstraint* property);
  // Takes every entry of `from`, front first, and puts each at the front of this holder.
  void moveAllFrom(EdifPropertyHolder& from);
  bool hasProperties() const { return !properties_.isEmpty(); }
  const PtrList& properties() const { return properties_; }

private:
  int line_;
  PtrList properties_;
};

// A LIBRARY or EXTERNAL record. Its cells go to the design; its properties are not used.
class EdifLibrary : public Thing, public EdifPropertyHolder {
public:
  explicit EdifLibrary(int line) : EdifPropertyHolder(line) {}
  void readBegin(int& status, std::istream& in, Thing* context) override;
  void readKeyword(int& status, const char* keyword, std::istream& in, Thing* context) override;
  String describe() const override;   // "Edif Library %s"
  const String& name() const { return name_; }

private:
  String name_;
};

class EdifPort : public Port, public EdifPropertyHolder {
public:
  explicit EdifPort(int line) : EdifPropertyHolder(line) {}
  void readBegin(int& status, std::istream& in, Thing* context) override;
  void readKeyword(int& status, const char* keyword, std::istream& in, Thing* context) override;
  // Defaults the direction and takes the port's inversion parameter.
  void readEnd(int& status, Thing* context) override;
  String describe() const override;   // "Edif Port %s"

  bool isInverted() const { return inverted_; }
  void setInverted() { inverted_ = true; }
  // The port's identifier as written in the netlist.
  const String& identifier() const { return identifier_; }

private:
  String identifier_;
  bool inverted_ = false;
};

class EdifNet : public Net, public EdifPropertyHolder {
public:
  explicit EdifNet(int line) : Net(String()), EdifPropertyHolder(line) {}
  void readBegin(int& status, std::istream& in, Thing* context) override;
  void readKeyword(int& status, const char* keyword, std::istream& in, Thing* context) override;
  String describe() const override;   // "Edif Net %s"
};

class EdifInstance : public Instance, public EdifPropertyHolder {
public:
  EdifInstance(Block* parent, int line) : Instance(parent), EdifPropertyHolder(line) {}
  void readBegin(int& status, std::istream& in, Thing* context) override;
  void readKeyword(int& status, const char* keyword, std::istream& in, Thing* context) override;
  void readEnd(int& status, Thing* context) override;
  // An instance of a block with contents (or a REPLACE constraint) writes its INSTANCE
  // record; an instance of a library cell writes a PRIM, PAD or GLOBLOCK record.
  void writeHeader(int& status, std::ostream& out, int indent) override;
  void writeBody(int& status, std::ostream& out, int indent) override;
  String describe() const override;   // "Edif Instance %s"

  // The STRING of the parent's first REPLACE constraint on this instance (INSTANCE or PRIM).
  bool replacementName(String& out) const;
  // The parent's first GLOBAL constraint on this instance naming a real global signal.
  bool globalAttribute(GlobalSignal& out) const;

  // The instance's identifier and that of its cell reference, as written in the netlist, and
  // the library its cell reference names (empty when none).
  const String& identifier() const { return identifier_; }
  const String& cellIdentifier() const { return cellIdentifier_; }
  const String& cellLibrary() const { return cellLibrary_; }

  // A pin joined to `net` by a PORTREF that names the port `portName` (`identifier` as
  // written).
  void connectPin(Net* net, const String& portName, const String& identifier);
  // Once the instance is bound to its cell: each pin takes the name of the cell's port that
  // its PORTREF spells, so that ports whose names meet stay apart.
  void namePinsByCellPorts();
  // An output of this instance may drive a net that an input port of its parent joins: the
  // block file's reader lets a sub-cell's output, or a pad, take the net over from the port,
  // and a pull's one pin is written as an input. A primitive's or global buffer's output
  // there is a second source, which the reader refuses.
  bool mayShareNetWithInputPort() const;

private:
  // Written as an INSTANCE record rather than a primitive record.
  bool writesInstanceRecord() const;

  String identifier_;
  String cellIdentifier_;
  String cellLibrary_;
  std::vector<std::pair<InstanceConnection*, String>> pinIdentifiers_;
};

class EdifBlock : public Block, public EdifPropertyHolder {
public:
  EdifBlock(Design* design, int line) : Block(design), EdifPropertyHolder(line) {}

  void readBegin(int& status, std::istream& in, Thing* context) override;
  void readKeyword(int& status, const char* keyword, std::istream& in, Thing* context) override;
  // The cell's completion.
  void readEnd(int& status, Thing* context) override;
  // Only a convertible block, or one with a REPLACE constraint, writes anything.
  void writeHeader(int& status, std::ostream& out, int indent) override;
  void writeBody(int& status, std::ostream& out, int indent) override;
  String describe() const override;   // "Edif Block %s"
  Instance* createInstance() override;   // an EdifInstance at the current line
  Port* createPort() override;           // an EdifPort at the current line

  // 0 an ordinary cell, 1 marked "MORVEL" (its constraints pass to its instances), 2 marked
  // "MMORVEL".
  unsigned libraryKind() const { return libraryKind_; }
  bool hasInterfacePort() const { return hasInterfacePort_; }
  void setHasInterfacePort() { hasInterfacePort_ = true; }
  bool isConvertible() const { return convertible_; }
  void setConvertible() { convertible_ = true; }
  // The cell has contents of its own (instances or nets): a block of its own, never one of
  // the library's cells, whatever its name.
  bool hasOwnContents() const { return ownContents_; }
  void setHasOwnContents() { ownContents_ = convertible_ = true; }
  // The name of the library that holds the cell.
  const String& library() const { return library_; }
  void setLibrary(const String& library) { library_ = library; }
  // The cell's own records failed to read: its instances cannot be resolved.
  bool isRefused() const { return refused_; }
  // The cell's identifier as written in the netlist.
  const String& identifier() const { return identifier_; }

  // Steps of the completion.
  void markLibraryCell();
  void attachProperties();
  bool copyLibraryConstraint(const RawConstraint* raw, NamedType kind, const String& name);
  bool dropUnmatchedReplaceConstraints();
  // The port a PORTREF names joins `second` while it joins `first`, a net read before: the
  // two are one net, joined when the cell is complete.
  void noteJoinedNets(Net* first, Net* second);
  // Nets that one of the cell's ports, or one pin of an instance (a second PORTREF of it
  // goes), joins are one net: the net read first stays, with every endpoint and property of
  // the others.
  void joinNetsOfSharedEndpoints();
  // Every instance whose cell reference names a library finds its cell in that library;
  // each that does not is reported with the library. True when all do.
  bool checkLibraryReferences(int& status) const;
  // Once the instances' outputs drive their nets: an input port of the cell on a net that a
  // primitive or global buffer of the cell drives is a net of two sources, reported (ERROR
  // "Cannot respecify source on Port for Net", as the block file's reader would refuse it)
  // with the status raised to 3. True when there is none.
  bool checkInputPortsDriveAlone(int& status);
  bool assignNetSources(int& status);
  void expandLatch(int& status);
  // The interface port a reference names: by its identifier, else by the name it resolves
  // to; through indexes, as a top cell may declare thousands of ports, each named again by
  // the nets that join it.
  Port* findInterfacePort(const String& identifier, const String& name) const;
  // Adds a port just declared (`line`, of its INTERFACE record), indexed; one whose name the
  // cell holds already waits under a stand-in until the cell is complete. A repeat of a port
  // identifier is reported (once an identifier; an ERROR too when its direction differs) and
  // dropped: the first declaration stays. The block owns or deletes it.
  void addPortAsRead(int& status, EdifPort* port, int line);
  // Gives ports, nets and instances that a block file cannot carry back (or whose names meet
  // within the cell) distinct names that it can, reporting each (INFO).
  void mapNamesForFile();
  // The name the net read with `name` (`identifier` as written) at `line` is given: the name
  // itself the first time, else a stand-in until the cell is complete (a repeat of the
  // identifier reported, once an identifier).
  String netNameAsRead(const Net* net, const String& name, const String& identifier, int line);
  // Adds an instance just read; a repeat of an instance identifier is reported (once an
  // identifier) and refused: the nets that name it could not tell the instances apart. The
  // block owns or deletes it.
  void addInstanceAsRead(int& status, Instance* instance);
  // The instance an INSTANCEREF names: by its identifier, else by the name it resolves to.
  Instance* findReferencedInstance(const String& identifier, const String& name);

private:
  void addInterfacePort(EdifPort* port);
  // The endpoints and properties of `gone` join `keep`; `gone` is deleted.
  void moveNetInto(Net* keep, Net* gone);
  // Gives the objects (in the order in which the first of a name keeps it) that a block file
  // cannot carry, or that wait under a stand-in, distinct names chosen against every name
  // that stays; `rename` names one.
  void mapApart(const std::vector<ConstrainedThing*>& objects,
                const std::function<void(ConstrainedThing*, const String&)>& rename);
  // A name taken already within the cell: the object waits under a stand-in that no netlist
  // name can be until the cell is complete, when every name that stays is known.
  String standIn(const NamedThing* object, const String& name, bool repeat);

  // Of an object under a stand-in: its netlist name, and whether it repeats an identifier.
  struct Deferred {
    String name;
    bool repeat;
  };
  // Kept after the cell is complete: the pins of its instances name their ports by it.
  IdentifierIndex<Port> portIdentifiers_;
  std::unordered_set<std::string> netNames_;
  std::unordered_set<std::string> netIdentifiers_;
  std::unordered_set<std::string> instanceNames_;
  IdentifierIndex<Instance> instanceIdentifiers_;
  std::unordered_map<const NamedThing*, Deferred> deferred_;
  std::vector<std::pair<Net*, Net*>> joinedNets_;
  int standIns_ = 0;
  std::unordered_set<std::string> repeatedNames_;
  String identifier_;
  String library_;
  std::unordered_map<std::string, Port*> interfacePorts_;
  unsigned libraryKind_ = 0;
  bool hasInterfacePort_ = false;
  bool convertible_ = false;
  bool ownContents_ = false;
  bool refused_ = false;
};

class EdifDesign : public Design, public EdifPropertyHolder {
public:
  // An empty design; the tokenizer's line counter starts at `line`.
  explicit EdifDesign(int line);
  ~EdifDesign() override;

  void readBegin(int& status, std::istream& in, Thing* context) override;
  void readKeyword(int& status, const char* keyword, std::istream& in, Thing* context) override;
  // The design's completion.
  void readEnd(int& status, Thing* context) override;
  // The design file lists only the blocks that get block files.
  void writeBody(int& status, std::ostream& out, int indent) override;
  String describe() const override;   // "Edif Design %s"
  Block* newBlock() override;         // an EdifBlock at the current line
  const String& fileExtension() const override;   // ".edn"
  Block* resolveInstanceBlock(int& status, Instance* instance) override;

  // Reads the design's name with ".edn" in the design's directory, which stays the current
  // directory afterwards. True when the read ended clean.
  bool readEdifFile();
  // Appends the blocks that get block files, in the design's order.
  bool collectBlocks(PtrList& out);

  // The part that the opening of the written design takes when the netlist names none (the
  // part the settings name); empty when the opening would ask for one.
  void setFallbackPart(const String& name) { fallbackPart_ = name; }
  // Every LOC text of the blocks must name a pin of the package that the written design
  // opens with (checkPinConstraint, the opening's own check); each that does not is
  // reported and raises the status to 3. Without LOC texts, or without a part known before
  // the opening asks for one, there is nothing to check; a part that cannot be chosen fails
  // as the opening would (false, with its reports).
  bool checkPinConstraints(int& status, const std::vector<Block*>& blocks);
  bool checkGlobalBuffers(int& status);
  bool assignDefaultGlobals(int& status);
  bool pickDefaultGlobal(GlobalSignal& out) const;
  void applyPartProperty();

  // A cell just read joins the cells that references find; a repeat of its identifier in its
  // library is reported, once an identifier.
  void addCell(EdifBlock* cell);
  // A LIBRARY or EXTERNAL record just named: references that name it look among its cells
  // (none until its first cell is complete).
  void declareLibrary(const String& library);
  // The cell a reference names, among the cells of `library` (of every library when it names
  // none): by its identifier, else by the name it resolves to. Null when there is none, or
  // when no library of that name was declared before.
  EdifBlock* findCell(const String& identifier, const String& library, const String& name) const;
  // The library an instance's cell reference looks in: the one its LIBRARYREF names; without
  // one, its own cell's library where that holds a cell it names, else none (every library).
  String referencedLibrary(const Instance* instance) const;
  // The cell an instance's reference names (findCell); null when there is none.
  EdifBlock* referencedCell(const Instance* instance) const;

  const String& edifName() const { return edifName_; }
  int versionMajor() const { return version_[0]; }
  int edifLevel() const { return level_; }
  const PtrList& libraries() const { return libraries_; }
  // The netlist ended inside a record still open: the open records are not completed.
  bool inputEnded() const;

private:
  // Gives written blocks with names a file cannot carry (or that meet another cell's)
  // distinct names; the top cell and then the library's cells keep theirs.
  void mapBlockNamesForFiles();
  // The cells a reference naming `library` looks among: of every library when it names
  // none; null when no library of that name was declared.
  const IdentifierIndex<EdifBlock>* cellsOf(const String& library) const;
  std::istream* input_ = nullptr;   // while the file is read
  // The first cell of each identifier of every library, and the cells of each library.
  IdentifierIndex<EdifBlock> cells_;
  std::unordered_map<std::string, IdentifierIndex<EdifBlock>> libraryCells_;
  std::unordered_set<std::string> repeatedCells_;
  // References bound to a cell whose identifier they do not spell exactly (none that did was
  // defined yet): a cell spelt exactly so that comes later makes the binding ambiguous.
  struct LooseReference {
    String identifier;
    String library;
    EdifBlock* cell;
  };
  std::vector<LooseReference> looseReferences_;
  // The identifier of the cell the DESIGN record names, and the library it names.
  String topIdentifier_;
  String topLibrary_;
  // The top cell, once the design is complete; it keeps that place when the names are
  // mapped for the files.
  EdifBlock* topCell_ = nullptr;
  int version_[3] = {-1, -1, -1};
  int level_ = -1;
  String edifName_;
  PtrList libraries_;
  String fallbackPart_;
};

// Blocks of a design written by the import: the design file (name and ".des") and, in the
// design's directory, the block file of every entry's block (DesignEntry), except those
// whose earlier files are kept (state 2) unless `allBlocks` is set. A LOC text that names no
// pin of the package (checkPinConstraints) writes nothing.
bool writeImportedDesign(EdifDesign* design, const PtrList& entries, bool allBlocks, int& status);
// The same with nothing before it: every collected block's file.
bool writeImportedDesign(EdifDesign* design, int& status);
// The import of `name`.edn in `directory` with nothing before it: read, complete and written
// as design and block files, every block's. False, with nothing written, when the read
// failed.
bool importEdifNetlist(const String& directory, const String& name);

// ---- names -------------------------------------------------------------------------------------
// A defining name: an identifier, a STRING list or a RENAME list (which is recorded).
// `identifier`, when given, receives the identifier as written (of a STRING, its text).
bool readEdifName(std::istream& in, String& out, String* identifier = nullptr);
// A reference: an identifier, resolved through the rename table; true when it was renamed.
// `identifier`, when given, receives the identifier as written.
bool readEdifReference(std::istream& in, String& out, String* identifier = nullptr);
// readEdifName for the name of a CELL, PORT, INSTANCE or NET record: a name outside the
// accepted forms (an ARRAY, a MEMBER, a RENAME with a display) is an ERROR at the record's
// line, raising the status to 3.
void readRecordName(int& status, std::istream& in, const char* record, Thing* context, String& out,
                    String* identifier = nullptr);
// Removes a leading "&" before a decimal digit.
bool stripNameEscape(String& name);
void addRename(const String& identifier, const String& text);
bool lookupRename(const String& identifier, String& out);
void clearRenames();
// Skips to the end of the current list, taking quoted strings whole.
void skipEdifList(std::istream& in);
// A cell's name as a report gives a reference to it: with the library the reference names,
// when it names one ("INV in Edif Library LIB").
String cellInLibrary(const String& cell, const String& library);
// A block file carries the name back as written: a symbol of the tokenizer, no leading
// digit, no path separator.
bool isFileSafeName(const String& name);
// A file-safe name made from `name` (other characters become "_", a leading digit gets an
// "N" before it, a taken name a "_2", "_3", ... after it) that `taken` does not hold yet;
// `taken` takes it.
String distinctFileName(const String& name, DistinctNames& taken);
// The design of an EDIF block ended inside an open record (see EdifDesign::inputEnded).
bool netlistEnded(const Block* block);

// PAD, PRIM or INSTANCE (a global buffer) for a library cell's name; false for other names.
bool classifyCell(const String& cellName, NamedType& kind);

}  // namespace tw
