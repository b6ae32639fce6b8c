#pragma once
// SObject: the common base of a block's logical netlist objects (primitives, function
// units, global-net blocks, IOBs, pads). Each has a name, an owner block, a serial number
// that keys it in every layout's map of placed objects, one net slot per input pin and one
// per output pin, and the keyword records of its file record that no reader recognised.
// NamedType: the kinds of object a constraint can name.

#include <cstdint>
#include <iosfwd>

#include "foundation/box.h"
#include "foundation/ptrlist.h"
#include "foundation/thing.h"

namespace tw {

class Block;
class Net;
class NetSource;
class PhCoord;
class Primitive;

// The program-wide serial counter of logical objects: it starts at 0 and is raised before
// each use, so the first object gets 1. Numbers are never reused.
std::uint32_t currentSerialNumber();
// For tests: back to a fresh program's counter.
void resetSerialNumbers();

class SObject : public ConstrainedThing {
public:
  ~SObject() override;

  // Renames the object; when it is filed in its block's name index it is re-filed under the
  // new name, so that a later lookup or removal finds it.
  void setName(const String& name);

  Block* owner() const { return owner_; }
  void setOwner(Block* owner) { owner_ = owner; }
  std::uint32_t serial() const { return serial_; }

  // The record of a logical object in the block file: its name (upper-cased), then keyword
  // records that the object's reader does not know, kept as keyword/value pairs and
  // written back in the order read.
  void readBegin(int& status, std::istream& in, Thing* context) override;
  void readKeyword(int& status, const char* keyword, std::istream& in, Thing* context) override;
  void writeBody(int& status, std::ostream& out, int indent) override;
  // Reads the name symbol, upper-cased (none: the empty name), and takes the context block as
  // the owner.
  void readObjectName(int& status, std::istream& in, Thing* context);
  // Reads one value symbol and keeps the keyword/value pair; without a value the status is
  // raised to 3 and nothing is kept. Consumes nothing more: the caller skips to the end of
  // the sub-record.
  void readExtraProperty(int& status, const char* keyword, std::istream& in, Thing* context);
  // Writes every pair as "(" keyword " " value ") ", without newline or indentation.
  void writeExtraProperties(int& status, std::ostream& out, int indent);

  // Pins in use; the slot arrays may be longer (an IOB has slots beyond its counted pins).
  virtual int inputCount() const = 0;
  virtual bool isBufferType() const;
  // Clears input pin `pin` when it holds `net`.
  virtual void clearInputNet(Net* net, int pin);
  // Clears output pin `pin` when it holds `net`.
  virtual void clearOutputNet(Net* net, int pin);
  virtual int outputCount() const;
  virtual bool isSingleOutputKind() const;
  virtual void setOutputNet(int pin, Net* net);
  virtual Net* firstOutputNet() const;
  virtual Net* outputNet(int pin) const;
  virtual void setFirstOutputNet(Net* net);
  // The first counted output pin holding `net`; a null net finds the first pin without one.
  virtual bool findOutputNet(const Net* net, int& pin) const;
  virtual bool hasOutputNet(const Net* net) const;
  // Makes the object's pins endpoints of their nets (nothing in the base).
  virtual void connectPins(Block* owner);
  // Takes this object's sink endpoints off the nets of its counted input pins and its
  // source endpoint off its first output net. The pin slots keep their nets.
  virtual void disconnectPins();
  virtual bool isPrimitive() const;
  virtual bool isGlobalBlock() const;
  virtual bool isSFu() const;
  virtual bool isSIob() const;
  virtual bool isSPad() const;
  // Appends the object's own typed constraints (all layouts) to the list.
  virtual void collectConstraints(PtrList& list) const;
  // The member primitives the object absorbed (none in the base).
  virtual TypedListIterator<Primitive> primitiveIterator() const;
  virtual bool hasPrimitives() const;
  // The device coordinate of this kind of site at the point; the receiver owns it. Classes
  // without a site kind report a fatal error.
  virtual bool physicalCoord(const Point& point, PhCoord*& coord) const;
  // 1 function unit, 2 global-net block, 3 IOB, 4 pad, 5 primitive and anything else.
  virtual int sobjectType() const;

  // Plain reads and writes of the input slots.
  Net* inputNet(int pin) const;
  Net* firstInputNet() const { return inputNet(0); }
  void setInputNet(int pin, Net* net);
  void setFirstInputNet(Net* net) { setInputNet(0, net); }
  bool hasInputNet(const Net* net) const;
  bool findInputNet(const Net* net, int& pin) const;

  // Pin names for objects without a pin-name table of their own.
  static const char* defaultInputName(int pin = 0);
  static const char* defaultOutputName(int pin = 0);

  // The pin's net; else a new automatically named net of the owner block driven by this pin.
  Net* outputNetOrNew(int pin);
  // The first output net; else a new automatically named net of the owner block becomes it,
  // driven by output pin 0.
  Net* ensureOutputNet();
  // The pin's net; else the owner's net of that name (made when missing) driven by this pin.
  Net* outputNetOrNamed(const String& name, int pin);
  // The pin's net; else the owner's net of that name (made when missing) with this pin as a
  // sink.
  Net* inputNetOrNamed(const String& name, int pin);
  // The member primitive whose output net is the net of the output pin driven by `source`.
  Primitive* primitiveDrivingOutput(const NetSource* source) const;

  // The extra keyword/value pairs: whether there are any (the list, when there is one).
  bool extraProperties(PtrList*& list) const;
  PtrList& extraPropertyList();
  // The library-cell (else element-type) names of the members joined with "/".
  String describePrimitives() const;

  int inputSlots() const { return inputSlots_; }
  int outputSlots() const { return outputSlots_; }

protected:
  // Slot arrays are made only for counts of 1 or more and never resized.
  SObject(int inputs, int outputs, Block* owner);

  // Renaming without re-filing: for the block that files the object.
  friend class Block;
  void assignName(const String& name) { NamedThing::setName(name); }

  // For holders of member primitives (IOBs, global-net blocks) on reading: whether the
  // net's source, when it has one, is the holder itself or a pin of one of its members.
  // Another driver is an ERROR 49226 naming the net, with the status raised to 3.
  bool checkOwnSource(const Net* net, const PtrList& members, int& status) const;

private:
  Block* owner_;
  PtrList* extras_ = nullptr;
  std::uint32_t serial_;
  std::uint8_t inputSlots_;
  std::uint8_t outputSlots_;
  Net** inputNets_ = nullptr;
  Net** outputNets_ = nullptr;
};

// The kind of object a constraint or raw constraint names; 9 is no kind (a raw constraint
// without a target). Written by name.
class NamedType {
public:
  enum : int { LAYOUT = 0, PORT, IOB, INSTANCE, PRIM, PAD, FUNUNIT, NET, BLOCK, NONE };
  static constexpr int kCount = 10;

  NamedType(int value = NONE) : value_(value) {}

  int value() const;
  int set(int value) { value_ = value; return this->value(); }
  int assign(const NamedType& other) { value_ = other.value_; return value(); }
  bool operator==(int v) const { return value() == v; }
  bool operator!=(int v) const { return value() != v; }
  bool equals(const NamedType& other) const { return value() == other.value(); }
  bool notEquals(const NamedType& other) const { return !equals(other); }
  // "LAYOUT" .. "BLOCK", "" for no kind; the empty text for an invalid value.
  const char* name() const;
  bool isValid() const { return value_ >= 0 && value_ < kCount; }

private:
  int value_;
};

// The name that follows a keyword inside a record (a net, a member primitive). None is an
// ERROR "Missing net name after %s" with the line and file, reported for `context`; a name
// that the end of the file cuts is not taken and not reported, since the record reader
// reports the end. Either raises the status to an error.
bool readRecordName(int& status, const char* keyword, std::istream& in, const String& context,
                    String& name);

// Writes the kind's name; an invalid value is reported ("Internal Error: %s") and written as
// "IGNORE".
void printNamedType(std::ostream& out, const NamedType& kind);

}  // namespace tw
