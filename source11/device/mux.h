#pragma once
// PhMux: the base of every physical multiplexer: one input, one output, and a select code
// in the configuration memory that chooses which driver reaches the output. The kinds:
//   PhRouteMux  (routemux)  a cell's routing multiplexer of its level and direction;
//   PhNearMux, PhFarMux, PhOutMux (fnomux)  the three at the far end of a 4-cell block;
//   PhMagicMux  (magicmux)  a cell's magic-wire multiplexer;
//   PhFuMux     (phfumux)   a function unit's X1-X3 input multiplexer;
//   PhYMux      (ymux)      the function unit's internal Y multiplexer (delays only);
//   PhEdgeMux   (edgemux)   a chip-edge multiplexer, held by the top tile.
// The cell's LowTile owns the tile multiplexers, the top tile the chip-edge ones.
//
// Select codes. Every resource answers, for a connection into a multiplexer, a driver
// class (inClass, 0-3) and a driver code (outClass, 0-14); the multiplexer looks its code
// up in a byte table by its own class and code and the driver's. 255 means that the driver
// cannot be selected. The tables live in mux.cpp, each once.

#include <cstdint>
#include <utility>

#include "device/phconn.h"
#include "device/phcoord.h"
#include "foundation/directn.h"
#include "foundation/side.h"

namespace tw {

class LowTile;

constexpr uint8_t kNoSelect = 255;

// ---- the select tables -------------------------------------------------------------------

// The routing select table: a multiplexer of that class (its level; far multiplexers 0)
// and direction (0-3) for a driver of that class and code. Also used by the near and far
// multiplexers (class 0). 255 outside the table.
uint8_t routeSelectCode(int level, int direction, int driverClass, int driverCode);
// The clock (N_CLOCK) and clear (S_CLEAR) chains of the cells. N_CLOCK codes have two
// stages: the low nibble is the first; a high nibble of F marks a code without the second.
uint8_t clockClearSelectCode(Direction d, int driverClass, int driverCode);
// The code of a constant line (GLOBAL_ZERO or GLOBAL_ONE) into a multiplexer on the chip
// edge, standing for the forward wire that the edge lacks.
uint8_t edgeConstantSelectCode(int level, int direction);
// The code a level-1 multiplexer takes when nothing drives it; 255 for the others.
uint8_t defaultSelectCode(int level, int direction);
// The chip-edge multiplexers: by level and direction into the chip; the clock and clear
// chain entries by their direction.
uint8_t edgeSelectCode(int level, int direction, int driverClass, int driverCode);
uint8_t edgeClockSelectCode(Direction d, int driverClass, int driverCode);
// The function unit's input multiplexers: by input (0-2), the driver's class (0 a level-0
// or far multiplexer, 1 a level-1 one) and its direction.
uint8_t fuSelectCode(int input, int driverClass, int driverCode);

// The first (class, code) of a row that holds the select code, classes 0-3 and codes 0-14
// in that order; false when none does.
bool findRouteSelectEntry(int level, int direction, uint8_t select, int& driverClass,
                          int& driverCode);
bool findClockClearSelectEntry(Direction d, uint8_t select, int& driverClass, int& driverCode);

// The low nibble of a code, with the high nibble in high.
uint8_t splitNibbles(uint8_t code, uint8_t& high);

// ---- the shared select bits of a cell ----------------------------------------------------

// The lowest of the two bits of a cell's field 0 that hold the level-0 select of a
// direction (NORTH 6, SOUTH 0, EAST 4, WEST 2): the level-0 routing multiplexer's, or at the
// far end of a 4-cell block the near and far multiplexers' shared pair.
int levelZeroSelectBit(Direction d);
// The bit of a 4 x 4 tile's edge byte 0 that the output multiplexer of a direction owns
// (NORTH 0, SOUTH 7, EAST 4, WEST 3): its own code, and the far multiplexer's third bit.
int blockEdgeSelectBit(Direction d);
// The configuration address of a cell's byte: mode 0, the cell's column and row, the byte
// as the column offset.
uint32_t cellConfigAddress(const Point& cell, int offset);

// ---- PhMux -------------------------------------------------------------------------------

class PhMux : public PhConn {
public:
  // Drawing in a layout editor (draw/phdraw.cpp).
  void draw(DrawManager& dm) override;   // a fatal report: each kind draws itself
  // The router's maze search (router/transmit): the generic rule of the wire levels,
  // the chip edge, the clock and clear columns and the boxes.
  int transmit(PhOutput* output, PhInput* target, Net* net, bool& expand) override;

  explicit PhMux(AObject* siteTile) : PhConn(1, 1, siteTile) {}

  // Every kind names itself; the base is a fatal report.
  String describe() const override;
  bool copyStateFrom(const PhConn&) override { return true; }
  // The connection records of layout files (files/phread): a tile multiplexer is named
  // "(MUXOUT " and its fields as input and as driver alike; the header writes the record of
  // a driven input 0, "(MUXOUT 0 6 10 0 NORTH 6 (FUNOUT 0))".
  void writeInputRef(int& status, std::ostream& out, PhInput* input) override;
  void writeOutputRef(int& status, std::ostream& out, PhOutput* output) override;
  void writeHeader(int& status, std::ostream& out, int indent) override;
  int inputCount() const override { return 1; }
  int outputCount() const override { return 1; }
  // The driver of input 0 when it exists and is driven.
  bool inputDriver(PhOutput*& driver) override;
  // Input 0 driven, or output 0 driving something.
  bool isUsed() override;
  // No driver: code 0 and false; else selectCodeFor the driver.
  bool selectCode(uint8_t& code) override;
  void inputName(String& out, int) override { out = describe(); }
  void outputName(String& out, int) override { out = describe(); }
  bool inputIndexByName(const char* name, int& index) override;    // "IN"
  bool outputIndexByName(const char* name, int& index) override;   // "OUT"
  bool throughInputCreate(PhInput*& input, PhOutput* output) override;
  bool throughInput(PhInput*& input, PhOutput* output) override;
  bool throughOutputCreate(PhInput* input, PhOutput*& output) override;
  bool throughOutput(PhInput* input, PhOutput*& output) override;

  // The coordinate's; the base is a fatal report.
  virtual Direction direction() const;
  virtual Level level() const;
  virtual int position() const;
  virtual Side side() const;
  // Whether any output drives an input.
  bool hasUsedOutput() const;
  // Writes a code into the configuration bytes; select reads it back.
  virtual void setSelect(uint8_t code);
  virtual uint8_t select();
  // Near and far multiplexers share their select bits: whether a candidate driver of the
  // partner multiplexer can stand beside this one's present driver (pairedWith), or a
  // candidate of this one beside the partner's present driver (pairedWithReverse).
  virtual bool pairedWith(PhOutput* candidate);
  virtual bool pairedWithReverse(PhOutput* candidate);

  // ---- the routing graph ----
  // The wiring of a cell's routing multiplexers at levels 0-2, which the route and near
  // multiplexers share: each appends the outputs that may drive the multiplexer's input,
  // in the order of their select codes' table rows. routeSources picks the builder of the
  // multiplexer's level.
  void routeSources(PtrList& list);
  void localSources(PtrList& list);
  void length4Sources(PtrList& list);
  void length16Sources(PtrList& list);
  // The inputs that the wire this multiplexer drives reaches, by the wire's level:
  // wireDestinations picks one of the first three by the multiplexer's level. The wire
  // starts at the coordinate's grid point (for a chip-edge multiplexer the point just
  // outside the die) and runs in the multiplexer's direction.
  void wireDestinations(DestinationBuilder& list);
  void neighbourWireDestinations(DestinationBuilder& list);
  void length4WireDestinations(DestinationBuilder& list);
  void length16WireDestinations(DestinationBuilder& list);
  void chipWireDestinations(DestinationBuilder& list);

  // ---- Configurable ----
  // The code for the present driver is written; no driver leaves the bytes unchanged.
  // False when the driver cannot be selected.
  bool computeConfig() override;
  // Emits the word of every configuration byte the multiplexer has (configAddress).
  void writeConfig() override;
  // Most kinds rebuild nothing from configuration.
  void connectFromConfig() override {}
  // The coordinate of the driver that a select code names; null when it names none, as for
  // every kind that rebuilds nothing from configuration.
  virtual CoordPtr driverCoordFor(uint8_t code) const;

protected:
  // The cell that holds the multiplexer.
  LowTile* cell() const;
  // Input 0 when it exists.
  PhInput* peekInput0() const;
  // The read-back of the kinds whose select code names their driver (driverCoordFor):
  // attaches input 0 to output 0 of that driver, made when missing. A code that names none
  // is reported and leaves the input as it is.
  void connectSelectedDriver();
};

// A multiplexer named by a coordinate of its own kind, which answers its direction, level
// and position; the wire it drives is classed by its direction. `Base` is PhMux or a kind
// derived from it; the arguments after the site tile make the coordinate.
template <class Base, class Coord>
class CoordMux : public Base {
public:
  template <class... CoordArgs>
  explicit CoordMux(AObject* siteTile, CoordArgs&&... args)
      : Base(siteTile), coord_(std::forward<CoordArgs>(args)...) {}

  PhCoord* coord() override { return &coord_; }
  const PhCoord* constCoord() const override { return &coord_; }
  int outClass(PhInput*, PhOutput*) override { return coord_.direction(); }
  Direction direction() const override { return coord_.direction(); }
  Level level() const override { return coord_.level(); }
  int position() const override { return coord_.position(); }
  // The coordinate as its own kind, for callers that know the class and read its fields
  // without a virtual call (the maze search).
  const Coord& typedCoord() const { return coord_; }

protected:
  Coord coord_;
};

}  // namespace tw
