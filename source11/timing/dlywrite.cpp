// The steps that the delay-table and SDF writers share.

#include "timing/dlywrite.h"

#include <memory>
#include <string>
#include <string_view>

#include "design/block.h"
#include "design/globsig.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "design/sglobal.h"
#include "design/siob.h"
#include "design/sprim.h"
#include "device/hightile.h"
#include "device/lowtile.h"
#include "device/phglob.h"
#include "device/phiob.h"
#include "device/specpin.h"
#include "foundation/msgids.h"
#include "foundation/paths.h"
#include "router/routeopt.h"
#include "timing/dlyparam.h"

namespace tw {

// Members are scanned once, and a later match overwrites an earlier one. The BUF is kept aside in
// `buffer`, so its position among the members does not matter. For BUF, REG and a gate in any
// order, `logic` is the gate and `reg` the register, and isOther then answers true for the BUF.
UnitRoles::UnitRoles(const SFu& unit) {
  Primitive* buffer = nullptr;
  TypedListIterator<Primitive> members = unit.primitiveIterator();
  for (Primitive* p = members.first(); p != nullptr; p = members.next()) {
    ElementType type = p->elementType();
    if (type == ElementType::ZERO || type == ElementType::ONE) continue;
    if (type == ElementType::REG) reg = p;
    else if (type == ElementType::BUF) buffer = p;
    else logic = p;
  }
  // With only a BUF and a REG, the BUF becomes `logic`. With neither a BUF nor a logic primitive,
  // `logic` stays null, so users of the roles must test for that.
  if (logic == nullptr) logic = buffer;
}

// `p` is dereferenced at once and must not be null.
bool UnitRoles::isOther(const Primitive* p) const {
  ElementType type = p->elementType();
  return type != ElementType::ZERO && type != ElementType::ONE && p != reg && p != logic;
}

ElemDelay zeroDelay() {
  ElemDelay z;
  z.setZeroNonInverting();
  return z;
}

bool layoutReadyForDelays(Layout* layout, Severity prepareSeverity, bool explainIncomplete) {
  const String context = layout->describe();
  // Preparation comes before the completeness check. Results below 2 let the run go on.
  if (prepareLayout(layout) >= 2) {
    reportMessage(prepareSeverity, MessageModule::Timing, context, kMsgInstantiateError);
    return false;
  }
  // An incomplete layout is reported as a warning whatever `prepareSeverity` says; that parameter
  // covers the preparation only.
  if (!isLayoutComplete(layout)) {
    reportMessage(Severity::Warning, MessageModule::Timing, context, kMsgBlockNotLaidOut);
    if (explainIncomplete)
      reportMessage(Severity::Info, MessageModule::Timing, context, kMsgText,
                    String::format("%s cannot proceed with delay extraction", context.c_str()));
    return false;
  }
  return true;
}

void forEachMappedUnit(HighTile* image, const std::function<void(LowTile*, SFu*)>& visit) {
  CellIterator cells = image->cellIterator();
  for (LowTile* cell = cells.firstCell(); cell != nullptr; cell = cells.nextCell()) {
    PhObject* fu = cell->fu();
    SObject* object = nullptr;
    // The order of the tests matters: `object` is only set to something usable once mappedObject
    // has answered true.
    if (fu != nullptr && fu->mappedObject(object) && object->isSFu())
      visit(cell, static_cast<SFu*>(object));
  }
}

void forEachIobSite(HighTile* image, const std::function<void(PhIob*, const SIob*)>& visit) {
  std::unique_ptr<Iterator> sites = image->newIobIterator();
  for (Thing* t = sites->first(); t != nullptr; t = sites->next()) {
    auto* iob = static_cast<PhIob*>(t);
    SObject* object = nullptr;
    bool mapped = iob->mappedObject(object) && object->isSIob();
    // Sites without a logical IOB are visited too, so the visitor must accept a null second
    // argument.
    visit(iob, mapped ? static_cast<const SIob*>(object) : nullptr);
  }
}

void forEachUsedGlobalLine(
    HighTile* image,
    const std::function<void(PhGlobal*, GlobalBlock*, const ElemDelay&)>& visit) {
  static const int kSignals[] = {GlobalSignal::GLOBAL_G1, GlobalSignal::GLOBAL_G2,
                                 GlobalSignal::GLOBAL_CLK, GlobalSignal::GLOBAL_CLR};
  for (int signal : kSignals) {
    GlobalSignal global(signal);
    SpecialPin pin;
    if (!global.toSpecialPin(pin)) continue;
    auto* line = static_cast<PhGlobal*>(image->siteAt(GlobalCoord(global)));
    SObject* object = nullptr;
    if (line == nullptr || !line->mappedObject(object) || !object->isGlobalBlock()) continue;
    // `e` starts as the zero delay, so when the pad input is missing or undriven, the line's delay
    // is that of its buffer alone.
    ElemDelay e = zeroDelay();
    PhObject* site = image->siteAt(IobCoord(pin.dieSide(), pin.diePosition()));
    PhInput* padB = nullptr;
    if (site != nullptr && site->peekInput(padB, PhIob::DFORPADB) && padB != nullptr &&
        padB->isDriven())
      padB->routingDelay(e, zeroDelay());
    // `d` starts with no valid pair and lives for this round only; a visitor that needs the delay
    // later must copy it.
    ElemDelay d;
    line->addDelay(d, e);
    visit(line, static_cast<GlobalBlock*>(object), d);
  }
}

String delayCellName(const PhObject& site, const String& name, const char* separator) {
  String path;
  site.hierarchicalName(path, separator);
  // No separator is put between the path and the name here, so the path has to end with its own.
  path += name;
  return path;
}

void finishDelayRun(Layout* layout, HighTile* image, const String& fileName) {
  tracePoint("After Delay Calculation");
  image->release(0);
  tracePoint("After tidyUp");
  const String context = layout->describe();
  // Lookups that miss note their names in the table while the delays are computed, so the list is
  // read only after the run.
  String missing = delayParameters().unknownNamesText();
  if (!missing.isEmpty())
    reportMessage(Severity::Info, MessageModule::Timing, context, kMsgMissingSpeedParameters,
                  missing);
  reportMessage(Severity::Info, MessageModule::Timing, context, kMsgFileWritten, fileName);
}

}  // namespace tw
