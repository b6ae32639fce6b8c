// Typed constraints: descriptions, value texts, the value accessors, clones, and the lists
// of RESERVE regions and ROUTE paths.

#include <string>

#include "contest.h"
#include "device/phfu.h"
#include "device/routmxcd.h"
#include "device/sdstring.h"

namespace tw {
namespace {

using TypedConstraintTest = test::ConstraintTest;

// Builds constraints of several shapes (integer, pair, edge, box, flag, signal, list) straight on
// the fixture's objects and checks what they answer: descriptions, value texts, shape accessors,
// clones and reports. Nothing here is attached to the block's constraint manager, so each test
// owns the constraints it makes. The fixture builds the block anew for each test, and tests that
// expect reports count them from an empty list. The list tests feed entries in through path() or
// through a parsed RESERVE text, then read them back as constraints of their own.
const NamedType kPrim(NamedType::PRIM);
const NamedType kNet(NamedType::NET);
const NamedType kBlockKind(NamedType::BLOCK);
const NamedType kLayoutKind(NamedType::LAYOUT);
const NamedType kInstanceKind(NamedType::INSTANCE);

ConstraintType kind(int k) { return ConstraintType(k); }

// A path of one function-unit output, "x%dy%df".
PtrList* path(int x, int y) {
  // The tests hand this list straight to addEntry() and do not delete it afterwards. Point(1, 2)
  // becomes a single designator that prints as "x1y2f".
  auto* list = new PtrList;
  list->append(new Designator(CoordPtr(new PfuCoord(Point(x, y)))));
  return list;
}

TEST_F(TypedConstraintTest, DescriptionsNameKindValueOwnerAndLayout) {
  PairConstraint rloc(andGate, kPrim, kind(ConstraintType::RLOC), Point(3, 4));
  EXPECT_EQ(rloc.describe(), "RLOC of \"X3Y4\" for PRIM AND1");
  rloc.setLayout(layoutA);
  EXPECT_EQ(rloc.describe(), "RLOC of \"X3Y4\" for PRIM AND1 on LAYOUT A");

  // The owner is the block itself, and the text then names neither a value nor an owner. A layout
  // set later is still added.
  FlagConstraint cmos(block.get(), kBlockKind, kind(ConstraintType::CMOS));
  EXPECT_EQ(cmos.describe(), "CMOS");
  cmos.setLayout(layoutB);
  EXPECT_EQ(cmos.describe(), "CMOS on LAYOUT B");

  // A flag on a layout is restricted to it, and the description does not repeat it.
  FlagConstraint rttop(layoutA, kLayoutKind, kind(ConstraintType::RTTOP));
  EXPECT_EQ(rttop.layout(), layoutA);
  EXPECT_EQ(rttop.describe(), "RTTOP for LAYOUT A");

  ListConstraint route(n1, kNet, kind(ConstraintType::ROUTE));
  route.addEntry(path(1, 2));
  EXPECT_EQ(route.describe(), "ROUTE for NET N1");
  // For a list, describe() leaves the value out and describeWithValue() puts it in, whereas the
  // RLOC above shows its value in describe() already.
  EXPECT_EQ(route.describeWithValue(), "ROUTE of \"x1y2f\" for NET N1");
  EXPECT_EQ(route.ownerLabel(), "NET N1");
  EXPECT_EQ(route.ownerName(), "N1");
}

// The table holds raw pointers from new, so the loop that walks it must delete each one.
struct TextCase {
  Constraint* constraint;
  const char* text;
};

TEST_F(TypedConstraintTest, ValueTexts) {
  // Numbers with no name depend on the kind: 10 for GLOBAL reads "UNDEFINED", but -5 for TFORM
  // reads "ANY". BBOX takes an integer aspect or a pair of sizes. The same 255 prints as "0xff"
  // for ADDRESS and as "255" for W. Box corners may come in either order: (3,2) and (1,1) print as
  // "X1Y1, X3Y2".
  const TextCase cases[] = {
      {new IntConstraint(n1, kNet, kind(ConstraintType::GLOBAL), 3), "GCLK"},
      {new IntConstraint(n1, kNet, kind(ConstraintType::GLOBAL), 10), "UNDEFINED"},
      {new IntConstraint(instance, kInstanceKind, kind(ConstraintType::TFORM), 8), "ANY"},
      {new IntConstraint(instance, kInstanceKind, kind(ConstraintType::TFORM), 2), "ROT180"},
      {new IntConstraint(instance, kInstanceKind, kind(ConstraintType::TFORM), -5), "ANY"},
      {new IntConstraint(instance, kInstanceKind, kind(ConstraintType::BBOX), 1), "WIDE"},
      {new IntConstraint(instance, kInstanceKind, kind(ConstraintType::BBOX), 3), "UNDEFINED"},
      {new IntConstraint(cbuf, kPrim, kind(ConstraintType::CSIGNAL), SpecialPin::GCLK), "GCLK"},
      {new IntConstraint(cbuf, kPrim, kind(ConstraintType::CSIGNAL), 99), "UNDEFINED"},
      {new IntConstraint(cbuf, kPrim, kind(ConstraintType::RTMAX), 1), "UNDEFINED"},
      {new SignalConstraint(cbuf, kPrim, reg, kPrim, 6), "RDEN:REG1"},
      {new ValueConstraint(reg, kPrim, kind(ConstraintType::ADDRESS), 255), "0xff"},
      {new ValueConstraint(n1, kNet, kind(ConstraintType::W), 255), "255"},
      {new PairConstraint(instance, kInstanceKind, kind(ConstraintType::BBOX), Point(-1, 7)),
       "X-1Y7"},
      {new EdgeConstraint(ibuf, kPrim, kind(ConstraintType::LOC), Side::LEFT, 5), "LEFT 5"},
      {new BoxConstraint(block.get(), kBlockKind, kind(ConstraintType::RESERVE),
                         Box(Point(3, 2), Point(1, 1))),
       "X1Y1, X3Y2"},
      {new BoxConstraint(block.get(), kBlockKind, kind(ConstraintType::RESERVE), Box()), "EMPTY"},
      {new StringConstraint(block.get(), kBlockKind, kind(ConstraintType::PART), String("P1")),
       "P1"},
      {new FlagConstraint(ibuf, kPrim, kind(ConstraintType::NODELAY)), ""},
  };
  for (const TextCase& c : cases) {
    // EXPECT_EQ does not leave the test on a mismatch, so the delete below still runs. The failure
    // text calls describe(), which is why the delete has to come last.
    EXPECT_EQ(c.constraint->valueText(), c.text) << c.constraint->describe();
    delete c.constraint;
  }
}

TEST_F(TypedConstraintTest, AccessorsAnswerOnlyTheirShape) {
  IntConstraint csignal(cbuf, kPrim, kind(ConstraintType::CSIGNAL), 6);
  // An accessor that does not fit the constraint answers null instead of a default. Even value()
  // is null here, although the constraint holds the integer 6.
  EXPECT_EQ(csignal.globalSignal(), nullptr);
  // The ASSERT stops the test before the next line would dereference a null pointer.
  ASSERT_NE(csignal.cSignal(), nullptr);
  EXPECT_EQ(*csignal.cSignal(), 6);
  EXPECT_EQ(csignal.bboxAspect(), nullptr);
  EXPECT_EQ(csignal.pair(), nullptr);
  EXPECT_EQ(csignal.value(), nullptr);

  SignalConstraint rsignal(cbuf, kPrim, reg, kPrim, 7);
  ASSERT_NE(rsignal.globalSignal(), nullptr);
  EXPECT_EQ(*rsignal.globalSignal(), 7);
  EXPECT_EQ(rsignal.signalObject(), reg);
  // The constructor takes no kind argument; a SignalConstraint reports RSIGNAL by itself.
  EXPECT_EQ(rsignal.kind().value(), ConstraintType::RSIGNAL);

  EdgeConstraint edge(ibuf, kPrim, kind(ConstraintType::LOC), Side::TOP, 9);
  EXPECT_EQ(*edge.side(), Side::TOP);
  EXPECT_EQ(*edge.index(), 9);
  EXPECT_EQ(edge.text(), nullptr);

  ListConstraint reserve(block.get(), kBlockKind, kind(ConstraintType::RESERVE));
  // The entry list exists before anything is added, so null means the wrong shape and not an empty
  // list.
  EXPECT_NE(reserve.entries(), nullptr);
  EXPECT_EQ(reserve.designators(), nullptr);

  EXPECT_EQ(edge.domain().value(), Domain::PHYSICAL);
  // UNKNOWN gives domain 4, a value that Domain::isValid() rejects, so callers can't count on a
  // valid domain for each kind.
  EXPECT_EQ(FlagConstraint(block.get(), kBlockKind, kind(ConstraintType::UNKNOWN)).domain().value(),
            4);
  EXPECT_EQ(FlagConstraint(block.get(), kBlockKind, kind(ConstraintType::FLATTEN)).domain().value(),
            Domain::STRUCTURAL);
}

TEST_F(TypedConstraintTest, ReserveTextsBecomeBoxesAndEdges) {
  ListConstraint list(block.get(), kBlockKind, kind(ConstraintType::RESERVE));
  // Set on the list before parsing; the check on the edge below shows that the parsed entry
  // reports the same originator.
  list.setOriginator(Originator(Originator::WORKBENCH));
  // Splitting at ";" gives six items. The first two become a box and an edge. The other four fail:
  // a lower-case side letter, a second corner without its Y, a side letter Q, and the empty item
  // at the end.
  list.parseReserveItems(String("X1Y1,X3Y2;IOB_L5;IOB_l5;X1Y1,X3;IOB_Q2;"), block.get());
  // With exactly two entries, the first and last items are different objects and stand in the
  // order of the text.
  ASSERT_EQ(list.entries()->count(), 2);
  auto* box = static_cast<Constraint*>(list.entries()->firstItem());
  auto* edge = static_cast<Constraint*>(list.entries()->lastItem());
  ASSERT_NE(box->box(), nullptr);
  EXPECT_EQ(*box->box(), Box(1, 1, 3, 2));
  ASSERT_NE(edge->side(), nullptr);
  EXPECT_EQ(*edge->side(), Side::LEFT);
  EXPECT_EQ(*edge->index(), 5);
  EXPECT_TRUE(edge->isFromWorkbench());
  // The value text is not the input text: the edge given as "IOB_L5" comes back as "LEFT 5", and
  // items are joined with "; ".
  EXPECT_EQ(list.valueText(), "X1Y1, X3Y2; LEFT 5");

  // Each bad item is reported and skipped, the empty one after the last ";" too.
  ASSERT_EQ(reports().size(), 4u);
  for (const test::Report& r : reports()) {
    // This is the message id of the RESERVE kind, used here for parse errors as well.
    EXPECT_EQ(r.id, 49539);
    EXPECT_NE(r.text.find("Block TOP"), std::string::npos);
  }
}

TEST_F(TypedConstraintTest, ListTextsForDisplayStopAtTheirBudget) {
  ListConstraint route(n1, kNet, kind(ConstraintType::ROUTE));
  // Each path prints as ten characters, such as "x1000y100f". All 100 joined with "; " would need
  // 100*10 + 99*2 = 1198 characters, well over the limit of 512.
  for (int i = 0; i < 100; ++i) route.addEntry(path(1000, 100 + i % 10));
  String text = route.valueText();
  // 42 paths fit: 42*10 + 41*2 = 502, plus five for "; ..." makes 507. A 43rd path would bring the
  // paths alone to 514.
  EXPECT_EQ(text.length(), 507);
  EXPECT_EQ(text.str().substr(text.length() - 5), "; ...");
  // One call to valueText() yields one report, however many paths were dropped.
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].id, 49411);
  EXPECT_EQ(reports()[0].severity, 1);
  EXPECT_NE(reports()[0].text.find("ROUTE string exceeds maximum size (512) - curtailed"),
            std::string::npos);

  // Every path stays whole in the entries, which is what files store.
  TypedListIterator<Constraint> it(*route.entries());
  int n = 0;
  for (Constraint* e = it.first(); e != nullptr; e = it.next(), ++n)
    EXPECT_EQ(e->valueText().length(), 10);
  EXPECT_EQ(n, 100);
}

TEST_F(TypedConstraintTest, AnEmptyFirstEntryTakesNoSeparator) {
  ListConstraint route(n1, kNet, kind(ConstraintType::ROUTE));
  // An entry with no designators has an empty text. Placed first, it shows that the separator
  // depends on text already written and not on the entry's position; otherwise the result would
  // start with "; ".
  route.addEntry(new PtrList);
  route.addEntry(path(1, 2));
  route.addEntry(path(3, 4));
  EXPECT_EQ(route.valueText(), "x1y2f; x3y4f");
}

TEST_F(TypedConstraintTest, ClonesOutliveTheirOriginals) {
  // Allocated with new so that it can be destroyed before the copies are read.
  auto* route = new ListConstraint(n1, kNet, kind(ConstraintType::ROUTE));
  route->addEntry(path(1, 2));
  route->addEntry(path(3, 4));
  route->setLayout(layoutA);
  route->setOriginator(Originator(Originator::WORKBENCH));
  route->setGravity(Gravity(Gravity::HINT));
  auto* entry = static_cast<Constraint*>(route->entries()->firstItem());
  // One entry is cloned apart from its list, since it has to survive the list's deletion too.
  std::unique_ptr<Constraint> entryCopy(entry->clone());
  std::unique_ptr<Constraint> copy(route->clone());
  delete route;

  // This text also proves that the copy has both entries; without it, the loop below would pass on
  // an empty list.
  EXPECT_EQ(copy->valueText(), "x1y2f; x3y4f");
  EXPECT_EQ(copy->layout(), layoutA);
  EXPECT_EQ(copy->gravity().value(), Gravity::HINT);
  EXPECT_EQ(entryCopy->valueText(), "x1y2f");
  // The entries are written as records of their own: they carry the list's restriction and
  // originator.
  TypedListIterator<Constraint> it(*copy->entries());
  for (Constraint* e = it.first(); e != nullptr; e = it.next()) {
    EXPECT_EQ(e->layout(), layoutA);
    EXPECT_TRUE(e->isFromWorkbench());
  }

  SignalConstraint rsignal(cbuf, kPrim, reg, kPrim, 8);
  rsignal.setOriginator(Originator(Originator::MAPPING));
  std::unique_ptr<Constraint> signalCopy(rsignal.clone());
  // The clone refers to the same register as the original; the signal's object is not duplicated.
  EXPECT_EQ(signalCopy->signalObject(), reg);
  EXPECT_EQ(signalCopy->valueText(), "REGDATA:REG1");
  EXPECT_EQ(signalCopy->originator().value(), Originator::MAPPING);

  BoxConstraint empty(block.get(), kBlockKind, kind(ConstraintType::RESERVE), Box());
  std::unique_ptr<Constraint> boxCopy(empty.clone());
  // An empty box is still a box: the clone's box() must not turn null.
  EXPECT_TRUE(boxCopy->box()->isEmpty());
}

TEST_F(TypedConstraintTest, NotAppliedIsAWarningWithTheKindsMessage) {
  ValueConstraint init(reg, kPrim, kind(ConstraintType::INIT), 2);
  // The caller supplies the context, here the block's description, which stands before the message
  // as "Block TOP: ".
  init.reportNotApplied(block->describe());
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].id, 49525);
  EXPECT_EQ(reports()[0].severity, 2);
  EXPECT_NE(reports()[0].text.find("Block TOP: Cannot apply INIT of \"2\" for PRIM REG1"),
            std::string::npos)
      << reports()[0].text;
}

}  // namespace
}  // namespace tw
