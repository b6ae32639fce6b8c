// The EDIF reader: names and renames, the accepted subset and its strictness, ports,
// instances, nets, properties, the cell and design completion, the names mapped for block
// files, and the design and block files an import writes.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "design/block.h"
#include "design/conrawcm.h"
#include "design/sprim.h"
#include "files/edifdes.h"
#include "files/srdesign.h"
#include "filestest.h"
#include "foundation/paths.h"
#include "foundation/sexpr.h"

namespace tw::test {
namespace {

// The library cells the fixtures use, as a synthesis tool declares them.
const char kLibrary[] = R"(
  (external LIB
    (cell AND2B1 (cellType GENERIC) (view V (viewType NETLIST) (interface
      (port I0 (direction INPUT)) (port I1 (direction INPUT)) (port O (direction OUTPUT)))))
    (cell NAND2 (view V (interface
      (port I0 (direction INPUT)) (port I1 (direction INPUT)) (port O (direction OUTPUT)))))
    (cell INV (view V (interface (port I (direction INPUT)) (port O (direction OUTPUT)))))
    (cell FDC (view V (interface (port C (direction INPUT)) (port CLR (direction INPUT))
      (port D (direction INPUT)) (port Q (direction OUTPUT)))))
    (cell BUFGP (view V (interface (port I (direction INPUT)) (port O (direction OUTPUT)))))
    (cell IBUF (view V (interface (port I (direction INPUT)) (port O (direction OUTPUT)))))
    (cell IPAD (view V (interface (port PAD (direction OUTPUT)))))
    (cell PULLUP (view V (interface (port O (direction OUTPUT)))))
    (cell LD_1 (view V (interface (port D (direction INPUT)) (port G (direction INPUT))
      (port Q (direction OUTPUT)))))
  ))";

// A netlist of the library and the given design cells, whose top is `top`.
std::string netlist(const std::string& cells, const std::string& top = "TOP",
                    const std::string& designExtra = "") {
  return "(edif t (edifVersion 2 0 0) (edifLevel 0)" + std::string(kLibrary) +
         "\n  (library DESIGN\n" + cells + "\n  )\n  (design t (cellRef " + top +
         " (libraryRef DESIGN))" + designExtra + "))\n";
}

// A cell TOP with input A, output Y and the given extra interface, contents and properties.
std::string topCell(const std::string& contents, const std::string& interface = "",
                    const std::string& cellExtra = "") {
  // The three extras land at different depths: `interface` beside the ports A and Y, `contents` in
  // the view, and `cellExtra` after the view has closed, so a property passed last belongs to the
  // cell itself. A and Y are declared whatever the caller passes, so contents normally join both;
  // a port that no net joins is taken out with a report. The contents start on a second line of
  // the netlist.
  return "(cell TOP (view V (interface (port A (direction INPUT)) (port Y (direction OUTPUT))" +
         interface + ")\n (contents " + contents + "))" + cellExtra + ")";
}

// A sub-cell with inputs A, B and output Y holding one gate of the library cell `gate`.
std::string gateCell(const std::string& name, const std::string& gate) {
  // The gate's pins are wired by name, A to I0, B to I1 and Y to O, so `gate` must be a library
  // cell with those three pins, such as AND2B1 or NAND2. The instance is called G, which lets a
  // test find it and tell from its cell which of two sub-cells it has reached. `name` may be a
  // whole (rename ...) list. The closing newline puts the next cell on a line of its own, which
  // the tests of reported lines count on.
  return "(cell " + name +
         " (view V (interface (port A (direction INPUT)) (port B (direction INPUT)) (port Y "
         "(direction OUTPUT))) (contents (instance G (viewRef V (cellRef " + gate +
         " (libraryRef LIB))))"
         " (net A (joined (portRef A) (portRef I0 (instanceRef G))))"
         " (net B (joined (portRef B) (portRef I1 (instanceRef G))))"
         " (net Y (joined (portRef Y) (portRef O (instanceRef G)))))))\n";
}

// Fixture for the reader tests. import() writes a netlist text to the test's directory and reads
// it into design_; the other helpers then look at that design or at the reports gathered on the
// way. Reports pile up across imports within a test, so a test that imports twice calls
// clearReports() before it asks about the second one.
class EdifTest : public FilesTest {
protected:
  // The base class is set up first, and the directory is made afterwards. import() and the tests
  // build their paths from directory_ without checking it, so it has to be set before a test body
  // runs.
  void SetUp() override {
    FilesTest::SetUp();
    // Tests run in parallel: each gets a directory of its own.
    directory_ = scratchDirectory("edif");
  }

  // Writes the netlist as t.edn and reads it into a fresh design.
  bool import(const std::string& text) {
    // The stream is a temporary, so it is closed, and its text flushed, at the end of this
    // statement. Held in a named variable, it would still be open when the reader opens the file
    // below. Opening also truncates, so the text of an earlier import in the same test is gone.
    std::ofstream(directory_ + "/t.edn") << text;
    // A design object reads its netlist once, so each import starts a new one. The earlier design
    // is destroyed here, and with it go its blocks: pointers got from block() before a second
    // import must not be used after it.
    design_ = std::make_unique<EdifDesign>(1);
    design_->setDirectory(String(directory_));
    design_->setName(String("t"));
    // The design stays in design_ when this returns false, so a test can still look at what was
    // read before the failure, as the test of port directions does.
    return design_->readEdifFile();
  }

  // The cast is unchecked: it holds because the blocks looked up here were made by the EDIF
  // reader. Names are given as the design stores them, upper-cased, so the netlist's cell sub is
  // asked for as SUB. Callers mostly use the result at once, so the name has to be one the import
  // is sure to have made.
  EdifBlock* block(const char* name) const {
    return static_cast<EdifBlock*>(design_->findBlock(String(name)));
  }

  // The block file text of a block.
  static std::string blockText(Block* block) {
    // The record is written to memory by the block's own writer, so a test can look for exact
    // records without going through files, and can hand the text to readBlock() to see that it
    // reads back.
    std::ostringstream out;
    int status = 0;
    block->writeThing(status, out, 0);
    return out.str();
  }

  // Counts the records of one type whatever they are attached to. A test that cares which instance
  // or net holds the record uses findByTypeAndTarget instead.
  static int countRaw(Block* block, int type) {
    int n = 0;
    RawConstraintList& list = block->rawConstraints();
    // Passing the record just found makes the next search carry on behind it; without it the
    // search would start at the head of the list again and find the same record for ever.
    for (RawConstraint* r = list.findByType(ConstraintType(type)); r != nullptr;
         r = list.findByType(ConstraintType(type), r))
      ++n;
    return n;
  }

  // Gives the first report with this id, so after several imports without clearReports() it may be
  // an old one. With no such report the text is empty, and a search in it fails as an ordinary
  // expectation.
  std::string reportText(int id) const {
    for (const Report& r : reports())
      if (r.id == id) return r.text;
    return std::string();
  }

  // Where t.edn is written and where the imports leave their design and block files. Tests that
  // loop over cases empty and recreate it, so that a file left by one case cannot satisfy the
  // next.
  std::string directory_;
  // Owned here and replaced by each import(). It is null until the first import of the test, and
  // block() uses it without a check, so import() comes first.
  std::unique_ptr<EdifDesign> design_;
};

// The smallest contents that make topCell() a complete cell: the inverter U1 takes A and drives Y,
// so both ports are joined and both nets have a source. Tests whose subject lies elsewhere use it,
// or append to it; what is appended must avoid the names U1, A and Y unless the clash is the
// point.
const char kBuffer[] =
    "(instance U1 (viewRef V (cellRef INV (libraryRef LIB))))"
    "(net A (joined (portRef A) (portRef I (instanceRef U1))))"
    "(net Y (joined (portRef Y) (portRef O (instanceRef U1))))";

// ---- names -------------------------------------------------------------------------------------

TEST_F(EdifTest, NamesAndReferences) {
  // `reference` chooses the function called: readEdifReference when true, readEdifName when false.
  // `name` is compared just for rows whose `result` is true, so in a refused row it has no effect.
  // `identifier` is compared in each row, refused or not.
  struct Case {
    const char* text;
    bool reference;
    const char* name;
    bool result;
    const char* identifier;   // as written
  };
  // The order of the rows matters. The rename row makes N_1 stand for A[1], and the two reference
  // rows behind it find that name although each row is read from a stream of its own, so the
  // mapping outlives the stream. In N_1 "a(1)" the quoted text becomes the name, upper-cased and
  // with its round brackets turned square, while the identifier stays N_1. The reference n_1 finds
  // the same rename in another case and still gives back its own spelling.
  const Case cases[] = {
      {"top", false, "TOP", true, "top"},
      {"&12", false, "12", true, "12"},
      {"&AB", false, "&AB", true, "&AB"},
      {"(string \"x y\") next", false, "X Y", true, "x y"},
      {"(rename N_1 \"a(1)\")", false, "A[1]", true, "N_1"},
      {"N_1", true, "A[1]", true, "N_1"},   // the rename above
      {"n_1", true, "A[1]", true, "n_1"},
      {"&12", true, "12", false, "12"},
      {"(array A 4)", false, "", false, ""},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    String name, identifier;
    // The call is chosen per row, with a fresh `name` and `identifier`, so nothing carries over
    // from the row before except what the reader itself remembers of renames.
    bool result = c.reference ? readEdifReference(in, name, &identifier)
                              : readEdifName(in, name, &identifier);
    EXPECT_EQ(result, c.result) << c.text;
    if (c.result) {
      EXPECT_EQ(std::string(name.c_str()), c.name) << c.text;
    }
    EXPECT_EQ(std::string(identifier.c_str()), c.identifier) << c.text;
  }
}

// The netlist starts with a byte-order mark, as editors on some systems write one.
TEST_F(EdifTest, KeywordsInAnyCaseAndRenamedCells) {
  // One netlist covers three things at once. The mark stands before the first parenthesis and has
  // to be passed over. The first cell has lower-case keywords and TOP upper-case ones. TOP refers
  // to the first cell by its identifier N_1, although the cell's name is the quoted text of the
  // rename.
  std::string text = "\xEF\xBB\xBF" + netlist(
      "(cell (rename N_1 \"a(1)\") (view V (interface (port I (direction INPUT)) "
      "(port O (direction OUTPUT))) (contents "
      "(instance U1 (viewRef V (cellRef INV (libraryRef LIB))))"
      "(net I (joined (portRef I) (portRef I (instanceRef U1))))"
      "(net O (joined (portRef O) (portRef O (instanceRef U1)))))))"
      "(CELL TOP (VIEW V (INTERFACE (PORT A (DIRECTION INPUT)) (PORT Y (DIRECTION OUTPUT)))"
      "(CONTENTS (INSTANCE X1 (VIEWREF V (CELLREF N_1 (LIBRARYREF DESIGN))))"
      "(NET A (JOINED (PORTREF A) (PORTREF I (INSTANCEREF X1))))"
      "(NET Y (JOINED (PORTREF Y) (PORTREF O (INSTANCEREF X1)))))))");
  ASSERT_TRUE(import(text));
  // The name after the opening keyword is t in the text and T in the design, so it is upper-cased
  // like a cell's name.
  EXPECT_EQ(std::string(design_->edifName().c_str()), "T");
  Instance* x1 = block("TOP")->findInstance(String("X1"));
  ASSERT_NE(x1, nullptr);
  ASSERT_NE(x1->block(), nullptr);
  // The instance's block has the renamed name and not N_1: the reference was resolved to the cell
  // itself.
  EXPECT_EQ(std::string(x1->block()->name().c_str()), "A[1]");
  // This calls the reader on the same object, not through import(), which would make a new design
  // and so read the file successfully again.
  EXPECT_FALSE(design_->readEdifFile()) << "a design is read once";
}

TEST_F(EdifTest, UnrecognisedListsAreSkippedOrFailByRecord) {
  // Two unknown lists stand where they may be skipped: one among the contents, one after the view.
  // The first has an opening parenthesis inside quotes. Counted as structure, it would make the
  // skip run past the end of the list and swallow the rest of the cell, so this import shows that
  // quoted text is passed over whole.
  ASSERT_TRUE(import(
      netlist(topCell(std::string(kBuffer) + "(comment \"a (b\")", "", "(comment x)"))));
  EXPECT_FALSE(sawReport(49251));
  // Inside a direction the same kind of list is an error, not something to skip. The table is here
  // so that further strict port records can be added as one line each.
  const char* strict[] = {
      "(port B (direction INPUT (comment x)))",
  };
  for (const char* port : strict) {
    clearReports();
    EXPECT_FALSE(import(netlist(topCell(kBuffer, port)))) << port;
    EXPECT_TRUE(sawReport(49251)) << port;
  }
  clearReports();
  // The version record is as strict as the direction: a list behind its three numbers fails the
  // import, with the same report.
  EXPECT_FALSE(import("(edif t (edifVersion 2 0 0 (comment x)) (library D))"));
  EXPECT_TRUE(sawReport(49251));
}

TEST_F(EdifTest, TopBlockMustExistWithContentsOrPorts) {
  // The DESIGN record names a cell that the library does not hold. The cell TOP beside it is
  // complete, so the failure comes from the missing top alone.
  EXPECT_FALSE(import(netlist(topCell(kBuffer), "MISSING")));
  EXPECT_TRUE(sawReport(49473));
  clearReports();
  // Ports only: accepted as the top.
  EXPECT_TRUE(import(netlist("(cell TOP (view V (interface (port A (direction INPUT)))))")));
  clearReports();
  // With neither ports nor contents the cell exists but cannot be the top, and it gets the same
  // report as a missing one.
  EXPECT_FALSE(import(netlist("(cell TOP (view V))")));
  EXPECT_TRUE(sawReport(49473));
  clearReports();
  // Here there is no DESIGN record at all. The cell TOP is read, but nothing names it as the top,
  // and a likely looking cell is not taken in its place.
  EXPECT_FALSE(import("(edif t (library D " + topCell(kBuffer) + "))"));
  EXPECT_TRUE(sawReport(49473));
}

TEST_F(EdifTest, MalformedNetlistsFailWithoutHarm) {
  // Each text breaks off or goes wrong at a different depth: nothing at all, no opening list, an
  // instance left open, a rename without its two parts, and a cell reference that is a member of
  // an array. What matters is that import() returns false for each and the test program goes on.
  const char* texts[] = {
      "",
      "not edif at all",
      "(edif t (library D (cell TOP (view V (contents (instance U1",
      "(edif t (library D (cell (rename) (view V))))",
      "(edif t (design t (cellRef (member A 1))))",
  };
  for (const char* text : texts) {
    clearReports();
    EXPECT_FALSE(import(text)) << text;
  }
  // A program file saved as a netlist: its first byte is quoted as printable text.
  clearReports();
  // The literal is split after \x7f because a hex escape takes every hex digit that follows it.
  // Written as one string, the E of ELF would be read as part of the number.
  EXPECT_FALSE(import("\x7f" "ELF\x02\x01"));
  // The byte has to appear in the report as the four characters \x7F, since the raw byte would not
  // be printable. The reports are searched by text and not by id.
  bool quoted = false;
  for (const Report& r : reports())
    quoted = quoted || r.text.find("Unexpected \\x7F at line") != std::string::npos;
  EXPECT_TRUE(quoted);
  // A design whose read failed refuses a second read as well, just as one that was read
  // successfully does.
  EXPECT_FALSE(design_->readEdifFile());
  clearReports();
  // An array port is well-formed EDIF but outside the accepted subset. It gets a report of its
  // own, not that of a syntax error.
  EXPECT_FALSE(import(netlist(topCell(kBuffer, "(port (array B 4) (direction INPUT))"))));
  EXPECT_TRUE(sawReport(49991));
  // Set up by hand, because import() would first write the file whose absence is tested. No
  // absent.edn was put in the directory.
  design_ = std::make_unique<EdifDesign>(1);
  design_->setDirectory(String(directory_));
  design_->setName(String("absent"));
  EXPECT_FALSE(design_->readEdifFile());
  EXPECT_TRUE(sawReport(49183));
}

// A netlist cut short ends at the cut with one report naming the file and the line; the
// records still open are not completed, so nothing else is said, and nothing is written.
TEST_F(EdifTest, ANetlistCutShortReportsItsEndAndWritesNothing) {
  // A real example is used, so that the cuts fall in a netlist of realistic size and layout. The
  // assertion stops the test if the file was not found, since each cut below is worked out from
  // its text.
  std::string whole = fileText(std::string(TW_TEST_SOURCE_DIR) + "/data/examples/counter8.edn");
  ASSERT_FALSE(whole.empty());
  std::size_t lastParen = whole.rfind(')');
  // The offsets are taken from searches, not written as numbers, so the example may change as long
  // as it still holds both texts. The quoted cut keeps five characters, the quote and "Gene", so
  // the text is left open. The port cut keeps the six of "(port ", so the name is missing. The
  // last cut loses nothing but the final parenthesis.
  const struct {
    const char* where;
    std::size_t at;
  } kCuts[] = {
      {"half of the file, among the top cell's nets", whole.size() / 2},
      {"inside a quoted text", whole.find("\"Generated") + 5},
      {"inside a port of a library cell", whole.find("(port I0") + 6},
      {"before the last parenthesis", lastParen},
  };
  for (const auto& cut : kCuts) {
    SCOPED_TRACE(cut.where);
    std::string text = whole.substr(0, cut.at);
    int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    // An empty directory is needed for the listing below, which takes anything beside the netlist
    // as a file the failed import wrote.
    std::filesystem::remove_all(directory_);
    std::filesystem::create_directories(directory_);
    std::ofstream(directory_ + "/counter8.edn") << text;
    clearReports();
    EXPECT_FALSE(importEdifNetlist(String(directory_), String("counter8")));
    int errors = 0;
    // Reports below severity 3 are passed over: warnings about what was read before the cut are
    // allowed. Each one at 3 or above must be the report of the end of file, and the count then
    // shows that there is exactly one.
    for (const Report& r : reports()) {
      if (r.severity < 3) continue;
      ++errors;
      EXPECT_EQ(r.id, 49902) << r.text;
      EXPECT_NE(r.text.find("Unexpected end of file at line " + std::to_string(lines) +
                            " of counter8.edn"),
                std::string::npos)
          << r.text;
    }
    EXPECT_EQ(errors, 1);
    std::vector<std::string> files;
    // The listing is compared as a whole, so a block file, a design file or a leftover temporary
    // file of any name would fail the case.
    for (const auto& entry : std::filesystem::directory_iterator(directory_))
      files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"counter8.edn"});
  }

  // A small netlist with every kind of record, cut at every byte.
  std::string small =
      "(edif t (edifVersion 2 0 0) (edifLevel 0) (external LIB (cell INV (view V (interface "
      "(port I (direction INPUT)) (port O (direction OUTPUT))))))\n(library D " +
      topCell(std::string(kBuffer) +
                  "(instance (rename u_2 \"u 2\") (viewRef V (cellRef INV (libraryRef LIB)))"
                  " (property LOC (string \"X3Y4\")) (property FAST (boolean (true))))"
                  "(net N (joined (portRef O (instanceRef u_2))) (userData U (property W "
                  "(string \"30\")) (string \"x\")))(net B (joined (portRef B)))",
              "(port B (direction INPUT) (property PARAM (string \"INV\")))",
              "(property PART (string \"8410PQ208-2\"))") +
      ")\n(design t (cellRef TOP (libraryRef D)) (property COLOR (integer 3))))\n";
  clearReports();
  // The whole text has to be accepted first, without an error. Otherwise the failures below could
  // come from something other than the cut.
  ASSERT_TRUE(import(small));
  for (const Report& r : reports()) EXPECT_LT(r.severity, 3) << r.text;
  for (std::size_t at = 0; at <= small.rfind(')'); ++at) {
    std::string text = small.substr(0, at);
    int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    clearReports();
    // ASSERT, not EXPECT: one mistake in the reader would likely show at hundreds of cuts, and the
    // first failing text is enough to go by.
    ASSERT_FALSE(import(text)) << text;
    std::vector<std::string> errors;
    for (const Report& r : reports())
      if (r.severity >= 3) errors.push_back(r.text);
    ASSERT_EQ(errors.size(), 1u) << text;
    ASSERT_NE(errors[0].find("Unexpected end of file at line " + std::to_string(lines) +
                             " of t.edn"),
              std::string::npos)
        << text << "\n" << errors[0];
  }

  // Over an earlier import, the files it wrote stay as they were.
  std::ofstream(directory_ + "/counter8.edn") << whole;
  // The complete netlist is imported first, so that there is a design file and a block file to
  // lose. The shortened text then replaces the netlist under the same name, and both written files
  // are compared byte for byte with what they held before.
  ASSERT_TRUE(importEdifNetlist(String(directory_), String("counter8")));
  std::string design = fileText(directory_ + "/counter8.des");
  std::string block = fileText(directory_ + "/counter8.cfg");
  std::ofstream(directory_ + "/counter8.edn") << whole.substr(0, whole.size() / 2);
  EXPECT_FALSE(importEdifNetlist(String(directory_), String("counter8")));
  EXPECT_EQ(fileText(directory_ + "/counter8.des"), design);
  EXPECT_EQ(fileText(directory_ + "/counter8.cfg"), block);
}

// ---- ports -------------------------------------------------------------------------------------

TEST_F(EdifTest, PortDeclarationsAndDirections) {
  // A is already declared as an input by topCell(). Declared again with another direction it draws
  // two reports, one for the repeat and one for the conflict, and the import fails.
  EXPECT_FALSE(import(netlist(topCell(kBuffer, "(port A (direction OUTPUT))"))));
  EXPECT_TRUE(sawReport(49234));
  EXPECT_TRUE(sawReport(49235));
  // Asked of the design of the failed import: the first declaration's direction stands and the
  // second does not overwrite it.
  EXPECT_EQ(block("TOP")->findPort(String("A"))->direction(), Port::kIn);

  clearReports();
  // The same repeat with the same direction draws the report of the repeat alone, and the import
  // succeeds. The reports were cleared before, otherwise the conflict of the earlier import would
  // still be found.
  EXPECT_TRUE(import(netlist(topCell(kBuffer, "(port A (direction INPUT))"))));
  EXPECT_TRUE(sawReport(49234));
  EXPECT_FALSE(sawReport(49235));

  clearReports();
  EXPECT_FALSE(import(netlist(topCell(kBuffer, "(port B (direction SIDEWAYS))"))));
  EXPECT_TRUE(sawReport(49237));

  clearReports();
  // Instances before the nets that name them.
  std::string contents = std::string(kBuffer) +
                         "(instance U2 (viewRef V (cellRef NAND2 (libraryRef LIB))))"
                         "(net B (joined (portRef B) (portRef I0 (instanceRef U2))))"
                         "(net P (joined (portRef PULLUP) (portRef I1 (instanceRef U2))))"
                         "(net Z (joined (portRef O (instanceRef U2))))";
  // The second port is named like a library cell. It is still found as a port of TOP, both by the
  // PORTREF in net P and by the lookup below.
  EXPECT_TRUE(import(netlist(topCell(contents, "(port B (direction OEM)) (port PULLUP)"))));
  EdifBlock* top = block("TOP");
  EXPECT_EQ(top->findPort(String("B"))->direction(), Port::kIn);
  EXPECT_EQ(top->findPort(String("PULLUP"))->direction(), Port::kIn);
  EXPECT_FALSE(sawReport(49236));
}

TEST_F(EdifTest, PortWithoutDirectionIsNamedInTheWarning) {
  // B is joined to the port A and to no instance pin at all, unlike the ports of the test before.
  // That is the case in which the missing direction is reported.
  EXPECT_TRUE(import(netlist(topCell(std::string(kBuffer) +
                                         "(net B (joined (portRef B) (portRef A)))",
                                     "(port B)"))));
  ASSERT_TRUE(sawReport(49236));
  EXPECT_NE(reportText(49236).find("Edif Port B"), std::string::npos) << reportText(49236);
}

TEST_F(EdifTest, InversionParameterOfACellPort) {
  // GATE has an interface and no contents, and nothing uses it, so its ports are looked at just as
  // they were read. I1 has the value "inv" in lower case and is marked inverted. I2 has "INV2",
  // which starts with the right letters but is another word: it is reported as a bad value and
  // leaves the port as it was.
  std::string cells =
      "(cell GATE (view V (interface (port I0 (direction INPUT)) (port I1 (direction INPUT)"
      " (property LEVEL (string \"inv\"))) (port I2 (direction INPUT) (property PARAM "
      "(string \"INV2\"))) (port O (direction OUTPUT)))))" +
      topCell(kBuffer);
  ASSERT_TRUE(import(netlist(cells)));
  auto* gate = block("GATE");
  EXPECT_TRUE(static_cast<EdifPort*>(gate->findPort(String("I1")))->isInverted());
  EXPECT_FALSE(static_cast<EdifPort*>(gate->findPort(String("I2")))->isInverted());
  EXPECT_TRUE(sawReport(49242));
  // Neither property is kept as a constraint of the cell. The good one has become the port's
  // inversion, and the bad one was dropped with its report.
  EXPECT_TRUE(gate->rawConstraints().isEmpty());
}

// ---- instances and primitive records -----------------------------------------------------------

TEST_F(EdifTest, InstancesOfUnknownOrLaterCellsAreRefused) {
  // LATER is a complete cell with contents, but it stands behind TOP in the file. An instance is
  // bound when it is read, so a cell still to come cannot be used.
  EXPECT_FALSE(import(netlist(topCell(
      "(instance U1 (viewRef V (cellRef LATER (libraryRef DESIGN))))"
      "(net A (joined (portRef A) (portRef I (instanceRef U1))))"
      "(net Y (joined (portRef Y) (portRef O (instanceRef U1))))") +
      "(cell LATER (view V (interface (port I (direction INPUT)) (port O (direction OUTPUT)))"
      " (contents (net X (joined (portRef I) (portRef O))))))")));
  EXPECT_TRUE(sawReport(49259));
  clearReports();
  // INV2 comes in time, but it has an interface only and no library cell goes by its name, so
  // there is nothing to build the instance from. It gets the same report as the later cell.
  EXPECT_FALSE(import(netlist(
      "(cell INV2 (view V (interface (port I (direction INPUT)) (port O (direction OUTPUT)))))" +
      topCell("(instance U1 (viewRef V (cellRef INV2 (libraryRef DESIGN))))"
              "(net A (joined (portRef A) (portRef I (instanceRef U1))))"
              "(net Y (joined (portRef Y) (portRef O (instanceRef U1))))"))));
  EXPECT_TRUE(sawReport(49259));
  clearReports();
  // The view reference has no cell reference inside it, so there is no name to look up. This fails
  // while the record is read, with a report of its own.
  EXPECT_FALSE(import(netlist(topCell(std::string(kBuffer) +
                                      "(instance U9 (viewRef V))"))));
  EXPECT_TRUE(sawReport(61218));
}

TEST_F(EdifTest, PrimitiveRecordsCarryPinsInversionsAndSignals) {
  // The contents hold one instance of each kind that is written as a record of its own form:
  // gates, a pad, a global buffer and a pull-up. NAND2 is used twice, to show that the inversion
  // of its output is the same on both instances and not toggled or used up by the first.
  std::string contents =
      "(instance U1 (viewRef V (cellRef AND2B1 (libraryRef LIB))))"
      "(instance U2 (viewRef V (cellRef NAND2 (libraryRef LIB))))"
      "(instance U3 (viewRef V (cellRef NAND2 (libraryRef LIB))))"
      "(instance P1 (viewRef V (cellRef IPAD (libraryRef LIB))))"
      "(instance G1 (viewRef V (cellRef BUFGP (libraryRef LIB))) (property GLOBAL (string "
      "\"GLOBAL_G2\")))"
      "(instance R1 (viewRef V (cellRef PULLUP (libraryRef LIB))))"
      "(net D (joined (portRef PAD (instanceRef P1)) (portRef I (instanceRef G1))))"
      "(net E (joined (portRef O (instanceRef G1)) (portRef I0 (instanceRef U1)) (portRef I0 "
      "(instanceRef U2)) (portRef I0 (instanceRef U3))))"
      "(net A (joined (portRef A) (portRef I1 (instanceRef U1))))"
      "(net C (joined (portRef O (instanceRef U1)) (portRef I1 (instanceRef U2)) (portRef I1 "
      "(instanceRef U3))))"
      "(net Y (joined (portRef Y) (portRef O (instanceRef U2))))"
      "(net F (joined (portRef O (instanceRef U3))))"
      "(net PU (joined (portRef O (instanceRef R1))))";
  ASSERT_TRUE(import(netlist(topCell(contents))));
  std::string text = blockText(block("TOP"));
  // The cell AND2B1 becomes a plain AND whose inversion sits on the pin: I0_B marks the inverted
  // input. ETYPE keeps the netlist's cell name, which the AND alone would lose.
  EXPECT_NE(text.find("(PRIM AND U1 (I0_B E) (I1 A) (O C) (ETYPE AND2B1))"), std::string::npos)
      << text;
  EXPECT_NE(text.find("(PRIM AND U2 (I0 E) (I1 C) (O_B Y) (ETYPE NAND2))"), std::string::npos);
  // The second NAND2. Its output is written O_B as on U2, with just the net differing.
  EXPECT_NE(text.find("(PRIM AND U3 (I0 E) (I1 C) (O_B F) (ETYPE NAND2))"), std::string::npos);
  EXPECT_NE(text.find("(PAD P1 (PAD D))"), std::string::npos);
  EXPECT_NE(text.find("(GLOBLOCK G1 GLOBAL_G2 (IN D) (OUT E))"), std::string::npos);
  EXPECT_NE(text.find("(PRIM PULLUP R1 (I PU) (ETYPE PULLUP))"), std::string::npos);
  // The blank behind GLOBAL matters. The record of G1 holds GLOBAL_G2, so a search for the bare
  // word would find that and fail.
  EXPECT_EQ(text.find("GLOBAL "), std::string::npos) << "no GLOBAL constraint record";
  // The inversion is stored on the port of the library cell, which is why each instance of the
  // cell gets it.
  EXPECT_TRUE(static_cast<EdifPort*>(block("AND2B1")->findPort(String("I0")))->isInverted());
}

// ---- nets --------------------------------------------------------------------------------------

TEST_F(EdifTest, NetSourcesFromPortsAndPins) {
  // In net N the driving pin stands between the two it drives, so the source must be picked by the
  // direction of the pin and not by its place in the list. M closes the loop, so that U2's output
  // and U3's input are joined as well.
  std::string contents =
      std::string(kBuffer) +
      "(instance U2 (viewRef V (cellRef NAND2 (libraryRef LIB))))"
      "(instance U3 (viewRef V (cellRef INV (libraryRef LIB))))"
      "(net N (joined (portRef I0 (instanceRef U2)) (portRef O (instanceRef U3)) (portRef I1 "
      "(instanceRef U2))))"
      "(net M (joined (portRef O (instanceRef U2)) (portRef I (instanceRef U3))))";
  ASSERT_TRUE(import(netlist(topCell(contents))));
  EdifBlock* top = block("TOP");
  Net* a = top->findNet(String("A"));
  // A source or sink stands for either a port of the cell or a pin of an instance. On net A it is
  // the port, reached through port(); on N it is a pin, reached through connection().
  ASSERT_NE(a->source(), nullptr);
  EXPECT_EQ(a->source()->port(), top->findPort(String("A")));
  EXPECT_EQ(a->sinkCount(), 1);
  Net* n = top->findNet(String("N"));
  ASSERT_NE(n->source()->connection(), nullptr);
  EXPECT_EQ(n->source()->connection()->portName(), String("O"));
  EXPECT_EQ(n->sinkCount(), 2);

  clearReports();
  // Z joins one input pin and nothing else, so no endpoint can drive it, and the import is
  // refused.
  EXPECT_FALSE(import(netlist(topCell(std::string(kBuffer) +
                                      "(instance U2 (viewRef V (cellRef INV (libraryRef LIB))))"
                                      "(net Z (joined (portRef I (instanceRef U2))))"))));
  EXPECT_TRUE(sawReport(49227));

  clearReports();
  // Two bad references stand in one net: a pin of an instance that does not exist, then a port
  // that does not exist. Both reports must appear, so the reader may not leave the JOINED list at
  // the first error.
  EXPECT_FALSE(import(netlist(topCell(std::string(kBuffer) +
                                      "(net Z (joined (portRef I (instanceRef NOPE)) (portRef "
                                      "NOPORT)))"))));
  EXPECT_TRUE(sawReport(49241));
  EXPECT_TRUE(sawReport(49240)) << "the reference after the bad one is still read";
}

// An endpoint as the tests name it: a port by its name, an instance's pin as "U1.I".
std::string endpointText(const NetSource* endpoint) {
  if (const Port* port = endpoint->port()) return port->name().c_str();
  const InstanceConnection* pin = endpoint->connection();
  return std::string(pin->instance()->name().c_str()) + "." + pin->portName().c_str();
}

// A port of the cell, or one pin of an instance, that two nets join makes them one net, as
// EDIF means: the net read first keeps its name and takes every endpoint and property of the
// other, and the block file written reads back with a source on every net.
TEST_F(EdifTest, NetsThatShareAPortOrAPinAreOneNet) {
  // U1 and U2 invert A to Y and Z; each case joins some endpoint twice.
  const std::string u1 = "(instance U1 (viewRef V (cellRef INV (libraryRef LIB))))";
  const std::string u2 = "(instance U2 (viewRef V (cellRef INV (libraryRef LIB))))"
                         "(net Z (joined (portRef Z) (portRef O (instanceRef U2))))";
  const std::string y = "(net Y (joined (portRef Y) (portRef O (instanceRef U1))))";
  const std::string a = "(net A (joined (portRef A) (portRef I (instanceRef U1))))";
  // `sinks` is compared in order: those of the net that stays, then those taken over from the nets
  // joined in. In the last case A7 is read first, with U3.I and U2.I. A5 shares U2.I and brings
  // the port A as the source. The net A then meets it at that port and adds U1.I, which gives
  // U3.I, U2.I, U1.I.
  const struct {
    const char* what;
    std::string contents;
    const char* keeps;                // the net that stays
    const char* source;               // its source
    std::vector<std::string> sinks;   // and its sinks, in order
    std::vector<std::string> gone;    // the nets joined into it
  } kCases[] = {
      {"the input port A in two nets, the second with a property",
       u1 + u2 + y + a +
           "(net A5 (joined (portRef A) (portRef I (instanceRef U2))) (property FAST (boolean "
           "(true))))",
       "A", "A", {"U1.I", "U2.I"}, {"A5"}},
      {"the output port Y in two nets",
       u1 + u2 + a + y + "(net Y5 (joined (portRef Y) (portRef I (instanceRef U2))))", "Y",
       "U1.O", {"Y", "U2.I"}, {"Y5"}},
      {"the pin U1.I in two nets, spelt apart in case",
       u1 + u2 + y + a + "(net A5 (joined (portRef i (instanceRef U1)) (portRef I (instanceRef U2))))",
       "A", "A", {"U1.I", "U2.I"}, {"A5"}},
      {"the pin U1.I twice in one net",
       u1 + u2 + y +
           "(net A (joined (portRef A) (portRef I (instanceRef U1)) (portRef I (instanceRef "
           "U2)) (portRef I (instanceRef U1))))",
       "A", "A", {"U1.I", "U2.I"}, {}},
      {"the pin U2.I in A7 and A5, the port A in A5 and A: the net read first stays",
       u1 + u2 + "(instance U3 (viewRef V (cellRef INV (libraryRef LIB))))" +
           "(net A7 (joined (portRef I (instanceRef U3)) (portRef I (instanceRef U2))))" + y +
           "(net A5 (joined (portRef A) (portRef I (instanceRef U2))))" + a +
           "(net W (joined (portRef O (instanceRef U3))))",
       "A7", "A", {"U3.I", "U2.I", "U1.I"}, {"A5", "A"}},
  };
  for (const auto& case_ : kCases) {
    SCOPED_TRACE(case_.what);
    std::filesystem::remove_all(directory_);
    std::filesystem::create_directories(directory_);
    clearReports();
    ASSERT_TRUE(import(netlist(topCell(case_.contents, "(port Z (direction OUTPUT))"))));
    // The bound is 2 and not 3: joining such nets is ordinary EDIF, so not even a warning may be
    // given.
    for (const Report& r : reports()) EXPECT_LT(r.severity, 2) << r.text;
    EdifBlock* top = block("TOP");
    Net* net = top->findNet(String(case_.keeps));
    ASSERT_NE(net, nullptr);
    ASSERT_NE(net->source(), nullptr);
    EXPECT_EQ(endpointText(net->source()), case_.source);
    std::vector<std::string> sinks;
    TypedListIterator<NetSink> it = net->sinkIterator();
    for (NetSink* sink = it.first(); sink != nullptr; sink = it.next())
      sinks.push_back(endpointText(sink));
    EXPECT_EQ(sinks, case_.sinks);
    // The lookup by the old name must find nothing. A net left behind empty would be written to
    // the block file and have no source there.
    for (const std::string& gone : case_.gone)
      EXPECT_EQ(top->findNet(String(gone.c_str())), nullptr) << gone;
    // A pin is one connection of its instance; a port is on the net that stays.
    TypedListIterator<Instance> instances = top->instanceIterator();
    // An inverter has two pins, so two connections are right even where the netlist joins its
    // input twice. A third would mean that the repeated PORTREF had been added as a new pin.
    for (Instance* i = instances.first(); i != nullptr; i = instances.next())
      EXPECT_EQ(i->connectionCount(), 2) << i->name().c_str();
    // `source` may be the text of a pin, such as U1.O. No port has that name, so the check is left
    // out for that case.
    if (Port* port = top->findPort(String(case_.source))) {
      EXPECT_EQ(port->net(), net);
    }
    // The FAST property of a net joined in is the one net's.
    EXPECT_EQ(top->rawConstraints().findByTypeAndTarget(ConstraintType(ConstraintType::FAST),
                                                        NamedType(NamedType::NET),
                                                        String(case_.keeps)) != nullptr,
              case_.contents.find("FAST") != std::string::npos);

    // This reads the t.edn that import() has left in the directory, now with the writing of the
    // files. The design file is then read back, because readBlock() is given the design to resolve
    // the blocks named in the block file. A result of 0 means that the block was read without
    // error.
    ASSERT_TRUE(importEdifNetlist(String(directory_), String("t")));
    Design design;
    design.setName(String("t"));
    design.setDirectory(String(directory_));
    ASSERT_TRUE(readDesignFile(&design));
    Block copy;
    EXPECT_EQ(readBlock(copy, fileText(directory_ + "/top.cfg"), &design), 0)
        << fileText(directory_ + "/top.cfg");
  }
}

// A net of the cell has one source. An input port on a net that a gate or a global buffer
// of the cell drives is refused, naming the port and the net, as the block file's reader
// would refuse the file: nothing is written. A pad, a sub-cell's output and a second input
// port may share the port's net, as the reader lets them, and the files written read back.
TEST_F(EdifTest, AnInputPortOnANetThatTheCellDrivesIsRefused) {
  const std::string inverter = "(instance U1 (viewRef V (cellRef INV (libraryRef LIB))))";
  const std::string y = "(instance U2 (viewRef V (cellRef INV (libraryRef LIB))))"
                        "(net Y (joined (portRef Y) (portRef O (instanceRef U2))))";
  // U1 drives, from B, the net the port A joins, which U2 reads.
  auto drivenBy = [&](const std::string& cell, const std::string& out, const std::string& in) {
    return "(instance U1 (viewRef V (cellRef " + cell + " (libraryRef LIB))))" + y +
           "(net A (joined (portRef A) (portRef " + out + " (instanceRef U1)) (portRef I "
           "(instanceRef U2))))" +
           (in.empty() ? "" : "(net B (joined (portRef B) (portRef " + in + " (instanceRef U1))))");
  };
  const std::string sub = gateCell("SUB", "NAND2");
  const std::string b = "(port B (direction INPUT))";
  // Three cases are refused and three imported. The sub-cell case writes the driving pin before
  // the port A in N1, the reverse of the others, so the refusal does not hang on the order. It
  // also shows that the report names the block at fault, SUB, and not the top.
  const struct {
    const char* what;
    std::string cells;
    const char* refusal;   // null: imported
  } kCases[] = {
      {"a gate", topCell(drivenBy("INV", "O", "I"), b),
       "EDIF reader: Edif Block TOP: Cannot respecify source on Edif Port A for Edif Net A"},
      {"a global buffer", topCell(drivenBy("BUFGP", "O", "I"), b),
       "EDIF reader: Edif Block TOP: Cannot respecify source on Edif Port A for Edif Net A"},
      {"a gate inside a sub-cell",
       "(cell SUB (view V (interface (port A (direction INPUT)) (port Y (direction OUTPUT))) "
       "(contents " + inverter + y + "(net N1 (joined (portRef I (instanceRef U2)) (portRef O "
       "(instanceRef U1)) (portRef A))) (net Z (joined (portRef I (instanceRef U1)))))))\n" +
           topCell("(instance S (viewRef V (cellRef SUB (libraryRef DESIGN))))"
                   "(net A (joined (portRef A) (portRef A (instanceRef S))))"
                   "(net Y (joined (portRef Y) (portRef Y (instanceRef S))))"),
       "EDIF reader: Edif Block SUB: Cannot respecify source on Edif Port A for Edif Net N1"},
      {"a pad", topCell(drivenBy("IPAD", "PAD", "")), nullptr},
      {"a sub-cell's output",
       sub + topCell("(instance U1 (viewRef V (cellRef SUB (libraryRef DESIGN))))" + y +
                     "(net A (joined (portRef A) (portRef Y (instanceRef U1)) (portRef I "
                     "(instanceRef U2))))(net B (joined (portRef B) (portRef A (instanceRef U1)) "
                     "(portRef B (instanceRef U1))))",
                     b),
       nullptr},
      {"a second input port", topCell(drivenBy("INV", "I", "") + "(net B (joined (portRef B) "
                                      "(portRef A)))(net Z (joined (portRef O (instanceRef U1))))",
                                      b),
       nullptr},
  };
  for (const auto& case_ : kCases) {
    SCOPED_TRACE(case_.what);
    std::filesystem::remove_all(directory_);
    std::filesystem::create_directories(directory_);
    clearReports();
    // The file is written here instead of through import(), because importEdifNetlist() makes its
    // own design and writes the files, and it is the written files that are in question.
    std::ofstream(directory_ + "/t.edn") << netlist(case_.cells);
    bool imported = importEdifNetlist(String(directory_), String("t"));
    if (case_.refusal != nullptr) {
      EXPECT_FALSE(imported);
      // The list must equal one text exactly, so a second report of the same conflict, say one for
      // each endpoint, would fail too.
      EXPECT_EQ(reportTexts(49265), std::vector<std::string>{case_.refusal}) << reportLog();
      // Counts the entries of the directory. The netlist is the one file that may be there, so a
      // block file written before the refusal would show.
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory_),
                              std::filesystem::directory_iterator()),
                1)
          << "only the netlist";
      continue;
    }
    ASSERT_TRUE(imported) << reportLog();
    // Warnings are allowed in the imported cases, errors are not. Reading the files back then
    // shows that the block file's reader accepts several drivers of these kinds on one net.
    for (const Report& r : reports()) EXPECT_LT(r.severity, 3) << r.text;
    Design design;
    design.setName(String("t"));
    design.setDirectory(String(directory_));
    ASSERT_TRUE(readDesignFile(&design));
    Block copy;
    EXPECT_EQ(readBlock(copy, fileText(directory_ + "/top.cfg"), &design), 0) << reportLog();
  }
}

TEST_F(EdifTest, InoutPortDrivesANetWithoutOtherSource) {
  // Net B holds the inout port B and one input pin, so the port is the one endpoint that can drive
  // it. Without that the net would have no source and the import would be refused, as it is for a
  // net of input pins alone.
  ASSERT_TRUE(import(netlist(topCell(std::string(kBuffer) +
                                         "(instance U2 (viewRef V (cellRef INV (libraryRef LIB))))"
                                         "(net B (joined (portRef B) (portRef I (instanceRef U2))))"
                                         "(net Z (joined (portRef O (instanceRef U2))))",
                                     "(port B (direction INOUT))"))));
  EdifBlock* top = block("TOP");
  Net* b = top->findNet(String("B"));
  ASSERT_NE(b->source(), nullptr);
  EXPECT_EQ(b->source()->port(), top->findPort(String("B")));
}

// ---- properties ---------------------------------------------------------------------------------

TEST_F(EdifTest, PropertiesBecomeTargetedRawConstraints) {
  // Properties sit on an instance, on a net, and in a net's user data. Net K joins the port A,
  // which kBuffer's net A joins too, so the two become one net and what K carries moves with it.
  // PRESERVE is therefore counted by its type and not looked up under the name K.
  std::string contents =
      std::string(kBuffer) +
      "(instance R1 (viewRef V (cellRef FDC (libraryRef LIB))) (property LOC (string \"X3Y4\"))"
      " (property COLOR (string \"red\")) (property INIT (integer 1)))"
      "(net Q (joined (portRef Q (instanceRef R1)) (portRef D (instanceRef R1)) (portRef C "
      "(instanceRef R1)) (portRef CLR (instanceRef R1))) (property FAST (boolean (true))))"
      "(net K (joined (portRef A)) (userData U (property RLOC (string \"X1Y1\")) (property "
      "PRESERVE (string \"\"))))";
  ASSERT_TRUE(import(netlist(topCell(contents))));
  RawConstraintList& list = block("TOP")->rawConstraints();
  // The name of a constraint is not enough to find it: it is attached to a kind of object and a
  // name. A property of an instance is filed under PRIM with the instance's name, one of a net
  // under NET with the net's name.
  RawConstraint* loc = list.findByTypeAndTarget(ConstraintType(ConstraintType::LOC),
                                                NamedType(NamedType::PRIM), String("R1"));
  ASSERT_NE(loc, nullptr);
  ASSERT_NE(loc->pairValue(), nullptr);
  // The text X3Y4 is split into a pair, with x as 3 and y as 4, when the property is read, so
  // later code need not parse it.
  EXPECT_EQ(loc->pairValue()->x, 3);
  EXPECT_EQ(loc->pairValue()->y, 4);
  RawConstraint* init = list.findByTypeAndTarget(ConstraintType(ConstraintType::INIT),
                                                 NamedType(NamedType::PRIM), String("R1"));
  ASSERT_NE(init, nullptr);
  // The integer of the INIT property is not kept: the record is there but says that it has no
  // value.
  EXPECT_FALSE(init->hasValue());
  RawConstraint* fast = list.findByTypeAndTarget(ConstraintType(ConstraintType::FAST),
                                                 NamedType(NamedType::NET), String("Q"));
  ASSERT_NE(fast, nullptr);
  EXPECT_EQ(fast->value(), 1);
  EXPECT_EQ(countRaw(block("TOP"), ConstraintType::RLOC), 0) << "only the last userData property";
  EXPECT_EQ(countRaw(block("TOP"), ConstraintType::PRESERVE), 1);
  EXPECT_TRUE(reports().empty() || !sawReport(49242));
}

TEST_F(EdifTest, PropertyValueErrors) {
  // FAST wants a boolean, and the string "yes" is none. The property is reported and dropped, so
  // no record is left, but the import goes on.
  ASSERT_TRUE(import(netlist(topCell(std::string(kBuffer),  "",
                                     "(property FAST (string \"yes\"))"))));
  EXPECT_TRUE(sawReport(49242));
  EXPECT_EQ(countRaw(block("TOP"), ConstraintType::FAST), 0);
  clearReports();
  // An empty (boolean) is a broken record and not a bad value, so here the import fails.
  EXPECT_FALSE(import(netlist(topCell(std::string(kBuffer), "", "(property FAST (boolean))"))));
  EXPECT_TRUE(sawReport(49417));
}

TEST_F(EdifTest, MarkedLibraryCellsPassTheirConstraintsOn) {
  // A marked cell must itself be usable: INV carries the mark here, so its instances inherit.
  std::string lib = netlist(topCell(
      "(instance U1 (viewRef V (cellRef INV (libraryRef LIB))))"
      "(instance U2 (viewRef V (cellRef INV (libraryRef LIB))) (property RLOC (string "
      "\"X5Y5\")))"
      "(net A (joined (portRef A) (portRef I (instanceRef U1))))"
      "(net B (joined (portRef O (instanceRef U1)) (portRef I (instanceRef U2))))"
      "(net Y (joined (portRef Y) (portRef O (instanceRef U2))))"));
  std::string marked = lib;
  // The 17 characters replaced are exactly "(cell INV (view V", the opening of the library cell.
  // It is written again with the properties put between the name and the view. The library stands
  // first in the text, so the search finds this cell. The mark is in lower case, so it is
  // recognised whatever its case.
  marked.replace(marked.find("(cell INV (view V"), 17,
                 "(cell INV (property LEVEL (string \"morvel\")) (property RLOC (string "
                 "\"X1Y2\")) (property GLOBAL (string \"G1\")) (property W (string \"5\")) "
                 "(view V");
  ASSERT_TRUE(import(marked));
  RawConstraintList& list = block("TOP")->rawConstraints();
  RawConstraint* u1 = list.findByTypeAndTarget(ConstraintType(ConstraintType::RLOC),
                                               NamedType(NamedType::PRIM), String("U1"));
  ASSERT_NE(u1, nullptr);
  // U1 gets the cell's X1Y2, so its x is 1. U2 has X5Y5 of its own, which wins over the cell's.
  EXPECT_EQ(u1->pairValue()->x, 1);
  RawConstraint* u2 = list.findByTypeAndTarget(ConstraintType(ConstraintType::RLOC),
                                               NamedType(NamedType::PRIM), String("U2"));
  ASSERT_NE(u2, nullptr);
  EXPECT_EQ(u2->pairValue()->x, 5);
  // The search goes on behind the record just found, so this shows that U2 has one RLOC in all:
  // the cell's was left out and not added as a second.
  EXPECT_EQ(list.findByTypeAndTarget(ConstraintType(ConstraintType::RLOC),
                                     NamedType(NamedType::PRIM), String("U2"), u2),
            nullptr);
  // GLOBAL and W are on the marked cell too, but they are not among the constraints that are
  // passed on.
  EXPECT_EQ(countRaw(block("TOP"), ConstraintType::GLOBAL), 0);
  EXPECT_EQ(countRaw(block("TOP"), ConstraintType::W), 0);

  // The six letters of the mark are replaced by a word that contains it. The properties are
  // otherwise the same, so U1 going without RLOC shows that the mark has to match as a whole.
  std::string unmarked = marked;
  unmarked.replace(unmarked.find("morvel"), 6, "MMORVEL");
  ASSERT_TRUE(import(unmarked));
  EXPECT_EQ(block("TOP")->rawConstraints().findByTypeAndTarget(
                ConstraintType(ConstraintType::RLOC), NamedType(NamedType::PRIM), String("U1")),
            nullptr);
}

TEST_F(EdifTest, ReplaceOnAMarkedCellsPortPassesToItsInstances) {
  std::string text = netlist(topCell(
      "(instance U1 (viewRef V (cellRef INV (libraryRef LIB))))"
      "(instance U2 (viewRef V (cellRef INV (libraryRef LIB))) (property REPLACE (string "
      "\"NAND2\")))"
      "(net A (joined (portRef A) (portRef I (instanceRef U1))))"
      "(net B (joined (portRef O (instanceRef U1)) (portRef I (instanceRef U2))))"
      "(net Y (joined (portRef Y) (portRef O (instanceRef U2))))"));
  // The 55 characters end with the parenthesis that closes port I. The new text opens and closes
  // as many lists, with the mark added to the cell and REPLACE added inside the port, so the rest
  // of the cell still fits.
  text.replace(text.find("(cell INV (view V (interface (port I (direction INPUT))"), 55,
               "(cell INV (property LEVEL (string \"MORVEL\")) (view V (interface (port I "
               "(direction INPUT) (property REPLACE (string \"BUF\")))");
  ASSERT_TRUE(import(text));
  RawConstraintList& list = block("TOP")->rawConstraints();
  const ConstraintType replace(ConstraintType::REPLACE);
  // The property sits on a port of the cell, but it arrives on the instance U1 as a PRIM
  // constraint. On U2 the instance's own NAND2 stays, and the search behind it finds no second
  // record.
  RawConstraint* u1 = list.findByTypeAndTarget(replace, NamedType(NamedType::PRIM), String("U1"));
  ASSERT_NE(u1, nullptr);
  EXPECT_EQ(*u1->stringValue(), String("BUF"));
  RawConstraint* u2 = list.findByTypeAndTarget(replace, NamedType(NamedType::PRIM), String("U2"));
  ASSERT_NE(u2, nullptr);
  EXPECT_EQ(*u2->stringValue(), String("NAND2"));
  EXPECT_EQ(list.findByTypeAndTarget(replace, NamedType(NamedType::PRIM), String("U2"), u2),
            nullptr);
}

// ---- the cell's and the design's completion ------------------------------------------------------

std::string buffers(int count, const std::string& firstProperty = "",
                    const std::string& secondProperty = "") {
  std::string contents;
  for (int i = 1; i <= count; ++i) {
    std::string n = std::to_string(i);
    std::string property = i == 1 ? firstProperty : i == 2 ? secondProperty : "";
    contents += "(instance G" + n + " (viewRef V (cellRef BUFGP (libraryRef LIB)))" + property +
                ")(net I" + n + " (joined (portRef A) (portRef I (instanceRef G" + n +
                "))))(net O" + n + " (joined (portRef O (instanceRef G" + n + "))))";
  }
  return contents + "(net Y (joined (portRef Y) (portRef A)))";
}

TEST_F(EdifTest, GlobalBuffersGetDefaultSignalsInTurn) {
  // No buffer names a signal, so they get GLOBAL_G1, GLOBAL_G2 and GLOBAL_CLK in the order of the
  // instances. Each choice is told in one report, hence the count of three.
  ASSERT_TRUE(import(netlist(topCell(buffers(3)))));
  std::string text = blockText(block("TOP"));
  EXPECT_NE(text.find("(GLOBLOCK G1 GLOBAL_G1"), std::string::npos) << text;
  EXPECT_NE(text.find("(GLOBLOCK G2 GLOBAL_G2"), std::string::npos);
  EXPECT_NE(text.find("(GLOBLOCK G3 GLOBAL_CLK"), std::string::npos);
  int infos = 0;
  for (const Report& r : reports()) infos += r.id == 49471;
  EXPECT_EQ(infos, 3);

  clearReports();
  // The three signals are used up by the first three buffers, so the fourth has none and the
  // import fails.
  EXPECT_FALSE(import(netlist(topCell(buffers(4)))));
  EXPECT_TRUE(sawReport(49412));

  clearReports();
  // The first buffer asks for G2, so the second takes the first signal still free, GLOBAL_G1, not
  // the one that its own place would give.
  ASSERT_TRUE(import(netlist(topCell(buffers(2, "(property GLOBAL (string \"G2\"))")))));
  text = blockText(block("TOP"));
  EXPECT_NE(text.find("(GLOBLOCK G2 GLOBAL_G1"), std::string::npos) << text;

  clearReports();
  // GCLK is accepted as a spelling of GLOBAL_CLK, the name the report uses. Two buffers that both
  // ask for it cannot both have it, and neither is quietly moved to a free signal.
  const std::string gclk = "(property GLOBAL (string \"GCLK\"))";
  EXPECT_FALSE(import(netlist(topCell(buffers(2, gclk, gclk)))));
  EXPECT_TRUE(sawReport(49490));
  EXPECT_NE(reportText(49490).find("GLOBAL_CLK"), std::string::npos);

  clearReports();
  // An unknown signal name is not an error: it is reported with the text given, and the buffer is
  // then treated as if it had no property and gets the first free signal.
  ASSERT_TRUE(import(netlist(topCell(buffers(1, "(property GLOBAL (string \"CLOCK\"))")))));
  EXPECT_TRUE(sawReport(49242));
  EXPECT_NE(reportText(49242).find("CLOCK"), std::string::npos);
  EXPECT_NE(blockText(block("TOP")).find("(GLOBLOCK G1 GLOBAL_G1"), std::string::npos);
}

// A cell whose own record has an error is refused with its report, and so is every instance
// of it; nothing ends the program. A fault in one cell does not keep the next from being
// completed.
TEST_F(EdifTest, ACellThatFailedToReadIsRefused) {
  // The library is called LI and its cell LD_1 is broken. LD_1 is a cell that the reader otherwise
  // builds out of gates, so this checks that a refused cell is not completed that way.
  EXPECT_FALSE(import("(edif t (external LI (cell LD_1 x)) (library D (cell TOP (view V "
                      "(contents (instance U1 (viewRef V (cellRef LD_1 (libraryRef LI)))))))))"));
  std::vector<int> ids;
  for (const Report& r : reports()) ids.push_back(r.id);
  // The ids are compared in order, which also shows the chain: the fault in the cell, the end of
  // the file, the instance that cannot be loaded because of the cell, and last the top that cannot
  // be used.
  EXPECT_EQ(ids, (std::vector<int>{49233, 49902, 49259, 49473}));
  EXPECT_EQ(reportText(49259), "Reader: Edif Block TOP: Cannot load Edif Instance U1 of LD_1");
  EXPECT_TRUE(block("LD_1")->isRefused());
  EXPECT_FALSE(block("LD_1")->isConvertible());

  clearReports();
  std::string library = kLibrary;
  // A port without a name is put into a cell of its own at the front of the library, ahead of the
  // cells that the design uses. BAD is not used by anything.
  library.insert(library.find("(cell AND2B1"), "(cell BAD (view V (interface (port))))\n");
  std::string text = netlist(topCell(
      "(instance L1 (viewRef V (cellRef LD_1 (libraryRef LIB))))"
      "(net A (joined (portRef A) (portRef D (instanceRef L1)) (portRef G (instanceRef L1))))"
      "(net Y (joined (portRef Y) (portRef Q (instanceRef L1))))"));
  text.replace(text.find(kLibrary), std::string(kLibrary).size(), library);
  // The import fails as a whole, because of BAD, yet LD_1 has been completed and TOP has read its
  // instance of it. The missing report at the end shows that one refused cell does not spread to
  // the instances of others.
  EXPECT_FALSE(import(text));
  EXPECT_TRUE(block("BAD")->isRefused());
  EXPECT_TRUE(block("LD_1")->isConvertible());
  EXPECT_FALSE(block("TOP")->isRefused());
  EXPECT_FALSE(sawReport(49259));
}

TEST_F(EdifTest, LatchCellIsBuiltOutOfGates) {
  ASSERT_TRUE(import(netlist(topCell(
      "(instance L1 (viewRef V (cellRef LD_1 (libraryRef LIB))))"
      "(net A (joined (portRef A) (portRef D (instanceRef L1)) (portRef G (instanceRef L1))))"
      "(net Y (joined (portRef Y) (portRef Q (instanceRef L1))))"))));
  // The library declares LD_1 with ports alone. The contents checked here, the gates a, b and c
  // with their nets and placement, were added by the reader.
  EdifBlock* latch = block("LD_1");
  ASSERT_TRUE(latch->isConvertible());
  for (const char* p : {"a", "b", "c"}) EXPECT_NE(latch->findPrimitive(String(p)), nullptr) << p;
  for (const char* p : {"G", "D", "Q"}) EXPECT_NE(latch->findPort(String(p)), nullptr) << p;
  // One RLOC for each of the three gates, and one ROUTE, whose target is the net of the port G.
  // The net is asked for through the port, so the test does not depend on its name.
  EXPECT_EQ(countRaw(latch, ConstraintType::RLOC), 3);
  EXPECT_EQ(countRaw(latch, ConstraintType::ROUTE), 1);
  EXPECT_EQ(countRaw(latch, ConstraintType::RTDEFER), 1);
  RawConstraint* route = latch->rawConstraints().findByType(ConstraintType(ConstraintType::ROUTE));
  EXPECT_EQ(*route->targetName(), latch->findPort(String("G"))->net()->name());
  // The target is the net B, which the record below shows as the output of the gate b.
  RawConstraint* defer =
      latch->rawConstraints().findByType(ConstraintType(ConstraintType::RTDEFER));
  EXPECT_EQ(*defer->targetName(), String("B"));
  // Q = (Q and G) or (not G and D): input 0 of b inverted.
  EXPECT_NE(blockText(latch).find("(PRIM AND b (I0_B G) (I1 D) (O B))"), std::string::npos)
      << blockText(latch);
  // A cell that now has contents needs a block file, so it must be in the list of blocks to write.
  // The top accordingly names it in an INSTANCE record and not as a primitive.
  PtrList written;
  design_->collectBlocks(written);
  EXPECT_TRUE(written.findNode(latch) != nullptr);
  std::string top = blockText(block("TOP"));
  EXPECT_NE(top.find("(INSTANCE LD_1 L1"), std::string::npos) << top;
}

// Only a port that no net joins is removed as unconnected: input ports that one net joins
// all stay on it, as the block file's reader takes them, in the top and in a sub-cell whose
// instance pins name them.
TEST_F(EdifTest, UnconnectedPortOfAConvertibleCellIsRemoved) {
  // Net A joins both inputs and both pins of the gate, and nothing joins B by itself. Taking B out
  // would leave the instance pin that `useSub` joins to it without a port.
  const std::string sub =
      "(cell SUB (view V (interface (port A (direction INPUT)) (port B (direction INPUT)) "
      "(port Y (direction OUTPUT))) (contents (instance G (viewRef V (cellRef NAND2 (libraryRef "
      "LIB)))) (net A (joined (portRef A) (portRef B) (portRef I0 (instanceRef G)) (portRef I1 "
      "(instanceRef G)))) (net Y (joined (portRef Y) (portRef O (instanceRef G)))))))\n";
  const std::string useSub =
      "(instance S (viewRef V (cellRef SUB (libraryRef DESIGN))))"
      "(net A (joined (portRef A) (portRef A (instanceRef S))))"
      "(net B (joined (portRef B) (portRef B (instanceRef S))))"
      "(net Y (joined (portRef Y) (portRef Y (instanceRef S))))";
  // `removed` lists the ports that must be reported and gone, in the order of the reports, and
  // `kept` those that must all be on one net. A case normally fills one of the two.
  const struct {
    const char* what;
    std::string cells;
    const char* cell;                  // whose ports are looked at
    std::vector<std::string> removed;  // reported and gone
    std::vector<std::string> kept;     // on one net
  } kCases[] = {
      {"a port no net joins", topCell(kBuffer, "(port SPARE (direction INPUT))"), "TOP",
       {"SPARE"}, {}},
      {"two input ports of the top that one net joins",
       topCell("(instance U1 (viewRef V (cellRef INV (libraryRef LIB))))"
               "(net A (joined (portRef A) (portRef SPARE) (portRef I (instanceRef U1))))"
               "(net Y (joined (portRef Y) (portRef O (instanceRef U1))))",
               "(port SPARE (direction INPUT))"),
       "TOP", {}, {"A", "SPARE"}},
      {"a sub-cell's two input ports that one net joins, the second also in a net of its own",
       std::string(sub).insert(sub.find("(net Y"),
                               "(net B2 (joined (portRef B) (portRef I1 (instanceRef G))))") +
           topCell(useSub, "(port B (direction INPUT))"),
       "SUB", {}, {"A", "B"}},
  };
  for (const auto& case_ : kCases) {
    SCOPED_TRACE(case_.what);
    clearReports();
    // The last case copies `sub` before it inserts net B2, as the original is const. B2 shares the
    // port B with net A, so the two become one net and the ports A and B must still be on it.
    ASSERT_TRUE(import(netlist(case_.cells))) << reportLog();
    std::vector<std::string> removed;
    for (const std::string& text : reportTexts(49466)) removed.push_back(text);
    // Checked before the loop, which indexes both lists together and would run past the end of the
    // reports if there were fewer.
    ASSERT_EQ(removed.size(), case_.removed.size()) << reportLog();
    EdifBlock* cell = block(case_.cell);
    for (size_t i = 0; i < case_.removed.size(); ++i) {
      EXPECT_NE(removed[i].find("Removing unconnected Edif Port " + case_.removed[i]),
                std::string::npos)
          << removed[i];
      EXPECT_EQ(cell->findPort(String(case_.removed[i].c_str())), nullptr);
    }
    // The first kept port sets the net, and each later one is compared with it, so the test needs
    // no name for the net.
    Net* net = nullptr;
    for (const std::string& name : case_.kept) {
      Port* port = cell->findPort(String(name.c_str()));
      ASSERT_NE(port, nullptr) << name;
      ASSERT_NE(port->net(), nullptr) << name;
      if (net == nullptr) net = port->net();
      EXPECT_EQ(port->net(), net) << name;
    }
  }
}

TEST_F(EdifTest, PartPropertyOfACellSetsThePart) {
  // On a cell, the property is taken as the part of the design and can be asked for with
  // partName().
  ASSERT_TRUE(import(netlist(topCell(kBuffer, "", "(property PART (string \"8406\"))"))));
  String part;
  ASSERT_TRUE(design_->partName(part));
  EXPECT_EQ(part, String("8406"));

  // The same property in the DESIGN record goes another way: partName() gives nothing, and the
  // property stays as one PART constraint of the top block.
  ASSERT_TRUE(import(netlist(topCell(kBuffer), "TOP", "(property PART (string \"8406\"))")));
  EXPECT_FALSE(design_->partName(part));
  EXPECT_EQ(countRaw(block("TOP"), ConstraintType::PART), 1);
}

// A LOC text must name a pin of the package the written design opens with: the netlist's
// part, else the one the settings name. One that does not writes nothing; without a part
// known before the opening asks for one there is nothing to check against.
TEST_F(EdifTest, ALocThatNamesNoPinOfThePackageWritesNothing) {
  // The first row is written because P1 is a pin of the part. The second and third fail the same
  // check, once with the netlist's part and once with the settings'. In the fourth the part itself
  // is not in the part list, so no pin can be looked up. The last has no part from either place,
  // so the same odd pin name passes.
  const struct {
    const char* what;
    const char* pin;
    const char* property;   // the top cell's PART property, or none
    const char* fallback;   // the settings' part
    int refusal;            // 0: written
  } kCases[] = {
      {"a pin of the netlist's part", "P1", "8403TQ144-2", "", 0},
      {"no pin of the netlist's part", "ZZ999", "8403TQ144-2", "", 49493},
      {"no pin of the settings' part", "ZZ999", nullptr, "8403TQ144-2", 49493},
      {"a part of the netlist's that the part list lacks", "P1", "8403XX1", "", 49424},
      {"no part known before the opening", "ZZ999", nullptr, "", 0},
  };
  for (const auto& case_ : kCases) {
    SCOPED_TRACE(case_.what);
    std::filesystem::remove_all(directory_);
    std::filesystem::create_directories(directory_);
    clearReports();
    const std::string part = case_.property == nullptr
                                 ? ""
                                 : "(property PART (string \"" + std::string(case_.property) +
                                       "\"))";
    ASSERT_TRUE(import(netlist(topCell(
        "(instance P (viewRef V (cellRef IPAD (libraryRef LIB))) (property LOC (string \"" +
            std::string(case_.pin) +
            "\")))(instance U1 (viewRef V (cellRef INV (libraryRef LIB))))"
            "(net A (joined (portRef A) (portRef PAD (instanceRef P)) (portRef I (instanceRef "
            "U1))))(net Y (joined (portRef Y) (portRef O (instanceRef U1))))",
        "", part))));
    // The fallback is set between reading and writing: the import itself succeeds in each case,
    // and the pin is not checked until the design is to be written.
    design_->setFallbackPart(String(case_.fallback));
    int status = 0;
    bool written = writeImportedDesign(design_.get(), status);
    EXPECT_EQ(written, case_.refusal == 0) << reportLog();
    // The design file must exist exactly when the write says it succeeded, so a refusal that came
    // after the file was written would fail here.
    EXPECT_EQ(std::filesystem::exists(directory_ + "/t.des"), written);
    if (case_.refusal == 49493)
      EXPECT_EQ(reportTexts(49493),
                std::vector<std::string>{std::string("Package File: Edif Block TOP: Unrecognised "
                                                     "pin constraint ZZ999 attached to P")});
    else if (case_.refusal != 0)
      EXPECT_TRUE(sawReport(case_.refusal)) << reportLog();
    else
      EXPECT_FALSE(sawReport(49493));
  }
}

TEST_F(EdifTest, DesignPropertyReportsNameTheDesign) {
  // The property belongs to the DESIGN record and its value is no boolean. The report has to name
  // the design, with its name as t, because no block or port is at fault. The import still
  // succeeds.
  EXPECT_TRUE(import(netlist(topCell(kBuffer), "TOP", "(property FAST (string \"x\"))")));
  ASSERT_TRUE(sawReport(49242));
  EXPECT_NE(reportText(49242).find("Edif Design t"), std::string::npos) << reportText(49242);
}

// ---- names mapped for block files -------------------------------------------------------------------

TEST_F(EdifTest, NamesABlockFileCannotCarryAreMappedApart) {
  // The two instance names differ in one character that a block file cannot hold, and mapping it
  // could make them equal. The nets add a leading digit, a hyphen, and the pair clk and CLK, which
  // meet once upper-cased.
  std::string contents =
      "(instance (rename u_1 \"u.1\") (viewRef V (cellRef INV (libraryRef LIB))))"
      "(instance (rename u_2 \"u 1\") (viewRef V (cellRef INV (libraryRef LIB))))"
      "(net A (joined (portRef A) (portRef I (instanceRef u_1)) (portRef I (instanceRef u_2))))"
      "(net (rename n1 \"1x\") (joined (portRef O (instanceRef u_1)) (portRef Y)))"
      "(net (rename n2 \"a-b\") (joined (portRef O (instanceRef u_2))))"
      "(net clk (joined (portRef CLK)))"
      "(net CLK (joined (portRef CLK2)))";
  ASSERT_TRUE(import(netlist(
      topCell(contents, "(port CLK (direction INPUT)) (port CLK2 (direction INPUT))"))));
  EXPECT_TRUE(sawReport(49990));
  EdifBlock* top = block("TOP");
  std::vector<std::string> names;
  TypedListIterator<Net> nets = top->netIterator();
  for (Net* n = nets.first(); n != nullptr; n = nets.next()) {
    EXPECT_TRUE(isFileSafeName(n->name())) << n->name().c_str();
    names.push_back(n->name().c_str());
  }
  // Equal names lie side by side after sorting, so adjacent_find sees any pair that the mapping
  // let meet. The count of five is then A, the two renamed nets and the two clocks.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << "no two nets merge";
  EXPECT_EQ(names.size(), 5u);
  TypedListIterator<Instance> instances = top->instanceIterator();
  // The iterator gives the instances in the order they were read, so these are u_1 and u_2. They
  // are taken this way because the names they now have are the mapping's choice.
  Instance* first = instances.first();
  Instance* second = instances.next();
  EXPECT_TRUE(isFileSafeName(first->name()));
  EXPECT_NE(first->name(), second->name());

  // The block file reads back with the same nets and objects.
  std::string text = blockText(top);
  // Reading the text back tests what the mapping is for. Had two nets or instances been written
  // under one name, the copy would have fewer nets or fail to read.
  Block copy;
  EXPECT_EQ(readBlock(copy, text), 0) << text;
  int count = 0;
  TypedListIterator<Net> copied = copy.netIterator();
  for (Net* n = copied.first(); n != nullptr; n = copied.next()) ++count;
  EXPECT_EQ(count, 5);
  EXPECT_NE(copy.findPrimitive(first->name()), nullptr);
  EXPECT_NE(copy.findPrimitive(second->name()), nullptr);
}

TEST_F(EdifTest, MappedPortNamesFollowIntoParentsAndFilesStayInTheDirectory) {
  // The cell's name is a path that climbs out of the directory, and its port name has a dot in it.
  // Both need mapping, and TOP refers to both by their identifiers, sub and p1.
  std::string cells =
      "(cell (rename sub \"../sub\") (view V (interface (port (rename p1 \"in.0\") (direction "
      "INPUT)) (port O (direction OUTPUT))) (contents "
      "(instance U1 (viewRef V (cellRef INV (libraryRef LIB))))"
      "(net I (joined (portRef p1) (portRef I (instanceRef U1))))"
      "(net O (joined (portRef O) (portRef O (instanceRef U1)))))))" +
      topCell("(instance S (viewRef V (cellRef sub (libraryRef DESIGN))))"
              "(net A (joined (portRef A) (portRef p1 (instanceRef S))))"
              "(net Y (joined (portRef Y) (portRef O (instanceRef S))))");
  ASSERT_TRUE(import(netlist(cells)));
  Instance* s = block("TOP")->findInstance(String("S"));
  ASSERT_NE(s->block(), nullptr);
  String mapped = s->block()->name();
  EXPECT_TRUE(isFileSafeName(mapped)) << mapped.c_str();
  // The instance has to carry the mapped name as well as the block, since its record in the
  // parent's file is what leads to the sub-cell's file.
  EXPECT_EQ(s->blockName(), mapped);
  std::string top = blockText(block("TOP"));
  // The parent names the pin by the port's mapped name, IN_0, made from in.0. With the old name
  // the pin would match no port of the sub-cell's block file.
  EXPECT_NE(top.find("(CONNECT IN_0 A)"), std::string::npos) << top;

  int status = 0;
  ASSERT_TRUE(writeImportedDesign(design_.get(), status));
  // A block file has the block's name in lower case, followed by .cfg. The file must be in the
  // design's directory, and none may have been written one level up, where the unmapped name would
  // lead.
  String lower = mapped;
  lower.toLower();
  EXPECT_TRUE(std::filesystem::exists(directory_ + "/" + lower.c_str() + ".cfg"));
  EXPECT_FALSE(std::filesystem::exists(directory_ + "/../sub.cfg"));
}

// Repeats of one identifier within a cell: each is reported once, for what it is. Instances
// that share a name cannot be told apart by the nets that name them, so the cell fails; nets
// are named nowhere else, so the repeats get names of their own.
TEST_F(EdifTest, ARepeatedIdentifierIsReportedOnce) {
  // The nets between the four inverters are named by `nets`.
  auto chain = [](bool sameInstances, std::vector<std::string> nets = {"n0", "n1", "n2"}) {
    auto u = [&](int i) { return sameInstances ? std::string("u0") : "u" + std::to_string(i); };
    auto n = [&](int i) { return nets[i]; };
    std::string contents;
    for (int i = 0; i < 4; ++i)
      contents += "(instance " + u(i) + " (viewRef V (cellRef INV (libraryRef LIB))))\n";
    contents += "(net A (joined (portRef A) (portRef I (instanceRef " + u(0) + "))))\n";
    for (int i = 0; i < 3; ++i)
      contents += "(net " + n(i) + " (joined (portRef O (instanceRef " + u(i) +
                  ")) (portRef I (instanceRef " + u(i + 1) + "))))\n";
    contents += "(net Y (joined (portRef Y) (portRef O (instanceRef " + u(3) + "))))";
    return netlist(topCell(contents));
  };

  std::string repeated = chain(true);
  // Searching from one character behind the first match finds the second declaration. Its line is
  // one more than the line breaks before it, which is the line the report must name.
  std::size_t second = repeated.find("(instance u0", repeated.find("(instance u0") + 1);
  std::string line =
      std::to_string(1 + std::count(repeated.begin(), repeated.begin() + second, '\n'));
  EXPECT_FALSE(import(repeated));
  std::vector<std::string> errors;
  for (const Report& r : reports())
    if (r.severity >= 3) errors.push_back(r.text);
  // There are three repeats of u0 and nets that can no longer tell the instances apart, yet one
  // error is all that is said.
  ASSERT_EQ(errors.size(), 1u);
  // The line of the second u0.
  EXPECT_NE(errors[0].find("Edif Block TOP: Line " + line +
                           ". Multiple definition of Edif Instance U0"),
            std::string::npos)
      << errors[0];

  // Nets: the names given to repeats are chosen apart from every name of the cell, so the
  // netlist's own n_2 keeps its name and is no repeat.
  const struct {
    std::vector<std::string> nets;
    std::vector<const char*> drivers;   // of N, N_2, N_3
  } kNets[] = {
      {{"n", "n", "n"}, {"U0", "U1", "U2"}},
      {{"n", "n", "n_2"}, {"U0", "U2", "U1"}},
  };
  for (const auto& case_ : kNets) {
    SCOPED_TRACE(case_.nets.back());
    clearReports();
    ASSERT_TRUE(import(chain(false, case_.nets)));
    std::vector<std::string> repeats = reportTexts(49234);
    ASSERT_EQ(repeats.size(), 1u);
    const std::string net = "Multiple definition of Edif Net N";
    // Compares the end of the report with the expected text. The min() keeps the start position
    // from going below zero if the report is shorter, so that this fails as a comparison and does
    // not throw.
    EXPECT_EQ(repeats[0].substr(repeats[0].size() - std::min(repeats[0].size(), net.size())), net)
        << repeats[0];
    for (const Report& r : reports()) EXPECT_LT(r.severity, 3) << r.text;
    EdifBlock* top = block("TOP");
    const char* names[] = {"N", "N_2", "N_3"};
    for (int i = 0; i < 3; ++i) {
      Net* net = top->findNet(String(names[i]));
      ASSERT_NE(net, nullptr) << names[i];
      ASSERT_NE(net->source(), nullptr) << names[i];
      // The name alone would not show which net is which. The instance that drives it does,
      // because each of the three nets has another inverter as its source.
      EXPECT_EQ(net->source()->connection()->instance()->name(), String(case_.drivers[i]))
          << names[i];
    }
    Block copy;
    EXPECT_EQ(readBlock(copy, blockText(top)), 0);
  }
}

// Two instances whose names meet once upper-cased are two, as their nets tell them apart:
// the second gets the next free name, and each reference finds the one it spells.
TEST_F(EdifTest, InstancesWhoseNamesMeetAreKeptApart) {
  // In the first row the names meet through renames and the references use the identifiers; in the
  // second the identifiers themselves differ in case alone. The rules for finding the right
  // instance must give the same result for both.
  const struct {
    const char* first;
    const char* second;
    const char* firstRef;
    const char* secondRef;
  } kCases[] = {
      {"(rename u_lo \"u1\")", "(rename u_hi \"U1\")", "u_lo", "u_hi"},
      {"u1", "U1", "u1", "U1"},
  };
  for (const auto& case_ : kCases) {
    SCOPED_TRACE(case_.second);
    // The first instance is an INV and the second an IBUF, so the cell shows which is which after
    // the renaming. The chain runs from A through the first to M and through the second to Y.
    std::string contents =
        std::string("(instance ") + case_.first + " (viewRef V (cellRef INV (libraryRef LIB))))" +
        "(instance " + case_.second + " (viewRef V (cellRef IBUF (libraryRef LIB))))" +
        "(net A (joined (portRef A) (portRef I (instanceRef " + case_.firstRef + "))))" +
        "(net M (joined (portRef O (instanceRef " + case_.firstRef + ")) (portRef I (instanceRef " +
        case_.secondRef + "))))" + "(net Y (joined (portRef Y) (portRef O (instanceRef " +
        case_.secondRef + "))))";
    clearReports();
    ASSERT_TRUE(import(netlist(topCell(contents))));
    for (const Report& r : reports()) EXPECT_LT(r.severity, 2) << r.text;
    EXPECT_TRUE(sawText("Edif Instance U1 is renamed U1_2")) << reportText(49990);
    EdifBlock* top = block("TOP");
    // Compares the objects, not their names: the instance that drives M must be the very one now
    // called U1, and the one that drives Y the one called U1_2.
    EXPECT_EQ(top->findNet(String("M"))->source()->connection()->instance(),
              top->findInstance(String("U1")));
    EXPECT_EQ(top->findInstance(String("U1"))->blockName(), String("INV"));
    EXPECT_EQ(top->findNet(String("Y"))->source()->connection()->instance(),
              top->findInstance(String("U1_2")));
    EXPECT_EQ(top->findInstance(String("U1_2"))->blockName(), String("IBUF"));
    Block copy;
    EXPECT_EQ(readBlock(copy, blockText(top)), 0);
  }
}

// ---- references to cells ------------------------------------------------------------------------

// An instance is bound to the cell its reference spells exactly, else to the one that
// matches it ignoring case; of a cell defined twice, to the first. The design file lists the
// block under the name it is given, and the top's block file names it so.
TEST_F(EdifTest, AnInstanceIsBoundToTheCellItNames) {
  // The two cells have the same ports and differ in the gate inside, AND2B1 or NAND2. The gate
  // thus tells which cell an instance was bound to, whatever the cells are called after the
  // mapping.
  const std::string renamed =
      gateCell("(rename c_and \"sub\")", "AND2B1") + gateCell("(rename c_or \"SUB\")", "NAND2");
  const std::string plain = gateCell("sub", "AND2B1") + gateCell("SUB", "NAND2");
  const struct {
    const char* what;
    std::string cells;
    const char* reference;
    const char* gate;
  } kCases[] = {
      {"renamed to names that meet", renamed, "c_or", "NAND2"},
      {"renamed to names that meet, the first", renamed, "c_and", "AND2B1"},
      {"plain names apart in case", plain, "SUB", "NAND2"},
      {"plain names apart in case, the first", plain, "sub", "AND2B1"},
      {"a reference in another case", gateCell("sub", "NAND2"), "SUB", "NAND2"},
      {"a cell defined twice", gateCell("sub", "NAND2") + gateCell("sub", "AND2B1"), "sub",
       "NAND2"},
  };
  for (const auto& case_ : kCases) {
    SCOPED_TRACE(case_.what);
    std::filesystem::remove_all(directory_);
    std::filesystem::create_directories(directory_);
    clearReports();
    ASSERT_TRUE(import(netlist(
        case_.cells + topCell(std::string("(instance S (viewRef V (cellRef ") + case_.reference +
                                  " (libraryRef DESIGN))))"
                                  "(net A (joined (portRef A) (portRef A (instanceRef S))))"
                                  "(net B (joined (portRef B) (portRef B (instanceRef S))))"
                                  "(net Y (joined (portRef Y) (portRef Y (instanceRef S))))",
                              "(port B (direction INPUT))"))));
    // The row is recognised by its text, so the two must be changed together. It is the one row in
    // which a repeat is to be reported; cells that differ in case are not repeats.
    bool twice = std::string(case_.what) == "a cell defined twice";
    std::vector<std::string> repeats = reportTexts(49234);
    ASSERT_EQ(repeats.size(), twice ? 1u : 0u);
    if (twice) {
      EXPECT_NE(repeats[0].find("Multiple definition of Edif Block SUB"), std::string::npos)
          << repeats[0];
    }
    Instance* s = block("TOP")->findInstance(String("S"));
    ASSERT_NE(s->block(), nullptr);
    // Which of the two cells is renamed is left open here. What is required is that the instance,
    // its block, the design file and the top's block file agree on one name.
    EXPECT_EQ(s->blockName(), s->block()->name());
    Instance* g = s->block()->findInstance(String("G"));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->blockName(), String(case_.gate));

    int status = 0;
    ASSERT_TRUE(writeImportedDesign(design_.get(), status));
    std::string name = s->block()->name().c_str();
    EXPECT_NE(fileText(directory_ + "/t.des").find("(BLOCK " + name + ")"), std::string::npos)
        << fileText(directory_ + "/t.des");
    EXPECT_NE(fileText(directory_ + "/top.cfg").find("(INSTANCE " + name + " S"),
              std::string::npos)
        << fileText(directory_ + "/top.cfg");
  }
}

// A cell reference that names a library binds only to a cell of that library: a library
// not declared before it, or one that holds no such cell (none yet, or only others), fails
// the import with one ERROR that names the library, whatever the other libraries hold.
TEST_F(EdifTest, AReferenceFindsItsCellOnlyInTheLibraryItNames) {
  // The sub-cell serves as the other cell in the library DESIGN: with it, the library is not empty
  // and still lacks INV.
  const std::string sub = gateCell("sub", "NAND2");
  auto uses = [](const std::string& cellRef) {
    return topCell("(instance U1 (viewRef V (cellRef " + cellRef + ")))"
                   "(net A (joined (portRef A) (portRef I (instanceRef U1))))"
                   "(net Y (joined (portRef Y) (portRef O (instanceRef U1))))");
  };
  // The netlist with its first `from` made `to`.
  auto with = [](std::string text, const std::string& from, const std::string& to) {
    // The text to be replaced must be there: with no match, find() gives npos and replace()
    // throws. For the top's reference this counts on the exact spacing that netlist() writes.
    return text.replace(text.find(from), from.size(), to);
  };
  const std::string inTop = "Edif Block TOP: Cannot load Edif Instance U1 of ";
  // LIB holds an INV in each of the instance cases, so a reader that fell back on other libraries
  // would import them. In the second row LATER holds one as well, but is put in just before the
  // DESIGN record, behind the reference.
  const struct {
    const char* what;
    std::string text;
    std::string error;   // the one ERROR
  } kCases[] = {
      {"a library not declared", netlist(uses("INV (libraryRef NOLIB)")),
       inTop + "INV in Edif Library NOLIB"},
      {"a library declared later, that holds it",
       with(netlist(uses("INV (libraryRef LATER)")), "\n  (design ",
            "(library LATER (cell INV (view V (interface (port I (direction INPUT)) (port O "
            "(direction OUTPUT))))))\n  (design "),
       inTop + "INV in Edif Library LATER"},
      {"the reference's own library, holding no cell yet", netlist(uses("INV (libraryRef DESIGN)")),
       inTop + "INV in Edif Library DESIGN"},
      {"a library holding other cells", netlist(sub + uses("INV (libraryRef DESIGN)")),
       inTop + "INV in Edif Library DESIGN"},
      {"the top in a library not declared",
       with(netlist(topCell(kBuffer)), "(cellRef TOP (libraryRef DESIGN))",
            "(cellRef TOP (libraryRef NOLIB))"),
       "Cannot find top level block TOP in Edif Library NOLIB"},
      {"the top in a library without it",
       with(netlist(topCell(kBuffer)), "(cellRef TOP (libraryRef DESIGN))",
            "(cellRef TOP (libraryRef LIB))"),
       "Cannot find top level block TOP in Edif Library LIB"},
  };
  for (const auto& case_ : kCases) {
    SCOPED_TRACE(case_.what);
    clearReports();
    EXPECT_FALSE(import(case_.text));
    std::vector<std::string> errors;
    for (const Report& r : reports())
      if (r.severity >= 3) errors.push_back(r.text);
    // One error is all that may come. The failed instance must not bring further ones from the
    // nets that name its pins or from the top cell that holds it.
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    EXPECT_NE(errors[0].find(case_.error), std::string::npos) << errors[0];
  }
}

// A reference bound to a cell that matches it only ignoring case, while a cell spelt as it is
// comes later in the file: the netlist may mean either, so the import fails rather than
// keep one silently.
TEST_F(EdifTest, ACellSpeltAsAnEarlierLooseReferenceFailsTheImport) {
  // The reference is spelt sub. When `mid` is read there is just SUB, which matches it ignoring
  // case, and the cell sub comes after that.
  const std::string uses = "(instance S (viewRef V (cellRef sub (libraryRef DESIGN))))"
                           "(net A (joined (portRef A) (portRef A (instanceRef S))))"
                           "(net B (joined (portRef B) (portRef B (instanceRef S))))"
                           "(net Y (joined (portRef Y) (portRef Y (instanceRef S))))";
  const std::string mid =
      "(cell mid (view V (interface (port A (direction INPUT)) (port B (direction INPUT)) "
      "(port Y (direction OUTPUT))) (contents " + uses + ")))\n";
  EXPECT_FALSE(import(netlist(gateCell("SUB", "NAND2") + mid + gateCell("sub", "AND2B1") +
                              topCell(std::string("(instance M (viewRef V (cellRef mid "
                                                  "(libraryRef DESIGN))))") +
                                          "(net A (joined (portRef A) (portRef A (instanceRef M))))"
                                          "(net B (joined (portRef B) (portRef B (instanceRef M))))"
                                          "(net Y (joined (portRef Y) (portRef Y (instanceRef M))))",
                                      "(port B (direction INPUT))"))));
  std::vector<std::string> repeats = reportTexts(49234);
  ASSERT_EQ(repeats.size(), 1u);
  EXPECT_NE(repeats[0].find("Line 20. Multiple definition of Edif Block SUB"), std::string::npos)
      << repeats[0];
  // Severity 3 is what makes this a failure. The same report has severity 2 where a repeat does no
  // harm, as with a port declared twice.
  for (const Report& r : reports()) {
    if (r.id == 49234) {
      EXPECT_EQ(r.severity, 3);
    }
  }
}

// A reference that matches two cells only ignoring case could mean either: refused as the
// reference followed by a cell spelt as it is, one report on the second cell.
TEST_F(EdifTest, AReferenceMatchingTwoCellsOnlyIgnoringCaseFailsTheImport) {
  // The reference is Sub, which neither sub nor SUB matches exactly. With one of the two spelt as
  // the reference, that cell would be taken.
  std::string text = netlist(
      gateCell("sub", "AND2B1") + gateCell("SUB", "NAND2") +
      topCell("(instance S (viewRef V (cellRef Sub (libraryRef DESIGN))))"
              "(net A (joined (portRef A) (portRef A (instanceRef S))))"
              "(net B (joined (portRef B) (portRef B (instanceRef S))))"
              "(net Y (joined (portRef Y) (portRef Y (instanceRef S))))",
              "(port B (direction INPUT))"));
  std::size_t second = text.find("(cell SUB");
  std::string line = std::to_string(1 + std::count(text.begin(), text.begin() + second, '\n'));
  EXPECT_FALSE(import(text));
  std::vector<std::string> errors;
  for (const Report& r : reports())
    if (r.severity >= 3) errors.push_back(r.text);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("Line " + line + ". Multiple definition of Edif Block SUB"),
            std::string::npos)
      << errors[0];
}

// A design cell with contents of its own is a block of its own whatever its name, one spelt
// exactly as a library cell of another library too: its instances are bound to it, its name
// is kept apart from the library cell's, its block file holds its contents, and nothing the
// library cell of that name is made into (a latch's gates, a global buffer, a pad) touches
// it. The library cell beside it stays the library's.
TEST_F(EdifTest, ADesignCellSpeltAsALibraryCellIsABlockOfItsOwn) {
  // The cells INV, BUFGP, LD_1, IBUF and IPAD each get special treatment when they come from a
  // library: an inverter's record, a global line, a latch's gates, a pad. The rows give a design
  // cell each of these names, in the same case and in others. Each of them is to be renamed with
  // _2.
  const struct {
    const char* identifier;   // of the design cell
    const char* libraryRef;   // of the reference to it
    const char* renamed;
  } kCases[] = {
      {"inv", " (libraryRef DESIGN)", "INV_2"},
      {"INV", " (libraryRef DESIGN)", "INV_2"},
      // Without a library, the reference means a cell of its own cell's library.
      {"INV", "", "INV_2"},
      {"bufgp", " (libraryRef DESIGN)", "BUFGP_2"},
      {"ld_1", " (libraryRef DESIGN)", "LD_1_2"},
      {"Ibuf", "", "IBUF_2"},
      {"ipad", " (libraryRef DESIGN)", "IPAD_2"},
  };
  for (const auto& case_ : kCases) {
    SCOPED_TRACE(std::string(case_.identifier) + case_.libraryRef);
    std::filesystem::remove_all(directory_);
    std::filesystem::create_directories(directory_);
    clearReports();
    // Y = not (A nand B), through the design cell S and the library's inverter U.
    ASSERT_TRUE(import(netlist(
        gateCell(case_.identifier, "NAND2") +
        topCell(std::string("(instance S (viewRef V (cellRef ") + case_.identifier +
                    case_.libraryRef + ")))"
                    "(instance U (viewRef V (cellRef INV (libraryRef LIB))))"
                    "(net A (joined (portRef A) (portRef A (instanceRef S))))"
                    "(net B (joined (portRef B) (portRef B (instanceRef S))))"
                    "(net M (joined (portRef Y (instanceRef S)) (portRef I (instanceRef U))))"
                    "(net Y (joined (portRef Y) (portRef O (instanceRef U))))",
                "(port B (direction INPUT))"))));
    for (const Report& r : reports()) EXPECT_LT(r.severity, 2) << r.text;
    // The design cell is the one that gives way, so that the records of the library cell keep the
    // name that the rest of the program knows.
    EXPECT_TRUE(sawText(std::string("is renamed ") + case_.renamed)) << reportText(49990);
    EXPECT_FALSE(sawReport(49471)) << "a global line allocated";
    EdifBlock* top = block("TOP");
    Instance* s = top->findInstance(String("S"));
    Instance* u = top->findInstance(String("U"));
    ASSERT_NE(s->block(), nullptr);
    ASSERT_NE(u->block(), nullptr);
    // hasOwnContents() tells the two apart: true for the cell read with contents from the netlist,
    // false for the library's INV.
    auto* cell = static_cast<EdifBlock*>(s->block());
    EXPECT_TRUE(cell->hasOwnContents());
    EXPECT_EQ(cell->name(), String(case_.renamed));
    EXPECT_EQ(s->blockName(), String(case_.renamed));
    EXPECT_FALSE(static_cast<EdifBlock*>(u->block())->hasOwnContents());
    EXPECT_EQ(u->blockName(), String("INV"));
    // The latch's completion adds RLOC records to its cell, and a global buffer leaves a signal.
    // None of either shows that the design cell was not taken for the library cell whose name it
    // shares.
    EXPECT_EQ(countRaw(cell, ConstraintType::RLOC), 0);
    EXPECT_EQ(countRaw(top, ConstraintType::GLOBAL), 0);

    int status = 0;
    ASSERT_TRUE(writeImportedDesign(design_.get(), status));
    // The sub-cell's file must hold the NAND2 that the netlist put in it. The top's file must name
    // the sub-cell in an INSTANCE record and write the inverter as a primitive; the two would be
    // mixed up if the names met.
    std::string own = fileText(directory_ + "/" + cell->fileName().c_str());
    EXPECT_NE(own.find("(ETYPE NAND2)"), std::string::npos) << own;
    std::string topFile = fileText(directory_ + "/top.cfg");
    EXPECT_NE(topFile.find(std::string("(INSTANCE ") + case_.renamed + " S"), std::string::npos)
        << topFile;
    EXPECT_NE(topFile.find("(PRIM BUF U (I M) (O_B Y) (ETYPE INV))"), std::string::npos) << topFile;
    Design design;
    design.setName(String("t"));
    design.setDirectory(String(directory_));
    ASSERT_TRUE(readDesignFile(&design));
    EXPECT_NE(design.findBlock(String(case_.renamed)), nullptr);
  }
}

// Ports whose names meet once upper-cased are two, at a sub-cell and at the top: the second
// takes the next free name, and every PORTREF finds the port it spells. A port declared
// twice is a repeat, reported as a warning; its first declaration stays.
TEST_F(EdifTest, PortsWhoseNamesMeetAreKeptApart) {
  // y = a and not A... as AND2B1 (I0 inverted), Y = a nand A.
  const std::string sub =
      "(cell sub (view V (interface (port a (direction INPUT)) (port A (direction INPUT))"
      " (port y (direction OUTPUT)) (port Y (direction OUTPUT)))"
      " (contents (instance G1 (viewRef V (cellRef AND2B1 (libraryRef LIB))))"
      " (instance G2 (viewRef V (cellRef NAND2 (libraryRef LIB))))"
      " (net a (joined (portRef a) (portRef I0 (instanceRef G1)) (portRef I0 (instanceRef G2))))"
      " (net A (joined (portRef A) (portRef I1 (instanceRef G1)) (portRef I1 (instanceRef G2))))"
      " (net y (joined (portRef y) (portRef O (instanceRef G1))))"
      " (net Y (joined (portRef Y) (portRef O (instanceRef G2)))))))\n";
  // The top has the same four ports as the sub-cell and joins each to the pin spelt the same, so a
  // port and its pin get the same name on both sides if both are mapped alike.
  const std::string top =
      "(cell top (view V (interface (port a (direction INPUT)) (port A (direction INPUT))"
      " (port y (direction OUTPUT)) (port Y (direction OUTPUT)))"
      " (contents (instance S (viewRef V (cellRef sub (libraryRef DESIGN))))"
      " (net a (joined (portRef a) (portRef a (instanceRef S))))"
      " (net A (joined (portRef A) (portRef A (instanceRef S))))"
      " (net y (joined (portRef y) (portRef y (instanceRef S))))"
      " (net Y (joined (portRef Y) (portRef Y (instanceRef S)))))))";
  ASSERT_TRUE(import(netlist(sub + top, "top")));
  for (const Report& r : reports()) EXPECT_LT(r.severity, 2) << r.text;
  for (const char* block : {"SUB", "TOP"}) {
    SCOPED_TRACE(block);
    EXPECT_TRUE(sawText(std::string("Edif Block ") + block + ": Edif Port A is renamed A_2"))
        << reportText(49990);
    EXPECT_TRUE(sawText(std::string("Edif Block ") + block + ": Edif Port Y is renamed Y_2"))
        << reportText(49990);
  }
  EdifBlock* cell = block("SUB");
  // Follows a port to its net, to the pin that drives the net and to that pin's instance. It works
  // for ports driven by a gate; for an input port the source is the port itself and there is no
  // connection to follow.
  auto sourceOf = [](Block* b, const char* port) {
    return b->findPort(String(port))->net()->source()->connection()->instance()->name();
  };
  // The port y is declared first and so becomes Y, driven by G1. The port Y becomes Y_2, driven by
  // G2. If a PORTREF went by the upper-cased name, both nets would have gone to one port.
  EXPECT_EQ(sourceOf(cell, "Y"), String("G1"));
  EXPECT_EQ(sourceOf(cell, "Y_2"), String("G2"));
  EdifBlock* t = block("TOP");
  // Each top port's net reaches the pin of S of the port it spells.
  for (const char* name : {"A", "A_2", "Y", "Y_2"}) {
    SCOPED_TRACE(name);
    Net* net = t->findPort(String(name))->net();
    ASSERT_NE(net, nullptr);
    // The connection is looked up on S by the mapped name and must be on the top's net and point
    // at the sub-cell's port of that name. This ties all three together: net, pin and port.
    InstanceConnection* pin = t->findInstance(String("S"))->findConnection(String(name));
    ASSERT_NE(pin, nullptr);
    EXPECT_EQ(pin->net(), net);
    EXPECT_EQ(pin->port(), cell->findPort(String(name)));
  }
  std::string text = blockText(t);
  std::size_t records = 0;
  // Counts the port records in the text of the top's block. There must be four, one for each port,
  // so neither pair has been merged or written twice.
  for (std::size_t at = text.find("(PORT "); at != std::string::npos;
       at = text.find("(PORT ", at + 1))
    ++records;
  EXPECT_EQ(records, 4u) << text;

  // The same identifier twice: a repeat.
  clearReports();
  ASSERT_TRUE(import(netlist(topCell(kBuffer, "(port A (direction INPUT))"))));
  std::vector<std::string> repeats = reportTexts(49234);
  ASSERT_EQ(repeats.size(), 1u);
  EXPECT_NE(repeats[0].find("Multiple definition of Edif Port A"), std::string::npos)
      << repeats[0];
  for (const Report& r : reports()) {
    if (r.id == 49234) {
      // A harmless repeat is a warning, severity 2, and the import succeeds. No port is given
      // another name, as the missing report below shows.
      EXPECT_EQ(r.severity, 2);
    }
  }
  EXPECT_FALSE(sawReport(49990));
}

// A top cell defined twice: the first definition is the design's top.
TEST_F(EdifTest, TheFirstOfTwoTopCellsIsTheTop) {
  // The second TOP has three inverters where the first has one, so the instance U2 tells which
  // definition was kept.
  std::string chain =
      "(instance U1 (viewRef V (cellRef INV (libraryRef LIB))))"
      "(instance U2 (viewRef V (cellRef INV (libraryRef LIB))))"
      "(instance U3 (viewRef V (cellRef INV (libraryRef LIB))))"
      "(net A (joined (portRef A) (portRef I (instanceRef U1))))"
      "(net M1 (joined (portRef O (instanceRef U1)) (portRef I (instanceRef U2))))"
      "(net M2 (joined (portRef O (instanceRef U2)) (portRef I (instanceRef U3))))"
      "(net Y (joined (portRef Y) (portRef O (instanceRef U3))))";
  ASSERT_TRUE(import(netlist(topCell(kBuffer) + "\n" + topCell(chain))));
  std::vector<std::string> repeats = reportTexts(49234);
  ASSERT_EQ(repeats.size(), 1u);
  EXPECT_NE(repeats[0].find("Multiple definition of Edif Block TOP"), std::string::npos)
      << repeats[0];
  EXPECT_EQ(design_->topBlockName(), String("TOP"));
  EdifBlock* top = block("TOP");
  EXPECT_NE(top->findInstance(String("U1")), nullptr);
  // U1 is in both definitions and proves little by itself; U2 exists in the second alone, so its
  // absence shows that the contents of the two were not mixed.
  EXPECT_EQ(top->findInstance(String("U2")), nullptr);
}

TEST_F(EdifTest, DistinctFileNamesCountOnPerName) {
  // The set holds names in use, and take() says whether the name was still free.
  // distinctFileName() both maps a name to one that a file can hold and adds what it gives to the
  // set, so a later call sees it.
  DistinctNames taken;
  for (const char* name : {"N", "N_3", "M"}) EXPECT_TRUE(taken.take(name));
  std::vector<std::string> given;
  for (const char* name : {"N", "N", "N", "a-b", "A_B", "1x", "M"})
    given.push_back(distinctFileName(String(name), taken).c_str());
  // The first N is taken already and becomes N_2. The next would be N_3, which is taken, so it
  // becomes N_4, and the third N_5. The name a-b is mapped to A_B, which is free, so the A_B
  // behind it has to become A_B_2. A leading digit gets an N in front, and M becomes M_2.
  EXPECT_EQ(given, (std::vector<std::string>{"N_2", "N_4", "N_5", "A_B", "A_B_2", "N1X", "M_2"}));
}

// A sub-cell that takes the top cell's name, by a RENAME or by the case of its name: the
// top cell is the one the DESIGN record names, it keeps its contents and its name, and the
// sub-cell is the one given another.
TEST_F(EdifTest, TheTopCellIsNamedByTheNameItIsGiven) {
  // The sub-cell comes first in the file, so a rule of first come, first served would give it the
  // name TINY. U2 is in the top alone, which makes the top's contents recognisable after the files
  // have been read back.
  auto cells = [](const std::string& subName, const std::string& subRef) {
    return "(cell " + subName +
           " (view V (interface (port I (direction INPUT)) (port O (direction OUTPUT)))"
           " (contents (instance U1 (viewRef V (cellRef INV (libraryRef LIB))))"
           " (net I (joined (portRef I) (portRef I (instanceRef U1))))"
           " (net O (joined (portRef O) (portRef O (instanceRef U1)))))))\n"
           "(cell tiny (view V (interface (port A (direction INPUT)) (port Y (direction OUTPUT)))"
           " (contents (instance S (viewRef V (cellRef " + subRef + " (libraryRef DESIGN))))"
           " (instance U2 (viewRef V (cellRef INV (libraryRef LIB))))"
           " (net A (joined (portRef A) (portRef I (instanceRef S))))"
           " (net M (joined (portRef O (instanceRef S)) (portRef I (instanceRef U2))))"
           " (net Y (joined (portRef Y) (portRef O (instanceRef U2)))))))";
  };
  const struct {
    const char* what;
    std::string text;
  } kNetlists[] = {
      {"a sub-cell renamed TINY", netlist(cells("(rename tiny_1 \"TINY\")", "tiny_1"), "tiny")},
      {"cells TINY and tiny", netlist(cells("TINY", "TINY"), "tiny")},
  };
  for (const auto& case_ : kNetlists) {
    SCOPED_TRACE(case_.what);
    std::filesystem::remove_all(directory_);
    std::filesystem::create_directories(directory_);
    std::ofstream(directory_ + "/t.edn") << case_.text;
    clearReports();
    ASSERT_TRUE(importEdifNetlist(String(directory_), String("t")));
    EXPECT_TRUE(sawText("Edif Block TINY is renamed TINY_2")) << reportText(49990);
    EXPECT_NE(fileText(directory_ + "/t.des").find("(TOPBLOCK TINY)"), std::string::npos)
        << fileText(directory_ + "/t.des");

    Design design;
    design.setName(String("t"));
    design.setDirectory(String(directory_));
    ASSERT_TRUE(readDesignFile(&design));
    EXPECT_EQ(design.topBlockName(), String("TINY"));
    ASSERT_NE(design.topBlock(), nullptr);
    Block top;
    // The file is found as the program would find it: through the design file, its top block and
    // that block's file name. Nothing here assumes what the file is called.
    ASSERT_EQ(readBlock(top, fileText(directory_ + "/" + design.topBlock()->fileName().c_str()),
                        &design),
              0);
    Instance* s = top.findInstance(String("S"));
    ASSERT_NE(s, nullptr);
    // The renaming must have reached the record of S, otherwise the top would name itself as the
    // block of its own instance.
    EXPECT_EQ(s->blockName(), String("TINY_2"));
    EXPECT_NE(top.findPrimitive(String("U2")), nullptr);
  }
}

// A top cell spelt as a library cell keeps its name, as every top does: the library cell of
// that name writes no block file (a latch's, which does, is given another name), and a design
// cell spelt so too is given another. The design file names the top by its own name, and the
// block file of that name holds the top's contents, so a script finds the top by its name.
TEST_F(EdifTest, ATopSpeltAsALibraryCellKeepsItsName) {
  // The design cell is spelt Inv, a third spelling beside the top's inv and the library's INV. All
  // three meet once upper-cased.
  const std::string sub = gateCell("Inv", "NAND2");
  const std::string usesSub = "(instance S (viewRef V (cellRef Inv (libraryRef DESIGN))))"
                              "(instance U1 (viewRef V (cellRef INV (libraryRef LIB))))"
                              "(net A (joined (portRef A) (portRef A (instanceRef S)) (portRef B "
                              "(instanceRef S))))"
                              "(net M (joined (portRef Y (instanceRef S)) (portRef I (instanceRef "
                              "U1))))(net Y (joined (portRef Y) (portRef O (instanceRef U1))))";
  // In the first three rows nothing is renamed: the library's INV is written as a primitive and
  // needs no block file, so the name is free for the top. The latch does get a block file, so LD_1
  // gives way to the top, even though the top holds no instance of it. In the last row it is the
  // design cell Inv that gives way.
  const struct {
    const char* top;
    std::string cells;     // before the top
    std::string contents;  // of the top
    const char* renamed;   // the one name given, or none
    const char* record;    // that the top's block file holds
  } kCases[] = {
      {"inv", "", kBuffer, nullptr, "(PRIM BUF U1 (I A) (O_B Y) (ETYPE INV))"},
      {"INV", "", kBuffer, nullptr, "(PRIM BUF U1 (I A) (O_B Y) (ETYPE INV))"},
      {"nand2", "", kBuffer, nullptr, "(PRIM BUF U1 (I A) (O_B Y) (ETYPE INV))"},
      {"ld_1", "", kBuffer, "Edif Block LD_1 is renamed LD_1_2", "(PRIM BUF U1"},
      {"inv", sub, usesSub, "Edif Block INV is renamed INV_2", "(INSTANCE INV_2 S"},
  };
  for (const auto& case_ : kCases) {
    std::string top = case_.top;
    SCOPED_TRACE(top + (case_.cells.empty() ? "" : " beside a design cell Inv"));
    std::filesystem::remove_all(directory_);
    std::filesystem::create_directories(directory_);
    std::string cell = topCell(case_.contents);
    // The ten characters are "(cell TOP ", including the blank behind the name, so that the new
    // name takes the place of TOP and nothing else in the cell changes.
    cell.replace(cell.find("(cell TOP "), 10, "(cell " + top + " ");
    std::ofstream(directory_ + "/t.edn") << netlist(case_.cells + cell, top);
    clearReports();
    ASSERT_TRUE(importEdifNetlist(String(directory_), String("t")));
    for (const Report& r : reports()) EXPECT_LT(r.severity, 2) << r.text;
    std::vector<std::string> renamed = reportTexts(49990);
    // Checked before renamed[0] is used, and in both directions: where no renaming is expected,
    // there must be no such report at all.
    ASSERT_EQ(renamed.size(), case_.renamed ? 1u : 0u) << ::testing::PrintToString(renamed);
    if (case_.renamed) {
      EXPECT_NE(renamed[0].find(case_.renamed), std::string::npos) << renamed[0];
    }

    String name(top.c_str());
    name.toUpper();
    Design design;
    design.setName(String("t"));
    design.setDirectory(String(directory_));
    ASSERT_TRUE(readDesignFile(&design));
    EXPECT_EQ(design.topBlockName(), name);
    ASSERT_NE(design.topBlock(), nullptr);
    const std::string file = fileText(directory_ + "/" + design.topBlock()->fileName().c_str());
    EXPECT_NE(file.find(case_.record), std::string::npos) << file;
    Block copy;
    EXPECT_EQ(readBlock(copy, file, &design), 0) << file;
  }
}

// ---- the written design -----------------------------------------------------------------------------

TEST_F(EdifTest, ImportWritesTheDesignAndBlockFilesBesideTheNetlist) {
  // The example is copied so that the import writes its files beside the copy and not into the
  // source directory.
  std::filesystem::copy_file(std::string(TW_TEST_SOURCE_DIR) + "/data/examples/latch4.edn",
                             directory_ + "/latch4.edn");
  std::string netlistBefore = fileText(directory_ + "/latch4.edn");
  ASSERT_TRUE(importEdifNetlist(String(directory_), String("latch4")));
  // The netlist is the user's own file and the import writes next to it, so it must be unchanged
  // afterwards.
  EXPECT_EQ(fileText(directory_ + "/latch4.edn"), netlistBefore);
  for (const char* f : {"latch4.des", "latch4.cfg", "ld.cfg", "ld_1.cfg"})
    EXPECT_TRUE(std::filesystem::exists(directory_ + "/" + f)) << f;
  // An input buffer is written as a primitive in the top's block file, so there must be no file
  // for it. The three blocks counted below are thus the top and the two latch cells.
  EXPECT_FALSE(std::filesystem::exists(directory_ + "/ibuf.cfg"));

  Design design;
  design.setName(String("latch4"));
  design.setDirectory(String(directory_));
  ASSERT_TRUE(readDesignFile(&design));
  EXPECT_EQ(design.blockCount(), 3);
  EXPECT_NE(design.topBlock(), nullptr);
  EXPECT_EQ(design.topBlockName(), String("LATCH4"));
  TypedListIterator<Block> it = design.blockIterator();
  for (Block* b = it.first(); b != nullptr; b = it.next()) {
    Block copy;
    EXPECT_EQ(readBlock(copy, fileText(directory_ + "/" + b->fileName().c_str()), &design), 0)
        << b->name().c_str();
  }
}

// A block file that cannot be written fails the import before its design file is written:
// the earlier design file stays as it was, without a backup, and the report says which
// file failed however long its name.
TEST_F(EdifTest, AFailedImportWritesNoDesignFile) {
  const std::string longName(2000, 'c');
  const struct {
    const char* what;
    std::string cells;
    bool folderInTheWay;
  } kCases[] = {
      {"a folder named like the block file", topCell(kBuffer), true},
      {"a cell name too long for a file name",
       gateCell(longName, "NAND2") +
           topCell("(instance S (viewRef V (cellRef " + longName + " (libraryRef DESIGN))))"
                   "(net A (joined (portRef A) (portRef A (instanceRef S)) (portRef B "
                   "(instanceRef S))))(net Y (joined (portRef Y) (portRef Y (instanceRef S))))"),
       false},
  };
  for (const auto& case_ : kCases) {
    SCOPED_TRACE(case_.what);
    std::filesystem::remove_all(directory_);
    std::filesystem::create_directories(directory_);
    // A good import comes first, so that there is an earlier design file whose text can be
    // compared after the failed one.
    std::ofstream(directory_ + "/t.edn") << netlist(topCell(kBuffer));
    ASSERT_TRUE(importEdifNetlist(String(directory_), String("t")));
    std::string earlier = fileText(directory_ + "/t.des");
    if (case_.folderInTheWay) {
      // The block file of the first import has to go before a folder can take its name. With the
      // folder there, opening top.cfg for writing fails.
      std::filesystem::remove(directory_ + "/top.cfg");
      std::filesystem::create_directory(directory_ + "/top.cfg");
    }
    std::ofstream(directory_ + "/t.edn") << netlist(case_.cells);
    clearReports();
    EXPECT_FALSE(importEdifNetlist(String(directory_), String("t")));
    EXPECT_EQ(fileText(directory_ + "/t.des"), earlier);
    // A backup would be made when the design file is replaced, so its absence shows that the
    // import stopped before it came to that file.
    EXPECT_FALSE(std::filesystem::exists(directory_ + "/t.des.bak"));
    std::vector<std::string> failed = reportTexts(case_.folderInTheWay ? 49351 : 50240);
    ASSERT_EQ(failed.size(), 1u);
    // The whole of what failed is said, the file's name whole at each end.
    EXPECT_NE(failed[0].find(" write "), std::string::npos) << failed[0];
    // The two failures have different causes and different reports: the system's own words for the
    // folder, and a length for the name. The end of the text is compared, since the start holds
    // the directory, which differs from run to run.
    const std::string end = case_.folderInTheWay
                                ? "/top.cfg: Is a directory"
                                : "ccc.cfg: writing it takes a file name of 2009 bytes, more "
                                  "than the 255 the file system allows";
    EXPECT_EQ(failed[0].substr(failed[0].size() - std::min(failed[0].size(), end.size())), end)
        << failed[0];
  }
}

TEST_F(EdifTest, ExampleNetlistsImportCleanly) {
  // Each example goes into the same directory, which is not emptied between them, so their block
  // files may overwrite one another; what is checked is the result and the reports of each import.
  // Warnings are allowed, errors are not.
  for (const char* name :
       {"adder16", "counter8", "latch4", "lfsr16", "mult4x4", "seqdet", "shiftreg8"}) {
    clearReports();
    std::filesystem::copy_file(
        std::string(TW_TEST_SOURCE_DIR) + "/data/examples/" + name + ".edn",
        directory_ + "/" + name + ".edn", std::filesystem::copy_options::overwrite_existing);
    EXPECT_TRUE(importEdifNetlist(String(directory_), String(name))) << name;
    for (const Report& r : reports()) EXPECT_LT(r.severity, 3) << name << ": " << r.text;
  }
}

}  // namespace
}  // namespace tw::test
