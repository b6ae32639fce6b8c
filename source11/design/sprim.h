#pragma once
// Primitive: one element of a block's netlist (multiplexer, gate, buffer, register,
// constant, IO buffer or pull element), built with three input slots and one output slot
// whatever its element type. Technology mapping lets another logical object absorb it (its
// holder): a function unit for MUX to ZERO, an IOB for IO buffers and pull elements, or a
// global-net block for a constant or a buffer on a global line. A primitive never reaches
// the device itself.
//
// The block-file record:
//   (PRIM AND G7 (I0_B N1) (I1 N2) (O N3) (ETYPE AND2B1))
// element type, name, one sub-record per connected pin named from the pin table (an
// inverted pin by its "_B" name), and the library cell the netlist took it from.

#include <cstdint>
#include <iosfwd>

#include "design/primtype.h"
#include "design/sobject.h"

namespace tw {

class ElemDelay;
class LowTile;
class PhIob;
class SFu;
class SIob;

class Primitive : public SObject {
public:
  Primitive(Block* owner, ElementType type);
  // A copy of the type, the inversions and the library cell; no name, nets or holder.
  Primitive(Block* owner, const Primitive& other);
  ~Primitive() override;

  // The record. Reading takes the block as its context.
  void readBegin(int& status, std::istream& in, Thing* context) override;
  void readKeyword(int& status, const char* keyword, std::istream& in, Thing* context) override;
  void readEnd(int& status, Thing* context) override;
  void writeBody(int& status, std::ostream& out, int indent) override;
  void writeHeader(int& status, std::ostream& out, int indent) override;
  String describe() const override;   // "Primitive %s"

  int inputCount() const override;
  bool isBufferType() const override;
  // Empty the slot; the net's endpoints are not touched (the net argument is not used).
  void clearInputNet(Net* net, int pin) override;
  void clearOutputNet(Net* net, int pin) override;
  int outputCount() const override;
  bool isSingleOutputKind() const override;
  // Puts the primitive's own endpoints back on its nets, once each.
  void connectPins(Block* owner) override;
  // For a held primitive: takes its endpoints off the nets that its holder's pins now
  // stand for (the holder's input nets and output net). A free one lets go of all its nets.
  void disconnectPins() override;
  bool isPrimitive() const override;

  // The any-type pin parsers with the inversion dropped: the block-file reader tells input
  // from output pin names with them.
  virtual bool parseInputPin(const String& name, PinIndex& pin);
  virtual bool parseOutputPin(const String& name);
  // A description for debugging on the standard output.
  virtual void dump();
  void dumpTo(std::ostream& out) const;

  ElementType elementType() const { return type_; }
  void setElementType(ElementType type) { type_ = type; }
  String elementTypeName() const;
  bool isLogicType() const { return type_.isLogicType(); }

  // The pin's name for this element type (direction 1 output, else input); null when the
  // pin table has none.
  const char* pinName(PinIndex pin, bool inverted, int direction) const;
  // The pin parsers restricted to the names this element type has.
  bool parseInputPinName(const String& name, PinIndex& pin, bool& inverted) const;
  bool parseOutputPinName(const String& name, bool& inverted) const;

  // Input inversions: set one at a time, never cleared singly.
  bool isPinInverted(PinIndex pin) const;
  int setPinInverted(PinIndex pin);
  int invertedMask() const { return invertedMask_; }
  bool isOutputInverted() const { return outputInverted_ != 0; }
  void setOutputInverted() { outputInverted_ = 1; }

  // Library cell: an index of the library-cell table, 0 when none is recorded.
  int libraryCell() const { return libraryCell_; }
  void setLibraryCell(int index);
  bool hasLibraryCell() const { return libraryCell_ != 0; }
  String libraryCellName() const;

  // The object that absorbed the primitive, or null. Set by the absorbing object.
  SObject* holder() const { return holder_; }
  void setHolder(SObject* holder) { holder_ = holder; }
  // The holder when it is a function unit, else null.
  SFu* functionUnit() const;
  // A REG whose D input has no net.
  bool isRegisterWithoutData() const;
  // The lowest free input among those the type can take (MUX and REG 0-2, gates 0-1, BUF
  // and pull elements 0); false, pin untouched, when none is free or the type takes none.
  bool firstFreeInput(PinIndex& pin) const;
  // Holder, inversions and library cell back to none; the element type stays.
  void clearFields();
  // Whether the holder has the net neither on an input nor as its output: the net then
  // runs inside the holder.
  bool isNetInsideFunctionUnit(const Net* net) const;
  // Moves the nets of the used pins that run inside the holder to the block's IO-net list.
  void markInternalNets();

  // ---- pin delays of a routed device image (timing/dlyprim) ----
  // Pin -1 stands for the output. A delay name ends in "DLY1" (forms 0 and 2: the pairs
  // with a rising edge at the pin) or "DLY0" (forms 1 and 3: a falling edge).
  String pinDelayName(int pin, int form) const;
  // The delay from the real driver of the pin's net to the pin, for a primitive of the
  // unit mapped onto the cell's function unit; the register is the unit's register
  // primitive, or null when the register's own pins are asked. False when the net cannot
  // be followed back to an input of the cell.
  bool cellPinDelay(ElemDelay& out, LowTile* cell, SFu* unit, int pin,
                    const Primitive* reg) const;
  // The delay at a pin of an IO buffer of the IOB mapped onto the site: an IBUF's from the
  // pad, an OBUF's on to the pad (no valid pair while the site lacks the input). False for
  // other element types and for an OBUF pin without a net.
  bool iobPinDelay(ElemDelay& out, PhIob* iob, const SIob* siob, int pin) const;
  // The delay table's lines of a pin (rising, then falling; a kind with no valid pair
  // gives no line) and of the primitive's output (all "=0").
  void writePinDelayLines(std::ostream& out, int pin, const ElemDelay& delay) const;
  void writeOutputDelayLines(std::ostream& out) const;
  // The SDF rise and fall triples of a pin; whether either came from a valid pair.
  bool writePinDelayTriples(std::ostream& out, int pin, const ElemDelay& delay) const;
  // The SDF DEVICE line with zero triples ("Q" for a register, else "O").
  void writeDeviceLine(std::ostream& out) const;

private:
  void readInputPin(int& status, const char* keyword, PinIndex pin, bool inverted,
                    std::istream& in, Thing* context);
  void readOutputPin(int& status, const char* keyword, bool inverted, std::istream& in,
                     Thing* context);
  void readLibraryCell(int& status, std::istream& in, Thing* context);
  void writeNetOf(std::ostream& out, const Net* net) const;

  SObject* holder_ = nullptr;
  std::uint16_t invertedMask_ = 0;
  std::uint8_t outputInverted_ = 0;
  ElementType type_;
  std::uint8_t libraryCell_ = 0;
};

}  // namespace tw
