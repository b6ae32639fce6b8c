/*
 * Turns the constraint enumerations into text and back through constant tables indexed by the
 * enumeration value. The name lookups check the index range first, so a value outside a table gets
 * a fallback text instead of a read past its end. The record writers share one helper, which
 * either writes the name or reports the value, and the print functions wrap those writers for the
 * stream operators. Nothing here keeps state between calls.
 */
#include "design/contype.h"

#include <cstring>
#include <ostream>

#include "foundation/msgids.h"
#include "foundation/util.h"

namespace tw {

namespace {

// Rows stand in enumerator order, here and in the tables below. A missing row would still compile
// but leave a null name, which the comparisons would pass to strcmp.
constexpr const char* kDomainNames[Domain::kCount] = {"STRUCTURAL", "PHYSICAL", "BEHAVIORAL",
                                                      "GENERAL"};
constexpr const char* kOriginatorNames[Originator::kCount] = {
    "SCHEMATICS", "SYNTHESIS", "OPTIMIZATION", "MAPPING",
    "PLACEMENT",  "ROUTING",   "WORKBENCH",    "UNSPECIFIED"};
constexpr const char* kGravityNames[Gravity::kCount] = {"INFORMATION", "HINT", "PREFERRED",
                                                        "REQUIRED"};
constexpr const char* kAspectNames[AspectType::kCount] = {"TALL", "WIDE", "SQUARE"};

constexpr const char* kUnknownType = "UNKNOWN constraint type";

// One kind's name and the message id used when a constraint of that kind is not applied, kept
// together so that one index finds both.
struct KindRow {
  const char* name;
  int messageId;
};

// Every id reads "Cannot apply %s"; they differ so that Help on each opens its own topic.
// 49519 belongs to no kind.
constexpr KindRow kKinds[ConstraintType::kNameCount] = {
    {"BBOX", kMsgCannotApplyBbox},         {"RLOC", kMsgCannotApplyRloc},
    {"LOC", kMsgCannotApplyLoc},           {"ALIGN", kMsgCannotApplyAlign},
    {"GLOBAL", kMsgCannotApplyGlobal},     {"RTMAX", kMsgCannotApplyRtmax},
    {"RTDEFER", kMsgCannotApplyRtdefer},   {"W", kMsgCannotApplyW},
    {"ROUTE", kMsgCannotApplyRoute},       {"RTTOP", kMsgCannotApplyRttop},
    {"PART", kMsgCannotApplyPart},         {"REGNAME", kMsgCannotApplyRegname},
    {"REGBIT", kMsgCannotApplyRegbit},     {"PROTECT", kMsgCannotApplyProtect},
    {"INIT", kMsgCannotApplyInit},         {"ADDRESS", kMsgCannotApplyAddress},
    {"CMOS", kMsgCannotApplyCmos},         {"TTL", kMsgCannotApplyTtl},
    {"CSIGNAL", kMsgCannotApplyCsignal},   {"RSIGNAL", kMsgCannotApplyRsignal},
    {"TFORM", kMsgCannotApplyTform},       {"NODELAY", kMsgCannotApplyNodelay},
    {"MIDDELAY", kMsgCannotApplyMiddelay}, {"FAST", kMsgCannotApplyFast},
    {"FASTPIN", kMsgCannotApplyFastpin},   {"PRESERVE", kMsgCannotApplyPreserve},
    {"GROUP", kMsgCannotApplyGroup},       {"MAPGROUP", kMsgCannotApplyMapgroup},
    {"FLATTEN", kMsgCannotApplyFlatten},   {"RESERVE", kMsgCannotApplyReserve},
    {"REPLACE", kMsgCannotApplyReplace},   {"OVERLAP", kMsgCannotApplyOverlap},
    {"RECONFIG", kMsgCannotApplyReconfig}, {kUnknownType, kMsgCannotInterpret},
    {kUnknownType, kMsgCannotInterpret}};

// N is deduced from the array, so the bound follows the table's declared size. The result is never
// null for a full table, which is why the writers test isValid() themselves.
template <int N>
const char* nameIn(const char* const (&names)[N], int index) {
  return index >= 0 && index < N ? names[index] : "";
}

// False for a null text or an index outside the table, so callers need no checks of their own.
template <int N>
bool nameAt(const char* const (&names)[N], int index, const char* text) {
  return index >= 0 && index < N && text != nullptr && std::strcmp(names[index], text) == 0;
}

// A null name marks a value that cannot be written. The value then goes into the warning, since
// the output holds only the word IGNORE in its place.
void writeName(const char* enumeration, const char* name, int value, std::ostream& out) {
  if (name != nullptr) {
    out << name;
    return;
  }
  reportMessage(Severity::Warning, MessageModule::Constraints, String(enumeration),
                kMsgInternalError, String::format("Value %d", value));
  out << "IGNORE";
}

}  // namespace

const char* Domain::name() const { return nameIn(kDomainNames, index_); }
bool Domain::nameEquals(const char* text) const { return nameAt(kDomainNames, index_, text); }

const char* Originator::name() const { return nameIn(kOriginatorNames, index_); }
bool Originator::nameEquals(const char* text) const {
  return nameAt(kOriginatorNames, index_, text);
}

const char* Gravity::name() const { return nameIn(kGravityNames, index_); }
bool Gravity::nameEquals(const char* text) const { return nameAt(kGravityNames, index_, text); }

const char* ConstraintType::name() const {
  return index_ >= 0 && index_ < kNameCount ? kKinds[index_].name : kUnknownType;
}

int ConstraintType::messageId() const {
  return index_ >= 0 && index_ < kNameCount ? kKinds[index_].messageId : kMsgCannotInterpret;
}

ConstraintType ConstraintType::parse(const char* text) {
  if (text == nullptr) return ConstraintType(NONE);
  // The bound includes UNKNOWN, so the text "UNKNOWN constraint type" gives 33, the first of the
  // two rows with that name. Row 34 is not searched, and an unmatched word gives 34.
  for (int i = 0; i <= UNKNOWN; ++i)
    if (std::strcmp(kKinds[i].name, text) == 0) return ConstraintType(i);
  return ConstraintType(NONE);
}

const char* AspectType::name() const { return nameIn(kAspectNames, index_); }

AspectType AspectType::parse(const char* text) {
  // A null text matches no row and so gives NONE.
  for (int i = 0; i < kCount; ++i)
    if (nameAt(kAspectNames, i, text)) return AspectType(i);
  return AspectType(NONE);
}

void writeDomain(Domain v, std::ostream& out) {
  // name() gives "" outside the table, which writeName would write as an empty word without a
  // report. Passing null instead selects the warning, here and in the writers below.
  writeName("Domain", v.isValid() ? v.name() : nullptr, v.value(), out);
}

void writeOriginator(Originator v, std::ostream& out) {
  writeName("Originator", v.isValid() ? v.name() : nullptr, v.value(), out);
}

void writeGravity(Gravity v, std::ostream& out) {
  writeName("Gravity", v.isValid() ? v.name() : nullptr, v.value(), out);
}

// Value 33 is written by its name: a record read without a kind is written back the same.
void writeConstraintType(ConstraintType v, std::ostream& out) {
  // isValid() would stop at 32 and reject UNKNOWN. NONE (34) has a row in the table too but is
  // left out here, so it is reported as "Value 34" and written as IGNORE.
  bool named = v.value() >= 0 && v.value() <= ConstraintType::UNKNOWN;
  writeName("ConstraintType", named ? v.name() : nullptr, v.value(), out);
}

void writeAspectType(AspectType v, std::ostream& out) {
  writeName("AspectType", v.isValid() ? v.name() : nullptr, v.value(), out);
}

// Returns the stream so that operator<< can be chained. Streaming an invalid value therefore also
// raises the writer's warning, even when the text is only for display.
std::ostream& printDomain(std::ostream& out, Domain v) {
  writeDomain(v, out);
  return out;
}

std::ostream& printOriginator(std::ostream& out, Originator v) {
  writeOriginator(v, out);
  return out;
}

std::ostream& printGravity(std::ostream& out, Gravity v) {
  writeGravity(v, out);
  return out;
}

std::ostream& printConstraintType(std::ostream& out, ConstraintType v) {
  writeConstraintType(v, out);
  return out;
}

std::ostream& writeAspectTypeTo(std::ostream& out, AspectType v) {
  writeAspectType(v, out);
  return out;
}

}  // namespace tw
