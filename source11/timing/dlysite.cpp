// The delay models of the sites: the function unit (clock and clear to the register's
// output, the Y multiplexer, the cell output), the I/O block (input buffer, delay line,
// output drivers), the pad and the global lines' buffers.

#include <string>

#include "design/block.h"
#include "design/conman.h"
#include "design/contype.h"
#include "design/sfu.h"
#include "device/die.h"
#include "device/hightile.h"
#include "device/lowtile.h"
#include "device/phfu.h"
#include "device/phglob.h"
#include "device/phiob.h"
#include "device/phpad.h"
#include "device/specpin.h"
#include "device/ymux.h"
#include "foundation/util.h"
#include "timing/dlyconn.h"
#include "timing/elemdly.h"

namespace tw {

namespace {

// A name with an optional class digit: [variant][class], class 255 standing for none.
class ClassNames {
public:
  // The words are kept as pointers, not copied, so they must outlive the object; string literals
  // do.
  ClassNames(const char* plain, const char* other) : words_{plain, other} {}
  const ParameterName& at(int variant, uint8_t k) {
    ParameterName& name = names_[variant][k];
    // An empty text marks a name not yet built. It is made on first use and then kept:
    // inputNames.at(1, 3) builds "CInputDly3" and at(0, 255) builds "InputDly". The variant must
    // be 0 or 1, while the class fits the table by its type.
    if (name.text().empty())
      name = ParameterName(std::string(words_[variant]) + (k == 255 ? std::string() : std::to_string(k)));
    return name;
  }

private:
  const char* words_[2];
  ParameterName names_[2][256];
};

}  // namespace

// ---- PhFu -----------------------------------------------------------------------------------

void PhFu::addDelay(ElemDelay& destination, const ElemDelay& source) {
  static const ParameterName cellOutput("CSMux");
  // The delay depends on the load that output 0 drives, so the same cell becomes slower or faster
  // with its fanout.
  destination.addNonInvertingLoadDelay(cellOutput, fanoutLoad(*this, 0), source);
}

// Follows one input through the cell to its output: clock or clear to the register's output q,
// then the Y multiplexer unless the register drives the output, then the output delay of addDelay.
void PhFu::addInputToOutputDelay(ElemDelay& destination, const ElemDelay& source, int,
                                 int inputIndex) {
  static const ParameterName clockToQ("ClkQ"), clearToQ("ClrQ");
  // The register's output: a rising clock gives either edge, a rising clear makes it fall.
  ElemDelay q;
  // A protected register passes on no clock or clear edges, so q stays without a valid delay and
  // adds no path below.
  bool clocked = registerPresent() && !registerProtect();
  if (inputIndex == CLK && clocked) q.addBothEdgesDelay(clockToQ, source);
  else if (inputIndex == CLR && clocked) q.addFallingFromRisingDelay(clearToQ, source);

  ElemDelay y;
  // With the register on the output the multiplexer is bypassed, so an X input then contributes no
  // delay.
  if (registerOnOutput()) {
    y = q;
  } else {
    PhYMux ymux(siteTile(), point().x, point().y);
    ElemDelay inputs[3];
    // The other inputs stay without a valid delay, which keeps their paths out of the result for
    // this one.
    if (inputIndex >= X1 && inputIndex <= X3) inputs[inputIndex] = source;
    ymux.yMuxDelay(y, inputs, q);
  }
  addDelay(destination, y);
}

void PhFu::addInputLoad(DelayAccumulator& load, int inputIndex, PhOutput*) {
  static const MuxLoadName yLoad("YLoad", 2);
  uint8_t y2 = 0, y3 = 0;
  selectors(y2, y3);
  // An X input loads its net according to the selector setting that it feeds: X2 goes by the first
  // selector, X3 by the second.
  if (inputIndex == X2) yLoad.add(load, y2, 0);
  else if (inputIndex == X3) yLoad.add(load, y3, 0);
}

// ---- PhYMux ---------------------------------------------------------------------------------

void PhYMux::yMuxDelay(ElemDelay& result, const ElemDelay inputs[3], const ElemDelay& q) {
  static const ParameterName data("YData"), qInv("QInv"), x2y2Inv("X2Y2Inv"),
      x3y3Inv("X3Y3Inv"), selectInv("YSelInv"), selectNoInv("YSelNoInv");
  uint8_t s1 = 0, s2 = 0;
  bool f = false;
  // These defaults hold when no unit is mapped to the cell: family -1 matches none of the family
  // tests below, and v is 1 unless a protected register supplies its own value.
  int v = 1, family = -1;
  LowTile* cell = siteTile()->asLowTile();
  auto* fu = cell != nullptr ? static_cast<PhFu*>(cell->fu()) : nullptr;
  if (fu != nullptr) {
    fu->selectors(s1, s2);
    f = fu->registerProtect();
    SObject* object = nullptr;
    if (fu->mappedObject(object) && object->isSFu()) {
      const auto* unit = static_cast<const SFu*>(object);
      family = unit->family();
      uint8_t value = 0;
      if (f && unit->regVal(value)) v = value;
    }
  }

  // "YData" after a path that is valid; a named step in front of it when one is given.
  auto dataAfter = [&](const ElemDelay& from, const ParameterName* step) {
    // A path without a valid delay is left out, so a source that was not given adds nothing to the
    // result.
    if (!from.anyValid()) return;
    if (step == nullptr) {
      result.addInvertingDelay(data, from);
      return;
    }
    // The named step and "YData" both invert, so the two together keep the sense of the edge,
    // while "YData" alone reverses it.
    ElemDelay t;
    t.addInvertingDelay(*step, from);
    result.addInvertingDelay(data, t);
  };
  const ElemDelay& x2 = inputs[1];
  const ElemDelay& x3 = inputs[2];
  // The first selector chooses between X2 and the register: 0 takes X2 directly, 2 takes it
  // through its inverter, 3 takes q directly and 1 takes q inverted.
  switch (s1) {
    case 0: dataAfter(x2, nullptr); break;
    case 1: dataAfter(q, &qInv); break;
    case 2: dataAfter(x2, &x2y2Inv); break;
    case 3: dataAfter(q, nullptr); break;
    default: break;
  }
  // The codes differ from those of the first selector: here 2 takes q directly and 3 takes it
  // inverted. Both selectors add to the same result.
  switch (s2) {
    case 0: dataAfter(x3, nullptr); break;
    case 1: dataAfter(x3, &x3y3Inv); break;
    case 2: dataAfter(q, nullptr); break;
    case 3: dataAfter(q, &qInv); break;
    default: break;
  }

  // The select mode: 0 both select terms, 1 the inverting one, 2 the non-inverting one.
  bool pairFamily = family == 4 || family == 6;
  bool xorFamily = family == 5 || family == 7;
  int m = 0;
  if (s1 == 0) {
    if (pairFamily) m = 1;
  } else if (s1 == 1 || s1 == 3) {
    // A protected register holds the constant v, so the data side is known: q directly gives v and
    // q inverted gives its opposite. With v = 1, code 3 sets m to 1 and code 1 sets it to 2.
    if (f) m = ((s1 == 3 ? 1 : 0) != v) ? 2 : 1;
  } else if (s1 == 2) {
    if (pairFamily) m = 2;
  }
  int mode = m;
  // The second selector may ask for a mode of its own. It prevails if m is 0 or the same, and a
  // conflict gives 0, which keeps both terms. If it asks for none, m stands.
  switch (s2) {
    case 0:
      if (xorFamily) mode = (m == 0 || m == 1) ? 1 : 0;
      break;
    case 1:
      if (xorFamily) mode = m == 1 ? 0 : 2;
      break;
    case 2:
    case 3:
      // With v = 1 and s1 = 3, m is 1. Then s2 = 2 asks for mode 2, which conflicts and gives 0,
      // while s2 = 3 asks for mode 1 and leaves 1.
      if (f) {
        if ((s2 == 2 ? 1 : 0) == v) mode = m == 1 ? 0 : 2;
        else mode = m == 2 ? 0 : 1;
      }
      break;
    default: break;
  }
  if (q.anyValid()) {
    if (mode == 0 || mode == 1) result.addInvertingDelay(selectInv, q);
    if (mode == 0 || mode == 2) result.addNonInvertingDelay(selectNoInv, q);
  }
}

// ---- PhIob ----------------------------------------------------------------------------------

void PhIob::addInputToOutputDelay(ElemDelay& destination, const ElemDelay& source,
                                  int outputIndex, int inputIndex) {
  static ClassNames inputNames("InputDly", "CInputDly");
  static ClassNames outputNames("PinOutDly", "FPinOutDly");
  static const ParameterName delayLine("DelayLine"), delayMux("DlyMuxOut");
  if (inputIndex == DFROMPAD) {
    // If the pad-B input is driven, GSIG takes its signal from there, so the path from the pad
    // must not be added too.
    if (outputIndex == GSIG) {
      PhInput* padB = nullptr;
      if (peekInput(padB, DFORPADB) && padB != nullptr && padB->isDriven()) return;
    }
    if (outputIndex != DATA && outputIndex != DELDATA && outputIndex != GSIG) return;
    // The input buffer: CMOS thresholds when the block asks for them anywhere.
    LayoutBlock* block = layoutBlock();
    // One CMOS constraint found in the block's constraints switches the buffer name for all of its
    // I/O blocks, not just for the one that carries it.
    bool cmos = block != nullptr &&
                block->constraints().findKind(ConstraintType::CMOS, nullptr, nullptr) != nullptr;
    const ParameterName& buffer =
        inputNames.at(cmos ? 1 : 0, dieIobRecord(side(), position())[DieIobRecord::INPUT_CLASS]);
    // DATA and GSIG leave straight after the input buffer; DELDATA goes on through the delay path
    // below.
    if (outputIndex != DELDATA) {
      destination.addNonInvertingDelay(buffer, source);
      return;
    }
    ElemDelay e;
    e.addNonInvertingDelay(buffer, source);
    if (lacksMidDelay()) {
      ElemDelay through;
      through.addNonInvertingDelay(delayLine, e);
      e = through;
    }
    destination.addNonInvertingLoadDelay(delayMux, fanoutLoad(*this, DELDATA), e);
    return;
  }
  if (inputIndex == DFORPADB) {
    // The pad-B signal passes through without delay.
    destination.merge(source);
    return;
  }
  if (outputIndex != DTOPAD) return;
  if (inputIndex == DTOPADA) {
    uint8_t k = dieIobRecord(side(), position())[DieIobRecord::OUTPUT_CLASS];
    // The slew setting picks the word and the die record the class digit: class 2 gives
    // "PinOutDly2" for a slow output and "FPinOutDly2" for any other.
    destination.addInvertingDelay(outputNames.at(isSlow() ? 0 : 1, k), source);
  } else if (inputIndex == ENTOPADA) {
    destination.merge(source);
  }
}

// Starts from zero at the pad, so the result is the delay of the I/O block alone. An output other
// than DATA, DELDATA or GSIG leaves the destination as it was.
void PhIob::pathDelayValue(ElemDelay& destination, int outputIndex) {
  ElemDelay zero;
  zero.setZeroNonInverting();
  addInputToOutputDelay(destination, zero, outputIndex, DFROMPAD);
}

void PhIob::pathDelay(ElemDelay& destination, const ElemDelay& source, int inputIndex) {
  addInputToOutputDelay(destination, source, DTOPAD, inputIndex);
}

// ---- PhPad ----------------------------------------------------------------------------------

void PhPad::addDelay(ElemDelay& destination, const ElemDelay& source) {
  destination.merge(source);
}

// ---- PhGlobal -------------------------------------------------------------------------------

void PhGlobal::addDelay(ElemDelay& destination, const ElemDelay& source) {
  static ParameterName names[GlobalSignal::GLOBAL_NET + 1];
  SpecialPin pin;
  GlobalSignal signal = globalSignal();
  // A signal without a special pin has no buffer parameter, so its delay is passed on unchanged.
  if (!signal.toSpecialPin(pin)) {
    destination.merge(source);
    return;
  }
  ParameterName& name = names[signal.value()];
  // The name is built once per signal, from the pin's name with "dly" appended, and kept in the
  // static table.
  if (name.text().empty()) name = ParameterName(std::string(pin.nameText()) + "dly");
  destination.addNonInvertingDelay(name, source);
}

void PhGlobal::propagateOutputDelay(int outputIndex) {
  SpecialPin pin;
  if (!globalSignal().toSpecialPin(pin)) return;
  PhConn::propagateOutputDelay(outputIndex);
  HighTile* top = siteTile()->top();
  PhObject* site = top != nullptr ? top->siteAt(IobCoord(pin.dieSide(), pin.diePosition())) : nullptr;
  if (site == nullptr) return;
  auto* iob = static_cast<PhIob*>(site);
  PhOutput* output = nullptr;
  peekOutput(output, outputIndex);
  ElemDelay& d = *output->storedDelay();
  // The pad's signal reaches the line through the I/O block: from what drives its pad-B
  // input, else from its DATA output.
  PhInput* padB = nullptr;
  // The same precedence as for GSIG in the I/O block: a driven pad-B input replaces the pad's own
  // signal.
  if (iob->peekInput(padB, PhIob::DFORPADB) && padB != nullptr && padB->isDriven()) {
    // A driver that has no stored delay yet adds nothing, so the I/O side must have been
    // propagated before the global line.
    if (padB->driver()->storedDelay() != nullptr) addDelay(d, *padB->driver()->storedDelay());
    return;
  }
  PhOutput* data = nullptr;
  if (iob->peekOutput(data, PhIob::DATA) && data != nullptr && data->storedDelay() != nullptr)
    addDelay(d, *data->storedDelay());
}

}  // namespace tw
