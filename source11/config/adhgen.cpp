// The emission of configuration words, the configuration generator and the top layout's
// writing of its files around it. Every resource of a layout's device image passes its words
// through the top tile's writeConfigWord, which writes each word once; the generator
// prepares the image and adds the words the resources do not produce.

#include "config/adhgen.h"

#include <vector>

#include "config/cfgroute.h"
#include "config/confset.h"
#include "config/layimage.h"
#include "config/reconfig.h"
#include "config/symgen.h"
#include "design/block.h"
#include "design/design.h"
#include "design/globsig.h"
#include "design/phlay.h"
#include "design/sobject.h"
#include "device/edgemxcd.h"
#include "device/hightile.h"
#include "device/lowtile.h"
#include "device/mux.h"
#include "device/phfu.h"
#include "device/phfumux.h"
#include "device/phglob.h"
#include "device/phiob.h"
#include "device/routemux.h"
#include "files/toplay.h"
#include "foundation/msgids.h"
#include "foundation/paths.h"
#include "foundation/profile.h"
#include "foundation/util.h"
#include "router/laysinks.h"

namespace tw {

// ---- word emission -----------------------------------------------------------------------

namespace {

// Bus width codes 0, 4 and 8 stand for 8, 16 and 32 data bits; another code is fatal.
// writeConfigWord compares a word's in-use bits with this value, so it has to follow the current
// bus width.
uint32_t busAllOnes() {
  switch (busWidthCode()) {
    case 0: return 0xFFu;
    case 4: return 0xFFFFu;
    case 8: return 0xFFFFFFFFu;
    default: TW_FATAL();
  }
}

// Three classes of address get their word even when it is zero: control registers, cell registers
// and those that isAlwaysWrittenAddress names. Elsewhere a zero goes out only if writeZeroData()
// asks for it.
bool writtenEvenWhenZero(uint32_t address) {
  return isControlAddress(address) || isCellRegisterAddress(address) ||
         isAlwaysWrittenAddress(address);
}

}  // namespace

// A word already written is dropped unless rewriting is allowed; a zero word is written
// only where the device needs it. With only the selection configured, the mask register
// holds the in-use bits of the word that follows and is written only when it must change,
// so that consecutive words with the same mask share one mask write.
void HighTile::writeConfigWord(uint32_t address, uint32_t data) {
  if (!rewriteAllowed() && wasAddressWritten(address)) return;
  if (!selectionOnly()) {
    // A zero dropped here is not marked as written, so a later non-zero word for the same address
    // still goes out.
    if (data == 0 && !writtenEvenWhenZero(address) && !writeZeroData()) return;
    emitConfigWord(address, data);
    if (!rewriteAllowed()) markAddressWritten(address, true);
    return;
  }
  // In this mode markSelectionResources has marked the whole image used and then cleared the
  // selection, so a set bit in this word belongs to something outside the selection and must be
  // left alone.
  uint32_t used = usedWord(address);
  // With all bits in use, nothing selected lives in this word and there is nothing to write.
  if (used == busAllOnes()) return;
  uint32_t maskAddress = controlRegisterAddress(ControlEntry::MaskFirst);
  // Tells whether the selection has a set bit here. On an 8-bit bus with used 0xF0, data 0x05
  // gives 0x05 and needs a write; data 0x30 gives 0, since its set bits belong to unselected
  // resources.
  bool outsideUsed = (data & ~used) != 0;
  if (used != configWord(maskAddress) && (writeZeroData() || outsideUsed) &&
      !isCellRegisterAddress(address)) {
    // The image's copy of the mask register records the last mask sent; the comparison above
    // relies on it to skip a repeated mask write. The mask has to go out before the data word it
    // protects.
    setConfigWord(maskAddress, used);
    emitConfigWord(maskAddress, used);
  }
  if (writeZeroData() || outsideUsed || writtenEvenWhenZero(address)) {
    emitConfigWord(address, data);
    if (!rewriteAllowed()) markAddressWritten(address, true);
  }
}

// ---- names -------------------------------------------------------------------------------

const char* endStateName() {
  switch (endState()) {
    case 1: return "wait state";
    case 2: return "parallel state";
    default: return "none";
  }
}

// The index is cut to its two low bits, so it stays within the four names; a speed of 2 gives
// "gclk/4".
const char* serialSpeedName() {
  static const char* const names[] = {"gclk/16", "gclk/8", "gclk/4", "gclk/2"};
  return names[configSerialSpeed() & 3];
}

// ---- the selection's resources -----------------------------------------------------------

namespace {

// The resource of the image at the coordinate of a resource of the layout's own tiles.
PhConn* imageResource(HighTile& image, PhConn* resource) {
  return resource == nullptr ? nullptr : image.objectAt(*resource->coord());
}

// Finds the image's counterpart of an input by taking the input's index in its own owner and
// asking for the same index on the image resource at that owner's coordinate. Returns null when
// the image has no such resource, or when either index lookup fails.
PhInput* imageInput(HighTile& image, PhInput* input) {
  PhConn* owner = imageResource(image, input->owner());
  int index = -1;
  PhInput* found = nullptr;
  if (owner == nullptr || !input->owner()->findInput(input, index) ||
      !owner->peekInput(found, index))
    return nullptr;
  return found;
}

// Clears the mark on the three function unit multiplexers of a cell, as far as the image holds
// them.
void unmarkCellMuxes(HighTile& image, const Point& cell) {
  for (int k = 0; k < 3; ++k)
    if (PhConn* mux = image.objectAt(PfuMuxCoord(cell, k))) mux->markUsed(false);
}

// Clears the marks of the selected objects' sites, so that their bits count as writable. Unplaced
// objects and those placed on pads are skipped, as are sites the image does not hold; a function
// unit's site takes its cell's multiplexers with it.
void unmarkSelectedItems(HighTile& image, Layout& layout) {
  TypedListIterator<SObject> items = selectedItemsOf(&layout);
  for (SObject* item = items.first(); item != nullptr; item = items.next()) {
    PhObject* site = nullptr;
    if (!layout.findPlacement(item, site) || site->coord()->isPad()) continue;
    PhObject* own = image.siteAt(*site->coord());
    if (own == nullptr) continue;
    own->markUsed(false);
    if (site->coord()->isPfu()) unmarkCellMuxes(image, site->coord()->point());
  }
}

// Clears marks over the area that each selected, placed instance covers, working from its extent
// rather than its single objects. Instances with no layout or an empty extent contribute nothing.
void unmarkSelectedInstances(HighTile& image, Layout& layout) {
  int n = image.cellsPerSide();
  TypedListIterator<InstanceRef> refs = layout.instanceIterator();
  for (InstanceRef* ref = refs.first(); ref != nullptr; ref = refs.next()) {
    if (!ref->isPlaced() || !layout.isInstanceSelected(ref) || ref->layout() == nullptr)
      continue;
    Box box;
    if (!ref->layout()->contentsExtent(box, true) || box.isEmpty()) continue;
    // The extent is relative to the instance's origin, so its position is added: x from 0 to 3 at
    // position 10 becomes 10 to 13.
    Box at(box.x1 + ref->position().x, box.y1 + ref->position().y, box.x2 + ref->position().x,
           box.y2 + ref->position().y);
    // The I/O blocks of the sides that the extent reaches beyond.
    auto unmarkIob = [&](Side side, int position) {
      // An extent that passes a corner of the die yields positions off the side, which are dropped
      // here.
      if (position < 0 || position >= n) return;
      if (PhObject* iob = image.siteAt(IobCoord(side, position))) iob->markUsed(false);
    };
    // An extent may reach past the cell array, whose coordinates run from 0 to n - 1. With x from
    // -1 to 2, the left side's blocks in the extent's rows are cleared here, and the cell loop
    // below handles columns 0 to 2.
    if (at.x1 < 0)
      for (int y = at.y1; y <= at.y2; ++y) unmarkIob(Side::LEFT, y);
    if (at.x2 >= n)
      for (int y = at.y1; y <= at.y2; ++y) unmarkIob(Side::RIGHT, y);
    if (at.y1 < 0)
      for (int x = at.x1; x <= at.x2; ++x) unmarkIob(Side::BOTTOM, x);
    if (at.y2 >= n)
      for (int x = at.x1; x <= at.x2; ++x) unmarkIob(Side::TOP, x);
    // Clipped to the array, because the part beyond it was handled as I/O blocks above.
    for (int x = std::max(at.x1, 0); x <= std::min(at.x2, n - 1); ++x)
      for (int y = std::max(at.y1, 0); y <= std::min(at.y2, n - 1); ++y) {
        LowTile* cell = image.cellAt(Point(x, y));
        if (cell == nullptr) continue;
        if (cell->fu() != nullptr) cell->fu()->markUsed(true);
        std::unique_ptr<Iterator> muxes = cell->muxIterator();
        for (Thing* t = muxes->first(); t != nullptr; t = muxes->next())
          static_cast<PhConn*>(t)->markUsed(false);
      }
  }
}

// Clears the marks along the route of each selected connection. It walks from each sink pin back
// towards the source, on the image's wiring rather than the layout's, because the image's may
// differ after compensation.
void unmarkSelectedConnections(HighTile& image, Layout& layout) {
  LayoutSinkIterator sinks(&layout);
  for (RouteSink* sink = sinks.first(); sink != nullptr; sink = sinks.next()) {
    if (!sink->isSelected()) continue;
    // Null when the connection has no physical source; the walk below then ends at the first
    // driver that is not a multiplexer, or where the wiring stops.
    PhConn* source = imageResource(image, sink->physicalSource() != nullptr
                                              ? sink->physicalSource()->owner()
                                              : nullptr);
    RouteSinkIterator pins(sink);
    for (PhInput* pin = pins.first(); pin != nullptr; pin = pins.next()) {
      PhInput* input = imageInput(image, pin);
      if (input == nullptr) continue;
      // Inversion compensation exchanged X2 and X3 of a unit whose X1 arrives inverted.
      if (auto* fu = dynamic_cast<PhFu*>(input->owner())) {
        int index = fu->inputIndex(input);
        PhInput* x1 = nullptr;
        if ((index == PhFu::X2 || index == PhFu::X3) && fu->peekInput(x1, PhFu::X1) &&
            x1->isInverted())
          input = fu->inputAt(index == PhFu::X2 ? PhFu::X3 : PhFu::X2);
      }
      // For a route from a unit through multiplexers B and A to a pin, this clears the pin's
      // owner, A, B and then the unit, where it stops. If the source is itself a multiplexer the
      // walk stops there too, so wiring that feeds the source stays marked.
      while (input != nullptr) {
        input->owner()->markUsed(false);
        PhOutput* driver = input->driver();
        if (driver == nullptr) break;
        PhConn* from = driver->owner();
        from->markUsed(false);
        if (!from->coord()->isMux() || from == source) break;
        // Reset first, so that a multiplexer without an input 0 ends the loop instead of repeating
        // the same step.
        input = nullptr;
        from->peekInput(input, 0);
      }
    }
  }
}

}  // namespace

// Sets the marks that usedWord reports to writeConfigWord. The order matters for a selection:
// everything is marked first, then the selected objects, instances and connections are cleared;
// marking last would undo them.
void markSelectionResources(HighTile& image, Layout& layout) {
  if (!selectionOnly()) {
    image.markUsed(false);
    return;
  }
  image.markUsed(true);
  unmarkSelectedItems(image, layout);
  unmarkSelectedInstances(image, layout);
  unmarkSelectedConnections(image, layout);
}

// ---- the generator's own words -----------------------------------------------------------

void writeDeviceConfigWord(HighTile& image, bool firstRun) {
  uint32_t address = controlRegisterAddress(ControlEntry::DeviceConfig);
  uint32_t word = image.configWord(address);
  if (firstRun && outputFormat() == static_cast<int>(ConfigOutputFormat::Mcs)) {
    // For the first word in MCS format the bus is set to code 0, so a single byte goes out. The
    // width for all later words then comes from bits 2 and 3 of the word: a low digit of 9 gives
    // code 8, a 32-bit bus. This call therefore has to precede the other words.
    setBusWidthCode(0);
    emitConfigWord(address, word & 0xFFu);
    setBusWidthCode(static_cast<int>(word & 12u));
    return;
  }
  emitConfigWord(address, word);
}

// Writes the whole mask register from the image, one bus word at a time: a length of 4 bytes takes
// four writes on an 8-bit bus and one on a 32-bit bus.
void writeMaskRegister(HighTile& image) {
  uint32_t first = controlRegisterAddress(ControlEntry::MaskFirst);
  uint32_t length = controlRegisterAddress(ControlEntry::MaskLength);
  for (uint32_t a = first; a < first + length; a += static_cast<uint32_t>(busWidthBytes()))
    emitConfigWord(a, image.configWord(a));
}

void writeWildcardRegisters(HighTile& image) {
  uint32_t row = controlRegisterAddress(ControlEntry::RowWildcard);
  emitConfigWord(row, image.configWord(row));
  // On wider buses the row wildcard word covers the column wildcard register.
  if (busWidthCode() == 0) {
    uint32_t column = controlRegisterAddress(ControlEntry::ColumnWildcard);
    emitConfigWord(column, image.configWord(column));
  }
}

// Writes the 16 bytes of the identification area, in 16, 8 or 4 words depending on the bus width.
// If an end-state patch is set, it follows, and then a zero to the closing register; without a
// patch both are left out.
void writeIdentificationArea(HighTile& image) {
  uint32_t first = controlRegisterAddress(ControlEntry::IdFirst);
  for (uint32_t a = first; a < first + 16; a += static_cast<uint32_t>(busWidthBytes()))
    emitConfigWord(a, image.configWord(a));
  uint32_t patchAddress = 0;
  uint32_t value = 0;
  if (!endStatePatch(patchAddress, value)) return;
  // The patch replaces four bits inside a bus word, keeping the others from the image. With a
  // busWordMask() of 3 and an address ending in 2, the aligned address ends in 0 and the shift is
  // 16, so bits 16 to 19 take the value.
  uint32_t aligned = patchAddress & ~busWordMask();
  uint32_t shift = (patchAddress & busWordMask()) * 8;
  uint32_t word = (image.configWord(aligned) & ~(0xFu << shift)) | (value << shift);
  emitConfigWord(aligned, word);
  emitConfigWord(controlRegisterAddress(ControlEntry::Closing), 0);
}

namespace {

PhOutput* globalOutput(HighTile& image, int signal) {
  return image.siteCreate(GlobalCoord(GlobalSignal(signal)))->outputAt(0);
}

}  // namespace

// Ties left-side I/O block inputs that have no complete source to the global one, then writes the
// configuration of the blocks and their driver paths ahead of the rest of the image. An input with
// another source keeps its wiring.
void writePrologue(HighTile& image) {
  PhOutput* one = globalOutput(image, GlobalSignal::GLOBAL_ONE);
  std::vector<PhConn*> kept;
  bool begun = false;
  for (int position = 0; position < image.cellsPerSide(); ++position) {
    auto* iob = static_cast<PhIob*>(image.siteCreate(IobCoord(Side::LEFT, position)));
    PhInput* input = iob->inputAt(0);
    PhOutput* driver = input->driver();
    PhInput* muxInput = nullptr;
    bool undriven = driver == nullptr;
    // The input has a driver, but that driver's owner has no input 0 or nothing feeds it, so the
    // path leads nowhere and is tied like an undriven one.
    bool muxUndriven = !undriven && (!driver->owner()->peekInput(muxInput, 0) ||
                                     muxInput->driver() == nullptr);
    // Already fed from the global one: the wiring stays, but the block and the tie are configured
    // again as for a new tie.
    bool fromOne = !undriven && !muxUndriven && muxInput->driver() == one;
    PhConn* tie = nullptr;
    if (undriven || muxUndriven || fromOne) {
      CoordPtr end = EdgeMuxCoord(Level::LEVEL1, Side::LEFT, position).otherEnd();
      tie = image.objectCreate(*end);
      if (undriven || muxUndriven) {
        input->attachDriver(tie->outputAt(0));
        tie->inputAt(0)->attachDriver(one);
      }
      iob->setEnableInverted(false);
      iob->computeConfig();
      if (auto* routeMux = dynamic_cast<PhRouteMux*>(tie)) routeMux->setSelectFromTable();
    }
    PtrList path;
    input->traceDriver(path);
    std::vector<PhInput*> items;
    TypedListIterator<PhInput> walk(path);
    for (PhInput* item = walk.first(); item != nullptr; item = walk.next()) items.push_back(item);
    // Taken in reverse, so the far end of the path is computed before the block's own input.
    for (std::size_t i = items.size(); i-- > 0;) {
      if (!begun) {
        writeConfigComment(String("\nBegin prologue\n"));
        begun = true;
      }
      PhConn* resource = items[i]->owner();
      // The tie is skipped because its selection was already set from the table above.
      if (resource != tie) resource->computeConfig();
      // The block can appear on the path more than once; it is kept just for the first item, which
      // this loop reaches last.
      if (resource != iob || i == 0) kept.push_back(resource);
    }
  }
  // Writing waits until each position has been computed, because with rewriting off a second write
  // to an address is dropped, and a word sent too early could not be corrected.
  for (PhConn* resource : kept) resource->writeConfig();
  if (begun) writeConfigComment(String("\nEnd prologue\n"));
}

// ---- the generator -----------------------------------------------------------------------

bool LayoutBlock::runBitweave(Layout* layout) {
  String context = describe();
  if (layoutIterator().first() == nullptr) {
    reportMessage(Severity::Warning, MessageModule::Bitweave, context, kMsgBlockNotLaidOut);
    return false;
  }
  if (layout == nullptr) layout = defaultLayout();
  bool routed = configLayoutRouted(layout);
  // The profile value 0 switches compensation off and 1 switches it on; another value leaves the
  // current setting. This has to be settled before prepareLayout builds the image.
  int invComp = profileInt("Debug", "InvComp", 1);
  if (invComp == 0) disableInversionCompensation();
  if (invComp == 1) enableInversionCompensation();
  // With PRCheck set to 0, an unrouted layout is configured anyway.
  const bool checked = profileInt("Debug", "PRCheck", 1) != 0;
  if (!routed && checked) {
    reportMessage(Severity::Warning, MessageModule::Bitweave, context, kMsgCannotMakeBitstream,
                  layout->describe());
    return false;
  }
  prepareLayout(layout);
  HighTile* image = layout->deviceImage();
  if (image == nullptr) {
    reportMessage(Severity::Info, MessageModule::Bitweave, context, kMsgText,
                  "Cannot proceed with bitweave");
    return false;
  }
  // An image that still holds an inversion does not implement the netlist: the check refuses
  // it as it refuses an incomplete layout, and without the check it is written as it stands.
  if (reportUncompensatedInversions(*layout, checked, MessageModule::Bitweave, context) && checked)
    return false;
  bool written = writeImage(*image, *layout);
  // The run's prologue ties, end-state route and register switching stay in the image: the
  // next user rebuilds it from the layout.
  layout->markImageStale();
  return written;
}

// Emits the whole stream for a prepared image, in a fixed order: device configuration, optional
// mask and wildcard registers, prologue and registers, the image itself, then the identification
// area. Returns false if the image cannot be configured, before any configuration word is emitted.
bool LayoutBlock::writeImage(HighTile& image, Layout& layout) {
  String context = describe();
  markSelectionResources(image, layout);
  // Forgets the addresses of an earlier run; otherwise writeConfigWord would drop their words from
  // this one.
  image.resetWrittenAddresses();
  image.setRewriteAllowed(false);
  writeConfigComment(String::format("Tarnwell %s\n Build number %s\n Build Date %s\n\nBlock ",
                                    buildVersion(), buildNumber(), buildDate()) +
                     name());
  writeConfigComment(String::format(
      "\nBus Width %d\nClock Speed: %s\nInversion Compensation: %s\nPrologue: %s\nEnd State: "
      "%s\nPadding Cycles: %d",
      busWidthBits(), serialSpeedName(), isInversionCompensationDisabled() ? "off" : "on",
      prologueEnabled() ? "on" : "off", endStateName(), paddingCycles()));
  image.release(0);
  setGclkEnabled(!gclkOffDuringConfig());
  fillIdentificationArea();
  clearEndStatePatch();
  reportMessage(Severity::Info, MessageModule::Bitweave, context, kMsgMakingBits);
  // Comes before computeConfig, so that the end-state route is part of the configuration computed
  // below. A run for the selection alone leaves it out, as it does the prologue and the
  // identification area.
  if (!selectionOnly()) routeEndState(image);
  if (!image.computeConfig()) {
    reportMessage(Severity::Error, MessageModule::Bitweave, context, kMsgImpossibleConfiguration,
                  name());
    return false;
  }
  writeDeviceConfigWord(image, true);
  if (writeZeroData()) {
    writeMaskRegister(image);
    writeWildcardRegisters(image);
  }
  if (prologueEnabled()) {
    if (!selectionOnly()) writePrologue(image);
    writeRegisterConfiguration(image);
  }
  String output;
  reportMessage(Severity::Info, MessageModule::Bitweave, context, kMsgWritingBits,
                bitweaveOutputName(output) ? output : String("to file"));
  // Words that the prologue already sent are marked as written and are not sent again here.
  image.writeConfig();
  reportMessage(Severity::Info, MessageModule::Bitweave, context, kMsgText, "Done");
  // The global clock may need a different state after configuration than during it. The device
  // configuration word is sent again only if the state changes, and this time at the full bus
  // width.
  bool after = !gclkOffAfterConfig();
  if (after != gclkEnabled()) {
    setGclkEnabled(after);
    writeDeviceConfigWord(image, false);
  }
  if (!selectionOnly()) writeIdentificationArea(image);
  image.release(0);
  return true;
}

// The symbol table is written only after a successful run, so a refused layout does not replace an
// existing one.
bool LayoutBlock::generateBitstream(Layout* layout) {
  if (!runBitweave(layout)) return false;
  writeSymbolTable(layout);
  return true;
}

// ---- the top layout's files -----------------------------------------------------------------

bool TopLayout::writeConfiguration(Layout* layout) {
  String remembered;
  if (!currentDirectory(remembered)) {
    reportMessage(Severity::Warning, MessageModule::Bitweave, name(), kMsgErrorOpeningDirectory,
                  "(current)");
    return false;
  }
  String output;
  if (!bitweaveOutputName(output)) {
    reportMessage(Severity::Warning, MessageModule::Bitweave, name(), kMsgNoOutputFileName);
    return false;
  }
  bool ok = false;
  String directory, file, extension, stem;
  if (!fullDirectoryName(output, directory) || !changeDirectory(directory)) {
    reportMessage(Severity::Warning, MessageModule::Bitweave, name(), kMsgErrorOpeningDirectory,
                  directory.isEmpty() ? output : directory);
  } else if (!baseFileName(output, file) || !splitFileName(file, extension, stem)) {
    reportMessage(Severity::Warning, MessageModule::Bitweave, name(), kMsgCannotOpenFile, output);
  } else if (!writeConfigFiles(stem)) {
    // Refused or failed, it has said why; only an output without a chosen format has not.
    if (!adhSelected() && !mcsSelected() && !rbtSelected())
      reportMessage(Severity::Warning, MessageModule::Bitweave, name(), kMsgCannotOpenFile, output);
  } else if (layout->block()->generateBitstream(layout)) {
    if (ralEnabled()) writeRalList(layout);
    ok = closeConfigFiles();
  } else {
    // A failed run leaves the earlier output, list and symbol table as they were.
    discardConfigFiles();
  }
  // A failure to return to the earlier directory is reported but does not alter the result, since
  // the files are already finished.
  if (!changeDirectory(remembered))
    reportMessage(Severity::Warning, MessageModule::Bitweave, name(), kMsgErrorOpeningDirectory,
                  remembered);
  return ok;
}

void TopLayout::writeRalList(Layout* layout) {
  // The list needs an image built without compensation; every other user of the image
  // (the delay table, SDF, timing) needs it compensated as before, so the setting comes back
  // and the image is rebuilt on its next use.
  const bool wasDisabled = isInversionCompensationDisabled();
  disableInversionCompensation();
  // Makes writeReconfigList work from an image rebuilt under the new setting, not one built with
  // compensation.
  layout->markImageStale();
  String base;
  // Without a configured output name, the list is named after the design in lower case.
  if (!bitweaveOutputName(base)) {
    base = name();
    base.toLower();
  }
  writeReconfigList(layout, base);
  if (!wasDisabled) enableInversionCompensation();
  layout->markImageStale();
}

}  // namespace tw
