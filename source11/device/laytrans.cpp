/*
 * Walks the objects of a source tile tree and repeats each one's mapping and connections at
 * shifted coordinates in the tree named by a shared TransferContext. HighTile::transfer visits the
 * top-level objects and hands the context to its cells; PhObject::transfer handles a site, and
 * PhInput::transfer finds both ends of a connection and passes them to connect. None of these
 * steps stops the walk on a problem: they leave a status and perhaps a text in the context, and
 * the caller reads the result there. checkThenTransfer must therefore finish a whole check walk
 * with status 0 before it clears checkOnly and walks again.
 */
#include "device/laytrans.h"

#include "design/block.h"
#include "design/phlay.h"
#include "device/hightile.h"
#include "device/lowtile.h"
#include "device/phobject.h"
#include "device/routmxcd.h"
#include "foundation/msgids.h"
#include "foundation/util.h"

namespace tw {

// ---- the context -------------------------------------------------------------------------

TransferContext::TransferContext(HighTile* target, InstanceRef* reference, bool removing)
    : reference(reference),
      target(target),
      offset(reference->position()),
      checkOnly(true),
      pasteMode(false),
      adding(!removing),
      selectedOnly(false),
      connectionsOnly(false) {}

// Since checkOnly starts false, the first walk already writes. The reference stays null, and paste
// mode with connectionsOnly off is the combination that lets PhObject::transfer copy mapped
// objects directly.
TransferContext::TransferContext(HighTile* target)
    : target(target),
      offset(0, 0),
      checkOnly(false),
      pasteMode(true),
      adding(true),
      selectedOnly(false),
      connectionsOnly(false) {}

// A mode other than 1 takes all connections. Because connectionsOnly is set, sites are still
// visited and their shifted coordinates checked, but their mapped objects are not written.
TransferContext::TransferContext(HighTile* target, const Point& offset, int mode)
    : target(target),
      offset(offset),
      checkOnly(true),
      pasteMode(true),
      adding(true),
      selectedOnly(mode == 1),
      connectionsOnly(true) {}

Layout* TransferContext::targetLayout() const { return target->layout(); }

namespace {

// A target without a layout yields an empty text here, so the problem messages can be formatted
// without a null test.
String layoutText(const Layout* layout) {
  return layout != nullptr ? layout->describe() : String();
}

}  // namespace

// Keeps the text only; the caller sets the status itself, and must do so on later problems too,
// when this returns early.
void TransferContext::noteProblem(const char* prefix, const String& place, const Layout* source) {
  if (problemNoted) return;
  problemText = String::format("%s%s. Transferring %s to or from %s", prefix, place.c_str(),
                               layoutText(source).c_str(), layoutText(targetLayout()).c_str());
  problemNoted = true;
}

void TransferContext::noteTargetProblem(const char* prefix, const String& place) {
  if (problemNoted) return;
  problemText = String::format("%s%s. Transferring to or from %s", prefix, place.c_str(),
                               layoutText(targetLayout()).c_str());
  problemNoted = true;
}

// ---- the tiles ---------------------------------------------------------------------------

namespace {

void transferObject(PhConn* object, TransferContext& context) {
  object->transfer(context);
  object->transferConnections(context);
}

void transferAll(Iterator& it, TransferContext& context) {
  for (Thing* item = it.first(); item != nullptr; item = it.next())
    transferObject(static_cast<PhConn*>(item), context);
}

}  // namespace

// Returns the last status met while the report describes the first problem. For example, a site
// that leaves the chip sets 5 and notes its text; a later immovable connection sets 6 and adds no
// text, so the offset error is reported and 6 is returned.
int HighTile::transfer(TransferContext& context) {
  context.status = 0;
  transferAll(*newIobIterator(), context);
  transferAll(*newPadIterator(), context);
  transferAll(*newGlobalIterator(), context);
  transferAll(*muxIterator(), context);
  CellIterator cells = cellIterator();
  for (LowTile* cell = cells.firstCell(); cell != nullptr; cell = cells.nextCell())
    cell->transfer(context);
  // Both conditions matter: a status without a text reports nothing. Clearing the text and the
  // flag lets the next walk with the same context describe its own first problem.
  if (context.status != 0 && context.problemNoted) {
    reportMessage(Severity::Info, MessageModule::System, layoutText(context.targetLayout()),
                  kMsgTransferProblem, context.problemText);
    context.problemText = String();
    context.problemNoted = false;
  }
  return context.status;
}

// Uses fu() rather than fuCreate(), so walking a source cell adds no function unit to it. The
// returned status is the running one of the whole walk and may stem from an earlier cell.
int LowTile::transfer(TransferContext& context) {
  if (PhObject* site = fu()) transferObject(site, context);
  std::unique_ptr<Iterator> muxes = muxIterator();
  transferAll(*muxes, context);
  return context.status;
}

// This tile is the target, and the offset leads from source coordinates to its own. Returns 1 for
// whatever status the check left, by which time the source's transfer has already reported the
// noted problem.
int HighTile::checkThenTransfer(HighTile* source, const Point& offset, int mode) {
  TransferContext context(this, offset, mode);
  source->transfer(context);
  if (context.status != 0) return 1;
  // The same context serves again: the next transfer resets the status, and a clean check has left
  // no problem text behind.
  context.checkOnly = false;
  source->transfer(context);
  if (LayoutBlock* block = layoutBlock()) block->setModified();
  return 0;
}

// ---- the sites ---------------------------------------------------------------------------

void PhObject::transfer(TransferContext& context) {
  SObject* object = nullptr;
  // An unmapped site leaves before its coordinate is shifted, so an empty site that would fall off
  // the chip does not block the transfer.
  if (!mappedObject(object)) return;
  bool ok = false;
  CoordPtr moved = constCoord()->translated(context.offset, true, ok);
  if (!ok) {
    context.status = 5;
    // The shifted coordinate is still read for the message after a failure, so translated must
    // return an object even when ok is false.
    context.noteProblem("Transfer offset error at ", moved->text(), layout());
    return;
  }
  PhObject* destination = context.target->siteCreate(*moved);
  if (context.checkOnly) {
    // A routing paste does not ask whether the site is free, because it will not write the site's
    // mapping; its conflicts are found in connect.
    if (context.pasteMode) return;
    // Adding needs a free site and removing an occupied one, except that an exempt site may be
    // found free on removal.
    const bool free = destination->isFree();
    if (context.adding && !free) {
      context.status = 3;
      context.noteProblem("Instantiation problem at ", moved->text(), layout());
    } else if (!context.adding && free && !destination->isExemptSite()) {
      context.status = 4;
      context.noteProblem("Uninstantiation problem at ", moved->text(), layout());
    }
    return;
  }
  if (!context.pasteMode) {
    if (context.adding)
      destination->map(object, context.reference);
    else
      destination->unmap(object, context.reference);
  } else if (!context.connectionsOnly) {
    // The image takes over the source site's own instance reference; the context's reference is
    // null in this mode.
    destination->setMapped(object);
    destination->setInstanceRef(instanceRef());
  }
}

// ---- the connections ---------------------------------------------------------------------

namespace {

// The source layout of a connection problem: the layout whose tile holds the input.
void connect(PhInput* input, PhOutput* driver, TransferContext& context, const Layout* source) {
  // The input belongs to the target, so messages name the place after the shift, not the one in
  // the source.
  const String place = input->owner()->constCoord()->text();
  if (context.checkOnly) {
    if (context.pasteMode) {
      // Pasting does not ask isDriven: an input that already has a driver is no conflict here,
      // unlike in instantiation.
      if (!input->partnerMuxAccepts(driver)) {
        context.status = 1;
        context.noteTargetProblem("Paste problem at ", place);
      }
    } else if (context.adding) {
      // The driven test comes first, so an input that fails both tests is described as already in
      // use. Both cases give status 3 and differ only in their text.
      if (input->isDriven()) {
        context.status = 3;
        context.noteProblem("Instantiation problem caused by mux already in use at ", place, source);
      } else if (!input->partnerMuxAccepts(driver)) {
        context.status = 3;
        context.noteProblem(
            "Instantiation problem caused by shared configuration RAM on 4x4 tile edge at ", place,
            source);
      }
    } else if (!input->isDriven()) {
      context.status = 4;
      context.noteProblem("Uninstantiation problem at ", place, source);
    }
    return;
  }
  if (context.pasteMode) {
    // Pasting into a layout is an undoable edit of it; an image or the clipboard only
    // takes the connection.
    Layout* layout = context.targetLayout();
    if (layout != nullptr && layout->topTile() == context.target)
      layout->attachDriver(input, driver, true);
    else
      input->attachDriver(driver);
  } else if (context.adding) {
    input->attach(kInstantiationTag, driver);
  } else {
    // The driver argument plays no part in removal: whatever drives the input is detached.
    input->detach();
  }
}

// Whether the connection cannot keep its meaning at the offset: a clock line entered from a
// global line moves only with whole rows of the clock's blocks, and a length-16 wire fed by
// the magic wire of the opposite direction only in place.
bool cannotMove(const PhCoord& source, const PhCoord& sink, const Point& offset) {
  // A nonzero y refuses this pair, while a sideways move such as (4, 0) passes this test.
  if (offset.y != 0 && source.isGlobal() && sink.isRouteMux() &&
      sink.direction() == Direction::N_CLOCK)
    return true;
  if (offset == Point(0, 0) || !source.isMagicMux() || !sink.isRouteMux() ||
      sink.level() != Level::LEVEL2)
    return false;
  // The opposite direction is asked for only after the direction proves to be north-south or
  // east-west. A level-2 sink heading NORTH whose magic multiplexer puts out SOUTH is then refused
  // at an offset such as (4, 0).
  Direction d = sink.direction();
  if (!d.isNorthSouth() && !d.isEastWest()) return false;
  return source.outputDirection() == d.opposite();
}

}  // namespace

// Recreates one driven input in the target. The driver is dereferenced without a test, so the
// input must have one when this is called.
void PhInput::transfer(TransferContext& context) {
  if (context.selectedOnly && !isSelected()) return;
  PhConn* owner = owner_;
  PhConn* sourceOwner = driver_->owner();
  // The two indices and the two owner coordinates identify the connection without pointers, so the
  // matching input and output can be looked up in the other tree.
  const int i = owner->inputIndex(this);
  const int o = sourceOwner->outputIndex(driver_);
  const PhCoord& ownerCoord = *owner->constCoord();
  const PhCoord& sourceCoord = *sourceOwner->constCoord();
  const Layout* sourceLayout = owner->layout();

  bool sinkOk = false, sourceOk = false;
  CoordPtr sinkT = ownerCoord.translated(context.offset, false, sinkOk);
  CoordPtr srcT = sourceCoord.translated(context.offset, true, sourceOk);
  // The shifted coordinates are compared, not the original ones, and only once both translations
  // succeeded.
  bool movable = sinkOk && sourceOk && !cannotMove(*srcT, *sinkT, context.offset);
  if (movable) {
    PhConn* dSink = context.target->objectCreate(*sinkT);
    PhConn* dSrc = context.target->objectCreate(*srcT);
    // The move may have changed the kind of multiplexer at either end: a coordinate that
    // is no longer at the end of its block turns into another kind.
    bool sinkBecameNear =
        ownerCoord.isRouteMux() && !ownerCoord.isNearMux() && sinkT->isNearMux();
    bool edgeBecameFar = ownerCoord.isEdgeMux() && sinkT->isFarMux();
    // The reverse change: a link from a near or far multiplexer to an output multiplexer, both of
    // which turn into other kinds at the new place. It has no counterpart there, so it is dropped
    // without setting a status.
    bool sourceLostOut =
        (sourceCoord.isNearMux() && srcT->isRouteMux() && !srcT->isNearMux() &&
         ownerCoord.isOutMux() && sinkT->isRouteMux() && !sinkT->isOutMux()) ||
        (sourceCoord.isFarMux() && srcT->isEdgeMux() && ownerCoord.isOutMux() &&
         sinkT->isEdgeMux());
    // The sink has landed at a block end, where an output multiplexer follows it. One source
    // connection becomes two: the driver feeds the shifted sink, and the sink feeds the output
    // multiplexer. In a check pass each is tested separately.
    if (sinkBecameNear || edgeBecameFar) {
      OutMuxCoord out(sinkT->point(), sinkT->direction());
      PhConn* x = context.target->objectCreate(out);
      connect(x->inputAt(i), dSink->outputAt(o), context, sourceLayout);
      connect(dSink->inputAt(i), dSrc->outputAt(o), context, sourceLayout);
    } else if (!sourceLostOut) {
      connect(dSink->inputAt(i), dSrc->outputAt(o), context, sourceLayout);
    }
    return;
  }
  // The status is set before the early return, so a later failure still counts even though its
  // text is not built.
  context.status = 6;
  if (context.problemNoted) return;
  // With both ends on the chip the fault lies in alignment or in cannotMove. Otherwise an off-chip
  // end is replaced by a fixed text, since it has no place to name.
  if (!srcT->isOffChip() && !sinkT->isOffChip()) {
    context.noteProblem("Mux alignment problem between ",
                        srcT->text() + " and " + sinkT->text(), sourceLayout);
  } else {
    String a = srcT->isOffChip() ? String("UNKNOWN COORDINATE") : srcT->text();
    String b = sinkT->isOffChip() ? String("UNKNOWN COORDINATE") : sinkT->text();
    context.noteProblem("Mux position out of range between ", a + " and " + b, sourceLayout);
  }
}

}  // namespace tw
