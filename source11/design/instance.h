#pragma once
// Instance: one block placed inside another, binding ports of the instantiated block to nets
// of the parent through its connections. InstanceRef: a layout's entry for one instance of
// the layout's block: the layout of the instantiated block used for it, its position, and
// whether it is selected in the editor.

#include <cstdint>

#include "design/netobj.h"
#include "foundation/box.h"
#include "foundation/ptrlist.h"
#include "foundation/thing.h"

namespace tw {

class Block;
class Layout;

class Instance : public ConstrainedThing {
public:
  // Made by the parent block's factory: no names, no block, no connections.
  explicit Instance(Block* parent) : parent_(parent) {}
  // Deletes every connection; each takes itself off its net.
  ~Instance() override;

  // The INSTANCE record of the block file (files/srblock), holding one CONNECT record per
  // connection: "(INSTANCE ADDER U1" ... ")". Reading takes the parent block as context.
  void readBegin(int& status, std::istream& in, Thing* context) override;
  void readKeyword(int& status, const char* keyword, std::istream& in, Thing* context) override;
  void writeHeader(int& status, std::ostream& out, int indent) override;
  void writeBody(int& status, std::ostream& out, int indent) override;
  String describe() const override;

  // Renames the instance; when it is filed in its parent's name index it is re-filed.
  void setName(const String& name);

  const String& blockName() const { return blockName_; }
  void setBlockName(const String& name) { blockName_ = name; }
  Block* parent() const { return parent_; }
  Block* block() const { return block_; }
  void setBlock(Block* block) { block_ = block; }

  // A new connection without port name, port or net, appended to the connections.
  virtual InstanceConnection* newConnection();
  // Appends the instance's own typed constraints (all layouts).
  virtual void collectConstraints(PtrList& list) const;

  InstanceConnection* findConnection(const String& portName) const;
  // The connection of that port name; else a new one on the net, added to it as a sink.
  InstanceConnection* findOrCreateConnection(const String& portName, Net* net);
  // Takes the connection (one of this instance's) off its net and deletes it.
  bool removeConnection(InstanceConnection* connection);
  // The connection bound to the instantiated block's port on `innerNet`.
  InstanceConnection* findConnectionOfPort(const Net* innerNet) const;
  // The parent's net of that connection: carries a net of the instantiated block up.
  Net* netOfPort(const Net* innerNet) const;

  TypedListIterator<InstanceConnection> connectionIterator() const {
    return TypedListIterator<InstanceConnection>(connections_);
  }
  int connectionCount() const { return connections_.count(); }

private:
  // Renaming without re-filing: for the block that files the instance.
  friend class Block;
  void assignName(const String& name) { NamedThing::setName(name); }

  String blockName_;
  Block* parent_;
  Block* block_ = nullptr;
  PtrList connections_;
};

// Raised by every change of where an object or an instance sits, of an instance's binding
// and of a layout's connection cache: what keeps answers derived from placement (such as
// the layout editor's pin points) compares to know they still hold.
uint64_t layoutEditStamp();
void noteLayoutEdit();

class InstanceRef : public Thing {
public:
  // The instance, no layout, unplaced, the empty layout name, not selected.
  explicit InstanceRef(Instance* instance) : instance_(instance) {}

  // The instance's description, ": " and the bound layout's (or "(no layout)"), then
  // " (unplaced)" or " at " and the position.
  String describe() const override;

  // The INSTREF record of a layout (files/srlayout): "(INSTREF U1 DEFAULT (AT 4 8))".
  // Reading takes the block as context; an instance the block lacks is reported and the
  // entry keeps none. Only an entry with an instance and a bound layout is written.
  void readBegin(int& status, std::istream& in, Thing* context) override;
  void readKeyword(int& status, const char* keyword, std::istream& in, Thing* context) override;
  void writeHeader(int& status, std::ostream& out, int indent) override;

  Instance* instance() const { return instance_; }
  // The bound layout, without resolving it.
  Layout* layout() const { return layout_; }
  // Empty: the instantiated block's default layout.
  const String& layoutName() const { return layoutName_; }
  const Point& position() const { return position_; }
  bool isPlaced() const { return position_.isDefined(); }
  void setPosition(const Point& position) {
    position_ = position;
    noteLayoutEdit();
  }
  void clearPosition() {
    position_ = Point();
    noteLayoutEdit();
  }
  void select() { selected_ = true; }
  void deselect() { selected_ = false; }
  bool isSelected() const { return selected_; }
  const String& instanceName() const;
  const String& blockName() const;
  TypedListIterator<InstanceConnection> connectionIterator() const;
  // The layouts of the instantiated block, to choose one from.
  TypedListIterator<Layout> blockLayoutIterator() const;

  // The bound layout, bound first when it is not: the layout of that name of the
  // instantiated block (made when missing), or its default layout for the empty name. The
  // layout gains a user and `parent`, when given, as a parent.
  Layout* resolveLayout(Layout* parent);
  // Drops the binding (taking `parent` off the bound layout's parents) and takes the name;
  // a parent that had a binding then links its sub-layouts again.
  void setLayoutName(const String& name, Layout* parent);

private:
  Instance* instance_;
  Layout* layout_ = nullptr;
  Point position_;
  String layoutName_;
  bool selected_ = false;
};

InstanceRef* newInstanceRef(Instance* instance);

}  // namespace tw
