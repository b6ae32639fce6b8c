#pragma once
// The function unit of a cell: PfuCoord, its coordinate (the cell's x and y), and PhFu, its
// site, onto which one logical function unit (SFu) of a layout is mapped.
//
// PhFu keeps the cell's function-unit settings: the selectors of the cell's Y2 and Y3
// multiplexers and the register flags. It turns them into its bits of the cell's
// configuration bytes, which the cell tile holds; it derives them from the mapped unit's
// combinational configuration and register options and from the PROTECT and INIT
// constraints over the cell; and it ties the cell's input multiplexers to a signal before
// a layout's configuration is written.

#include <cstdint>
#include <memory>

#include "device/phcoord.h"
#include "device/phobject.h"

namespace tw {

class PfuCoord : public PhCoord {
public:
  PfuCoord() = default;
  explicit PfuCoord(const Point& p) : PhCoord(p.x, p.y) {}

  void setPoint(const Point& p) override;
  Point point() const override { return shortPoint(); }
  Point gridPoint() const override { return shortPoint(); }
  bool isOffChip() const override { return !isOnDie(point()); }
  bool isSameKind(const PhCoord& other) const override { return other.isPfu(); }
  bool equals(const PhCoord& other) const override;
  bool isPfu() const override { return true; }
  std::ostream& writeFields(std::ostream& out) const override;   // "x y"
  // Function-unit records carry their point in their own fields: nothing is read here.
  bool readFields(std::istream&) override { return true; }
  std::ostream& writeTagged(std::ostream& out) const override;   // "PFU x y"
  bool readTagged(std::istream& in) override;                    // two integers
  // The moved cell when it lies on the die (ok); otherwise an unmoved copy, not ok.
  CoordPtr translated(const Point& offset, bool asDriver, bool& ok) const override;
  // May lie off the die (negative coordinates).
  CoordPtr relativeTo(const Point& origin) const override;
  CoordPtr clone() const override { return CoordPtr(new PfuCoord(*this)); }
  // The function-unit site of the cell, sited on the cell tile.
  PhConn* makePhysical(AObject* tile) const override;
  String text() const override { return pointText(); }
  Point drawPoint() const override;   // the base point of x, y
};

// A placement entry of the placer and the layout code: an object and the coordinate of
// the site it takes (not owned by the entry).
struct PlacementEntry {
  Thing* object = nullptr;
  const PhCoord* coord = nullptr;
};

// The point of the entry's coordinate; the undefined point when it holds none.
Point heldCoordPoint(const PlacementEntry& entry);

class DriverSet;
class Iterator;
class SFu;

// The settings of a cell's function unit in its configuration bytes (the other bits of
// bytes 0 to 2 belong to the cell's multiplexers):
//   byte 1 bit 7     1 when F is the combinational result (registerOnOutput false)
//   byte 2 bit 7     the magic wire's source: 1 from the X2, 0 from the X3 input multiplexer
//   byte 2 bit 6     registerProtect
//   byte 2 bits 5-4  y2Select (0 when not set)
//   byte 2 bits 3-2  y3Select (0 when not set)
//   byte 3 bit 0     the register value
//
// Selector codes come in inverted pairs: y2Select 0/2 and 1/3, y3Select 0/1 and 2/3.
// y2Select follows input X2 and y3Select input X3.
class PhFu : public PhObject {
public:
  // Drawing in a layout editor (draw/phdraw.cpp).
  void draw(DrawManager& dm) override;
  void drawInputs(DrawManager& dm) override;
  void drawOutputTo(DrawManager& dm, PhOutput* output, PhInput* input) override;
  enum : int { X1 = 0, X2 = 1, X3 = 2, CLK = 3, CLR = 4 };
  // A selector that holds no code.
  static constexpr uint8_t kUnset = 15;

  // Sited on the cell tile, at its cell; the object is stored as mapped as it stands (its
  // settings are not read).
  PhFu(AObject* cellTile, SObject* mapped);

  // ---- flags --------------------------------------------------------------------------------
  bool registerProtect() const { return (flags_ & kRegisterProtect) != 0; }
  void setRegisterProtect(bool on) { setFlag(kRegisterProtect, on); }
  bool registerOnOutput() const { return (flags_ & kRegisterOnOutput) != 0; }
  void setRegisterOnOutput(bool on) { setFlag(kRegisterOnOutput, on); }
  bool registerPresent() const { return (flags_ & kRegisterPresent) != 0; }
  void setRegisterPresent(bool on) { setFlag(kRegisterPresent, on); }
  bool hasRegisterValue() const { return (flags_ & kHasRegisterValue) != 0; }
  void setHasRegisterValue(bool on) { setFlag(kHasRegisterValue, on); }
  // Whether the output was inverted to make up for inversions on the routes.
  bool outputInverted() const { return (flags_ & kOutputInverted) != 0; }
  void setOutputInverted(bool on) { setFlag(kOutputInverted, on); }
  // The register value lives in the cell's configuration byte 3.
  uint8_t registerValue();
  // Sets hasRegisterValue and stores the value in configuration byte 3.
  void setRegisterValue(uint8_t value);

  // ---- selectors ----------------------------------------------------------------------------
  uint8_t y2Select() const { return selectors_ & 0x0F; }
  uint8_t y3Select() const { return selectors_ >> 4; }
  void setY2Select(uint8_t code) {
    selectors_ = static_cast<uint8_t>((selectors_ & 0xF0) | (code & 0x0F));
  }
  void setY3Select(uint8_t code) {
    selectors_ = static_cast<uint8_t>((selectors_ & 0x0F) | (code << 4));
  }
  bool hasY2Select() const { return y2Select() != kUnset; }
  bool hasY3Select() const { return y3Select() != kUnset; }
  // Each selector, 0 for one that is not set; true only when both are set.
  bool selectors(uint8_t& y2, uint8_t& y3) const;
  // Each of these is a fatal report when a selector it changes is not set or holds a code
  // outside 0..3.
  // y2Select 0 <-> 2; 1 and 3 stay.
  void toggleY2Select();
  // y3Select 0 <-> 1; 2 and 3 stay.
  void toggleY3Select();
  // Both selectors to the other code of their pair: inverts the combinational output.
  void toggleSelectors();
  // The selectors' codes as they read when X2 and X3 exchange their roles.
  void swapSelectors();

  // ---- mapping ------------------------------------------------------------------------------
  // Derives the settings from a function unit: its configuration's selectors (toggled for
  // a configuration without a fixed register value that has the register on the output
  // unprotected) and its register flags. A unit whose values differ from what its
  // configuration expects gets a WARNING 49498, and the settings are stored all the same.
  // A configuration that the selectors cannot express (UndefinedConfig, the four QmuxQ
  // forms, anything outside the table) is refused with an ERROR 49498 and the settings stay
  // as they were: the answer is false.
  bool setFromFunctionUnit(const SFu& unit);
  // Sets the PROTECT and INIT settings from the constraints that reach the cell: those of
  // the instances placed over it, innermost first, then those of the mapped object. What
  // is found first counts; nothing is cleared.
  void applyConstraints();
  // Gives every undriven input multiplexer of the cell a driver, so that no data input of
  // the unit floats: the driver of the first driven one, else a neighbour wire of the cell
  // (north, south, west, east), the first one nobody uses.
  void tieInputMuxes();

  // ---- inversion compensation ---------------------------------------------------------------
  // X2 and X3 exchange their signals: the input multiplexers swap their drivers, the unit's
  // inputs and the magic multiplexer follow them, and so do the selectors. Nothing changes
  // while X1 is undriven.
  void swapX2X3();
  // Makes up for inverted data inputs with the selectors (an inverted X1 by exchanging X2
  // and X3), when both selectors are set; the real drivers of the inputs join the set.
  void adjustInputSelectors(DriverSet& sources);

  // ---- the layout file (files/srlayout, files/phread) -----------------------------------------
  // FUNREF: the name of the mapped unit, looked up in the layout's block; a name the block
  // lacks is reported and leaves the site unmapped. No keyword belongs inside.
  void readBegin(int& status, std::istream& in, Thing* context) override;
  void readKeyword(int& status, const char* keyword, std::istream& in, Thing* context) override;
  // "(FUNREF U1)" when a unit is mapped; the body writes a FUNIN record per driven input.
  void writeHeader(int& status, std::ostream& out, int indent) override;
  void writeBody(int& status, std::ostream& out, int indent) override;

  // ---- PhObject -----------------------------------------------------------------------------
  String describe() const override;   // "PFU(x,y)"
  // Takes over the instance reference of the other function-unit site, then the settings
  // of the site that holds them, through the placed instances (their sites are created on
  // the way down); the output inversion is not copied.
  bool copyStateFrom(const PhConn& other) override;
  bool invertOutput() override;
  bool selectCode(uint8_t& code) override;   // a function unit has none: fatal report
  int inClass(PhInput* connection) override;                       // 0
  int outClass(PhInput* connection, PhOutput* output) override;    // 4
  void inputName(String& out, int i) override;    // "X2 at (3,4)"
  void outputName(String& out, int i) override;   // "F output at (3,4)"
  // The largest index whose bare pin name ("X2", "OUT") equals the name.
  bool inputIndexByName(const char* name, int& index) override;
  bool outputIndexByName(const char* name, int& index) override;
  int inputCount() const override { return 5; }
  int outputCount() const override { return 1; }
  PhCoord* coord() override { return &coord_; }
  const PhCoord* constCoord() const override { return &coord_; }
  // Drawing: the hit area and the pin points, in drawing units (phpick.cpp).
  bool hitTest(const Point& point) override;
  Point outputPinPoint(PhOutput* output) override;
  Point inputPinPoint(PhInput* input) override;
  // The routing graph: the outputs that may drive an input, the inputs an output reaches.
  void sources(PtrList& list, PhInput* input) override;
  void destinations(DestinationBuilder& list, PhOutput* output) override;
  void writeInputRef(int& status, std::ostream& out, PhInput* input) override;
  void writeOutputRef(int& status, std::ostream& out, PhOutput* output) override;
  // The mapped function unit; an unmapped site gets a new, automatically named one of its
  // layout's block, recorded as placed here.
  SObject* mappedObjectCreate() override;
  // The site's instance path, then the register primitive for REG, else the register
  // primitive or the first combinational one.
  void displayName(String& out, int elementType, const char* separator) override;
  // The object is mapped; a function unit's settings are then derived from it (false, the
  // unit mapped all the same, when its configuration cannot be expressed).
  bool setMapped(SObject* object) override;

  // ---- Configurable ----------------------------------------------------------------------------
  // The cell's level-0, far, near and output multiplexers and its input multiplexers, then
  // the function unit's own bits; false when any multiplexer has nothing valid to set.
  bool computeConfig() override;
  // Bytes 0 to 2 of the cell; the register value is written in a pass of its own.
  void writeConfig() override;
  // Attaches X1, X2, X3 to the cell's input multiplexers; the settings are not read back.
  void connectFromConfig() override;
  // Mode 0, column x, column offset i, row y; false (offset 0) outside 0..3.
  bool configAddress(int byteIndex, uint32_t& address) override;
  uint8_t configByte(int index) override;
  void setConfigByte(int index, uint8_t value) override;
  uint8_t usedByte(int index) override;
  void setUsedByte(int index, uint8_t value) override;
  // The function unit's bits of bytes 1 and 2 (byte 1 bit 7, byte 2 bits 2..7).
  void markUsed(bool used) override;

  Point point() const { return coord_.point(); }
  // ---- delay model (timing/dlysite) --------------------------------------------------------------
  // The load of X2 and X3 on their drivers through the Y multiplexers' selectors.
  void addInputLoad(DelayAccumulator& load, int inputIndex, PhOutput* from) override;
  // Clock and clear to the register's output, then the Y multiplexer, then the cell output.
  void addInputToOutputDelay(ElemDelay& destination, const ElemDelay& source, int outputIndex,
                             int inputIndex) override;
  // The cell output stage with the fan-out load of the output.
  void addDelay(ElemDelay& destination, const ElemDelay& source) override;

private:
  static constexpr uint32_t kRegisterProtect = 1u << 0;
  static constexpr uint32_t kRegisterOnOutput = 1u << 1;
  static constexpr uint32_t kRegisterPresent = 1u << 2;
  static constexpr uint32_t kHasRegisterValue = 1u << 3;
  static constexpr uint32_t kOutputInverted = 1u << 4;

  void setFlag(uint32_t bit, bool on) { flags_ = on ? (flags_ | bit) : (flags_ & ~bit); }
  // The cell tile, which holds the configuration bytes.
  Configurable& cell() const;
  // Every multiplexer of the cell, each created first.
  std::unique_ptr<Iterator> cellMuxIterator() const;
  // The multiplexer at a coordinate, created when absent.
  PhConn* muxCreate(const PhCoord& coord) const;
  // The driver for tieInputMuxes when none of the input multiplexers has one.
  PhOutput* neighbourWireSource() const;

  PfuCoord coord_;
  uint32_t flags_ = kRegisterOnOutput | kRegisterPresent;
  uint8_t selectors_ = (kUnset << 4) | kUnset;
};

}  // namespace tw
