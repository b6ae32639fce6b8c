/*
 * Supplies pooled storage, block arithmetic and shared behaviour for the device coordinates, and
 * turns the multiplexer designators of layout text into physical multiplexers. Coordinates made
 * with new take cells from one process-wide free list and return them there, unless
 * TW_POOL_PASSTHROUGH sends both ways to the global heap. The geometry works on remainders by a
 * level's wire length and so expects cells with non-negative x and y. The source lookups use it to
 * choose between chip-edge, output, near and routing multiplexers. A designator is read field by
 * field, placed by the same geometry, checked against the die, and only then handed to the tile.
 */
#include "device/phcoord.h"

#include <cstdlib>
#include <istream>
#include <new>
#include <ostream>

#include "design/phlay.h"
#include "device/die.h"
#include "device/edgemxcd.h"
#include "device/magicmux.h"
#include "device/aobject.h"
#include "device/phfumux.h"
#include "device/phglob.h"
#include "device/routmxcd.h"
#include "foundation/msgids.h"
#include "foundation/sexpr.h"
#include "foundation/util.h"

namespace tw {

// ---- the coordinate pool -----------------------------------------------------------------

static_assert(kCoordCellSize >= sizeof(void*), "a free cell holds the link to the next");

// Frees whole blocks, whether or not their cells came back, so a pool has to outlive every
// coordinate allocated from it.
CoordPool::~CoordPool() {
  for (void* block : blocks_) std::free(block);
}

void* CoordPool::allocate() {
  if (head_ == nullptr) {
    auto* block = takeSystemStorage(
        [] { return static_cast<char*>(std::malloc(kCoordBlockCells * kCoordCellSize)); });
    // Only the start of a block came from malloc, so the block is recorded here for the
    // destructor; a single cell can't be freed.
    blocks_.push_back(block);
    // Thread the cells into the free list in address order.
    for (int i = 0; i < kCoordBlockCells; ++i) {
      // With 8-byte pointers a cell is 16 bytes: cell 0 links to offset 16, cell 1 to offset 32,
      // and cell 511 holds null, which ends the list.
      void* next = i + 1 < kCoordBlockCells ? block + (i + 1) * kCoordCellSize : nullptr;
      *reinterpret_cast<void**>(block + i * kCoordCellSize) = next;
    }
    head_ = block;
  }
  void* cell = head_;
  // The link has to be read before the cell goes out, because the new object overwrites those
  // bytes.
  head_ = *static_cast<void**>(cell);
  return cell;
}

// Writes the link over the first bytes of the cell, so the object in it must already be destroyed.
// Each cell may be given back only once: a second release in a row would link it to itself, and
// allocate would then hand it out again and again.
void CoordPool::release(void* cell) {
  if (cell == nullptr) return;
  *static_cast<void**>(cell) = head_;
  head_ = cell;
}

// Walks the whole list, so the cost grows with the number of free cells. The cells in use are
// blockCount() * kCoordBlockCells minus this count.
int CoordPool::freeCount() const {
  int n = 0;
  for (void* p = head_; p != nullptr; p = *static_cast<void**>(p)) ++n;
  return n;
}

namespace {
[[maybe_unused]] CoordPool& globalCoordPool() {
  // Lives for the whole process: coordinates may be given back during static destruction.
  static CoordPool* pool = new CoordPool;
  return *pool;
}
}  // namespace

void* allocCoord(std::size_t size) {
  // Cells have one fixed size, so a kind with more than eight bytes of fields would run into the
  // next cell. The check stands before the branch and covers both builds.
  TW_CHECK(size <= kCoordCellSize);
#if defined(TW_POOL_PASSTHROUGH)
  return ::operator new(size);
#else
  return globalCoordPool().allocate();
#endif
}

void freeCoord(void* cell, std::size_t) {
#if defined(TW_POOL_PASSTHROUGH)
  ::operator delete(cell);
#else
  globalCoordPool().release(cell);
#endif
}

// ---- block geometry ----------------------------------------------------------------------

bool isOnDie(const Point& p) {
  // The lower bounds matter as much as the upper ones: stepping or translating can give -1, for
  // which the remainders in the block functions don't hold.
  int n = Die::cellsPerSide();
  return p.x >= 0 && p.y >= 0 && p.x < n && p.y < n;
}

// With length 4, y = 7 is on the NORTH edge (7 % 4 = 3) and y = 4 on the SOUTH edge. A negative
// coordinate has a negative remainder, so -1 is not found on the NORTH or EAST edge.
bool isOnBlockEdge(int length, const Point& p, Direction d) {
  switch (d) {
    case Direction::NORTH:
    case Direction::N_CLOCK: return p.y % length == length - 1;
    case Direction::SOUTH:
    case Direction::S_CLEAR: return p.y % length == 0;
    case Direction::EAST: return p.x % length == length - 1;
    case Direction::WEST: return p.x % length == 0;
  }
  TW_FATAL();
}

// The position is a die coordinate, not an offset inside the block, and is not checked against the
// block. Origin (4, 8) at LEVEL1 facing EAST with position 9 gives (7, 9). The span is the block's
// side less one, hence 0 for a single cell.
Point blockEdgePoint(const Point& origin, Level level, Direction d, int position) {
  int span;
  switch (level) {
    case Level::LEVEL0: span = 0; break;
    case Level::LEVEL1: span = 3; break;
    case Level::LEVEL2: span = 15; break;
    case Level::LEVEL3: span = Die::cellsPerSide() - 1; break;
    default: TW_FATAL();
  }
  switch (d) {
    case Direction::NORTH:
    case Direction::N_CLOCK: return Point(position, origin.y + span);
    case Direction::SOUTH:
    case Direction::S_CLEAR: return Point(position, origin.y);
    case Direction::EAST: return Point(origin.x + span, position);
    case Direction::WEST: return Point(origin.x, position);
  }
  TW_FATAL();
}

// At LEVEL1 the cell (6, 9) gives (4, 8); at LEVEL3 every cell of the die gives (0, 0). The
// remainder rounds towards zero, so p must not be negative: -1 would give 0.
Point blockOrigin(const Point& p, Level level) {
  if (level < Level::LEVEL0 || level > Level::LEVEL3) TW_FATAL();
  int len = Die::wireLength(level);
  return Point(p.x - p.x % len, p.y - p.y % len);
}

int positionAlongEdge(const Point& p, Direction d) {
  switch (d) {
    case Direction::NORTH:
    case Direction::SOUTH:
    case Direction::N_CLOCK:
    case Direction::S_CLEAR: return p.x;
    case Direction::EAST:
    case Direction::WEST: return p.y;
  }
  TW_FATAL();
}

// Offsets of either sign are accepted, and 0 is a multiple at every level; -8 passes for LEVEL1
// but not for LEVEL2.
bool isLevelMultiple(int value, Level level) {
  return std::abs(value) % Die::wireLength(level) == 0;
}

Point stepVector(Direction d, Level level) {
  int len = Die::wireLength(level);
  switch (d) {
    case Direction::NORTH:
    case Direction::N_CLOCK: return Point(0, len);
    case Direction::SOUTH:
    case Direction::S_CLEAR: return Point(0, -len);
    case Direction::EAST: return Point(len, 0);
    case Direction::WEST: return Point(-len, 0);
  }
  TW_FATAL();
}

// A LEVEL1 wire running EAST steps by (4, 0), so the offset is (-4, 0): the wire that arrives at x
// = 9 starts at x = 5.
Point sourceOffset(Direction d, Level level) {
  Point step = stepVector(d, level);
  return Point(-step.x, -step.y);
}

Level highestLevelAt(const Point& p, Direction d) {
  // Runs from the longest level down so that the first match is the highest. For x = 19 facing
  // EAST on a die wider than 20 cells, LEVEL2 fails (19 % 16 = 3) and LEVEL1 matches (19 % 4 = 3).
  for (Level level = Level::LEVEL3; level >= Level::LEVEL0; level--)
    if (isOnBlockEdge(Die::wireLength(level), p, d)) return level;
  TW_FATAL();   // unreachable: every point lies on the edge of its own cell
}

// ---- PhCoord: the operations a kind does not support -------------------------------------

void PhCoord::setPoint(const Point&) { TW_FATAL(); }
// These bodies have no return statement, so they rely on TW_FATAL not coming back. A kind
// overrides just the operations it supports.
Point PhCoord::point() const { TW_FATAL(); }
Point PhCoord::gridPoint() const { TW_FATAL(); }
void PhCoord::setSide(Side) { TW_FATAL(); }
Side PhCoord::side() const { TW_FATAL(); }
void PhCoord::setPosition(int) { TW_FATAL(); }
int PhCoord::position() const { TW_FATAL(); }
void PhCoord::setLevel(Level) { TW_FATAL(); }
Level PhCoord::level() const { TW_FATAL(); }
void PhCoord::setDirection(Direction) { TW_FATAL(); }
Direction PhCoord::direction() const { TW_FATAL(); }
int PhCoord::inputIndex() const { TW_FATAL(); }
GlobalSignal PhCoord::globalSignal() const { TW_FATAL(); }
bool PhCoord::isOffChip() const { TW_FATAL(); }
bool PhCoord::isAlignedForLevel(Level) const { TW_FATAL(); }
CoordPtr PhCoord::otherEnd() const { TW_FATAL(); }
CoordPtr PhCoord::muxCoordAt(Level, Direction) const { TW_FATAL(); }
CoordPtr PhCoord::magicMuxFor(int) const { TW_FATAL(); }
void PhCoord::step(Direction) { TW_FATAL(); }
void PhCoord::stepByLevel(Level) { TW_FATAL(); }
Level PhCoord::raiseLevel() { TW_FATAL(); }
void PhCoord::nextPosition() { TW_FATAL(); }
void PhCoord::first() { TW_FATAL(); }
bool PhCoord::next() { TW_FATAL(); }
CoordPtr PhCoord::magicSource(Level) const { TW_FATAL(); }
CoordPtr PhCoord::magicTarget() const { TW_FATAL(); }
CoordPtr PhCoord::magicSourceEnd() const { TW_FATAL(); }
Direction PhCoord::inputDirection() const { TW_FATAL(); }
Direction PhCoord::outputDirection() const { TW_FATAL(); }
void PhCoord::tileSlot(int&, int&) const { TW_FATAL(); }
PhConn* PhCoord::makePhysical(AObject*) const { TW_FATAL(); }
String PhCoord::text() const { TW_FATAL(); }
Point PhCoord::drawPoint() const { TW_FATAL(); }

// ---- PhCoord: shared members -------------------------------------------------------------

SpecialPin PhCoord::specialPin() const { return specialPinAt(side(), position()); }

// Looks only at the edge the multiplexer faces: a cell in the top row answers true for NORTH, but
// for EAST only if it is also in the last column. It needs a kind that supports both point() and
// direction().
bool PhCoord::isOnChipEdge() const {
  Point p = point();
  int n = Die::cellsPerSide();
  switch (direction()) {
    case Direction::NORTH:
    case Direction::N_CLOCK: return p.y == n - 1;
    case Direction::SOUTH:
    case Direction::S_CLEAR: return p.y == 0;
    case Direction::EAST: return p.x == n - 1;
    case Direction::WEST: return p.x == 0;
  }
  // A direction outside the switch is simply not at an edge here, where isOnBlockEdge would report
  // it as fatal.
  return false;
}

// The position runs along x for BOTTOM and TOP and along y for LEFT and RIGHT. On a die of 64
// cells per side, RIGHT 12 gives (64, 12).
Point PhCoord::sideGridPoint() const {
  int p = position();
  int n = Die::cellsPerSide();
  switch (side()) {
    case Side::BOTTOM: return Point(p, -1);
    case Side::TOP: return Point(p, n);
    case Side::LEFT: return Point(-1, p);
    case Side::RIGHT: return Point(n, p);
  }
  TW_FATAL();
}

// Prints the two raw fields, which form a cell only in the kinds that keep x and y there.
String PhCoord::pointText() const { return shortPoint().text(); }

String PhCoord::sideText() const {
  return String::format("%s, %d", side().name(), position());
}

std::ostream& SideCoord::writeFields(std::ostream& out) const {
  return out << side() << ' ' << position();
}

bool SideCoord::readFields(std::istream& in) {
  Side s = Side::NONE;
  in >> s;
  // A side that did not parse may leave failbit set, which would make the position unreadable too.
  // Only that bit is cleared; the end-of-file and bad states stay.
  in.clear(in.rdstate() & ~std::ios::failbit);
  setSide(s);
  int position = 0;
  // Without a position the coordinate keeps its old one, though the side has already been
  // replaced.
  if (!readCoordInteger(in, position)) return false;
  setPosition(position);
  return s != Side::NONE;
}

// ---- MuxCoord ----------------------------------------------------------------------------

void MuxCoord::setPoint(const Point& p) {
  // Fields are 16 bits wide, so x and y must fit that range. The sign survives, which lets
  // isOffChip recognise a cell at -1.
  a_ = static_cast<int16_t>(p.x);
  b_ = static_cast<int16_t>(p.y);
}

bool MuxCoord::isOffChip() const { return !isOnDie(point()); }

CoordPtr MuxCoord::relativeTo(const Point&) const { TW_FATAL(); }

// Moves one cell whatever the level and does not stop at the die edge; the caller can test
// isOffChip afterwards.
void MuxCoord::step(Direction d) {
  switch (d) {
    case Direction::NORTH:
    case Direction::N_CLOCK: ++b_; return;
    case Direction::SOUTH:
    case Direction::S_CLEAR: --b_; return;
    case Direction::EAST: ++a_; return;
    case Direction::WEST: --a_; return;
  }
  TW_FATAL();
}

// The source lies one level length against d; where that is off the die (and always for
// the chip-length level) the wire comes from the chip edge. A neighbour wire that leaves
// the edge of a larger block is driven by the output multiplexer there, which only the
// neighbour level and the cell inputs take; the larger levels take the near multiplexer in
// front of it.
CoordPtr MuxCoord::muxCoordAt(Level level, Direction d) const {
  Point p = point();
  int n = Die::cellsPerSide();
  int len = Die::wireLength(level);
  bool chip = level == Level::LEVEL3;
  switch (d) {
    case Direction::NORTH:
    case Direction::N_CLOCK:
      // A wire running north comes from the south, hence BOTTOM. With length 4, a cell at y = 3
      // has no source cell on the die, while y = 4 is reached from y = 0.
      if (chip || len > p.y) return CoordPtr(new EdgeMuxCoord(level, Side::BOTTOM, p.x));
      p.y -= len;
      break;
    case Direction::SOUTH:
    case Direction::S_CLEAR:
      // On a die of 64 cells with length 4, y = 60 is taken from the TOP edge, while y = 59 is
      // still reached from y = 63.
      if (chip || p.y >= n - len) return CoordPtr(new EdgeMuxCoord(level, Side::TOP, p.x));
      p.y += len;
      break;
    case Direction::EAST:
      if (chip || len > p.x) return CoordPtr(new EdgeMuxCoord(level, Side::LEFT, p.y));
      p.x -= len;
      break;
    case Direction::WEST:
      if (chip || p.x >= n - len) return CoordPtr(new EdgeMuxCoord(level, Side::RIGHT, p.y));
      p.x += len;
      break;
    default: TW_FATAL();
  }
  // The source cell is tested against the edge of its blocks that faces d, the side a
  // level-0 driver faces: a neighbour wire towards d leaves a larger block at that edge, and
  // there stand the output and near multiplexers that drive it. Testing the opposite edge
  // would name multiplexers that the cell inputs and the routing multiplexers never list as
  // their sources.
  if (level == Level::LEVEL0 && highestLevelAt(p, d) > Level::LEVEL0) {
    // Seen from (4, 5) with d EAST, the source cell is (3, 5), at the east edge of its 4-cell
    // block, so this branch is taken. The test of isPfuMux() comes first so that level() is not
    // asked of a function-unit multiplexer; this-> is needed because the parameter hides the
    // method.
    if (isPfuMux() || this->level() == Level::LEVEL0) return CoordPtr(new OutMuxCoord(p, d));
    return CoordPtr(new NearMuxCoord(p, d));
  }
  return CoordPtr(new RouteMuxCoord(p, level, d));
}

CoordPtr MuxCoord::magicMuxFor(int mode) const { return magicMuxLookup(*this, mode); }

CoordPtr magicMuxLookup(const PhCoord& coord, int mode) {
  // Reduces the coordinate to a starting cell and a direction, then searches the four table
  // entries along that direction for one that names it. The result belongs to the caller.
  int n = Die::cellsPerSide();
  int x, y;
  Direction d;
  if (coord.isTileMux()) {
    Point p = coord.point();
    x = p.x;
    y = p.y;
    d = coord.direction();
    if (mode == 2) {
      // Looks back from the neighbour that the multiplexer faces: one at x = 7 facing EAST becomes
      // x = 8 facing WEST. From there on it is an input-table lookup.
      d = d.opposite();
      switch (d) {
        case Direction::NORTH: --y; break;
        case Direction::SOUTH: ++y; break;
        case Direction::EAST: --x; break;
        case Direction::WEST: ++x; break;
        default: TW_FATAL();
      }
      mode = 0;
    }
  } else if (coord.isEdgeMux()) {
    // Starts from the border cell beside the edge multiplexer, facing outwards. The caller's mode
    // is ignored: edge multiplexers use the input table.
    int pos = coord.position();
    switch (coord.side()) {
      case Side::BOTTOM: d = Direction::SOUTH; x = pos; y = 0; break;
      case Side::TOP: d = Direction::NORTH; x = pos; y = n - 1; break;
      case Side::LEFT: d = Direction::WEST; x = 0; y = pos; break;
      case Side::RIGHT: d = Direction::EAST; x = n - 1; y = pos; break;
      default: TW_FATAL();
    }
    mode = 0;
  } else {
    TW_FATAL();
  }
  // A neighbouring cell looked from may lie just off the die: the remainders are taken
  // non-negative so that the tables are never left.
  int bx = ((x % 4) + 4) % 4;
  // For example, -1 gives 3 and 4 gives 0.
  int by = ((y % 4) + 4) % 4;
  // Captures mode by value, so it has to stand after the branches that change it; by now mode 2
  // has become 0.
  auto entry = [mode](int i, int j) {
    return mode == 0 ? magicInputDirection(i, j) : magicOutputDirection(i, j);
  };
  Point result;   // undefined until an entry matches
  // The offsets assume that the starting cell lies on the edge of its 4 x 4 block facing d. EAST
  // from x = 7 scans 4 to 7, and WEST from x = 8 scans 8 to 11. The loops don't stop at a match,
  // so a later one would replace an earlier one.
  switch (d) {
    case Direction::NORTH:
    case Direction::SOUTH:
      for (int i = 0; i < 4; ++i)
        if (entry(bx, i) == d) result = Point(x, d == Direction::NORTH ? y + i - 3 : y + i);
      break;
    case Direction::EAST:
    case Direction::WEST:
      for (int i = 0; i < 4; ++i)
        if (entry(i, by) == d) result = Point(d == Direction::EAST ? x + i - 3 : x + i, y);
      break;
    default: TW_FATAL();
  }
  // Both a missing table entry and a place off the die end in GLOBAL_ZERO. In mode 2, a
  // multiplexer in the last column facing EAST scans from x = N onwards and always lands there.
  if (result.isDefined() && isOnDie(result)) return CoordPtr(new MagicMuxCoord(result));
  return CoordPtr(new GlobalCoord(GlobalSignal::GLOBAL_ZERO));
}

}  // namespace tw

namespace tw {

// Leaves out unchanged when it fails, though blanks and a minus sign may already have been
// consumed.
bool readCoordInteger(std::istream& in, int& out) {
  int c = skipBlanks(in);
  if (c == ' ') return false;   // the end of the input
  bool negative = c == '-';
  // The character may be the first digit, so it goes back for readInteger to see.
  if (!negative) in.putback(static_cast<char>(c));
  int value = 0;
  if (!readInteger(in, value)) return false;
  out = negative ? -value : value;
  return true;
}

// True means only that a word was read; a caller that needs a real direction must also test d for
// NO_DIR.
bool readCoordDirection(std::istream& in, Direction& d) {
  String word;
  if (!readSymbol(in, word)) {
    d = Direction::NO_DIR;
    return false;
  }
  d = Direction::fromName(word);
  return true;
}

}  // namespace tw

// ---- multiplexer designators -------------------------------------------------------------

namespace tw {

namespace {

// The fields of a designator as the reader met them: each one read, in order, up to the
// first that is missing or malformed. A designator that the end of the file cut is not
// judged: the record reader reports the end.
class DesignatorText {
public:
  explicit DesignatorText(std::istream& in) : in_(in) {}
  // A field that fails is not added, so the text in a report stops just before the first bad one.
  // The number is formatted again from its value, not copied from the input.
  bool number(bool (*read)(std::istream&, int&), int& value) {
    if (!read(in_, value)) return false;
    append(String::format("%d", value));
    return true;
  }
  // `read` reads the word into the String it is given.
  template <class Read>
  bool word(Read read) {
    String field;
    if (!read(field)) return false;
    append(field);
    return true;
  }
  void reportBad(AObject& tile) const {
    if (inputEnded(in_)) return;
    // A tile without a layout is reported under the name of the file being read.
    Layout* layout = tile.layout();
    reportMessage(Severity::Error, MessageModule::Reader,
                  layout != nullptr ? layout->describe() : readerFileName(),
                  kMsgInvalidMuxDesignator, text_, currentLineNumber(), readerFileName());
  }

private:
  void append(const String& field) {
    if (!text_.isEmpty()) text_ += " ";
    text_ += field;
  }
  std::istream& in_;
  String text_;
};

// Gives readInteger the signature that number() takes; it serves the level fields, which have no
// sign handling.
bool readUnsigned(std::istream& in, int& value) { return readInteger(in, value); }

// Has to pass before an integer is turned into a Level: blockEdgePoint treats other levels as
// fatal, whereas a bad record should only be reported.
bool isLevelCode(int level) { return level >= Level::LEVEL0 && level <= Level::LEVEL3; }

}  // namespace

// Reads all six fields, picks the coordinate kind from the word and the two levels, and asks the
// tile for the object. The coordinate is a temporary that goes back to the pool on return.
PhConn* readMuxDesignator(std::istream& in, AObject& tile) {
  int la = 0, lb = 0, k = 0;
  int x = kUndefinedCoord, y = kUndefinedCoord;
  char keyword[kKeywordSize] = "";
  DesignatorText text(in);
  // The chain stops at the first field that fails, leaving the later variables at their initial
  // values; nothing below uses them unless complete is set.
  bool complete = text.number(readUnsigned, la) && text.number(readCoordInteger, x) &&
                  text.number(readCoordInteger, y) && text.number(readUnsigned, lb) &&
                  text.word([&](String& field) {
                    bool read = scanKeyword(in, keyword);
                    field = keyword;
                    return read;
                  }) &&
                  text.number(readCoordInteger, k);
  String word(keyword);
  Point origin(x, y);
  CoordPtr coord;
  if (complete && isLevelCode(la) && isLevelCode(lb)) {
    if (word == "MAGIC") {
      coord.reset(new MagicMuxCoord(origin));
    } else if (word == "PFU_X1" || word == "PFU_X2" || word == "PFU_X3") {
      // Character 5 is the digit, so PFU_X2 gives input 1.
      coord.reset(new PfuMuxCoord(origin, word.c_str()[5] - '1'));
    } else {
      Direction d = Direction::fromName(word);
      if (isRoutingDirection(d)) {
        // The position k is not limited here; a cell that ends up off the die is refused by the
        // isOffChip test below.
        Point q = blockEdgePoint(origin, Level(la), d, k);
        // The order of the cases matters, since the last one takes whatever is left. With both
        // levels 0 and direction EAST, a cell at x = 7 is a near multiplexer (7 % 4 = 3), while x
        // = 6 falls through to a LEVEL0 routing multiplexer.
        if (la == 0 && lb == 0 && isOnBlockEdge(4, q, d))
          coord.reset(new NearMuxCoord(q, d));
        else if (la == 1 && lb == 0)
          coord.reset(new OutMuxCoord(q, d));
        else if (la == 0 && lb == 1)
          coord.reset(new FarMuxCoord(q, d));
        else
          coord.reset(new RouteMuxCoord(q, Level(lb), d));
      }
    }
  }
  // Only a multiplexer that a cell of the die holds is handed to the tile.
  bool held = coord && !coord->isOffChip();
  // The cast requires every kind that answers isRouteMux() to derive from RouteMuxCoord. The slot
  // is asked for only once the cell is known to be on the die.
  if (held && coord->isRouteMux()) held = static_cast<RouteMuxCoord&>(*coord).hasTileSlot();
  if (!held) {
    text.reportBad(tile);
    return nullptr;
  }
  return tile.muxObjectCreate(*coord);
}

// The block level and origin are read to get past them and to quote them in a report; they take no
// part in choosing the multiplexer.
PhConn* readEdgeMuxDesignator(std::istream& in, AObject& tile) {
  int la = 0, lb = 0, k = 0;
  int x = kUndefinedCoord, y = kUndefinedCoord;
  String word;
  DesignatorText text(in);
  bool complete = text.number(readUnsigned, la) && text.number(readCoordInteger, x) &&
                  text.number(readCoordInteger, y) && text.number(readUnsigned, lb) &&
                  text.word([&](String& field) {
                    bool read = readSymbol(in, word);
                    field = word;
                    field.toUpper();
                    return read;
                  }) &&
                  text.number(readCoordInteger, k);
  // The lambda prepared the field kept for the report; word itself is what fromName looks up, so
  // it is put in upper case as well.
  word.toUpper();
  Direction d = Direction::fromName(word);
  // This is the only range check on the position before the tile is asked, so k must be within 0
  // to N - 1 here.
  if (!complete || !isLevelCode(lb) || !isRoutingDirection(d) || k < 0 ||
      k >= Die::cellsPerSide()) {
    text.reportBad(tile);
    return nullptr;
  }
  return tile.muxObjectCreate(EdgeMuxCoord::fromDirection(Level(lb), d, k));
}

}  // namespace tw
