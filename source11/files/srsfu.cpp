// The FUNUNIT record of a logical function unit:
//
//   (FUNUNIT U7 (OUT N3) (X1 N1) (X2 N2)
//    (CONFIG AandB)
//    (REGPROTECT 0)
//    (REGONOUT 1)
//    (PRIMREF G7))
//
// The register records appear once the unit has a register; REGVAL only when a register
// value is given. The member primitives have records of their own earlier in the block.

#include "files/srsfu.h"

#include <istream>
#include <ostream>

#include "design/block.h"
#include "design/combcfg.h"
#include "design/netobj.h"
#include "design/sfu.h"
#include "design/sprim.h"
#include "files/reader.h"
#include "foundation/msgids.h"
#include "foundation/sexpr.h"
#include "foundation/util.h"

namespace tw {

namespace {

constexpr int kUnitPins = 5;
const char* const kUnitPinNames[kUnitPins] = {"X1", "X2", "X3", "CLK", "CLR"};

int unitPinOf(const String& name) {
  for (int pin = 0; pin < kUnitPins; ++pin)
    if (name == kUnitPinNames[pin]) return pin;
  return -1;
}

String describeOf(const Thing* thing) { return thing ? thing->describe() : String(); }

// A register flag: "0" or "1". Anything else is reported with the file and line.
bool readFlag(int& status, const char* keyword, std::istream& in, const Thing* context,
              bool& flag) {
  int line = currentLineNumber();
  if (readBoolean(in, flag) && !inputEnded(in)) return true;
  raiseStatus(status, kStatusError);
  if (!inputEnded(in))
    reportMessage(Severity::Error, MessageModule::Reader, describeOf(context), kMsgValueMustBeBit,
                  keyword, line, readerFileName());
  return false;
}

// The net name after a pin keyword, as a net of the block (made when missing).
Net* readPinNet(int& status, const char* keyword, std::istream& in, Block* block,
                const Thing* context) {
  String netName;
  if (!readRecordName(status, keyword, in, describeOf(context), netName)) return nullptr;
  return block->getOrCreateNet(netName);
}

}  // namespace

void writeFunctionUnitPinName(std::ostream& out, int pin) {
  if (pin >= 0 && pin < kUnitPins) out << kUnitPinNames[pin];
}

bool readFunctionUnitPinName(std::istream& in, int& pin) {
  String name;
  if (!readName(in, name)) return false;
  name.toUpper();
  int found = unitPinOf(name);
  if (found < 0) return false;
  pin = found;
  return true;
}

// ---- reading ---------------------------------------------------------------------------------

void SFu::readBegin(int& status, std::istream& in, Thing* context) {
  readObjectName(status, in, context);
}

void SFu::readKeyword(int& status, const char* keyword, std::istream& in, Thing* context) {
  String key(keyword);
  Block* block = owner();
  TW_CHECK(block != nullptr);
  if (key == "PRIMREF") {
    String name;
    if (readRecordName(status, keyword, in, describeOf(context), name)) {
      name.toUpper();
      if (Primitive* member = block->findPrimitive(name)) {
        addMember(member);
      } else {
        raiseStatus(status, kStatusError);
        reportMessage(Severity::Error, MessageModule::Reader, describeOf(context),
                      kMsgCouldntFindPrimitive, describe(), name);
      }
    }
  } else if (key == "CONFIG") {
    String name;
    readSymbol(in, name);
    if (!fieldCutByEnd(status, in)) setConfiguration(CombConfig::parse(name, status, context));
  } else if (key == "REGPROTECT" || key == "REGONOUT") {
    bool flag;
    if (readFlag(status, keyword, in, context, flag)) {
      if (key == "REGPROTECT")
        regProtect_ = flag;
      else
        regOnOut_ = flag;
      if (flag) registerPresent_ = 1;
    }
  } else if (key == "REGVAL") {
    bool flag;
    if (readFlag(status, keyword, in, context, flag)) {
      registerPresent_ = 1;
      setRegVal(flag ? 1 : 0);
    }
  } else if (int pin = unitPinOf(key); pin >= 0) {
    // Only the slot: the endpoints are made once the members are known.
    if (Net* net = readPinNet(status, keyword, in, block, context)) SObject::setInputNet(pin, net);
  } else if (key == "OUT") {
    if (Net* net = readPinNet(status, keyword, in, block, context))
      SObject::setOutputNet(0, net);
  } else {
    readUnknownKeyword(status, keyword, in, context);
    return;
  }
  skipToListEnd(in);
}

void SFu::readEnd(int& status, Thing* context) {
  connectPins(owner());
  // A unit whose record the end of the file cut is not judged.
  if (!inputCutShort() && !checkConfigInputs())
    reportMessage(Severity::Warning, MessageModule::Map, describeOf(owner()), kMsgProblemInMapping,
                  name());
}

// ---- writing ---------------------------------------------------------------------------------

void SFu::writeHeader(int&, std::ostream& out, int indent) {
  writeIndent(out, indent);
  out << "(FUNUNIT " << name();
  if (Net* net = firstOutputNet()) out << " (OUT " << net->name() << ')';
  for (int pin = 0; pin < kUnitPins; ++pin) {
    if (Net* net = inputNet(pin)) {
      out << " (";
      writeFunctionUnitPinName(out, pin);
      out << ' ' << net->name() << ')';
    }
  }
}

void SFu::writeBody(int&, std::ostream& out, int indent) {
  writeIndent(out, indent + 1);
  out << "(CONFIG " << CombConfig::name(config_) << ')';
  if (registerPresent()) {
    writeIndent(out, indent + 1);
    out << "(REGPROTECT ";
    writeBoolean(out, isRegisterProtected());
    out << ')';
    writeIndent(out, indent + 1);
    out << "(REGONOUT ";
    writeBoolean(out, isRegisterOnOutput());
    out << ')';
    std::uint8_t value;
    if (regVal(value)) {
      writeIndent(out, indent + 1);
      out << "(REGVAL ";
      writeBoolean(out, value != 0);
      out << ')';
    }
  }
  TypedListIterator<Primitive> it = primitiveIterator();
  for (Primitive* member = it.first(); member != nullptr; member = it.next()) {
    writeIndent(out, indent + 1);
    out << "(PRIMREF " << member->name() << ')';
  }
  out << ')';
}

}  // namespace tw
