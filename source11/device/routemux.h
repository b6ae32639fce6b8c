#pragma once
// PhRouteMux: a cell's routing multiplexer, which drives the wire of its level in its
// direction (NORTH, SOUTH, EAST, WEST at levels 0-2; the clock chain N_CLOCK at level 1 and
// the clear chain S_CLEAR at level 2).
//
// Where its code lives (own bytes: the 4 x 4 tile's edge bytes at its direction and
// position; the chains use the NORTH and SOUTH ones):
//   level 0        the cell's field 0, two bits (levelZeroSelectBit);
//   level 1 N      own byte 1 bits 0-1 (code bits 0-1), own byte 2 bits 0-1 (code bits 2-3);
//   level 1 S      own byte 1 bits 6-7 (code bits 2-3), own byte 2 bits 6-7 (code bits 0-1);
//   level 1 E, W   own byte 0 bits 0-3, 4-7;
//   level 2        N own byte 1 bits 2-4, S own byte 0 bits 4-6, E own byte 0 bits 5-7,
//                  W own byte 0 bits 0-2;
//   N_CLOCK        the first stage (low nibble) in own byte 0 bits 1-2; the second stage
//                  (high nibble), written only when the first is 0, in field 4 of a cell
//                  of its row: columns 4k and 4k + 3 hold their own (bits 0-1), columns
//                  4k + 1 and 4k + 2 use their neighbour's 4k and 4k + 3 (bits 2-3);
//   S_CLEAR        own byte 2 bits 3-5.

#include "device/mux.h"
#include "device/routmxcd.h"

namespace tw {

class PhRouteMux : public CoordMux<PhMux, RouteMuxCoord> {
public:
  // Drawing in a layout editor (draw/phdraw.cpp).
  void draw(DrawManager& dm) override;
  PhRouteMux(const Point& p, Level level, Direction d, AObject* siteTile);

  // "Length 4 NORTH at (6,11)": the level's name, the direction's, the cell.
  String describe() const override;
  bool isInvertingFrom(PhOutput* driver) override;
  // The routing graph: the outputs that may drive the input, the inputs the output reaches.
  void sources(PtrList& list, PhInput* input) override;
  void destinations(DestinationBuilder& list, PhOutput* output) override;
  // The routing table by the multiplexer's level and direction, the chains' own tables;
  // a constant line into a multiplexer on the chip edge takes the code of the forward wire
  // it stands for.
  bool selectCodeFor(uint8_t& code, PhOutput* driver) override;
  int inClass(PhInput*) override { return coord_.level(); }
  void setSelect(uint8_t code) override;
  // The code as setSelect was given it; an N_CLOCK code whose first stage is not 0 reads
  // back with the high nibble F (its second stage does not count).
  uint8_t select() override;
  // The code of an undriven multiplexer by its level and direction (level 1 only).
  void setSelectFromTable();

  // ---- Configurable ----
  // Attaches the input to the driver that the select code names, made when missing. A code
  // that names no driver is reported and leaves the input unconnected.
  void connectFromConfig() override { connectSelectedDriver(); }
  bool configAddress(int index, uint32_t& address) override;
  // The own bytes: the 4 x 4 tile's edge bytes at the direction and position.
  void setConfigByte(int index, uint8_t value) override;
  uint8_t configByte(int index) override;
  void setUsedByte(int index, uint8_t value) override;
  uint8_t usedByte(int index) override;
  void markUsed(bool used) override;

  // The coordinate of the driver that a select code names; null when it names none.
  CoordPtr driverCoordFor(uint8_t code) const override;

  // ---- delay model (timing/dlymux) ----
  void addInputLoad(DelayAccumulator& load, int inputIndex, PhOutput* from) override;
  void addDelay(ElemDelay& destination, const ElemDelay& source) override;

private:
  // Where the second stage of an N_CLOCK code lives: the cell and the lowest bit of the
  // two in its field 4.
  Point secondStageCell(int& lowBit) const;
  // The driver of one entry of the compass rows and of the chain rows.
  CoordPtr compassDriver(int driverClass, int driverCode) const;
  CoordPtr chainDriver(int driverClass, int driverCode) const;

};

}  // namespace tw
