#pragma once
// SIob: a logical IOB, the mapped form of the IO buffers of one device pad. It absorbs the
// IBUF, OBUF, CBUF, PULLUP and PULLDOWN primitives of the pad (its members, which stay in
// the block's lists) and stands for them on the nets through its own pins:
//
//   pin  input      fed by                          output    drives
//   0    ENTOPADA   the OBUF's enable (or zero)     DELDATA   an IBUF's output (with delay)
//   1    DTOPADA    the OBUF's data                 DATA      an IBUF's output (NODELAY)
//   2    DFORPADB   a CBUF's input                  DTOPADB   a CBUF's output, data pin
//   3                                               ENTOPADB  a CBUF's output, enable pin
//
// Four input and six output slots exist; three inputs and four outputs are counted pins.
//
// The block-file record, written whole by writeHeader:
//   (IOB PIN_AOUT_B (ENTOPADA_B EN) (DTOPADA D) (DIO PADNET)
//    (PRIMREF OUT_B))

#include "design/sobject.h"
#include "foundation/ptrlist.h"

namespace tw {

class ElementType;

class SIob : public SObject {
public:
  explicit SIob(Block* owner);
  // Gives the members back: their holder is cleared.
  ~SIob() override;

  // The record. Reading takes the block as its context: pin names and DIO name nets of the
  // block (made when missing), PRIMREF a member; an output net driven from elsewhere is
  // reported and leaves the pins unconnected.
  void readKeyword(int& status, const char* keyword, std::istream& in, Thing* context) override;
  void readEnd(int& status, Thing* context) override;
  void writeHeader(int& status, std::ostream& out, int indent) override;
  // The header holds the whole record.
  void writeBody(int& status, std::ostream& out, int indent) override;
  String describe() const override;   // "IOB %s"

  int inputCount() const override { return 3; }
  int outputCount() const override { return 4; }
  // The members give up their own endpoints; the IOB's pins become sinks and sources of
  // their nets in their place.
  void connectPins(Block* owner) override;
  // The reverse: the IOB's endpoints go and the members reconnect.
  void disconnectPins() override;
  bool isSIob() const override { return true; }
  // The members' own constraints, then the IOB's.
  void collectConstraints(PtrList& list) const override;
  TypedListIterator<Primitive> primitiveIterator() const override;
  bool hasPrimitives() const override { return true; }
  // The site of this kind at a point of the grid (defined with the mapping sites).
  bool physicalCoord(const Point& point, PhCoord*& coord) const override;
  int sobjectType() const override { return 3; }
  virtual SIob* asIob() { return this; }

  // Absorbs one IO primitive: wires its nets to the IOB's pin slots (the endpoints change
  // with connectPins) and takes its name onto the IOB's. False, with both unchanged, when
  // its pin is taken (IBUF, OBUF conflicts are reported; CBUF refusals are silent).
  bool addPrimitive(Primitive* primitive);
  void appendMember(Primitive* primitive);
  bool hasMember(const Primitive* primitive) const;
  // The first member of that element type, or null.
  Primitive* findPrimitive(ElementType type) const;

  bool isSlow() const { return slow_; }
  void setSlow(bool slow) { slow_ = slow; }
  bool isEnableInverted() const { return enableInverted_; }
  void setEnableInverted(bool inverted) { enableInverted_ = inverted; }
  Net* padNet() const { return padNet_; }
  void setPadNet(Net* net) { padNet_ = net; }
  // Whichever pull element comes first among the members decides.
  bool hasPullup() const;
  bool hasPulldown() const;
  // No IBUF member carries MIDDELAY.
  bool lacksMidDelay() const;

  // An IOB whose enable input has no net is tied to the block's zero (made when missing):
  // an IOB with data to the pad becomes an output, one without an input (enable inverted);
  // both are reported. Then the output is slow unless a member, or the pad on the pad
  // net, carries FAST.
  void configureDirection(int& status, Block* block);

private:
  void reportConflict(const Primitive* member, const Primitive* offered) const;
  bool hasSinkPin(const Net* net, int pin) const;

  PtrList members_;
  Net* padNet_ = nullptr;
  bool enableInverted_ = false;
  bool slow_ = true;
};

// "ENTOPADA", "DTOPADA", "DFORPADB", "DFROMPAD" for pins 0..3.
const char* iobInputPinName(int pin);
// "DELDATA", "DATA", "DTOPADB", "ENTOPADB", "DTOPAD", "GSIG" for pins 0..5.
const char* iobOutputPinName(int pin);

}  // namespace tw
