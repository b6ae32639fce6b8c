// The SDF file (OVI 2.1) of a placed and routed layout: one CELL per netlist primitive with
// the delays at its input ports and zero internal paths, the registers' timing checks from
// the device parameters, and a cell per used global line. One file gathers the cells of
// several runs: each run's text replaces the file's closing ")" and ends with its own.

#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>

#include "design/block.h"
#include "design/design.h"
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

// Three decimals in fixed notation, so 1.5 is written as 1.500. The setting belongs to one stream,
// so the file's stream and the separate stream of a CellText both need it.
void setSdfNumbers(std::ostream& out) {
  out.setf(std::ios::fixed, std::ios::floatfield);
  out.precision(3);
}

// A stream for one cell: a cell that turns out to be dropped leaves nothing in the file.
class CellText {
public:
  CellText() { setSdfNumbers(text_); }
  std::ostream& out() { return text_; }
  void appendTo(std::ostream& file) const { file << text_.str(); }

private:
  std::ostringstream text_;
};

void replaceChar(String& text, char c, char replacement) {
  for (int i = 0; i < text.length(); ++i)
    if (text.c_str()[i] == c) text.at(i) = replacement;
}

// Backslashes in the path become "/", the character that the header declares as DIVIDER, so that
// all levels of the name are separated alike.
String sdfInstanceName(const PhObject& site, const String& name) {
  String path = delayCellName(site, name, "/");
  replaceChar(path, '\\', '/');
  return path;
}

// Writes the header with its closing ")" already in place, preceded by a blank line. writeSdf can
// then treat a new file like one left by an earlier run: it cuts at the last ")" and appends.
void writeSdfHeader(std::ostream& out, const Layout* layout) {
  struct Field {
    const char* keyword;
    String value;
    bool quoted;
  };
  const Field fields[] = {{"SDFVERSION", "OVI 2.1", true},
                          {"DESIGN", layout->block()->name(), true},
                          {"DATE", buildDate(), true},
                          {"VENDOR", "MORVEL", true},
                          {"PROGRAM", "Quillon Nine", true},
                          {"VERSION", buildVersion(), true},
                          {"DIVIDER", "/", false},
                          {"VOLTAGE", "4.75:4.75:4.75", false},
                          {"PROCESS", "WCCOM", true},
                          {"TEMPERATURE", "42.50:42.50:42.50", false},
                          {"TIMESCALE", "1 ns", false}};
  out << "(DELAYFILE\n";
  for (const Field& f : fields) {
    const char* quote = f.quoted ? "\"" : "";
    out << "\t(" << f.keyword << "\t\t" << quote << f.value << quote << ")\n";
  }
  out << "\n\n)\n";
}

// A primitive without a library cell is reported, but its cell is still written, with an empty
// type.
String sdfCellType(const Primitive& p) {
  if (p.hasLibraryCell()) return p.libraryCellName();
  reportMessage(Severity::Warning, MessageModule::Timing, p.describe(),
                kMsgUnrecognisedEdifType, p.elementTypeName());
  return String();
}

// Leaves the CELL open; the caller must close it after adding its sections.
void writeCellStart(std::ostream& out, const PhObject& site, const Primitive& p) {
  out << "(CELL\n\t(CELLTYPE \"" << sdfCellType(p) << "\")\n\t(INSTANCE "
      << sdfInstanceName(site, p.name()) << ")\n";
}

// Opens three levels, CELL, DELAY and ABSOLUTE, which writeCellEnd closes again.
void writeSdfCellHeader(std::ostream& out, const PhObject& site, const Primitive& p) {
  writeCellStart(out, site, p);
  out << "\t(DELAY\n\t\t(ABSOLUTE\n";
}

// Opens two levels, CELL and TIMINGCHECK, so writeCellEnd does not match it; writeSdfRegisterCells
// writes the closing brackets itself.
void writeSdfTimingCheckHeader(std::ostream& out, const PhObject& site, const Primitive& p) {
  writeCellStart(out, site, p);
  out << "\t(TIMINGCHECK\n";
}

void writeCellEnd(std::ostream& out) { out << "\t\t)\n\t)\n)\n\n\n"; }

// The pin's name as an SDF port: the input name, the register clock written "C".
const char* portName(const Primitive& p, int pin) {
  if (p.elementType() == ElementType::REG && pin == 1) return "C";
  // A null name becomes an empty string, because a null char pointer must not be sent to a stream.
  const char* name = p.pinName(PinIndex(pin), false, 0);
  return name != nullptr ? name : "";
}

// A PORT line; whether either triple came from a valid pair.
bool writePortLine(std::ostream& out, const Primitive& p, int pin, const ElemDelay* delay) {
  out << "\t\t\t(PORT " << portName(p, pin);
  bool valid = false;
  // Without a delay the port gets zero triples and the answer stays false, so the callers that
  // pass null ignore the result.
  if (delay != nullptr) valid = p.writePinDelayTriples(out, pin, *delay);
  else out << " (0:0:0) (0:0:0)";
  out << ")\n";
  return valid;
}

// The path through the primitive is zero because the delay up to its output is already in the PORT
// line; a value here would count it twice.
void writeIopathLine(std::ostream& out, const Primitive& p, int pin) {
  out << "\t\t\t(IOPATH " << portName(p, pin) << " O (0:0:0) (0:0:0))\n";
}

// The prefix opens the check and the final bracket closes it. With RegSetUp at 1.2 the line reads
// (SETUP D (posedge C) (1.200:1.200:1.200)). A parameter missing from the table is written as 0
// and its name is noted as unknown.
void writeSdfCheckValue(std::ostream& out, const char* prefix, const char* parameter) {
  float v = delayParameters().valueOf(parameter);
  out << prefix << "(" << v << ":" << v << ":" << v << ")" << ")\n";
}

// Builds the cell in its own stream, since a pin found late in the loop can still cause the whole
// cell to be dropped. The reg argument is the register whose output may feed back into this logic,
// or null.
void writeSdfPrimitiveCell(std::ostream& file, LowTile* cell, SFu* unit, const Primitive& p,
                           const Primitive* reg) {
  CellText text;
  std::ostream& out = text.out();
  writeSdfCellHeader(out, *cell->fu(), p);
  bool dropped = false;
  for (int pin = 0; pin < p.inputCount(); ++pin) {
    ElemDelay d;
    // A pin whose delay cannot be traced keeps the cell: it gets a zero port and no IOPATH.
    if (!p.cellPinDelay(d, cell, unit, pin, reg)) {
      writePortLine(out, p, pin, nullptr);
      continue;
    }
    bool valid = writePortLine(out, p, pin, &d);
    // A register gets no IOPATH and is not dropped for an invalid delay; its output delay follows
    // in the second cell that writeSdfRegisterCells writes.
    if (p.elementType() == ElementType::REG) continue;
    if (valid) writeIopathLine(out, p, pin);
    else dropped = true;
  }
  if (dropped) return;
  // With no inputs there are no PORT lines, so the zero DEVICE line is what fills the ABSOLUTE
  // section.
  if (p.inputCount() == 0) p.writeDeviceLine(out);
  writeCellEnd(out);
  text.appendTo(file);
}

// Writes two cells for the same instance: the first holds the port delays, the second the timing
// checks and the delay at Q.
void writeSdfRegisterCells(std::ostream& out, LowTile* cell, SFu* unit, const Primitive& reg) {
  struct Check {
    const char* prefix;
    const char* parameter;
  };
  static const Check kClockChecks[] = {{"\t\t(SETUP D (posedge C) ", "RegSetUp"},
                                       {"\t\t(HOLD D (posedge C) ", "RegHold"},
                                       {"\t\t(WIDTH (posedge C) ", "ClkMPW1"},
                                       {"\t\t(WIDTH (negedge C) ", "ClkMPW0"}};
  static const Check kClearChecks[] = {{"\t\t(RECOVERY (negedge CLR) (posedge C) ", "ClrSetUp"},
                                       {"\t\t(HOLD CLR (posedge C) ", "ClrHold"},
                                       {"\t\t(WIDTH (posedge CLR) ", "ClrMPW1"},
                                       {"\t\t(WIDTH (negedge CLR) ", "ClrMPW0"}};
  // No feedback register is passed, as this primitive is the register itself. If D comes from
  // multi-input logic inside the cell, cellPinDelay gives zero, because the ports of that logic
  // already carry the delay.
  writeSdfPrimitiveCell(out, cell, unit, reg, nullptr);
  auto* fu = static_cast<PhFu*>(cell->fu());
  writeSdfTimingCheckHeader(out, *fu, reg);
  for (const Check& check : kClockChecks) writeSdfCheckValue(out, check.prefix, check.parameter);
  // The checks on CLR make sense only with a net on pin 2, the clear input.
  if (reg.inputNet(2) != nullptr)
    for (const Check& check : kClearChecks)
      writeSdfCheckValue(out, check.prefix, check.parameter);
  ElemDelay q = zeroDelay();
  // A register that drives the cell output directly has the output delay charged to Q. Otherwise Q
  // stays at zero, and logic fed by the register accounts for the multiplexer and the output in
  // its own ports.
  if (fu->registerOnOutput()) {
    ElemDelay output;
    fu->addDelay(output, q);
    q = output;
  }
  out << "\t)\n\t(DELAY\n\t\t(ABSOLUTE\n\t\t\t(DEVICE Q";
  // Pin -1 stands for the output and selects the letter "Q" in the delay names.
  reg.writePinDelayTriples(out, -1, q);
  out << ")\n\t\t)\n\t)\n)\n\n\n";
}

// A primitive of the unit with no role of its own: zero ports and a zero path.
void writeSdfOtherCell(std::ostream& out, const PhObject& site, const Primitive& p) {
  if (p.inputCount() == 0) return;
  writeSdfCellHeader(out, site, p);
  // Ports are written from the last pin to the first, the reverse of the order in
  // writeSdfPrimitiveCell.
  for (int pin = p.inputCount() - 1; pin >= 0; --pin) writePortLine(out, p, pin, nullptr);
  p.writeDeviceLine(out);
  writeCellEnd(out);
}

void writeSdfFunctionUnit(std::ostream& out, LowTile* cell, SFu* unit) {
  out << "// delays for Function Unit at (" << cell->x() << "," << cell->y() << ")\n";
  UnitRoles roles(*unit);
  // The register goes along with the logic so that a pin fed by its output is timed as feedback
  // within the cell.
  if (roles.logic != nullptr) writeSdfPrimitiveCell(out, cell, unit, *roles.logic, roles.reg);
  if (roles.reg != nullptr) writeSdfRegisterCells(out, cell, unit, *roles.reg);
  TypedListIterator<Primitive> members = unit->primitiveIterator();
  for (Primitive* p = members.first(); p != nullptr; p = members.next())
    if (roles.isOther(p)) writeSdfOtherCell(out, *cell->fu(), *p);
}

void writeSdfIobPrimitiveCell(std::ostream& file, PhIob* iob, const SIob* siob,
                              const Primitive& p) {
  CellText text;
  std::ostream& out = text.out();
  writeSdfCellHeader(out, *iob, p);
  for (int pin = 0; pin < p.inputCount(); ++pin) {
    ElemDelay d;
    // Unlike in the function unit's cells, a pin without a delay gets no PORT line at all, for
    // example an unconnected pin of an OBUF.
    if (!p.iobPinDelay(d, iob, siob, pin)) continue;
    // Returning before appendTo discards the ports already written for this cell.
    if (!writePortLine(out, p, pin, &d)) return;   // dropped
    writeIopathLine(out, p, pin);
  }
  p.writeDeviceLine(out);
  writeCellEnd(out);
  text.appendTo(file);
}

// Opens the same three levels as writeSdfCellHeader, so writeCellEnd closes this cell too. The
// type is fixed, as a global line has no primitive to take it from.
void writeSdfGlobalCellHeader(std::ostream& out, const PhGlobal& line, const GlobalBlock& block) {
  out << "(CELL\n\t(CELLTYPE \"BUFGP\")\n\t(INSTANCE " << sdfInstanceName(line, block.name())
      << ")\n\t(DELAY\n\t\t(ABSOLUTE\n";
}

void writeSdfBody(std::ostream& out, HighTile* image, bool routed) {
  if (!routed)
    out << "/***Some nets are not routed."
        << "  They are omitted from this report.***/\n";
  out << "/*************\n For Pfus ... \n*************/\n";
  forEachMappedUnit(image, [&out](LowTile* cell, SFu* unit) { writeSdfFunctionUnit(out, cell, unit); });
  out << "/*************\n For IOBs ... \n*************/\n";
  forEachIobSite(image, [&out](PhIob* iob, const SIob* siob) {
    // The walk also visits I/O sites that hold no block; they have nothing to write.
    if (siob == nullptr) return;
    TypedListIterator<Primitive> members = siob->primitiveIterator();
    for (Primitive* p = members.first(); p != nullptr; p = members.next())
      writeSdfIobPrimitiveCell(out, iob, siob, *p);
  });
  out << "/*************\n For Globals ... \n*************/\n";
  forEachUsedGlobalLine(image, [&out](PhGlobal* line, GlobalBlock* block, const ElemDelay& d) {
    writeSdfGlobalCellHeader(out, *line, *block);
    out << "\t\t\t(DEVICE O";
    d.writeSdfTriple(out, "", 0, 2);
    d.writeSdfTriple(out, "", 1, 3);
    out << ")\n";
    writeCellEnd(out);
  });
  // The newline and the ")" are what the next run removes before it appends its own cells, so
  // nothing containing a ")" may follow them.
  out << "\n)\n";
}

// The whole file as it stands; false when an existing file cannot be read.
bool readWholeFile(const String& path, std::string& text) {
  text.clear();
  // A file that does not exist counts as read, with empty text, and writeSdf then starts from a
  // fresh header.
  if (!fileExists(path)) return true;
  std::ifstream in(path.c_str(), std::ios::binary);
  if (!in) return false;
  std::ostringstream content;
  content << in.rdbuf();
  // The input stream is the one checked: copying an empty file sets the fail bit of content, yet
  // that is no read error, and the empty text leads to a new header.
  if (in.bad()) return false;
  text = content.str();
  return true;
}

// The name as written (its file name in lower case), in the design's directory unless it
// names a directory from the root.
String sdfPath(const Layout* layout, const String& lowered) {
  // Searching backwards from position 0 tests just the first character, so "/out/a.sdf" is taken
  // as it stands while "out/a.sdf" is joined to the design's directory.
  if (lowered.str().rfind('/', 0) == 0) return lowered;
  const Design* design = layout->block()->design();
  return joinPath(design != nullptr ? design->directory() : String(), lowered);
}

}  // namespace

bool writeSdf(Layout* layout, const String& fileName) {
  if (!layoutReadyForDelays(layout, Severity::Warning, false)) return false;
  const String context = layout->describe();
  // The image comes first: without one the file is not touched.
  HighTile* image = layout->deviceImage();
  if (image == nullptr) {
    reportMessage(Severity::Info, MessageModule::Timing, context, kMsgText,
                  "Cannot proceed with SDF extraction");
    return false;
  }
  // Every report names the file as it is written.
  const String written = lowerCaseFileName(fileName);
  String path = sdfPath(layout, written);
  if (outputReplacesInput(MessageModule::Timing, context, path)) return false;
  std::string existing;
  if (!readWholeFile(path, existing)) {
    reportMessage(Severity::Error, MessageModule::Timing, context, kMsgErrorWriting, written);
    return false;
  }
  if (existing.empty()) {
    std::ostringstream header;
    writeSdfHeader(header, layout);
    existing = header.str();
  }
  // The run's text replaces the character before the last ")", the ")" and what follows.
  std::size_t close = existing.rfind(')');
  // Text without any ")" cannot be continued as an SDF file, so the run stops before the output is
  // opened.
  if (close == std::string::npos) {
    reportMessage(Severity::Error, MessageModule::Timing, context, kMsgErrorWriting, written);
    return false;
  }
  AtomicFile file;
  if (!file.open(path)) {
    reportMessage(Severity::Error, MessageModule::Timing, context, kMsgErrorWriting, written);
    return false;
  }
  std::ostream& out = file.stream();
  // With the text "a)\n\n)\n" the last ")" is at 4, so the first 3 characters, "a)\n", are kept.
  // The test for 0 keeps the unsigned subtraction from wrapping round to a huge length.
  out.write(existing.data(), static_cast<std::streamsize>(close > 0 ? close - 1 : 0));
  setSdfNumbers(out);
  bool routed = isLayoutRouted(layout);
  if (!routed)
    reportMessage(Severity::Warning, MessageModule::Timing, context,
                  kMsgBlockHasUnroutedConnections);
  tracePoint("Before Delay Calculation");
  // The configuration must be computed before the body is written, since the body reads its delays
  // from this image.
  image->computeConfig();
  tracePoint("After Copy HighTile and inversion compensation");
  writeSdfBody(out, image, routed);
  if (!file.commit()) {
    reportMessage(Severity::Error, MessageModule::Timing, context, kMsgErrorWriting, written);
    return false;
  }
  finishDelayRun(layout, image, written);
  return true;
}

}  // namespace tw
