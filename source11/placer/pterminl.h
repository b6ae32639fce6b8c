#pragma once
// Placer terminals: where a placement net touches a placeable thing. A terminal keeps the
// grid point of its pin, which its owner refreshes whenever it moves; the cost model takes
// the nets' boxes over these points.

#include <cstdint>
#include <vector>

#include "foundation/array.h"
#include "foundation/box.h"
#include "foundation/transfrm.h"

namespace tw {

class InstanceConnection;
struct NetBlock;
class InstanceRef;
class IobPosition;
class IoPosition;
class Placeable;
class PlaceableObject;
class PlacementModel;
class PlacementNet;
class PortPosition;
class Position;
class SizedPlaceable;

// Where a terminal's point is copied for one of its nets: the net's line and the point in it.
struct PlacerNetSlot {
  NetBlock* net;
  Point* point;
};

class PlacerTerminal : public Thing {
public:
  PlacerTerminal() = default;

  // The item or IO item it belongs to.
  virtual Position* placeable() const { return nullptr; }
  virtual Placeable* coreItem() const { return nullptr; }
  virtual IoPosition* ioItem() const { return nullptr; }
  virtual Thing* designObject() const { return nullptr; }
  virtual InstanceConnection* instancePin() const { return nullptr; }
  // 0 the pin's connections run vertically, 1 horizontally, 2 neither.
  virtual int axis() const { return 2; }
  // The pin's point inside its item.
  virtual Point pinOffset() const { return Point(0, 0); }
  // Copies the position from the owner.
  virtual void updatePosition() = 0;
  virtual bool isPlaced() const = 0;
  virtual bool isFixed() const = 0;
  virtual String name() const = 0;

  int x() const { return x_; }
  int y() const { return y_; }
  Point position() const { return Point(x_, y_); }

  // The copies of the point in the point arrays of the non-global nets the terminal belongs
  // to (made with the nets); the point and its copies change together.
  using NetSlot = PlacerNetSlot;
  std::vector<NetSlot> netSlots;

protected:
  void setPoint(const Point& p) {
    x_ = p.x;
    y_ = p.y;
    for (const NetSlot& slot : netSlots) *slot.point = p;
  }

private:
  int x_ = kUndefinedCoord;
  int y_ = kUndefinedCoord;
};

// The cell of a function-unit item.
class ItemTerminal : public PlacerTerminal {
public:
  explicit ItemTerminal(PlaceableObject* item);

  Position* placeable() const override;
  Placeable* coreItem() const override;
  Thing* designObject() const override;
  void updatePosition() override;
  bool isPlaced() const override;
  bool isFixed() const override;
  String name() const override;

private:
  PlaceableObject* item_;
};

// One connected pin of an instance item, with its point under each of the eight transforms.
class InstancePinTerminal : public PlacerTerminal {
public:
  // `pin` is the point inside the untransformed item; `extent` the item's (w, h).
  InstancePinTerminal(SizedPlaceable* item, InstanceConnection* connection, const Point& pin,
                      const Point& extent, int axis);

  Position* placeable() const override;
  Placeable* coreItem() const override;
  Thing* designObject() const override;
  InstanceConnection* instancePin() const override { return connection_; }
  int axis() const override { return axis_; }
  Point pinOffset() const override;
  void updatePosition() override;
  bool isPlaced() const override;
  bool isFixed() const override;
  String name() const override;

  Point offsetFor(Transform transform) const;

private:
  SizedPlaceable* item_;
  InstanceConnection* connection_;
  short offsets_[8][2];
  std::uint8_t axis_;
};

// The point of an IO item.
class IoItemTerminal : public PlacerTerminal {
public:
  explicit IoItemTerminal(IoPosition* item);

  Position* placeable() const override;
  IoPosition* ioItem() const override { return item_; }
  void updatePosition() override;
  bool isPlaced() const override;
  bool isFixed() const override;
  String name() const override;

private:
  IoPosition* item_;
};

class PortTerminal : public IoItemTerminal {
public:
  explicit PortTerminal(PortPosition* item);
  Thing* designObject() const override;
};

class IobTerminal : public IoItemTerminal {
public:
  explicit IobTerminal(IobPosition* item);
  Thing* designObject() const override;
};

// A pin of an instance that holds only IO blocks: it has no item and stays where it is.
class FixedTerminal : public PlacerTerminal {
public:
  FixedTerminal(InstanceConnection* connection, const Point& point);

  Thing* designObject() const override;
  InstanceConnection* instancePin() const override { return connection_; }
  // A fixed terminal has no owner to follow: a fatal report.
  void updatePosition() override;
  bool isPlaced() const override { return true; }
  bool isFixed() const override { return true; }
  String name() const override { return position().text(); }

private:
  InstanceConnection* connection_;
};

// The one terminal of a function-unit item.
void createItemTerminal(PlaceableObject& item, PtrArray& terminals);
// One terminal for each pin of an instance item whose port has a net inside, at the pin's
// point inside the item (clamped to it).
void createInstancePinTerminals(SizedPlaceable& item, PtrArray& terminals);
// The model's terminals array and every terminal of the run.
void createAllTerminals(PlacementModel* model);
// The member of a net whose design object is the object, or null.
PlacerTerminal* findMember(const PtrArray& members, const Thing* object);
// The connection records of an instance whose port has a net inside the instance's block.
bool pinHasInnerNet(const InstanceConnection* connection);
// The point of a pin inside an instance's layout and the box of what its inner net reaches
// there: the nearest placed end to a corner of the region (w, h).
Point innerPinPoint(const InstanceRef* reference, const InstanceConnection* connection,
                    int width, int height, Box& box);

}  // namespace tw
