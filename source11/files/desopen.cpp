// Opening a design. The order of the steps matters: flattening needs the global-net order
// checked, mapping needs the pads checked and the unused blocks gone, the default layouts
// need the mapped objects, and the size check needs the function units counted.

#include "files/desopen.h"

#include <fstream>

#include "design/block.h"
#include "design/conman.h"
#include "design/constrnt.h"
#include "design/flatten.h"
#include "design/instance.h"
#include "design/phlay.h"
#include "design/spad.h"
#include "device/cfgaddr.h"
#include "device/die.h"
#include "device/ensmngr.h"
#include "device/pkgmap.h"
#include "files/reader.h"
#include "files/srdesign.h"
#include "foundation/msgids.h"
#include "foundation/paths.h"
#include "foundation/sexpr.h"
#include "foundation/util.h"
#include "session/edsess.h"

namespace tw {

namespace {

constexpr int kCurrentVersionMajor = 1;
constexpr int kCurrentVersionMinor = 2;

// How many block files have said that their read failed. Only its change across one read
// counts, never its value, so it needs no reset.
int problemsReported = 0;

bool isCurrentVersion(int major, int minor) {
  return major == kCurrentVersionMajor && minor == kCurrentVersionMinor;
}

}  // namespace

// ---- the design's virtual operations -----------------------------------------------------

bool Design::load() { return readDesignFile(this) && openDesign(this); }

Block* Design::resolveInstanceBlock(int& status, Instance* instance) {
  if (instance->block() != nullptr) return instance->block();
  Block* block = findBlock(instance->blockName());
  if (block == nullptr) return nullptr;
  // A failed read has raised the status; the caller's completion stops on it.
  if (!block->isLoaded()) readBlockFile(this, status, block);
  instance->setBlock(block);
  return block;
}

// ---- block files -------------------------------------------------------------------------

bool readBlockFile(Design* design, int& status, Block* block) {
  if (block->isLoaded()) return true;
  DirectoryGuard guard;
  if (!design->directory().isEmpty() && !changeDirectory(design->directory())) {
    // Said, and counted as a failed read: an instance's block must not stay silently unread.
    reportMessage(Severity::Error, MessageModule::Reader, design->name(), kMsgNoDirectoryInPath,
                  design->directory());
    raiseStatus(status, kStatusError);
    return false;
  }
  String lowerName = block->name();
  lowerName.toLower();
  String file;
  // A block name that would lead out of the design's directory is refused (reported).
  if (!designFileName(String(), lowerName, ".cfg", file)) {
    raiseStatus(status, kStatusError);
    return false;
  }
  std::ifstream in(file.c_str());
  if (!in) {
    reportMessage(Severity::Error, MessageModule::Reader, design->name(), kMsgCannotOpenFile, file);
    raiseStatus(status, kStatusError);
    return false;
  }
  skipByteOrderMark(in);
  // The file's own status: any record it holds that is not read cleanly, an unrecognised one
  // included, fails the read, and the failure is said for this file. A file whose read fails
  // only through a block it instantiates leaves the saying to that block's file.
  int fileStatus = kStatusClean;
  const int problemsBefore = problemsReported;
  {
    ReaderPosition position(file);
    readThing(block, fileStatus, in, design);
  }
  raiseStatus(status, fileStatus);
  if (fileStatus == kStatusClean) return true;
  // A layout read for want of the part's data, which could not be read, says nothing more:
  // the part's reader has said why.
  if (problemsReported == problemsBefore && !design->isPartUnreadable()) {
    ++problemsReported;
    reportMessage(Severity::Error, MessageModule::Reader, design->name(), kMsgProblemReading, file);
  }
  return false;
}

// ---- the checks --------------------------------------------------------------------------

void checkDesignVersions(Design* design) {
  bool old = !isCurrentVersion(design->versionMajor(), design->versionMinor());
  TypedListIterator<Block> it = design->blockIterator();
  for (Block* block = it.first(); block != nullptr && !old; block = it.next())
    old = !isCurrentVersion(block->versionMajor(), block->versionMinor());
  if (old)
    reportMessage(Severity::Warning, MessageModule::Reader, design->name(),
                  kMsgCompiledWithEarlierVersion);
}

void flattenTopBlock(Design* design) {
  if (Block* top = design->topBlock()) flattenHierarchy(top);
}

void checkAllBlockPads(Design* design, int& status) {
  TypedListIterator<Block> it = design->blockIterator();
  for (Block* block = it.first(); block != nullptr; block = it.next())
    checkBlockPads(block, status);
}

bool checkPinConstraint(const Block* block, const String& pin, const String& owner, int& status) {
  Side side;
  int position;
  if (PackagePinMap::findPin(pin.c_str(), side, position)) return true;
  reportMessage(Severity::Error, MessageModule::PackageFile, block->describe(),
                kMsgUnrecognisedPinConstraint, pin, owner);
  raiseStatus(status, kStatusError);
  return false;
}

void checkIoStandards(Design* design, int& status) {
  String names;  // the blocks naming a standard, a block once for each standard it names
  int entries = 0;
  bool cmos = false;
  auto append = [&](const Block* block) {
    if (entries++ > 0) names += ", ";
    names += block->name();
  };
  TypedListIterator<Block> it = design->blockIterator();
  for (Block* block = it.first(); block != nullptr; block = it.next()) {
    const ConstraintManager& manager = block->constraints();
    if (manager.findKind(ConstraintType(ConstraintType::CMOS), nullptr, nullptr) != nullptr) {
      append(block);
      cmos = true;
    }
    if (manager.findKind(ConstraintType(ConstraintType::TTL), nullptr, nullptr) != nullptr)
      append(block);
    ConstraintType loc(ConstraintType::LOC);
    for (const Constraint* c = manager.findKind(loc, nullptr, nullptr); c != nullptr;
         c = manager.findKind(loc, c, nullptr)) {
      const String* pin = c->text();
      if (pin == nullptr || !design->ensurePart()) continue;
      checkPinConstraint(block, *pin, c->ownerName(), status);
    }
  }
  if (entries == 1) {
    bitweaveSetUseTtl(!cmos);
  } else if (entries > 1) {
    status = kStatusError;
    reportMessage(Severity::Error, MessageModule::Constraints, design->name(),
                  kMsgConflictingCmosTtl, names);
  }
}

// ---- the opening -------------------------------------------------------------------------

namespace {

void bindSubLayouts(Layout* layout) {
  TypedListIterator<InstanceRef> refs = layout->instanceIterator();
  for (InstanceRef* ref = refs.first(); ref != nullptr; ref = refs.next())
    ref->resolveLayout(layout);
}

// Every block's layouts bind their sub-layouts, the block gets its default layout, and what
// is left of its raw constraints becomes typed constraints.
void prepareBlockLayouts(Design* design, int& status) {
  TypedListIterator<Block> it = design->blockIterator();
  for (Block* block = it.first(); block != nullptr; block = it.next()) {
    if (auto* layouts = dynamic_cast<LayoutBlock*>(block)) {
      bool hadLayouts = layouts->layoutIterator().first() != nullptr;
      TypedListIterator<Layout> each = layouts->layoutIterator();
      for (Layout* layout = each.first(); layout != nullptr; layout = each.next())
        bindSubLayouts(layout);
      Layout* fallback = layouts->findOrCreateLayout(String());
      // A default layout made here binds its entries too: an entry without its layout would
      // not be saved.
      if (!hadLayouts) bindSubLayouts(fallback);
    }
    if (!block->convertRawConstraints()) raiseStatus(status, kStatusError);
  }
}

// The steps that may stop early; -1 in `total` until the function units are counted.
void runOpeningSteps(Design* design, int& status, int& total) {
  if (!design->ensurePart()) {
    status = kStatusError;
    if (!design->isPartUnreadable())
      reportMessage(Severity::Error, MessageModule::Reader, design->name(), kMsgNoPartSet, ".ini");
    return;
  }
  checkDesignVersions(design);
  design->checkGlobalNetSources(status);
  if (status != kStatusClean) return;
  flattenTopBlock(design);
  checkAllBlockPads(design, status);
  if (status != kStatusClean) return;
  checkIoStandards(design, status);
  if (status != kStatusClean) return;
  // A hierarchy that instantiates a block inside itself has been refused above.
  if (!completeHierarchy(design, status)) return;
  if (!mapDesignBlocks(design, status)) return;
  design->applyRegisterConstraints();
  total = design->topBlock()->functionUnitTotal();
  prepareBlockLayouts(design, status);
}

}  // namespace

bool openDesign(Design* design) {
  if (!design->isLoaded()) return false;
  Block* top = design->topBlock();
  if (top == nullptr) {
    reportMessage(
        Severity::Error, MessageModule::Reader, design->name(), kMsgInternalError,
        String::format("Could not find top level block in %s", design->filePath().c_str()));
    return false;
  }
  int status = kStatusClean;
  if (!readBlockFile(design, status, top) || status != kStatusClean) return false;
  // The I/O standard is the program's, not the design's: a design that fails to open must
  // not leave its choice behind.
  bool useTtl = bitweaveUseTtl();
  int total = -1;
  runOpeningSteps(design, status, total);
  long long cells = static_cast<long long>(Die::cellsPerSide()) * Die::cellsPerSide();
  if (total > cells) {
    Part* part = currentPart();
    reportMessage(Severity::Error, MessageModule::PackageFile,
                  part != nullptr ? part->name() : String("Unknown Part"), kMsgDesignTooLarge,
                  design->name());
    status = kStatusError;
  }
  if (status != kStatusClean) bitweaveSetUseTtl(useTtl);
  return status == kStatusClean;
}

}  // namespace tw
