#pragma once
// The pads on the chip's perimeter: PadCoord, a side and a position along it. What a pad
// knows of its neighbourhood comes from the die's records: the record at a pad's place
// names the IOB that serves it, and the IOB's record names its pad.

#include "device/phcoord.h"
#include "device/phobject.h"

namespace tw {

class PadCoord : public SideCoord {
public:
  PadCoord() = default;
  PadCoord(Side side, int position) : SideCoord(side, position) {}

  // The grid point of the pad's IOB; a pad whose die record names no IOB is a fatal report.
  Point gridPoint() const override;
  bool isOffChip() const override;
  bool isSameKind(const PhCoord& other) const override { return other.isPad(); }
  bool equals(const PhCoord& other) const override;
  bool isPad() const override { return true; }
  std::ostream& writeTagged(std::ostream& out) const override;   // "PAD TOP 7"
  // Moves the pad through its IOB: the IOB moved along its side, then that IOB's pad. Not
  // ok (an unmoved copy) when either link is missing or the IOB cannot move.
  CoordPtr translated(const Point& offset, bool asDriver, bool& ok) const override;
  CoordPtr relativeTo(const Point& origin) const override;
  CoordPtr clone() const override { return CoordPtr(new PadCoord(*this)); }
  PhConn* makePhysical(AObject* tile) const override;
  String text() const override { return sideText(); }
};

// The site of one pad in a layout: one input (DTOPAD), one output (OUT). A pad has no
// configuration of its own: computing or writing it is a fatal report.
class PhPad : public PhObject {
public:
  // Drawing in a layout editor (draw/phdraw.cpp).
  void draw(DrawManager& dm) override;
  void drawInputs(DrawManager& dm) override;   // a fatal report
  void drawOutputTo(DrawManager& dm, PhOutput* output, PhInput* input) override;   // a fatal report
  PhPad(AObject* siteTile, Side side, int position)
      : PhObject(1, 1, siteTile), coord_(side, position) {}

  bool copyStateFrom(const PhConn&) override { return true; }
  // "(PADREF P_A BOTTOM 6)" when a pad is mapped (files/srlayout).
  void writeHeader(int& status, std::ostream& out, int indent) override;
  // A pad is never named as the input of a connection record.
  void writeInputRef(int&, std::ostream&, PhInput*) override {}
  void writeOutputRef(int& status, std::ostream& out, PhOutput* output) override;   // "(PADOUT TOP 7"
  int inputCount() const override { return 1; }
  int outputCount() const override { return 1; }
  PhCoord* coord() override { return &coord_; }
  const PhCoord* constCoord() const override { return &coord_; }
  // Hit only when the die names the I/O block that serves the pad (phpick.cpp).
  bool hitTest(const Point& point) override;
  // The routing graph: the outputs that may drive an input, the inputs an output reaches.
  void sources(PtrList& list, PhInput* input) override;
  void destinations(DestinationBuilder& list, PhOutput* output) override;
  bool selectCode(uint8_t& code) override;   // false: a pad selects nothing
  int inClass(PhInput*) override { return 1; }
  int outClass(PhInput*, PhOutput*) override { return 12; }
  void inputName(String& out, int i) override;    // "DTOPAD at TOP, 7"
  void outputName(String& out, int i) override;   // "OUT at TOP, 7"
  bool inputIndexByName(const char* name, int& index) override;
  bool outputIndexByName(const char* name, int& index) override;
  // The mapped logical pad; one with the next automatic name is made and mapped when none
  // is.
  SObject* mappedObjectCreate() override;

  // The pad reached by moving the pad's I/O block by the offset around the perimeter (the
  // I/O block's siteAfterOffset): its own side and position -1 past the end of a side;
  // nothing is written when the I/O block reached has no pad. A pad that no I/O block
  // serves is a fatal report.
  void siteAfterOffset(const Point& offset, Side& side, int& position) const;
  // Whether the package has a pin at the I/O block that serves the pad.
  bool packagePin() const;
  // The pad passes its signal on unchanged (timing/dlysite).
  void addDelay(ElemDelay& destination, const ElemDelay& source) override;

private:
  PadCoord coord_;
};

}  // namespace tw
