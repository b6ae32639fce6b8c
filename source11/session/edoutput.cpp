// The session's outputs of a layout (delay table, SDF file, timing report, configuration
// data and its scope), New Layout, and unrouting by route text.

#include "config/confset.h"
#include "config/layimage.h"
#include "design/block.h"
#include "design/design.h"
#include "design/instance.h"
#include "design/phlay.h"
#include "device/hightile.h"
#include "device/phconn.h"
#include "device/sdparse.h"
#include "device/sdstring.h"
#include "files/toplay.h"
#include "foundation/msgids.h"
#include "foundation/util.h"
#include "router/laysinks.h"
#include "session/actrec.h"
#include "session/edsess.h"
#include "session/edtrans.h"
#include "session/journal.h"
#include "timing/dlyfile.h"
#include "timing/tanalyse.h"

namespace tw {

namespace {

String lowerCase(const String& text) {
  String s = text;
  s.toLower();
  return s;
}

// The file named after a block of the open design, in the design's directory.
bool blockOutputPath(const TopLayout& design, const Block& block, const char* extension,
                     String& path) {
  return designFileName(design.directory(), lowerCase(block.name()), extension, path);
}

}  // namespace

// The given layout, or the top block's default layout (made when missing); null, reported,
// without a design or top block.
Layout* CommandSession::outputLayout(Layout* layout) {
  if (layout != nullptr) return layout;
  auto* top = design_ ? dynamic_cast<LayoutBlock*>(design_->topBlock()) : nullptr;
  return top != nullptr ? top->findOrCreateLayout(String()) : nullptr;
}

bool CommandSession::writeDelayTable(Layout* layout) {
  beginCommand(String());
  layout = outputLayout(layout);
  if (layout == nullptr) {
    reportMessage(Severity::Error, MessageModule::Timing, "Design", kMsgNoDesignLoaded);
    return countWritten(false);
  }
  journalLayout(journal_id::kDtb, layout);
  markReplayedAsOne();
  reportMessage(Severity::Info, MessageModule::Timing, layout->describe(),
                kMsgExtractingDelayTable);
  beginWaitCursor();
  bool ok = tw::writeDelayTable(layout);
  endWaitCursor();
  // The delays of an image that keeps an inversion are still its delays: written, and told.
  reportUncompensatedInversions(*layout, false, MessageModule::Timing, layout->block()->describe());
  return countWritten(ok);
}

bool CommandSession::writeSdf(Layout* layout, const String* fileName) {
  beginCommand(String());
  layout = outputLayout(layout);
  if (layout == nullptr) {
    reportMessage(Severity::Error, MessageModule::Timing, fileName ? *fileName : String(),
                  kMsgNoDesignLoaded);
    return countWritten(false);
  }
  // The default is a name the program makes: the lower-case top block name, kept in the
  // design's directory.
  String name;
  if (fileName != nullptr) name = *fileName;
  else if (!blockOutputPath(*design_, *design_->topBlock(), ".sdf", name))
    return countWritten(false);
  journalLayoutString(journal_id::kWriteSDF, layout, name);
  markReplayedAsOne();
  beginWaitCursor();
  bool ok = tw::writeSdf(layout, name);
  endWaitCursor();
  reportUncompensatedInversions(*layout, false, MessageModule::Timing, layout->block()->describe());
  return countWritten(ok);
}

bool CommandSession::writeTimingReport(Layout* layout, const String& fileName) {
  journalLayoutString(journal_id::kWriteTA, layout, fileName);
  // A layout never analysed, analysed under other settings, or whose paths went with an
  // image rebuild is analysed first, so that a script or a replayed journal writes what the
  // Timing Analyzer's report exports. Paths still held are written as found: the report
  // window lists them.
  if (layout != nullptr &&
      (layout->timingAnalyser()->isStale() || layout->timingArray() == nullptr))
    analyseTiming(layout);
  return countWritten(tw::writeTimingReport(layout, fileName));
}

bool CommandSession::writeBits(Layout* layout, const String* fileName) {
  layout = outputLayout(layout);
  if (layout == nullptr) {
    reportMessage(Severity::Error, MessageModule::Bitweave, "Design", kMsgNoDesignLoaded);
    return countWritten(false);
  }
  // The line names the output as the user gave it, so that a replay in another directory
  // writes its own file there, not the original's.
  String given;
  if (fileName != nullptr) journalLayoutString(journal_id::kWritebits, layout, *fileName);
  else if (bitweaveOutputNameAsGiven(given))
    journalLayoutString(journal_id::kWritebits, layout, given);
  else journalLayout(journal_id::kWritebits, layout);
  beginCommand(String());
  markReplayedAsOne();
  // A name that cannot be taken writes nothing: not even under the default name.
  String named;
  if (fileName != nullptr && !namedFile(*fileName, named)) {
    reportMessage(Severity::Error, MessageModule::Bitweave, design_->name(), kMsgSaveAsNoFileName,
                  *fileName);
    return countWritten(false);
  }
  if (fileName != nullptr && !assignBitweaveOutputName(*fileName)) {
    reportMessage(Severity::Error, MessageModule::Bitweave, design_->name(), kMsgOutputNameRefused,
                  *fileName);
    return countWritten(false);
  }
  // Without one the files are named after the layout's block for this run only: the next
  // layout's output is named after its own block.
  String output;
  const bool ownName = !bitweaveOutputName(output);
  if (ownName) {
    String path;
    if (!blockOutputPath(*design_, *layout->block(), ".cfg", path)) return countWritten(false);
    setBitweaveOutputName(path);
  }
  beginWaitCursor();
  bool ok = design_->writeConfiguration(layout);
  endWaitCursor();
  if (ownName) clearBitweaveOutputName();
  return countWritten(ok);
}

bool CommandSession::chooseBitstreamScope(Layout* layout) {
  setSelectionOnly(false);
  if (layout == nullptr) return true;
  if (layout->countSelected(2) + layout->countSelected(1) == 0) return true;
  bool selectionOnly = true;
  if (isInteractive()) {
    int answer = askUser(kMsgBitstreamForSelectedOnly);
    if (answer == 2) return false;
    if (answer == 1) selectionOnly = false;
  }
  setSelectionOnly(selectionOnly);
  if (selectionOnly) setWriteZeroData(true);
  return true;
}

// ---- New Layout --------------------------------------------------------------------------

namespace {

// The layout holding the reference; a reference held by none is an internal failure.
Layout* holdingLayout(TopLayout* design, InstanceRef* reference, const char* file, int line) {
  Layout* holding = design ? design->findLayoutHolding(reference) : nullptr;
  if (holding == nullptr) {
    reportMessage(Severity::Warning, MessageModule::Editor, reference->describe(),
                  kMsgInternalError, "New Layout : Cannot find layout holding instance reference");
    fatalError(file, line);
  }
  return holding;
}

void prepareUnlessInstantiated(Layout* layout) {
  if (layout->instantiationCount() == 0) prepareLayout(layout);
}

// The reference is unrouted and unplaced; answers where it was.
Point takeOut(CommandSession& session, Layout* holding, InstanceRef* reference) {
  prepareUnlessInstantiated(holding);
  LayoutActionRecord unroute(LayoutActionRecord::kUnroute);
  runInstanceAction(holding, unroute, reference->instance());
  Point at = reference->position();
  session.unplaceInstance(holding, reference);
  return at;
}

}  // namespace

void CommandSession::placeAgain(Layout* holding, InstanceRef* reference, const Point& position) {
  placeInstanceAt(holding, reference, position);
  if (routeAfterPlace()) {
    prepareUnlessInstantiated(holding);
    LayoutActionRecord route(LayoutActionRecord::kRoute);
    runInstanceAction(holding, route, reference->instance());
  } else {
    reportMessage(Severity::Info, MessageModule::Route, reference->describe(),
                  kMsgNotRoutedAfterPlace);
  }
}

// Without a source the new layout is only bound (made empty when missing).
void CommandSession::newLayoutFromInstance(InstanceRef* reference, const String& name) {
  newLayoutFromInstanceCopy(reference, name, nullptr, Transform());
}

void CommandSession::newLayoutFromInstanceCopy(InstanceRef* reference, const String& name,
                                               const String* sourceName, Transform transform) {
  if (name.isEmpty()) {
    reportMessage(Severity::Error, MessageModule::Editor, reference->describe(),
                  kMsgNoLayoutName);
    return;
  }
  Layout* holding = holdingLayout(design_.get(), reference, __FILE__, __LINE__);
  // New Layout has no script form: its binding is recorded, not replayed.
  journalComment(String::format("New Layout %s for %s", name.c_str(),
                                reference->describe().c_str()));
  // Its edits join the running command, and a replay has not all of them.
  markReplayDiverged();
  beginWaitCursor();
  const bool placed = reference->isPlaced();
  Point at;
  if (placed) at = takeOut(*this, holding, reference);
  reference->setLayoutName(name, holding);
  Layout* fresh = reference->resolveLayout(holding);
  auto* block = dynamic_cast<LayoutBlock*>(reference->instance()->block());
  if (sourceName != nullptr && block != nullptr && fresh != nullptr) {
    Layout* source = block->findOrCreateLayout(*sourceName);
    if (source != fresh) transferLayout(fresh, source, transform, routeAfterPlace());
  }
  rebindInstanceNodes(holding, reference);
  if (placed) placeAgain(holding, reference, at);
  updateDesignViews();
  refreshViews();
  endWaitCursor();
}

// ---- unrouting by route text -------------------------------------------------------------

namespace {

// A resource with one pin of a kind answers it for every index.
int pinIndex(int slots, int index) { return slots == 1 ? 0 : index; }

// Disconnects `in` from `out`: directly, or through the far multiplexer that an output
// multiplexer reaches it by (as the route text connected it).
bool disconnectPair(HighTile* tile, PhOutput* out, PhInput* in) {
  PhOutput* driver = in->driver();
  if (driver == nullptr) return false;
  if (driver == out) return tile->disconnectDriver(out, in, true);
  PhInput* farInput = nullptr;
  if (!driver->owner()->constCoord()->isFarMux() || !driver->owner()->peekInput(farInput, 0) ||
      farInput == nullptr || farInput->driver() != out)
    return false;
  bool ok = tile->disconnectDriver(driver, in, true);
  if (driver->useCount() == 0) ok = tile->disconnectDriver(out, farInput, true) && ok;
  return ok;
}

}  // namespace

bool CommandSession::unrouteByString(Layout* layout, const String& text) {
  journalLayoutString(journal_id::kUnroute, layout, text);
  prepareLayout(layout);
  HighTile* tile = layout->topTile();
  PtrList designators;
  bool ok = parseDesignatorList(text, designators) && designators.count() >= 2;
  TypedListIterator<Designator> it(designators);
  Designator* a = it.first();
  for (Designator* b = a ? it.next() : nullptr; ok && b != nullptr; a = b, b = it.next()) {
    if (a->coord() == nullptr || b->coord() == nullptr || !tile->isValidCoord(*a->coord()) ||
        !tile->isValidCoord(*b->coord())) {
      ok = false;
      break;
    }
    PhConn* from = tile->objectAt(*a->coord());
    PhConn* to = tile->objectAt(*b->coord());
    PhOutput* out = nullptr;
    PhInput* in = nullptr;
    ok = from != nullptr && to != nullptr &&
         from->peekOutput(out, pinIndex(from->outputSlots(), a->outputIndex())) && out &&
         to->peekInput(in, pinIndex(to->inputSlots(), b->inputIndex())) && in &&
         disconnectPair(tile, out, in);
  }
  designators.deleteAll();
  return ok;
}

}  // namespace tw
