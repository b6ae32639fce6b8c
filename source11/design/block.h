#pragma once
// Block: one cell of the design hierarchy, the netlist of one design unit. It owns its
// ports, primitives, function units, IOBs, pads, global-net blocks, nets, instances of
// other blocks, raw constraints and typed constraints (its ConstraintManager). The lists
// keep their order; the name indexes of primitives, function units, IOBs and instances are
// built on the first lookup of that kind and kept current from then on.
// LayoutBlock: a block that also owns its layouts.
//
// Automatic names: objects take "AUTO_SYM<n>", nets "AUTO_SIG<n>", skipping names in use.
// Net names made through a block are upper case; every lookup compares whole names,
// case-sensitively.

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "design/instance.h"
#include "design/netobj.h"
#include "design/sobject.h"
#include "foundation/hashtab.h"
#include "foundation/ptrlist.h"
#include "foundation/thing.h"

namespace tw {

class ConstraintManager;
class Design;
class ElementType;
class GlobalBlock;
class HighTile;
class Layout;
class Primitive;
class RawConstraintList;
class SFu;
class SIob;
class SPad;

class Block : public ConstrainedThing {
public:
  explicit Block(Design* design = nullptr);
  // Deletes the raw constraints, the typed constraints, then every object of the lists
  // (ports, function units, primitives, IO buffers, IOBs, global-net blocks, pads,
  // instances, GLOBAL_NET blocks, nets, IO nets).
  ~Block() override;

  String describe() const override;   // "Block %s"

  // ---- the block file (files/srblock) ------------------------------------------------------
  // The BLOCK record. Reading takes the design as its context (the owning block for a
  // REPLACED record); an opening "(" and keyword before the name mark the block loaded.
  void readBegin(int& status, std::istream& in, Thing* context) override;
  void readKeyword(int& status, const char* keyword, std::istream& in, Thing* context) override;
  // The completion of a block read from its file (files/blkcomp): the replacement records
  // applied, the instantiated blocks found (and read), the nets at the pads made IO nets,
  // instance connections bound to ports, the raw constraints converted, GLOBAL nets given
  // their global-net blocks, every net, primitive and free IO buffer checked, register
  // clears tied low, default weights on clock, clear and IO nets, and the IOB directions
  // and global-net drivers settled. Faults are reported in the block's name and raise the
  // status. Nothing happens for a block that was not read from its own file, for a replaced
  // copy, or after anything but a clean read.
  void readEnd(int& status, Thing* context) override;
  // The steps of the completion that the netlist import runs too. Each is false when it
  // reported an ERROR (and raised the status to 3).
  // Finds the block of every instance through the design (reading its file when needed).
  bool resolveInstances(int& status, Design* design);
  // Binds each port of an instantiated block to the instance's connection of that name; an
  // output port's connection becomes its net's source.
  bool bindInstancePorts(int& status);
  // Every connection still bound to no port names a port its block lacks.
  bool checkInstanceConnections(int& status);
  // Free IBUF, OBUF, PULLUP and PULLDOWN primitives need their pad-side net, and a pull
  // element needs an IBUF or OBUF on its net. True when the status is 0 afterwards.
  bool checkFreeIoBuffers(int& status);
  // The comment header and "(BLOCK " (neither for a replaced copy), then the name.
  void writeHeader(int& status, std::ostream& out, int indent) override;
  // The records, then the closing.
  void writeBody(int& status, std::ostream& out, int indent) override;
  // The VERSION record, the objects, the constraints and the REPLACED record, each record
  // at depth `depth`.
  void writeBodyRecords(int& status, std::ostream& out, int depth);
  // Writes the block file in the current directory: the new file is written beside the old
  // one, which is copied to ".bak" once it is whole, then renamed into place. A failure is
  // reported, sets the status to 3 and leaves the old file, its backup and the modified flag.
  void writeFile(int& status);
  // Before the block's text is written: lets go of what the file must not hold.
  virtual void releaseBeforeWriting() {}
  // The lower-case name and ".cfg".
  String fileName() const;
  // The file in the design's directory.
  String blockFilePath() const;

  // ---- the replaced copy (files/srblock, files/srreplac) ----------------------------------
  // What REPLACE constraints took out of the block: a block of the design's block class
  // with the same name, owned by this block, made on first use.
  Block* replacedCopy();
  bool hasReplacedCopy() const { return replacedCopy_ != nullptr; }
  bool isReplacedCopy() const { return isReplacedCopy_; }
  // Carries out the REPLACE records read with the block: an instance with a library cell
  // becomes a primitive of that cell on its nets; without a cell an instance, and a
  // primitive, is removed. What goes takes its raw constraints into the replaced copy.
  void applyReplaceConstraints();
  // Moves into the replaced copy what the replacement left without a driver or without a
  // load, as far as the copy holds a net of the same name. Whether anything moved.
  bool pruneIntoReplacedCopy();

  // ---- virtual factories and per-class operations -----------------------------------------
  // Turns the raw constraints into typed ones on the block's objects; answers false when a
  // critical one (PART, CSIGNAL, RSIGNAL) could not be applied. A plain block leaves the
  // structural records, those restricted to a layout and those whose object it lacks.
  virtual bool convertRawConstraints();
  // Deletes the instance's typed constraints and takes it out of the block; the caller
  // deletes it.
  virtual void removeInstance(Instance* instance);
  // New objects of this block, in no list yet.
  virtual Instance* createInstance();
  virtual Port* createPort();   // direction unset, no net, undefined position
  virtual SFu* newFunctionUnit();
  virtual SIob* createIob();
  virtual GlobalBlock* createGlobalBlock();
  virtual SPad* createPad();
  virtual bool hasLayouts() const;

  // ---- ports ---------------------------------------------------------------------------------
  void addPort(Port* port);
  void removePort(Port* port);
  TypedListIterator<Port> portIterator() const { return TypedListIterator<Port>(ports_); }
  Port* findPort(const String& name) const;
  // The port of that name, made with the direction and net when missing; then joined to
  // `net` by its direction: an input (inout) port as the net's source (inout endpoint), an
  // output (inout) port as a sink, each only once.
  Port* getOrCreatePort(int direction, const String& name, Net* net);
  Port* findPortOnNet(const Net* net) const;

  // ---- primitives: logic list and IO-buffer list, one index over both --------------------
  void addPrimitive(Primitive* primitive);
  void removePrimitive(Primitive* primitive);   // from the logic or the IO-buffer list
  TypedListIterator<Primitive> primitiveIterator() const;
  Primitive* findPrimitive(const String& name);
  // Found, or made with the element type and added to the logic list.
  Primitive* findOrCreatePrimitive(const String& name, ElementType type);
  Primitive* createAutoNamedPrimitive(ElementType type);
  void addIoBufferPrimitive(Primitive* primitive);
  TypedListIterator<Primitive> ioBufferIterator() const;

  // ---- function units ----------------------------------------------------------------------
  void addFunctionUnit(SFu* unit);
  void removeFunctionUnit(SFu* unit);
  TypedListIterator<SFu> functionUnitIterator() const;
  SFu* findFunctionUnit(const String& name);
  SFu* findOrCreateFunctionUnit(const String& name);
  SFu* createAutoNamedFunctionUnit();

  // ---- IOBs ------------------------------------------------------------------------------------
  void addIob(SIob* iob);
  void removeIob(SIob* iob);
  TypedListIterator<SIob> iobIterator() const;
  SIob* findIob(const String& name);
  SIob* findOrCreateIob(const String& name);
  SIob* createAutoNamedIob();

  // ---- pads (no index) -------------------------------------------------------------------------
  void addPad(SPad* pad);
  void removePad(SPad* pad);
  TypedListIterator<SPad> padIterator() const;
  SPad* findPad(const String& name) const;
  SPad* findOrCreatePad(const String& name);
  SPad* createAutoNamedPad();

  // ---- global-net blocks -----------------------------------------------------------------------
  void addGlobalBlock(GlobalBlock* global);
  void removeGlobalBlock(GlobalBlock* global);
  TypedListIterator<GlobalBlock> globalBlockIterator() const;
  GlobalBlock* findGlobalBlockByName(const String& name) const;
  // Found by name (its signal not compared); else made with the signal and the name and
  // appended to the GLOBAL_NET list for a global net, else to the block's list.
  GlobalBlock* findOrCreateGlobalBlock(const String& name, int signal);
  // The first global-net block of that signal in the block's list, else in the GLOBAL_NET
  // list; null when none.
  GlobalBlock* findGlobalBlock(int signal) const;
  // Found by signal; else made with the first "AUTO_SYM<n>" name that no global-net block
  // of the block carries.
  GlobalBlock* globalBlockFor(int signal);
  // The GLOBAL_NET blocks, which carry global nets across block boundaries.
  TypedListIterator<GlobalBlock> globalNetBlockIterator() const;
  // The GLOBAL_NET block that has the block's net of that name on a pin; else a new one
  // that drives the net (and becomes its source when it has none): the global net enters
  // the block here.
  GlobalBlock* globalNetBlockForInput(Net* net);
  // The same search; else a new GLOBAL_NET block fed by the net: the net leaves the block
  // as a global net.
  GlobalBlock* globalNetBlockForOutput(Net* net);
  // The GLOBAL_NET block whose first output is the block's net of that name, or null.
  GlobalBlock* findGlobalNetBlock(const Net* net) const;

  // ---- instances -------------------------------------------------------------------------------
  void addInstance(Instance* instance);
  TypedListIterator<Instance> instanceIterator() const {
    return TypedListIterator<Instance>(instances_);
  }
  Instance* findInstance(const String& name);
  // The instance of that name; else made with the block name, bound to the design's block
  // of that name when there is one, and added.
  Instance* getOrCreateInstance(const String& blockName, const String& instanceName);

  // ---- logical objects of any class --------------------------------------------------------------
  // Takes the object out of its list (and index); the caller deletes it.
  void removeSObject(SObject* object);
  // The object of the same class and name in this block, made when missing.
  SObject* findOrCreateSObjectLike(const SObject* object);
  // A walk over a snapshot of the function units, global-net blocks, IOBs and pads (in
  // that order), so the lists may change during the walk. The caller deletes it.
  Iterator* sobjectIterator() const;
  // Renames an object or instance of this block, re-filing it in its name index when it is
  // filed there. (SObject::setName and Instance::setName come here.)
  void renameSObject(SObject* object, const String& name);
  void renameInstance(Instance* instance, const String& name);

  // ---- nets ------------------------------------------------------------------------------------
  // Puts the net at the front of the internal nets.
  void addNet(Net* net);
  Net* findNet(const String& name) const;
  // The name upper-cased; the net of that name, made and added when missing.
  Net* getOrCreateNet(const String& name);
  Net* newAutoNet();
  void renameNet(Net* net, const String& name);
  // Moves the net from the internal nets to the IO nets.
  void markIoNet(Net* net);
  // Makes IO nets of the nets at the pads: each IOB's pad net, each IBUF's input, each
  // OBUF's output and each pad's net. (The status is not raised.)
  void markIoNets(int& status);
  // Deletes its typed constraints, takes it out of the block, detaches every endpoint and
  // deletes it.
  void deleteNet(Net* net);
  TypedListIterator<Net> netIterator() const { return TypedListIterator<Net>(nets_); }
  TypedListIterator<Net> ioNetIterator() const { return TypedListIterator<Net>(ioNets_); }
  // Get or make the named net and attach the connection, port or pin to it. Each answers
  // the net.
  Net* connectSinkByName(const String& netName, InstanceConnection* connection);
  Net* connectSourceByName(const String& netName, Port* port);
  Net* connectPortAsSink(const String& netName, Port* port);
  Net* addSinkToNamedNet(const String& netName, SObject* object, int pin);
  Net* setSourceOfNamedNet(const String& netName, SObject* object, int pin);

  // ---- the hierarchy below the block ----------------------------------------------------------
  // Instances of `block` below this block: one for each instance of it, and through each
  // instance of another block those below that block (not below `block` itself).
  int countInstancesOf(const Block* block) const;
  // Function units of the block and of every sub-block instance, counted once and kept.
  int functionUnitTotal();
  // Sets the anchored flags from the block's LOC and RLOC constraints and its sub-blocks'
  // flags, and warns of a LOC constraint in a block instanced more than once and of an RLOC
  // without a side that anchors.
  void checkPositionConstraints();
  // A block below which this one is instanced again (directly or through others), or null.
  // Such a hierarchy has no bottom; the walks over sub-blocks stop at its repetition.
  Block* findInstantiationCycle() const;

  // ---- constraints -----------------------------------------------------------------------------
  // Appends every typed constraint of the block, of any layout, in chain order.
  void collectConstraints(PtrList& list) const;
  // Any raw or typed constraint of the block made in the editor (originator WORKBENCH).
  bool hasWorkbenchConstraints() const;
  // The text of the first REPLACE constraint of the block that is not on a port and has
  // one.
  bool replaceText(String& text) const;
  bool hasReplaceConstraint() const;
  ConstraintManager& constraints() const { return *constraints_; }
  RawConstraintList& rawConstraints() const { return *rawConstraints_; }

  // ---- flags and owner ---------------------------------------------------------------------------
  Design* design() const { return design_; }
  void setDesign(Design* design) { design_ = design; }
  bool isModified() const { return modified_; }
  void setModified() { modified_ = true; }
  void clearModified() { modified_ = false; }
  // The design's top block, or any block while the hierarchy is not complete.
  bool isTop() const { return top_ || provisionalTop_; }
  void setTop() { top_ = true; }
  void clearProvisionalTop() { provisionalTop_ = false; }
  bool isInstancedOnce() const { return instancedOnce_; }
  void setInstancedOnce() { instancedOnce_ = true; }
  bool isAnchoredX() const { return anchoredX_; }
  void setAnchoredX() { anchoredX_ = true; }
  bool isAnchoredY() const { return anchoredY_; }
  void setAnchoredY() { anchoredY_ = true; }
  bool isLoaded() const { return loaded_; }
  void setLoaded() { loaded_ = true; }
  bool isInDesignFile() const { return inDesignFile_; }
  void setInDesignFile() { inDesignFile_ = true; }
  int versionMajor() const { return versionMajor_; }
  int versionMinor() const { return versionMinor_; }
  void setVersion(int major, int minor);

private:
  void forgetNet(const Net* net);
  NameHashTable& primitiveIndex();
  NameHashTable& functionUnitIndex();
  NameHashTable& iobIndex();
  NameHashTable& instanceIndex();
  NameHashTable* indexFor(const SObject* object) const;

  PtrList nets_;
  PtrList ioNets_;
  // Where each net sits in nets_ or ioNets_, so that moving a net to the IO nets or deleting
  // it does not walk lists as long as the netlist (mapping moves thousands).
  struct NetPlace {
    ListNode* node = nullptr;
    bool io = false;
  };
  std::unordered_map<const Net*, NetPlace> netPlaces_;
  NameHashTable netIndex_;
  std::unique_ptr<NameHashTable> primitiveIndex_;
  std::unique_ptr<NameHashTable> functionUnitIndex_;
  std::unique_ptr<NameHashTable> iobIndex_;
  std::unique_ptr<NameHashTable> instanceIndex_;
  PtrList ports_;
  PtrList primitives_;
  PtrList functionUnits_;
  PtrList iobs_;
  PtrList globalBlocks_;
  PtrList pads_;
  PtrList ioBuffers_;
  PtrList instances_;
  RawConstraintList* rawConstraints_;
  ConstraintManager* constraints_;
  std::unique_ptr<PtrList> globalNetBlocks_;
  Block* replacedCopy_ = nullptr;
  Design* design_;
  int functionUnitTotal_ = -1;   // -1: not counted yet
  std::uint16_t versionMajor_ = 1;
  std::uint16_t versionMinor_ = 2;
  bool modified_ = false;
  bool top_ = false;
  bool provisionalTop_ = true;
  bool instancedOnce_ = false;
  bool anchoredX_ = false;
  bool anchoredY_ = false;
  bool loaded_ = false;
  bool inDesignFile_ = false;
  bool isReplacedCopy_ = false;
};

// Attaches a W constraint of the value to the net unless the net has one of its own or the
// block's constraint manager refuses it; whether one was attached. The first weight a net
// gets stays.
bool addDefaultWeight(Net* net, int value, Block* block);

// The name by which timing reports name a register: its REGNAME text (else its name), and
// "[n]" for a REGBIT value n.
String registerDisplayName(const Primitive* reg);

class LayoutBlock : public Block {
public:
  explicit LayoutBlock(Design* design = nullptr) : Block(design) {}
  // Deletes the layouts first, then the block's contents.
  ~LayoutBlock() override;

  bool hasLayouts() const override;
  // LAYOUT records (files/srlayout); the others as Block. Once the status is 3 every record
  // is skipped unread.
  void readKeyword(int& status, const char* keyword, std::istream& in, Thing* context) override;
  // The block's end of reading, then, unless the status is 3, the set-up of every layout.
  void readEnd(int& status, Thing* context) override;
  // The records, then the layouts and the closing.
  void writeBody(int& status, std::ostream& out, int indent) override;
  // The default layout lets go of the tiles and resources it does not use, so that only
  // those in use are written. A block without layouts is given none.
  void releaseBeforeWriting() override;
  // Runs the configuration generator on the layout (null: the default layout), then writes
  // the symbol table; whether the configuration was written (config/adhgen).
  bool generateBitstream(Layout* layout);
  // The configuration words of the layout's device image through the open writers; false
  // (reported) when the block has no layout, the layout is not routed while that is
  // checked, there is no image or its configuration cannot be computed.
  bool runBitweave(Layout* layout);
  // The register symbol table of the layout (null: the default layout) into the open
  // symbol-table stream (config/symgen); false when there is no layout, the table is off
  // or the layout cannot be prepared.
  bool writeSymbolTable(Layout* layout);
  // Every record but the structural ones is handled and goes, converted or not; records
  // restricted to a layout find it among the block's layouts.
  bool convertRawConstraints() override;
  // Takes the instance's entry out of every layout and deletes it, then as Block.
  void removeInstance(Instance* instance) override;

  Layout* findLayout(const String& name) const;
  // A new layout of this block, set up completely when asked, appended to the layouts.
  Layout* createLayout(bool complete);
  // The layout "DEFAULT"; else the first layout; else a new layout "DEFAULT" whose entries
  // use the "DEFAULT" layouts of their blocks.
  Layout* defaultLayout();
  // The layout of that name; the default layout for the empty name; else a new layout of
  // that name.
  Layout* findOrCreateLayout(const String& name);
  TypedListIterator<Layout> layoutIterator() const;
  // Numbers the block's layouts: each new layout takes the counter and raises it.
  int takeLayoutId() { return layoutCounter_++; }

private:
  // The generator's run on a prepared image.
  bool writeImage(HighTile& image, Layout& layout);

  PtrList layouts_;
  int layoutCounter_ = 0;
};

}  // namespace tw
