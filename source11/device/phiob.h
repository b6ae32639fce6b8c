#pragma once
// The I/O blocks that line the four sides of the die: IobCoord, a side and a position
// along it (0..N-1), and PhIob, the site of one I/O block, onto which a logical IOB (SIob)
// of a layout is mapped.

#include <cstdint>

#include "device/phcoord.h"
#include "device/phobject.h"

namespace tw {

class IobCoord : public SideCoord {
public:
  IobCoord() = default;
  IobCoord(Side side, int position) : SideCoord(side, position) {}

  Point gridPoint() const override { return sideGridPoint(); }
  // The global signal of the special pin at this place; NONE when there is no pin or it
  // carries none.
  GlobalSignal globalSignal() const override;
  bool isOffChip() const override;
  bool isSameKind(const PhCoord& other) const override { return other.isIob(); }
  bool equals(const PhCoord& other) const override;
  bool isIob() const override { return true; }
  std::ostream& writeTagged(std::ostream& out) const override;   // "PIOB LEFT 12"
  // Along its own side only (canMoveAlongSide); otherwise an unmoved copy, not ok.
  CoordPtr translated(const Point& offset, bool asDriver, bool& ok) const override;
  // The position less the origin's x on the bottom and top, its y on the left and right.
  CoordPtr relativeTo(const Point& origin) const override;
  // The multiplexer of that level and direction at the edge cell next to the site: the
  // output multiplexer at level 0, a routing multiplexer at 1 and 2, and the chip-length
  // edge multiplexer at 3.
  CoordPtr muxCoordAt(Level level, Direction d) const override;
  // A walk over every site: side by side, position by position.
  void first() override;
  bool next() override;
  CoordPtr clone() const override { return CoordPtr(new IobCoord(*this)); }
  // The I/O-block site, sited on the top tile.
  PhConn* makePhysical(AObject* tile) const override;
  String text() const override { return sideText(); }
};

// Whether a move by the offset keeps a side position on its side: along x on the bottom
// and top (offset.y 0), along y on the left and right; a side outside BOTTOM..RIGHT is a
// fatal report.
bool canMoveAlongSide(Side side, int position, const Point& offset);

// The one answer to which I/O-block input the edge cell's multiplexers facing off the chip
// feed, for the search's rules, the destination and source lists, the inversion, the
// read-back and the pre-routing alike: the output multiplexer (level 0) drives the data
// DTOPADA, the length-4 wire the enable ENTOPADA, the length-16 wire DFORPADB. -1 for the
// chip-length level, which feeds none.
int iobInputFedAtLevel(Level level);
// The level of the multiplexer that feeds an I/O-block input; false for DFROMPAD and any
// other input that no multiplexer feeds.
bool iobFeederLevel(int input, Level& level);
// The multiplexer that feeds the input of the site: the edge cell's at that level, facing
// the site; null for an input that no multiplexer feeds.
CoordPtr iobFeederCoord(const PhCoord& iob, int input);

class DriverSet;
class PhPad;
class SIob;

// An I/O block's configuration bits live in the I/O bytes that the top tile keeps for its
// side and position: three bytes on the bottom and top, two on the left and right.
//
// The die's record of the site names its own pad and, for some sites, a partner I/O block;
// a site without an own pad has its bits set through its partner.
class PhIob : public PhObject {
public:
  // Drawing in a layout editor (draw/phdraw.cpp).
  void draw(DrawManager& dm) override;
  void drawInputs(DrawManager& dm) override;
  void drawOutputTo(DrawManager& dm, PhOutput* output, PhInput* input) override;
  enum : int { ENTOPADA = 0, DTOPADA = 1, DFORPADB = 2, DFROMPAD = 3 };
  enum : int { DELDATA = 0, DATA = 1, DTOPADB = 2, ENTOPADB = 3, DTOPAD = 4, GSIG = 5 };

  // Sited on the top tile; the enable starts inverted.
  PhIob(AObject* topTile, Side side, int position);

  Side side() const { return coord_.side(); }
  int position() const { return coord_.position(); }
  // The enable ENTOPADA is active low; its input name then ends in "_B".
  bool enableInverted() const { return enableInverted_ != 0; }
  void setEnableInverted(bool on) { enableInverted_ = on ? 1 : 0; }
  // The number of configuration bytes of the side: 3 on the bottom and top, 2 on the left
  // and right.
  int configByteCount() const;

  // The mapped IOB's options; an unmapped site takes those of its partner's mapped IOB
  // (not so for the delay). Unmapped without either: no mid delay, slow, no pull.
  bool lacksMidDelay() const;
  bool isSlow() const;
  bool hasPullup() const;
  bool hasPulldown() const;

  // The partner I/O block and the own pad that the die's record names; the sites are
  // created when absent.
  bool hasPartnerIob() const;
  PhIob* partnerIob() const;
  bool hasOwnPad() const;
  PhPad* ownPad() const;

  // The site reached by moving this site's grid point by the offset around the perimeter:
  // past a corner the rest of the move continues along the next side, and a move across
  // the chip by more than N lands on the opposite side. The position may lie off the side.
  void siteAfterOffset(const Point& offset, Side& side, int& position) const;

  // Makes up for inverted inputs: an inverted enable flips the enable's polarity; an
  // inverted data input inverts the driving function unit's output, unless another input
  // already relies on that output (it is in the set) or the unit cannot. What cannot be
  // made up for is reported (WARNING 49425), and the answer is then false: the layout's
  // device image must be rebuilt. The real drivers of the inputs join the set.
  bool checkInversions(DriverSet& sources);

  // ---- the layout file (files/srlayout, files/phread) -----------------------------------------
  // "(IOBREF PIN_A BOTTOM 6)" when an IOB is mapped; the body writes a record per driven
  // input (ENTOPADA as IOBENTOPADA_B while the enable is inverted).
  void writeHeader(int& status, std::ostream& out, int indent) override;
  void writeBody(int& status, std::ostream& out, int indent) override;

  // ---- PhObject -----------------------------------------------------------------------------
  // "IOB at LEFT,12", or the mapped IOB's description in place of "IOB".
  String describe() const override;
  // The site's instance path, then the mapped IOB's IBUF (for IBUF), OBUF (for OBUF), or
  // for 0 its OBUF, else its IBUF.
  void displayName(String& out, int elementType, const char* separator) override;
  // Takes over the instance reference of the other IOB site, then the enable polarity of
  // the site that holds it, through the placed instances.
  bool copyStateFrom(const PhConn& other) override;
  // Through DTOPADA, unless the site has a partner and no own pad; through DFORPADB when it
  // has a partner; never through ENTOPADA. A driver attached to none of them counts as
  // DTOPADA for a level-0 routing multiplexer and as DFORPADB for a level-2 one.
  bool isInvertingFrom(PhOutput* driver) override;
  int inputCount() const override { return 3; }
  int inputArraySize() const override { return 4; }
  int outputCount() const override { return 4; }
  int outputArraySize() const override { return 6; }
  int inClass(PhInput* connection) override;   // 1
  // DELDATA 9, DTOPADB 10, ENTOPADB 11, DATA 12; any other output is a fatal report.
  int outClass(PhInput* connection, PhOutput* output) override;
  void inputName(String& out, int i) override;    // "DATA at LEFT, 12"
  void outputName(String& out, int i) override;
  // The largest of the slot indexes whose pin name equals the name.
  bool inputIndexByName(const char* name, int& index) override;
  bool outputIndexByName(const char* name, int& index) override;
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
  // The mapped IOB; an unmapped site gets a new, automatically named one of its layout's
  // block.
  SObject* mappedObjectCreate() override;
  // The object is mapped; an IOB's enable polarity is taken over.
  bool setMapped(SObject* object) override;

  // ---- Configurable ----------------------------------------------------------------------------
  // The six bits of the side; a site without an own pad computes its partner too.
  bool computeConfig() override;
  void writeConfig() override;
  // The chip-edge multiplexers at the site, ENTOPADA's driver, the enable polarity and
  // DFORPADB's driver (the level-2 multiplexer of the edge cell when the pad-B bit is set).
  void connectFromConfig() override;
  // False for an index at or above the side's byte count.
  bool configAddress(int byteIndex, uint32_t& address) override;
  uint8_t configByte(int index) override;
  void setConfigByte(int index, uint8_t value) override;
  uint8_t usedByte(int index) override;
  void setUsedByte(int index, uint8_t value) override;
  // The six bits of the side and no other.
  void markUsed(bool used) override;
  // ---- delay model (timing/dlysite) --------------------------------------------------------------
  // From the pad (DFROMPAD) to DATA, DELDATA and GSIG; from DTOPADA and ENTOPADA to the pad
  // (DTOPAD); DFORPADB passes through.
  void addInputToOutputDelay(ElemDelay& destination, const ElemDelay& source, int outputIndex,
                             int inputIndex) override;
  // The delay from the pad to the output, starting at zero.
  void pathDelayValue(ElemDelay& destination, int outputIndex);
  // The delay from the input to the pad.
  void pathDelay(ElemDelay& destination, const ElemDelay& source, int inputIndex);

private:
  // The mapped IOB, or null.
  const SIob* mappedIob() const;
  // The mapped IOB, or for an unmapped site that of its partner's site; null for none.
  const SIob* optionSource() const;
  // The top tile, which holds the I/O bytes.
  Configurable& topBytes() const;
  PhConn* muxCreate(const PhCoord& coord) const;
  // Whether a signal through that input leaves the I/O block inverted.
  bool invertsThrough(int input) const;

  uint8_t enableInverted_ = 1;
  IobCoord coord_;
};

// Whether the die's record at a side resource's place names the I/O block that serves the
// pad there, and that I/O block's site (created when absent; a fatal report without one).
bool hasPadIob(const PhConn& resource);
PhIob* padIob(const PhConn& resource);

}  // namespace tw
