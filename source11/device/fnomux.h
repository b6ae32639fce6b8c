#pragma once
// The three multiplexers at the far end of a 4-cell block in a direction (row 4k + 3 for
// NORTH, 4k for SOUTH, column 4k + 3 for EAST, 4k for WEST), which stand in for the cell's
// level-0 routing multiplexer there:
//   PhNearMux  the neighbour wire's multiplexer (level 0), codes 0-3 of the routing table;
//   PhFarMux   the length-4 wire's entry (level 1), codes 4-7 of the same table row;
//   PhOutMux   chooses between the two for the wire that leaves the block (0 near, 1 far).
// They share their bits: the near and far multiplexers the two level-0 select bits of the
// cell's field 0 (levelZeroSelectBit), and the far multiplexer's third bit is the output
// multiplexer's one bit in the 4 x 4 tile's edge byte 0 (blockEdgeSelectBit).

#include "device/mux.h"
#include "device/routmxcd.h"

namespace tw {

// What the near and far multiplexers have in common.
class PhBlockEndMux : public PhMux {
public:
  using PhMux::PhMux;

  // The near and far multiplexers share their two low select bits: a candidate driver of
  // the partner can stand beside this one's present driver only when both take the same
  // bits, which isExpectedWireSource tells from the drivers' places. True when this
  // multiplexer is not driven.
  bool pairedWith(PhOutput* candidate) override;
  bool pairedWithReverse(PhOutput* candidate) override;
  // The far multiplexer of a near one and the other way round, made when missing. The
  // maze search asks it at every offer of a near or far multiplexer, so the two hold each
  // other once met; the one deleted first unlinks the other.
  PhBlockEndMux* partner();

  // Keep the partner's input told whether this one is driven and from what, and a new
  // input told whether the partner's is and from what (PhInput::partnerMayBeDriven,
  // partnerDriverCode).
  void inputDriverChanged(PhInput* input) override;
  void inputMade(PhInput* input) override;

  ~PhBlockEndMux() override;

protected:
  // Finds or makes the partner through the site tile.
  virtual PhBlockEndMux* makePartner() = 0;
  // The partner when it exists (null when not), through the site tile's cell; false when
  // the site tile is no cell, so that whether it exists cannot be told.
  virtual bool findPartner(PhBlockEndMux*& partner) = 0;

private:
  bool sharesSelectBits(PhOutput* candidate);
  // The partner's input when the partner and its input exist (the partner is linked then),
  // else null; false when whether the partner exists cannot be told.
  bool existingPartnerInput(PhInput*& input);

  PhBlockEndMux* partner_ = nullptr;
};

// Whether the near multiplexer of a cell facing d (a compass direction), driven from the
// resource at `user`, and the far multiplexer of the same cell and direction, driven from
// the resource at `source`, select with the same two low bits, so that both can be driven
// at once. The coordinates are those of the drivers' owners.
bool isExpectedWireSource(Direction d, const PhCoord& user, const PhCoord& source);
// What isExpectedWireSource reads of a coordinate, never 0: whether it is a routing or
// chip-edge multiplexer's (with its direction and level) and whether a magic multiplexer's.
uint16_t wireSourceCode(const PhCoord& at);
// isExpectedWireSource on the codes of the two coordinates.
bool isExpectedWireSource(Direction d, uint16_t user, uint16_t source);

class PhFarMux : public CoordMux<PhBlockEndMux, FarMuxCoord> {
public:
  // Drawing in a layout editor (draw/phdraw.cpp).
  void draw(DrawManager& dm) override;
  // The router's maze search (router/transmit): the far rule, then the generic one.
  int transmit(PhOutput* output, PhInput* target, Net* net, bool& expand) override;

  PhFarMux(const Point& p, Direction d, AObject* siteTile);

  String describe() const override;   // "Switch NORTH at (3,7)"
  // Inverts unless the driver is the constant line ONE.
  bool isInvertingFrom(PhOutput* driver) override;
  // The routing graph: the outputs that may drive the input, the inputs the output reaches.
  void sources(PtrList& list, PhInput* input) override;
  void destinations(DestinationBuilder& list, PhOutput* output) override;
  // The routing table's level-0 row; on the chip edge the constant lines take the code of
  // the forward wire they stand for.
  bool selectCodeFor(uint8_t& code, PhOutput* driver) override;
  int inClass(PhInput*) override { return 0; }
  // Three bits: 0-1 in the cell's field 0, 2 in the edge byte. select answers the two that
  // are the far multiplexer's alone: the third is the output multiplexer's code.
  void setSelect(uint8_t code) override;
  uint8_t select() override;

  // ---- Configurable ----
  // Byte 0 the cell's field 0, byte 1 the 4 x 4 tile's edge byte 0 at the direction and
  // position; another index is a fatal report.
  bool configAddress(int index, uint32_t& address) override;
  void setConfigByte(int index, uint8_t value) override;
  uint8_t configByte(int index) override;
  void setUsedByte(int index, uint8_t value) override;
  uint8_t usedByte(int index) override;
  void markUsed(bool used) override;

  PhBlockEndMux* makePartner() override;
  bool findPartner(PhBlockEndMux*& partner) override;

  // ---- delay model (timing/dlymux) ----
  void addInputLoad(DelayAccumulator& load, int inputIndex, PhOutput* from) override;
  void addDelay(ElemDelay& destination, const ElemDelay& source) override;

};

class PhNearMux : public CoordMux<PhBlockEndMux, NearMuxCoord> {
public:
  // Drawing in a layout editor (draw/phdraw.cpp).
  void draw(DrawManager& dm) override;
  // The router's maze search (router/transmit): the near rule, then the generic one.
  int transmit(PhOutput* output, PhInput* target, Net* net, bool& expand) override;

  PhNearMux(const Point& p, Direction d, AObject* siteTile);

  String describe() const override;   // "Local NORTH at (3,7)"
  // Inverts unless the driver is the cell's function unit.
  bool isInvertingFrom(PhOutput* driver) override;
  // The routing graph: the outputs that may drive the input, the inputs the output reaches.
  void sources(PtrList& list, PhInput* input) override;
  void destinations(DestinationBuilder& list, PhOutput* output) override;
  bool selectCodeFor(uint8_t& code, PhOutput* driver) override;
  int inClass(PhInput*) override { return coord_.level(); }
  // Two bits in the cell's field 0.
  void setSelect(uint8_t code) override;
  uint8_t select() override;

  // ---- Configurable ----
  // Byte i is the cell's field i; only byte 0 has an address.
  bool configAddress(int index, uint32_t& address) override;
  void setConfigByte(int index, uint8_t value) override;
  uint8_t configByte(int index) override;
  void setUsedByte(int index, uint8_t value) override;
  uint8_t usedByte(int index) override;
  void markUsed(bool used) override;

  PhBlockEndMux* makePartner() override;
  bool findPartner(PhBlockEndMux*& partner) override;

  // ---- delay model (timing/dlymux) ----
  void addInputLoad(DelayAccumulator& load, int inputIndex, PhOutput* from) override;
  void addDelay(ElemDelay& destination, const ElemDelay& source) override;

};

class PhOutMux : public CoordMux<PhMux, OutMuxCoord> {
public:
  // Drawing in a layout editor (draw/phdraw.cpp).
  void draw(DrawManager& dm) override;
  // The router's maze search (router/transmit): always expands.
  int transmit(PhOutput* output, PhInput* target, Net* net, bool& expand) override;

  PhOutMux(const Point& p, Direction d, AObject* siteTile);

  String describe() const override;   // "SwitchOut Local NORTH at (3,7)"
  // The routing graph: the outputs that may drive the input, the inputs the output reaches.
  void sources(PtrList& list, PhInput* input) override;
  void destinations(DestinationBuilder& list, PhOutput* output) override;
  // 0 from the near multiplexer, 1 from the far one; nothing else can drive it.
  bool selectCodeFor(uint8_t& code, PhOutput* driver) override;
  int inClass(PhInput*) override { return coord_.level(); }
  // One bit in the edge byte.
  void setSelect(uint8_t code) override;
  uint8_t select() override;

  // ---- Configurable ----
  // Index 0 addresses the cell's field 0 and index 1 the edge byte, as for the far
  // multiplexer; every byte index reaches the edge byte.
  bool configAddress(int index, uint32_t& address) override;
  void setConfigByte(int index, uint8_t value) override;
  uint8_t configByte(int index) override;
  void setUsedByte(int index, uint8_t value) override;
  uint8_t usedByte(int index) override;
  void markUsed(bool used) override;

  // ---- delay model (timing/dlymux) ----
  void addInputLoad(DelayAccumulator& load, int inputIndex, PhOutput* from) override;
  void addDelay(ElemDelay& destination, const ElemDelay& source) override;
};

}  // namespace tw
