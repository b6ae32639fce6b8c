// Raw constraints: targets and layout restrictions, the value shapes parsed from netlist
// properties, texts, clones, and the block's list of records.

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "design/conrawcm.h"
#include "designtest.h"

namespace tw {
namespace {

using RawConstraintTest = test::DesignTest;

// These tests cover a raw constraint on its own and the list of them that a block keeps. The first
// group sets targets and values on single records and checks what is stored and how it is put into
// text. The list tests then add, find, move and destroy records, and check that the newest stands
// first and that misuse ends the program. The last group makes random changes to a list and to a
// simple vector model side by side, and compares each find with a plain walk.
const NamedType kLayout(NamedType::LAYOUT);
const NamedType kPrim(NamedType::PRIM);
const NamedType kNet(NamedType::NET);
const NamedType kInstance(NamedType::INSTANCE);
const NamedType kBlock(NamedType::BLOCK);

// The record is on the heap and in no list. The caller has to add it to a list or hold it in a
// unique_ptr. The type may also be a code outside the named ones, which the random test makes use
// of.
RawConstraint* record(int type) {
  return new RawConstraint(Domain(Domain::PHYSICAL), Originator(Originator::SCHEMATICS),
                           Gravity(Gravity::REQUIRED), ConstraintType(type));
}

TEST_F(RawConstraintTest, ALayoutNamedBeforeOrAfterTheObjectRestrictsIt) {
  // Both records get the same two targets in opposite order and must end up alike.
  RawConstraint a, b;
  a.setTarget(kLayout, String("L1"));
  a.setTarget(kPrim, String("U5"));
  b.setTarget(kPrim, String("U5"));
  b.setTarget(kLayout, String("L1"));
  for (RawConstraint* r : {&a, &b}) {
    ASSERT_NE(r->targetKind(), nullptr);
    EXPECT_EQ(r->targetKind()->value(), NamedType::PRIM);
    EXPECT_EQ(*r->targetName(), "U5");
    ASSERT_NE(r->layoutName(), nullptr);
    EXPECT_EQ(*r->layoutName(), "L1");
    EXPECT_TRUE(r->hasLayout());
  }

  RawConstraint onlyLayout;
  onlyLayout.setTarget(kLayout, String("L1"));
  // With no other object, the layout is itself the target and restricts nothing, yet its name can
  // still be asked for as the layout's name.
  EXPECT_FALSE(onlyLayout.hasLayout());
  EXPECT_EQ(*onlyLayout.layoutName(), "L1");

  RawConstraint twoObjects;
  twoObjects.setTarget(kPrim, String("A"));
  twoObjects.setTarget(kNet, String("B"));
  // A second object replaces the first; just a layout is kept beside another target.
  EXPECT_EQ(twoObjects.targetKind()->value(), NamedType::NET);
  EXPECT_EQ(*twoObjects.targetName(), "B");
  EXPECT_EQ(twoObjects.layoutName(), nullptr);

  RawConstraint twoLayouts;
  twoLayouts.setTarget(kLayout, String("L1"));
  twoLayouts.setTarget(kLayout, String("L2"));
  // The first layout takes the place of the object and the second one restricts it, so the two
  // names differ.
  EXPECT_EQ(*twoLayouts.targetName(), "L1");
  EXPECT_EQ(*twoLayouts.layoutName(), "L2");

  RawConstraint none;
  EXPECT_EQ(none.targetKind(), nullptr);
  EXPECT_EQ(none.targetName(), nullptr);
  EXPECT_EQ(none.layoutName(), nullptr);
  // Without any target a record counts as one on the block itself.
  EXPECT_TRUE(none.targetIsBlock());
}

// One row gives a constraint type, the property text, whether parsing succeeds, and how the stored
// value reads back.
struct ParseCase {
  int type;
  const char* text;
  bool ok;
  const char* valueText;   // after parsing ("" when nothing is stored)
};

TEST_F(RawConstraintTest, PropertyTextsFillTheFirstShapeThatFits) {
  // Which shapes are tried depends on the type. IOB_Q3 has no valid side letter, so LOC falls back
  // to storing it as a label, while RLOC takes no labels and fails. FAST accepts just an empty
  // text. Letters are stored in upper case, 0x1F reads as 31, and text behind a complete pair, as
  // in X-1Y2junk, is ignored.
  const ParseCase cases[] = {
      {ConstraintType::LOC, "x3y4", true, "X3Y4"},
      {ConstraintType::LOC, "iob_t12", true, "TOP 12"},
      {ConstraintType::LOC, "port_l2", true, "LEFT 2"},
      {ConstraintType::LOC, "mylabel", true, "MYLABEL"},
      {ConstraintType::LOC, "", false, ""},
      {ConstraintType::LOC, "IOB_Q3", true, "IOB_Q3"},
      {ConstraintType::RLOC, "IOB_Q3", false, ""},
      {ConstraintType::RLOC, "X-1Y2junk", true, "X-1Y2"},
      {ConstraintType::RLOC, "label", false, ""},
      {ConstraintType::REGBIT, "0x1F", true, "31"},
      {ConstraintType::REGBIT, "12", true, "12"},
      {ConstraintType::REGBIT, "abc", false, ""},
      {ConstraintType::ADDRESS, "0XFF", true, "255"},
      {ConstraintType::FAST, "", true, ""},
      {ConstraintType::FAST, "yes", false, ""},
      {ConstraintType::TFORM, "any", true, "ANY"},
      {ConstraintType::TFORM, "rot90", true, "ROT90"},
      {ConstraintType::TFORM, "ROT45", false, ""},
      {ConstraintType::BBOX, "tall", true, "TALL"},
      {ConstraintType::BBOX, "X2Y3", true, "X2Y3"},
      {ConstraintType::BBOX, "long", false, ""},
      {ConstraintType::GLOBAL, "gclk", true, "GCLK"},
      {ConstraintType::UNKNOWN, "whatever", true, "WHATEVER"},
      {ConstraintType::NONE, "x", false, ""},
      {ConstraintType::NONE, "", false, ""},
  };
  for (const ParseCase& c : cases) {
    // A fresh record for each row, so that no value is carried over from the row before.
    std::unique_ptr<RawConstraint> r(record(c.type));
    EXPECT_EQ(r->parseValue(String(c.text)), c.ok) << ConstraintType(c.type).name() << " " << c.text;
    // This is checked for the failing rows as well: a text that does not fit must leave no value
    // behind.
    EXPECT_EQ(r->valueText(), c.valueText) << ConstraintType(c.type).name() << " " << c.text;
  }
  // A text that does not fit is told by the return value alone; reporting it is up to the caller.
  EXPECT_TRUE(reports().empty());
}

TEST_F(RawConstraintTest, ShapesSharingAFieldKeepWhatWasStoredLast) {
  RawConstraint r;
  r.setPair(1, 2);
  // The edge position is written into the field of the pair, so (1, 2) becomes (LEFT, 5). Both
  // shapes then count as present, and the pair's x reads as the side.
  r.setEdgePosition(Side::LEFT, 5);
  EXPECT_TRUE(r.hasPair());
  EXPECT_EQ(r.pairValue()->x, Side::LEFT);
  EXPECT_EQ(*r.edgeSide(), Side::LEFT);
  EXPECT_EQ(*r.edgeIndex(), 5);

  RawConstraint s;
  s.setAspect(String("TALL"));
  // The aspect is not handed out as a string even though the two share a field. Storing a string
  // afterwards overwrites the text but does not clear the mark that an aspect is present.
  EXPECT_EQ(s.stringValue(), nullptr);
  s.setString(String("X"));
  EXPECT_EQ(*s.stringValue(), "X");
  EXPECT_TRUE(s.hasAspect());
}

TEST_F(RawConstraintTest, ValueTexts) {
  RawConstraint empty;
  empty.setString(String());
  EXPECT_EQ(empty.valueText(), "(NULL)");

  RawConstraint badSide;
  // The code 4 names no side. The text says so and still shows the index.
  badSide.setEdgePosition(Side(4), 7);
  EXPECT_EQ(badSide.valueText(), "(UNDEFINED SIDE) 7");

  RawConstraint all;
  // The parts are joined in a fixed order, with no separator between the string, the number and
  // the first pair: T, -3 and X1Y2 become T-3X1Y2. The second pair and the direction each bring a
  // leading comma.
  all.setString(String("T"));
  all.setValue(-3);
  all.setPair(1, 2);
  all.setSecondPair(3, 4);
  all.setDirectionLevel(Direction::EAST, Level::LEVEL2);
  // The direction and level took the second pair's field: (EAST 2, LEVEL2 2).
  EXPECT_EQ(all.valueText(), "T-3X1Y2, X2Y2, EAST 2");

  RawConstraint badDirection;
  badDirection.setDirectionLevel(Direction::MAGIC, Level::LEVEL1);
  // The comma belongs to the direction part and is there even when nothing precedes it. No second
  // pair is shown, as the shared field was never set as one.
  EXPECT_EQ(badDirection.valueText(), ", (UNDEFINED DIRECTION) 1");
}

TEST_F(RawConstraintTest, Descriptions) {
  std::unique_ptr<RawConstraint> r(record(ConstraintType::RLOC));
  r->setTarget(kPrim, String("U5"));
  r->setTarget(kLayout, String("DEFAULT"));
  r->setPair(1, 2);
  EXPECT_EQ(r->describe(), "RLOC of \"X1Y2\" for PRIM U5 on LAYOUT DEFAULT");

  std::unique_ptr<RawConstraint> onBlock(record(ConstraintType::CMOS));
  // A target that is the block is left out of the description, so this reads the same as a record
  // without any target.
  onBlock->setTarget(kBlock, String("TOP"));
  EXPECT_EQ(onBlock->describe(), "CMOS");

  std::unique_ptr<RawConstraint> onLayout(record(ConstraintType::RTTOP));
  // A layout standing alone is described as the object, with "for", and not as a restriction, with
  // "on".
  onLayout->setTarget(kLayout, String("L1"));
  EXPECT_EQ(onLayout->describe(), "RTTOP for LAYOUT L1");

  std::unique_ptr<RawConstraint> badKind(record(ConstraintType::GROUP));
  // The code 12 has no kind name, so the description goes straight to the target's name.
  badKind->setTarget(NamedType(12), String("X"));
  EXPECT_EQ(badKind->describe(), "GROUP for X");
}

TEST_F(RawConstraintTest, ClonesCopyEveryPart) {
  std::unique_ptr<RawConstraint> r(record(ConstraintType::RESERVE));
  r->setTarget(kLayout, String("L1"));
  r->setTarget(kPrim, String("U5"));
  r->setTransform(String("ROT90"));
  r->setValue(9);
  r->setPair(1, 2);
  r->setSecondPair(3, 4);
  r->setDirectionLevel(Direction::SOUTH, Level::LEVEL3);
  std::unique_ptr<RawConstraint> copy(r->clone());
  // Comparing the descriptions covers type, target, layout and the values in one step. Originator,
  // gravity and domain do not appear in that text and are checked one by one.
  EXPECT_EQ(copy->describe(), r->describe());
  EXPECT_EQ(copy->originator().value(), Originator::SCHEMATICS);
  EXPECT_EQ(copy->gravity().value(), Gravity::REQUIRED);
  EXPECT_EQ(copy->domain().value(), Domain::PHYSICAL);
  EXPECT_TRUE(copy->hasTransform());
  // The copy must also keep which shape the text was stored as: a transform does not turn into a
  // plain string.
  EXPECT_FALSE(copy->hasString());
  EXPECT_EQ(copy->next(), nullptr);
}

TEST_F(RawConstraintTest, ReportsNameTheKindOrTheOffendingText) {
  std::unique_ptr<RawConstraint> r(record(ConstraintType::W));
  r->setValue(5);
  // Without a word, the report describes the record and has severity 2. With one, as in the second
  // call, it quotes that word instead, under another id and with severity 3.
  r->reportNotApplied(String("Block B"));
  String word("FOO");
  r->reportNotApplied(String("Block B"), &word);
  ASSERT_EQ(reports().size(), 2u);
  EXPECT_EQ(reports()[0].id, 49517);
  EXPECT_EQ(reports()[0].severity, 2);
  EXPECT_NE(reports()[0].text.find("Cannot apply W of \"5\""), std::string::npos);
  EXPECT_EQ(reports()[1].id, 49509);
  EXPECT_EQ(reports()[1].severity, 3);
  EXPECT_NE(reports()[1].text.find("Cannot interpret FOO"), std::string::npos);
}

class RawListTest : public test::DesignTest {
protected:
  Block block;
  RawConstraintList& list() { return block.rawConstraints(); }

  // A record without a target appears as "-", so that it still counts in the comparison.
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (RawConstraint* r = list().next(nullptr); r != nullptr; r = list().next(r))
      out.push_back(r->targetName() ? r->targetName()->str() : "-");
    return out;
  }

  // A null name leaves the record without a target, and the kind is then ignored. The check comes
  // before the adding because adding a record that the check refuses ends the program.
  RawConstraint* add(int type, NamedType kind, const char* name) {
    RawConstraint* r = record(type);
    if (name != nullptr) r->setTarget(kind, String(name));
    EXPECT_TRUE(list().canAdd(r));
    list().add(r);
    return r;
  }
};

TEST_F(RawListTest, NewRecordsGoToTheFront) {
  add(ConstraintType::LOC, kPrim, "A");
  RawConstraint* b = add(ConstraintType::RLOC, kPrim, "B");
  add(ConstraintType::LOC, kNet, "C");
  EXPECT_EQ(names(), (std::vector<std::string>{"C", "B", "A"}));
  EXPECT_EQ(list().owner(), &block);

  // A record that is already in the list cannot be added again; once it is removed, the same
  // question is answered with yes.
  EXPECT_FALSE(list().canAdd(b));
  list().remove(b);
  EXPECT_EQ(b->next(), nullptr);
  EXPECT_EQ(names(), (std::vector<std::string>{"C", "A"}));
  EXPECT_TRUE(list().canAdd(b));
  list().add(b);
  // A record added again goes to the front and does not return to its former place.
  EXPECT_EQ(names(), (std::vector<std::string>{"B", "C", "A"}));

  // Backwards: in the order of adding.
  std::vector<std::string> oldestFirst;
  for (RawConstraint* r = list().previous(nullptr); r != nullptr; r = list().previous(r))
    oldestFirst.push_back(r->targetName()->str());
  EXPECT_EQ(oldestFirst, (std::vector<std::string>{"A", "C", "B"}));
  list().remove(b);
  RawConstraint* oldest = list().previous(nullptr);
  // With B already out, removing the oldest leaves C alone. Both ends of the list then have to
  // give the same record, which shows that the back end was moved on.
  list().remove(oldest);
  delete oldest;
  EXPECT_EQ(list().previous(nullptr), list().next(nullptr));
  // B was taken out above and is deleted nowhere in this test, so it goes back into the list.
  list().add(b);
}

TEST_F(RawListTest, FindsByTypeAndTargetWithCase) {
  RawConstraint* a = add(ConstraintType::LOC, kPrim, "U5");
  RawConstraint* b = add(ConstraintType::RLOC, kPrim, "U5");
  RawConstraint* c = add(ConstraintType::LOC, kNet, "U5");
  RawConstraint* d = add(ConstraintType::LOC, kPrim, "U5");
  // From the front the list now holds d, c, b, a. The finds go in that order, and one that is
  // given a record begins behind it: behind d the next LOC is c, and behind c it is a.
  ConstraintType loc(ConstraintType::LOC);
  EXPECT_EQ(list().findByType(loc), d);
  EXPECT_EQ(list().findByType(loc, d), c);
  EXPECT_EQ(list().findByType(loc, c), a);
  EXPECT_EQ(list().findByType(ConstraintType(ConstraintType::FLATTEN)), nullptr);
  EXPECT_EQ(list().findByTarget(kPrim, String("U5")), d);
  EXPECT_EQ(list().findByTarget(kPrim, String("U5"), d), b);
  // Names are compared with case, so u5 does not find U5.
  EXPECT_EQ(list().findByTarget(kPrim, String("u5")), nullptr);
  EXPECT_EQ(list().findByTypeAndTarget(loc, kPrim, String("U5"), d), a);
  EXPECT_EQ(list().findByTypeAndTarget(loc, kNet, String("U5")), c);

  // A record whose type changes in the list is found under its new type.
  a->setType(ConstraintType(ConstraintType::FLATTEN));
  EXPECT_EQ(list().findByType(ConstraintType(ConstraintType::FLATTEN)), a);
  EXPECT_EQ(list().findByType(loc, c), nullptr);

  // The type plays no part here: d, b and the retyped a all go. The net of the same name stays,
  // which the names alone would not show, so the pointer is checked too.
  list().removeForTarget(kPrim, String("U5"));
  EXPECT_EQ(names(), (std::vector<std::string>{"U5"}));
  EXPECT_EQ(list().next(nullptr), c);
}

TEST_F(RawListTest, StructuralRecordsAreCheckedBeforeTheyJoin) {
  block.setName(String("TOP"));
  // FLATTEN is accepted for an instance or for the block, with or without its name, and takes no
  // text. The check reports each refusal with the block's name, and the record stays with its
  // caller.
  std::unique_ptr<RawConstraint> flattenPrim(record(ConstraintType::FLATTEN));
  flattenPrim->setTarget(kPrim, String("U1"));
  EXPECT_FALSE(list().canAdd(flattenPrim.get()));
  std::unique_ptr<RawConstraint> flattenText(record(ConstraintType::FLATTEN));
  flattenText->setString(String("X"));
  EXPECT_FALSE(list().canAdd(flattenText.get()));
  ASSERT_EQ(reports().size(), 2u);
  EXPECT_EQ(reports()[0].id, 49538);
  EXPECT_NE(reports()[0].text.find("Block TOP"), std::string::npos);
  EXPECT_NE(reports()[1].text.find("Cannot apply FLATTEN of \"X\""), std::string::npos);

  add(ConstraintType::FLATTEN, kInstance, "I1");
  add(ConstraintType::FLATTEN, kBlock, "TOP");
  add(ConstraintType::FLATTEN, kBlock, nullptr);
  // REPLACE is under neither of FLATTEN's limits: it may carry a text and sit on a primitive.
  RawConstraint* replace = record(ConstraintType::REPLACE);
  replace->setString(String("anything"));
  replace->setTarget(kPrim, String("P"));
  EXPECT_TRUE(list().canAdd(replace));
  list().add(replace);
  EXPECT_EQ(list().count(), 4);
}

TEST_F(RawListTest, MisuseIsFatal) {
  RawConstraint* r = add(ConstraintType::LOC, kPrim, "A");
  EXPECT_THROW(list().add(r), test::ProgramEnded);
  RawConstraint stranger;
  EXPECT_THROW(list().remove(&stranger), test::ProgramEnded);
  // Adding makes the same check itself and does not rely on the caller having asked. The record
  // was not taken over, so the unique_ptr still owns it.
  std::unique_ptr<RawConstraint> bad(record(ConstraintType::FLATTEN));
  bad->setTarget(kNet, String("N"));
  EXPECT_THROW(list().add(bad.get()), test::ProgramEnded);
}

TEST_F(RawListTest, ARecordDestroyedInTheListLeavesIt) {
  add(ConstraintType::LOC, kPrim, "A");
  RawConstraint* b = add(ConstraintType::LOC, kPrim, "B");
  add(ConstraintType::LOC, kPrim, "C");
  // A record takes itself out when destroyed, and both the links and the count have to follow.
  delete b;
  EXPECT_EQ(names(), (std::vector<std::string>{"C", "A"}));
  EXPECT_EQ(list().count(), 2);
}


// The finds answer what a plain walk of the list answers, while records come and go, move
// between lists and change their types and targets in place.
class RawListIndexTest : public RawListTest {
protected:
  // A second list to move records to and from, so that a record's place in one list cannot leak
  // into the finds of the other.
  Block otherBlock;
  RawConstraintList& other() { return otherBlock.rawConstraints(); }
  // The records of each list, newest first, as the test put them there.
  std::vector<RawConstraint*> mine, theirs;
  // Records that belong to no list. They are kept here until the test ends, because a find may be
  // told to continue behind one of them.
  std::vector<std::unique_ptr<RawConstraint>> loose;
  std::mt19937 random;

  // Structural types, types that share the slot of invalid types among them, and kinds
  // outside the table.
  const std::vector<int> types{ConstraintType::LOC,     ConstraintType::RLOC,
                               ConstraintType::GROUP,   ConstraintType::GLOBAL,
                               ConstraintType::FLATTEN, ConstraintType::REPLACE,
                               ConstraintType::UNKNOWN, ConstraintType::NONE,
                               40,                      -3};
  const std::vector<int> kinds{NamedType::PRIM, NamedType::NET, NamedType::INSTANCE,
                               NamedType::LAYOUT, NamedType::BLOCK, 12};
  // So few names, two of them differing just in case and one beginning like another, that equal
  // targets and near misses come up often.
  const std::vector<const char*> targetNames{"A", "a", "B", "AB"};

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }
  ConstraintType anyType() { return ConstraintType(types[pick(int(types.size()))]); }
  NamedType anyKind() { return NamedType(kinds[pick(int(kinds.size()))]); }
  String anyName() { return String(targetNames[pick(int(targetNames.size()))]); }

  RawConstraint* fresh() {
    RawConstraint* r = record(anyType().value());
    // With two draws a record may get a layout and an object, two objects of which the second
    // wins, or two layouts.
    int targets = pick(3);   // none, one, or a layout and an object
    for (int i = 0; i < targets; ++i) r->setTarget(anyKind(), anyName());
    return r;
  }

  // A record of either list, one in no list, or none, to continue a find after.
  const RawConstraint* anyAfter() {
    // One case in five each starts at the front, behind a record of the other list, or behind a
    // loose record; the remaining two start behind one of this list. If the list chosen from is
    // empty, the search starts at the front.
    switch (pick(5)) {
      case 0: return nullptr;
      case 1: return theirs.empty() ? nullptr : theirs[pick(int(theirs.size()))];
      case 2:
        loose.emplace_back(fresh());
        return loose.back().get();
      default: return mine.empty() ? nullptr : mine[pick(int(mine.size()))];
    }
  }

  // The kind is null for a record without a target, so it is tested first; the name is
  // dereferenced after that.
  static bool onTarget(const RawConstraint* r, NamedType kind, const String& name) {
    return r->targetKind() != nullptr && r->targetKind()->equals(kind) &&
           *r->targetName() == name;
  }
  // The plain walk: on from the record's successor, in whatever list that is.
  template <class Match>
  static RawConstraint* walk(const RawConstraintList& list, const RawConstraint* after,
                             Match match) {
    // It follows the record's own link and does not ask the given list. Behind a record of the
    // other list it therefore goes on in that one, and behind a loose record it ends at once.
    for (RawConstraint* r = after != nullptr ? after->next() : list.next(nullptr); r != nullptr;
         r = r->next())
      if (match(r)) return r;
    return nullptr;
  }

  void checkFinds() {
    // Count and order are compared with the model first. Without this, a find and the walk could
    // agree on a list that is itself wrong.
    ASSERT_EQ(list().count(), int(mine.size()));
    std::vector<RawConstraint*> walked;
    for (RawConstraint* r = list().next(nullptr); r != nullptr; r = list().next(r))
      walked.push_back(r);
    ASSERT_EQ(walked, mine);
    for (int i = 0; i < 12; ++i) {
      ConstraintType type = anyType();
      NamedType kind = anyKind();
      String name = anyName();
      const RawConstraint* after = anyAfter();
      auto ofType = [&](const RawConstraint* r) { return r->type().equals(type); };
      auto ofTarget = [&](const RawConstraint* r) { return onTarget(r, kind, name); };
      auto ofBoth = [&](const RawConstraint* r) { return ofType(r) && ofTarget(r); };
      ASSERT_EQ(list().findByType(type, after), walk(list(), after, ofType));
      ASSERT_EQ(list().findByTarget(kind, name, after), walk(list(), after, ofTarget));
      ASSERT_EQ(list().findByTypeAndTarget(type, kind, name, after),
                walk(list(), after, ofBoth));
      ASSERT_EQ(list().nextNonStructural(after),
                walk(list(), after, [](const RawConstraint* r) { return !r->isStructural(); }));
    }
    // Whole continuations, as the callers loop.
    ConstraintType type = anyType();
    NamedType kind = anyKind();
    String name = anyName();
    // The expected records come from the model and not from the links, so this loop is checked
    // independently of the walk above.
    std::vector<RawConstraint*> found, expected;
    for (RawConstraint* r = list().findByTypeAndTarget(type, kind, name); r != nullptr;
         r = list().findByTypeAndTarget(type, kind, name, r))
      found.push_back(r);
    for (RawConstraint* r : mine)
      if (r->type().equals(type) && onTarget(r, kind, name)) expected.push_back(r);
    ASSERT_EQ(found, expected);
  }

  void step() {
    // Picked before the case is known, and null when the list is empty, so the cases that use it
    // have to test for that.
    RawConstraint* victim = mine.empty() ? nullptr : mine[pick(int(mine.size()))];
    switch (pick(9)) {
      case 0:
      case 1: {
        RawConstraint* r = fresh();
        if (list().canAdd(r)) {
          list().add(r);
          mine.insert(mine.begin(), r);
        } else {
          // The list has not taken a refused record over, so it is destroyed here.
          delete r;
        }
        break;
      }
      case 2:   // to the other list, or destroyed
        if (victim == nullptr) break;
        mine.erase(std::find(mine.begin(), mine.end(), victim));
        list().remove(victim);
        // A record may have been retyped or retargeted in place since it was first accepted, for
        // example a LOC on a net turned into a FLATTEN. It is asked about again, because adding it
        // regardless would end the program.
        if (pick(2) == 0 && other().canAdd(victim)) {
          other().add(victim);
          theirs.insert(theirs.begin(), victim);
        } else {
          delete victim;
        }
        break;
      case 3:   // back from the other list
        if (theirs.empty()) break;
        victim = theirs[pick(int(theirs.size()))];
        theirs.erase(std::find(theirs.begin(), theirs.end(), victim));
        other().remove(victim);
        if (list().canAdd(victim)) {
          list().add(victim);
          mine.insert(mine.begin(), victim);
        } else {
          delete victim;
        }
        break;
      case 4:
        // The record keeps its place in the list, so the model is not touched, but the finds must
        // see it under its new target at once. The same goes for the new type in the next case.
        if (victim != nullptr) victim->setTarget(anyKind(), anyName());
        break;
      case 5:
        if (victim != nullptr) victim->setType(anyType());
        break;
      case 6:
        // About 1 step in 36 (1/9 times 1/4). A reset record remains in the list, and so in the
        // model too.
        if (victim != nullptr && pick(4) == 0) victim->reset();
        break;
      case 7: {
        NamedType kind = anyKind();
        String name = anyName();
        // The model goes first: the comparison reads the records, so it has to be done while they
        // are still in the list.
        mine.erase(std::remove_if(mine.begin(), mine.end(),
                                  [&](RawConstraint* r) { return onTarget(r, kind, name); }),
                   mine.end());
        list().removeForTarget(kind, name);
        break;
      }
      case 8:   // destroyed while in the list
        if (victim == nullptr || pick(2) == 0) break;
        mine.erase(std::find(mine.begin(), mine.end(), victim));
        delete victim;
        break;
    }
  }
};

TEST_F(RawListIndexTest, FindsAgreeWithAPlainWalk) {
  // Four seeds of 1500 steps each give 6000 states, and the finds are compared after each step.
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    random.seed(seed);
    for (int i = 0; i < 1500; ++i) {
      step();
      // A failed assertion inside checkFinds leaves just that function. This wrapper ends the test
      // at the first bad step, before later steps build on a broken list.
      ASSERT_NO_FATAL_FAILURE(checkFinds());
    }
    // Both lists are emptied together with their models, so that each seed starts from nothing.
    // The loose records stay, since they are in neither list.
    list().deleteAll();
    other().deleteAll();
    mine.clear();
    theirs.clear();
  }
}

TEST_F(RawListIndexTest, RetargetingInListOrderKeepsTheOrder) {
  // As a replacement turns an instance's records into the primitive's: each record, found
  // by its old target, takes the new one, and the records stay in list order under it.
  std::vector<RawConstraint*> records;
  for (int i = 0; i < 6; ++i) {
    // Inserting at the front mirrors the list, so the vector holds the instance's records in list
    // order.
    records.insert(records.begin(), add(ConstraintType::LOC, kInstance, "X"));
    // Records on other targets stand in between. For i = 1, 3 and 5 they are already on the
    // primitive X, so the retargeted records have to be merged among them by position and not
    // appended.
    add(ConstraintType::LOC, kPrim, i % 2 ? "X" : "Y");
  }
  for (RawConstraint* r = list().findByTarget(kInstance, String("X")); r != nullptr;) {
    // The following record is looked up while r still has its old target.
    RawConstraint* next = list().findByTarget(kInstance, String("X"), r);
    r->setTarget(kPrim, String("X"));
    r = next;
  }
  EXPECT_EQ(list().findByTarget(kInstance, String("X")), nullptr);
  // The find also returns the three records that were on the primitive from the start. They are
  // filtered out, and the six others must come in their old order.
  std::vector<RawConstraint*> walked;
  for (RawConstraint* r = list().findByTarget(kPrim, String("X")); r != nullptr;
       r = list().findByTarget(kPrim, String("X"), r))
    if (std::find(records.begin(), records.end(), r) != records.end()) walked.push_back(r);
  EXPECT_EQ(walked, records);
}

}  // namespace
}  // namespace tw
