// The mouse logic of a layout editor: what a press picks, what a drag shows (the frame of a
// box of cells in XOR, so that drawing it again erases it) and what the release does (move
// the selection by hand, select a box, zoom to a box, turn a box into RESERVE
// constraints); the status line under the mouse; drops from the contents palette; the
// routing sources at a point; Copy Routing Here.

#include <algorithm>
#include <memory>

#include "design/contype.h"
#include "design/instance.h"
#include "design/netobj.h"
#include "design/phlay.h"
#include "design/sobject.h"
#include "device/die.h"
#include "device/dpoint.h"
#include "device/hightile.h"
#include "device/lowtile.h"
#include "device/phcoord.h"
#include "device/phobject.h"
#include "draw/drawhit.h"
#include "draw/drawmgr.h"
#include "draw/drawsel.h"
#include "foundation/iterator.h"
#include "foundation/msgids.h"
#include "foundation/util.h"
#include "placer/pcalls.h"
#include "router/laysinks.h"
#include "session/edsess.h"

namespace tw {

namespace {

// Orders two opposite corners into one box, so a drag may run in any direction: (5,2) and (3,7)
// give (3,2,5,7). Two equal points give a box of one cell, since both ends count.
Box cellBox(const Point& a, const Point& b) {
  return Box(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
}

Box movedBox(const Box& box, const Point& by) {
  return box.empty ? box : shiftedBox(box, by);
}

// The outputs a site offers the Routing Wizard: its own (a pad offers none) and, for a
// function unit, the first output of every multiplexer of its cell.
void appendSiteSources(PhObject* site, PtrList& outputs) {
  const PhCoord* coord = site->constCoord();
  if (coord->isPad()) return;
  for (int i = 0; i < site->outputCount(); ++i) outputs.append(site->outputAt(i));
  if (!coord->isPfu()) return;
  LowTile* cell = site->siteTile()->asLowTile();
  if (cell == nullptr) return;
  std::unique_ptr<Iterator> muxes = cell->muxIterator();
  for (Thing* item = muxes->first(); item != nullptr; item = muxes->next())
    outputs.append(static_cast<PhConn*>(item)->outputAt(0));
}

}  // namespace

// ---- activation --------------------------------------------------------------------------

void DrawManager::attachEditor() {
  CommandSession* session = getEditSession();
  if (session != nullptr) session->beginWaitCursor();
  resetPick();
  DrawManager* previous = activeEditor();
  if (previous != nullptr && previous != this) previous->resetPick();
  int status = prepareLayout(layout_);
  setActiveEditor(this);
  if (session != nullptr) session->endWaitCursor();
  if (status >= 2)
    reportMessage(Severity::Warning, MessageModule::Editor, layout_->describe(),
                  kMsgPlacementConflict);
}

// ---- press, move, release ----------------------------------------------------------------

void DrawManager::pickAtPoint(bool control, bool shift, const Point& window) {
  // The first test that answers wins, in this order: an armed box mode, a net, a connection, an
  // instance, a site, empty ground. Control toggles, shift adds, and a plain press on something
  // unselected replaces the selection. The select calls go through setPick, whose mode tells
  // trackMouse what to drag.
  Point p = scalePoint(window);
  Point c = drawingToCell(p);
  auto startBox = [&](int mode) {
    anchor_ = c;
    dragBox_ = Box(c.x, c.y, c.x, c.y);
    dragMode_ = mode;
  };
  Net* net = nullptr;
  RouteSink* sink = nullptr;
  InstanceRef* ref = nullptr;
  PhObject* site = nullptr;
  if (zoomBoxArmed_) {
    startBox(kDragZoomBox);
  } else if (reserveBoxArmed_) {
    startBox(kDragReserveBox);
  } else if (netAt(p, net)) {
    if (!control && !shift) deselectEverything();
    if (control)
      toggleNetSinks(net);
    else
      selectNetSinks(net);
  } else if (connectionAt(p, sink)) {
    if (!control && !shift) deselectEverything();
    if (control)
      toggleSink(sink);
    else
      selectSink(sink);
  } else if (instanceAt(layout_, p, ref)) {
    if (shift) {
      // A shift press after an instance pick selects the range between the two: with the anchor at
      // (2,3) and the pressed instance at (6,1) the box is (2,1,6,3). The box is built before
      // anything is selected, because the select calls go through setPick with positions of their
      // own.
      if (dragMode_ == kDragInstance) selectInstancesInBox(cellBox(ref->position(), anchor_));
      // Selected after the range, so that the pressed instance, and not the last one found in the
      // box, ends as the pick.
      selectInstance(ref);
    } else if (!ref->isSelected()) {
      if (!control) deselectEverything();
      selectInstance(ref);
    } else if (control) {
      deselectInstance(ref);
    } else {
      // A plain press on a selected instance keeps the rest of the selection, so that the whole
      // group can be dragged; selecting it once more makes it the pick.
      selectInstance(ref);
    }
    // The grab point of an instance move is the cell under the mouse.
    if (dragMode_ == kDragInstance) anchor_ = c;
  } else if (siteAt(layout_, p, site)) {
    SObject* object = nullptr;
    site->mappedObject(object);
    if (shift) {
      if (dragMode_ == kDragObject)
        selectPrimitivesInBox(cellBox(site->constCoord()->gridPoint(), anchor_));
      selectPrimitive(object);
    } else if (!layout_->isSelected(object)) {
      if (!control) deselectEverything();
      selectPrimitive(object);
    } else if (control) {
      deselectPrimitive(object);
    } else {
      selectPrimitive(object);
    }
  } else {
    // Deselecting comes before startBox, since deselecting an item calls resetPick and the box
    // mode has to be set after that. With control the box adds to what is selected.
    if (!control) deselectEverything();
    startBox(kDragBoxSelect);
  }
  mouseState_ = kMousePressed;
}

void DrawManager::trackMouse(bool, bool, const Point& window) {
  Point p = scalePoint(window);
  showViewStatus(statusText(p));
  bool moving = dragMode_ == kDragObject || dragMode_ == kDragInstance;
  bool boxing = dragMode_ == kDragBoxSelect || dragMode_ == kDragZoomBox ||
                dragMode_ == kDragReserveBox;
  if (mouseState_ == kMousePressed) {
    // The first move of a drag shows the feedback.
    if (!moving && !boxing) return;
    // The first move draws the frame at its starting place, however far the mouse has gone. The
    // next move makes up the difference through lastCell_: with the anchor at (4,4), a first move
    // at (5,4) and a second at (6,4), the frame shifts by (2,0).
    mouseState_ = kMouseDragging;
    lastCell_ = anchor_;
    dragBox_ = Box();
    if (moving)
      layout_->selectionExtent(dragBox_, false);
    else
      dragBox_ = Box(anchor_.x, anchor_.y, anchor_.x, anchor_.y);
    drawXorFeedback(dragBox_);
  } else if (mouseState_ == kMouseDragging) {
    Point c = drawingToCell(p);
    if (moving) {
      if (c == lastCell_) return;
      // The old frame must be erased with the very box it was drawn with, before dragBox_ changes;
      // otherwise its lines stay on the view.
      drawXorFeedback(dragBox_);
      dragBox_ = movedBox(dragBox_, c - lastCell_);
      drawXorFeedback(dragBox_);
      lastCell_ = c;
    } else if (boxing) {
      drawXorFeedback(dragBox_);
      // The box is spanned anew from the anchor, so it can shrink or cross to the other side:
      // anchor (4,4) and the mouse at (2,6) give (2,4,4,6).
      dragBox_ = cellBox(anchor_, c);
      drawXorFeedback(dragBox_);
    }
  }
}

void DrawManager::finishDrag(bool, bool, const Point& window) {
  // A press that never became a drag ends here with its pick and anchor kept, so a later shift
  // press can extend from them.
  if (mouseState_ != kMouseDragging) {
    mouseState_ = kMouseReleased;
    return;
  }
  Point c = cellAt(window);
  switch (dragMode_) {
    case kDragObject:
    case kDragInstance:
      if (c == anchor_) {
        drawXorFeedback(dragBox_);
      } else {
        // The selection moves by the release cell less the anchor: from (3,5) to (7,4) that is
        // (4,-1). With no placing service, or when it answers false, the view is invalidated
        // instead.
        Point offset = pointDifference(c, anchor_);
        const auto& place = editorServices().manualPlace;
        if (!place || !place(layout_, offset.x, offset.y)) invalidateView();
        resetPick();
        anchor_ = c;
      }
      break;
    case kDragBoxSelect: {
      drawXorFeedback(dragBox_);
      // A copy, because selecting what the box holds goes through setPick, which records single
      // items; the mode and the box are put back below. Without that, a following shift press
      // would take the last selected item as the start of a range.
      Box box = dragBox_;
      beginUpdate();
      selectPrimitivesInBox(box);
      selectInstancesInBox(box);
      selectSinksInBox(box);
      selectRoutingInBox(box);
      endUpdate();
      // A box select stays a box select until the next press.
      dragMode_ = kDragBoxSelect;
      dragBox_ = box;
      break;
    }
    case kDragZoomBox:
      zoomToBox(dragBox_);
      dragMode_ = kDragNone;
      break;
    case kDragReserveBox:
      addReserveConstraintFromBox(dragBox_);
      dragMode_ = kDragNone;
      break;
    default:
      break;
  }
  mouseState_ = kMouseReleased;
}

// An editor without a canvas (no window yet, or a test's) shows no feedback.
void DrawManager::drawXorFeedback(const Box& box) {
  if (box.empty || canvas() == nullptr) return;
  setXorMode(true);
  selectColor(kColorSelected);
  drawCellFrame(box);
  setXorMode(false);
}

// ---- the status line ---------------------------------------------------------------------

String DrawManager::statusText(const Point& p) {
  String cellText = drawingToCell(p).text();
  String text;
  PhObject* site = nullptr;
  InstanceRef* ref = nullptr;
  if (siteAt(layout_, p, site)) {
    SObject* object = nullptr;
    site->mappedObject(object);
    String extra;
    RouteSink* sink = nullptr;
    Net* net = nullptr;
    if (connectionAt(p, sink)) {
      extra = String::format("%s %s", sink->sinkText().c_str(), sink->net()->describe().c_str());
    } else if (netAt(p, net)) {
      RouteSink* last = lastSinkOfNet(net);
      extra = last != nullptr ? String::format("%s %s", last->sinkText().c_str(),
                                               net->describe().c_str())
                              : net->describe();
    }
    text = String::format("%s %s  %s", cellText.c_str(), object->describe().c_str(),
                          extra.c_str());
  } else if (instanceAt(layout_, p, ref)) {
    text = String::format("%s  %s", cellText.c_str(), ref->describe().c_str());
  } else {
    text = String::format("%s ", cellText.c_str());
  }
  // Unplaced items rank before unrouted connections: with 3 unplaced and 5 unrouted the text
  // begins with "3 items unplaced". Unroutes are asked for just when nothing is unplaced, and
  // there is no prefix when unroutedCount answers false.
  int unplaced = layout_->unplacedCount() + layout_->unplacedInsideCount();
  int unrouted = 0;
  if (unplaced == 1)
    text = String::format("1 item unplaced: %s", text.c_str());
  else if (unplaced > 1)
    text = String::format("%d items unplaced: %s", unplaced, text.c_str());
  else if (layout_->unroutedCount(unrouted))
    text = unrouted == 1 ? String::format("1 unroute: %s", text.c_str())
                         : String::format("%d unroutes: %s", unrouted, text.c_str());
  return text;
}

// ---- RESERVE from a box ------------------------------------------------------------------

// The parts of the box off the die become RESERVE side constraints along the sides it
// crosses, the part on the die one RESERVE box.
bool DrawManager::addReserveConstraintFromBox(const Box& box) {
  // An answer other than 0 refuses. The reserve mode then stays armed for another try, and
  // invalidating the view deals with the frame, which finishDrag does not erase for this mode.
  if (askUser(kMsgConfirmReserve, box.text()) != 0) {
    invalidateView();
    return true;
  }
  reserveBoxArmed_ = false;
  const int w = Die::cellsPerSide();
  int x1 = box.x1, y1 = box.y1, x2 = box.x2, y2 = box.y2;
  // Runs along a side are cut to the die, cells 0 to w - 1. With w = 10 and the box (-2,3,4,12), x
  // runs 0 to 4 and y runs 3 to 9: LEFT gets 3 to 9, TOP gets 0 to 4, and the part on the die is
  // (0,3,4,9).
  const int xlo = std::max(x1, 0), xhi = std::min(x2, w - 1);
  const int ylo = std::max(y1, 0), yhi = std::min(y2, w - 1);
  const auto& addSide = editorServices().addSideConstraint;
  auto sideRun = [&](Side side, int from, int to) {
    for (int i = from; i <= to && addSide; ++i) addSide(layout_, ConstraintType::RESERVE, side, i);
  };
  if (x1 < 0) {
    sideRun(Side::LEFT, ylo, yhi);
    x1 = 0;
  }
  if (x2 >= w) {
    sideRun(Side::RIGHT, ylo, yhi);
    x2 = w - 1;
  }
  if (y1 < 0) {
    sideRun(Side::BOTTOM, xlo, xhi);
    y1 = 0;
  }
  if (y2 >= w) {
    sideRun(Side::TOP, xlo, xhi);
    y2 = w - 1;
  }
  const auto& addBox = editorServices().addBoxConstraint;
  // A box wholly off the die leaves no inner part: for (-5,2,-1,4), x1 is raised to 0 while x2
  // stays -1, so just the LEFT constraints for 2 to 4 are added.
  if (x1 <= x2 && y1 <= y2 && addBox)
    addBox(layout_, ConstraintType::RESERVE, Box(x1, y1, x2, y2));
  invalidateView();
  return true;
}

// ---- drops -------------------------------------------------------------------------------

bool DrawManager::placeSelectionAt(const Point& window) {
  return placeSelectionAtCell(layout_, cellAt(window));
}

void DrawManager::dropPrimitive(SObject* object, const Point& window) {
  CommandSession* session = getEditSession();
  PhCoord* coord = nullptr;
  if (session == nullptr || !object->physicalCoord(cellAt(window), coord) || coord == nullptr)
    return;
  // The coordinate handed back belongs to this method; the holder keeps it until placePrimitiveAt
  // and the refresh are done.
  CoordPtr owned(coord);
  session->placePrimitiveAt(layout_, object, *owned);
  session->refreshViews();
}

void DrawManager::dropInstance(InstanceRef* reference, const Point& window) {
  CommandSession* session = getEditSession();
  if (session == nullptr) return;
  session->placeInstanceAt(layout_, reference, cellAt(window));
  session->refreshViews();
}

// ---- routing sources ---------------------------------------------------------------------

void DrawManager::collectSourcesAt(const Point& window, PtrList& outputs) {
  Point p = scalePoint(window);
  RouteSink* sink = nullptr;
  Net* net = nullptr;
  if (connectionAt(p, sink)) {
    if (PhOutput* source = sink->physicalSource()) outputs.append(source);
    return;
  }
  if (netAt(p, net)) {
    LayoutSinkIterator sinks(layout_);
    for (RouteSink* s = sinks.first(); s != nullptr; s = sinks.next()) {
      // The search stops at the first sink of the net, whether or not that sink has a physical
      // source.
      if (s->net() != net) continue;
      if (PhOutput* source = s->physicalSource()) outputs.append(source);
      return;
    }
    return;
  }
  PhObject* site = nullptr;
  if (!siteAt(layout_, p, site)) {
    // Where siteAt finds nothing, the cell's function unit is created on demand, so that a cell
    // with nothing placed can still offer its outputs. The containsPoint test keeps points off the
    // die away from cellCreate.
    site = nullptr;
    Point c = drawingToCell(p);
    if (layout_->topTile()->containsPoint(c)) site = layout_->topTile()->cellCreate(c)->fuCreate();
  }
  if (site != nullptr) appendSiteSources(site, outputs);
}

void DrawManager::collectPickedSources(PtrList& outputs) {
  if (picked_ == nullptr) return;
  // picked_ does not carry its type; dragMode_ tells which cast is right, so the two have to be
  // set together. A picked instance offers no sources.
  if (dragMode_ == kDragConnection) {
    if (PhOutput* source = static_cast<RouteSink*>(picked_)->physicalSource())
      outputs.append(source);
  } else if (dragMode_ == kDragObject) {
    PhObject* site = nullptr;
    if (layout_->findPlacement(static_cast<SObject*>(picked_), site))
      appendSiteSources(site, outputs);
  }
}

// ---- Copy Routing Here -------------------------------------------------------------------

// The anchor becomes the lowest x and, separately, the lowest y of the cells of the selected
// routing, (W, W) when none is selected.
void DrawManager::copySelectionToClipboard() {
  CommandSession* session = getEditSession();
  if (session == nullptr) return;
  session->beginCommand(String());
  HighTile* top = layout_->topTile();
  session->setClipboard(*top);
  const int w = Die::cellsPerSide();
  // w lies one past the last cell, so a selected resource on the die lowers both values. Cells
  // (5,2) and (3,7) give (3,2), where no selected resource need lie.
  Point low(w, w);
  auto visit = [&low](PhConn* resource) {
    PhInput* input = nullptr;
    if (!resource->peekInput(input, 0) || input == nullptr || !input->isDriven() ||
        !input->isSelected())
      return;
    Point at = resource->constCoord()->gridPoint();
    low = Point(std::min(low.x, at.x), std::min(low.y, at.y));
  };
  std::unique_ptr<Iterator> edge = top->muxIterator();
  for (Thing* item = edge->first(); item != nullptr; item = edge->next())
    visit(static_cast<PhConn*>(item));
  CellIterator cells = top->cellIterator();
  for (LowTile* cell = cells.firstCell(); cell != nullptr; cell = cells.nextCell()) {
    std::unique_ptr<Iterator> muxes = cell->muxIterator();
    for (Thing* item = muxes->first(); item != nullptr; item = muxes->next())
      visit(static_cast<PhConn*>(item));
  }
  anchor_ = low;
  session->clipboard()->checkThenTransfer(top, Point(0, 0), 1);
}

// Each connection the paste makes is journaled as a routed connection, so that the journal
// replays it.
void DrawManager::copyRoutingHere(const Point& cell) {
  CommandSession* session = getEditSession();
  if (session == nullptr) return;
  session->beginCommand(String());
  // This has to run before the offset is taken, since it moves anchor_ to the low corner of the
  // copied routing: with (3,2) there, a paste at cell (6,2) shifts by (3,0).
  copySelectionToClipboard();
  Point offset = pointDifference(cell, anchor_);
  // Taken after the copy and before the paste, so that the mark separates the paste's undo records
  // from earlier ones for journalConnectionEdits.
  int mark = session->undoRecordCount();
  if (layout_->topTile()->checkThenTransfer(session->clipboard(), offset, 0) != 0)
    reportMessage(Severity::Warning, MessageModule::Editor, layout_->describe(),
                  kMsgCouldNotCopySelected);
  else
    session->journalConnectionEdits(layout_, mark);
  redraw();
}

}  // namespace tw
