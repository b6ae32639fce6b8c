#pragma once
// PhEdgeMux: a chip-edge multiplexer. Along each side, outside the cells, every position
// has one multiplexer per routing level whose wire enters the chip there; the bottom side
// also the clock chain's entry (N_CLOCK, level 1) and the top side the clear chain's
// (S_CLEAR, level 2). The top tile holds them.
//
// Their codes lie in the chip-edge bytes of their side position (three per position, kept
// by the top tile); the multiplexers of one position use disjoint bits. Their bytes are
// written through the I/O block of the same position, whose addresses they share.

#include "device/edgemxcd.h"
#include "device/mux.h"

namespace tw {

class PhEdgeMux : public CoordMux<PhMux, EdgeMuxCoord> {
public:
  // Drawing in a layout editor (draw/phdraw.cpp).
  void draw(DrawManager& dm) override;
  PhEdgeMux(Level level, Direction d, int position, AObject* siteTile);

  String describe() const override;   // "Length 4 NORTH at BOTTOM, 9"
  // "(MUXIN " and the fields, as input and as driver (files/phread).
  void writeInputRef(int& status, std::ostream& out, PhInput* input) override;
  void writeOutputRef(int& status, std::ostream& out, PhOutput* output) override;
  // By level and the kind of driver (see edgemux.cpp); the constant line ONE always
  // arrives inverted. A null driver means the driver of the input.
  bool isInvertingFrom(PhOutput* driver) override;
  // The routing graph: the outputs that may drive the input, the inputs the output reaches.
  void sources(PtrList& list, PhInput* input) override;
  void destinations(DestinationBuilder& list, PhOutput* output) override;
  // The chip-edge table by level and direction, the chain entries' own table.
  bool selectCodeFor(uint8_t& code, PhOutput* driver) override;
  int inClass(PhInput*) override { return coord_.level(); }
  Side side() const override { return coord_.side(); }
  void setSelect(uint8_t code) override;
  uint8_t select() override;

  // ---- Configurable ----
  // Writes the code and makes sure the I/O block of the position exists, which writes the
  // bytes.
  bool computeConfig() override;
  // Only the code is read back: the connection is not rebuilt.
  void connectFromConfig() override;
  // The address of the multiplexer's i-th byte: the I/O block's address of the chip-edge
  // byte that holds it; false past the last.
  bool configAddress(int index, uint32_t& address) override;
  // The chip-edge bytes (0-2) of the side position.
  void setConfigByte(int index, uint8_t value) override;
  uint8_t configByte(int index) override;
  void setUsedByte(int index, uint8_t value) override;
  uint8_t usedByte(int index) override;
  void markUsed(bool used) override;


  // ---- delay model (timing/dlymux) ----
  void addInputLoad(DelayAccumulator& load, int inputIndex, PhOutput* from) override;
  void addDelay(ElemDelay& destination, const ElemDelay& source) override;
  // Clock skew along a chip-length line: from this multiplexer to the destination's owner,
  // with the die's clock buffer between them when the distance reaches it.
  void addOutputToInputDelay(ElemDelay& destination, const ElemDelay& source, PhInput* input,
                             PhOutput* driver) override;
  // The load of the inputs that output 0 drives on one segment of a chip-length line: 0
  // before the clock buffer, 1 at and beyond it; without a buffer, the plain fan-out load.
  void addSegmentLoads(DelayAccumulator& load, int segment);

  // The chip-edge byte that holds the multiplexer's i-th byte; -1 past the last.
  int edgeByteOf(int index) const;
};

}  // namespace tw
