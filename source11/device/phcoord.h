#pragma once
// PhCoord: the coordinate that names one resource of the device (a function-unit cell, an
// I/O block, a pad, a global line, or a multiplexer inside a cell or at the chip edge),
// and MuxCoord, the base of the coordinates of the multiplexers inside a cell.
//
// Coordinates are small values. Every kind fits one cell of the coordinate pool: a table
// pointer and at most eight bytes of fields. A coordinate may live on the stack or inside
// the resource it names; one that an operation hands out (clone, translated, otherEnd,
// muxCoordAt, ...) comes from the pool and belongs to the receiver through a CoordPtr,
// which gives the cell back when it goes.
//
// The virtual operations form one contract for all kinds; an operation that a kind does
// not support is a fatal report, and the kind predicates answer false unless a kind says
// otherwise.
//
// Die geometry: N is the die's cells per side (Die::cellsPerSide), L(level) the wire
// length of a level: 1, 4, 16 and N. Cells run from 0 to N - 1, x to the east and y to the
// north; the grid points just outside the die (-1 or N) belong to the side kinds.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

#include "design/globsig.h"
#include "device/specpin.h"
#include "foundation/box.h"
#include "foundation/directn.h"
#include "foundation/side.h"
#include "foundation/tstring.h"

namespace tw {

class AObject;
class PhConn;
class PhCoord;

// ---- the coordinate pool -----------------------------------------------------------------

// One cell of the pool: a table pointer and eight bytes of fields.
constexpr std::size_t kCoordCellSize = sizeof(void*) + 8;
constexpr int kCoordBlockCells = 512;

// A free list of equal cells, refilled with a block of 512 cells threaded in address order;
// the last cell freed is the next handed out. Storage is never given back to the system.
class CoordPool {
public:
  CoordPool() = default;
  CoordPool(const CoordPool&) = delete;
  CoordPool& operator=(const CoordPool&) = delete;
  ~CoordPool();

  void* allocate();
  void release(void* cell);   // null is ignored

  int blockCount() const { return static_cast<int>(blocks_.size()); }
  int freeCount() const;

private:
  void* head_ = nullptr;
  std::vector<void*> blocks_;
};

// The class allocator of every coordinate; the size is not looked at.
void* allocCoord(std::size_t size);
void freeCoord(void* cell, std::size_t size);

// A coordinate handed out by an operation, owned by its receiver.
using CoordPtr = std::unique_ptr<PhCoord>;

// ---- block geometry ----------------------------------------------------------------------

// Whether p lies on the edge facing d of its block of that length (N_CLOCK counts as
// NORTH, S_CLEAR as SOUTH; another direction is a fatal report).
bool isOnBlockEdge(int length, const Point& p, Direction d);
// The cell on the edge facing d of the block of that level with the given origin, at the
// given position along the edge.
Point blockEdgePoint(const Point& origin, Level level, Direction d, int position);
// The origin (south-west cell) of the block of that level that contains p.
Point blockOrigin(const Point& p, Level level);
// p.x for NORTH, SOUTH, N_CLOCK and S_CLEAR; p.y for EAST and WEST.
int positionAlongEdge(const Point& p, Direction d);
// |value| is a multiple of L(level).
bool isLevelMultiple(int value, Level level);
// L(level) cells along d: (0, +L) NORTH and N_CLOCK, (0, -L) SOUTH and S_CLEAR, (+L, 0)
// EAST, (-L, 0) WEST; another direction is a fatal report.
Point stepVector(Direction d, Level level);
// The offset from a cell to the cell whose wire of that level, running in d, arrives at
// it: L(level) cells against d.
Point sourceOffset(Direction d, Level level);
// The highest level whose block edge facing d contains p (at least LEVEL0).
Level highestLevelAt(const Point& p, Direction d);

// Readers of the multiplexer designators inside layout-file records: six fields, the block
// level, the block origin (x y), the multiplexer level, a word (a direction, MAGIC or
// PFU_X1..PFU_X3) and the position along the block edge. They answer the physical
// multiplexer that the designator names, created through the tile when absent. A
// designator with a level outside 0..3, a word that names no multiplexer, a missing field
// or a place the die does not hold is reported as an ERROR with the file and line, and
// answers null: the caller skips the record.
PhConn* readMuxDesignator(std::istream& in, AObject& tile);
// The chip-edge form: only the multiplexer level, the direction and the position count.
PhConn* readEdgeMuxDesignator(std::istream& in, AObject& tile);

// ---- PhCoord -----------------------------------------------------------------------------

class PhCoord {
public:
  virtual ~PhCoord() = default;

  static void* operator new(std::size_t size) { return allocCoord(size); }
  static void operator delete(void* cell, std::size_t size) { freeCoord(cell, size); }

  virtual void setPoint(const Point& p);
  virtual Point point() const;
  // The cell-grid point; for the side kinds the point just outside the chip.
  virtual Point gridPoint() const;
  virtual void setSide(Side side);
  virtual Side side() const;
  virtual void setPosition(int position);   // along the side
  virtual int position() const;
  virtual void setLevel(Level level);
  virtual Level level() const;
  virtual void setDirection(Direction d);
  virtual Direction direction() const;
  // The cell input 0..2 that a function-unit input multiplexer feeds.
  virtual int inputIndex() const;
  virtual GlobalSignal globalSignal() const;
  virtual bool isOffChip() const;
  // The special device pin at side() and position(); NUM_BIT_TYPES when none.
  SpecialPin specialPin() const;
  virtual bool isSameKind(const PhCoord& other) const = 0;
  // Same kind and same place.
  virtual bool equals(const PhCoord& other) const = 0;

  virtual bool isPfu() const { return false; }
  virtual bool isIob() const { return false; }
  virtual bool isGlobal() const { return false; }
  virtual bool isPad() const { return false; }
  virtual bool isUnusedKind() const { return false; }
  virtual bool isMux() const { return false; }       // any multiplexer
  virtual bool isTileMux() const { return false; }   // a multiplexer inside a cell
  virtual bool isEdgeMux() const { return false; }
  virtual bool isPfuMux() const { return false; }
  virtual bool isMagicMux() const { return false; }
  virtual bool isRouteMux() const { return false; }   // route, far, near or output
  virtual bool isFarMux() const { return false; }
  virtual bool isNearMux() const { return false; }
  virtual bool isFarOrNear() const { return false; }
  virtual bool isOutMux() const { return false; }

  // The fields as they stand inside layout-file records.
  virtual std::ostream& writeFields(std::ostream& out) const = 0;
  // Reads what writeFields wrote, where a kind's records are read this way. Answers
  // whether the text named a coordinate of the kind; the fields read are stored either
  // way, and the reader of the record reports a false answer.
  virtual bool readFields(std::istream& in) = 0;
  // The kind word, a blank, then the kind's tagged fields.
  virtual std::ostream& writeTagged(std::ostream& out) const = 0;
  // Reads the fields that follow the kind word; answers as readFields.
  virtual bool readTagged(std::istream& in) = 0;

  virtual bool isOnChipEdge() const;
  // The multiplexer lies on the edge of its block of that level, on the side it faces.
  virtual bool isAlignedForLevel(Level level) const;
  // A new coordinate moved by the offset, as the driving end of a connection when asDriver
  // is set; ok tells whether the result names a resource that exists.
  virtual CoordPtr translated(const Point& offset, bool asDriver, bool& ok) const = 0;
  // A new coordinate whose point is this point minus the origin.
  virtual CoordPtr relativeTo(const Point& origin) const = 0;
  // A new coordinate at the far end of the wire that this multiplexer drives.
  virtual CoordPtr otherEnd() const;
  // A new coordinate of the multiplexer of that level, facing d, whose wire reaches this
  // cell (a chip-edge multiplexer where that place would lie off the die).
  virtual CoordPtr muxCoordAt(Level level, Direction d) const;
  // A new coordinate of the magic multiplexer tied to this one through the magic-wire
  // tables: mode 0 the input table, 1 the output table, 2 the input table seen from the
  // neighbouring cell. A lookup that leaves the chip answers the GLOBAL_ZERO line.
  virtual CoordPtr magicMuxFor(int mode) const;
  virtual void step(Direction d);
  virtual void stepByLevel(Level level);
  // Moves to the next higher level; answers the level it had.
  virtual Level raiseLevel();
  virtual void nextPosition();
  // Walk over a kind's alternatives: first resets, next advances and answers false after
  // the last.
  virtual void first();
  virtual bool next();
  virtual CoordPtr clone() const = 0;
  virtual CoordPtr magicSource(Level level) const;
  virtual CoordPtr magicTarget() const;
  virtual CoordPtr magicSourceEnd() const;
  virtual Direction inputDirection() const;
  virtual Direction outputDirection() const;
  // Where the multiplexer is held in its tile's table: a cell's table for the tile
  // multiplexers, the top tile's edge table for the chip-edge ones.
  virtual void tileSlot(int& group, int& index) const;
  // Creates the physical resource that this coordinate names, sited on the given tile.
  virtual PhConn* makePhysical(AObject* tile) const;
  virtual String text() const;
  // The point in drawing units at which the resource is drawn.
  virtual Point drawPoint() const;

  // The two leading 16-bit fields as a point, sign-extended.
  Point shortPoint() const { return Point(a_, b_); }
  // The grid point just outside the chip at side() and position().
  Point sideGridPoint() const;
  String pointText() const;   // "(%d,%d)" of shortPoint()
  String sideText() const;    // "%s, %d" of the side's name and the position

protected:
  PhCoord() = default;
  PhCoord(int a, int b) : a_(static_cast<int16_t>(a)), b_(static_cast<int16_t>(b)) {}
  PhCoord(const PhCoord&) = default;
  PhCoord& operator=(const PhCoord&) = default;

  // Every kind leads with two 16-bit fields: x and y, side and position, or the signal.
  int16_t a_ = 0;
  int16_t b_ = 0;
};

// ---- SideCoord ---------------------------------------------------------------------------

// The coordinate of a site on the chip's perimeter: a side and a position along it, written
// "LEFT 12" in layout files.
class SideCoord : public PhCoord {
public:
  void setSide(Side side) override { a_ = static_cast<int16_t>(side.value()); }
  Side side() const override { return Side(a_); }
  void setPosition(int position) override { b_ = static_cast<int16_t>(position); }
  int position() const override { return b_; }
  std::ostream& writeFields(std::ostream& out) const override;
  // A side (name or letter, any case; one that does not parse leaves side NONE) and a
  // position; false unless both are there.
  bool readFields(std::istream& in) override;
  bool readTagged(std::istream& in) override { return readFields(in); }
  // The side point: the position's cell start along the side, at 0 or at cell N across.
  Point drawPoint() const override;

protected:
  SideCoord() : PhCoord(Side::NONE, 0) {}
  SideCoord(Side side, int position) : PhCoord(side, position) {}
};

// ---- MuxCoord ----------------------------------------------------------------------------

// The coordinate of a multiplexer inside a cell: the cell's x and y.
class MuxCoord : public PhCoord {
public:
  void setPoint(const Point& p) override;
  Point point() const override { return shortPoint(); }
  Point gridPoint() const override { return shortPoint(); }
  bool isOffChip() const override;
  bool isMux() const override { return true; }
  bool isTileMux() const override { return true; }
  // Multiplexer coordinates are never made relative: a fatal report.
  CoordPtr relativeTo(const Point& origin) const override;
  CoordPtr muxCoordAt(Level level, Direction d) const override;
  CoordPtr magicMuxFor(int mode) const override;
  void step(Direction d) override;
  String text() const override { return point().text(); }
  // The base point, moved into the gap next to the 4 x 4 block for the multiplexers drawn
  // there (device/dpoint).
  Point drawPoint() const override;

  int x() const { return a_; }
  int y() const { return b_; }

protected:
  MuxCoord() = default;
  explicit MuxCoord(const Point& p) : PhCoord(p.x, p.y) {}
};

// The magic-multiplexer lookup shared by the tile and chip-edge multiplexer coordinates.
CoordPtr magicMuxLookup(const PhCoord& coord, int mode);

// Whether a cell lies on the die.
bool isOnDie(const Point& p);

// Readers of coordinate fields in layout-file records: a decimal integer with an optional
// minus sign, and a direction name (NO_DIR for a word that names none). Both answer false
// when nothing of the kind follows.
bool readCoordInteger(std::istream& in, int& out);
bool readCoordDirection(std::istream& in, Direction& d);

}  // namespace tw
