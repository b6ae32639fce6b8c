#pragma once
// Typed constraints: constraints attached to the object they constrain (a port, IOB,
// instance, primitive, pad, function unit, net, the block itself or one of its layouts).
// Constraint is the abstract base; each value class holds one shape of value. The
// constraints of all objects of a block form one chain kept by the block's
// ConstraintManager; readers ask any constraint for the value they expect and get null
// when it does not hold that shape.
//
//   FlagConstraint        no value      RTDEFER RTTOP PROTECT CMOS TTL NODELAY MIDDELAY FAST
//                                       PRESERVE RECONFIG
//   IntConstraint         an integer    BBOX (AspectType) GLOBAL (GlobalSignal)
//                                       CSIGNAL (SpecialPin) TFORM (Transform, 8 = any)
//   SignalConstraint      signal+object RSIGNAL
//   PairConstraint        (x, y)        BBOX RLOC LOC ALIGN RTMAX
//   EdgeConstraint        side, index   RLOC LOC RESERVE
//   BoxConstraint         a box         RESERVE
//   StringConstraint      a text        LOC PART REGNAME FASTPIN GROUP MAPGROUP OVERLAP
//   ValueConstraint       a number      W REGBIT INIT ADDRESS
//   ListConstraint        constraints   ROUTE (of ListEntryConstraints), RESERVE (of edges
//                                       and boxes)
//   ListEntryConstraint   designators   one connection path of a ROUTE list
//
// FLATTEN and REPLACE have no typed form: they stay raw constraints.

#include <cstdint>

#include "design/contype.h"
#include "design/sobject.h"
#include "foundation/box.h"
#include "foundation/ptrlist.h"
#include "foundation/side.h"
#include "foundation/thing.h"

namespace tw {

class Block;
class ConstraintManager;
class Layout;

class Constraint : public Thing {
public:
  // One still in a chain leaves it first.
  ~Constraint() override;

  // ---- the chain (kept by the manager) -------------------------------------------------------
  Constraint* next() const { return next_; }
  Constraint* prev() const { return prev_; }
  ConstraintManager* manager() const { return manager_; }

  Layout* layout() const { return layout_; }
  ConstrainedThing* owner() const { return owner_; }
  NamedType ownerKind() const { return NamedType(ownerKind_); }
  ConstraintType kind() const { return ConstraintType(kind_); }
  int kindCode() const { return kind_; }
  Originator originator() const { return Originator(originator_); }
  Gravity gravity() const { return Gravity(gravity_); }
  // STRUCTURAL for FLATTEN and REPLACE, PHYSICAL for the other kinds, 4 (no domain) for an
  // invalid kind.
  Domain domain() const;

  // A list passes these on to its entries, which are written as records of their own.
  void setLayout(Layout* layout);
  void setOriginator(Originator originator);
  void setGravity(Gravity gravity);

  String ownerName() const;
  String ownerLabel() const;   // "PRIM U5"
  bool isFromWorkbench() const { return originator_ == Originator::WORKBENCH; }

  // ---- the owner's kind --------------------------------------------------------------------------
  bool isOnLayout() const { return ownerKind_ == NamedType::LAYOUT; }
  bool isOnPort() const { return ownerKind_ == NamedType::PORT; }
  bool isOnInstance() const { return ownerKind_ == NamedType::INSTANCE; }
  bool isOnPad() const { return ownerKind_ == NamedType::PAD; }
  bool isOnNet() const { return ownerKind_ == NamedType::NET; }
  bool isOnBlock() const { return ownerKind_ == NamedType::BLOCK; }
  bool isOnLogicPrimitive() const;   // MUX AND BUF ONE OR REG XOR ZERO
  bool isOnGatePrimitive() const;    // the same without REG
  bool isOnRegister() const;
  bool isOnIoBuffer() const;         // IBUF OBUF CBUF PULLUP PULLDOWN
  bool isOnIbuf() const;
  bool isOnObuf() const;
  bool isOnCbuf() const;
  // An instance that a FLATTEN record selects: one of the block's naming the instance, or
  // one of the instantiated block's naming that block.
  bool isOnFlattenedInstance(const Block* block) const;

  // A WARNING "Cannot apply %s" with the kind's message and this constraint's description.
  void reportNotApplied(const String& context) const;

  // The CONSTRAINT record (files/conwrite): the owner and layout parts, then the value part
  // of the constraint's class. A RESERVE or ROUTE list is written as one record per entry.
  void writeHeader(int& status, std::ostream& out, int indent) override;
  void writeBody(int& status, std::ostream& out, int indent) override;

  // The kind's name, the value text in quotes (never for ROUTE), the owner unless it is the
  // block, and the layout restriction unless the owner is a layout.
  String describe() const override;
  // The same, with the value of a ROUTE list too.
  String describeWithValue() const;

  // ---- values: null unless this constraint holds the shape -----------------------------------
  virtual const int* bboxAspect() const;
  virtual const int* cSignal() const;
  virtual const int* globalSignal() const;
  virtual const int* transform() const;
  virtual const Point* pair() const;
  virtual const Side* side() const;
  virtual const int* index() const;
  virtual const Box* box() const;
  virtual const String* text() const;
  virtual const int* value() const;
  virtual const PtrList* entries() const;
  virtual const PtrList* designators() const;
  virtual ConstrainedThing* signalObject() const;

  // A new constraint of the same class and value, with this one's layout, originator and
  // gravity, in no chain.
  virtual Constraint* clone() const = 0;
  // The same, on another owner of the same kind (a list's entries move with it): for
  // carrying a constraint to the like-named object of another block.
  Constraint* cloneFor(ConstrainedThing* owner) const;
  virtual String valueText() const = 0;

  // Whether the constraint may join the block's chain: its owner is the block's object of
  // that name and kind, and the kind, class, owner kind and value agree. A refusal is
  // reported. A W value on a net and a PART name take effect during the check.
  virtual bool isValidFor(Block* block);

protected:
  Constraint(ConstrainedThing* owner, NamedType ownerKind, ConstraintType kind);
  // Gives the copy this constraint's layout, originator and gravity.
  Constraint* finishClone(Constraint* copy) const;

  // The part of every class's check: valid enumerations, an owner, and the owner being the
  // block's own object of its name. Fails with a report.
  bool isValidOwner(Block* block) const;
  // Reports the refusal in the block's context and answers false.
  bool refuse(const Block* block) const;

private:
  friend class ConstraintManager;

  ConstraintManager* manager_ = nullptr;   // the chain it is in
  Constraint* next_ = nullptr;
  Constraint* prev_ = nullptr;
  Layout* layout_ = nullptr;
  ConstrainedThing* owner_;
  std::uint8_t ownerKind_;
  std::uint8_t kind_;
  std::uint8_t originator_ = Originator::UNSPECIFIED;
  std::uint8_t gravity_ = Gravity::INFORMATION;
};

class FlagConstraint : public Constraint {
public:
  // A flag on a layout is restricted to that layout.
  FlagConstraint(ConstrainedThing* owner, NamedType ownerKind, ConstraintType kind);
  Constraint* clone() const override;
  String valueText() const override;
  bool isValidFor(Block* block) override;
};

class IntConstraint : public Constraint {
public:
  IntConstraint(ConstrainedThing* owner, NamedType ownerKind, ConstraintType kind, int value);
  const int* bboxAspect() const override;
  const int* cSignal() const override;
  const int* globalSignal() const override;
  const int* transform() const override;
  Constraint* clone() const override;
  // The aspect, signal, pin or transform name; "UNDEFINED" out of range.
  String valueText() const override;
  bool isValidFor(Block* block) override;

  int intValue() const { return value_; }

protected:
  int value_;

private:
  bool isValidCSignal(Block* block) const;
};

class SignalConstraint : public IntConstraint {
public:
  // Always RSIGNAL; the value is the GlobalSignal.
  SignalConstraint(ConstrainedThing* owner, NamedType ownerKind, ConstrainedThing* signalObject,
                   NamedType signalObjectKind, int signal);
  ConstrainedThing* signalObject() const override { return signalObject_; }
  NamedType signalObjectKind() const { return NamedType(signalObjectKind_); }
  Constraint* clone() const override;
  String valueText() const override;   // "GCLK:REG1"
  bool isValidFor(Block* block) override;

private:
  ConstrainedThing* signalObject_;
  std::uint8_t signalObjectKind_;
};

class PairConstraint : public Constraint {
public:
  PairConstraint(ConstrainedThing* owner, NamedType ownerKind, ConstraintType kind,
                 const Point& pair);
  const Point* pair() const override { return &pair_; }
  Constraint* clone() const override;
  String valueText() const override;   // "X3Y4"
  bool isValidFor(Block* block) override;

private:
  Point pair_;
};

class EdgeConstraint : public Constraint {
public:
  EdgeConstraint(ConstrainedThing* owner, NamedType ownerKind, ConstraintType kind, Side side,
                 int index);
  const Side* side() const override { return &side_; }
  const int* index() const override { return &index_; }
  Constraint* clone() const override;
  String valueText() const override;   // "LEFT 5"
  bool isValidFor(Block* block) override;

private:
  Side side_;
  int index_;
};

class BoxConstraint : public Constraint {
public:
  BoxConstraint(ConstrainedThing* owner, NamedType ownerKind, ConstraintType kind,
                const Box& box);
  const Box* box() const override { return &box_; }
  Constraint* clone() const override;
  String valueText() const override;   // "X1Y1, X3Y2", or "EMPTY"
  bool isValidFor(Block* block) override;

private:
  Box box_;
};

class StringConstraint : public Constraint {
public:
  StringConstraint(ConstrainedThing* owner, NamedType ownerKind, ConstraintType kind,
                   const String& text);
  const String* text() const override { return &text_; }
  Constraint* clone() const override;
  String valueText() const override { return text_; }
  bool isValidFor(Block* block) override;

private:
  String text_;
};

class ValueConstraint : public Constraint {
public:
  ValueConstraint(ConstrainedThing* owner, NamedType ownerKind, ConstraintType kind, int value);
  const int* value() const override { return &value_; }
  Constraint* clone() const override;
  String valueText() const override;   // ADDRESS "0x%x", else "%d"
  bool isValidFor(Block* block) override;

private:
  int value_;
};

class ListConstraint : public Constraint {
public:
  ListConstraint(ConstrainedThing* owner, NamedType ownerKind, ConstraintType kind);
  // Destroys the entries.
  ~ListConstraint() override;

  const PtrList* entries() const override { return &entries_; }
  Constraint* clone() const override;
  // The entries' texts joined by "; ". Meant for display: past 512 characters the rest is
  // left out, "..." appended and the cut reported (INFO). Files store each entry on its own.
  String valueText() const override;
  // The list's own row, then every entry's check (all of them, each reporting itself); a
  // failing list reports once more.
  bool isValidFor(Block* block) override;

  // A new entry on the designator list (taken over), appended with this list's owner,
  // kind, layout, originator and gravity.
  Constraint* addEntry(PtrList* designators);
  // Fills the list from a RESERVE text ("X1Y1,X3Y2;IOB_L5") or a ROUTE text (designator
  // paths separated by ";"). An item that does not parse is reported in the context
  // object's name and skipped; with `unparsed`, the skipped items that hold any text are
  // gathered there as written, joined by ";", so that the caller can keep what the list
  // could not hold.
  void parseReserveItems(const String& text, const Thing* context, String* unparsed = nullptr);
  void parseRouteEntries(const String& text, const Thing* context, String* unparsed = nullptr);

private:
  void appendEntry(Constraint* entry);

  PtrList entries_;
};

class ListEntryConstraint : public Constraint {
public:
  // Takes over the designator list and its designators.
  ListEntryConstraint(ConstrainedThing* owner, NamedType ownerKind, ConstraintType kind,
                      PtrList* designators);
  ~ListEntryConstraint() override;

  const PtrList* designators() const override { return designators_; }
  Constraint* clone() const override;
  String valueText() const override;   // the path's designator text
  bool isValidFor(Block* block) override;

private:
  PtrList* designators_;
};

}  // namespace tw
