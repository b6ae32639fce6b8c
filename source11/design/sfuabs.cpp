// Absorbing primitives into a function unit: deriving the unit's configuration from how
// each offered primitive is fed, and rewiring the unit's pins onto the primitive's nets.

#include "design/block.h"
#include "design/constrnt.h"
#include "design/netobj.h"
#include "design/sfu.h"
#include "design/sprim.h"
#include "foundation/msgids.h"
#include "foundation/util.h"

namespace tw {

namespace {

using C = CombConfig;
// A refusal is the undefined configuration itself, so both absorb methods test for it before
// storing a result in config_.
constexpr int kRefused = C::UndefinedConfig;
constexpr int kNo = kRefused;

// Rows: the class of input pin 0; columns: the class of input pin 1.
// MUX: pin 0 is D0, pin 1 is D1; in XmuxY, X is the D1 operand and Y the D0 operand.
const int kMuxTable[4][4] = {
    {C::QmuxQ, C::InvQmuxQ, C::AmuxQ, C::InvAmuxQ},
    {C::QmuxInvQ, C::InvQmuxInvQ, C::AmuxInvQ, C::InvAmuxInvQ},
    {C::QmuxA, C::InvQmuxA, C::AmuxB, C::InvAmuxB},
    {C::QmuxInvA, C::InvQmuxInvA, C::AmuxInvB, C::InvAmuxInvB},
};

// The four kNo entries are gates with both inputs on the register output. With one input there,
// the other operand is called A whichever pin it uses, so [0][3] and [3][0] both give InvAandQ.
// With none there, pin 0 is A and pin 1 is B: a plain pin 0 and an inverted pin 1 read [2][3],
// AandInvB.
const int kAndTable[4][4] = {
    {kNo, kNo, C::AandQ, C::InvAandQ},
    {kNo, kNo, C::AandInvQ, C::InvAandInvQ},
    {C::AandQ, C::AandInvQ, C::AandB, C::AandInvB},
    {C::InvAandQ, C::InvAandInvQ, C::InvAandB, C::InvAandInvB},
};

// Same layout as the AND table, with the same refusals.
const int kOrTable[4][4] = {
    {kNo, kNo, C::AorQ, C::InvAorQ},
    {kNo, kNo, C::AorInvQ, C::InvAorInvQ},
    {C::AorQ, C::AorInvQ, C::AorB, C::AorInvB},
    {C::InvAorQ, C::InvAorInvQ, C::InvAorB, C::InvAorInvB},
};

// Input inversions fold into the gate: one inverted input turns XOR into XNOR, and two cancel out,
// so [3][3] is AxorB again.
const int kXorTable[4][4] = {
    {kNo, kNo, C::AxorQ, C::AxnorQ},
    {kNo, kNo, C::AxnorQ, C::AxorQ},
    {C::AxorQ, C::AxnorQ, C::AxorB, C::AxnorB},
    {C::AxnorQ, C::AxorQ, C::AxnorB, C::AxorB},
};

// Fast-pin forms of the two gates, by the inversions of the fast operand (A) and of the
// other one (B): [A inverted][B inverted].
const int kFastAnd[2][2] = {{C::AandBf, C::AandInvBf}, {C::InvAandBf, C::InvAandInvBf}};
const int kFastOr[2][2] = {{C::AorBf, C::AorInvBf}, {C::InvAorBf, C::InvAorInvBf}};

// The enumerator values 0-3 are the row and column numbers of the tables above; renumbering
// InputClass would silently pick wrong entries.
int classIndex(InputClass c) { return static_cast<int>(c); }

bool isInverted(InputClass c) {
  return c == InputClass::InvertedRegisterOutput || c == InputClass::InvertedOther;
}

// Keeps a clock or clear buffer that carries PRESERVE from being absorbed.
bool hasPreserve(const Primitive* p) {
  return p->findOwnConstraint(ConstraintType::PRESERVE, nullptr, nullptr) != nullptr;
}

// The block's description for messages, or an empty string for an object without an owner.
String blockText(const SObject* object) {
  return object->owner() != nullptr ? object->owner()->describe() : String();
}

}  // namespace

// ---- tests of the main path ------------------------------------------------------------------

InputClass SFu::classifyInput(const Primitive* p, int pin) const {
  Net* net = p->inputNet(pin);
  bool inverted = p->isPinInverted(PinIndex(pin));
  // The null test matters while the unit has no register: registerOutputNet_ is then null too, and
  // an unconnected pin would otherwise pass for the register output.
  if (net != nullptr && net == registerOutputNet_)
    return inverted ? InputClass::InvertedRegisterOutput : InputClass::RegisterOutput;
  return inverted ? InputClass::InvertedOther : InputClass::Other;
}

// Connected means that the primitive drives a unit input, or reads the unit's output, or that the
// unit has neither an output net nor a net on X1 to X3, so there is nothing yet to be connected
// to.
bool SFu::isConnectedTo(const Primitive* p) const {
  if (hasInputNet(p->firstOutputNet())) return true;
  if (p->hasInputNet(firstOutputNet())) return true;
  if (firstOutputNet() != nullptr) return false;
  return inputNet(X1) == nullptr && inputNet(X2) == nullptr && inputNet(X3) == nullptr;
}

bool SFu::canAbsorb(const Primitive* p) const {
  // absorbFastPrimitive sets the count to 2 at once, so a unit built that way takes nothing more
  // here.
  if (memberCount_ >= 2) return false;
  // A primitive belongs to one holder only.
  if (p->holder() != nullptr) return false;
  ElementType type = p->elementType();
  // A register must come first: it is accepted only while the unit has no configuration, and the
  // gate or buffers join it afterwards.
  if (type == ElementType::REG &&
      (config_ != C::UndefinedConfig || registerPresent_ != 0))
    return false;
  // The multiplexer table is indexed by the two data pins only, so it has no entry for a select
  // fed by the register output.
  if (type == ElementType::MUX && p->inputNet(2) != nullptr &&
      p->inputNet(2) == registerOutputNet_)
    return false;
  if (config_ == C::UndefinedConfig) return true;
  // A gate, multiplexer or constant can join only while the unit's function is still a single
  // operand, A or InvA. Once it holds a real gate, only buffers are considered.
  if (config_ != C::A && config_ != C::InvA && type != ElementType::BUF) return false;
  return isConnectedTo(p);
}

// ---- deriving the configuration --------------------------------------------------------------

int SFu::gateConfiguration(const Primitive* p) const {
  // Example: an AND with a plain outside net on pin 0 and the register output on pin 1 has row 2
  // and column 0, which gives AandQ.
  int row = classIndex(classifyInput(p, 0));
  int column = classIndex(classifyInput(p, 1));
  int config;
  switch (p->elementType().value()) {
    case ElementType::MUX: config = kMuxTable[row][column]; break;
    case ElementType::AND: config = kAndTable[row][column]; break;
    case ElementType::OR: config = kOrTable[row][column]; break;
    default: config = kXorTable[row][column]; break;
  }
  if (config != kRefused && p->isOutputInverted()) {
    // An inverted output is folded into the configuration by complementing it. A negative result
    // names no configuration and becomes kRefused, the one value the caller tests.
    config = C::transformed(config, C::Complement);
    if (config < 0) return kRefused;
  }
  return config;
}

int SFu::registerConfiguration(const Primitive* p) {
  if (p->isOutputInverted()) return kRefused;
  registerPresent_ = 1;
  regOnOut_ = 1;
  // Must be set before classifyInput below: a register whose D is its own output is then seen as
  // RegisterOutput and gets Q, while any other plain D gives A. An inverted D is refused.
  registerOutputNet_ = p->firstOutputNet();
  // A register without data has no D net to bring in; wireGate reads this flag and leaves operand
  // A empty.
  regProtect_ = p->isRegisterWithoutData();
  switch (classifyInput(p, 0)) {
    case InputClass::RegisterOutput: return C::Q;
    case InputClass::Other: return C::A;
    default: return kRefused;
  }
}

int SFu::bufferConfiguration(const Primitive* p) {
  bool inverting = p->isOutputInverted();
  switch (classifyInput(p, 0)) {
    case InputClass::RegisterOutput: return inverting ? C::InvQ : C::Q;
    case InputClass::Other: break;
    // A buffer whose input is inverted: nothing in the table describes it.
    default: return kRefused;
  }
  // The first primitive in an empty unit defines the function; a later plain buffer changes only
  // the nets and leaves the configuration as it is.
  if (config_ == C::UndefinedConfig) return inverting ? C::InvA : C::A;
  if (!inverting) return config_;
  Net* in = p->inputNet(0);
  Net* out = p->firstOutputNet();
  // An inverter in front of the unit: its inversion moves into the operand that reads its output.
  // For an inverter from net m to net n, with n on an X pin, invertNet inverts the operand on n
  // here, and wireBuffer later puts m in its place.
  for (int pin = X1; pin <= X3; ++pin) {
    if (out != nullptr && inputNet(pin) == out) return invertNet(out) ? config_ : kRefused;
  }
  // An inverter behind the unit; a constant has no complement, and an inverter touching
  // neither the unit's inputs nor its output (one in front of the clock) does not fit.
  if (in != nullptr && firstOutputNet() == in && applyTransform(C::Complement)) return config_;
  return kRefused;
}

bool SFu::invertNet(const Net* net) {
  bool x1 = inputNet(X1) == net;
  bool x2 = inputNet(X2) == net;
  bool x3 = inputNet(X3) == net;
  // The flags are settled before any transform runs, because inverting the select may exchange X2
  // and X3. The cases mirror the layout of assignInputs, and an operand tied to two pins counts
  // only if both carry the net. A net feeding two operands inverts both: in family 10, the same
  // net on X2 and X3 sets a and b.
  bool a = false, b = false, select = false;
  switch (family()) {
    case 0: break;
    case 1: a = x2 && x3; break;
    case 2: a = x1; b = x2 && x3; break;
    case 3: a = x1; break;
    case 4: a = x1 && x2; b = x3; break;
    case 5: a = x1 && x3; b = x2; break;
    case 6: a = x1 && x2; break;
    case 7: a = x1 && x3; break;
    case 8: a = x1; b = x3; break;
    case 9: a = x1; b = x2; break;
    case 10: a = x2; b = x3; select = x1; break;
    case 11: a = x2; select = x1; break;
    case 12: a = x3; select = x1; break;
    case 13: select = x1; break;
    default: TW_FATAL();
  }
  if (a) invertOperandA();
  if (b) invertOperandB();
  if (select) invertSelect();
  return a || b || select;
}

// ---- the main path ---------------------------------------------------------------------------

bool SFu::absorbPrimitive(Primitive* p) {
  if (!canAbsorb(p)) return false;
  ElementType type = p->elementType();
  if (!type.isFunctionUnitType()) {
    // An undefined primitive read from a file, or an IO buffer: no cell implements it.
    reportMessage(Severity::Warning, MessageModule::Map, blockText(this),
                  kMsgCannotMapIntoFunctionUnit, p->describe());
    return false;
  }
  // Kept for two uses: restoring config_ on refusal, and telling wireBuffer by which family the
  // nets are still laid out.
  previousConfig_ = config_;
  // The register rule records the register before it looks at D; a refusal undoes it.
  Net* savedRegisterOutput = registerOutputNet_;
  std::uint8_t savedFlags[3] = {registerPresent_, regOnOut_, regProtect_};
  int config;
  switch (type.value()) {
    case ElementType::MUX:
    case ElementType::AND:
    case ElementType::OR:
    case ElementType::XOR: config = gateConfiguration(p); break;
    case ElementType::BUF: config = bufferConfiguration(p); break;
    case ElementType::REG: config = registerConfiguration(p); break;
    case ElementType::ONE:
      // A constant fits only into an empty unit; the default case below applies the same rule to
      // ZERO.
      config = previousConfig_ == C::UndefinedConfig ? C::One : kRefused;
      break;
    default:
      config = previousConfig_ == C::UndefinedConfig ? C::Zero : kRefused;
      break;
  }
  if (config == kRefused) {
    // bufferConfiguration may already have changed config_ through a transform, so it is put back
    // along with the register fields.
    config_ = previousConfig_;
    registerOutputNet_ = savedRegisterOutput;
    registerPresent_ = savedFlags[0];
    regOnOut_ = savedFlags[1];
    regProtect_ = savedFlags[2];
    return false;
  }
  config_ = config;
  // Has to come before wirePrimitive: the wiring recognises members by their holder, and would
  // otherwise take the new primitive's own sinks for outside ones.
  appendMember(p);
  wirePrimitive(p);
  // The unit's name is its members' names run together in the order of absorption: U1 followed by
  // U2 gives U1U2.
  setName(String::format("%s%s", name().c_str(), p->name().c_str()));
  ++memberCount_;
  // Runs after the wiring, since wireGate first puts the register's own clock and clear nets on
  // CLK and CLR.
  if (type == ElementType::REG) absorbClockAndClearBuffers(p);
  return true;
}

void SFu::absorbClockAndClearBuffers(const Primitive* reg) {
  const int regPins[2] = {1, 2};   // the register's CLK and CLR
  const int unitPins[2] = {CLK, CLR};
  for (int k = 0; k < 2; ++k) {
    Net* net = reg->inputNet(regPins[k]);
    // Walks upstream one buffer at a time. With buffers from c0 to c1 and from c1 to c2, and the
    // register clocked by c2, CLK moves from c2 to c1 and then to c0. A net without a source
    // primitive ends the walk.
    while (net != nullptr) {
      Primitive* b = net->source() != nullptr ? net->source()->primitive() : nullptr;
      // Only a free, non-inverting buffer may vanish. A sink count of 1 means that the unit's own
      // pin is the net's only load; with any other load the buffer is still needed outside.
      if (b == nullptr || b->elementType() != ElementType::BUF ||
          b->isPinInverted(PinIndex(0)) || b->isOutputInverted() || b->holder() != nullptr ||
          hasPreserve(b) || net->sinkCount() != 1)
        break;
      // The buffer must be a member before connectClockOrClear, which removes members' sinks from
      // the new net. Otherwise its sink would stay there and the count in the next round would be
      // 2.
      appendMember(b);
      setName(String::format("%s%s", name().c_str(), b->name().c_str()));
      net = b->inputNet(0);
      connectClockOrClear(unitPins[k], net);
    }
  }
}

// ---- the fast-pin path -----------------------------------------------------------------------

int SFu::fastConfiguration(const Primitive* p) {
  ElementType type = p->elementType();
  switch (type.value()) {
    case ElementType::AND:
    case ElementType::OR: {
      InputClass c0 = classifyInput(p, 0);
      InputClass c1 = classifyInput(p, 1);
      if (c0 == InputClass::RegisterOutput || c0 == InputClass::InvertedRegisterOutput ||
          c1 == InputClass::RegisterOutput || c1 == InputClass::InvertedRegisterOutput)
        return kRefused;
      Net* fast = fastPinNet_;
      bool pin0Fast = p->inputNet(0) != nullptr && p->inputNet(0) == fast;
      bool pin1Fast = p->inputNet(1) != nullptr && p->inputNet(1) == fast;
      if (!pin0Fast && !pin1Fast) {
        // The constraint names a net the gate does not read: no input can be the fast one.
        reportMessage(Severity::Warning, MessageModule::MapConstraints, blockText(this),
                      kMsgFastpinNotInput, fast != nullptr ? fast->name() : String(),
                      p->describe());
        return kRefused;
      }
      // A is the operand on the fast pin.
      bool aInverted = isInverted(pin0Fast ? c0 : c1);
      bool bInverted = isInverted(pin0Fast ? c1 : c0);
      const int (&table)[2][2] = type == ElementType::AND ? kFastAnd : kFastOr;
      regValue_ = 0;
      regOnOut_ = 0;
      return table[aInverted][bInverted];
    }
    case ElementType::BUF:
      switch (classifyInput(p, 0)) {
        case InputClass::Other: regValue_ = 0; regOnOut_ = 0; return C::Af;
        case InputClass::InvertedOther: regValue_ = 0; regOnOut_ = 0; return C::InvAf;
        default: return kRefused;
      }
    case ElementType::ONE:
      // The constant is kept as the register value too, 1 for ONE and 0 for ZERO, and regVal
      // reports it once absorbFastPrimitive has set regValSet_.
      regValue_ = 1;
      regOnOut_ = 1;
      return C::Onef;
    case ElementType::ZERO:
      regValue_ = 0;
      regOnOut_ = 1;
      return C::Zerof;
    default:
      reportMessage(Severity::Warning, MessageModule::Map, blockText(this),
                    kMsgCannotMapIntoFunctionUnit, p->describe());
      return kRefused;
  }
}

bool SFu::absorbFastPrimitive(Primitive* p, Net* fastNet) {
  // Only a unit with no configuration and no register can take a fast-pin primitive, so there is
  // never an earlier function to combine with.
  if (config_ != C::UndefinedConfig || registerPresent_ != 0 || p->holder() != nullptr)
    return false;
  std::uint8_t savedValue = regValue_;
  std::uint8_t savedOnOut = regOnOut_;
  previousConfig_ = C::UndefinedConfig;
  // Set for the length of this call only: fastConfiguration compares the gate's inputs with it,
  // and assignInputs needs it for families 8 and 9. Both later exits clear it.
  fastPinNet_ = fastNet;
  int config = fastConfiguration(p);
  ElementType type = p->elementType();
  // For the constants an inverted output is not looked at; only AND, OR and BUF have their
  // configuration complemented.
  bool gate = type == ElementType::AND || type == ElementType::OR || type == ElementType::BUF;
  if (config != kRefused && gate && p->isOutputInverted())
    config = C::transformed(config, C::Complement);
  if (config == kRefused) {
    fastPinNet_ = nullptr;
    regValue_ = savedValue;
    regOnOut_ = savedOnOut;
    return false;
  }
  config_ = config;
  // These flags are set without a REG among the members, so hasRegister stays false. They come
  // before wirePrimitive because the family lookup there receives the protected flag.
  regProtect_ = 1;
  registerPresent_ = 1;
  regValSet_ = 1;
  appendMember(p);
  setName(String::format("%s%s", name().c_str(), p->name().c_str()));
  wirePrimitive(p);
  fastPinNet_ = nullptr;
  // One primitive fills the unit: 2 is the limit at which canAbsorb refuses.
  memberCount_ = 2;
  return true;
}

// ---- wiring ----------------------------------------------------------------------------------

void SFu::wirePrimitive(Primitive* p) {
  if (p->elementType() == ElementType::BUF)
    wireBuffer(p);
  else
    wireGate(p);
  // The register is on the output exactly when the unit's output net is the register's own. This
  // can only be decided after the wiring above, which may have replaced the output net.
  if (registerPresent_ != 0) regOnOut_ = firstOutputNet() == registerOutputNet_;
  TypedListIterator<Primitive> it = primitiveIterator();
  for (Primitive* member = it.first(); member != nullptr; member = it.next())
    member->markInternalNets();
}

void SFu::wireBuffer(Primitive* p) {
  Net* select = nullptr;
  Net* a = nullptr;
  Net* b = nullptr;
  // The nets still sit where the previous configuration put them, while config_ already holds the
  // new one. The operands are therefore collected by the old family, and assignInputs lays them
  // out again by the new one.
  switch (CombConfig::family(*this, previousConfig_)) {
    case 1: a = inputNet(X2); break;
    case 2:
    case 5:
    case 9: a = inputNet(X1); b = inputNet(X2); break;
    case 3:
    case 6:
    case 7: a = inputNet(X1); break;
    case 4:
    case 8: a = inputNet(X1); b = inputNet(X3); break;
    case 10: select = inputNet(X1); a = inputNet(X2); b = inputNet(X3); break;
    case 11: select = inputNet(X1); a = inputNet(X2); break;
    case 12: select = inputNet(X1); a = inputNet(X3); break;
    case 13: select = inputNet(X1); break;
    default: break;
  }
  Net* in = p->inputNet(0);
  Net* out = p->firstOutputNet();
  // No operand yet, as in an empty unit: the buffer's input becomes A.
  if (select == nullptr && a == nullptr && b == nullptr) {
    a = in;
  } else {
    // For a buffer in front of the unit, the operand on its output moves to its input. For one
    // behind the unit no operand matches, and the inputs stay as they were.
    for (Net** operand : {&select, &a, &b})
      if (*operand == out) *operand = in;
  }
  // The unit reads its register output internally, so that net takes up no input pin.
  if (registerOutputNet_ != nullptr) {
    for (Net** operand : {&select, &a, &b})
      if (*operand == registerOutputNet_) *operand = nullptr;
  }
  assignInputs(select, a, b);
  // A buffer output read only inside the unit is no output of the unit, so the present output net
  // is kept; if there is none, the output is not touched.
  if (out != nullptr && !hasOutsideSink(out)) out = firstOutputNet();
  if (out != nullptr) setOutputNet(0, out);
}

void SFu::wireGate(Primitive* p) {
  Net* select = nullptr;
  Net* a = nullptr;
  Net* b = nullptr;
  Net* out = p->firstOutputNet();
  switch (p->elementType().value()) {
    case ElementType::MUX:
      select = p->inputNet(2);
      // Pin 1 is operand A and pin 0 operand B, matching the XmuxY order of the multiplexer table.
      a = p->inputNet(1);
      b = p->inputNet(0);
      break;
    case ElementType::AND:
    case ElementType::OR:
    case ElementType::XOR:
      a = p->inputNet(0);
      b = p->inputNet(1);
      break;
    case ElementType::REG:
      if (regProtect_ == 0) a = p->inputNet(0);
      if (regOnOut_ == 0) out = nullptr;
      break;
    default: break;   // ONE, ZERO: the output only
  }
  if (registerOutputNet_ != nullptr) {
    // The operand left over becomes A, as the tables name it. An AND with the register output on
    // pin 0 and net n on pin 1 ends with a = n and b null; with the register output on both,
    // neither operand needs a pin.
    if (a == registerOutputNet_) {
      a = b == registerOutputNet_ ? nullptr : b;
      b = nullptr;
    } else if (b == registerOutputNet_) {
      b = nullptr;
    }
  }
  if (p->elementType() == ElementType::REG) {
    // An unconnected clock or clear leaves the unit's pin as it is.
    if (Net* clock = p->inputNet(1)) setInputNet(CLK, clock);
    if (Net* clear = p->inputNet(2)) setInputNet(CLR, clear);
  }
  // A buffer already inside: the gate reads through it, or drives the unit's output
  // through it.
  Net* x2 = inputNet(X2);
  Net* unitOut = firstOutputNet();
  if (x2 != nullptr) {
    // Example: a plain buffer from m to n is inside, with m on X2 and n as the output. A gate
    // reading n has that operand replaced by m.
    if (unitOut != nullptr) {
      for (Net** operand : {&select, &a, &b})
        if (*operand == unitOut) *operand = x2;
    }
    // Example: the unit holds a register with D on net d, present on X2, and output q. A gate
    // driving d, with no reader of d outside, leaves q as the unit's output.
    if (out == x2 && !hasOutsideSink(out)) out = unitOut;
  }
  assignInputs(select, a, b);
  if (out != nullptr) setOutputNet(0, out);
}

}  // namespace tw
