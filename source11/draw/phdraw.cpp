// The layout drawing: the background of the chip, the sites in use, instance outlines, the
// route box and RESERVE areas, and the connections (flight lines, wires arriving at every
// multiplexer and site, the route of a selected connection). Each device object draws
// itself through its draw operations, defined here for the device classes.

#include <memory>

#include "design/block.h"
#include "design/conman.h"
#include "design/constrnt.h"
#include "design/instance.h"
#include "design/phlay.h"
#include "design/sobject.h"
#include "device/die.h"
#include "device/dpoint.h"
#include "device/edgemux.h"
#include "device/edgemxcd.h"
#include "device/fnomux.h"
#include "device/hightile.h"
#include "device/lowtile.h"
#include "device/magicmux.h"
#include "device/midtile.h"
#include "device/mux.h"
#include "device/phfu.h"
#include "device/phfumux.h"
#include "device/phglob.h"
#include "device/phiob.h"
#include "device/phpad.h"
#include "device/phwire.h"
#include "device/pkgmap.h"
#include "device/routemux.h"
#include "device/routmxcd.h"
#include "device/ymux.h"
#include "draw/colors.h"
#include "draw/drawmgr.h"
#include "draw/phdraw.h"
#include "foundation/msgids.h"
#include "foundation/util.h"
#include "router/laysinks.h"
#include "router/routeopt.h"
#include "session/edsess.h"

namespace tw {

namespace {

// The direction pointing into the function-unit square from the track of direction d.
Direction intoSquare(Direction d) {
  // Callers pass only the four wire directions; the default stands for WEST.
  switch (d.value()) {
    case Direction::NORTH: return Direction::WEST;
    case Direction::SOUTH: return Direction::EAST;
    case Direction::EAST: return Direction::SOUTH;
    default: return Direction::NORTH;
  }
}

// Stops along the clock line at x = 84 and the clear line at x = 12, by rising y. drawEntry writes
// some of them out as plain numbers, (84, 32) and (84, 22) for the clock, (12, 0) and (12, 10) for
// the clear, so the two places must change together.
const Point kClockPoint[5] = {{84, 0}, {84, 10}, {84, 22}, {84, 32}, {84, 96}};
const Point kClearPoint[5] = {{12, 0}, {12, 10}, {12, 22}, {12, 32}, {12, 96}};

// Dereferences both the object and its coordinate, so callers check for null first.
const PhCoord& coordOf(const PhConn* conn) { return *conn->constCoord(); }

// Null means that the site is free.
SObject* mappedOf(const PhObject* site) {
  SObject* object = nullptr;
  return site->mappedObject(object) ? object : nullptr;
}

// Set when the drawing was stopped; later stages are skipped.
bool stopped(DrawManager& dm) {
  // checkAbort is polled only while the drawing is not yet stopped; its answer is kept in the
  // manager, where the callers' later stages find it.
  if (!dm.drawStopped() && checkAbort() != 0) dm.stopDrawing();
  return dm.drawStopped();
}

// The colour of a connection arriving at an input driven by multiplexer coordinate src.
int arrivalColor(const PhInput* input, const PhCoord& src) {
  // Selection wins over every other colour, and the magic test has to come before the level
  // colour, which would otherwise be taken.
  if (input->isSelected()) return kColorSelected;
  if (src.direction() == Direction::N_CLOCK) return kColorClockLine;
  if (src.direction() == Direction::S_CLEAR) return kColorClearLine;
  if (src.isMagicMux()) return kColorMagicWire;
  return levelColor(src.level());
}

// The colour of a wire ending at multiplexer coordinate m (its own direction and level).
int entryColor(const PhInput* input, const PhCoord& m) {
  // Used where the driver is an I/O site or a global, which has no multiplexer level to take a
  // colour from.
  if (input->isSelected()) return kColorSelected;
  if (m.direction() == Direction::N_CLOCK) return kColorClockLine;
  if (m.direction() == Direction::S_CLEAR) return kColorClearLine;
  return levelColor(m.level());
}

// The entry of a connection at multiplexer coordinate dst (cell origin set there).
void drawEntry(DrawManager& dm, const PhCoord& dst) {
  // Connections are drawn backwards, from the receiving end to the driver. The pen is left at the
  // tail of the entry, and drawExit or drawMagicExit goes on from there, so this must run first.
  const Direction d = dst.direction();
  switch (d.value()) {
    case Direction::NORTH:
    case Direction::SOUTH:
    case Direction::EAST:
    case Direction::WEST:
      dm.drawArrowHead(muxEntryHead[dst.level()][d], d);
      dm.lineToLocal(muxEntryTail[dst.level()][d]);
      break;
    case Direction::N_CLOCK:
      dm.drawArrowHead(Point(84, 32), Direction::NORTH);
      dm.lineToLocal(Point(84, 22));
      break;
    case Direction::S_CLEAR:
      dm.drawArrowHead(Point(12, 0), Direction::SOUTH);
      dm.lineToLocal(Point(12, 10));
      break;
    default: TW_FATAL();
  }
}

// The multiplexer two driver steps back from a multiplexer: its input 0's driver's owner,
// then again; null when a step is missing.
const PhConn* twoStepsBack(const PhConn* mux) {
  // Only input 0 is followed. The const_cast is there just to reach inputAt; nothing is changed.
  const PhConn* at = mux;
  for (int step = 0; step < 2; ++step) {
    if (at->inputCount() < 1) return nullptr;
    const PhInput* input = const_cast<PhConn*>(at)->inputAt(0);
    if (input == nullptr || input->driver() == nullptr) return nullptr;
    at = input->driver()->owner();
  }
  return at;
}

// The last line of a magic wire: to the function-unit entry of the multiplexer two steps
// back from src.
void magicEntryEnd(DrawManager& dm, const PhConn* src) {
  // The points are relative to the cell of src, so the caller must have moved the cell origin
  // there already. When no multiplexer is found, or its direction is not one of the four wire
  // directions, the line just ends where it is.
  const PhConn* x = twoStepsBack(src);
  if (x == nullptr) return;
  const PhCoord& c = coordOf(x);
  const Direction d = c.direction();
  if (d.value() > Direction::WEST) return;
  dm.lineToLocal(c.level() == Level::LEVEL0 ? fuEntryHead[d] : fuEntry2Head[d]);
}

// The magic wire from src (a magic multiplexer) toward this multiplexer dst; the cell origin
// is at dst.
void drawMagicExit(DrawManager& dm, const PhConn* src, const PhCoord& dst) {
  const PhCoord& s = coordOf(src);
  CoordPtr t = s.magicTarget();
  // A destination equal to the magic target lies on the output side; any other is drawn as lying
  // on the input side. In both branches the first two points belong to the cell of dst and the
  // last two to the cell of src, so the origin changes in between and the next line bridges the
  // cells.
  if (t && dst.equals(*t)) {
    const Direction d = s.outputDirection();
    dm.lineToLocal(magicMuxOut[d]);
    dm.lineToLocal(magicMuxOutEdge[d]);
    dm.setCellOrigin(s);
    dm.lineToLocal(magicOutBend[d]);
    dm.lineToLocal(magicOutEnd[d]);
  } else {
    const Direction d = s.inputDirection();
    dm.lineToLocal(magicMuxIn[d]);
    dm.lineToLocal(magicMuxInEdge[d]);
    dm.setCellOrigin(s);
    dm.lineToLocal(magicInBend[d]);
    dm.lineToLocal(magicInEnd[d]);
  }
  magicEntryEnd(dm, src);
}

// The exit of a connection from multiplexer src toward dst (cell origin at dst).
void drawExit(DrawManager& dm, const PhCoord& src, const PhCoord& dst) {
  const Direction sd = src.direction();
  const Direction dd = dst.direction();
  const Level sl = src.level();
  // Clock and clear lines have a path of their own. From a clock entry, which ends at (84, 22),
  // the line goes to (84, 10), (84, 0) and then (84, 32) in the source's cell; from a clear entry
  // it goes from (12, 10) to (12, 22), (12, 32) and the source's (12, 0).
  switch (sd.value()) {
    case Direction::N_CLOCK:
      dm.lineToLocal(kClockPoint[1]);
      dm.lineToLocal(kClockPoint[0]);
      dm.lineToCoord(src, kClockPoint[3]);
      return;
    case Direction::S_CLEAR:
      dm.lineToLocal(kClearPoint[2]);
      dm.lineToLocal(kClearPoint[3]);
      dm.lineToCoord(src, kClearPoint[0]);
      return;
    case Direction::NORTH:
    case Direction::SOUTH:
    case Direction::EAST:
    case Direction::WEST: break;
    default: TW_FATAL();
  }
  // From here on the source has one of the four wire directions. The special cases are tried first
  // and meet the source's track directly; the general case at the end goes round the exit bend.
  const bool chip = sl == Level::LEVEL3;
  if (sl == Level::LEVEL0 && dd == Direction::N_CLOCK) {
    dm.lineToLocal(muxEntryHead[0][Direction::NORTH]);
  } else if (sl == Level::LEVEL0 && dd == Direction::S_CLEAR) {
    dm.lineToLocal(muxEntryHead[0][Direction::SOUTH]);
  } else if (chip && sd == Direction::NORTH && dd == Direction::N_CLOCK && dst.isEdgeMux()) {
    dm.lineToLocal(muxEntryHead[3][Direction::NORTH]);
  } else if (chip && sd == Direction::SOUTH && dd == Direction::S_CLEAR && dst.isEdgeMux()) {
    dm.lineToLocal(muxEntryHead[3][Direction::SOUTH]);
  } else if (chip && dd == sd && dst.isEdgeMux() &&
             (dst.level() == Level::LEVEL1 || dst.level() == Level::LEVEL2)) {
    dm.lineToLocal(muxEntryHead[3][dd]);
  } else if (chip && dst.level() == Level::LEVEL1 && src.drawPoint() == dst.drawPoint()) {
    // Source and destination share a cell here, so the line follows the source's own entry from
    // tail to head instead of an exit bend.
    dm.lineToLocal(muxEntryTail[3][sd]);
    dm.lineToLocal(muxEntryHead[3][sd]);
  } else {
    dm.lineToLocal(muxExitBend[sl][sd]);
    dm.lineToLocal(muxExitTail[sl][sd]);
  }
  // A level 0 exit ends within the destination's cell; the longer wires run on to the cell of
  // their source.
  if (sl > Level::LEVEL0) dm.lineToCoord(src, muxEntryHead[sl][sd]);
}

bool drawsRouting(const DrawManager& dm) { return dm.option(kViewRouting); }

}  // namespace

// ---- connections arriving at inputs ---------------------------------------------------------

void PhInput::drawConnection(DrawManager& dm) {
  // The receiving input draws the wire. A driver that is not a multiplexer knows the shape of its
  // own output, so the work passes to its drawOutputTo; multiplexer drivers are handled here.
  if (driver() == nullptr) return;
  PhConn* srcConn = driver()->owner();
  const PhCoord& src = coordOf(srcConn);
  if (!src.isMux()) {
    srcConn->drawOutputTo(dm, driver(), this);
    return;
  }
  const PhCoord& dst = coordOf(owner());
  dm.selectColor(arrivalColor(this, src));
  dm.setCellOrigin(dst);
  // Level 0 to level 0 is a single short line between neighbouring tracks. Far, near, output and
  // magic multiplexers are kept out because their wires have other shapes.
  if ((src.isRouteMux() || src.isEdgeMux()) && !src.isFarOrNear() && !src.isOutMux() &&
      src.level() == Level::LEVEL0 && dst.level() == Level::LEVEL0 && dst.isMux() &&
      !dst.isMagicMux()) {
    const Direction dd = dst.direction(), sd = src.direction();
    if (dd.value() <= Direction::WEST && sd.value() <= Direction::WEST) {
      // A wire that goes straight on gets an arrow head, while one that turns only starts at the
      // same point. For a NORTH input driven from EAST the line runs from the NORTH head to the
      // EAST tail. Clock and clear directions fall through to the general drawing below.
      if (dd == sd) {
        dm.drawArrowHead(wireHead[0][dd], dd);
      } else {
        dm.moveToLocal(wireHead[0][dd]);
      }
      dm.lineToLocal(wireTail[0][sd]);
      return;
    }
  }
  drawEntry(dm, dst);
  if (src.isMagicMux()) {
    drawMagicExit(dm, srcConn, dst);
    return;
  }
  drawExit(dm, src, dst);
}

// An object draws nothing unless its class overrides this.
void PhConn::draw(DrawManager&) {}

// Each object draws the wires that arrive at it, not those that leave it, so a wire is not drawn
// from both of its ends. Inputs without a driver are passed over, which drawConnection relies on
// only as a second check.
void PhConn::drawInputs(DrawManager& dm) {
  if (!drawsRouting(dm)) return;
  for (int i = 0; i < inputCount(); ++i) {
    PhInput* input = inputAt(i);
    if (input != nullptr && input->isDriven()) input->drawConnection(dm);
  }
}

// PhInput::drawConnection comes here for every driver that is not a multiplexer, so a class that
// can be such a driver must override this.
void PhConn::drawOutputTo(DrawManager&, PhOutput*, PhInput*) { TW_FATAL(); }

// ---- multiplexers ---------------------------------------------------------------------------

void PhMux::draw(DrawManager&) { TW_FATAL(); }

// The row or column test, and not the cell test, lets wires show that cross the window from a
// multiplexer outside it.
void PhRouteMux::draw(DrawManager& dm) {
  if (dm.isRowOrColumnVisible(coordOf(this).gridPoint())) drawInputs(dm);
}

void PhEdgeMux::draw(DrawManager& dm) {
  if (dm.isRowOrColumnVisible(coordOf(this).gridPoint())) drawInputs(dm);
}

void PhNearMux::draw(DrawManager& dm) {
  if (dm.isCellVisible(coordOf(this).gridPoint())) drawInputs(dm);
}

// Wires of a magic multiplexer are drawn from the multiplexers it drives, through to the
// function-unit entry they started from, so there is nothing left to draw here.
void PhMagicMux::draw(DrawManager&) {}

void PhOutMux::draw(DrawManager& dm) {
  if (!drawsRouting(dm) || inputCount() < 1) return;
  PhInput* input = inputAt(0);
  if (input == nullptr || !input->isDriven()) return;
  const PhCoord& own = coordOf(this);
  // The cell test is enough because every line below stays within this multiplexer's own cell. The
  // long part of the wire is drawn by PhFarMux::draw, which picks it up at the same edge or tail
  // point where this one stops.
  if (!dm.isCellVisible(own.gridPoint())) return;
  const PhConn* drvConn = input->driver()->owner();
  const PhCoord& drv = coordOf(drvConn);
  const Direction d = own.direction();
  dm.setCellOrigin(own);
  dm.selectColor(input->isSelected() ? kColorSelected : kColorLocalWire);
  dm.drawArrowHead(muxEntryHead[0][d], d);
  dm.lineToLocal(muxEntryTail[0][d]);
  if (!drv.isMux()) return;
  // A near multiplexer's exit is drawn directly. For any other driver the shape depends on what
  // feeds that driver, so one more step back is taken through its input 0.
  if (drv.isNearMux()) {
    dm.lineToLocal(muxExitBend[0][drv.direction()]);
    dm.lineToLocal(muxExitTail[0][drv.direction()]);
    return;
  }
  const PhConn* x = nullptr;
  if (drvConn->inputCount() > 0) {
    const PhInput* in0 = const_cast<PhConn*>(drvConn)->inputAt(0);
    if (in0 != nullptr && in0->driver() != nullptr) x = in0->driver()->owner();
  }
  if (x == nullptr) return;
  const PhCoord& xc = coordOf(x);
  if (xc.isMagicMux()) {
    // The side is chosen as in drawMagicExit, but it is the driver that is compared with the magic
    // target, since the driver is what the magic wire reaches.
    CoordPtr t = xc.magicTarget();
    if (t && drv.equals(*t)) {
      dm.lineToLocal(magicMuxOut[d]);
      dm.lineToLocal(magicMuxOutEdge[d]);
    } else {
      dm.lineToLocal(magicMuxIn[d]);
      dm.lineToLocal(magicMuxInEdge[d]);
    }
  } else if (xc.isMux() && xc.direction().value() <= Direction::WEST) {
    dm.lineToLocal(muxExitBend[xc.level()][xc.direction()]);
    dm.lineToLocal(muxExitTail[xc.level()][xc.direction()]);
  }
}

void PhFarMux::draw(DrawManager& dm) {
  if (!drawsRouting(dm) || inputCount() < 1) return;
  PhInput* input = inputAt(0);
  if (input == nullptr || !input->isDriven()) return;
  const PhCoord& own = coordOf(this);
  if (!dm.isRowOrColumnVisible(own.gridPoint())) return;
  const PhConn* drvConn = input->driver()->owner();
  const PhCoord& drv = coordOf(drvConn);
  const Direction d = own.direction();
  const bool selected = input->isSelected();
  dm.setCellOrigin(own);
  // Magic drivers must be tested before the plain multiplexer case, which would also accept them.
  if (drv.isMagicMux()) {
    dm.selectColor(selected ? kColorSelected : kColorMagicWire);
    CoordPtr t = drv.magicTarget();
    if (t && own.equals(*t)) {
      // Starts at the edge point where PhOutMux::draw left off, then changes to the driver's cell
      // for the rest. The origin stays there for magicEntryEnd, which needs it.
      dm.moveToLocal(magicMuxOutEdge[d]);
      dm.setCellOrigin(drv);
      dm.lineToLocal(magicOutBend[d]);
      dm.lineToLocal(magicOutEnd[d]);
    } else {
      dm.moveToLocal(magicMuxInEdge[d]);
      dm.setCellOrigin(drv);
      dm.lineToLocal(magicInBend[d]);
      dm.lineToLocal(magicInEnd[d]);
    }
    magicEntryEnd(dm, drvConn);
  } else if (drv.isGlobal()) {
    dm.selectColor(selected ? kColorSelected : kColorLocalWire);
    // No wire is drawn to a global source; a pin mark at the entry stands for it.
    dm.drawLocalRectAt(muxEntryTail[0][d], pinMark);
  } else if (drv.isMux() && drv.direction().value() <= Direction::WEST) {
    dm.selectColor(selected ? kColorSelected : levelColor(drv.level()));
    // Runs from the exit tail in this cell to the source's track in its own cell.
    dm.moveToLocal(muxExitTail[drv.level()][drv.direction()]);
    dm.lineToCoord(drv, muxEntryHead[drv.level()][drv.direction()]);
  }
}

void PhFuMux::draw(DrawManager& dm) {
  if (!drawsRouting(dm) || inputCount() < 1) return;
  PhInput* input = inputAt(0);
  if (input == nullptr || !input->isDriven()) return;
  const PhCoord& own = coordOf(this);
  if (!dm.isRowOrColumnVisible(own.gridPoint())) return;
  const PhCoord& drv = coordOf(input->driver()->owner());
  // Only a multiplexer can drive an input multiplexer; anything else draws nothing.
  if (!drv.isMux() || drv.isMagicMux()) return;
  const Direction dd = drv.direction();
  if (dd.value() > Direction::WEST) return;
  dm.selectColor(input->isSelected() ? kColorSelected : levelColor(drv.level()));
  dm.setCellOrigin(own);
  // The wire comes along track dd and turns into the square, so the arrow head points along e and
  // not along dd.
  const Direction e = intoSquare(dd);
  // A level 0 wire ends at the tail in this cell; a longer one uses the second set of entry points
  // and runs on to the driver's cell.
  if (drv.level() == Level::LEVEL0) {
    dm.drawArrowHead(fuEntryHead[dd], e);
    dm.lineToLocal(fuEntryBend[dd]);
    dm.lineToLocal(wireTail[0][dd]);
  } else {
    dm.drawArrowHead(fuEntry2Head[dd], e);
    dm.lineToLocal(fuEntry2Bend[dd]);
    dm.lineToCoord(drv, muxEntryHead[1][dd]);
  }
}

// Drawing one is a fatal error, so none may turn up among the slots that LowTile::draw goes
// through.
void PhYMux::draw(DrawManager&) { TW_FATAL(); }

// ---- sites ----------------------------------------------------------------------------------

void PhFu::draw(DrawManager& dm) {
  const PhCoord& at = coordOf(this);
  dm.setCellOrigin(at);
  // The site's body needs its cell in view, but the clock and clear wires need only its row or
  // column. That is why drawInputs is called outside the test and makes its own.
  SObject* object = mappedOf(this);
  if (object != nullptr && dm.isCellVisible(at.gridPoint())) {
    if (dm.option(kViewUnits)) {
      dm.selectColor(dm.layout()->isSelected(object) ? kColorSelected : kColorFunctionUnit);
      dm.drawLocalRect(fuSquare);
      dm.selectColor(kColorResources);
      // Pins without a net get a mark, so the free pins of a used site can be seen.
      for (int i = 0; i < 3; ++i)
        if (object->inputNet(i) == nullptr) dm.drawLocalRectAt(fuInputPin[i], pinMark);
      if (object->outputNet(0) == nullptr) dm.drawLocalRectAt(fuOutputPin, pinMark);
    }
    if (dm.option(kViewPrimitiveNames))
      dm.drawTextLocal(primitiveTextAt, object->describePrimitives().view());
    if (dm.option(kViewUniqueNames)) dm.drawTextLocal(nameTextAt, object->name().view());
  }
  drawInputs(dm);
}

// Replaces the general version: only the clock at input 3 and the clear at input 4 are drawn here,
// each under its own view option as well as the routing option.
void PhFu::drawInputs(DrawManager& dm) {
  if (!drawsRouting(dm) || mappedOf(this) == nullptr) return;
  const PhCoord& at = coordOf(this);
  if (!dm.isRowOrColumnVisible(at.gridPoint())) return;
  dm.setCellOrigin(at);
  PhInput* clock = inputCount() > 3 ? inputAt(3) : nullptr;
  if (clock != nullptr && clock->isDriven() && dm.option(kViewClockRouting)) {
    dm.selectColor(clock->isSelected() ? kColorSelected : kColorClockLine);
    dm.drawArrowHead(fuClockHead, Direction::WEST);
    dm.lineToLocal(fuClockStub);
    // The line ends on the clock track in the cell of the driver; the clear line below does the
    // same on its own track.
    dm.lineToCoord(coordOf(clock->driver()->owner()), kClockPoint[3]);
  }
  PhInput* clear = inputCount() > 4 ? inputAt(4) : nullptr;
  if (clear != nullptr && clear->isDriven() && dm.option(kViewClearRouting)) {
    dm.selectColor(clear->isSelected() ? kColorSelected : kColorClearLine);
    dm.drawArrowHead(fuClearHead, Direction::EAST);
    dm.lineToLocal(fuClearStub);
    dm.lineToCoord(coordOf(clear->driver()->owner()), kClearPoint[0]);
  }
}

void PhFu::drawOutputTo(DrawManager& dm, PhOutput*, PhInput* input) {
  if (!drawsRouting(dm)) return;
  const PhCoord& m = coordOf(input->owner());
  const Direction d = m.direction();
  // A function unit's output can only enter a multiplexer with one of the four wire directions; a
  // clock or clear entry is a fatal error here. The cell origin is the multiplexer's, so all the
  // points are taken in its cell.
  if (d.value() > Direction::WEST) TW_FATAL();
  dm.setCellOrigin(m);
  dm.selectColor(input->isSelected() ? kColorSelected : levelColor(m.level()));
  dm.drawArrowHead(wireHead[0][d], d);
  dm.lineToLocal(fuExitBend[d]);
  dm.lineToLocal(fuExitStart[d]);
}

void PhIob::draw(DrawManager& dm) {
  SObject* object = mappedOf(this);
  const int s = side().value();
  if (object != nullptr) {
    dm.setCellOrigin(coordOf(this));
    if (dm.option(kViewUnits)) {
      dm.selectColor(dm.layout()->isSelected(object) ? kColorSelected : kColorIob);
      dm.drawLocalRect(iobBox[s]);
      dm.selectColor(kColorResources);
      // Bounded twice, by the pins of the object and by the rows of the drawing tables, so an
      // object with more pins than rows does not index past a table.
      for (int i = 0; i < object->inputCount() && i < kIobInputRows; ++i)
        if (object->inputNet(i) == nullptr) dm.drawLocalRectAt(iobInPin[i][s], pinMark);
      for (int j = 0; j < object->outputCount() && j < kIobOutputRows; ++j)
        if (object->outputNet(j) == nullptr) dm.drawLocalRectAt(iobOutPin[j][s], pinMark);
    }
    const Point corner(iobBox[s].x1, iobBox[s].y1);
    if (dm.option(kViewPrimitiveNames))
      dm.drawTextLocal(corner, object->describePrimitives().view());
    if (dm.option(kViewUniqueNames)) dm.drawTextLocal(corner, object->name().view());
  }
  // Runs for free sites too, unlike PhFu, whose drawInputs leaves when nothing is mapped.
  drawInputs(dm);
}

void PhIob::drawInputs(DrawManager& dm) {
  if (!drawsRouting(dm)) return;
  const int s = side().value();
  dm.setCellOrigin(coordOf(this));
  for (int k = 0; k < inputCount() && k < kIobInputRows; ++k) {
    PhInput* input = inputAt(k);
    if (input == nullptr || !input->isDriven()) continue;
    dm.selectColor(input->isSelected() ? kColorSelected : kColorLocalWire);
    // The arrow is drawn from tail to head, which leaves the pen at the head, so the line is then
    // drawn back to the tail.
    dm.drawArrowTo(iobInTail[k][s], iobInHead[k][s]);
    dm.lineToLocal(iobInTail[k][s]);
  }
}

void PhIob::drawOutputTo(DrawManager& dm, PhOutput* output, PhInput* input) {
  if (!drawsRouting(dm)) return;
  const PhCoord& m = coordOf(input->owner());
  if (!m.isMux()) TW_FATAL();
  const int j = outputIndex(output);
  const int s = side().value();
  // The entry is drawn in the multiplexer's cell, then the origin moves to this site and the next
  // line joins the two.
  dm.setCellOrigin(m);
  dm.selectColor(entryColor(input, m));
  drawEntry(dm, m);
  dm.setCellOrigin(coordOf(this));
  // Checked before j is used as a table row; outputIndex may give a value that is no row of the
  // tables.
  if (j < 0 || j >= kIobOutputRows) TW_FATAL();
  dm.lineToLocal(iobOutTail[j][s]);
  dm.lineToLocal(iobOutStart[j][s]);
  // Rows from 2 on have one more bend, kept in a table of its own that starts at 0, so output 2
  // uses bend row 0.
  if (j >= 2) dm.lineToLocal(iobOutBend[j - 2][s]);
}

void PhPad::draw(DrawManager& dm) {
  const PhCoord& at = coordOf(this);
  // The record gives the I/O site paired with this pad. A pad without a pair is not drawn, because
  // its box is placed relative to that site's cell.
  const DieIobRecord& record = dieIobRecord(at.side(), at.position());
  if (record[DieIobRecord::PAIR_SIDE] == DieIobRecord::kNone ||
      record[DieIobRecord::PAIR_POSITION] == DieIobRecord::kNone)
    return;
  SObject* object = mappedOf(this);
  if (object == nullptr || !dm.option(kViewUnits)) return;
  // A pad that no package pin reaches is shown only when the option asks for it.
  const String* pin = nullptr;
  if (!PackagePinMap::pinAt(at.side(), at.position(), pin) && !dm.option(kViewPadsWithoutPins))
    return;
  const IobCoord iob(Side(record[DieIobRecord::PAIR_SIDE]), record[DieIobRecord::PAIR_POSITION]);
  const int s = iob.side().value();
  dm.setCellOrigin(iob);
  dm.selectColor(dm.layout()->isSelected(object) ? kColorSelected : kColorIob);
  dm.drawLocalRect(padBox[s]);
  if (dm.option(kViewUniqueNames))
    dm.drawTextLocal(Point(padBox[s].x1, padBox[s].y1), object->name().view());
}

// PhPad::draw makes no call to this, and a pad's wires are not drawn as routing, so both
// operations are fatal errors.
void PhPad::drawInputs(DrawManager&) { TW_FATAL(); }
void PhPad::drawOutputTo(DrawManager&, PhOutput*, PhInput*) { TW_FATAL(); }

void PhGlobal::drawInputs(DrawManager&) {}

// Only a short stub with a pin mark is drawn at the receiving multiplexer; no line leads back to
// the global itself.
void PhGlobal::drawOutputTo(DrawManager& dm, PhOutput*, PhInput* input) {
  if (!drawsRouting(dm)) return;
  const PhCoord& m = coordOf(input->owner());
  dm.setCellOrigin(m);
  dm.selectColor(entryColor(input, m));
  Point end;
  // The stub goes from the head of the entry to its tail, the same points that drawEntry uses. A
  // direction that is none of these draws nothing.
  if (m.direction() == Direction::N_CLOCK) {
    dm.moveToLocal(kClockPoint[3]);
    end = kClockPoint[2];
  } else if (m.direction() == Direction::S_CLEAR) {
    dm.moveToLocal(kClearPoint[0]);
    end = kClearPoint[1];
  } else if (m.direction().value() <= Direction::WEST) {
    dm.moveToLocal(muxEntryHead[m.level()][m.direction()]);
    end = muxEntryTail[m.level()][m.direction()];
  } else {
    return;
  }
  dm.lineToLocal(end);
  dm.drawLocalRectAt(end, pinMark);
}

// ---- tiles ----------------------------------------------------------------------------------

void LowTile::draw(DrawManager& dm) {
  if (PhObject* site = fu()) site->draw(dm);
  // The slots in the order the cell's multiplexer iterator gives them, without making one.
  const int count = muxCount();
  // A slot may be empty and is then passed over.
  for (int i = 0; i < count; ++i)
    if (PhMux* mux = muxInSlot(i)) mux->draw(dm);
}

void HighTile::draw(DrawManager& dm) {
  // The background goes first so that the sites and wires in use are painted over it. The stop is
  // polled between the stages and not within them.
  drawChipBackground(dm);
  if (stopped(dm)) return;
  std::unique_ptr<Iterator> iobs = newIobIterator();
  // Each iterator may be null, which counts as an empty list. I/O sites and pads are tested for
  // visibility here; globals and edge multiplexers are handed on untested.
  for (Thing* t = iobs ? iobs->first() : nullptr; t != nullptr; t = iobs->next()) {
    PhConn* iob = static_cast<PhConn*>(t);
    if (dm.isCellVisible(coordOf(iob).gridPoint())) iob->draw(dm);
  }
  std::unique_ptr<Iterator> pads = newPadIterator();
  for (Thing* t = pads ? pads->first() : nullptr; t != nullptr; t = pads->next()) {
    PhConn* pad = static_cast<PhConn*>(t);
    if (dm.isCellVisible(coordOf(pad).gridPoint())) pad->draw(dm);
  }
  std::unique_ptr<Iterator> globals = newGlobalIterator();
  for (Thing* t = globals ? globals->first() : nullptr; t != nullptr; t = globals->next())
    static_cast<PhConn*>(t)->draw(dm);
  std::unique_ptr<Iterator> edges = newEdgeMuxIterator();
  for (Thing* t = edges ? edges->first() : nullptr; t != nullptr; t = edges->next())
    static_cast<PhConn*>(t)->draw(dm);
  if (stopped(dm)) return;
  drawVisibleCells(this, dm);
}

// Only cells in a visible row or column can draw anything: every site and multiplexer of a
// cell tests its cell, row or column against the visible box.
void drawVisibleCells(HighTile* top, DrawManager& dm) {
  const Box& v = dm.visibleBox();
  if (v.isEmpty()) return;
  const int n = top->cellsPerSide();
  for (int y = 0; y < n; ++y) {
    // With a visible box of (2, 3) to (5, 6) and n = 32, row 4 is walked from 0 to 31, since its
    // wires may cross the window, while row 10 is walked only from column 2 to 5. The visible box
    // can include the ring at -1, hence the limits at 0 and n - 1.
    const bool rowSeen = y >= v.y1 && y <= v.y2;
    const int x0 = rowSeen ? 0 : std::max(v.x1, 0);
    const int x1 = rowSeen ? n - 1 : std::min(v.x2, n - 1);
    for (int x = x0; x <= x1;) {
      int skip = 1;
      LowTile* cell = top->cellAt(Point(x, y), skip);
      if (cell != nullptr) {
        cell->draw(dm);
        ++x;
      } else {
        // A missing cell tells how many columns to step over; at least one is taken so that the
        // loop ends.
        x += std::max(skip, 1);
      }
    }
  }
}

// ---- the layout -----------------------------------------------------------------------------

void drawIobSite(DrawManager& dm, const IobCoord& coord) {
  // The caller must have set the cell origin to this site and chosen the colour. drawPadSite
  // relies on the same origin.
  const int s = coord.side().value();
  dm.drawLocalRect(iobBox[s]);
  if (dm.option(kViewAllResources)) {
    for (int k = 0; k < kIobInputRows; ++k) {
      dm.drawArrowTo(iobInTail[k][s], iobInHead[k][s]);
      dm.lineToLocal(iobInTail[k][s]);
      dm.drawLocalRectAt(iobInPin[k][s], pinMark);
    }
    for (int k = 0; k < kIobOutputRows; ++k) {
      // Outputs point the other way from inputs: the arrow goes from the start to the tail, and
      // the line then returns to the start and on to the bend of rows 2 and up.
      dm.drawArrowTo(iobOutStart[k][s], iobOutTail[k][s]);
      dm.lineToLocal(iobOutStart[k][s]);
      if (k >= 2) dm.lineToLocal(iobOutBend[k - 2][s]);
      dm.drawLocalRectAt(iobOutPin[k][s], pinMark);
    }
  }
  drawPadSite(dm, coord);
}

void drawPadSite(DrawManager& dm, const IobCoord& coord) {
  const DieIobRecord& record = dieIobRecord(coord.side(), coord.position());
  if (record[DieIobRecord::PAD_SIDE] == DieIobRecord::kNone ||
      record[DieIobRecord::PAD_POSITION] == DieIobRecord::kNone)
    return;
  const String* pin = nullptr;
  // The pin pointer is read further down only when this holds, so both the answer and the pointer
  // are tested.
  const bool hasPin = PackagePinMap::pinAt(coord.side(), coord.position(), pin) && pin != nullptr;
  if (!hasPin && !dm.option(kViewPadsWithoutPins)) return;
  const int s = coord.side().value();
  dm.drawLocalRect(padBox[s]);
  dm.drawLocalCross(padBox[s]);
  if (hasPin && dm.option(kViewPinNames))
    dm.drawTextLocal(padBox[s].centre(), pin->view());
  if (dm.option(kViewAllResources)) {
    // An arrow head at each end shows that the link between site and pad carries signals both
    // ways.
    dm.drawArrowHead(padLinkIob[s], Direction(s));
    dm.lineToLocal(padLinkPad[s]);
    dm.drawArrowTo(padLinkIob[s], padLinkPad[s]);
  }
}

void drawCellResources(DrawManager& dm, const Point& cell) {
  // The colour is the caller's; this sets only the cell origin.
  dm.setCellOriginAt(cellToDrawing(cell));
  dm.drawLocalRect(fuSquare);
  if (!dm.option(kViewAllResources)) return;
  for (int i = 0; i < 3; ++i) dm.drawLocalRectAt(fuInputPin[i], pinMark);
  dm.drawLocalRectAt(fuOutputPin, pinMark);
  // Each direction gets its short wire, its near entry to the square, the unit's exit and the
  // entry used by longer wires.
  for (int k = Direction::NORTH; k <= Direction::WEST; ++k) {
    const Direction d(k);
    const Direction e = intoSquare(d);
    dm.drawArrowHead(wireHead[0][d], d);
    dm.lineToLocal(wireTail[0][d]);
    dm.drawArrowHead(fuEntryHead[d], e);
    dm.lineToLocal(fuEntryBend[d]);
    dm.moveToLocal(fuExitStart[d]);
    dm.lineToLocal(fuExitBend[d]);
    dm.drawArrowHead(fuEntry2Head[d], e);
    dm.lineToLocal(fuEntry2Bend[d]);
  }
  dm.drawArrowHead(fuClockHead, Direction::WEST);
  dm.lineToLocal(fuClockStub);
  dm.drawArrowHead(fuClearHead, Direction::EAST);
  dm.lineToLocal(fuClearStub);
  const MagicMuxCoord magic(cell);
  const Direction in = magic.inputDirection();
  const Direction out = magic.outputDirection();
  // The other end of a magic wire lies in another cell. The head is drawn with the origin there,
  // then the origin returns to this cell and the line is drawn back across. A null coordinate
  // means there is no such end, and that half is left out.
  if (CoordPtr source = magic.magicSource(Level::LEVEL1)) {
    dm.setCellOriginAt(cellToDrawing(source->gridPoint()));
    dm.drawArrowHead(magicInHead[in], in);
    dm.setCellOriginAt(cellToDrawing(cell));
    dm.lineToLocal(magicInBend[in]);
    dm.lineToLocal(magicInEnd[in]);
  }
  if (CoordPtr target = magic.magicTarget()) {
    dm.setCellOriginAt(cellToDrawing(target->gridPoint()));
    dm.drawArrowHead(magicOutHead[out], out);
    dm.setCellOriginAt(cellToDrawing(cell));
    dm.lineToLocal(magicOutBend[out]);
    dm.lineToLocal(magicOutEnd[out]);
  }
}

void drawChipBackground(DrawManager& dm) {
  const bool unused = dm.option(kViewUnused);
  const bool all = dm.option(kViewAllResources);
  // Either option is enough for the sites and cells; the long wires at the end need the second
  // one.
  if (!unused && !all) return;
  dm.selectColor(kColorResources);
  const int n = Die::cellsPerSide();
  for (int s = Side::BOTTOM; s <= Side::RIGHT; ++s) {
    for (int p = 0; p < n; ++p) {
      const IobCoord iob{Side(s), p};
      if (!dm.isCellVisible(iob.gridPoint())) continue;
      dm.setCellOrigin(iob);
      drawIobSite(dm, iob);
      if (unused) {
        const EdgeMuxCoord edge(Level::LEVEL3, Side(s), p);
        dm.setCellOrigin(edge);
        // Sides from LEFT on get a box 32 wide and 92 high; on the others the same box lies flat.
        dm.drawLocalRect(s >= Side::LEFT ? Box(0, 2, 32, 94) : Box(2, 0, 94, 32));
      }
    }
  }
  // Vertical multiplexers sit on every fourth row: rows 3, 7 and 11 are LEVEL1, and row 15 is
  // LEVEL2 since 16 % 16 is 0. The last row of the chip is left out, so with n = 32 there is none
  // at row 31. The loop after it does the same for the columns.
  for (int x = 0; x < n; ++x)
    for (int y = 3; y < n - 1; y += 4) {
      if (!dm.isCellVisible(Point(x, y))) continue;
      const Level level = (y + 1) % 16 == 0 ? Level::LEVEL2 : Level::LEVEL1;
      const RouteMuxCoord mux(Point(x, y), level, Direction::NORTH);
      dm.setCellOrigin(mux);
      dm.drawLocalRect(muxBox[level][0]);
    }
  for (int y = 0; y < n; ++y)
    for (int x = 3; x < n - 1; x += 4) {
      if (!dm.isCellVisible(Point(x, y))) continue;
      const Level level = (x + 1) % 16 == 0 ? Level::LEVEL2 : Level::LEVEL1;
      const RouteMuxCoord mux(Point(x, y), level, Direction::EAST);
      dm.setCellOrigin(mux);
      dm.drawLocalRect(muxBox[level][1]);
    }
  if (stopped(dm)) return;
  const Box& v = dm.visibleBox();
  // The visible box is cut to the chip because it may take in the rings, which have no cells.
  if (!v.isEmpty())
    for (int y = std::max(v.y1, 0); y <= std::min(v.y2, n - 1); ++y)
      for (int x = std::max(v.x1, 0); x <= std::min(v.x2, n - 1); ++x)
        drawCellResources(dm, Point(x, y));
  if (!all) return;
  for (int lv = Level::LEVEL1; lv <= Level::LEVEL3; ++lv) {
    const int len = Die::wireLength(Level(lv));
    // A length of 0 or less has to be skipped, for the loops below step by it and would never end.
    if (len <= 0) continue;
    auto at = [](int x, int y) { return cellToDrawing(Point(x, y)); };
    for (int x = 0; x < n; ++x)
      for (int y = 0; y < n; y += len) {
        // Each stretch holds two wires in opposite directions. With a length of 4 the first runs
        // between rows 0 and 3: one has its head at row 0 and its tail at row 3, the other the
        // reverse. The origin must be set to the cell of the head before each arrow.
        const Point a = at(x, y), b = at(x, y + len - 1);
        dm.setCellOriginAt(a);
        dm.drawArrowHead(wireHead[lv][Direction::SOUTH], Direction::SOUTH);
        dm.lineToDrawingLocal(b, wireTail[lv][Direction::SOUTH]);
        dm.setCellOriginAt(b);
        dm.drawArrowHead(wireHead[lv][Direction::NORTH], Direction::NORTH);
        dm.lineToDrawingLocal(a, wireTail[lv][Direction::NORTH]);
        // The clock line goes with the LEVEL1 stretches and the clear line with the LEVEL2 ones.
        // The clock's head is in b, where the origin already is; the clear's head is in a, so the
        // origin is set back first.
        if (lv == Level::LEVEL1) {
          dm.drawArrowHead(kClockPoint[4], Direction::NORTH);
          dm.lineToDrawingLocal(a, kClockPoint[0]);
        } else if (lv == Level::LEVEL2) {
          dm.setCellOriginAt(a);
          dm.drawArrowHead(kClearPoint[0], Direction::SOUTH);
          dm.lineToDrawingLocal(b, kClearPoint[4]);
        }
      }
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; x += len) {
        // The same along the rows, but without clock or clear, which run along the columns only.
        const Point c = at(x, y), d = at(x + len - 1, y);
        dm.setCellOriginAt(c);
        dm.drawArrowHead(wireHead[lv][Direction::WEST], Direction::WEST);
        dm.lineToDrawingLocal(d, wireTail[lv][Direction::WEST]);
        dm.setCellOriginAt(d);
        dm.drawArrowHead(wireHead[lv][Direction::EAST], Direction::EAST);
        dm.lineToDrawingLocal(c, wireTail[lv][Direction::EAST]);
      }
  }
}

void drawInstanceOutline(InstanceRef* reference, DrawManager& dm) {
  if (!reference->isPlaced()) return;
  const bool names = dm.option(kViewInstanceNames), defs = dm.option(kViewDefinitionNames);
  if (!names && !defs && !dm.option(kViewUnits) && !dm.option(kViewRouting)) return;
  Box box;
  Layout* inner = reference->layout();
  // An instance without any contents still gets a frame, one cell large, at its position.
  if (inner == nullptr || !inner->contentsExtent(box, true) || box.isEmpty()) box = Box(0, 0, 0, 0);
  const Point at = reference->position();
  // The contents are measured in the instance's own cells, so they are shifted by its position:
  // (0, 0) to (3, 2) placed at (10, 5) becomes (10, 5) to (13, 7).
  box = Box(box.x1 + at.x, box.y1 + at.y, box.x2 + at.x, box.y2 + at.y);
  if (!dm.isBoxVisible(box)) return;
  dm.selectColor(reference->isSelected() ? kColorSelected : kColorInstanceBounds);
  dm.drawCellFrame(box);
  dm.setCellOriginAt(cellToDrawing(box.centre()));
  if (names && defs) {
    dm.drawTextAtOrigin((reference->instanceName() + "(" + reference->blockName() + ")").view());
  } else if (names) {
    dm.drawTextAtOrigin(reference->instanceName().view());
  } else if (defs) {
    dm.drawTextAtOrigin(reference->blockName().view());
  }
}

namespace {

// A box of cells cut to the chip with its rings; empty when nothing is left.
Box cutToChip(const Box& box) {
  const int n = Die::cellsPerSide();
  Box cut = box;
  // The rings lie at -1 and n, so both belong to the area that is kept.
  if (!cut.intersect(Box(-1, -1, n, n))) return Box();
  return cut;
}

void drawReserve(DrawManager& dm, const Constraint& entry) {
  Box box;
  // A side with an index names one I/O site, taken as a box of one cell, and goes before a box.
  // With neither, the box stays empty and nothing is drawn.
  if (entry.side() != nullptr && entry.index() != nullptr) {
    const Point p = IobCoord(*entry.side(), *entry.index()).gridPoint();
    box = Box(p.x, p.y, p.x, p.y);
  } else if (entry.box() != nullptr) {
    box = cutToChip(*entry.box());
  }
  if (box.isEmpty()) return;
  dm.drawCellFrame(box);
  dm.drawCellCross(box);
}

bool connectionsShown(const DrawManager& dm) {
  return dm.option(kViewNetNames) || dm.option(kViewFlightLines) || dm.option(kViewUnrouted) ||
         dm.option(kViewRouting);
}

}  // namespace

void drawLayout(Layout* layout, DrawManager& dm) {
  CommandSession* session = getEditSession();
  // The only early return. Past this point the wait cursor and the abort setting are switched on,
  // and the end of the function has to switch them off again, so a stopped drawing skips its
  // stages instead of returning.
  if (layout == nullptr || (session != nullptr && !session->drawingEnabled())) return;
  if (session != nullptr) session->beginWaitCursor();
  messenger().setAbortEnabled(true);
  dm.startDrawing();
  // Left out while the window is iconic. An answer of 2 or more is reported as a placement
  // conflict, and the drawing goes on all the same.
  if (!dm.isViewIconic() && prepareLayout(layout) >= 2)
    reportMessage(Severity::Info, MessageModule::Draw, layout->describe(), kMsgPlacementConflict);
  if (HighTile* top = layout->topTile()) top->draw(dm);
  if (!stopped(dm)) {
    TypedListIterator<InstanceRef> refs = layout->instanceIterator();
    for (InstanceRef* r = refs.first(); r != nullptr; r = refs.next()) drawInstanceOutline(r, dm);
    if (dm.option(kViewRouteBox) && layout->routeOptions() != nullptr) {
      const Box box = cutToChip(layout->routeOptions()->routeBox());
      if (!box.isEmpty()) {
        dm.selectColor(kColorInstanceBounds);
        dm.drawCellFrame(box);
      }
    }
  }
  if (!stopped(dm)) {
    int count = 0;
    LayoutSinkIterator sinks(layout);
    ConnectionEndsCache& known = dm.connectionEnds();
    // Must come before the loop, since it sets the cache back to its first entry; endsOf then
    // expects the sinks in this same order.
    known.begin(layout);
    for (RouteSink* s = sinks.first(); s != nullptr; s = sinks.next()) {
      bool routed = true;
      drawConnection(s, dm, known.endsOf(s), routed);
      if (!routed) ++count;
    }
    layout->setUnroutedCount(count);
    // With no connection option on, drawConnection answers routed for every sink without looking,
    // so a count of 0 would be meaningless and is cleared. A drawing stopped earlier does not
    // touch the count.
    if (!connectionsShown(dm)) layout->clearUnroutedCount();
    dm.selectColor(kColorReserve);
    // Every RESERVE of the block, those bound to its other layouts included.
    ConstraintManager& constraints = layout->block()->constraints();
    // Passing the last constraint found makes the search go on after it; null starts from the
    // beginning.
    for (Constraint* c = constraints.findKind(ConstraintType::RESERVE, nullptr, nullptr);
         c != nullptr; c = constraints.findKind(ConstraintType::RESERVE, c, nullptr)) {
      // A constraint with a list of entries is drawn entry by entry; one without is itself the
      // area to draw.
      const PtrList* entries = c->entries();
      if (entries != nullptr && !entries->isEmpty()) {
        TypedListIterator<Constraint> list(*entries);
        for (Constraint* e = list.first(); e != nullptr; e = list.next()) drawReserve(dm, *e);
      } else {
        drawReserve(dm, *c);
      }
    }
  }
  messenger().setAbortEnabled(false);
  if (session != nullptr) session->endWaitCursor();
}

// ---- connections of the layout --------------------------------------------------------------

// A layout's connections keep their ends and routed answer from one redraw to the next
// while nothing was placed or wired: walking every route back to its source was most of a
// redraw's time. Entries are taken in the sink order of the drawing loop; a sink that is
// not the one recorded at its place starts the walks afresh from there.
void ConnectionEndsCache::begin(const Layout* layout) {
  // Reset on every redraw, whether or not the entries are kept. They are kept only when the
  // layout, the edit stamp and the wiring generation are all unchanged.
  next_ = 0;
  if (layout == layout_ && editStamp_ == layoutEditStamp() && wiring_ == wiringGeneration())
    return;
  layout_ = layout;
  editStamp_ = layoutEditStamp();
  wiring_ = wiringGeneration();
  entries_.clear();
}

const ConnectionEnds& ConnectionEndsCache::endsOf(const RouteSink* sink) {
  // The place moves on with each call, hit or miss. If A, B, C are recorded and the sinks now come
  // as A, X, C, then A is reused, B and C are dropped, and X and C are walked anew. The reference
  // returned holds only until the next call, which may move the entries.
  const std::size_t at = next_++;
  if (at < entries_.size() && entries_[at].sink == sink) return entries_[at].ends;
  entries_.resize(at);
  Entry& entry = entries_.emplace_back();
  entry.sink = sink;
  entry.ends.routed = sink->routeEnds(entry.ends.source, entry.ends.dest[0], entry.ends.dest[1],
                                      entry.ends.dest[2]);
  return entry.ends;
}

namespace {

int sinkColor(const RouteSink* sink, bool routed) {
  // A selected connection shows as selected even when it is unrouted.
  return sink->isSelected() ? kColorSelected : routed ? kColorFlightLine : kColorUnroutedNet;
}

}  // namespace

// Besides a complete route, three cases leave nothing to be routed here: no source, a prerouted
// sink, and a global net in a block that is not the top one.
bool countsAsRouted(const RouteSink* sink, const ConnectionEnds& ends) {
  return ends.routed || ends.source == nullptr || sink->isPrerouted() ||
         (sink->isGlobalNet() && !sink->layout()->block()->isTop());
}

// For a single connection outside the layout loop. It walks the route itself and bypasses the
// cache, whose entries depend on the loop's order; testing the options first saves the walk.
void drawConnection(RouteSink* sink, DrawManager& dm, bool& routed) {
  routed = true;
  if (!connectionsShown(dm)) return;
  ConnectionEnds ends;
  ends.routed = sink->routeEnds(ends.source, ends.dest[0], ends.dest[1], ends.dest[2]);
  drawConnection(sink, dm, ends, routed);
}

void drawConnection(RouteSink* sink, DrawManager& dm, const ConnectionEnds& ends, bool& routed) {
  routed = true;
  if (!connectionsShown(dm)) return;
  PhOutput* source = ends.source;
  PhInput* dest[3] = {ends.dest[0], ends.dest[1], ends.dest[2]};
  // Judged from the ends as recorded. The source is dropped only afterwards when it is a global,
  // so that such a net gets a cross at its destination instead of a long line.
  routed = countsAsRouted(sink, ends);
  if (source != nullptr && coordOf(source->owner()).isGlobal()) source = nullptr;
  const bool names = dm.option(kViewNetNames);
  const String netName = names ? sink->netPathName() : String();
  // Without a destination the source pin alone is marked, with a square and a cross.
  if (dest[0] == nullptr) {
    if (source == nullptr) return;
    dm.selectColor(sinkColor(sink, routed));
    PhConn* site = source->owner();
    const Point pin = site->outputPinPoint(source);
    dm.setCellOrigin(coordOf(site));
    dm.drawLocalRectAt(pin, pinMark);
    dm.drawLocalCrossAt(pin, pinMark);
    dm.moveToLocal(pin);
    if (names) dm.drawTextLocal(pin, netName.view());
    return;
  }
  for (PhInput* d : dest) {
    // The destinations are filled from the front, so the first null ends them.
    if (d == nullptr) break;
    dm.selectColor(sinkColor(sink, routed));
    Point from;
    if (source != nullptr) {
      from = source->owner()->outputPinPoint(source);
      dm.setCellOrigin(coordOf(source->owner()));
      dm.drawLocalRectAt(from, pinMark);
      dm.moveToLocal(from);
    }
    PhConn* owner = d->owner();
    if (owner != nullptr) {
      const Point to = owner->inputPinPoint(d);
      if (source == nullptr) {
        dm.setCellOrigin(coordOf(owner));
        dm.drawLocalCrossAt(to, pinMark);
      } else {
        // Routed and unrouted connections have separate options. Without the matching one the pen
        // only moves, and the pins are still marked.
        const bool line = (dm.option(kViewFlightLines) && routed) ||
                          (dm.option(kViewUnrouted) && !routed);
        // The line must end in another cell while the origin is still at the source, so its end is
        // worked out in window units: a cell at (200, 100) and a pin offset scaled to (24, 24)
        // give (224, 124). The origin moves to the destination only after that.
        const Point w = dm.drawingToWindow(coordOf(owner).drawPoint());
        const Point end(dm.scaled(to.x) + w.x, dm.scaled(to.y) + w.y);
        if (line) {
          dm.lineTo(end);
        } else {
          dm.moveTo(end);
        }
        dm.setCellOrigin(coordOf(owner));
      }
      dm.drawLocalRectAt(to, pinMark);
    }
    if (names) {
      // The name goes to the source pin, or to the destination when no source is drawn.
      if (source != nullptr) {
        dm.setCellOrigin(coordOf(source->owner()));
        dm.drawTextLocal(from, netName.view());
      } else if (owner != nullptr) {
        dm.drawTextLocal(owner->inputPinPoint(d), netName.view());
      }
    }
    // A selected connection also has its route drawn, wire by wire.
    if (sink->isSelected()) drawNetRoute(sink, dm);
  }
}

// The routed answer is dropped, so the layout's unrouted count does not change.
void drawNetFlightLines(RouteSink* sink, DrawManager& dm) {
  bool routed = true;
  drawConnection(sink, dm, routed);
}

// Walks back from every pin of the sink to its source, through input 0 of each multiplexer on the
// way. This is not only drawing: it sets or clears the selection flag of each input it passes, to
// match the sink.
void drawNetRoute(RouteSink* sink, DrawManager& dm) {
  PhOutput* source = sink->physicalSource();
  if (source == nullptr) return;
  const bool selected = sink->isSelected();
  RouteSinkIterator pins(sink);
  std::vector<PhInput*> seen;
  for (PhInput* pin = pins.first(); pin != nullptr; pin = pins.next()) {
    // Cleared for each pin, because the routes of two pins may share their wires near the source,
    // and that is no loop.
    seen.clear();
    PhInput* input = pin;
    while (input != nullptr && input->driver() != nullptr) {
      // A route read from a file can loop: meeting an input twice ends the walk as a chain
      // that leaves the multiplexers does.
      bool again = false;
      for (PhInput* s : seen) again = again || s == input;
      if (again) {
        reportMessage(Severity::Warning, MessageModule::Route, sink->describe(),
                      kMsgInvalidConnection, coordOf(input->owner()).text());
        return;
      }
      seen.push_back(input);
      // The flag is set before the owner draws, since the owner takes its colour from it.
      if (selected) {
        input->select();
      } else {
        input->deselect();
      }
      input->owner()->draw(dm);
      PhOutput* driver = input->driver();
      if (driver == source) break;
      PhConn* next = driver->owner();
      // Every step before the source has to be a multiplexer. Anything else is reported, and the
      // return ends the drawing for the remaining pins as well.
      if (!coordOf(next).isMux()) {
        reportMessage(Severity::Warning, MessageModule::Route, sink->describe(),
                      kMsgInvalidConnection, coordOf(next).text());
        return;
      }
      // A multiplexer without inputs gives null, which ends the walk for this pin without a
      // message.
      input = next->inputCount() > 0 ? next->inputAt(0) : nullptr;
    }
  }
}

}  // namespace tw
