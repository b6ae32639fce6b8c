#pragma once
// MidTile: a 16 x 16-cell tile (LEVEL2, a child of the top tile) or a 4 x 4-cell tile
// (LEVEL1, a child of a LEVEL2 tile, whose children are the cells). It finds and makes the
// tiles below it, passes points outside itself to its parent, and keeps the configuration
// bytes that belong to the edges of its block rather than to one cell: for each side and
// each position along it, three bytes with their used marks. Only the 4 x 4 tiles use them.

#include "device/newtile.h"

namespace tw {

class MidTile : public NewTile {
public:
  // No children at construction; every edge byte and used mark 0.
  MidTile(const Point& origin, Level level, NewTile* parent);
  // Deletes the children, in index order.
  ~MidTile() override;

  // Agrees when every child agrees; with mode 0 each child that agreed leaves and goes.
  bool release(int mode) override;
  // The existing children's records, then ")" (files/srlayout).
  void writeBody(int& status, std::ostream& out, int indent) override;

  NewTile* detachFromParent() override;
  // The top tile's chip-edge multiplexers.
  std::unique_ptr<Iterator> muxIterator() override;
  NewTile* childAt(int i, int j) override;
  // A cell at (x + i, y + j) under a LEVEL1 tile, a LEVEL1 tile at (x + 4i, y + 4j) under a
  // LEVEL2 one.
  NewTile* childCreate(int i, int j) override;
  NewTile* takeChild(int i, int j) override;
  NewTile* parent() override { return parent_; }
  NewTile* tileAt(const Point& p, Level level) override;
  LowTile* cellCreate(const Point& p) override;
  // Null with skip = the cells from p to the end of p's child column when that child is
  // missing; the parent's answer (skip 1) for a point outside.
  using NewTile::cellAt;
  LowTile* cellAt(const Point& p, int& skip) override;
  int maxX() const override;
  int maxY() const override;
  LowTile* cellCreateDown(const Point& p) override;
  // Null with skip = the cells to the next existing child (or cell) in p's row, or to the
  // end of the tile.
  LowTile* cellAtDown(const Point& p, int& skip) override;

  HighTile* top() override;
  int transfer(TransferContext& context) override;   // a fatal report
  bool deleteObjectAt(const PhCoord& coord) override;

  // ---- Configurable ----
  // Every existing child is asked, even after one answered false.
  bool computeConfig() override;
  // Every child, made when missing: writing builds the whole subtree.
  void writeConfig() override;
  // Every child, made when missing.
  void connectFromConfig() override;
  // Edge bytes by (byte index 0-2, direction, coordinate along the edge): NORTH, SOUTH,
  // EAST, WEST select the side (N_CLOCK counts as NORTH, S_CLEAR as SOUTH); the position is
  // the coordinate less the tile's x (NORTH, SOUTH) or y (EAST, WEST).
  void setChildByte(int index, uint8_t value, int direction, int coordinate) override;
  uint8_t childByte(int index, int direction, int coordinate) override;
  void setChildUsedByte(int index, uint8_t value, int direction, int coordinate) override;
  uint8_t childUsedByte(int index, int direction, int coordinate) override;
  // Every edge used mark 0xFF or 0, then every existing child.
  void markUsed(bool used) override;

private:
  bool isInside(const Point& p) const;
  NewTile*& child(int i, int j) { return children_[4 * i + j]; }
  // The element of the edge-byte arrays; a direction without an edge, or a byte index or
  // position outside the tile, is a fatal report.
  int edgeIndex(int index, int direction, int coordinate) const;

  NewTile* children_[16] = {};
  NewTile* parent_;
  uint8_t edgeBytes_[48] = {};
  uint8_t edgeUsedBytes_[48] = {};
};

}  // namespace tw
