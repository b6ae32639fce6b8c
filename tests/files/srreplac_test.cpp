// Replacement by REPLACE records and the pruning of what it cuts off into the replaced copy.

#include "files/srreplac.h"

#include "design/conrawcm.h"
#include "design/netobj.h"
#include "design/sprim.h"
#include "filestest.h"

namespace tw {
namespace {

// Gives each test a fresh block named B, the name the expected reports repeat. net() and prim()
// search only this member block, so a replaced copy or a test's local block has to be searched
// directly.
class ReplacementTest : public test::FilesTest {
protected:
  ReplacementTest() { block.setName(String("B")); }

  Net* net(const char* name) { return block.findNet(String(name)); }
  Primitive* prim(const char* name) { return block.findPrimitive(String(name)); }
  // Handing the last hit back to findByType makes it go on from there, so the loop visits the
  // records of one type and ends at the nullptr.
  int countOf(ConstraintType type, const Block& b) {
    int n = 0;
    const RawConstraintList& list = b.rawConstraints();
    for (RawConstraint* r = list.findByType(type); r != nullptr; r = list.findByType(type, r)) ++n;
    return n;
  }

  Block block;
};

// An instance U1 turned into a two-input AND, with another record on it.
constexpr char kRecords[] =
    "(CONSTRAINT STRUCTURAL SCHEMATICS HINT REPLACE (INSTANCE U1) (STRING \"AND2\"))"
    "(CONSTRAINT PHYSICAL SCHEMATICS HINT LOC (INSTANCE U1) (PAIR 1 2))";
// Kept apart from the INSTANCE record and left without its closing bracket, so that a test can put
// a further CONNECT before or after these three.
constexpr char kPins[] = "(CONNECT I0 NA) (CONNECT I1 NB) (CONNECT O NO)";

TEST_F(ReplacementTest, AnInstanceBecomesAPrimitiveOfTheCell) {
  ASSERT_EQ(readRecords(block, std::string("(INSTANCE HALF U1 ") + kPins + ")" + kRecords), 0);
  block.applyReplaceConstraints();
  EXPECT_EQ(block.findInstance(String("U1")), nullptr);
  Primitive* u1 = prim("U1");
  ASSERT_NE(u1, nullptr);
  EXPECT_EQ(u1->elementType(), ElementType::AND);
  EXPECT_EQ(u1->inputNet(0), net("NA"));
  EXPECT_EQ(u1->inputNet(1), net("NB"));
  EXPECT_EQ(u1->firstOutputNet(), net("NO"));
  EXPECT_TRUE(net("NA")->hasSinkOn(u1));
  EXPECT_TRUE(net("NO")->isSourceObject(u1));
  // One sink, not two: the instance's own connection to NA has to be gone once the primitive
  // stands on the net.
  EXPECT_EQ(net("NA")->sinkCount(), 1);
  // The record went with the instance; the instance's other records now name the primitive.
  ASSERT_TRUE(block.hasReplacedCopy());
  EXPECT_EQ(countOf(ConstraintType(ConstraintType::REPLACE), block), 0);
  EXPECT_EQ(countOf(ConstraintType(ConstraintType::REPLACE), *block.replacedCopy()), 1);
  RawConstraint* loc = block.rawConstraints().findByType(ConstraintType(ConstraintType::LOC));
  ASSERT_NE(loc, nullptr);
  EXPECT_EQ(loc->targetKind()->value(), NamedType::PRIM);
  EXPECT_EQ(*loc->targetName(), "U1");
  EXPECT_TRUE(reports().empty());
}

TEST_F(ReplacementTest, TheCellsInversionsComeWithIt) {
  ASSERT_EQ(readRecords(block,
                        "(INSTANCE HALF U1 (CONNECT I0 NA) (CONNECT I1 NB) (CONNECT O NO))"
                        "(CONSTRAINT STRUCTURAL SCHEMATICS HINT REPLACE (INSTANCE U1)"
                        " (STRING \"NAND2\"))"),
            0);
  block.applyReplaceConstraints();
  ASSERT_NE(prim("U1"), nullptr);
  EXPECT_TRUE(prim("U1")->isOutputInverted());
  EXPECT_EQ(prim("U1")->libraryCellName(), "NAND2");
}

// The report count tells how far the walks over the connections get. With X in front, four walks
// meet it; with X at the end only one does, because the other three stop before reaching it.
TEST_F(ReplacementTest, AConnectionNamingNoPinIsReportedOnEveryWalkThatPassesIt) {
  for (bool first : {true, false}) {
    SCOPED_TRACE(first ? "X first" : "X last");
    // Reports pile up across passes, and both the exact count and reports()[0] below depend on
    // starting from none.
    clearReports();
    Block b;
    b.setName(String("B"));
    std::string pins = kPins;
    std::string record = "(INSTANCE HALF U1 " +
                         (first ? "(CONNECT X NX) " + pins : pins + " (CONNECT X NX)") + ")";
    ASSERT_EQ(readRecords(b, record + kRecords), 0);
    b.applyReplaceConstraints();
    ASSERT_EQ(reports().size(), first ? 4u : 1u);
    EXPECT_EQ(reports()[0].text,
              "Constraints: Block B: Could not find port X on primitive Primitive U1");
    // The unknown pin does not stop the replacement: the instance still goes, and its connection
    // to NX is dropped rather than carried over.
    EXPECT_EQ(b.findInstance(String("U1")), nullptr);
    EXPECT_EQ(b.findNet(String("NX"))->sinkCount(), 0);
  }
}

// Without a STRING naming a cell there is nothing to put in G's place, so REPLACE amounts to
// removal.
TEST_F(ReplacementTest, ARecordWithoutACellRemovesAPrimitive) {
  ASSERT_EQ(readRecords(block,
                        "(PRIM BUF G (I NA) (O NB)) (PRIM BUF H (I NB) (O NC))"
                        "(CONSTRAINT STRUCTURAL SCHEMATICS HINT REPLACE (PRIM G))"
                        "(CONSTRAINT PHYSICAL SCHEMATICS HINT LOC (PRIM G) (PAIR 1 2))"),
            0);
  block.applyReplaceConstraints();
  EXPECT_EQ(prim("G"), nullptr);
  EXPECT_EQ(net("NA")->sinkCount(), 0);
  // NB itself stays because H still reads it; it only loses its source.
  EXPECT_EQ(net("NB")->source(), nullptr);
  // The LOC record leaves too. In the first test it stayed in the block, since there a primitive
  // named U1 remained for it to name.
  EXPECT_TRUE(block.rawConstraints().isEmpty());
  EXPECT_EQ(block.replacedCopy()->rawConstraints().count(), 2);
}

TEST_F(ReplacementTest, RecordsThatCannotBeCarriedOutStay) {
  // On a port: the record stays, and an empty replaced copy is made (and written).
  ASSERT_EQ(readRecords(block,
                        "(PORT IN A NA)"
                        "(CONSTRAINT STRUCTURAL SCHEMATICS HINT REPLACE (PORT A))"),
            0);
  block.applyReplaceConstraints();
  EXPECT_NE(block.findPort(String("A")), nullptr);
  // The record counts as not carried out, so it stays here instead of moving into the copy.
  EXPECT_EQ(countOf(ConstraintType(ConstraintType::REPLACE), block), 1);
  ASSERT_TRUE(block.hasReplacedCopy());
  EXPECT_NE(written(block).find("(REPLACED B"), std::string::npos);

  // A cell that names no primitive leaves the instance where it is.
  Block other;
  other.setName(String("C"));
  ASSERT_EQ(readRecords(other,
                        "(INSTANCE HALF U1 (CONNECT I0 NA))"
                        "(CONSTRAINT STRUCTURAL SCHEMATICS HINT REPLACE (INSTANCE U1)"
                        " (STRING \"WIDGET\"))"),
            0);
  other.applyReplaceConstraints();
  EXPECT_NE(other.findInstance(String("U1")), nullptr);
  // Nothing in this test clears the reports, so this count covers the port case as well: a REPLACE
  // on a port is passed over without a message, while an unknown cell gets one.
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].text,
            "Constraints: Block C: WIDGET names no primitive cell; Instance U1 is not replaced");
}

TEST_F(ReplacementTest, PruningMovesWhatLostItsDriverIntoTheCopy) {
  // A block whose copy has no nets: nothing to prune.
  ASSERT_EQ(readRecords(block,
                        "(PRIM BUF P (I N) (O M)) (PORT OUT Y M) (PORT IN A NA)"
                        "(PRIM BUF Q (I NA) (O NQ))"),
            0);
  // Called for its effect: asking for the copy makes an empty one.
  block.replacedCopy();
  // N has no driver here, yet P stays. Being undriven is not enough; the copy must also hold a net
  // of that name.
  EXPECT_FALSE(block.pruneIntoReplacedCopy());
  EXPECT_NE(prim("P"), nullptr);

  // The copy knows N: the undriven N and what hangs on it follow into the copy.
  ASSERT_EQ(readRecords(*block.replacedCopy(), "(PORT IN Z N)"), 0);
  // N is undriven and known to the copy, so P, which reads it, moves. That leaves M without a
  // driver, so M and port Y follow. NA is driven by port A, so Q is never reached.
  EXPECT_TRUE(block.pruneIntoReplacedCopy());
  Block* copy = block.replacedCopy();
  EXPECT_EQ(prim("P"), nullptr);
  EXPECT_EQ(net("N"), nullptr);
  EXPECT_EQ(net("M"), nullptr);
  EXPECT_EQ(block.findPort(String("Y")), nullptr);
  Primitive* p = copy->findPrimitive(String("P"));
  ASSERT_NE(p, nullptr);
  // The moved primitive must be connected to the copy's own net N; a pointer to the block's N
  // would refer to a net that has been removed.
  EXPECT_EQ(p->inputNet(0), copy->findNet(String("N")));
  EXPECT_TRUE(copy->findNet(String("M"))->isSourceObject(p));
  ASSERT_NE(copy->findPort(String("Y")), nullptr);
  EXPECT_TRUE(copy->findNet(String("M"))->hasSinkOn(copy->findPort(String("Y"))));
  // What the copy does not know stays.
  EXPECT_NE(prim("Q"), nullptr);
  EXPECT_NE(block.findPort(String("A")), nullptr);
}

}  // namespace
}  // namespace tw
