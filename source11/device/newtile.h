#pragma once
// NewTile: the base of the four tile kinds that every layout's tile tree is made of. The
// top tile (HighTile) stands for the chip; its children are mid-level tiles (MidTile) of
// 16 x 16 cells, whose children are mid-level tiles of 4 x 4 cells, whose children are the
// cells (LowTile). Tiles are made on demand: a fresh tree holds only its top tile, and
// asking for a cell, a multiplexer or a site makes the path of tiles down to it.
//
// A tile is three things at once: a Thing (records, release), the AObject through which
// resources are created, found and deleted by coordinate, and a Configurable that answers
// for configuration bytes. The tiles above the cells take a configuration address where a
// Configurable takes a byte index; a cell takes the index of one of its five fields.
//
// Creating and querying: the creating forms (objectCreate, muxObjectCreate, siteCreate,
// cellCreate, muxCreate, childCreate) make what is missing; the queries (siteAt, muxAt,
// cellAt, childAt, and HighTile::objectAt) never create anything.

#include <cstdint>
#include <memory>

#include "device/aobject.h"
#include "device/config.h"
#include "foundation/box.h"
#include "foundation/directn.h"
#include "foundation/iterator.h"

namespace tw {

class CellIterator;
class PhMux;

// value / size, truncated towards zero (sizes 1, 4 and 16 take a shift).
int scaleByChildSize(int value, int size);

class NewTile : public Thing, public AObject, public Configurable {
public:
  ~NewTile() override;
  NewTile(const NewTile&) = delete;
  NewTile& operator=(const NewTile&) = delete;

  // LEVEL0 a cell, LEVEL1 a 4 x 4 tile, LEVEL2 a 16 x 16 tile, LEVEL3 the chip.
  Level level() const { return Level(level_); }
  int x() const { return x_; }   // the origin: the tile's south-west cell
  int y() const { return y_; }
  Point origin() const { return Point(x_, y_); }

  // ---- Thing ----
  // Detaches the tile from its parent (detachFromParent).
  void mustOverride() override;
  // The records inside a TILE record of a layout (files/srlayout, files/phread): TILE,
  // which names its tile by level and origin (made with the tiles on the way), MUXOUT and
  // MUXIN; they are read with this tile as context, whatever context is given.
  void readKeyword(int& status, const char* keyword, std::istream& in, Thing* context) override;
  // "(TILE level x y"; the kinds write their contents and the closing.
  void writeHeader(int& status, std::ostream& out, int indent) override;
  void writeBody(int& status, std::ostream& out, int indent) override;   // a fatal report

  // ---- the tile tree ----
  // Takes the tile out of its parent and answers it; the top tile has none to leave.
  virtual NewTile* detachFromParent();
  // Walks the existing cells of the die, rows from the bottom, x fastest.
  CellIterator cellIterator();
  // The multiplexers that exist: a cell's own, the top tile's chip-edge ones for the others.
  virtual std::unique_ptr<Iterator> muxIterator() = 0;
  // No tile answers this: a fatal report.
  virtual Point pointQuery(Point& p);
  // The child at column index i and row index j: childAt never creates, childCreate makes
  // it when missing, takeChild takes it out of the tile. Cells have no children.
  virtual NewTile* childAt(int i, int j);
  virtual NewTile* childCreate(int i, int j);
  virtual NewTile* takeChild(int i, int j);
  virtual NewTile* parent();
  // The tile of that level that contains the point, made with the tiles on the way.
  virtual NewTile* tileAt(const Point& p, Level level) = 0;
  // The cell at a point, made with the tiles on the way.
  virtual LowTile* cellCreate(const Point& p) = 0;
  // The existing cell at a point, or null; skip tells how many cells along x a scan may
  // pass over (at least 1).
  virtual LowTile* cellAt(const Point& p, int& skip) = 0;
  LowTile* cellAt(const Point& p);
  // The multiplexer of the coordinate held by this tile (a cell's, or the top tile's
  // chip-edge ones); muxCreate makes it when missing, muxAt never creates.
  virtual PhMux* muxCreate(const PhCoord& coord);
  virtual PhMux* muxAt(const PhCoord& coord);
  virtual int maxX() const = 0;   // the tile's last column
  virtual int maxY() const = 0;   // the tile's last row
  // Cells per side of one child: 1, 4 or 16 for LEVEL1, LEVEL2, LEVEL3.
  virtual int childSize() const;
  // cellCreate and cellAt searched only downwards from this tile.
  virtual LowTile* cellCreateDown(const Point& p) = 0;
  virtual LowTile* cellAtDown(const Point& p, int& skip) = 0;

  // The highest wire level that ends at the origin cell when one leaves it towards d
  // (N_CLOCK: always LEVEL1). Decides which multiplexers and edge bytes a cell has.
  Level wireEndLevel(Direction d) const;

  // ---- AObject ----
  LowTile* asLowTile() override;
  NewTile* asNewTile() override { return this; }
  PhConn* objectCreate(const PhCoord& coord) override;
  // A tile multiplexer through its cell's muxCreate, a chip-edge one through the top tile.
  PhConn* muxObjectCreate(const PhCoord& coord) override;
  // A function unit through its cell; every other site through the top tile.
  PhObject* siteCreate(const PhCoord& coord) override;
  PhObject* siteAt(const PhCoord& coord) override;
  PhIob* pairedIobCreate(const PhCoord& coord) override;
  LayoutBlock* layoutBlock() override;
  Layout* layout() override;
  // The existing resource at any coordinate, nothing created (the top tile's objectAt).
  PhConn* objectAt(const PhCoord& coord);

  // ---- Configurable ----
  void setChildByte(int index, uint8_t value, int group, int position) override;
  uint8_t childByte(int index, int group, int position) override;
  // The byte at a configuration address, read from or written to the resource that owns
  // it (a cell's function unit, a cell's 4 x 4 tile edge bytes, an I/O block).
  void setConfigByte(int address, uint8_t value) override;
  uint8_t configByte(int address) override;

protected:
  NewTile(const Point& origin, Level level);

private:
  int16_t level_;
  int32_t x_ = kUndefinedCoord;
  int32_t y_ = kUndefinedCoord;
};

// Walks every cell of the die that exists, in rows from the bottom, x fastest, asking the
// tile's cellAt and skipping the runs of cells that it says are absent.
class CellIterator : public Iterator {
public:
  explicit CellIterator(NewTile* tile) : tile_(tile) {}

  Thing* first() override;
  Thing* last() override;
  Thing* next() override;
  Thing* prev() override;
  bool contains(const Thing* item) override;

  LowTile* firstCell();
  LowTile* nextCell();
  LowTile* lastCell();
  LowTile* prevCell();

private:
  // The first cell at or after the position, skipping the absent runs; null past the die.
  LowTile* scanForward();

  NewTile* tile_;
  int x_ = kUndefinedCoord;
  int y_ = kUndefinedCoord;
};

}  // namespace tw
