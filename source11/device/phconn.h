#pragma once
// PhConn: every physical resource of the device that has pins (a function unit, an I/O
// block, a pad, a global line, every kind of multiplexer). It holds its input connections
// (PhInput) and output connections (PhOutput), both created on first use, and the tile
// that created it (its site tile). A routed connection is an input attached to the output
// that drives it; a multiplexer passes the signal from its one input to its one output.
//
// Ownership: the site tile owns the resource; the resource owns its inputs and outputs and
// the coordinate embedded in it. An output's destination list does not own its inputs.
//
// The virtual operations are the one contract through which placement, routing, timing,
// drawing, the layout files and the configuration generator treat every resource alike.
// An operation that a class does not support is a fatal report.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <span>
#include <vector>

#include "device/config.h"
#include "foundation/box.h"
#include "foundation/ptrlist.h"
#include "foundation/side.h"
#include "foundation/thing.h"

namespace tw {

class AObject;
class DelayAccumulator;
class DrawManager;
class ElemDelay;
class Layout;
class Net;
class PhConn;
class PhCoord;
class PhInput;
class PhObject;
class PhOutput;
struct TransferContext;

// A rise and a fall delay, in nanoseconds, of the measurements taken into it: the router's
// timing of one connection fills it (count raised per measurement).
struct RiseFallPair {
  int32_t count = 0;
  float rise = 0.0f;
  float fall = 0.0f;
};

// The part an input and an output share: the resource they belong to.
class PhPin : public Thing {
public:
  PhConn* owner() const { return owner_; }

protected:
  explicit PhPin(PhConn* owner) : owner_(owner) {}

  PhConn* owner_;
};

class PhInput : public PhPin {
public:
  // Flag bits that the device model gives a meaning; the path search of the router sets
  // and tests others as masks.
  static constexpr uint16_t kSelected = 1;   // selected or highlighted in the editor
  static constexpr uint16_t kMarked = 8;     // marked by routing clean-up

  explicit PhInput(PhConn* owner);
  ~PhInput() override;

  // The owner's name for this input.
  String describe() const override;
  // One driver reference inside a connection record of a layout file (files/phread): the
  // driver it names is attached when the device's wiring lets it drive this input and the
  // input has no driver yet; a refused or malformed reference is reported and skipped.
  void readKeyword(int& status, const char* keyword, std::istream& in, Thing* context) override;
  // The record of a driven input is its driver's reference and ")"; no header.
  void writeHeader(int& status, std::ostream& out, int indent) override;
  void writeBody(int& status, std::ostream& out, int indent) override;
  // Agrees only when mode is 0 and the input has no driver; mode 2 clears the search mark
  // and refuses; other modes refuse.
  bool release(int mode) override;
  // Copies this input's connection into the target of a layout transfer.
  virtual void transfer(TransferContext& context);
  // Draws the connection that arrives at this input.
  virtual void drawConnection(DrawManager& dm);

  PhOutput* driver() const { return driver_; }
  bool isDriven() const { return driver_ != nullptr; }

  bool isSelected() const { return (flags_ & kSelected) != 0; }
  void select() { flags_ |= kSelected; }
  void deselect() { flags_ &= static_cast<uint16_t>(~kSelected); }
  bool isMarked() const { return (flags_ & kMarked) != 0; }
  void mark() { flags_ |= kMarked; }
  void unmark() { flags_ &= static_cast<uint16_t>(~kMarked); }
  // Non-zero when any bit of the mask is set among the low eight flag bits.
  uint8_t hasFlags(uint8_t mask) const { return static_cast<uint8_t>(flags_ & mask); }
  void setFlags(uint16_t mask) { flags_ |= mask; }
  void clearFlags(uint16_t mask) { flags_ &= static_cast<uint16_t>(~mask); }
  uint16_t flags() const { return flags_; }

  // The word stored with the attachment; 0 when the router attached the input.
  bool hasTag() const { return tag_ != 0; }
  uint32_t tag() const { return tag_; }

  // The router's maze search records on each input it visits the output it came from.
  // The mark holds only during the search that set it: a mark carries the search's stamp,
  // so ending a search (nextSearchStamp) clears every mark at once. The stamp is set only
  // while the mark records an output, so that testing a mark is one comparison.
  void setPropagationMark(PhOutput* from) {
    markFrom_ = from;
    markStamp_ = from != nullptr ? searchStamp_ : 0;
  }
  // The output recorded by the current search, or null.
  PhOutput* propagationMark() const { return markStamp_ == searchStamp_ ? markFrom_ : nullptr; }
  bool hasPropagationMark() const { return markStamp_ == searchStamp_; }
  void clearPropagationMark() {
    markFrom_ = nullptr;
    markStamp_ = 0;
  }
  // Ends the current search's marks on every input of the program.
  static void nextSearchStamp();
  // The maze search's summary of the owner (its kind and the parts of its coordinate that
  // the transmit rules read), filled by the router at the first offer and 0 until then. An
  // input keeps its owner and a resource its coordinate, so a summary never goes stale.
  uint32_t searchTraits() const { return searchTraits_; }
  void setSearchTraits(uint32_t traits) { searchTraits_ = traits; }
  // Beside the summary, the maze search keeps on a multiplexer's input the output the
  // multiplexer passes it on to (null until the search first expands through it, and again
  // when that output is deleted) and the multiplexer's cell, so that the commonest offers
  // read this input alone.
  PhOutput* searchOutput() const { return searchOutput_; }
  void setSearchOutput(PhOutput* output) { searchOutput_ = output; }
  Point searchPoint() const { return Point(searchX_, searchY_); }
  void setSearchPoint(const Point& p) {
    searchX_ = static_cast<int16_t>(p.x);
    searchY_ = static_cast<int16_t>(p.y);
  }
  // Whether the owner's outputs drive anything (PhConn::attachedLoads above 0), kept here by
  // every attachment so that the search need not read the owner or its output.
  bool ownerHasLoads() const { return ownerHasLoads_; }
  // For the input of a near or far multiplexer: false only when the partner multiplexer's
  // input is not driven (the multiplexers keep it at every attachment and whenever an input
  // is made), so that the search's wire check need not read the partner. Any other input
  // answers false. With it, the place of the partner's driver as wireSourceCode (device/
  // fnomux) sums it up: 0 when the partner is not driven or was not found.
  bool partnerMayBeDriven() const { return partnerMayBeDriven_; }
  uint16_t partnerDriverCode() const { return partnerDriverCode_; }
  void setPartnerDriver(bool mayBeDriven, uint16_t code) {
    partnerMayBeDriven_ = mayBeDriven;
    partnerDriverCode_ = code;
  }

  // Stores the tag and the driver and counts the input on the driver; answers the driver.
  // An input that is already attached is detached first, so that every driver's use count
  // stays the number of inputs attached to it.
  PhOutput* attach(uint32_t tag, PhOutput* driver);
  PhOutput* attachDriver(PhOutput* driver) { return attach(0, driver); }
  // Uncounts the input on its driver and clears the driver and the tag.
  void detach();
  // Uncounts the input on its driver and clears the driver; the tag stays. Answers the
  // former driver.
  PhOutput* detachDriver();

  // ---- tracing through multiplexers ----
  // The walk back to the real driver: the path receives this input and then the input of
  // every multiplexer passed, in that order. False for an undriven input, a chain that
  // ends at an undriven multiplexer input, and a chain that closes on itself.
  bool traceDriver(PtrList& path);
  // Whether the signal of the real driver arrives here inverted (false when there is no
  // real driver); the driver is answered too, null when there is none.
  bool inversionFromDriver(PhOutput*& driver);
  bool isInverted();
  // The netlist net this input carries: the mapped net at the real driver's pin, or for a
  // chain that nothing drives the net at the input of the first real sink it leads to.
  // Null for a register-access line, an unmapped pin and a closed chain.
  Net* logicalNet();
  // Whether the driver can drive this input directly: a global line always can; else the
  // input must be among the driver's destinations. An output multiplexer is also reached
  // through the far multiplexer of its cell: the far multiplexer's input is then attached
  // to the driver, and the driver becomes the far multiplexer's output. A destination list
  // computed by this call is dropped again when dropComputedList is set.
  bool reachFromDriver(PhOutput*& driver, bool dropComputedList);
  // Attaches this undriven input to the candidate when the wiring lets the candidate drive
  // it (reachFromDriver) and, with askPartner, its wire partner agrees. An output
  // multiplexer reached through its far multiplexer gets that one attached too, only when
  // it was free or driven by the candidate already. A refusal changes no connection.
  bool attachReachable(PhOutput* candidate, bool askPartner);
  // Whether this undriven input may be attached to the candidate: the near and far
  // multiplexers of a cell ask their partner, whose present driver must take the same
  // select bits; any other input may.
  bool partnerMuxAccepts(PhOutput* candidate);
  // The coordinate of the resource the signal comes from: that of the driver's owner's own
  // driver when the driver passes a driven input through (throughMux set), else that of
  // this input's owner.
  const PhCoord* sourceCoord(bool& throughMux);

  // ---- the router's maze search (router/transmit) ----
  // Offers the input to its owner: 3 for an input already marked or driven; an input the
  // owner does not expand through (near and far multiplexers aside) is marked as visited.
  int transmit(PhOutput* output, PhInput* target, Net* net, bool& expand);

  // ---- routing delay (timing/dlyconn) ----
  // The delay at this input's pin when the start delay is present at the output of its
  // real driver: every multiplexer on the way adds its own; the driver's and this input's
  // owner's delays are not included. The destination is cleared when no driver path exists.
  void routingDelay(ElemDelay& destination, const ElemDelay& start);
  // routingDelay from the pair's rise and fall, folded back into the pair (one more
  // measurement).
  void computeRiseFallDelay(RiseFallPair& pair);

private:
  static uint32_t searchStamp_;   // never 0: a cleared mark's stamp

  // What the maze search reads of every input it meets (driver, stamp of the mark, owner
  // summary, the multiplexer's output and cell) comes first. The input fills 64 bytes and
  // the object pool starts its blocks on a cache line, so each input is one line.
  PhOutput* driver_ = nullptr;
  uint32_t markStamp_ = 0;
  uint32_t searchTraits_ = 0;
  PhOutput* searchOutput_ = nullptr;
  int16_t searchX_ = 0;
  int16_t searchY_ = 0;
  uint32_t tag_ = 0;
  PhOutput* markFrom_ = nullptr;
  uint16_t flags_ = 0;
  bool ownerHasLoads_ = false;   // set by the owner (PhConn::noteLoadsOnInputs)
  bool partnerMayBeDriven_ = false;
  uint16_t partnerDriverCode_ = 0;

  friend class PhConn;
};

// A destination list while it is built: the inputs appended in wire order, held on the
// stack up to the length of any wire inside the die (the global lines and the chip-length
// wires go on in the heap). The output keeps a copy of exactly the finished length.
class DestinationBuilder {
public:
  DestinationBuilder() = default;
  DestinationBuilder(const DestinationBuilder&) = delete;
  DestinationBuilder& operator=(const DestinationBuilder&) = delete;

  void append(PhInput* input) {
    if (count_ == capacity_) grow();
    items_[count_++] = input;
  }
  int count() const { return count_; }
  bool isEmpty() const { return count_ == 0; }
  std::span<PhInput* const> items() const { return {items_, static_cast<std::size_t>(count_)}; }

private:
  void grow();

  static constexpr int kOnStack = 32;
  PhInput* onStack_[kOnStack];
  std::vector<PhInput*> heap_;
  PhInput** items_ = onStack_;
  int count_ = 0;
  int capacity_ = kOnStack;
};

class PhOutput : public PhPin {
public:
  explicit PhOutput(PhConn* owner) : PhPin(owner) {}
  ~PhOutput() override;

  // The owner's name for this output.
  String describe() const override;
  // Mode 2 answers false and changes nothing. Any other mode drops a computed destination
  // list; the answer is true for mode 0 when no input is attached (the owner may then
  // delete the output).
  bool release(int mode) override;

  // The number of inputs attached to this output.
  int useCount() const { return useCount_; }

  // The inputs this output can drive, in wire order, computed first when the list is not
  // (an empty list is computed again at each call). The view stays valid until the list is
  // dropped: computing other outputs' lists meanwhile moves nothing.
  std::span<PhInput* const> destinations() {
    if (destinationCount_ == 0) computeDestinations();
    return {entries_, static_cast<std::size_t>(destinationCount_)};
  }
  // Whether a list is computed; a list that came out empty reads as not computed.
  bool hasDestinationList() const { return destinationCount_ != 0; }
  // The computed list as it stands, never computing it: empty when there is none.
  std::span<PhInput* const> computedDestinations() const {
    return {entries_, static_cast<std::size_t>(destinationCount_)};
  }
  // Fills the destination list through the owner's destinations and counts the list on
  // the top tile (a list left empty is not counted). A computed list stays as it is.
  void computeDestinations();
  // The first destination downstream, through pass-through multiplexers, that is not on a
  // multiplexer; false when none.
  bool firstRealSink(PhConn*& owner, int& inputIndex);

  // The delay at this output while the delay tracer works on the layout; null otherwise.
  // The tracer makes, fills and deletes it: the output does not own it.
  ElemDelay* storedDelay() const { return storedDelay_; }
  void setStoredDelay(ElemDelay* delay) { storedDelay_ = delay; }

  // The maze search's summary of the owner, read at each output it takes from its queue
  // (0 until it first takes this one), and the point that goes with it. An output keeps
  // its owner and a resource its coordinate, so the summary never goes stale.
  uint32_t searchTraits() const { return searchTraits_; }
  Point searchPoint() const { return Point(searchX_, searchY_); }
  void setSearchTraits(uint32_t traits, const Point& p) {
    searchTraits_ = traits;
    searchX_ = static_cast<int16_t>(p.x);
    searchY_ = static_cast<int16_t>(p.y);
  }

private:
  friend class PhInput;
  friend void computeEdgeDestinationsNear(PhOutput& out, Side s, int q);
  // Keeps a copy of the built list as the output's computed list and counts it on the top
  // tile; an empty one is not kept.
  void storeDestinations(const DestinationBuilder& list);
  // Empties a computed destination list and uncounts it on the top tile.
  void dropDestinations();
  // Gives the entries back, without the count on the top tile.
  void freeDestinations();

  int useCount_ = 0;
  // The computed list: a counted array made once for the list (the count sits in the
  // padding after the use count), so that walking it reads contiguous entries.
  int32_t destinationCount_ = 0;
  PhInput** entries_ = nullptr;
  ElemDelay* storedDelay_ = nullptr;
  uint32_t searchTraits_ = 0;
  int16_t searchX_ = 0;
  int16_t searchY_ = 0;
};

class PhConn : public Thing, public Configurable {
public:
  // Arrays are made (and nulled) only for counts of two or more; a resource with one pin
  // of a kind keeps it in the resource itself.
  PhConn(int inputCount, int outputCount, AObject* siteTile);
  // Deletes every existing input and output, from the last index to the first.
  ~PhConn() override;
  PhConn(const PhConn&) = delete;
  PhConn& operator=(const PhConn&) = delete;

  static void* operator new(std::size_t size) { return allocObject(size); }
  static void operator delete(void* p, std::size_t size) { freeObject(p, size); }

  // ---- pins ----
  // The i-th pin if it exists, without creating it. A resource with a single slot answers
  // that slot whatever the index; one without pins of the kind answers false and null.
  bool peekInput(PhInput*& input, int i) const {
    if (inputSlots_ != 1) return peekInputSlot(input, i);
    input = inputs_.one;
    return input != nullptr;
  }
  bool peekOutput(PhOutput*& output, int i) const {
    if (outputSlots_ != 1) return peekOutputSlot(output, i);
    output = outputs_.one;
    return output != nullptr;
  }
  // The i-th pin, created on first use. An index outside the slots is a fatal report.
  PhInput* inputAt(int i) {
    return inputSlots_ == 1 && inputs_.one != nullptr ? inputs_.one : inputAtSlot(i);
  }
  PhOutput* outputAt(int i) {
    return outputSlots_ == 1 && outputs_.one != nullptr ? outputs_.one : outputAtSlot(i);
  }
  // Whether the pin is one of this resource's, with its index (-1 when not). The slots
  // are searched from the last index down.
  bool findInput(const PhInput* input, int& index) const;
  bool findOutput(const PhOutput* output, int& index) const;
  int inputIndex(const PhInput* input) const;
  int outputIndex(const PhOutput* output) const;
  // Forget the i-th pin: the slot becomes null, the object is not deleted.
  void clearInput(int i);
  void clearOutput(int i);
  int inputSlots() const { return inputSlots_; }
  int outputSlots() const { return outputSlots_; }
  // The inputs attached to any of this resource's outputs: the sum of their use counts,
  // kept here too so that the maze search learns whether a multiplexer's output drives
  // something without loading the output.
  int attachedLoads() const { return attachedLoads_; }
  // Told by an input of this resource when its driver changes, and when the input is made
  // (the near and far multiplexers keep their partner's input informed).
  virtual void inputDriverChanged(PhInput*) {}
  virtual void inputMade(PhInput*) {}

  AObject* siteTile() const { return siteTile_; }
  Layout* layout() const;

  // Kind predicates of the resource's coordinate.
  bool isOnPfu();
  bool isOnIob();
  bool isOnGlobal();
  bool isOnMux();

  // Adds the load of every destination of an output to a delay, when it has more than one;
  // with a filter, only of the destinations it accepts. A destination list computed here is
  // dropped again; one that was there before stays, so that a caller may be walking it.
  void addFanoutLoads(DelayAccumulator& delay, int outputIndex,
                      const std::function<bool(const PhInput&)>& accepts = nullptr);

  // Asks the site tile to delete the object at this resource's coordinate: this object.
  void removeFromSite();
  // The resource as a site; null for a multiplexer. The search's rules ask this for every
  // cell and I/O block they look at, where a dynamic_cast costs a type-name comparison.
  virtual PhObject* asObject() { return nullptr; }

  // ---- the contract of every resource ----
  // Gives up the connection objects that may go: each input and output from the last index
  // to the first is asked; with mode 0 those that agree are deleted. True when all agreed.
  bool release(int mode) override;
  // Takes over the settings of a resource of the same kind.
  virtual bool copyStateFrom(const PhConn& other) = 0;
  // Whether the signal from that driver leaves this resource inverted.
  virtual bool isInvertingFrom(PhOutput* driver);
  // The references to an input or output inside a layout-file connection record.
  virtual void writeInputRef(int& status, std::ostream& out, PhInput* input) = 0;
  virtual void writeOutputRef(int& status, std::ostream& out, PhOutput* output) = 0;
  virtual int inputCount() const = 0;   // logical inputs
  virtual int inputArraySize() const { return inputCount(); }
  virtual int outputCount() const = 0;
  virtual int outputArraySize() const { return outputCount(); }
  // The driver of the pass-through input.
  virtual bool inputDriver(PhOutput*& driver);
  virtual bool isUsed();
  // Fills the destination list of one of this resource's outputs.
  virtual void destinations(DestinationBuilder& list, PhOutput* output);
  // Appends the outputs that may drive one of this resource's inputs.
  virtual void sources(PtrList& list, PhInput* input);
  // Layout transfer: the resource's own settings, then its inputs' connections.
  virtual void transfer(TransferContext& context);
  virtual void transferConnections(TransferContext& context);
  // The resource's coordinate, owned by the resource.
  virtual PhCoord* coord() = 0;
  virtual const PhCoord* constCoord() const = 0;
  // Inverts the signal passed by the resource where it can.
  virtual bool invertOutput();
  // The select code that routes a driver through the resource; 255 and false by default.
  virtual bool selectCodeFor(uint8_t& code, PhOutput* driver);
  virtual void unsupportedOperation(int a, int b);
  // The select code for the current driver.
  virtual bool selectCode(uint8_t& code);
  // The class and code under which a driving connection is looked up in the select and
  // delay tables of the receiving resource.
  virtual int inClass(PhInput* connection);
  virtual int outClass(PhInput* connection, PhOutput* output);
  // Pin names: the name of the pin's index.
  virtual void inputNameOf(String& out, PhInput* input);
  virtual void inputName(String& out, int i);
  virtual void outputNameOf(String& out, PhOutput* output);
  virtual void outputName(String& out, int i);
  virtual bool inputIndexByName(const char* name, int& index) = 0;
  virtual bool outputIndexByName(const char* name, int& index) = 0;
  // Delay model (timing/): the defaults add no delay. The operations add into a
  // destination that the caller made and merge alternatives by their maximum; the source
  // is never changed.
  // The load that this input puts on the driving output.
  virtual void addInputLoad(DelayAccumulator& load, int inputIndex, PhOutput* from);
  // The pass-through pins of a multiplexer; false for the sites.
  virtual bool throughInputCreate(PhInput*& input, PhOutput* output);
  virtual bool throughInput(PhInput*& input, PhOutput* output);
  virtual bool throughOutputCreate(PhInput* input, PhOutput*& output);
  virtual bool throughOutput(PhInput* input, PhOutput*& output);
  // From an input to an output; the default is addDelay.
  virtual void addInputToOutputDelay(ElemDelay& destination, const ElemDelay& source,
                                     int outputIndex, int inputIndex);
  // The stored delay of the output receives the delay through this resource from every
  // input whose driver carries a stored delay.
  virtual void propagateOutputDelay(int outputIndex);
  // From the resource's input to its output; the default adds nothing.
  virtual void addDelay(ElemDelay& destination, const ElemDelay& source);
  // addDelay from the pair's rise and fall, folded back into the pair.
  virtual void addRiseFallDelay(RiseFallPair& pair);
  // What the wire from the driver adds on the way to that destination input; the default
  // passes the source on.
  virtual void addOutputToInputDelay(ElemDelay& destination, const ElemDelay& source,
                                     PhInput* input, PhOutput* driver);
  // The router's signal propagation through the resource: answers a route status and
  // whether the search may continue through it.
  virtual int transmit(PhOutput* output, PhInput* target, Net* net, bool& expand);
  // Drawing in a layout editor.
  virtual void draw(DrawManager& dm);
  virtual void drawInputs(DrawManager& dm);
  virtual void drawOutputTo(DrawManager& dm, PhOutput* output, PhInput* input);
  virtual Point outputPinPoint(PhOutput* output);
  virtual Point inputPinPoint(PhInput* input);

private:
  // peekInput and peekOutput of a resource without or with several pins of the kind.
  bool peekInputSlot(PhInput*& input, int i) const;
  bool peekOutputSlot(PhOutput*& output, int i) const;
  // inputAt and outputAt where the pin is to be made or the resource has several.
  PhInput* inputAtSlot(int i);
  PhOutput* outputAtSlot(int i);

  // One slot in the resource itself for counts below two, else an array.
  template <class Pin>
  union PinSlots {
    Pin* one;
    Pin** many;
  };
  template <class Pin>
  static Pin*& slot(PinSlots<Pin>& pins, int count, int i);

  friend class PhInput;   // counts attachedLoads_ with the outputs' use counts

  // Tells the inputs made so far whether the outputs drive anything.
  void noteLoadsOnInputs();

  PinSlots<PhInput> inputs_;
  PinSlots<PhOutput> outputs_;
  int16_t inputSlots_;
  int16_t outputSlots_;
  int32_t attachedLoads_ = 0;
  AObject* siteTile_;
};

// The steps that build the routing graph's lists: the resource at the coordinate is found
// through the tile, or made when missing with the tiles on the way, and its pin (made on
// first use) is appended at the tail.
void appendSource(PtrList& list, AObject& tile, const PhCoord& coord, int output = 0);
void appendDestination(DestinationBuilder& list, AObject& tile, const PhCoord& coord, int input = 0);

// Replaces the output's own list with the destinations of a constant line at the I/O-block
// positions q - 1 .. q + 1 of the side only: what the configuration generator needs to tie
// one I/O block to a constant. The list is counted on the top tile as a computed one.
void computeEdgeDestinationsNear(PhOutput& out, Side s, int q);

}  // namespace tw
