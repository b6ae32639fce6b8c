#pragma once
// The global lines: GlobalCoord, the coordinate of the line of one global signal, and
// PhGlobal, the line itself, a site onto which the global-net blocks (GlobalBlock) of the
// signal are mapped, possibly through several instance references at once. A global line
// is the same line in every layout.
//
// Lines exist for the signals GLOBAL_ZERO..GLOBAL_REGWORD (0..9); GLOBAL_NET has none.

#include "device/phcoord.h"
#include "device/phobject.h"
#include "foundation/ptrlist.h"

namespace tw {

class GlobalCoord : public PhCoord {
public:
  GlobalCoord() : PhCoord(GlobalSignal::NONE, 0) {}
  explicit GlobalCoord(GlobalSignal signal) : PhCoord(signal.value(), 0) {}

  GlobalSignal globalSignal() const override { return GlobalSignal(a_); }
  bool isOffChip() const override { return a_ < 0 || a_ > GlobalSignal::GLOBAL_NET; }
  bool isSameKind(const PhCoord& other) const override { return other.isGlobal(); }
  bool equals(const PhCoord& other) const override;
  bool isGlobal() const override { return true; }
  std::ostream& writeFields(std::ostream& out) const override;   // the long name
  // A symbol read as a long name; a word that is none gives NONE. False unless a symbol
  // naming a signal follows.
  bool readFields(std::istream& in) override;
  std::ostream& writeTagged(std::ostream& out) const override;   // "GLOB GLOBAL_CLK"
  bool readTagged(std::istream& in) override { return readFields(in); }
  Point drawPoint() const override { return Point(0, 0); }   // whatever the signal
  CoordPtr translated(const Point& offset, bool asDriver, bool& ok) const override;
  CoordPtr relativeTo(const Point&) const override { return clone(); }
  CoordPtr clone() const override { return CoordPtr(new GlobalCoord(*this)); }
  // The line of the signal, sited on the top tile; a signal without a line (GLOBAL_NET,
  // NONE) is a fatal report.
  PhConn* makePhysical(AObject* tile) const override;
  String text() const override { return globalSignal().longName(); }
};

// Pins by signal:
//   GLOBAL_ZERO, GLOBAL_ONE           no input, one output
//   GLOBAL_G1, _G2, _CLK, _CLR        one input (from the GSIG output of the I/O block at
//                                     the signal's special pin); one output per member of
//                                     the signal's global-net block in the layout's block
//                                     when the line is made (at least one)
//   the register-access signals 6..9  no input, N outputs, one per position along a side
// None of them counts its input, and all but the register-access lines count one output.
class PhGlobal : public PhObject {
public:
  // Drawing in a layout editor (draw/phdraw.cpp).
  void drawInputs(DrawManager& dm) override;
  void drawOutputTo(DrawManager& dm, PhOutput* output, PhInput* input) override;
  // A signal outside 0..9 is a fatal report.
  PhGlobal(GlobalSignal signal, AObject* topTile);
  // The references are not deleted.
  ~PhGlobal() override;

  GlobalSignal globalSignal() const { return coord_.globalSignal(); }

  String describe() const override;   // the signal's long name
  // Never hit; both pin points are (0, 0), the line's drawing point (phpick.cpp).
  bool hitTest(const Point&) override { return false; }
  Point outputPinPoint(PhOutput* output) override;
  Point inputPinPoint(PhInput* input) override;
  bool copyStateFrom(const PhConn& other) override;
  int inputCount() const override;
  int inputArraySize() const override;
  int outputCount() const override;
  PhCoord* coord() override { return &coord_; }
  const PhCoord* constCoord() const override { return &coord_; }
  // The routing graph: the outputs that may drive an input, the inputs an output reaches.
  void sources(PtrList& list, PhInput* input) override;
  void destinations(DestinationBuilder& list, PhOutput* output) override;
  bool selectCode(uint8_t& code) override;   // a global line has none: fatal report
  // 0 for the signals 0..5, 2 for the register-access signals.
  int inClass(PhInput* connection) override;
  // The signal + 9 for 0..5; GLOBAL_RDEN 10, GLOBAL_WREN 11, GLOBAL_REGDATA 12,
  // GLOBAL_REGWORD 9.
  int outClass(PhInput* connection, PhOutput* output) override;
  void inputName(String& out, int i) override;    // "IN on GLOBAL_CLK"
  void outputName(String& out, int i) override;   // "GLOBAL Output on GLOBAL_CLK"
  bool inputIndexByName(const char* name, int& index) override;   // none
  // The last counted output: every output has the same name.
  bool outputIndexByName(const char* name, int& index) override;
  void writeInputRef(int& status, std::ostream& out, PhInput* input) override;
  void writeOutputRef(int& status, std::ostream& out, PhOutput* output) override;

  // The mapped object; otherwise the signal's global-net block of the layout's block,
  // found or made, becomes it.
  SObject* mappedObjectCreate() override;
  // Any number of global-net blocks can be mapped onto a line.
  bool isFree() const override { return true; }
  // Whether the mapped object came through a reference (map, not setMapped).
  bool hasInstanceRef() const override { return mappedThroughRef_; }
  bool isExemptSite() const override { return true; }
  // The first object mapped stays the mapped one; every reference is kept.
  void map(SObject* object, InstanceRef* ref) override;
  // Drops the reference; the mapped object goes with the last reference when it came
  // through one. Answers false.
  bool unmap(SObject* object, InstanceRef* ref) override;
  // The first reference, or null.
  InstanceRef* instanceRef() const override;
  bool setMapped(SObject* object) override;

  // A global line holds no configuration bits.
  void markUsed(bool) override {}
  // ---- delay model (timing/dlysite) --------------------------------------------------------------
  // The buffer of the line, named by the special pin that feeds it ("GCLKdly"); a line
  // without a pin passes its signal on unchanged.
  void addDelay(ElemDelay& destination, const ElemDelay& source) override;
  // The stored delay of output k from the line's input and from the I/O block of its pin.
  void propagateOutputDelay(int outputIndex) override;

private:
  GlobalCoord coord_;
  PtrList refs_;
  bool mappedThroughRef_ = false;
};

}  // namespace tw
