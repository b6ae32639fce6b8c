// The delays at the pins of netlist primitives in a routed device image, their names, and
// the per-pin lines of the delay table and the SDF file. Both writers describe a layout by
// its primitives: a pin's delay runs from the real driver of its net through the routing
// to the cell or IOB input that carries the net.

#include <ostream>
#include <unordered_set>

#include "design/netobj.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "design/siob.h"
#include "design/contype.h"
#include "design/sprim.h"
#include "device/hightile.h"
#include "device/lowtile.h"
#include "device/phfu.h"
#include "device/phiob.h"
#include "device/ymux.h"
#include "foundation/util.h"
#include "timing/dlywrite.h"
#include "timing/elemdly.h"

namespace tw {

namespace {

// The name letters of a pin, without the edge suffix.
const char* pinLetters(const Primitive& p, int pin) {
  // Pins beyond the listed cases share the last name, so pin -1 of a REG gives "Q"; the SDF writer
  // asks for the register's output that way. The null for types without pin letters becomes
  // "UNKNOWN" in pinDelayName.
  switch (p.elementType().value()) {
    case ElementType::MUX: return pin == 0 ? "D0" : pin == 1 ? "D1" : "S0";
    case ElementType::AND:
    case ElementType::OR:
    case ElementType::XOR: return pin == 0 ? "I0" : "I1";
    case ElementType::BUF:
    case ElementType::IBUF: return "I";
    case ElementType::REG: return pin == 0 ? "D" : pin == 1 ? "C" : pin == 2 ? "CLR" : "Q";
    case ElementType::OBUF:
      if (pin == 0) return "I";
      return p.isPinInverted(PinIndex(pin)) ? "T" : "E";
    case ElementType::PULLUP:
    case ElementType::PULLDOWN: return "";
    case ElementType::CBUF: TW_FATAL();
    default: return nullptr;   // Undef, ONE, ZERO
  }
}

// Whether the input carries the signal of the resource at the coordinate.
bool drivenFrom(PhInput* input, const PhCoord& source) {
  if (input == nullptr || !input->isDriven()) return false;
  bool through = false;
  return input->sourceCoord(through)->equals(source);
}

}  // namespace

// Finds the input of the image's cell that carries what input k carries in the layout, since the
// same signals may sit on different X inputs there. The layout's site at the same coordinate
// supplies the source to look for, and index reports the position found, so that the caller can
// file the delay under the image's input.
PhInput* imageInput(PhFu& fu, int k, int& index) {
  index = k;
  PhInput* own = fu.inputAt(k);
  // CLK and CLR take no part in the exchange among the X inputs and keep their own position.
  if (k > PhFu::X3) return own;
  HighTile* image = fu.siteTile()->top();
  Layout* layout = image != nullptr ? image->layout() : nullptr;
  AObject* layoutTop = layout != nullptr ? layout->topTileObject() : nullptr;
  PhObject* layoutSite = layoutTop != nullptr ? layoutTop->siteAt(*fu.constCoord()) : nullptr;
  PhInput* layoutInput = nullptr;
  if (layoutSite == nullptr || layoutSite == &fu || !layoutSite->peekInput(layoutInput, k) ||
      layoutInput == nullptr || !layoutInput->isDriven())
    return own;
  bool through = false;
  const PhCoord& source = *layoutInput->sourceCoord(through);
  // The input's own position is tried first; otherwise an input that shares its source with
  // another would be reported under that other's position.
  if (drivenFrom(own, source)) return own;
  for (int j = PhFu::X1; j <= PhFu::X3; ++j) {
    PhInput* other = nullptr;
    if (j != k && fu.peekInput(other, j) && drivenFrom(other, source)) {
      index = j;
      return other;
    }
  }
  return own;
}

// For a REG, pin 1 gives "CDLY1" with form 0 and "CDLY0" with form 3. A PULLUP has no letters and
// gives plain "DLY1" or "DLY0".
String Primitive::pinDelayName(int pin, int form) const {
  const char* letters = pinLetters(*this, pin);
  if (letters == nullptr) return String("UNKNOWN");
  String name(letters);
  name += (form == 0 || form == 2) ? "DLY1" : "DLY0";
  return name;
}

// Gives the delay from the source of the pin's net to the register, or for other logic on through
// the Y multiplexer and the cell output, which is why the SDF writer can give the primitive a zero
// path of its own. False means that no delay could be traced.
bool Primitive::cellPinDelay(ElemDelay& out, LowTile* cell, SFu* unit, int pin,
                             const Primitive* reg) const {
  const Net* net = inputNet(pin);
  if (net == nullptr) return false;
  out.clear();
  auto* fu = static_cast<PhFu*>(cell->fu());
  if (fu == nullptr || unit == nullptr) return false;
  const ElemDelay z = zeroDelay();
  ElemDelay x[3], q, c;
  bool fedY = false;
  // A net made inside the cell is followed back through single-input primitives to the
  // cell input that carries it; a ring of buffers leads nowhere.
  std::unordered_set<const Net*> visited;
  for (;;) {
    if (!visited.insert(net).second) return false;
    bool found = false;
    // The scan goes on after a match because one net may enter on several inputs. Delays at X1 to
    // X3 stay apart for the multiplexer, while those at CLK and CLR merge into c.
    for (int k = PhFu::X1; k <= PhFu::CLR; ++k) {
      if (unit->inputNet(k) != net) continue;
      int j = k;
      PhInput* input = imageInput(*fu, k, j);
      found = true;
      ElemDelay e;
      input->routingDelay(e, z);
      if (j <= PhFu::X3) {
        x[j] = e;
        fedY = true;
      } else {
        c.merge(e);
      }
    }
    // Feedback from the cell's own register starts at zero and reaches the multiplexer as q, not
    // as one of the X inputs.
    if (reg != nullptr && reg->firstOutputNet() == net) {
      found = true;
      q = z;
      fedY = true;
    }
    if (found) break;
    const NetSource* source = net->source();
    const Primitive* driver = source != nullptr ? source->primitive() : nullptr;
    if (driver == nullptr) return false;
    if (driver->inputCount() > 1) {
      out = z;   // made inside the cell: it arrives without delay
      return true;
    }
    net = driver->inputNet(0);
    if (net == nullptr) return false;
  }
  if (fedY) {
    PhYMux ymux(fu->siteTile(), fu->point().x, fu->point().y);
    ymux.yMuxDelay(c, x, q);
  }
  // The path ends at the register if this primitive is the register or if the register drives the
  // cell output; otherwise the output's load-dependent delay belongs to the pin as well.
  if (elementType() == ElementType::REG || fu->registerOnOutput()) out = c;
  else fu->addDelay(out, c);
  return true;
}

bool Primitive::iobPinDelay(ElemDelay& out, PhIob* iob, const SIob*, int pin) const {
  out.clear();
  if (elementType() == ElementType::IBUF) {
    bool direct =
        findOwnConstraint(ConstraintType::NODELAY, nullptr, nullptr) != nullptr;
    iob->pathDelayValue(out, direct ? PhIob::DATA : PhIob::DELDATA);
    return true;
  }
  if (elementType() != ElementType::OBUF) return false;
  if (inputNet(pin) == nullptr) return false;
  int index = pin == 0 ? PhIob::DTOPADA : PhIob::ENTOPADA;
  PhInput* input = nullptr;
  // True with a cleared delay is not the same as false: on false the SDF writer leaves out the
  // pin, but a delay without a valid pair makes it drop the whole cell.
  if (!iob->peekInput(input, index) || input == nullptr) return true;
  ElemDelay e;
  input->routingDelay(e, zeroDelay());
  iob->pathDelay(out, e, index);
  return true;
}

void Primitive::writePinDelayLines(std::ostream& out, int pin, const ElemDelay& delay) const {
  delay.writeText(out, pinDelayName(pin, 0).c_str(), 0, 2);
  delay.writeText(out, pinDelayName(pin, 3).c_str(), 1, 3);
}

void Primitive::writeOutputDelayLines(std::ostream& out) const {
  struct Line {
    const char* name;
    int a, b;
  };
  static const Line kRegister[] = {{"GRDLY0", 1, 3}, {"GRDLY1", 0, 2}, {"GRPULSE0", 1, 3},
                                   {"GRPULSE1", 0, 2}, {"GRQDLY", 0, 2}};
  static const Line kOutputBuffer[] = {
      {"ODLY0", 1, 3}, {"ODLY1", 0, 2}, {"GTSDLY0", 1, 3}, {"GTSDLY1", 0, 2}};
  static const Line kOther[] = {{"ODLY0", 1, 3}, {"ODLY1", 0, 2}};
  const ElemDelay z = zeroDelay();
  auto write = [&](const auto& lines) {
    for (const Line& line : lines) z.writeText(out, line.name, line.a, line.b);
  };
  if (elementType() == ElementType::REG) write(kRegister);
  else if (elementType() == ElementType::OBUF) write(kOutputBuffer);
  else write(kOther);
}

bool Primitive::writePinDelayTriples(std::ostream& out, int pin, const ElemDelay& delay) const {
  // Both triples are written before the results are combined; calling them inside the || would
  // leave out the second one whenever the first was valid.
  bool rise = delay.writeSdfTriple(out, pinDelayName(pin, 0).c_str(), 0, 2);
  bool fall = delay.writeSdfTriple(out, pinDelayName(pin, 3).c_str(), 1, 3);
  return rise || fall;
}

void Primitive::writeDeviceLine(std::ostream& out) const {
  const ElemDelay z = zeroDelay();
  out << "\t\t\t(DEVICE " << (elementType() == ElementType::REG ? "Q" : "O");
  z.writeSdfTriple(out, "", 0, 2);
  z.writeSdfTriple(out, "", 1, 3);
  out << ")\n";
}

}  // namespace tw
