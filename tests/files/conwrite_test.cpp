// The CONSTRAINT record: enumeration names, the raw record read and written, the typed
// record of every class, what reads back, and the constraint sections of the files.

#include "files/conwrite.h"

#include <memory>

#include "design/conman.h"
#include "design/conrawcm.h"
#include "design/constrnt.h"
#include "design/globsig.h"
#include "design/netobj.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "design/siob.h"
#include "design/sprim.h"
#include "device/specpin.h"
#include "filestest.h"

namespace tw {
namespace {

// Texts and objects meet here in one small netlist, block B, that every test can name things in.
// Record text goes through readRaw into a RawConstraint, or through readRecords into the block's
// raw list, while typed constraints are built directly on the block's objects. Both kinds are then
// turned back into text and compared with an exact expected form. The report log is shared by
// everything a test does, so a test that counts or indexes reports clears it first.
class ConstraintRecordTest : public test::FilesTest {
protected:
  ConstraintRecordTest() {
    // The name comes before the records are read, and the messages the tests expect begin with it,
    // as in "Block B: Cannot interpret LOCATION".
    block.setName(String("B"));
    readRecords(block,
                "(PORT IN A NA) (PRIM AND G1 (I0 NA) (O N1)) (PRIM REG R1 (D N1) (Q N2))"
                "(FUNUNIT U1 (OUT N2) (X1 N1) (CONFIG A) (PRIMREF R1))");
    iob = block.createIob();
    block.addIob(iob);
    iob->setName(String("IO1"));
    layout = block.createLayout(true);
    layout->setName(String("FAST"));
  }

  // Reads one record (from its keyword on) as a raw constraint; the status it ended with.
  static std::unique_ptr<RawConstraint> readRaw(const std::string& text, Thing* context,
                                                int& status) {
    // The text must start with its parenthesis and keyword, with or without white space before
    // them, since written records open with a new line. nextKeyword takes that much and readThing
    // gets the rest.
    std::istringstream in(text);
    setLineNumber(1);
    char keyword[kKeywordSize];
    // EXPECT and not ASSERT, because the fatal form returns without a value and cannot stand in a
    // function that returns one.
    EXPECT_TRUE(nextKeyword(in, keyword));
    EXPECT_STREQ(keyword, "CONSTRAINT");
    auto record = std::make_unique<RawConstraint>();
    // Callers pass an int they never set, and one call's status must not leak into the next, so it
    // is cleared here before reading.
    status = 0;
    readThing(record.get(), status, in, context);
    return record;
  }

  // The lookups return null for a name the constructor's records did not make, so a new target
  // needs its record there first. N1 runs from gate G1 to register R1, and N2 is the register's
  // output.
  Port* port() { return block.findPort(String("A")); }
  Primitive* prim(const char* name) { return block.findPrimitive(String(name)); }
  Net* net(const char* name) { return block.findNet(String(name)); }
  SFu* unit() { return block.findFunctionUnit(String("U1")); }

  LayoutBlock block;
  // The constructor sets these two pointers, and the fixture never deletes through them.
  SIob* iob;
  Layout* layout;
};

TEST_F(ConstraintRecordTest, EnumerationNamesInAnyCase) {
  // One stream feeds all the reads below, so their order must follow the words: four good names,
  // then "bogus" for the second domain and "-" for the second gravity.
  std::istringstream in("physical Workbench hint Rloc bogus - ");
  Domain domain;
  Originator originator;
  Gravity gravity;
  ConstraintType type;
  readDomain(in, domain);
  readOriginator(in, originator);
  readGravity(in, gravity);
  readConstraintType(in, type);
  EXPECT_EQ(domain.value(), Domain::PHYSICAL);
  EXPECT_EQ(originator.value(), Originator::WORKBENCH);
  EXPECT_EQ(gravity.value(), Gravity::HINT);
  EXPECT_EQ(type.value(), ConstraintType::RLOC);
  // A word naming nothing, or no word, gives the table's length: no valid value.
  readDomain(in, domain);
  // The variable still held PHYSICAL from the first read, so this also shows that a bad word
  // overwrites the old value and does not leave it standing. The gravity below goes from HINT in
  // the same way.
  EXPECT_EQ(domain.value(), Domain::kCount);
  readGravity(in, gravity);
  EXPECT_EQ(gravity.value(), Gravity::kCount);
}

TEST_F(ConstraintRecordTest, RawRecordsAreWrittenInTheirOneForm) {
  // An input text and the exact text it must be written as: a header line, then the target and the
  // other parts together on a second line.
  struct Case {
    const char* read;
    const char* written;
  };
  // Names typed in lower case come back in upper case. A number ends at the first character that
  // cannot belong to it, so "-12x" is read as -12 without complaint.
  const Case cases[] = {
      // A LAYOUT part before or after the target restricts the target to the layout.
      {"(CONSTRAINT physical placement required loc (layout fast) (prim g1) (pair 3 4))",
       "\n(CONSTRAINT PHYSICAL PLACEMENT REQUIRED LOC \n (PRIM G1) (LAYOUT FAST) (PAIR 3 4))"},
      {"(CONSTRAINT PHYSICAL PLACEMENT REQUIRED LOC (PRIM G1) (LAYOUT FAST) (PAIR 3 4))",
       "\n(CONSTRAINT PHYSICAL PLACEMENT REQUIRED LOC \n (PRIM G1) (LAYOUT FAST) (PAIR 3 4))"},
      // Negative numbers, and the IOB and FUNUNIT targets the typed writer names.
      {"(CONSTRAINT PHYSICAL SCHEMATICS HINT RLOC (FUNUNIT u1) (PAIR -2 -7))",
       "\n(CONSTRAINT PHYSICAL SCHEMATICS HINT RLOC \n (FUNUNIT U1) (PAIR -2 -7))"},
      {"(CONSTRAINT PHYSICAL SCHEMATICS HINT W (IOB io1) (VALUE -12x))",
       "\n(CONSTRAINT PHYSICAL SCHEMATICS HINT W \n (IOB IO1) (VALUE -12))"},
      // A second numeric PAIR is the second pair, a third overwrites it; sides and
      // directions have their own fields.
      {"(CONSTRAINT PHYSICAL MAPPING HINT RESERVE (PAIR 1 2) (PAIR 3 4) (PAIR 5 6))",
       "\n(CONSTRAINT PHYSICAL MAPPING HINT RESERVE \n (PAIR 1 2) (PAIR 5 6))"},
      {"(CONSTRAINT PHYSICAL MAPPING HINT RESERVE (PAIR left 5) (PAIR NORTH 2))",
       "\n(CONSTRAINT PHYSICAL MAPPING HINT RESERVE \n (PAIR LEFT 5) (PAIR NORTH 2))"},
      // Parentheses in a STRING come back as brackets; PIN is another name for STRING.
      {"(CONSTRAINT PHYSICAL ROUTING HINT ROUTE (NET n1) (STRING \"a(b)\"))",
       "\n(CONSTRAINT PHYSICAL ROUTING HINT ROUTE \n (NET N1) (STRING \"A[B]\"))"},
      {"(CONSTRAINT PHYSICAL SCHEMATICS HINT LOC (PORT a) (PIN p12))",
       "\n(CONSTRAINT PHYSICAL SCHEMATICS HINT LOC \n (PORT A) (STRING \"P12\"))"},
      // An ASPECT without a value is accepted; a target on the block itself is not written.
      {"(CONSTRAINT PHYSICAL SCHEMATICS HINT BBOX (ASPECT) (TX rot90))",
       "\n(CONSTRAINT PHYSICAL SCHEMATICS HINT BBOX \n (TX ROT90))"},
      {"(CONSTRAINT STRUCTURAL SCHEMATICS HINT FLATTEN (INSTANCE u5))",
       "\n(CONSTRAINT STRUCTURAL SCHEMATICS HINT FLATTEN \n (INSTANCE U5))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.read);
    int status;
    auto record = readRaw(c.read, &block, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(written(*record), c.written);
    // What is written reads back to the same record.
    auto again = readRaw(written(*record, 2), &block, status);
    EXPECT_EQ(status, 0);
    // The second reading started from text indented by two, yet must give the same unindented
    // form. So indentation carries no meaning, and one pass through the writer already settles the
    // form.
    EXPECT_EQ(written(*again), c.written);
  }
  // This covers all the cases at once: even the empty ASPECT and the trailing letter in "-12x"
  // pass without a warning.
  EXPECT_TRUE(reports().empty());
}

TEST_F(ConstraintRecordTest, BadRecordsAreReported) {
  struct Case {
    const char* read;
    // 1 is expected where the record was read on after a warning, 3 where it failed.
    int status;
    // The length fixes how many reports there must be. A 0 stands for a report whose id is not
    // compared, so {49251, 0} asks for two reports and checks the id of the first.
    std::vector<int> ids;
    // The text of the first report, or null where the wording is not checked.
    const char* first;
  };
  const Case cases[] = {
      {"(CONSTRAINT PHYSICAL SCHEMATIX HINT LOC (PRIM G1) (PAIR 1 2))", 3, {49509},
       "Constraints: Block B: Cannot interpret constraint header, line 1"},
      {"(CONSTRAINT PHYSICAL SCHEMATICS HINT LOCATION (PRIM G1))", 3, {49509},
       "Constraints: Block B: Cannot interpret LOCATION"},
      {"(CONSTRAINT PHYSICAL SCHEMATICS HINT)", 3, {49509}, nullptr},
      // A part that is not known warns twice and the rest of the record is still read.
      {"(CONSTRAINT PHYSICAL SCHEMATICS HINT LOC (COLOUR red) (PRIM G1))", 1, {49251, 0},
       "Reader: Block B: Unrecognized input COLOUR"},
      {"(CONSTRAINT PHYSICAL SCHEMATICS HINT TFORM (PRIM G1) (TX))", 3, {0}, nullptr},
      {"(CONSTRAINT PHYSICAL SCHEMATICS HINT LOC (PRIM) (PAIR 1))", 3, {0, 0}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.read);
    // Reports pile up across cases, and the checks below count them and index from 0.
    clearReports();
    int status;
    auto record = readRaw(c.read, &block, status);
    EXPECT_EQ(status, c.status);
    // Fatal on purpose: the loop and the text check below index the reports, and would run past
    // the end if there were fewer than expected.
    ASSERT_EQ(reports().size(), c.ids.size());
    for (std::size_t i = 0; i < c.ids.size(); ++i)
      if (c.ids[i] != 0) {
        EXPECT_EQ(reports()[i].id, c.ids[i]);
      }
    if (c.first != nullptr) {
      EXPECT_EQ(reports()[0].text, c.first);
    }
  }
  // In a block file a record that did not read cleanly is not kept.
  clearReports();
  EXPECT_EQ(readRecords(block, "(CONSTRAINT PHYSICAL SCHEMATIX HINT LOC (PRIM G1))"), 3);
  EXPECT_TRUE(block.rawConstraints().isEmpty());
  EXPECT_EQ(readRecords(block, "(CONSTRAINT PHYSICAL SCHEMATICS HINT LOC (PRIM G1) (PAIR 1 2))"),
            0);
  // Exactly one, the good record: the failed read before it left nothing behind in the list.
  EXPECT_EQ(block.rawConstraints().count(), 1);
}

TEST_F(ConstraintRecordTest, EveryTypedClassWritesARecordThatReadsBack) {
  // Each tag must match the object passed beside it, and appears in the expected text as the
  // keyword of the target. A block target has no part in the text at all.
  const NamedType kPort(NamedType::PORT), kPrim(NamedType::PRIM), kNet(NamedType::NET),
      kBlock(NamedType::BLOCK), kIob(NamedType::IOB), kUnit(NamedType::FUNUNIT),
      kLayout(NamedType::LAYOUT);
  // These constraints are never attached to a block's manager, so the vector owns them and frees
  // them when the test ends.
  std::vector<std::unique_ptr<Constraint>> all;
  auto add = [&](Constraint* c) { all.emplace_back(c); };
  add(new FlagConstraint(port(), kPort, ConstraintType(ConstraintType::FAST)));
  add(new FlagConstraint(layout, kLayout, ConstraintType(ConstraintType::RTTOP)));
  // The same class carries four kinds of value, and the constraint type decides how the number is
  // spelt: an ASPECT name for BBOX, a quoted signal name for GLOBAL, a quoted pin name for CSIGNAL
  // and a TX name for TFORM.
  add(new IntConstraint(&block, kBlock, ConstraintType(ConstraintType::BBOX), AspectType::WIDE));
  add(new IntConstraint(net("N1"), kNet, ConstraintType(ConstraintType::GLOBAL),
                        GlobalSignal::GLOBAL_CLK));
  add(new IntConstraint(&block, kBlock, ConstraintType(ConstraintType::CSIGNAL),
                        SpecialPin::GCLK));
  add(new IntConstraint(prim("G1"), kPrim, ConstraintType(ConstraintType::TFORM),
                        Transform::ROT90));
  // Two objects go into one record: G1 is the target, while R1 follows the signal inside the
  // string, giving "GCLR:R1".
  add(new SignalConstraint(prim("G1"), kPrim, prim("R1"), kPrim, GlobalSignal::GLOBAL_CLR));
  add(new PairConstraint(unit(), kUnit, ConstraintType(ConstraintType::RLOC), Point(-1, 2)));
  add(new EdgeConstraint(iob, kIob, ConstraintType(ConstraintType::LOC), Side(Side::LEFT), 5));
  // The four numbers are split over two parts, (PAIR 1 1) and (PAIR 3 2).
  add(new BoxConstraint(&block, kBlock, ConstraintType(ConstraintType::RESERVE),
                        Box(1, 1, 3, 2)));
  add(new StringConstraint(prim("G1"), kPrim, ConstraintType(ConstraintType::LOC),
                           String("X3Y4")));
  add(new ValueConstraint(prim("R1"), kPrim, ConstraintType(ConstraintType::INIT), 1));
  // An empty list on the block is still written, as a header with no parts.
  add(new ListConstraint(&block, kBlock, ConstraintType(ConstraintType::GROUP)));
  auto* route = new ListConstraint(net("N2"), kNet, ConstraintType(ConstraintType::ROUTE));
  // The semicolon separates two entries, and each becomes a ROUTE record of its own: one
  // constraint, two records in the text.
  route->parseRouteEntries(String("x1y2f;x3y4f"), &block);
  add(route);
  // Indexes count the add calls from zero, so 7 is the RLOC on the function unit. A constraint
  // inserted above it would shift this one and must go into the same place in the expected texts.
  all[7]->setLayout(layout);
  // Only the first constraint gets an originator and a gravity. The others show what a new
  // constraint starts with, UNSPECIFIED and INFORMATION.
  all[0]->setOriginator(Originator(Originator::WORKBENCH));
  all[0]->setGravity(Gravity(Gravity::REQUIRED));

  // In the order of the add calls. The last two literals have no comma between them and form one
  // entry, the two records of the route list.
  const char* const kWritten[] = {
      "\n(CONSTRAINT PHYSICAL WORKBENCH REQUIRED FAST \n (PORT A))",
      "\n(CONSTRAINT PHYSICAL UNSPECIFIED INFORMATION RTTOP \n (LAYOUT FAST))",
      "\n(CONSTRAINT PHYSICAL UNSPECIFIED INFORMATION BBOX \n (ASPECT WIDE))",
      "\n(CONSTRAINT PHYSICAL UNSPECIFIED INFORMATION GLOBAL \n (NET N1) (STRING \"GLOBAL_CLK\"))",
      "\n(CONSTRAINT PHYSICAL UNSPECIFIED INFORMATION CSIGNAL \n (STRING \"GCLK\"))",
      "\n(CONSTRAINT PHYSICAL UNSPECIFIED INFORMATION TFORM \n (PRIM G1) (TX ROT90))",
      "\n(CONSTRAINT PHYSICAL UNSPECIFIED INFORMATION RSIGNAL \n (PRIM G1) (STRING \"GCLR:R1\"))",
      "\n(CONSTRAINT PHYSICAL UNSPECIFIED INFORMATION RLOC \n (FUNUNIT U1) (LAYOUT FAST) (PAIR -1 2))",
      "\n(CONSTRAINT PHYSICAL UNSPECIFIED INFORMATION LOC \n (IOB IO1) (PAIR LEFT 5))",
      "\n(CONSTRAINT PHYSICAL UNSPECIFIED INFORMATION RESERVE \n (PAIR 1 1) (PAIR 3 2))",
      "\n(CONSTRAINT PHYSICAL UNSPECIFIED INFORMATION LOC \n (PRIM G1) (STRING \"X3Y4\"))",
      "\n(CONSTRAINT PHYSICAL UNSPECIFIED INFORMATION INIT \n (PRIM R1) (VALUE 1))",
      "\n(CONSTRAINT PHYSICAL UNSPECIFIED INFORMATION GROUP \n)",
      "\n(CONSTRAINT PHYSICAL UNSPECIFIED INFORMATION ROUTE \n (NET N2) (STRING \"x1y2f\"))"
      "\n(CONSTRAINT PHYSICAL UNSPECIFIED INFORMATION ROUTE \n (NET N2) (STRING \"x3y4f\"))",
  };
  ASSERT_EQ(all.size(), std::size(kWritten));
  for (std::size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(kWritten[i]);
    // The route gives two records but readRaw takes one, so the text is cut before the second. The
    // search starts at 1 to pass over the new line that opens the first, and finding no other
    // keeps the whole text.
    std::string text = written(*all[i]);
    EXPECT_EQ(text, kWritten[i]);
    // Read back as a raw record, it writes the same text; only a STRING comes back in upper
    // case.
    std::string first = text.substr(0, text.find("\n(CONSTRAINT", 1));
    int status;
    auto raw = readRaw(first, &block, status);
    EXPECT_EQ(status, 0);
    std::string upper = first;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(ch));
    std::string back = written(*raw);
    for (char& ch : back) ch = static_cast<char>(std::toupper(ch));
    EXPECT_EQ(back, upper);
  }
  EXPECT_TRUE(reports().empty());
}

TEST_F(ConstraintRecordTest, EachFileGetsItsOwnConstraints) {
  // Four records, each with a different fate: two belong in the block file, REPLACE goes into
  // neither file, and the WORKBENCH one goes into the design file.
  ASSERT_EQ(readRecords(block,
                        "(CONSTRAINT PHYSICAL SCHEMATICS HINT LOC (PRIM G1) (PAIR 1 2))"
                        "(CONSTRAINT STRUCTURAL SCHEMATICS HINT REPLACE (INSTANCE U9))"
                        "(CONSTRAINT PHYSICAL WORKBENCH HINT LOC (PRIM R1) (PAIR 3 4))"
                        "(CONSTRAINT PHYSICAL SCHEMATICS HINT FAST (PORT A))"),
            0);
  ConstraintManager& manager = block.constraints();
  // Its originator is left at UNSPECIFIED, which is enough to put it in the block file. The one
  // below is marked WORKBENCH and must stay out of it.
  auto* onNet = new IntConstraint(net("N1"), NamedType(NamedType::NET),
                                  ConstraintType(ConstraintType::GLOBAL), GlobalSignal::GLOBAL_G1);
  auto* edited = new PairConstraint(prim("G1"), NamedType(NamedType::PRIM),
                                    ConstraintType(ConstraintType::RLOC), Point(0, 1));
  edited->setOriginator(Originator(Originator::WORKBENCH));
  // The casts give the braced list a single element type, without which the loop would not
  // compile.
  for (Constraint* c : {static_cast<Constraint*>(onNet), static_cast<Constraint*>(edited)}) {
    // The manager is asked before it is given the constraint, and a refusal stops the test with
    // the last report as its explanation.
    ASSERT_TRUE(manager.canAttach(c)) << reports().back().text;
    manager.attach(c);
  }
  std::ostringstream blockFile;
  int status = 0;
  // Both writers append to one stream and share one status, which is checked once at the end after
  // the design file is written too.
  writeRawConstraintList(block.rawConstraints(), status, blockFile, 1);
  writeConstraintManager(manager, status, blockFile, 1);
  // Raw records in the order read, without REPLACE and WORKBENCH; typed ones without
  // WORKBENCH. Each section opens with a line holding only the indentation.
  EXPECT_EQ(blockFile.str(),
            "\n "
            "\n (CONSTRAINT PHYSICAL SCHEMATICS HINT LOC \n  (PRIM G1) (PAIR 1 2))"
            "\n (CONSTRAINT PHYSICAL SCHEMATICS HINT FAST \n  (PORT A))"
            "\n "
            "\n (CONSTRAINT PHYSICAL UNSPECIFIED INFORMATION GLOBAL \n  (NET N1) (STRING \"GLOBAL_G1\"))");
  std::ostringstream designFile;
  // Takes from both stores of the block, the raw R1 record first and then the typed G1 one, and
  // opens with no indentation line of its own.
  writeWorkbenchConstraints(block, status, designFile, 1);
  EXPECT_EQ(designFile.str(),
            "\n (CONSTRAINT PHYSICAL WORKBENCH HINT LOC \n  (PRIM R1) (PAIR 3 4))"
            "\n (CONSTRAINT PHYSICAL WORKBENCH INFORMATION RLOC \n  (PRIM G1) (PAIR 0 1))");
  EXPECT_EQ(status, 0);
}

// A block's typed constraints written, read back into the same netlist and written again
// come out the same: several kinds on one net (a weight, then the routing flags the mapping
// adds), two of one kind from two originators, and more than one net.
TEST_F(ConstraintRecordTest, TypedConstraintsReadBackInTheOrderWritten) {
  // Both blocks are built from this one text, so every net named in the written constraints exists
  // in the second block as well.
  const char* netlist = "(PORT IN A NA) (PRIM AND G1 (I0 NA) (O N1)) (PRIM REG R1 (D N1) (Q N2))";
  // Hides the fixture's helper of the same name within this test, and writes only the typed
  // constraints of the block it is given.
  auto written = [](Block& from) {
    std::ostringstream out;
    int status = 0;
    writeConstraintManager(from.constraints(), status, out, 1);
    EXPECT_EQ(status, 0);
    return out.str();
  };
  LayoutBlock first;
  first.setName(String("B"));
  ASSERT_EQ(readRecords(first, netlist), 0);
  auto flag = [&](const char* name, int kind, int originator) {
    auto* c = new FlagConstraint(first.findNet(String(name)), NamedType(NamedType::NET),
                                 ConstraintType(kind));
    c->setOriginator(Originator(originator));
    return static_cast<Constraint*>(c);
  };
  auto weight = [&](const char* name, int value, int originator) {
    auto* c = new ValueConstraint(first.findNet(String(name)), NamedType(NamedType::NET),
                                  ConstraintType(ConstraintType::W), value);
    c->setOriginator(Originator(originator));
    return static_cast<Constraint*>(c);
  };
  // N1 gets three kinds, and N2 two weights, 7 and 9, that differ in originator; the manager must
  // accept both.
  for (Constraint* c : {weight("N1", 20, Originator::UNSPECIFIED),
                        flag("N1", ConstraintType::RTTOP, Originator::MAPPING),
                        flag("N1", ConstraintType::RTDEFER, Originator::SCHEMATICS),
                        weight("N2", 7, Originator::SCHEMATICS),
                        weight("N2", 9, Originator::MAPPING),
                        flag("NA", ConstraintType::RTTOP, Originator::MAPPING)}) {
    ASSERT_TRUE(first.constraints().canAttach(c)) << reports().back().text;
    first.constraints().attach(c);
  }
  const std::string text = written(first);

  LayoutBlock second;
  second.setName(String("B"));
  // The constraints follow the netlist in one read and are held as raw records until the
  // conversion below.
  ASSERT_EQ(readRecords(second, netlist + text), 0);
  // The qualified name calls Block's own version even if a derived class overrides it. It must
  // succeed first, because the writer below sees only typed constraints.
  ASSERT_TRUE(second.Block::convertRawConstraints());
  // A plain text comparison, so a changed order fails as surely as a lost constraint.
  EXPECT_EQ(written(second), text);
  EXPECT_TRUE(reports().empty());
}

}  // namespace
}  // namespace tw
