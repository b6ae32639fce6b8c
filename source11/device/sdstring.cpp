/*
 * Turns designators into text and copies them. Each writer asks the coordinate for its kind: PFU
 * and IOB pins have different texts as driver and as input, while multiplexers and global lines
 * share one helper for both. A path is the joined texts of its designators, and a single
 * connection is written through two temporary designators. The letters, suffixes and level numbers
 * come from the tables in sdtoken, the same unit that cuts such text into tokens.
 */
#include "device/sdstring.h"

#include "device/phconn.h"
#include "device/sdtoken.h"
#include "foundation/util.h"

namespace tw {

Designator::Designator(CoordPtr coord) : coord_(std::move(coord)) {}

Designator::~Designator() = default;

void Designator::setCoord(CoordPtr coord) { coord_ = std::move(coord); }

// A designator without a coordinate is of no kind, so two empty ones do not match either. The
// input and output indices play no part.
bool Designator::isSameKind(const Designator& other) const {
  return coord_ != nullptr && other.coord_ != nullptr && coord_->isSameKind(*other.coord_);
}

Designator* makeDesignator(const Designator& designator) {
  // The clone keeps the two designators independent: a later setCoord on one leaves the other
  // alone. A missing coordinate stays missing in the copy, and the caller owns the result.
  auto* copy = new Designator(designator.coord() ? designator.coord()->clone() : CoordPtr());
  copy->setInputIndex(designator.inputIndex());
  copy->setOutputIndex(designator.outputIndex());
  return copy;
}

namespace {

// The text of a multiplexer or global line, which is the same for both directions of the
// pin; false for any other kind.
bool resourceText(const PhCoord& c, String& text) {
  if (c.isEdgeMux()) {
    char side = sideLetter(c.side());
    Direction d = c.direction();
    // Clock and clear lines end in k or r with no level number, so they are picked out before
    // directionLetter is asked. Bottom side, position 6 gives "b6k" for N_CLOCK, but "b6e4" for
    // EAST at LEVEL1.
    if (d == Direction::N_CLOCK)
      text = String::format("%c%dk", side, c.position());
    else if (d == Direction::S_CLEAR)
      text = String::format("%c%dr", side, c.position());
    else
      text = String::format("%c%d%c%d", side, c.position(), directionLetter(d),
                            levelNumber(c.level()));
    return true;
  }
  // Global lines are settled here because the remaining forms all start with the coordinate's
  // point.
  if (!c.isMux()) {
    if (!c.isGlobal()) return false;
    text = globalSignalDesignator(c.globalSignal());
    return true;
  }
  Point p = c.point();
  if (c.isPfuMux()) {
    // This is the form inputDesignatorText gives a PFU input, such as "x3y4i2"; here the index
    // comes from the coordinate, there from the designator.
    text = String::format("x%dy%di%d", p.x, p.y, c.inputIndex());
  } else if (c.isFarMux()) {
    text = String::format("x%dy%d%cf", p.x, p.y, directionLetter(c.direction()));
  } else if (c.isNearMux()) {
    text = String::format("x%dy%d%cn", p.x, p.y, directionLetter(c.direction()));
  } else if (c.isOutMux()) {
    text = String::format("x%dy%d%co", p.x, p.y, directionLetter(c.direction()));
  } else if (c.isMagicMux()) {
    text = String::format("x%dy%dm", p.x, p.y);
  } else if (c.isRouteMux()) {
    Direction d = c.direction();
    if (d == Direction::N_CLOCK)
      text = String::format("x%dy%dk", p.x, p.y);
    else if (d == Direction::S_CLEAR)
      text = String::format("x%dy%dr", p.x, p.y);
    else
      text = String::format("x%dy%d%c%d", p.x, p.y, directionLetter(d), levelNumber(c.level()));
  } else {
    return false;
  }
  return true;
}

}  // namespace

String outputDesignatorText(const Designator& designator) {
  const PhCoord* c = designator.coord();
  if (c == nullptr) fatalError("sdstring", 129);
  if (c->isPfu()) {
    Point p = c->point();
    return String::format("x%dy%df", p.x, p.y);
  }
  if (c->isIob())
    return String::format("%c%d%s", sideLetter(c->side()), c->position(),
                          iobOutputSuffix(designator.outputIndex()));
  String text;
  if (!resourceText(*c, text)) fatalError("sdstring", 129);
  return text;
}

String inputDesignatorText(const Designator& designator) {
  const PhCoord* c = designator.coord();
  if (c == nullptr) fatalError("sdstring", 56);
  if (c->isPfu()) {
    Point p = c->point();
    return String::format("x%dy%di%d", p.x, p.y, designator.inputIndex());
  }
  if (c->isIob())
    return String::format("%c%d%s", sideLetter(c->side()), c->position(),
                          iobInputSuffix(designator.inputIndex()));
  // Only kinds with one text for both directions may go on to the output form.
  if (!c->isMux() && !c->isGlobal()) fatalError("sdstring", 56);
  return outputDesignatorText(designator);
}

bool designatorListText(String& text, const PtrList& designators) {
  int count = designators.count();
  if (count == 0) return false;
  std::string result;
  int i = 0;
  TypedListIterator<Designator> it(designators);
  for (Designator* d = it.first(); d != nullptr; d = it.next(), ++i) {
    if (i > 0) result += ',';
    // With three designators only i == 2 is written as an input; with one, count > 1 fails and it
    // keeps its output form.
    bool last = i == count - 1 && count > 1;
    result += (last ? inputDesignatorText(*d) : outputDesignatorText(*d)).view();
  }
  text = String(std::string_view(result));
  return true;
}

void connectionDesignatorText(String& text, PhInput* input, PhOutput* driver) {
  PhConn* source = driver->owner();
  PhConn* sink = input->owner();
  // Each temporary takes ownership of a clone, so the connection's owners keep their own
  // coordinates when both go out of scope.
  Designator from(source->constCoord()->clone());
  from.setOutputIndex(source->outputIndex(driver));
  Designator to(sink->constCoord()->clone());
  to.setInputIndex(sink->inputIndex(input));
  text = outputDesignatorText(from) + "," + inputDesignatorText(to);
}

}  // namespace tw
