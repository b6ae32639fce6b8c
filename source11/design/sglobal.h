#pragma once
// GlobalBlock: a global-net block, the logical object that stands for one global signal
// inside a block. It absorbs the primitives the global line replaces (constants, clock
// buffers), drives every net the signal feeds, and for a signal that a device pin drives
// takes the driver's net on its one input pin. Its outputs are a list: output pin i is the
// i-th net driven.
//
// The block-file record, written whole by writeHeader:
//   (GLOBLOCK AUTO_SYM12 GLOBAL_CLK  (OUT CK) (IN CKPAD)
//    (PRIMREF B4))
// A block keeps its GLOBAL_NET blocks, which carry user nets across block boundaries, in a
// list of their own; those are not written as records.

#include "design/globsig.h"
#include "design/sobject.h"
#include "foundation/ptrlist.h"

namespace tw {

class NetSource;

class GlobalBlock : public SObject {
public:
  static constexpr int kGlobalNet = GlobalSignal::GLOBAL_NET;
  static constexpr int kNoSignal = GlobalSignal::NONE;

  GlobalBlock(Block* owner, GlobalSignal signal);
  // Gives the members back: their holder is cleared.
  ~GlobalBlock() override;

  // The record. Reading takes the block as its context; an unknown signal or a signal the
  // block already has, an unknown member and an output net driven from elsewhere are
  // reported and raise the status to 3.
  void readBegin(int& status, std::istream& in, Thing* context) override;
  void readKeyword(int& status, const char* keyword, std::istream& in, Thing* context) override;
  // Connects the pins unless an output net has another driver.
  void readEnd(int& status, Thing* context) override;
  void writeHeader(int& status, std::ostream& out, int indent) override;
  // The header holds the whole record.
  void writeBody(int& status, std::ostream& out, int indent) override;
  String describe() const override;   // the signal's long name

  int inputCount() const override { return 1; }
  bool isBufferType() const override { return true; }
  // Forget a net that is being taken off this object's pin: the input slot, or the output
  // list (the later outputs move down one pin, and their source endpoints with them).
  void clearInputNet(Net* net, int pin) override;
  void clearOutputNet(Net* net, int pin) override;
  int outputCount() const override { return outputs_.count(); }
  bool isSingleOutputKind() const override { return false; }
  // Appends the net; the pin index is not used.
  void setOutputNet(int pin, Net* net) override;
  Net* firstOutputNet() const override;
  // Null past the end.
  Net* outputNet(int pin) const override;
  // Appends the net unless the list holds it.
  void setFirstOutputNet(Net* net) override;
  // The members give up their own endpoints; every output net without a source gets this
  // object's pin as its source.
  void connectPins(Block* owner) override;
  // The reverse: this object stops driving its outputs and the members reconnect.
  void disconnectPins() override;
  bool isGlobalBlock() const override { return true; }
  TypedListIterator<Primitive> primitiveIterator() const override;
  bool hasPrimitives() const override { return true; }
  int sobjectType() const override { return 2; }
  virtual GlobalBlock* asGlobalBlock() { return this; }

  GlobalSignal signal() const { return signal_; }
  void setSignal(GlobalSignal signal) { signal_ = signal; }

  // Takes the primitive in: it becomes a member, its output net one of the outputs, and the
  // pins are connected. Always true.
  bool addMember(Primitive* primitive);
  bool hasMember(const Primitive* primitive) const;
  int memberCount() const { return members_.count(); }
  // The first output net for null; else the one after `after`; null at the end or when
  // `after` is not an output.
  Net* nextOutputNet(const Net* after) const;
  TypedListIterator<Net> outputNetIterator() const;

  // After a block is read: a driven input must come from a legal driver (an input buffer
  // that feeds only this object gets NODELAY; an input buffer loses an illegal MIDDELAY).
  // An illegal driver is reported in the context's name and raises the status to 3.
  void checkDriver(int& status, Thing* context);

  // The net is going away: it leaves the input slot and the output list, without touching
  // its endpoints.
  void dropNet(const Net* net);

private:
  // Output pin numbers follow the list: sources this object holds are renumbered after a
  // net leaves the list.
  void renumberSources();

  GlobalSignal signal_;
  PtrList members_;
  PtrList outputs_;
};

// The endpoint is a pin of a GLOBAL_NET block.
bool isGlobalNetTerminal(const NetSource* endpoint);

// The name of a global line's output in the device model: "GLOBAL Output".
const char* globalOutputName();

}  // namespace tw
