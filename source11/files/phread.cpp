// The connection records of a layout: the references that the resources write for their
// inputs and outputs, the tile readers that find the input of a record, and the reader of
// driver references, which checks every connection against the device's wiring.

#include "files/phread.h"

#include <cstring>
#include <istream>
#include <ostream>

#include "design/block.h"
#include "design/globsig.h"
#include "design/phlay.h"
#include "device/die.h"
#include "device/edgemux.h"
#include "device/hightile.h"
#include "device/lowtile.h"
#include "device/magicmux.h"
#include "device/mux.h"
#include "device/phfu.h"
#include "device/phfumux.h"
#include "device/phglob.h"
#include "device/phiob.h"
#include "device/phpad.h"
#include "device/routmxcd.h"
#include "files/reader.h"
#include "files/sriob.h"
#include "files/srsfu.h"
#include "foundation/msgids.h"
#include "foundation/sexpr.h"
#include "foundation/util.h"

namespace tw {

namespace {

bool isKeyword(const char* keyword, const char* word) { return std::strcmp(keyword, word) == 0; }

// A cached destination list is dropped by the reader once this many are kept.
constexpr int kCachedListLimit = 400;

String layoutText(const PhConn& resource) {
  Layout* layout = resource.layout();
  return layout != nullptr ? layout->describe() : String();
}

// Expects a layout, where there is one, to have its block; only a missing layout gives the empty
// text.
String blockText(const PhConn& resource) {
  Layout* layout = resource.layout();
  return layout != nullptr ? layout->block()->describe() : String();
}

// The cell of a resource as "(x,y)"; a resource of no cell by its own text.
String placeText(const PhConn& resource) {
  const PhCoord& at = *resource.constCoord();
  return at.isPfu() || at.isTileMux() ? at.pointText() : at.text();
}

// The I/O-block input records, by keyword: the input, and the enable polarity the keyword
// states (-1: none).
struct IobInputRecord {
  const char* keyword;
  int input;
  int enableInverted;
};
constexpr IobInputRecord kIobInputRecords[] = {
    {"IOBENTOPADA", PhIob::ENTOPADA, 0},
    {"IOBENTOPADA_B", PhIob::ENTOPADA, 1},
    {"IOBDTOPADA", PhIob::DTOPADA, -1},
    {"IOBDFORPADB", PhIob::DFORPADB, -1},
};

// The I/O-block outputs that a driver reference may name.
constexpr const char* kIobDriverKeywords[] = {"IOBDELDATA", "IOBDATA", "IOBDTOPADB",
                                               "IOBENTOPADB"};

// Which report a refused driver gets.
enum class DriverKind { Mux, FunctionUnit, Global, Site };

// Only a refused site counts as an error and raises the status. The other kinds are warnings,
// after which the file is still read as good. The line number appears in all messages but the
// multiplexer one.
void reportRefused(PhInput& input, DriverKind kind, const char* keyword, int line,
                   int& status) {
  const PhConn& owner = *input.owner();
  switch (kind) {
    case DriverKind::Mux:
      reportMessage(Severity::Warning, MessageModule::Reader, layoutText(owner),
                    kMsgIllegalConnection, keyword, input.describe());
      break;
    case DriverKind::FunctionUnit:
      reportMessage(Severity::Warning, MessageModule::Reader, blockText(owner), kMsgInternalError,
                    String::format("CFG reader : Illegal connection at %s, line %d",
                                   placeText(owner).c_str(), line));
      break;
    case DriverKind::Global:
      reportMessage(Severity::Warning, MessageModule::Reader, blockText(owner), kMsgInternalError,
                    String::format("CFG reader : Illegal connection at line %d", line));
      break;
    case DriverKind::Site:
      raiseStatus(status, kStatusError);
      reportMessage(Severity::Error, MessageModule::Reader, blockText(owner), kMsgInternalError,
                    String::format("illegal connection at line %d", line));
      break;
  }
}

// One driver reference inside an input record.
void readDriverReference(PhInput& input, int& status, const char* keyword, std::istream& in) {
  // Works in three steps: the keyword and its fields pick the output that is to drive the input,
  // the connection is checked and made, and readThing takes the rest of the reference. An early
  // return has to deal with the rest of the list itself, or the next record would be read from the
  // wrong place.
  PhConn& owner = *input.owner();
  AObject& tile = *owner.siteTile();
  const PhCoord& at = *owner.constCoord();
  PhOutput* candidate = nullptr;
  DriverKind kind = DriverKind::Site;
  auto bad = [&]() {
    skipBadLayoutRecord(in, status, keyword, owner.layout(), currentLineNumber());
  };

  // MUXIN names an edge multiplexer and MUXOUT any other, as the writeOutputRef methods of
  // PhEdgeMux and PhMux write them.
  if (isKeyword(keyword, "MUXIN") || isKeyword(keyword, "MUXOUT")) {
    PhConn* mux = isKeyword(keyword, "MUXIN") ? readEdgeMuxDesignator(in, tile)
                                              : readMuxDesignator(in, tile);
    if (mux == nullptr) {   // reported by the designator reader
      raiseStatus(status, kStatusError);
      skipToListEnd(in);
      return;
    }
    candidate = mux->outputAt(0);
    kind = DriverKind::Mux;
  } else if (isKeyword(keyword, "FUNOUT")) {
    // The number is read only to get past it: the driver is output 0 of the function unit whatever
    // it says.
    int unused;
    readSignedInteger(in, unused);
    kind = DriverKind::FunctionUnit;
    // Only a resource of a cell has a function unit beside it.
    if (!at.isPfu() && !at.isTileMux()) {
      reportRefused(input, kind, keyword, currentLineNumber(), status);
      skipToListEnd(in);
      return;
    }
    // The record gives no coordinate for the function unit, so it is the one at the same point as
    // the resource that owns the input.
    candidate = tile.siteCreate(PfuCoord(at.point()))->outputAt(0);
  } else if (isKeyword(keyword, "GLOBAL")) {
    GlobalCoord coord;
    if (!coord.readFields(in) || !coord.globalSignal().isSignal()) return bad();
    PhConn* line = tile.siteCreate(coord);
    kind = DriverKind::Global;
    int index = 0;
    // A register-access line has one output per position along a side: the chip-edge
    // multiplexer at that position takes that one.
    if (coord.globalSignal().isRegisterAccess()) {
      // The output is not stated in the record but follows from the owner: an edge multiplexer at
      // position 5 takes output 5. A position at or beyond the number of output slots makes the
      // record invalid.
      if (at.isEdgeMux()) {
        index = at.position();
        if (index < 0 || index >= line->outputSlots()) return bad();
      } else {
        reportRefused(input, kind, keyword, currentLineNumber(), status);
      }
    }
    candidate = line->outputAt(index);
  } else if (isKeyword(keyword, "PADOUT")) {
    // A pad position must lie on the chip and have a pair in the die's table before a site is
    // asked for.
    PadCoord coord;
    if (!coord.readFields(in) || coord.isOffChip() ||
        !dieIobRecord(coord.side(), coord.position()).hasPair())
      return bad();
    candidate = tile.siteCreate(coord)->outputAt(0);
  } else if (isKeyword(keyword, "NETREF")) {
    // Names no driver, so the input is left as it is.
    skipToListEnd(in);
    return;
  } else {
    // The place of the keyword in kIobDriverKeywords is used as the output number, so the table
    // has to keep the order of the I/O block's outputs, and the loop bound its length. IOBDTOPADB,
    // for example, gives output 2.
    int output = -1;
    for (int i = 0; i < 4; ++i)
      if (isKeyword(keyword, kIobDriverKeywords[i])) output = i;
    if (output < 0) {
      readUnknownKeyword(status, keyword, in, &input);
      return;
    }
    IobCoord coord;
    if (!coord.readFields(in) || coord.isOffChip()) return bad();
    candidate = tile.siteCreate(coord)->outputAt(output);
  }

  // From here the reference would change the design, so one cut off by the end of the file stops
  // before it is attached.
  if (fieldCutByEnd(status, in)) return;
  int line = currentLineNumber();
  // The first driver stays. The refusal is reported in the multiplexer form whatever the kind, so
  // a second driver gives a warning and does not raise the status.
  if (input.isDriven()) {
    // A second driver would leave the first one counted as a use of its output.
    reportRefused(input, DriverKind::Mux, keyword, line, status);
  } else if (!input.attachReachable(candidate, kind == DriverKind::Mux)) {
    reportRefused(input, kind, keyword, line, status);
  }
  // Done for a refused driver as well, so that the stream ends up behind the reference in both
  // cases.
  readThing(candidate, status, in, &input);
}

}  // namespace

void skipBadLayoutRecord(std::istream& in, int& status, const char* keyword, Thing* context,
                         int line) {
  // The status is raised even when no message follows, so a cut record still counts as failed. The
  // skip at the end lets the caller go on with the next record.
  raiseStatus(status, kStatusError);
  // A record that the end of the file cut is not judged: the record reader reports the end.
  if (!inputEnded(in))
    reportMessage(Severity::Error, MessageModule::Reader,
                  context != nullptr ? context->describe() : String(), kMsgInvalidRecord, keyword,
                  line, readerFileName());
  skipToListEnd(in);
}

// ---- the input records ---------------------------------------------------------------------

void readFunctionInputRecord(LowTile& cell, int& status, std::istream& in) {
  // The pin picks the input of the cell's function unit. The driver inside the record is then read
  // through PhInput::readKeyword, which gets its keyword from readThing.
  int pin = -1;
  if (!readFunctionUnitPinName(in, pin)) {
    skipBadLayoutRecord(in, status, "FUNIN", cell.layout(), currentLineNumber());
    return;
  }
  readThing(cell.fuCreate()->inputAt(pin), status, in, &cell);
}

// The outer designator names the multiplexer whose input 0 is driven, the list inside it the
// driver. In "(MUXOUT a (MUXOUT b ))", with a and b standing for coordinates, b drives a.
void readMuxInputRecord(NewTile& tile, bool edge, int& status, std::istream& in) {
  PhConn* mux = edge ? readEdgeMuxDesignator(in, tile) : readMuxDesignator(in, tile);
  if (mux == nullptr) {   // reported by the designator reader
    raiseStatus(status, kStatusError);
    skipToListEnd(in);
    return;
  }
  readThing(mux->inputAt(0), status, in, &tile);
}

// False means that the keyword is not one of these and nothing was read, so the caller may try it
// elsewhere. True also covers a bad record, which has been reported and skipped by then.
bool readIobInputRecord(HighTile& top, const char* keyword, int& status, std::istream& in) {
  const IobInputRecord* record = nullptr;
  for (const IobInputRecord& r : kIobInputRecords)
    if (isKeyword(keyword, r.keyword)) record = &r;
  if (record == nullptr) return false;
  IobCoord coord;
  if (!coord.readFields(in) || coord.isOffChip()) {
    skipBadLayoutRecord(in, status, keyword, top.layout(), currentLineNumber());
    return true;
  }
  auto* site = static_cast<PhIob*>(top.siteCreate(coord));
  // After this IOBENTOPADA sets the enable to not inverted and IOBENTOPADA_B to inverted. The two
  // other keywords carry -1 and leave the polarity alone.
  readThing(site->inputAt(record->input), status, in, &top);
  // The keyword states the polarity either way: a fresh site starts inverted.
  if (record->enableInverted >= 0) site->setEnableInverted(record->enableInverted == 1);
  return true;
}

// ---- PhInput -------------------------------------------------------------------------------

void PhInput::readKeyword(int& status, const char* keyword, std::istream& in, Thing*) {
  readDriverReference(*this, status, keyword, in);
  // Checking a connection may leave destination lists cached; a large file would keep
  // them all.
  HighTile* top = owner_->siteTile()->top();
  // The release starts at the 401st list, and the count is set back with it so that the following
  // records do not each release again.
  if (top->destinationListCount() > kCachedListLimit) {
    top->release(1);
    top->clearDestinationListCount();
  }
}

// An input has no text of its own: its owner writes the record around it, and writeBody adds the
// reference to the driver.
void PhInput::writeHeader(int&, std::ostream&, int) {}

// The driver's writeOutputRef opens a list and leaves it open, and the parenthesis here closes it.
// A new writeOutputRef has to keep to this, or the file's lists no longer balance.
void PhInput::writeBody(int& status, std::ostream& out, int) {
  if (driver_ == nullptr) return;
  driver_->owner()->writeOutputRef(status, out, driver_);
  out << ')';
}

// ---- the references of the resources -------------------------------------------------------

void PhMux::writeInputRef(int&, std::ostream& out, PhInput*) {
  out << "(MUXOUT ";
  constCoord()->writeFields(out) << ' ';
}

void PhMux::writeOutputRef(int&, std::ostream& out, PhOutput*) {
  out << "(MUXOUT ";
  constCoord()->writeFields(out) << ' ';
}

// Writes the whole record, closing parenthesis included. A multiplexer whose input is absent or
// undriven leaves no trace in the file.
void PhMux::writeHeader(int& status, std::ostream& out, int indent) {
  PhInput* input = peekInput0();
  if (input == nullptr || !input->isDriven()) return;
  writeIndent(out, indent);
  writeInputRef(status, out, input);
  input->writeThing(status, out, indent + 1);
  out << ')';
}

void PhEdgeMux::writeInputRef(int&, std::ostream& out, PhInput*) {
  out << "(MUXIN ";
  coord_.writeFields(out) << ' ';
}

// The different word matters for reading back: it makes readDriverReference use the edge
// multiplexer designator.
void PhEdgeMux::writeOutputRef(int&, std::ostream& out, PhOutput*) {
  out << "(MUXIN ";
  coord_.writeFields(out) << ' ';
}

void PhFu::writeInputRef(int&, std::ostream& out, PhInput* input) {
  out << "(FUNIN ";
  writeFunctionUnitPinName(out, inputIndex(input));
}

// No place is written, since the reader looks for the function unit at the point of the driven
// resource.
void PhFu::writeOutputRef(int&, std::ostream& out, PhOutput*) { out << "(FUNOUT 0"; }

// One record for each driven pin from X1 to CLR, both included, so the pin constants have to be
// consecutive. The record names the pin but not the cell, which the reader gets from the tile it
// is reading.
void PhFu::writeBody(int& status, std::ostream& out, int indent) {
  for (int pin = X1; pin <= CLR; ++pin) {
    PhInput* input = nullptr;
    if (!peekInput(input, pin) || input == nullptr || !input->isDriven()) continue;
    writeIndent(out, indent);
    writeInputRef(status, out, input);
    out << ' ';
    input->writeThing(status, out, indent + 1);
    out << ')';
  }
}

// The polarity of the enable is part of the keyword, so the result has to match an entry of
// kIobInputRecords. The coordinate is not written here but by writeBody, whereas writeOutputRef
// writes its own.
void PhIob::writeInputRef(int&, std::ostream& out, PhInput* input) {
  int index = inputIndex(input);
  out << "(IOB";
  writeIobInputPinName(out, index);
  if (index == ENTOPADA && enableInverted()) out << "_B";
}

// The keyword formed here has to be one of kIobDriverKeywords to be read back as a driver.
void PhIob::writeOutputRef(int&, std::ostream& out, PhOutput* output) {
  out << "(IOB";
  writeIobOutputPinName(out, outputIndex(output));
  out << ' ';
  coord_.writeFields(out);
}

void PhIob::writeBody(int& status, std::ostream& out, int indent) {
  for (int i = 0; i < inputCount(); ++i) {
    PhInput* input = nullptr;
    if (!peekInput(input, i) || input == nullptr || !input->isDriven()) continue;
    writeIndent(out, indent);
    writeInputRef(status, out, input);
    out << ' ';
    coord_.writeFields(out) << ' ';
    input->writeThing(status, out, indent + 1);
    out << ')';
  }
}

void PhGlobal::writeInputRef(int&, std::ostream& out, PhInput*) {
  out << "(GLOBAL ";
  coord_.writeFields(out);
}

// The output of a register-access line is not written; the reader derives it from the position of
// the edge multiplexer that is driven.
void PhGlobal::writeOutputRef(int&, std::ostream& out, PhOutput*) {
  out << "(GLOBAL ";
  coord_.writeFields(out);
}

// ---- coordinates with their kind word -------------------------------------------------------

bool readCoordinate(std::istream& in, PhCoord*& result) {
  // The caller owns the coordinate in result, and has to look at it even after false: it is set
  // when the kind word was known but its fields could not be read. An unknown word gives null, and
  // if no word can be read result is not touched.
  String word;
  if (!readSymbol(in, word)) return false;
  // A placeholder for kinds whose constructor wants a point; readTagged is then called to read the
  // real fields. The signal given to GlobalCoord below serves the same purpose.
  const Point unset(-1, -1);
  PhCoord* coord = nullptr;
  if (word == "MAGICMUX") {
    coord = new MagicMuxCoord(unset);
  } else if (word == "FARMUX") {
    coord = new FarMuxCoord;
  } else if (word == "OUTMUX") {
    coord = new OutMuxCoord;
  } else if (word == "NEARMUX") {
    coord = new NearMuxCoord;
  } else if (word == "ROUTEMUX") {
    coord = new RouteMuxCoord;
  } else if (word == "EDGEMUX") {
    coord = new EdgeMuxCoord;
  } else if (word == "PFUMUX") {
    coord = new PfuMuxCoord(unset, 0);
  } else if (word == "PFU") {
    coord = new PfuCoord(unset);
  } else if (word == "PIOB") {
    coord = new IobCoord;
  } else if (word == "GLOB") {
    coord = new GlobalCoord(GlobalSignal(GlobalSignal::GLOBAL_ZERO));
  } else if (word == "PAD") {
    coord = new PadCoord;
  }
  // Some kinds above are built without a point, so those that count as routing multiplexers are
  // given the same unset point before their fields are read.
  if (coord != nullptr && coord->isRouteMux()) coord->setPoint(unset);
  result = coord;
  return coord != nullptr && coord->readTagged(in);
}

}  // namespace tw
