#pragma once
// HighTile: the top of one layout's tile tree; it stands for the whole chip. It holds the
// 16 x 16-cell child tiles and the sites that belong to no cell (I/O blocks, pads, the
// global lines, the chip-edge multiplexers), makes them on demand, answers every
// coordinate query that a lower tile passes up, offers the iterators over the sites, and
// reads and writes the device's configuration bytes by configuration address.
//
// The chip-edge multiplexers are held in a table of 4 x N x 5 entries, by the two results
// of their coordinate's tileSlot (group: the compass direction, which is the side; index:
// the level, 4 for the clock and clear chains) and their position p: entry
// (group x N + p) x 5 + index.
//
// Configuration bytes by address kind (device/cfgaddr.h): a cell address is one of the
// cell's fields; a 4 x 4 tile-edge address is an edge byte of the cell's 4 x 4 tile (the
// N_CLOCK kind: the cell's field 4); an I/O address at the first or last block of a side is
// one of the chip-edge bytes kept here (3 per side position); a control address is a
// control register. A word is one, two or four bytes by the bus width, the lowest address
// in the lowest byte.

#include <memory>
#include <vector>

#include "device/newtile.h"
#include "foundation/ptrlist.h"

namespace tw {

class MidTile;
class PhInput;
class PhOutput;
class PhGlobal;

// A fixed array of bits, all clear when made.
class BitArray {
public:
  explicit BitArray(uint32_t size) : size_(size), words_((size + 31) / 32, 0u) {}

  uint32_t size() const { return size_; }
  bool test(uint32_t bit) const { return (words_[bit / 32] >> (bit % 32)) & 1u; }
  void set(uint32_t bit, bool on) {
    uint32_t mask = 1u << (bit % 32);
    words_[bit / 32] = on ? (words_[bit / 32] | mask) : (words_[bit / 32] & ~mask);
  }
  void clear() { std::fill(words_.begin(), words_.end(), 0u); }

private:
  uint32_t size_;
  std::vector<uint32_t> words_;
};

class HighTile : public NewTile {
public:
  // Drawing in a layout editor (draw/phdraw.cpp).
  void draw(DrawManager& dm) override;
  // The chip of the current die; the layout is not owned.
  explicit HighTile(Layout* layout);
  // The routing clipboard's copy: a tile of the same chip that belongs to no layout and holds
  // nothing of the original; what it is to hold is transferred into it afterwards.
  explicit HighTile(const HighTile& chip);
  HighTile& operator=(const HighTile&) = delete;
  // Deletes the children, the global lines, the edge multiplexers, the I/O blocks and pads.
  ~HighTile() override;

  int tilesPerSide() const { return tilesPerSide_; }
  int cellsPerSide() const { return cellsPerSide_; }

  // ---- Thing ----
  void mustOverride() override;   // a fatal report: the top tile has no parent
  // The TOPTILE record (files/srlayout): IOBREF, PADREF and the I/O-block connection
  // records here, the others as every tile. The header opens "(TOPTILE 3 (TILE 3 0 0"; the
  // body writes the I/O blocks, the pads, the chip-edge multiplexers, the children and "))".
  void readKeyword(int& status, const char* keyword, std::istream& in, Thing* context) override;
  void writeHeader(int& status, std::ostream& out, int indent) override;
  void writeBody(int& status, std::ostream& out, int indent) override;
  // Asks every child, I/O block, pad, global line and edge multiplexer (all are asked);
  // with mode 0 those that agree go. Clears the count of destination lists.
  bool release(int mode) override;

  // ---- the tile tree ----
  NewTile* detachFromParent() override;   // a fatal report
  std::unique_ptr<Iterator> muxIterator() override;   // the edge multiplexers
  NewTile* childAt(int i, int j) override;
  // A LEVEL2 tile at (16 i, 16 j), made when missing.
  NewTile* childCreate(int i, int j) override;
  NewTile* takeChild(int i, int j) override;
  NewTile* tileAt(const Point& p, Level level) override;
  // A point off the die is a fatal report: the readers check places before they ask.
  LowTile* cellCreate(const Point& p) override;
  // Null for a point off the die, with skip up to the end of the row (or 1).
  using NewTile::cellAt;
  LowTile* cellAt(const Point& p, int& skip) override;
  // The chip-edge multiplexers.
  PhMux* muxCreate(const PhCoord& coord) override;
  PhMux* muxAt(const PhCoord& coord) override;
  int maxX() const override { return cellsPerSide_ - 1; }
  int maxY() const override { return cellsPerSide_ - 1; }
  int childSize() const override { return 16; }
  LowTile* cellCreateDown(const Point& p) override { return cellCreate(p); }
  LowTile* cellAtDown(const Point& p, int& skip) override { return cellAt(p, skip); }

  // ---- AObject ----
  HighTile* top() override { return this; }
  int transfer(TransferContext& context) override;
  // By kind: a function unit through its cell; an I/O block, a pad or a global line in
  // its array; another kind is a fatal report.
  PhObject* siteCreate(const PhCoord& coord) override;
  PhObject* siteAt(const PhCoord& coord) override;
  bool deleteObjectAt(const PhCoord& coord) override;
  LayoutBlock* layoutBlock() override;
  Layout* layout() override { return layout_; }

  // The existing resource at a coordinate, nothing created: a tile multiplexer through
  // its cell, a chip-edge one here, a site through siteAt.
  PhConn* objectAt(const PhCoord& coord);
  // Whether a function-unit, I/O-block or pad coordinate lies on the chip; other kinds
  // answer true.
  bool isValidCoord(const PhCoord& coord) const;
  bool containsPoint(const Point& p) const;

  // Iterators over the sites; the first ones yield the entries of one array in order.
  std::unique_ptr<Iterator> newGlobalIterator();
  std::unique_ptr<Iterator> newIobIterator();
  std::unique_ptr<Iterator> newPadIterator();
  std::unique_ptr<Iterator> newEdgeMuxIterator();
  // Every site a logical object can be mapped onto: the global lines, the I/O blocks, the
  // pads, then the function units of the existing cells.
  std::unique_ptr<Iterator> newSiteIterator();

  // The number of output destination lists currently built in this layout.
  int destinationListCount() const { return destinationListCount_; }
  void countDestinationList() { ++destinationListCount_; }
  void uncountDestinationList() { --destinationListCount_; }
  void clearDestinationListCount() { destinationListCount_ = 0; }

  // ---- configuration access ----
  // One byte, or with the flag its used mark, at a configuration address. An address
  // whose cell or side position lies off the die reads as an absent cell's: 0, or 0xFF
  // as a used mark.
  uint8_t configByteAt(uint32_t address, bool used);
  // Writes one byte; an address whose place lies off the die writes nothing.
  void setConfigByteAt(uint32_t address, uint8_t value);
  // Whether an address names a byte this tile can hold (a place on the die, or a control
  // register): what readers of configuration data test before they write.
  bool holdsConfigAddress(uint32_t address) const;

  // The record of the addresses written in the current output (one bit per address below
  // the control registers); a word counts as written when any of its bytes is.
  void resetWrittenAddresses();
  void setRewriteAllowed(bool allowed) { rewriteAllowed_ = allowed; }
  bool rewriteAllowed() const { return rewriteAllowed_; }
  bool wasAddressWritten(uint32_t address);
  void markAddressWritten(uint32_t address, bool written);
  // The one entry through which the resources emit their configuration words.
  void writeConfigWord(uint32_t address, uint32_t data);

  // ---- manual routing of one input (the router's edits, also replayed by undo) ----
  // Attaches the input to the driver in the tile's layout, recorded when asked; true.
  bool connectDriver(PhOutput* driver, PhInput* input, bool record);
  // Refused (false) when the input is not driven by that driver or carries a tag;
  // otherwise detaches it, recorded when asked, and answers true.
  bool disconnectDriver(PhOutput* driver, PhInput* input, bool record);

  // ---- layout transfer ----
  // Copies the routing of the source tile into this one at the offset: a check pass, then,
  // when it found no problem, the real pass, which marks this tile's block modified. Mode
  // 0 copies every connection, 1 only the selected ones. Answers 0 done, 1 refused.
  int checkThenTransfer(HighTile* source, const Point& offset, int mode);

  // ---- Configurable ----
  bool computeConfig() override;
  void writeConfig() override;
  void connectFromConfig() override;
  uint32_t configWord(uint32_t address) override;
  void setConfigWord(uint32_t address, uint32_t word) override;
  uint32_t usedWord(uint32_t address) override;
  // The chip-edge bytes by (byte index 0-2, side, position); a place off the die is a
  // fatal report.
  void setChildByte(int index, uint8_t value, int side, int position) override;
  uint8_t childByte(int index, int side, int position) override;
  void setChildUsedByte(int index, uint8_t value, int side, int position) override;
  uint8_t childUsedByte(int index, int side, int position) override;
  void markUsed(bool used) override;

  // The arrays walked by the site iterators.
  enum class SiteArray { Globals, Iobs, Pads, EdgeMuxes };

private:
  friend class TileSiteIterator;

  HighTile(Layout* layout, int tilesPerSide, int cellsPerSide);

  int sitePlace(Side side, int position) const;   // fatal off the die
  int edgeMuxIndex(const PhCoord& coord) const;   // fatal off the die
  int edgeByteIndex(int index, int side, int position) const;
  PhConn** siteArray(SiteArray which, int& count, bool& mayHaveEntries);
  std::unique_ptr<Iterator> newTileSiteIterator(SiteArray which);
  BitArray& writtenAddresses();
  // The cell that a tile-edge or cell address names, when it lies on the die.
  bool addressCell(uint32_t address, Point& cell) const;

  std::vector<MidTile*> children_;
  // The site arrays hold every kind as a resource, so one iterator walks them all.
  std::vector<PhConn*> edgeMuxes_;
  std::vector<PhConn*> iobs_;
  std::vector<PhConn*> pads_;
  bool hasEdgeMuxes_ = false;
  bool hasIobs_ = false;
  bool hasPads_ = false;
  bool hasGlobals_ = false;
  PhConn* globals_[11] = {};
  Layout* layout_;
  PtrList objectList_;
  int tilesPerSide_;
  int cellsPerSide_;
  int destinationListCount_ = 0;
  std::vector<uint8_t> edgeBytes_;
  std::vector<uint8_t> edgeUsedBytes_;
  bool rewriteAllowed_ = false;
  std::unique_ptr<BitArray> writtenAddresses_;
};

}  // namespace tw
