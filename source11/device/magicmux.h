#pragma once
// The magic-wire multiplexer of a cell. Which wires it relates to depends only on the
// cell's place in its 4 x 4 block: two tables of directions give where the magic wire's
// source lies and where its destination lies, each on the block's edge in that direction.

#include "device/mux.h"
#include "device/phcoord.h"

namespace tw {

// The magic-wire tables, indexed by x mod 4 and y mod 4 of a cell (non-negative): the
// direction from which the cell's magic wire arrives, and the direction in which it
// leaves. Every column holds NORTH and SOUTH once, every row EAST and WEST once.
Direction magicInputDirection(int bx, int by);
Direction magicOutputDirection(int bx, int by);

class MagicMuxCoord : public MuxCoord {
public:
  MagicMuxCoord() = default;
  explicit MagicMuxCoord(const Point& p) : MuxCoord(p) {}

  Direction direction() const override { return Direction::MAGIC; }
  bool isSameKind(const PhCoord& other) const override { return other.isMagicMux(); }
  bool equals(const PhCoord& other) const override;
  bool isMagicMux() const override { return true; }
  std::ostream& writeFields(std::ostream& out) const override;   // "0 x y 0 MAGIC 0"
  // Reads the six designator fields and takes the point; false unless they are there with
  // the word MAGIC.
  bool readFields(std::istream& in) override;
  std::ostream& writeTagged(std::ostream& out) const override;   // "MAGICMUX x y"
  bool readTagged(std::istream& in) override;
  // Always the moved clone; ok when it lies on the die and, for a driver, the block moved
  // by whole 4-cell blocks.
  CoordPtr translated(const Point& offset, bool asDriver, bool& ok) const override;
  CoordPtr clone() const override { return CoordPtr(new MagicMuxCoord(*this)); }
  PhConn* makePhysical(AObject* tile) const override;
  // The far multiplexer (level 0) or the level-1 multiplexer on the block edge from which
  // the magic wire comes.
  CoordPtr magicSource(Level level) const override;
  // The level-1 multiplexer on the block edge to which the magic wire goes.
  CoordPtr magicTarget() const override;
  // The far end of the level-1 wire of magicSource.
  CoordPtr magicSourceEnd() const override;
  Direction inputDirection() const override;
  Direction outputDirection() const override;
  // The cells on the edges of the 4 x 4 block from which the magic wire comes (facing
  // inputDirection) and to which it goes (facing outputDirection).
  Point sourceCell() const;
  Point targetCell() const;
  void tileSlot(int& group, int& index) const override;   // group 0, index 3
};

// The magic-wire multiplexer of a cell: its code (1 from the X2 input multiplexer, 0 from
// X3) is bit 7 of the cell's byte 2.
class PhMagicMux : public PhMux {
public:
  // Drawing in a layout editor (draw/phdraw.cpp).
  void draw(DrawManager& dm) override;   // nothing: drawn from its ends
  // The router's maze search (router/transmit): only with magic and Length 4 wires,
  // inside the boxes, and not over a RECONFIG cell.
  int transmit(PhOutput* output, PhInput* target, Net* net, bool& expand) override;

  PhMagicMux(const Point& p, AObject* siteTile) : PhMux(siteTile), coord_(p) {}

  String describe() const override;   // "Magic (5,6)"
  bool isInvertingFrom(PhOutput*) override { return true; }
  PhCoord* coord() override { return &coord_; }
  const PhCoord* constCoord() const override { return &coord_; }
  // The routing graph: the outputs that may drive the input, the inputs the output reaches.
  void sources(PtrList& list, PhInput* input) override;
  void destinations(DestinationBuilder& list, PhOutput* output) override;
  // 1 from the cell's X2 input multiplexer, 0 from X3; another driver is a fatal report.
  bool selectCodeFor(uint8_t& code, PhOutput* driver) override;
  // The class and code under which the magic wire enters the multiplexer that the
  // connection belongs to: 0 and 7 for the wire's source on its block edge (at level 0, 1
  // or 2), 0 and 8 for its target, 1 and 7 for the far end of the source's length-4 wire
  // (or that wire raised once or twice). Another connection is a fatal report.
  int inClass(PhInput* connection) override;
  int outClass(PhInput* connection, PhOutput* output) override;
  Direction direction() const override { return Direction::MAGIC; }
  void setSelect(uint8_t code) override;
  uint8_t select() override;

  // ---- Configurable ----
  void writeConfig() override;   // the word that holds the cell's byte 2
  // The cell's byte 2, whatever the index.
  bool configAddress(int index, uint32_t& address) override;
  void setConfigByte(int index, uint8_t value) override;
  uint8_t configByte(int index) override;
  void setUsedByte(int index, uint8_t value) override;
  uint8_t usedByte(int index) override;
  void markUsed(bool used) override;

  // ---- delay model (timing/dlymux) ----
  void addInputLoad(DelayAccumulator& load, int inputIndex, PhOutput* from) override;
  void addDelay(ElemDelay& destination, const ElemDelay& source) override;

private:
  // The row of the class table that a connection's owner coordinate matches: 0 the source,
  // 1 the target, 2 the far end; a fatal report for none.
  int classRow(PhInput* connection) const;

  MagicMuxCoord coord_;
};

}  // namespace tw
