// The delay table: for every netlist primitive of a placed and routed layout the delays at
// its input pins, its output and, for registers and output buffers, the device's timing
// parameters, each as a line "A @<name>=<value>", grouped by the site that holds it.

#include <memory>
#include <ostream>

#include "design/block.h"
#include "design/design.h"
#include "design/globsig.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "design/sglobal.h"
#include "design/siob.h"
#include "design/sprim.h"
#include "device/hightile.h"
#include "device/lowtile.h"
#include "device/phfu.h"
#include "device/phglob.h"
#include "device/phiob.h"
#include "foundation/msgids.h"
#include "foundation/paths.h"
#include "foundation/util.h"
#include "router/layapr.h"
#include "timing/dlyfile.h"
#include "timing/dlyparam.h"
#include "timing/dlywrite.h"

namespace tw {

namespace {

// Ties the name printed in the table to the name looked up in delayParameters(); the two differ,
// so "DCTSU" carries the value of "RegSetUp".
struct ReportedParameter {
  const char* report;
  const char* parameter;
};

// Printed for each register in this order, after its pin and output lines.
const ReportedParameter kRegisterParameters[] = {
    {"DCTSU", "RegSetUp"},    {"DCHOLD", "RegHold"},    {"CPULSE1", "ClkMPW1"},
    {"CPULSE0", "ClkMPW0"},   {"CLRCTSU", "ClrSetUp"},  {"CLRCHOLD", "ClrHold"},
    {"CLRPULSE1", "ClrMPW1"}, {"CLRPULSE0", "ClrMPW0"}, {"CKQDLY1", "ClkQ_r"},
    {"CKQDLY0", "ClkQ_f"},    {"CLRQDLY", "ClrQ"}};

const ReportedParameter kEnableParameters[] = {
    {"ODLYZH", "ODlyZH"}, {"ODLYZL", "ODlyZL"}, {"ODLYHZ", "ODlyHZ"}, {"ODLYLZ", "ODlyLZ"}};

// A device parameter in the stream's general notation ("1.5ns"); a missing one reads 0.
void writeParameterLine(std::ostream& out, const ReportedParameter& line) {
  float value = delayParameters().valueOf(line.parameter);
  out << "A @" << line.report << "=";
  // Zero is written without a unit: 1.5 gives "A @DCTSU=1.5ns", 0 gives "A @DCTSU=0". A parameter
  // stored as 0 and a missing one therefore look alike in the table.
  if (value == 0.0f) out << "0";
  else out << value << "ns";
  out << "\n";
}

// Opens the group of one primitive, so it has to be written before the primitive's "A" lines.
void writeCellLine(std::ostream& out, const PhObject& site, const Primitive& p) {
  out << "C " << delayCellName(site, p.name(), "\\") << "\n";
}

// A primitive whose pins take their delays through the cell's inputs.
void writeLogicDelays(std::ostream& out, LowTile* cell, SFu* unit, const Primitive& p,
                      const Primitive* reg) {
  writeCellLine(out, *cell->fu(), p);
  for (int pin = 0; pin < p.inputCount(); ++pin) {
    ElemDelay d;
    // A pin for which cellPinDelay() returns false gets no lines at all, not a zero. reg is the
    // register sharing the unit with this logic, or null when there is none or when the primitive
    // is itself the register.
    if (p.cellPinDelay(d, cell, unit, pin, reg)) p.writePinDelayLines(out, pin, d);
  }
  p.writeOutputDelayLines(out);
}

// A register goes through the logic path with a null reg, then gets the timing parameters and one
// more set of lines for pin -1, an index outside the input loop.
void writeRegisterDelays(std::ostream& out, LowTile* cell, SFu* unit, const Primitive& reg) {
  writeLogicDelays(out, cell, unit, reg, nullptr);
  for (const ReportedParameter& line : kRegisterParameters) writeParameterLine(out, line);
  auto* fu = static_cast<PhFu*>(cell->fu());
  ElemDelay q = zeroDelay();
  // The pin -1 delay stays zero unless the unit has its register on the output. In that case the
  // unit adds its own delay to the zero q, and the sum goes through a separate object so that
  // source and result stay apart.
  if (fu->registerOnOutput()) {
    ElemDelay output;
    fu->addDelay(output, q);
    q = output;
  }
  reg.writePinDelayLines(out, -1, q);
}

// Writes the logic primitive first, then the register, then the remaining members with zero pin
// delays. Either role may be empty.
void writeFunctionUnitDelays(std::ostream& out, LowTile* cell, SFu* unit) {
  UnitRoles roles(*unit);
  if (roles.logic != nullptr) writeLogicDelays(out, cell, unit, *roles.logic, roles.reg);
  if (roles.reg != nullptr) writeRegisterDelays(out, cell, unit, *roles.reg);
  const ElemDelay z = zeroDelay();
  TypedListIterator<Primitive> members = unit->primitiveIterator();
  for (Primitive* p = members.first(); p != nullptr; p = members.next()) {
    // The logic and register primitives already have their groups from above; without this test
    // they would be listed twice.
    if (!roles.isOther(p)) continue;
    writeCellLine(out, *cell->fu(), *p);
    // Runs from the highest pin down, whereas writeLogicDelays() counts up: three pins come out as
    // 2, 1, 0 here.
    for (int pin = p->inputCount() - 1; pin >= 0; --pin) p->writePinDelayLines(out, pin, z);
    p->writeOutputDelayLines(out);
  }
}

void writeIobPrimitiveDelays(std::ostream& out, PhIob* iob, const SIob* siob, const Primitive& p) {
  // Returns ahead of the cell line, so a CBUF leaves no empty group behind.
  if (p.elementType() == ElementType::CBUF) return;
  writeCellLine(out, *iob, p);
  for (int pin = 0; pin < p.inputCount(); ++pin) {
    ElemDelay d;
    if (p.iobPinDelay(d, iob, siob, pin)) p.writePinDelayLines(out, pin, d);
  }
  // The count is tested before pin 1 is asked for its net. The enable parameters appear only if
  // that second input has a net.
  if (p.inputCount() > 1 && p.inputNet(1) != nullptr)
    for (const ReportedParameter& line : kEnableParameters) writeParameterLine(out, line);
  p.writeOutputDelayLines(out);
}

void writeTableBody(std::ostream& out, Layout* layout, HighTile* image, bool routed) {
  out << "| Delay Table for block definition " << layout->block()->name() << " layout "
      << layout->name() << "\n";
  if (!routed)
    out << "| ***Some nets are not routed."
        << "  They are omitted from this report.***\n";
  out << ".BA\n";
  // The delays are read from the image's configuration, so computeConfig() must have run before
  // this body is written.
  forEachMappedUnit(image, [&out](LowTile* cell, SFu* unit) {
    out << "| delays for Function Unit at (" << cell->x() << "," << cell->y() << ")\n";
    writeFunctionUnitDelays(out, cell, unit);
  });
  forEachIobSite(image, [&out](PhIob* iob, const SIob* siob) {
    out << "| delays for " << iob->describe() << "\n";
    // A site without a logical IOB still gets its heading line, but no cells.
    if (siob == nullptr) return;
    TypedListIterator<Primitive> members = siob->primitiveIterator();
    for (Primitive* p = members.first(); p != nullptr; p = members.next())
      writeIobPrimitiveDelays(out, iob, siob, *p);
  });
  forEachUsedGlobalLine(image, [&out](PhGlobal* line, GlobalBlock* block, const ElemDelay& d) {
    out << "| delay for " << line->globalSignal().longName() << "\n";
    out << "C " << delayCellName(*line, block->name(), "\\") << "\n";
    // The four index arguments split without overlap: 0 and 2 for IDLY1, 1 and 3 for IDLY0.
    d.writeText(out, "IDLY1", 0, 2);
    d.writeText(out, "IDLY0", 1, 3);
    // The whole delay of a global line is booked on its input, which leaves the output at a
    // constant 0.
    out << "A @ODLY0=0\n"
        << "A @ODLY1=0\n";
  });
  out << ".AB\n";
}

}  // namespace

bool writeDelayTable(Layout* layout) {
  if (!layoutReadyForDelays(layout, Severity::Error, true)) return false;
  const String context = layout->describe();
  // The image comes first: without one the earlier file stays as it was.
  HighTile* image = layout->deviceImage();
  if (image == nullptr) {
    reportMessage(Severity::Info, MessageModule::Timing, context, kMsgText,
                  "Cannot proceed with delay extraction");
    return false;
  }
  String name = layout->block()->name();
  // Lowers the block name alone, not the directory: block "TOP" gives "top.dtb".
  name.toLower();
  String path;
  const Design* design = layout->block()->design();
  String directory = design != nullptr ? design->directory() : String();
  if (!designFileName(directory, name, ".dtb", path)) return false;
  if (outputReplacesInput(MessageModule::Timing, context, path)) return false;
  String fileName = name + ".dtb";
  AtomicFile file;
  if (!file.open(path)) {
    reportMessage(Severity::Error, MessageModule::Timing, context, kMsgErrorWriting, fileName);
    return false;
  }
  tracePoint("Before Delay Calculation");
  image->computeConfig();
  tracePoint("After Copy HighTile and inversion compensation");
  bool routed = isLayoutRouted(layout);
  // Unrouted nets do not stop the run. They cause this warning and a note in the table's heading,
  // and the result can still be true.
  if (!routed)
    reportMessage(Severity::Warning, MessageModule::Timing, context,
                  kMsgBlockHasUnroutedConnections);
  writeTableBody(file.stream(), layout, image, routed);
  if (!file.commit()) {
    reportMessage(Severity::Error, MessageModule::Timing, context, kMsgErrorWriting, fileName);
    return false;
  }
  // Reached only after a successful commit, so a failed write does not finish the run.
  finishDelayRun(layout, image, fileName);
  return true;
}

}  // namespace tw
