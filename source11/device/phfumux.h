#pragma once
// The input multiplexers X1, X2 and X3 of a cell's function unit: PfuMuxCoord, their
// coordinate, a cell and an input index 0..2.

#include <cstdint>

#include "device/mux.h"
#include "device/phcoord.h"

namespace tw {

class Net;

class PfuMuxCoord : public MuxCoord {
public:
  PfuMuxCoord() = default;
  PfuMuxCoord(const Point& p, int index) : MuxCoord(p), index_(index) {}

  Direction direction() const override { return Direction(Direction::PFU_X1 + index_); }
  int inputIndex() const override { return index_; }
  bool isSameKind(const PhCoord& other) const override { return other.isPfuMux(); }
  // Another input-multiplexer coordinate with the same input index; the cell is not
  // compared.
  bool equals(const PhCoord& other) const override;
  bool isPfuMux() const override { return true; }
  std::ostream& writeFields(std::ostream& out) const override;   // "0 x y 0 PFU_Xn 0"
  bool readFields(std::istream&) override { return true; }
  std::ostream& writeTagged(std::ostream& out) const override;   // "PFUMUX x y PFU_Xn"
  // The point and the input word; false for a word other than PFU_X1..PFU_X3.
  bool readTagged(std::istream& in) override;
  // The moved clone; ok when it lies on the die.
  CoordPtr translated(const Point& offset, bool asDriver, bool& ok) const override;
  void step(Direction) override {}
  // A walk over the three inputs of the cell.
  void first() override { index_ = 0; }
  bool next() override { return ++index_ < 3; }
  CoordPtr clone() const override { return CoordPtr(new PfuMuxCoord(*this)); }
  PhConn* makePhysical(AObject* tile) const override;
  void tileSlot(int& group, int& index) const override;   // group 0, index the input

private:
  const char* inputWord() const;   // a fatal report for an index outside 0..2

  int32_t index_ = 0;
};

// A function unit's input multiplexer. Its 3-bit code lies in the cell's fields 1 and 2:
//   X1: code bits 0-1 in field 1 bits 4-5, bit 2 in field 1 bit 6;
//   X2: field 1 bits 2-3, field 2 bit 0;
//   X3: field 1 bits 0-1, field 2 bit 1.
class PhFuMux : public PhMux {
public:
  // Drawing in a layout editor (draw/phdraw.cpp).
  void draw(DrawManager& dm) override;
  // The router's maze search (router/transmit): X1 always expands; X2 and X3 not
  // into a cell input that another net uses.
  int transmit(PhOutput* output, PhInput* target, Net* net, bool& expand) override;

  PhFuMux(const Point& p, int index, AObject* siteTile) : PhMux(siteTile), coord_(p, index) {}

  String describe() const override;   // "X1 Mux at (3,4)"
  bool isInvertingFrom(PhOutput*) override { return true; }
  PhCoord* coord() override { return &coord_; }
  const PhCoord* constCoord() const override { return &coord_; }
  // The routing graph: the outputs that may drive the input, the inputs the output reaches.
  void sources(PtrList& list, PhInput* input) override;
  void destinations(DestinationBuilder& list, PhOutput* output) override;
  // The function-unit table by input, the driver's class (0 or 1) and direction.
  bool selectCodeFor(uint8_t& code, PhOutput* driver) override;
  int inClass(PhInput*) override { return 0; }
  int outClass(PhInput*, PhOutput*) override { return 4; }
  Direction direction() const override { return coord_.direction(); }
  void setSelect(uint8_t code) override;
  uint8_t select() override;

  // ---- Configurable ----
  // An undriven X1 multiplexer takes the code of X2, or else of X3, so that the inputs
  // need no bits of their own.
  bool computeConfig() override;
  // The function unit's words: the cell's bytes 0-2.
  void writeConfig() override;
  // Attaches the input to the wire that the code names, made when missing.
  void connectFromConfig() override { connectSelectedDriver(); }
  // The cell's byte i (0-3); false past it.
  bool configAddress(int index, uint32_t& address) override;
  void setConfigByte(int index, uint8_t value) override;
  uint8_t configByte(int index) override;
  void setUsedByte(int index, uint8_t value) override;
  uint8_t usedByte(int index) override;
  void markUsed(bool used) override;

  // The coordinate of the wire that a code names; null when it names none.
  CoordPtr driverCoordFor(uint8_t code) const override;

  // ---- delay model (timing/dlymux) ----
  void addInputLoad(DelayAccumulator& load, int inputIndex, PhOutput* from) override;
  void addDelay(ElemDelay& destination, const ElemDelay& source) override;

private:
  PfuMuxCoord coord_;
};

}  // namespace tw
