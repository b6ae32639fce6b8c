// The CONSTRAINT record, written from raw and typed constraints alike:
//
//   (CONSTRAINT PHYSICAL PLACEMENT REQUIRED LOC
//    (PRIM G1) (LAYOUT FAST) (PAIR 3 -4))
//
// the four enumerations on the first line; the target, the layout and the value parts on
// the second. Target kinds IOB and FUNUNIT, which the writers produce, are read as well, and
// numbers keep their sign both ways.

#include "files/conwrite.h"

#include <istream>
#include <ostream>
#include <vector>

#include "design/block.h"
#include "design/conman.h"
#include "design/conrawcm.h"
#include "design/constrnt.h"
#include "design/globsig.h"
#include "design/phlay.h"
#include "device/sdstring.h"
#include "device/specpin.h"
#include "files/reader.h"
#include "foundation/directn.h"
#include "foundation/sexpr.h"
#include "foundation/side.h"
#include "foundation/transfrm.h"
#include "foundation/util.h"

namespace tw {

namespace {

String describeOf(const Thing* thing) { return thing ? thing->describe() : String(); }

// Reads a symbol, upper-cased; an enumeration name that matches none of `count` names
// gives `count`. No symbol: `count` as well.
template <class E>
int readEnumeration(std::istream& in, int count) {
  String word;
  if (!readSymbol(in, word)) return count;
  word.toUpper();
  for (int i = 0; i < count; ++i)
    if (word == E(i).name()) return i;
  return count;
}

// A symbol that may start with a minus sign: numbers in the records are signed.
bool readSignedSymbol(std::istream& in, String& out) {
  int c = skipBlanks(in);
  if (c != '-') {
    if (c != ' ') in.putback(static_cast<char>(c));
    return readSymbol(in, out);
  }
  String rest;
  if (!readSymbol(in, rest)) return false;
  out = String("-") + rest;
  return true;
}

// The leading decimal digits of a word, with its sign; none give 0.
int leadingNumber(const String& word) {
  std::string_view text = word.view();
  std::size_t i = 0;
  bool negative = !text.empty() && text[0] == '-';
  if (negative) ++i;
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > 2147483647LL) break;
  }
  return static_cast<int>(negative ? -value : value);
}

bool isCompassName(const String& word) {
  return word == "NORTH" || word == "SOUTH" || word == "EAST" || word == "WEST";
}

bool isSideName(const String& word) {
  return word == "BOTTOM" || word == "TOP" || word == "LEFT" || word == "RIGHT";
}

// The kinds a target part may name; none is -1.
int targetKindOf(const String& keyword) {
  static const struct {
    const char* keyword;
    int kind;
  } kTargets[] = {
      {"PRIM", NamedType::PRIM},       {"NET", NamedType::NET},
      {"PORT", NamedType::PORT},       {"INSTANCE", NamedType::INSTANCE},
      {"PAD", NamedType::PAD},         {"LAYOUT", NamedType::LAYOUT},
      {"IOB", NamedType::IOB},         {"FUNUNIT", NamedType::FUNUNIT},
  };
  for (const auto& t : kTargets)
    if (keyword == t.keyword) return t.kind;
  return -1;
}

// Line 1 of a record and the start of line 2.
void writeRecordStart(std::ostream& out, int indent, Domain domain, Originator originator,
                      Gravity gravity, ConstraintType type) {
  writeIndent(out, indent);
  out << "(CONSTRAINT ";
  writeDomain(domain, out);
  out << ' ';
  writeOriginator(originator, out);
  out << ' ';
  writeGravity(gravity, out);
  out << ' ';
  writeConstraintType(type, out);
  out << ' ';
  writeIndent(out, indent);
}

void writeTargetPart(std::ostream& out, NamedType kind, const String& name) {
  out << " (";
  printNamedType(out, kind);
  out << ' ' << name << ')';
}

void writeStringPart(std::ostream& out, const String& text) {
  out << " (STRING \"" << text << "\")";
}

void writePairPart(std::ostream& out, int x, int y) { out << " (PAIR " << x << ' ' << y << ')'; }

}  // namespace

// ---- enumeration readers ---------------------------------------------------------------------

std::istream& readDomain(std::istream& in, Domain& value) {
  value = Domain(readEnumeration<Domain>(in, Domain::kCount));
  return in;
}

std::istream& readOriginator(std::istream& in, Originator& value) {
  value = Originator(readEnumeration<Originator>(in, Originator::kCount));
  return in;
}

std::istream& readGravity(std::istream& in, Gravity& value) {
  value = Gravity(readEnumeration<Gravity>(in, Gravity::kCount));
  return in;
}

std::istream& readConstraintType(std::istream& in, ConstraintType& value) {
  value = ConstraintType(ConstraintType::UNKNOWN);
  String word;
  if (readSymbol(in, word)) {
    word.toUpper();
    value = ConstraintType::parse(word);
  }
  return in;
}

// ---- the raw record ----------------------------------------------------------------------------

void RawConstraint::readBegin(int& status, std::istream& in, Thing* context) {
  Domain domain;
  Originator originator;
  Gravity gravity;
  readDomain(in, domain);
  readOriginator(in, originator);
  readGravity(in, gravity);
  domain_ = domain;
  originator_ = originator;
  gravity_ = gravity;
  if (fieldCutByEnd(status, in)) return;
  int line = currentLineNumber();
  String header = String::format("constraint header, line %d", line);
  if (!domain.isValid() || !originator.isValid() || !gravity.isValid()) {
    reportNotApplied(describeOf(context), &header);
    raiseStatus(status, kStatusError);
    readConstraintType(in, type_);
    return;
  }
  String word;
  if (!readSymbol(in, word) || inputEnded(in)) {
    raiseStatus(status, kStatusError);
    if (!inputEnded(in)) reportNotApplied(describeOf(context), &header);
    return;
  }
  word.toUpper();
  ConstraintType type = ConstraintType::parse(word);
  if (!type.isValid()) {
    type_ = type;
    reportNotApplied(describeOf(context), &word);
    raiseStatus(status, kStatusError);
    return;
  }
  setType(type);
}

void RawConstraint::readKeyword(int& status, const char* keyword, std::istream& in,
                                Thing* context) {
  String key(keyword);
  int partStatus = kStatusClean;
  bool skipped = false;
  String word;
  if (int kind = targetKindOf(key); kind >= 0) {
    if (readName(in, word)) {
      word.toUpper();
      setTarget(NamedType(kind), word);
    } else {
      partStatus = kStatusError;
    }
  } else if (key == "STRING" || key == "PIN") {
    if (readQuotedString(in, word) || readName(in, word)) {
      word.toUpper();
      setString(word);
    } else {
      partStatus = kStatusError;
    }
  } else if (key == "VALUE") {
    if (readSignedSymbol(in, word)) {
      word.toUpper();
      setValue(leadingNumber(word));
    } else {
      partStatus = kStatusError;
    }
  } else if (key == "PAIR") {
    String second;
    if (readSignedSymbol(in, word) && readSignedSymbol(in, second)) {
      word.toUpper();
      second.toUpper();
      if (isCompassName(word))
        setDirectionLevel(Direction::fromName(word), Level(leadingNumber(second)));
      else if (isSideName(word))
        setEdgePosition(Side::fromName(word.view()), leadingNumber(second));
      else if (!hasPair())
        setPair(leadingNumber(word), leadingNumber(second));
      else
        setSecondPair(leadingNumber(word), leadingNumber(second));
    } else {
      partStatus = kStatusError;
    }
  } else if (key == "TX") {
    if (readSymbol(in, word)) {
      word.toUpper();
      setTransform(word);
    } else {
      partStatus = kStatusError;
    }
  } else if (key == "ASPECT") {
    if (readSymbol(in, word)) {
      word.toUpper();
      setAspect(word);
    }
  } else {
    readUnknownKeyword(partStatus, keyword, in, context);
    skipped = true;
  }
  if (partStatus != kStatusClean && !inputEnded(in)) reportNotApplied(describeOf(context));
  if (!skipped) skipToListEnd(in);
  raiseStatus(status, partStatus);
}

void RawConstraint::writeHeader(int&, std::ostream& out, int indent) {
  writeRecordStart(out, indent, domain_, originator_, gravity_, type_);
  if (hasTarget_ && targetKind_ != NamedType::BLOCK) writeTargetPart(out, targetKind_, targetName_);
  if (hasLayout_ && !targetIsLayout()) out << " (LAYOUT " << layoutName_ << ')';
}

void RawConstraint::writeBody(int&, std::ostream& out, int) {
  if (hasString_) writeStringPart(out, text_);
  if (hasAspect_) out << " (ASPECT " << text_ << ')';
  if (hasTransform_) out << " (TX " << text_ << ')';
  if (hasValue_) out << " (VALUE " << value_ << ')';
  if (hasPair_) writePairPart(out, pairA_.x, pairA_.y);
  if (hasSecondPair_) writePairPart(out, pairB_.x, pairB_.y);
  if (hasEdge_) out << " (PAIR " << Side(pairA_.x).name() << ' ' << pairA_.y << ')';
  if (hasDirectionLevel_)
    out << " (PAIR " << Direction(pairB_.x).nameText() << ' ' << pairB_.y << ')';
  out << ')';
}

// ---- the typed record --------------------------------------------------------------------------

namespace {

// Lists of these kinds hold whole constraints, each written as a record of its own.
bool isListOfRecords(const Constraint& c) {
  return dynamic_cast<const ListConstraint*>(&c) != nullptr &&
         (c.kind() == ConstraintType::RESERVE || c.kind() == ConstraintType::ROUTE);
}

// The value part of an IntConstraint, by its kind.
void writeIntValue(std::ostream& out, const IntConstraint& c) {
  int value = c.intValue();
  switch (c.kindCode()) {
    case ConstraintType::BBOX:
      out << " (ASPECT ";
      writeAspectType(AspectType(value), out);
      out << ')';
      return;
    case ConstraintType::GLOBAL: writeStringPart(out, GlobalSignal(value).longName()); return;
    case ConstraintType::CSIGNAL: writeStringPart(out, SpecialPin(value).name()); return;
    case ConstraintType::TFORM:
      out << " (TX " << Transform::fromIndex(value).name() << ')';
      return;
    default: fatalError("conwrite", 295);
  }
}

}  // namespace

void Constraint::writeHeader(int& status, std::ostream& out, int indent) {
  if (isListOfRecords(*this)) {
    ListIterator it(*entries());
    for (Thing* entry = it.first(); entry != nullptr; entry = it.next())
      entry->writeThing(status, out, indent);
    return;
  }
  writeRecordStart(out, indent, domain(), originator(), gravity(), kind());
  if (owner() != nullptr && !isOnBlock()) writeTargetPart(out, ownerKind(), ownerName());
  if (layout() != nullptr && !isOnLayout()) out << " (LAYOUT " << layout()->name() << ')';
}

void Constraint::writeBody(int&, std::ostream& out, int) {
  if (isListOfRecords(*this)) return;
  if (auto* signal = dynamic_cast<const SignalConstraint*>(this)) {
    ConstrainedThing* object = signal->signalObject();
    writeStringPart(out, GlobalSignal(signal->intValue()).shortName() + ":" +
                             (object != nullptr ? object->name() : String()));
  } else if (auto* number = dynamic_cast<const IntConstraint*>(this)) {
    writeIntValue(out, *number);
  } else if (const Point* pair = this->pair()) {
    writePairPart(out, pair->x, pair->y);
  } else if (const Side* side = this->side()) {
    out << " (PAIR " << side->name() << ' ' << *index() << ')';
  } else if (const Box* box = this->box()) {
    writePairPart(out, box->x1, box->y1);
    writePairPart(out, box->x2, box->y2);
  } else if (const String* text = this->text()) {
    writeStringPart(out, *text);
  } else if (const int* value = this->value()) {
    out << " (VALUE " << *value << ')';
  } else if (const PtrList* path = designators()) {
    String text;
    if (!designatorListText(text, *path)) fatalError("conwrite", 409);
    writeStringPart(out, text);
  }
  out << ')';
}

// ---- the constraint sections -------------------------------------------------------------------

namespace {

bool isBlockFileConstraint(const Constraint& c) {
  if (c.isFromWorkbench()) return false;
  return c.kind() != ConstraintType::GLOBAL || c.isOnNet();
}

}  // namespace

void writeRawConstraintList(const RawConstraintList& list, int& status, std::ostream& out,
                            int indent) {
  if (list.isEmpty()) return;
  writeIndent(out, indent);
  // In the order the records were added (the list holds the newest first), so that a file
  // read and written again keeps its order.
  for (RawConstraint* r = list.previous(nullptr); r != nullptr; r = list.previous(r)) {
    if (r->isFromWorkbench() || r->type() == ConstraintType::REPLACE || !r->type().isValid())
      continue;
    r->writeThing(status, out, indent);
  }
}

void writeConstraintManager(const ConstraintManager& manager, int& status, std::ostream& out,
                            int indent) {
  if (manager.isEmpty()) return;
  writeIndent(out, indent);
  // Reading converts the records last first: an owner met first goes to the front of the
  // chain, a further kind of an owner to the end of its run, and an entry of a kind and
  // originator the owner holds before the equal ones. So the owners are written in chain
  // order, each owner's run from its end, and within the run the entries of one kind and
  // originator in chain order: the file reads back into the chain it was written from.
  std::vector<Constraint*> run;
  auto writeRun = [&] {
    std::size_t end = run.size();
    while (end > 0) {
      std::size_t begin = end - 1;
      while (begin > 0 && run[begin - 1]->kind().equals(run[end - 1]->kind()) &&
             run[begin - 1]->originator().value() == run[end - 1]->originator().value())
        --begin;
      for (std::size_t i = begin; i < end; ++i) run[i]->writeThing(status, out, indent);
      end = begin;
    }
    run.clear();
  };
  for (Constraint* c = manager.first(nullptr); c != nullptr; c = manager.next(c, nullptr)) {
    if (!run.empty() && run.front()->owner() != c->owner()) writeRun();
    if (isBlockFileConstraint(*c)) run.push_back(c);
  }
  writeRun();
}

void writeWorkbenchConstraints(const Block& block, int& status, std::ostream& out, int indent) {
  const RawConstraintList& raw = block.rawConstraints();
  for (RawConstraint* r = raw.previous(nullptr); r != nullptr; r = raw.previous(r))
    if (r->isFromWorkbench()) r->writeThing(status, out, indent);
  const ConstraintManager& manager = block.constraints();
  for (Constraint* c = manager.first(nullptr); c != nullptr; c = manager.next(c, nullptr))
    if (c->isFromWorkbench()) c->writeThing(status, out, indent);
}

void readBlockConstraint(Block* block, int& status, std::istream& in) {
  auto* record = new RawConstraint;
  int own = 0;
  readThing(record, own, in, block);
  raiseStatus(status, own);
  RawConstraintList& list = block->rawConstraints();
  if (own == 0 && list.canAdd(record))
    list.add(record);
  else
    delete record;
}

}  // namespace tw
