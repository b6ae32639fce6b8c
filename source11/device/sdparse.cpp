/*
 * Turns designator text into Designator objects, checks such text without keeping objects, and
 * writes a routed connection back as a list of designators. Parsing and checking share one token
 * walk, readForm, so both accept the same grammar; only the build flag differs. Tokens leave their
 * values in the one lexer state that designatorLexer returns, so values needed later are copied
 * out before the next token is read. The cursor is passed by reference and advances through the
 * text as tokens are consumed.
 */
#include "device/sdparse.h"

#include <algorithm>
#include <vector>

#include "device/phconn.h"

#include "device/edgemxcd.h"
#include "device/magicmux.h"
#include "device/phfu.h"
#include "device/phfumux.h"
#include "device/phglob.h"
#include "device/phiob.h"
#include "device/routmxcd.h"
#include "device/sdstring.h"
#include "device/sdtoken.h"

namespace tw {

namespace {

// A neighbour-level multiplexer cannot cross the edge of its cell's 4 x 4 block. The
// remainder keeps the sign of the coordinate.
bool crossesBlockEdge(const Point& p, Direction d) {
  switch (d.value()) {
    // Cells 0-3 form one block, so NORTH from y = 3 would enter the next block at y = 4, while
    // from y = 2 it stays inside.
    case Direction::NORTH: return p.y % 4 == 3;
    case Direction::SOUTH: return p.y % 4 == 0;
    case Direction::EAST: return p.x % 4 == 3;
    case Direction::WEST: return p.x % 4 == 0;
    default: return false;
  }
}

// The form read so far; complete once it has a coordinate.
struct Form {
  CoordPtr coord;
  int inputIndex = 0;
  int outputIndex = 0;
  bool complete = false;

  // Takes ownership of c: it is kept when building and deleted at once when only checking. The
  // form counts as complete either way, so readForm can test it in both modes.
  void finish(PhCoord* c, bool build) {
    if (build) coord.reset(c);
    else delete c;
    complete = true;
  }
};

// The steps of one designator. Answers false on a syntax error; true with the form
// complete, or incomplete when a designator end came first.
bool readForm(const char*& cursor, Form& form, bool build) {
  DesignatorLexerState& lexer = designatorLexer();
  if (isDesignatorEnd(cursor)) return true;

  int token = nextDesignatorToken(cursor);
  if (token == TOKEN_GLOBAL) {
    form.finish(new GlobalCoord(lexer.globalSignal), build);
    return true;
  }
  if (token == TOKEN_POINT) {
    Point cell(lexer.x, lexer.y);
    // A point alone names no multiplexer: the answer is true but the form stays incomplete, and
    // parseDesignator then yields a null result.
    if (isDesignatorEnd(cursor)) return true;
    token = nextDesignatorToken(cursor);
    switch (token) {
      case TOKEN_CLOCK_OR_CLEAR:
        form.finish(new RouteMuxCoord(cell, lexer.level, lexer.direction), build);
        return true;
      case TOKEN_INPUT_INDEX:
        // Indices 0-2 go into the multiplexer coordinate itself and leave form.inputIndex at 0;
        // indices 3 and 4 name the PFU directly and travel in the form.
        if (lexer.number >= 0 && lexer.number <= 2) {
          form.finish(new PfuMuxCoord(cell, lexer.number), build);
          return true;
        }
        if (lexer.number == 3 || lexer.number == 4) {
          form.inputIndex = lexer.number;
          form.finish(new PfuCoord(cell), build);
          return true;
        }
        return false;
      case TOKEN_MUX_LETTER:
        if (lexer.muxLetter == 'f') form.finish(new PfuCoord(cell), build);
        else if (lexer.muxLetter == 'm') form.finish(new MagicMuxCoord(cell), build);
        // A letter other than f or m has finished nothing, so it comes out as a syntax error.
        return form.complete;
      case TOKEN_DIRECTION: break;
      default: return false;
    }
    Direction d = lexer.direction;
    if (isDesignatorEnd(cursor)) return true;
    token = nextDesignatorToken(cursor);
    if (token == TOKEN_NUMBER) {
      // levelFromNumber must succeed before lexer.level is used. Level 0 is then refused at a
      // block edge, as for NORTH at y = 7, where the n or o letter form is the one accepted.
      if (!levelFromNumber()) return false;
      if (lexer.level == Level::LEVEL0 && crossesBlockEdge(cell, d)) return false;
      form.finish(new RouteMuxCoord(cell, lexer.level, d), build);
      return true;
    }
    if (token != TOKEN_MUX_LETTER) return false;
    switch (lexer.muxLetter) {
      case 'f': form.finish(new FarMuxCoord(cell, d), build); return true;
      case 'n': form.finish(new NearMuxCoord(cell, d), build); return true;
      case 'o': form.finish(new OutMuxCoord(cell, d), build); return true;
      case 'm': form.finish(new MagicMuxCoord(cell), build); return true;
      default: return false;
    }
  }
  if (token != TOKEN_SIDE) return false;

  Side side = lexer.side;
  int position = lexer.position;
  if (isDesignatorEnd(cursor)) return true;
  token = nextDesignatorToken(cursor);
  switch (token) {
    case TOKEN_CLOCK_OR_CLEAR:
      // The side letter does not matter: the clock and clear lines enter on their own side.
      form.finish(
          new EdgeMuxCoord(EdgeMuxCoord::fromDirection(lexer.level, lexer.direction, position)),
          build);
      return true;
    case TOKEN_IOB_INPUT:
      form.inputIndex = lexer.number;
      form.finish(new IobCoord(side, position), build);
      return true;
    case TOKEN_IOB_OUTPUT:
      form.outputIndex = lexer.number;
      form.finish(new IobCoord(side, position), build);
      return true;
    case TOKEN_DIRECTION: break;   // read and not used: the side gives the direction
    default: return false;
  }
  if (isDesignatorEnd(cursor)) return true;
  if (nextDesignatorToken(cursor) != TOKEN_NUMBER || !levelFromNumber()) return false;
  form.finish(new EdgeMuxCoord(lexer.level, side, position), build);
  return true;
}

void skipOne(const char*& cursor, char c) {
  if (*cursor == c) ++cursor;
}

}  // namespace

// True with a null result means the designator ended before it named a coordinate; false means a
// syntax error. A non-null result belongs to the caller.
bool parseDesignator(const char*& cursor, Designator*& result) {
  result = nullptr;
  Form form;
  if (!readForm(cursor, form, true)) return false;
  if (form.complete) {
    result = new Designator(std::move(form.coord));
    result->setInputIndex(form.inputIndex);
    result->setOutputIndex(form.outputIndex);
  }
  return true;
}

bool checkDesignator(const char*& cursor) {
  Form form;
  return readForm(cursor, form, false);
}

// Empty text fails here, though parseDesignatorList accepts it as an empty list. A leading ';' is
// skipped on each turn, so the check carries on past it to the end of the text.
bool checkDesignatorList(const String& text) {
  if (text.isEmpty()) return false;
  const char* cursor = text.c_str();
  while (!isEndOfText(cursor)) {
    skipOne(cursor, ';');
    if (!checkDesignator(cursor)) return false;
    skipOne(cursor, ',');
  }
  return true;
}

// Appends to the list up to the first list separator. On a syntax error the designators already
// appended stay in the list, so the caller must deal with them.
bool parseDesignatorList(const String& text, PtrList& list) {
  const char* cursor = text.c_str();
  if (isEndOfText(cursor) || isListSeparator(cursor)) return true;
  while (!isEndOfText(cursor)) {
    Designator* d = nullptr;
    if (!parseDesignator(cursor, d)) return false;
    if (d != nullptr) {
      auto* previous = static_cast<Designator*>(list.lastItem());
      // Of two PFU multiplexers in a row, the second is rewritten as the PFU of the first,
      // dropping its own point and index: after index 1 at (2, 3) comes the PFU at (2, 3) with
      // input 1. The last item may predate this call if the list was not empty.
      if (previous != nullptr && previous->coord()->isPfuMux() && d->coord()->isPfuMux()) {
        d->setCoord(CoordPtr(new PfuCoord(previous->coord()->point())));
        d->setInputIndex(previous->coord()->inputIndex());
      }
      list.append(d);
    }
    skipOne(cursor, ',');
    if (isListSeparator(cursor)) break;
  }
  return true;
}

// Built back from the sink into a list of its own, so that a refused chain leaves the
// caller's list as it was.
bool connectionPathDesignators(PhOutput* source, PhInput* sink, PtrList& list) {
  auto designatorAt = [](PhConn* owner) { return new Designator(owner->constCoord()->clone()); };
  PtrList path;
  Designator* last = designatorAt(sink->owner());
  last->setInputIndex(sink->owner()->inputIndex(sink));
  path.prepend(last);
  std::vector<PhInput*> walked{sink};
  // Walks from driver to driver until it meets source; when source drives the sink directly the
  // loop is skipped and the path has just two designators.
  for (PhOutput* out = sink->driver(); out != source;) {
    PhInput* passed = nullptr;
    // The order of the tests matters: out is checked before its owner is used, and passed is
    // looked up only once it is set. Meeting an input already walked means a loop, which would
    // otherwise never end.
    bool refused = out == nullptr || !out->owner()->throughInputCreate(passed, out) ||
                   passed == nullptr ||
                   std::find(walked.begin(), walked.end(), passed) != walked.end();
    if (refused) {
      path.deleteAll();
      return false;
    }
    walked.push_back(passed);
    Designator* step = designatorAt(out->owner());
    // A step in the middle is identified by the input the signal enters through; only the source
    // gets an output index.
    step->setInputIndex(out->owner()->inputIndex(passed));
    path.prepend(step);
    out = passed->driver();
  }
  Designator* first = designatorAt(source->owner());
  first->setOutputIndex(source->owner()->outputIndex(source));
  path.prepend(first);
  while (Thing* d = path.popHead()) list.append(d);
  return true;
}

}  // namespace tw
