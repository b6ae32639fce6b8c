// The delay tracer: wiring the layout for a trace, the points named by text, reachability,
// ordering with the loop report, propagation, and the three commands' reports.

#include "timing/dlytrace.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <deque>
#include <iostream>
#include <memory>
#include <sstream>

#include "design/block.h"
#include "design/design.h"
#include "design/globsig.h"
#include "design/netobj.h"
#include "design/phlay.h"
#include "design/siob.h"
#include "design/sprim.h"
#include "device/die.h"
#include "device/hightile.h"
#include "device/phfu.h"
#include "device/phglob.h"
#include "device/phiob.h"
#include "device/phpad.h"
#include "device/specpin.h"
#include "files/phread.h"
#include "foundation/iterator.h"
#include "foundation/msgids.h"
#include "foundation/util.h"
#include "router/ednet.h"
#include "router/layacts.h"
#include "router/laysinks.h"
#include "router/routeopt.h"
#include "timing/dlyparam.h"
#include "timing/elemdly.h"

namespace tw {

namespace {

// Pending count given to the start outputs. It is so large that the decrements made while ordering
// cannot bring it to 0, which would queue a start a second time when a path leads back to it.
constexpr int kStartPending = INT_MAX;

void info(int id, const MsgArg& a1 = {}, const MsgArg& a2 = {}) {
  reportMessage(Severity::Info, MessageModule::Timing, String("Tracer"), id, a1, a2);
}

// The default layout of the design's top block; null without a design or top block.
LayoutBlock* topLayoutBlock(Design* design) {
  if (design == nullptr || design->topBlock() == nullptr) return nullptr;
  return static_cast<LayoutBlock*>(design->topBlock());
}

// Every site the iterator yields, in its order.
template <class Site, class Fn>
void forEachSite(std::unique_ptr<Iterator> it, Fn fn) {
  // The iterator is owned here and freed on return. The cast is unchecked, so Site must be the
  // type the iterator yields.
  for (Thing* t = it->first(); t != nullptr; t = it->next()) fn(static_cast<Site*>(t));
}

// Creates the pad site at the IOB's side and position if needed; detach() uses siteAt() instead,
// so that undoing the wiring makes no new pads.
PhPad* padOf(HighTile* top, PhIob* iob) {
  return static_cast<PhPad*>(top->siteCreate(PadCoord(iob->side(), iob->position())));
}

// Null and objects other than an IOB answer false, which lets wireForTracing() pass the null
// object of an IOB that merely feeds a global line.
bool holdsPrimitive(SObject* object, int type) {
  return object != nullptr && object->isSIob() &&
         static_cast<SIob*>(object)->findPrimitive(ElementType(type)) != nullptr;
}

// The side letter and position of a pad text ("T12", "b"), the position below the die's
// cells per side.
bool parsePadPlace(const std::string& text, Side& side, int& position) {
  // "T12" gives TOP and 12, and "b" alone gives BOTTOM and 0. The side is assigned before the
  // digits are checked, so it may be changed even when the result is false.
  if (text.empty()) return false;
  switch (std::toupper(static_cast<unsigned char>(text[0]))) {
    case 'B': case 'S': side = Side::BOTTOM; break;
    case 'T': case 'N': side = Side::TOP; break;
    case 'L': case 'W': side = Side::LEFT; break;
    case 'R': case 'E': side = Side::RIGHT; break;
    default: return false;
  }
  long value = 0;
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    value = value * 10 + (text[i] - '0');
    // Testing the bound at each digit refuses a long number before value can overflow.
    if (value >= Die::cellsPerSide()) return false;
  }
  if (value >= Die::cellsPerSide()) return false;
  position = static_cast<int>(value);
  return true;
}

// What a point text names.
struct TracePoint {
  Net* net = nullptr;
  PhPad* pad = nullptr;
  PhOutput* output = nullptr;   // the coordinate form
  PhInput* input = nullptr;
  bool coordinate = false;
};

// Resolves the text on the layout: a net, else a pad, else a device coordinate with an
// optional pin word. False when it names nothing.
bool resolvePoint(Layout* layout, const String& text, TracePoint& point) {
  std::string whole = text.str();
  std::string head, tail = whole;
  // Splits at the first blank: "NET Clk" gives head "net" and tail "Clk", whose case is kept.
  // Without a blank the head stays empty and the whole text is tried as a name.
  std::size_t blank = whole.find(' ');
  if (blank != std::string::npos) {
    head = whole.substr(0, blank);
    tail = whole.substr(blank + 1);
    for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  HighTile* top = layout->topTile();
  if (head.empty() || head == "net") {
    // Nets come first, so a net named "T12" hides the pad at that place. Special pin names are
    // tried next, and the side letter with a position last.
    point.net = layout->block()->findNet(String(tail.c_str()));
    if (point.net != nullptr) return true;
    Side side = Side::NONE;
    int position = 0;
    SpecialPin pin = SpecialPin::fromName(tail.c_str());
    if (pin.isValid()) {
      side = pin.dieSide();
      position = pin.diePosition();
    } else if (!parsePadPlace(tail, side, position)) {
      // A failed parse can leave a side behind: "bus" sets BOTTOM from its first letter and then
      // fails on "u". Without this reset it would resolve to a pad at position 0.
      side = Side::NONE;
    }
    if (side != Side::NONE) {
      point.pad = static_cast<PhPad*>(top->siteCreate(PadCoord(side, position)));
      return point.pad != nullptr;
    }
  }
  // Reads the whole text again, since a coordinate may itself contain a blank. The same stream
  // then yields the pin word that follows the coordinate.
  std::istringstream in(whole);
  PhCoord* read = nullptr;
  if (!readCoordinate(in, read) || read == nullptr) {
    // The reader may have stored an object even though it reported failure; deleting null does
    // nothing.
    delete read;
    return false;
  }
  std::unique_ptr<PhCoord> coord(read);
  // The coordinate is checked before the lookup, so one outside the device ends as an unresolved
  // point.
  PhConn* object = top->isValidCoord(*coord) ? top->objectAt(*coord) : nullptr;
  if (object == nullptr) return false;
  point.coordinate = true;
  std::string word;
  if (!(in >> word)) {
    // A coordinate without a pin word means the object's first output, both as a start and as an
    // end.
    point.output = object->outputAt(0);
    return true;
  }
  int index = -1;
  // Output names are tried before input names, so a word known to both means the output. The index
  // is checked against the slot count before it is used.
  if (object->outputIndexByName(word.c_str(), index) && index >= 0 && index < object->outputSlots()) {
    point.output = object->outputAt(index);
  } else if (object->inputIndexByName(word.c_str(), index) && index >= 0 &&
             index < object->inputSlots()) {
    point.input = object->inputAt(index);
  } else {
    // Only when the object knows no such pin name do "out" and "in", in either case, stand for
    // slot 0.
    std::string lower = word;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "out" && object->outputSlots() > 0) point.output = object->outputAt(0);
    else if (lower == "in" && object->inputSlots() > 0) point.input = object->inputAt(0);
    else return false;
  }
  return true;
}

// The physical pins of the layout's connections on the net.
template <class Fn>
void forEachNetPin(Layout* layout, const Net* net, Fn fn) {
  // Walks all connections of the layout on each call and filters by net, so its cost grows with
  // the layout and not with the net.
  LayoutSinkIterator sinks(layout);
  for (RouteSink* sink = sinks.first(); sink != nullptr; sink = sinks.next()) {
    if (sink->net() != net) continue;
    RouteSinkIterator pins(sink);
    for (PhInput* pin = pins.first(); pin != nullptr; pin = pins.next()) fn(pin);
  }
}

// The real driver at the end of the input's chain through multiplexers; null when the
// input has no chain.
PhOutput* chainDriver(PhInput* input) {
  PtrList chain;
  if (!input->traceDriver(chain) || chain.isEmpty()) return nullptr;
  // The last input in the chain is the one fed by the real driver. resolveAndRead() takes a null
  // result to mean that the pin itself must serve as the start or end point.
  return static_cast<PhInput*>(chain.tailNode()->item)->driver();
}

// The site inputs of a logical-object pin endpoint on the net: the covered pins of a placed
// object, or the pad-side input of the IOB holding an unplaced IO buffer.
template <class Fn>
void endpointSiteInputs(Layout* layout, const Net* net, NetSink* endpoint, Fn fn) {
  // fn is not called when the endpoint has no usable site, so callers recognise that case by their
  // list staying empty.
  SObject* object = endpoint->sobject();
  if (object == nullptr) return;
  PhObject* site = nullptr;
  if (layout->findPlacement(object, site) && site != nullptr) {
    NetSinkPinIterator pins(endpoint);
    // The endpoint may cover several pins, and each one within the site's input slots is passed
    // on.
    for (int p = pins.first(); pins.contains(p); p = pins.next())
      if (p >= 0 && p < site->inputSlots()) fn(site->inputAt(p));
    return;
  }
  Primitive* primitive = endpoint->primitive();
  // An unplaced primitive counts only through pin 0, and only if that pin is on this net.
  if (primitive == nullptr || endpoint->pin() != 0 || primitive->inputNet(0) != net) return;
  ElementType type = primitive->elementType();
  bool ibuf = type == ElementType::IBUF;
  if (!ibuf && type != ElementType::OBUF) return;
  SObject* holder = primitive->holder();
  if (holder == nullptr || !holder->isSIob()) return;
  PhObject* iobSite = nullptr;
  if (!layout->findPlacement(holder, iobSite) || iobSite == nullptr || !iobSite->isOnIob()) return;
  // An IBUF is entered at DFROMPAD, an OBUF at DTOPADA.
  fn(iobSite->inputAt(ibuf ? PhIob::DFROMPAD : PhIob::DTOPADA));
}

// False for a null output, for one the trace did not register, and for one whose stored delay has
// no valid pair.
bool carriesValidDelay(const PhOutput* output) {
  return output != nullptr && output->storedDelay() != nullptr && output->storedDelay()->anyValid();
}

}  // namespace

// ---- reachability ----------------------------------------------------------------------------

bool inputLeadsToOutput(PhInput* input, int outputIndex) {
  // Decides which input-to-output steps exist inside a block. Registration, the pending counts and
  // the ordering in propagate() all ask it, so they must keep using the same answer or the counts
  // no longer match the decrements.
  PhConn* owner = input->owner();
  int in = owner->inputIndex(input);
  if (owner->isOnPfu()) {
    // With the register on the output, a trace continues from the clock and clear alone; a path
    // arriving at a data input ends there.
    if (static_cast<PhFu*>(owner)->registerOnOutput()) return in == PhFu::CLK || in == PhFu::CLR;
    // The range test relies on X1 to X3 being consecutive.
    return in >= PhFu::X1 && in <= PhFu::X3;
  }
  if (owner->isOnIob()) {
    switch (in) {
      case PhIob::ENTOPADA:
      case PhIob::DTOPADA: return outputIndex == PhIob::DTOPAD;
      case PhIob::DFORPADB: return outputIndex == PhIob::GSIG;
      case PhIob::DFROMPAD: {
        // The pad signal reaches the two data outputs in any case, but reaches GSIG only while
        // DFORPADB has no driver; a driven DFORPADB takes over that output.
        if (outputIndex == PhIob::DELDATA || outputIndex == PhIob::DATA) return true;
        if (outputIndex != PhIob::GSIG) return false;
        PhInput* padB = nullptr;
        return !(owner->peekInput(padB, PhIob::DFORPADB) && padB != nullptr && padB->isDriven());
      }
      // An IOB input not listed above stops the program, so a new one that a trace can reach needs
      // its own case.
      default: TW_FATAL();
    }
  }
  // In the other kinds of block each input is taken to lead to each output.
  return true;
}

// ---- the tracer --------------------------------------------------------------------------------

DelayTracer& DelayTracer::instance() {
  static DelayTracer tracer;
  return tracer;
}

void DelayTracer::forget(const Layout* layout) {
  // The null test matters because an idle tracer has a null layout_, which would otherwise match.
  // Only the tracer's own fields are cleared here; undoing the wiring is the work of detach().
  if (layout == nullptr || layout != layout_) return;
  layout_ = nullptr;
  layoutName_ = String();
  blockName_ = String();
}

bool DelayTracer::attach(Layout* layout) {
  if (layout == nullptr) return false;
  // The names are compared along with the pointer, so a layout that has the same address but
  // another name is prepared and wired anew.
  if (layout == layout_ && layout->name() == layoutName_ &&
      layout->block()->name() == blockName_)
    return true;
  // Must come while layout_ still names the earlier layout. It also leaves layout_ null, so after
  // a failed completeness test below the next attach() starts afresh.
  detach();
  prepareLayout(layout);
  if (!isLayoutComplete(layout)) return false;
  // Set before wireForTracing(), which takes the layout from this field.
  layout_ = layout;
  layoutName_ = layout->name();
  blockName_ = layout->block()->name();
  layout->topTile()->computeConfig();
  wireForTracing();
  return true;
}

// Global lines whose pins have a special pin take the pin's I/O block as driver; each I/O
// block's pad is tied to it in the direction of its buffer. Only sites that hold an IOB, or
// that feed a global line, take part. The wiring is between sites alone: a trace is a query,
// and a logical pad or IOB made here would be saved with the user's block.
void DelayTracer::wireForTracing() {
  HighTile* top = layout_->topTile();
  forEachSite<PhGlobal>(top->newGlobalIterator(), [top](PhGlobal* line) {
    PhOutput* out = nullptr;
    SpecialPin pin;
    // Lines with no output or an unused one are passed over, so no I/O block is created for them.
    if (!line->peekOutput(out, 0) || out == nullptr || out->useCount() <= 0) return;
    if (!line->globalSignal().toSpecialPin(pin)) return;
    auto* iob = static_cast<PhIob*>(top->siteCreate(IobCoord(pin.dieSide(), pin.diePosition())));
    // Asking for the GSIG output here is what the second pass relies on to recognise an IOB that
    // feeds a line, so the two passes cannot be swapped.
    if (iob != nullptr) line->inputAt(0)->attachDriver(iob->outputAt(PhIob::GSIG));
  });
  forEachSite<PhIob>(top->newIobIterator(), [top](PhIob* iob) {
    SObject* object = nullptr;
    PhOutput* gsig = nullptr;
    bool feedsLine = iob->peekOutput(gsig, PhIob::GSIG) && gsig != nullptr;
    // Makes sure that a failed lookup counts as no object.
    if (!iob->mappedObject(object)) object = nullptr;
    if (object == nullptr && !feedsLine) return;
    PhPad* pad = padOf(top, iob);
    // The two ties are independent: an IOB holding both an IBUF and an OBUF has its pad tied in
    // both directions.
    if (holdsPrimitive(object, ElementType::IBUF) || feedsLine)
      iob->inputAt(PhIob::DFROMPAD)->attachDriver(pad->outputAt(0));
    if (holdsPrimitive(object, ElementType::OBUF))
      pad->inputAt(0)->attachDriver(iob->outputAt(PhIob::DTOPAD));
  });
}

void DelayTracer::detach() {
  if (layout_ == nullptr) return;
  HighTile* top = layout_->topTile();
  forEachSite<PhIob>(top->newIobIterator(), [top](PhIob* iob) {
    // Looks the pad up without creating it; where there is no pad there is no tie to undo.
    PhObject* found = top->siteAt(PadCoord(iob->side(), iob->position()));
    if (found == nullptr) return;
    auto* pad = static_cast<PhPad*>(found);
    PhInput* in = nullptr;
    PhOutput* padOut = nullptr;
    // Detaches only if the driver is this very pad's output, so an input driven from elsewhere
    // keeps its driver. The other direction is tested in the same way.
    if (iob->peekInput(in, PhIob::DFROMPAD) && in != nullptr && pad->peekOutput(padOut, 0) &&
        in->driver() == padOut && padOut != nullptr)
      in->detachDriver();
    PhOutput* toPad = nullptr;
    if (pad->peekInput(in, 0) && in != nullptr && iob->peekOutput(toPad, PhIob::DTOPAD) &&
        toPad != nullptr && in->driver() == toPad)
      in->detachDriver();
  });
  // Comes last because it sets layout_ to null.
  forget(layout_);
}

void DelayTracer::registerOutput(PhOutput* output) {
  // A stored delay doubles as the mark of a registered output. This keeps each output in the list
  // once and lets the search in propagate() end even when the logic has loops.
  if (output == nullptr || output->storedDelay() != nullptr) return;
  output->setStoredDelay(new ElemDelay());
  registered_.push_back(output);
  // made_ keeps all outputs that were given a delay, because propagate() later replaces
  // registered_ with a list that can lack some of them. release() frees the delays through made_.
  made_.push_back(output);
}

// Registers the existing outputs of the input's block that the input leads to; the rest of the
// block stays out of the trace.
void DelayTracer::registerBehind(PhInput* input) {
  PhConn* owner = input->owner();
  for (int k = owner->outputSlots() - 1; k >= 0; --k) {
    PhOutput* output = nullptr;
    if (owner->peekOutput(output, k) && output != nullptr && inputLeadsToOutput(input, k))
      registerOutput(output);
  }
}

const std::vector<PhInput*>& DelayTracer::drivenInputs(PhOutput* output) {
  auto found = driven_.find(output);
  if (found != driven_.end()) return found->second;
  // The entry is made before it is filled, so an output that drives nothing is remembered as an
  // empty list and not searched again. The lists hold until release(), so the wiring must not
  // change during a trace.
  std::vector<PhInput*>& inputs = driven_[output];
  for (PhInput* input : output->destinations())
    if (input->driver() == output) inputs.push_back(input);
  return inputs;
}

// Works in four stages: give the starts their delays, register everything reachable, order it so
// that drivers come first, then compute the delays in that order. Expects registered_ to hold just
// the start outputs found by the caller.
void DelayTracer::propagate(const std::vector<PhInput*>& starts) {
  // Start outputs begin at zero delay without inversion, so results are measured from them.
  for (PhOutput* output : registered_) output->storedDelay()->setZeroNonInverting();
  ElemDelay zero;
  zero.setZeroNonInverting();
  for (auto i = starts.rbegin(); i != starts.rend(); ++i) {
    PhInput* input = *i;
    registerBehind(input);
    PhConn* owner = input->owner();
    int in = owner->inputIndex(input);
    ElemDelay t;
    // A start pin with a driver is charged the delay of the wire from that driver; one without a
    // driver starts at zero.
    if (input->isDriven()) {
      PhOutput* driver = input->driver();
      driver->owner()->addOutputToInputDelay(t, zero, input, driver);
    } else {
      t = zero;
    }
    for (int k = owner->outputSlots() - 1; k >= 0; --k) {
      PhOutput* output = nullptr;
      if (owner->peekOutput(output, k) && output != nullptr && inputLeadsToOutput(input, k) &&
          output->storedDelay() != nullptr)
        owner->addInputToOutputDelay(*output->storedDelay(), t, k, in);
    }
  }
  // Everything registered so far is a start. Starts stay at the front of the list through the
  // ordering below, which lets the last loop skip them by this count.
  const std::size_t startCount = registered_.size();
  // The list grows while it is walked, so it is indexed; an iterator could be invalidated when the
  // vector reallocates.
  for (std::size_t n = 0; n < registered_.size(); ++n) {
    for (PhInput* input : drivenInputs(registered_[n])) {
      reached_.insert(input);
      registerBehind(input);
    }
  }

  // Ordering: each output after every registered output that feeds it.
  std::unordered_map<const PhOutput*, int> index;
  // Positions before ordering, used in the loop report to number outputs and their drivers.
  for (std::size_t n = 0; n < registered_.size(); ++n) index[registered_[n]] = static_cast<int>(n);
  std::deque<PhOutput*> ready;
  for (std::size_t n = 0; n < registered_.size(); ++n) {
    PhOutput* output = registered_[n];
    if (n < startCount) {
      output->storedDelay()->setPending(kStartPending);
      ready.push_back(output);
      continue;
    }
    PhConn* owner = output->owner();
    int k = owner->outputIndex(output);
    // Counts the inputs this output still waits for. With X1 and X2 reached by the trace and X3
    // driven from outside it, the count is 2.
    int pending = 0;
    for (int i = 0; i < owner->inputSlots(); ++i) {
      PhInput* input = nullptr;
      if (!owner->peekInput(input, i) || input == nullptr || !input->isDriven()) continue;
      if (input->driver()->storedDelay() != nullptr && reached_.count(input) != 0 &&
          inputLeadsToOutput(input, k))
        ++pending;
    }
    output->storedDelay()->setPending(pending);
  }
  std::vector<PhOutput*> ordered;
  ordered.reserve(registered_.size());
  // An output enters the queue when its last awaited input has been served, so it is placed after
  // all its registered drivers.
  while (!ready.empty()) {
    PhOutput* output = ready.front();
    ready.pop_front();
    ordered.push_back(output);
    for (PhInput* input : drivenInputs(output)) {
      PhConn* owner = input->owner();
      for (int k = owner->outputSlots() - 1; k >= 0; --k) {
        PhOutput* behind = nullptr;
        if (!owner->peekOutput(behind, k) || behind == nullptr || behind->storedDelay() == nullptr ||
            !inputLeadsToOutput(input, k))
          continue;
        ElemDelay& d = *behind->storedDelay();
        // One decrement for each input and output pair, matching the count made above. With a
        // count of 2, the first driver leaves 1 and the second queues the output.
        d.setPending(d.pending() - 1);
        if (d.pending() == 0) ready.push_back(behind);
      }
    }
  }
  // Outputs missing from the order never got down to 0: they lie on a loop or behind one.
  if (ordered.size() < registered_.size()) {
    std::cout << "\nCombinational loop:\n";
    char number[16];
    // Counting down with the test before the decrement keeps the unsigned index from wrapping.
    for (std::size_t n = registered_.size(); n-- > 0;) {
      PhOutput* output = registered_[n];
      int pending = output->storedDelay()->pending();
      if (pending < 1 || pending >= kStartPending) continue;
      std::snprintf(number, sizeof number, "%3d", static_cast<int>(n));
      std::cout << number << "  " << output->describe() << ": ";
      PhConn* owner = output->owner();
      for (int i = 0; i < owner->inputSlots(); ++i) {
        PhInput* input = nullptr;
        if (!owner->peekInput(input, i) || input == nullptr || !input->isDriven()) continue;
        auto j = index.find(input->driver());
        // Drivers outside the trace have no number and are left out of the line.
        if (j == index.end()) continue;
        std::snprintf(number, sizeof number, "%3d", j->second);
        std::cout << number << ":" << input->driver()->describe() << "  ";
      }
      std::cout << "\n";
    }
    std::cout << std::endl;
  }
  // Outputs that a loop kept out of the order leave the list here and get no propagated delay;
  // made_ still holds them for release().
  registered_ = std::move(ordered);

  // Each output is computed from drivers whose delays are already final, which is what the
  // ordering was for.
  for (std::size_t n = startCount; n < registered_.size(); ++n) {
    PhOutput* output = registered_[n];
    PhConn* owner = output->owner();
    int k = owner->outputIndex(output);
    owner->propagateOutputDelay(k);
    if (!output->storedDelay()->anyValid()) owner->propagateOutputDelay(k);
  }
}

bool DelayTracer::readResult(const std::vector<PhOutput*>& endOutputs,
                             const std::vector<PhInput*>& endInputs, float result[4]) {
  // -1 marks a pair with no delay, so any real delay replaces it when the maximum is taken.
  for (int p = 0; p < ElemDelay::kPairs; ++p) result[p] = -1.0f;
  bool any = false;
  // The delay at an input from its driver's stored delay; whether a pair was valid.
  auto atInput = [&result](PhInput* input) {
    PhOutput* driver = input->driver();
    if (!carriesValidDelay(driver)) return false;
    ElemDelay t;
    // Adds the wire from the driver to this input, so an end input is measured at the pin and not
    // at the driver's output.
    driver->owner()->addOutputToInputDelay(t, *driver->storedDelay(), input, driver);
    return t.maxInto(result);
  };
  // Every end input is read, even after one has given a delay, because the result is the largest
  // value for each pair.
  for (PhInput* input : endInputs)
    if (input != nullptr && atInput(input)) any = true;
  for (PhOutput* output : endOutputs) {
    if (output == nullptr || output->storedDelay() == nullptr) continue;
    bool through = false;
    // An end output is measured at the inputs it drives, wires included. Its own delay is used
    // only if none of them gives a valid pair.
    for (PhInput* input : drivenInputs(output))
      if (atInput(input)) through = true;
    if (!through && output->storedDelay()->anyValid()) through = output->storedDelay()->maxInto(result);
    any = any || through;
  }
  return any;
}

// Must run after each trace: a delay left on an output would make registerOutput() skip it in the
// next one.
void DelayTracer::release() {
  for (PhOutput* output : made_) {
    delete output->storedDelay();
    output->setStoredDelay(nullptr);
    output->release(1);
  }
  made_.clear();
  registered_.clear();
  driven_.clear();
  reached_.clear();
}

// ---- the commands ------------------------------------------------------------------------------

int DelayTracer::trace(Design* design, const String& from, const String& to) {
  int result = kTraceDone;
  float delays[ElemDelay::kPairs] = {-1.0f, -1.0f, -1.0f, -1.0f};
  LayoutBlock* block = topLayoutBlock(design);
  if (block == nullptr) {
    result = kTraceNoDesign;
  } else if (!attach(block->findOrCreateLayout(String()))) {
    result = kTraceNotLaidOut;
  } else {
    result = resolveAndRead(from, to, delays);
    // Called whatever the outcome, since a trace that fails on its end point has already
    // registered outputs. The wiring stays, so another trace on the same layout need not attach
    // again.
    release();
  }
  switch (result) {
    case kTraceDone: {
      static const int kOrder[] = {3, 2, 1, 0};
      for (int p : kOrder) {
        // Pairs without a delay (-1) and pairs of exactly 0 are not printed, so a successful trace
        // can end without any line.
        if (!(delays[p] > 0.0f)) continue;
        info(kMsgText, String::format("%4s %4s %s %6.2f", from.c_str(), to.c_str(),
                                      edgePairName(p), static_cast<double>(delays[p])));
      }
      break;
    }
    case kTraceNoDesign: info(kMsgNoDesignLoaded); break;
    case kTraceNotLaidOut: info(kMsgBlockNotLaidOut); break;
    case kTraceNoStart: info(kMsgStartNetNotFound, from); break;
    case kTraceNoEnd: info(kMsgEndNetNotFound, to); break;
    default: info(kMsgNoPath, from, to); break;
  }
  return result;
}

int DelayTracer::resolveAndRead(const String& from, const String& to, float delays[4]) {
  Layout* layout = layout_;
  HighTile* top = layout->topTile();

  // The start points.
  std::vector<PhInput*> starts;
  TracePoint start;
  if (!resolvePoint(layout, from, start)) return kTraceNoStart;
  if (start.net != nullptr) {
    Net* net = start.net;
    PhOutput* source = nullptr;
    // A net with a physical source starts at that output. Otherwise the starts are gathered from
    // the net's endpoints.
    if (net->source() != nullptr && netPhysicalSource(layout, net, source) && source != nullptr) {
      registerOutput(source);
    } else {
      TypedListIterator<NetSink> sinks = net->sinkIterator();
      for (NetSink* endpoint = sinks.first(); endpoint != nullptr; endpoint = sinks.next()) {
        if (endpoint->kind() == kConnectionEndpoint) {
          forEachNetPin(layout, net, [this, &starts](PhInput* pin) {
            // A pin reached through multiplexers starts at the real driver, which several pins may
            // share; registerOutput() takes it once. A pin without a chain is itself the start.
            PhOutput* driver = chainDriver(pin);
            if (driver != nullptr) registerOutput(driver);
            else starts.push_back(pin);
          });
        } else if (endpoint->kind() == kPinEndpoint) {
          endpointSiteInputs(layout, net, endpoint,
                             [&starts](PhInput* input) { starts.push_back(input); });
        }
      }
    }
  } else if (start.pad != nullptr) {
    registerOutput(start.pad->outputAt(0));
  } else if (start.output != nullptr) {
    registerOutput(start.output);
  } else if (start.input != nullptr) {
    starts.push_back(start.input);
  }
  // Start outputs went straight into registered_, which trace() leaves empty after each run, so
  // both lists are empty only if the text led to no site.
  if (registered_.empty() && starts.empty()) return kTraceNoStart;
  // Done before the end is resolved, because the choice of end points below may ask which drivers
  // have received a delay.
  propagate(starts);

  // The end points.
  std::vector<PhOutput*> endOutputs;
  std::vector<PhInput*> endInputs;
  TracePoint end;
  if (!resolvePoint(layout, to, end)) return kTraceNoEnd;
  if (end.net != nullptr) {
    Net* net = end.net;
    TypedListIterator<NetSink> sinks = net->sinkIterator();
    for (NetSink* endpoint = sinks.first(); endpoint != nullptr; endpoint = sinks.next()) {
      if (endpoint->kind() == kPinEndpoint) {
        endpointSiteInputs(layout, net, endpoint,
                           [&endInputs](PhInput* input) { endInputs.push_back(input); });
      } else if (endpoint->kind() == kConnectionEndpoint) {
        forEachNetPin(layout, net, [&endInputs](PhInput* pin) {
          // Pins that do have a driver chain are not collected here; the net is then read at its
          // source further down.
          if (chainDriver(pin) == nullptr) endInputs.push_back(pin);
        });
      }
    }
    PhOutput* source = nullptr;
    bool sourced = net->source() != nullptr && netPhysicalSource(layout, net, source) && source != nullptr;
    // Pins take precedence. Without them the net's source is the end, and for a net without a
    // source the OBUF output of the IOB whose pad is on the net.
    if (endInputs.empty()) {
      if (sourced) {
        endOutputs.push_back(source);
      } else {
        forEachSite<PhIob>(top->newIobIterator(), [net, &endOutputs](PhIob* iob) {
          SObject* object = nullptr;
          // The first matching IOB ends the choice; the iteration runs on but adds no more.
          if (!endOutputs.empty() || !iob->mappedObject(object) ||
              !holdsPrimitive(object, ElementType::OBUF) ||
              static_cast<SIob*>(object)->padNet() != net)
            return;
          endOutputs.push_back(iob->outputAt(PhIob::DTOPAD));
        });
      }
    }
    // Last resort for a net with no source and no such pad: the pins whose driver received a delay
    // in this trace.
    if (endInputs.empty() && endOutputs.empty())
      forEachNetPin(layout, net, [&endInputs](PhInput* pin) {
        if (carriesValidDelay(pin->driver())) endInputs.push_back(pin);
      });
    if (endInputs.empty() && endOutputs.empty() && sourced && carriesValidDelay(source))
      endOutputs.push_back(source);
  } else if (end.pad != nullptr) {
    // A pad ends a trace at its input, which wireForTracing() ties to the IOB holding an OBUF. As
    // a start it is taken at its output.
    endInputs.push_back(end.pad->inputAt(0));
  } else if (end.output != nullptr) {
    endOutputs.push_back(end.output);
  } else if (end.input != nullptr) {
    endInputs.push_back(end.input);
  }
  // No site at all means the end was not found; sites that received no valid delay mean there is
  // no path.
  if (endOutputs.empty() && endInputs.empty()) return kTraceNoEnd;
  return readResult(endOutputs, endInputs, delays) ? kTraceDone : kTraceNoPath;
}

void DelayTracer::fit(const String& text) {
  constexpr std::size_t kWordLimit = 127;
  std::string rest = text.str();
  std::size_t at = 0;
  for (;;) {
    while (at < rest.size() && std::isspace(static_cast<unsigned char>(rest[at]))) ++at;
    // Takes at most 127 characters, and the rest of a longer word becomes the next one: 130
    // characters are matched as words of 127 and 3.
    std::size_t begin = at;
    while (at < rest.size() && at - begin < kWordLimit &&
           !std::isspace(static_cast<unsigned char>(rest[at])))
      ++at;
    // An empty word occurs only at the end of the text, so this is the way out of the loop.
    if (at == begin) return;
    std::string word = rest.substr(begin, at - begin);
    if (delayParameters().matchParameters(word.c_str()) == 0)
      info(kMsgNoParamsMatched, String(word.c_str()));
  }
}

void DelayTracer::browseDelays(Design* design) {
  LayoutBlock* block = topLayoutBlock(design);
  if (block == nullptr) {
    reportMessage(Severity::Error, MessageModule::Timing, String("Tracer"), kMsgNoDesignLoaded);
    return;
  }
  Layout* layout = block->defaultLayout();
  LayoutSinkIterator sinks(layout);
  for (RouteSink* sink = sinks.first(); sink != nullptr; sink = sinks.next()) {
    // Each connection from a zero start: a record carried from one connection to the next
    // would add every earlier connection's delay into the later ones.
    RiseFallPair delay;
    int status = routeSink(layout, kModeTime, sink, delay);
    std::string line;
    // A failed connection is still listed with its net name, and the loop goes on to the next one.
    if (status == kRouteFailed) {
      line = " Routing\t  Failed\t";
    } else {
      for (float value : {delay.rise, delay.fall})
        line += value > 0.0f ? String::format(" %6.3f ns   ", static_cast<double>(value)).str()
                             : std::string(13, ' ');
    }
    line += sink->net()->name().str();
    reportMessage(Severity::Info, MessageModule::Timing, block->name(), kMsgText,
                  String(line.c_str()));
  }
}

void forgetTracedLayout(const Layout* layout) { DelayTracer::instance().forget(layout); }

void resetDelayTracer() {
  DelayTracer& tracer = DelayTracer::instance();
  // detach() unties the pads and release() frees the stored delays; each does no harm when there
  // is nothing to undo.
  tracer.detach();
  tracer.release();
}

}  // namespace tw
