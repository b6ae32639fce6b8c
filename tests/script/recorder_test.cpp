// The command journal's recorders: the line of each argument signature, written once per
// primitive where an object has several, in the print forms that replay.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "design/block.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "design/siob.h"
#include "design/spad.h"
#include "design/sprim.h"
#include "designtest.h"
#include "device/phfu.h"
#include "device/phiob.h"
#include "device/phpad.h"
#include "session/journal.h"

namespace tw::test {
namespace {

// Checks the text that recorder calls add to the command journal against expected lines built from
// the objects' own names and member order. The fixture imports a small netlist, picks a function
// unit of three primitives, an IOB and a pad, and notes how long the journal is by then. A test
// then calls recorders directly or runs a script command, and fresh() hands back what was written
// since the last look. Each comparison thus covers the steps since the previous fresh(), and
// leaving one out would let their lines run into the next.
int memberCount(const SObject* object) {
  int n = 0;
  TypedListIterator<Primitive> it = object->primitiveIterator();
  for (Primitive* p = it.first(); p; p = it.next()) ++n;
  return n;
}

// The owner's name comes first, so a primitive G owned by TOP gives primitive("TOP","G"). Quotes
// and backslashes in a name go in as they are, so this suits plain names only.
std::string ref(const char* kind, const SObject* object) {
  return std::string(kind) + "(\"" + object->owner()->name().str() + "\",\"" +
         object->name().str() + "\")";
}

class RecorderTest : public DesignScriptTest {
protected:
  // A mark is a length taken earlier from the same text. One past the end makes substr throw, so
  // the journal text must not shrink in between.
  std::string linesAfter(std::size_t mark) const { return journalText().substr(mark); }
};

// A register fed by a gate, its clock through a plain buffer: one function unit of three.
const char kThreeMemberNetlist[] = R"((edif three
  (external LIB
    (cell AND2 (view V (interface (port O (direction OUTPUT)) (port I0 (direction INPUT)) (port I1 (direction INPUT)))))
    (cell FDC (view V (interface (port C (direction INPUT)) (port CLR (direction INPUT)) (port D (direction INPUT)) (port Q (direction OUTPUT)))))
    (cell BUF (view V (interface (port I (direction INPUT)) (port O (direction OUTPUT)))))
    (cell IBUF (view V (interface (port I (direction INPUT)) (port O (direction OUTPUT)))))
    (cell OBUF (view V (interface (port I (direction INPUT)) (port O (direction OUTPUT)))))
    (cell IPAD (view V (interface (port PAD (direction OUTPUT)))))
    (cell OPAD (view V (interface (port PAD (direction INPUT))))))
  (library DESIGN
    (cell TOP (view V (interface (port A (direction INPUT)) (port B (direction INPUT)) (port CK (direction INPUT)) (port R (direction INPUT)) (port Q (direction OUTPUT)))
      (contents
        (instance PA (viewRef V (cellRef IPAD (libraryRef LIB))))
        (instance IA (viewRef V (cellRef IBUF (libraryRef LIB))))
        (instance PB (viewRef V (cellRef IPAD (libraryRef LIB))))
        (instance IB (viewRef V (cellRef IBUF (libraryRef LIB))))
        (instance PC (viewRef V (cellRef IPAD (libraryRef LIB))))
        (instance IC (viewRef V (cellRef IBUF (libraryRef LIB))))
        (instance PR (viewRef V (cellRef IPAD (libraryRef LIB))))
        (instance IR (viewRef V (cellRef IBUF (libraryRef LIB))))
        (instance G (viewRef V (cellRef AND2 (libraryRef LIB))))
        (instance K (viewRef V (cellRef BUF (libraryRef LIB))))
        (instance KR (viewRef V (cellRef BUF (libraryRef LIB))))
        (instance F (viewRef V (cellRef FDC (libraryRef LIB))))
        (instance OQ (viewRef V (cellRef OBUF (libraryRef LIB))))
        (instance PQ (viewRef V (cellRef OPAD (libraryRef LIB))))
        (net A (joined (portRef A) (portRef PAD (instanceRef PA)) (portRef I (instanceRef IA))))
        (net B (joined (portRef B) (portRef PAD (instanceRef PB)) (portRef I (instanceRef IB))))
        (net CK (joined (portRef CK) (portRef PAD (instanceRef PC)) (portRef I (instanceRef IC))))
        (net R (joined (portRef R) (portRef PAD (instanceRef PR)) (portRef I (instanceRef IR))))
        (net AI (joined (portRef O (instanceRef IA)) (portRef I0 (instanceRef G))))
        (net BI (joined (portRef O (instanceRef IB)) (portRef I1 (instanceRef G))))
        (net CI (joined (portRef O (instanceRef IC)) (portRef I (instanceRef K))))
        (net CB (joined (portRef O (instanceRef K)) (portRef C (instanceRef F))))
        (net RI (joined (portRef O (instanceRef IR)) (portRef I (instanceRef KR))))
        (net RB (joined (portRef O (instanceRef KR)) (portRef CLR (instanceRef F))))
        (net D (joined (portRef O (instanceRef G)) (portRef D (instanceRef F))))
        (net QI (joined (portRef Q (instanceRef F)) (portRef I (instanceRef OQ))))
        (net Q (joined (portRef Q) (portRef O (instanceRef OQ)) (portRef PAD (instanceRef PQ))))))))
  (design three (cellRef TOP (libraryRef DESIGN))))
)";

// Each test gets a fresh fixture, and SetUp fills the pointers below from the design it has just
// opened.
class ThreeMemberTest : public RecorderTest {
protected:
  void SetUp() override {
    RecorderTest::SetUp();
    writeTextFile(dir_ + "/three.edn", kThreeMemberNetlist);
    // Without an open design there is no top block to walk, so a failed open ends SetUp here and
    // googletest skips the test body.
    ASSERT_TRUE(session_.openFile(String(dir_ + "/three.edn")));
    Block* top = design()->topBlock();
    layout_ = static_cast<LayoutBlock*>(top)->defaultLayout();
    TypedListIterator<SFu> fu = top->functionUnitIterator();
    // The loop does not stop at a match: if two units had three members, the last one would be
    // kept.
    for (SFu* f = fu.first(); f; f = fu.next())
      if (memberCount(f) == 3) unit_ = f;
    iob_ = top->iobIterator().first();
    pad_ = top->padIterator().first();
    // unit_ is still null when no unit has exactly three members. The test then fails here instead
    // of dereferencing null in its body.
    ASSERT_TRUE(unit_ && iob_ && pad_);
    // Taken last, so that anything written to the journal while the design opened stays out of the
    // first fresh().
    mark_ = journalText().size();
  }
  // The primitive form of each member, in the unit's order, joined with ",".
  static std::string members(const SObject* object) {
    // The comma goes in only once text holds something: three members give two commas, and an
    // object without members gives an empty string.
    std::string text;
    TypedListIterator<Primitive> it = object->primitiveIterator();
    for (Primitive* p = it.first(); p; p = it.next())
      text += (text.empty() ? "" : ",") + ref("primitive", p);
    return text;
  }
  // Reads first and then moves the mark, so a second call with nothing recorded in between gives
  // an empty string.
  std::string fresh() {
    std::string text = linesAfter(mark_);
    mark_ = journalText().size();
    return text;
  }

  Layout* layout_ = nullptr;
  SFu* unit_ = nullptr;
  SIob* iob_ = nullptr;
  SPad* pad_ = nullptr;
  std::size_t mark_ = 0;
};

TEST_F(ThreeMemberTest, ObjectsAreWrittenByTheirMemberPrimitives) {
  const std::string l = "layout(\"TOP\",\"DEFAULT\")";
  // A null pointer means no argument and gives empty parentheses, while a pointer to a string
  // gives the text in quotes with its blank kept.
  journalString(journal_id::kSave, nullptr);
  String name("a b.des");
  journalString(journal_id::kSave, &name);
  EXPECT_EQ(fresh(), "save();\nsave(\"a b.des\");\n");

  journalLayoutPrimitives(journal_id::kSelect, layout_, unit_);
  EXPECT_EQ(fresh(), "select(" + l + "," + members(unit_) + ");\n");
  // Through the command, from any one of the unit's primitives.
  const Primitive* second = nullptr;
  {
    // first() only starts the walk, and next() gives the second member. Starting from a member
    // that is not the first shows that the command goes from the primitive to its whole unit, as
    // the line it writes still lists all members in unit order.
    TypedListIterator<Primitive> it = unit_->primitiveIterator();
    it.first();
    second = it.next();
  }
  setVar("p", ScriptValue::makePrimitive(String("TOP"), second->name()));
  runAll("select(layout(\"TOP\"), p);");
  EXPECT_EQ(fresh(), "select(" + l + "," + members(unit_) + ");\n");

  // Placed: the first member only, with a side and position or x and y.
  journalLayoutPrimitivesPlaced(journal_id::kPlace, layout_, iob_, IobCoord(Side::LEFT, 5));
  // The coordinate type picks the print form: an IobCoord ends the line with side and position, a
  // PfuCoord with x and y, so Point(3, 4) becomes 3,4.
  journalLayoutPrimitivesPlaced(journal_id::kPlace, layout_, unit_, PfuCoord(Point(3, 4)));
  EXPECT_EQ(fresh(), "place(" + l + "," + ref("primitive", iob_->primitiveIterator().first()) +
                         ",left,5);\nplace(" + l + "," +
                         ref("primitive", unit_->primitiveIterator().first()) + ",3,4);\n");

  // A constraint on an object applies to each member: one line each.
  journalLayoutStringPrimitiveSide(journal_id::kCreateConstraint, layout_, String("LOC"), unit_,
                                   Side::TOP, 2);
  // The single call above must give one line per member, three here, alike but for the primitive's
  // name.
  std::string expected;
  TypedListIterator<Primitive> it = unit_->primitiveIterator();
  for (Primitive* p = it.first(); p; p = it.next())
    expected += "createConstraint(" + l + ",\"LOC\"," + ref("primitive", p) + ",top,2);\n";
  EXPECT_EQ(fresh(), expected);
}

TEST_F(ThreeMemberTest, APadIsWrittenUnderItsOwnName) {
  const std::string l = "layout(\"TOP\",\"DEFAULT\")";
  // The pad itself is the object passed, and the expected reference is built from the pad's name
  // rather than from a walk over members.
  journalLayoutPrimitives(journal_id::kUnplace, layout_, pad_);
  journalLayoutPrimitivesPlaced(journal_id::kPlace, layout_, pad_, PadCoord(Side::RIGHT, 7));
  EXPECT_EQ(fresh(), "unplace(" + l + "," + ref("primitive", pad_) + ");\nplace(" + l + "," +
                         ref("primitive", pad_) + ",right,7);\n");
  // And its reference reads back to the pad.
  EXPECT_EQ(runAll("primitive(\"TOP\", \"" + pad_->name().str() + "\");"), ref("primitive", pad_));
}

TEST_F(ThreeMemberTest, AClosedJournalIsSilent) {
  // Closed only after SetUp has taken its mark. The text can still be read afterwards, so an empty
  // tail shows that nothing was written.
  closeJournal();
  journalLayoutPrimitives(journal_id::kSelect, layout_, unit_);
  journalThreeStrings(journal_id::kSetPreference, String("a"), String("b"), String("c"));
  // The return value tells the caller as well that no line went out.
  EXPECT_FALSE(journalCommand(journal_id::kUndo, JournalLine()));
  EXPECT_EQ(linesAfter(mark_), "");
}

}  // namespace
}  // namespace tw::test
