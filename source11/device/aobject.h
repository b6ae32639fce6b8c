#pragma once
// AObject: the interface of a tile through which physical resources are created, found and
// deleted by their coordinate. Every PhConn holds the AObject of the tile that created it
// (its site tile) and asks it for its layout and its neighbours.
//
// The creating forms (objectCreate, muxObjectCreate, siteCreate) make what is missing,
// with the tiles on the way; siteAt never creates. A coordinate passed in stays the
// caller's.

namespace tw {

class DrawManager;
class HighTile;
class Layout;
class LayoutBlock;
class LowTile;
class PhConn;
class PhCoord;
class PhIob;
class NewTile;
class PhObject;
struct TransferContext;

class AObject {
public:
  virtual ~AObject();

  virtual HighTile* top() = 0;
  virtual LowTile* asLowTile() = 0;
  // The tile of the tile tree this is; null for anything else that holds resources.
  virtual NewTile* asNewTile() { return nullptr; }
  // Copies what this tile holds into the target of the context; answers the status.
  virtual int transfer(TransferContext& context) = 0;
  // A multiplexer coordinate goes to muxObjectCreate, any other to siteCreate.
  virtual PhConn* objectCreate(const PhCoord& coord) = 0;
  virtual PhConn* muxObjectCreate(const PhCoord& coord) = 0;
  virtual PhObject* siteCreate(const PhCoord& coord) = 0;
  virtual PhObject* siteAt(const PhCoord& coord) = 0;
  // Deletes the object at the coordinate; the base is a fatal report.
  virtual bool deleteObjectAt(const PhCoord& coord);
  // The IOB at an IOB coordinate, created when absent; answers its partner IOB, or null.
  virtual PhIob* pairedIobCreate(const PhCoord& coord) = 0;
  virtual LayoutBlock* layoutBlock() = 0;
  virtual Layout* layout() = 0;
  virtual void draw(DrawManager& dm);
};

}  // namespace tw
