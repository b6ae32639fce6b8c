// The session's constraint and preference commands on small layouts of the authored die:
// what each attaches, journals and reports, and the editor's collection and generation.

#include <algorithm>
#include <functional>
#include <set>
#include <string>

#include "../router/routertest.h"
#include "design/conman.h"
#include "design/constrnt.h"
#include "design/sfu.h"
#include "design/sprim.h"
#include "foundation/profile.h"
#include "session/edsess.h"

namespace tw {
namespace {

// Drives the session's constraint and preference commands on a fresh block TOP and its default
// layout, then checks the outcome from three sides: the constraints the block now holds, the
// journal text and the numbered reports. SetUp must run first, because the helpers build on the
// block and layout it makes. Journal checks read from a shared mark that moves only when a test
// asks, so a test checking one command's lines marks the journal just before running it.
class ConstraintCommandTest : public test::RouterTest {
protected:
  void SetUp() override {
    RouterTest::SetUp();
    top = addBlock("TOP");
    layout = top->defaultLayout();
  }

  // A unit holding one gate, as mapping makes them; placed at the cell when asked.
  SFu* gateUnit() {
    SFu* unit = unitOf(top);
    unit->addMember(top->createAutoNamedPrimitive(ElementType::AND));
    return unit;
  }
  SFu* placedGateUnit(int x, int y) {
    SFu* unit = gateUnit();
    // EXPECT rather than ASSERT, since ASSERT returns without a value and so cannot stand in a
    // function that returns a unit.
    EXPECT_TRUE(layout->placeObject(unit, PfuCoord(Point(x, y)), false));
    return unit;
  }

  // The constraints of the block that apply to the layout, in chain order.
  std::vector<Constraint*> constraints() {
    std::vector<Constraint*> all;
    ConstraintManager& m = top->constraints();
    // The chain is walked to its end before anything is returned, so callers hold a snapshot and
    // can remove constraints while looping over it.
    for (Constraint* c = m.first(layout); c != nullptr; c = m.next(c, layout)) all.push_back(c);
    return all;
  }
  // The journal from the last mark on.
  void clearJournal() { mark_ = journalText().size(); }
  std::string journalSince() const { return journalText().substr(mark_); }
  std::vector<std::string> journalLines() const {
    std::vector<std::string> lines;
    std::string text = journalSince();
    for (std::size_t at = 0; at < text.size();) {
      // The last piece may lack a newline: substr then clamps to the rest of the text and the
      // index jumps to the end. A trailing newline adds no empty line: "a;\nb;\n" gives "a;" from
      // 0 and "b;" from 3, then stops at 6.
      std::size_t end = text.find('\n', at);
      lines.push_back(text.substr(at, end - at));
      at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
  }

  const std::string l = "layout(\"TOP\",\"DEFAULT\")";
  // Zero until the first clearJournal, so a test that never marks sees the whole journal.
  std::size_t mark_ = 0;
  LayoutBlock* top = nullptr;
  Layout* layout = nullptr;
};

TEST_F(ConstraintCommandTest, APairOnAThreePrimitiveUnitMakesOneConstraintPerPrimitive) {
  SFu* unit = unitOf(top);
  // Three different element types, so the count of three below shows that the unit's pair reaches
  // each member whatever its type.
  const ElementType types[] = {ElementType::BUF, ElementType::AND, ElementType::REG};
  std::vector<Primitive*> members;
  for (ElementType type : types) {
    members.push_back(top->createAutoNamedPrimitive(type));
    unit->addMember(members.back());
  }
  const ConstraintType rloc(ConstraintType::RLOC);
  EXPECT_TRUE(session_.addPrimitivePairConstraint(layout, rloc, Point(3, 4), unit));
  std::vector<Constraint*> made = constraints();
  ASSERT_EQ(made.size(), 3u);
  for (std::size_t i = 0; i < made.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NE(std::find(members.begin(), members.end(), made[i]->owner()), members.end());
    // The first round compares with null, so it checks that there is an owner at all; later rounds
    // check that neighbours in the chain have different owners.
    EXPECT_NE(made[i]->owner(), i > 0 ? made[i - 1]->owner() : nullptr);
    EXPECT_EQ(made[i]->ownerKind().value(), NamedType::PRIM);
    EXPECT_TRUE(made[i]->isFromWorkbench());
    EXPECT_EQ(made[i]->layout(), layout);
  }
  EXPECT_TRUE(design.isModified());
  // One line a primitive: each replays as one constraint.
  EXPECT_EQ(journalLines().size(), 3u) << journalText();
  EXPECT_EQ(journalLines()[0], "createConstraint(" + l + ",\"RLOC\",primitive(\"TOP\",\"" +
                                   members[0]->name().str() + "\"),3,4);");

  // The same kind from the same originator again is refused, deleted and answered false.
  EXPECT_FALSE(session_.addPrimitivePairConstraint(layout, rloc, Point(5, 5), members[0]));
  EXPECT_EQ(constraints().size(), 3u);
}

TEST_F(ConstraintCommandTest, TheAddersBuildTheirShapesOnTheirOwners) {
  Instance* instance = top->getOrCreateInstance(String("SUB"), String("U1"));
  struct Case {
    const char* name;
    // Held as a callable so that the command runs inside the loop, after the journal mark and the
    // count have been taken.
    std::function<bool()> add;
    NamedType owner;
    const char* journal;   // empty: a comment line
  };
  const ConstraintType reserve(ConstraintType::RESERVE);
  const Case cases[] = {
      {"instance pair", [&] { return session_.addInstancePairConstraint(layout, ConstraintType(ConstraintType::RLOC), Point(2, 3), instance); },
       NamedType::INSTANCE, "createConstraint(layout(\"TOP\",\"DEFAULT\"),\"RLOC\",instance(\"TOP\",\"U1\"),2,3);"},
      {"side", [&] { return session_.addSideConstraint(layout, reserve, Side::LEFT, 5); },
       NamedType::LAYOUT, "createConstraint(layout(\"TOP\",\"DEFAULT\"),\"RESERVE\",left,5);"},
      {"box", [&] { return session_.addBoxConstraint(layout, reserve, Box(0, 1, 4, 3)); },
       NamedType::LAYOUT, "createConstraint(layout(\"TOP\",\"DEFAULT\"),\"RESERVE\",0,1,4,3);"},
      {"aspect", [&] { return session_.addAspectConstraint(layout, ConstraintType(ConstraintType::BBOX), AspectType(AspectType::TALL)); },
       NamedType::LAYOUT, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearJournal();
    // Constraints pile up from case to case, so each case is measured against the count just
    // before it.
    std::size_t before = constraints().size();
    EXPECT_TRUE(c.add());
    ASSERT_EQ(constraints().size(), before + 1);
    bool found = false;
    for (Constraint* k : constraints()) found = found || (k->ownerKind().value() == c.owner.value() && k->isFromWorkbench());
    EXPECT_TRUE(found);
    if (*c.journal) {
      EXPECT_EQ(journalLines()[0], c.journal);
    } else {
      // rfind with position 0 can match only at the very start, which makes it a "starts with"
      // test.
      EXPECT_EQ(journalSince().rfind("// constraint added: ", 0), 0u) << journalSince();
    }
  }
}

TEST_F(ConstraintCommandTest, ListingRemovingAndCollecting) {
  // Without constraints: the header only, and false.
  EXPECT_FALSE(session_.listConstraints(layout));
  EXPECT_EQ(journalText(), "constraint();\n// Constraints: TOP: Constraints for DEFAULT\n");
  EXPECT_EQ(reportTexts(49411), std::vector<std::string>{"Constraints: TOP: Constraints for DEFAULT"});

  SFu* a = gateUnit();
  SFu* b = gateUnit();
  const ConstraintType rloc(ConstraintType::RLOC);
  ASSERT_TRUE(session_.addPrimitivePairConstraint(layout, rloc, Point(1, 1), a));
  ASSERT_TRUE(session_.addPrimitivePairConstraint(layout, rloc, Point(2, 2), b));
  // Drops the header reported by the empty listing above; the three texts expected next are one
  // header and two constraints.
  clearReports();
  EXPECT_TRUE(session_.listConstraints(layout));
  EXPECT_EQ(reportTexts(49411).size(), 3u);

  // The editor collects the selection's constraints; with nothing selected the block's.
  PtrList list;
  EXPECT_TRUE(session_.collectConstraints(layout, list));
  EXPECT_EQ(list.count(), 2);
  list.clear();
  layout->select(b);
  EXPECT_TRUE(session_.collectConstraints(layout, list));
  ASSERT_EQ(list.count(), 1);
  // The unit was selected, but the constraint belongs to its member primitive, so the collection
  // has to go from unit to members.
  EXPECT_EQ(static_cast<Constraint*>(list.firstItem())->owner(), b->primitiveIterator().first());
  list.clear();
  layout->deselect(b);

  Constraint* first = constraints()[0];
  clearJournal();
  EXPECT_TRUE(session_.removeConstraint(layout, first));
  EXPECT_EQ(constraints().size(), 1u);
  EXPECT_EQ(journalSince().rfind("// constraint removed: ", 0), 0u) << journalSince();
  // One the block does not hold changes nothing.
  Constraint* stray = new PairConstraint(a->primitiveIterator().first(), NamedType::PRIM, rloc, Point(9, 9));
  // The stray names a real primitive as its owner but was never added to the block. The refused
  // call does not take it over, so the test still owns it and deletes it.
  EXPECT_FALSE(session_.removeConstraintAlt(layout, stray));
  delete stray;
  EXPECT_EQ(constraints().size(), 1u);
}

TEST_F(ConstraintCommandTest, GenerationTakesTheSelectionFirstElseTheWholeLayout) {
  placedGateUnit(3, 4);
  SFu* b = placedGateUnit(7, 8);
  gateUnit();   // unplaced: nothing generated for it
  // Nothing selected: the whole layout.
  EXPECT_TRUE(session_.generateConstraints(layout, true, true, false, true));
  std::vector<Constraint*> made = constraints();
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[0]->kind(), ConstraintType::RLOC);
  // A set, so the check does not depend on chain order. Each pair is the cell of its unit: the one
  // placed at (3,4) gives the pair 3,4.
  std::set<std::pair<int, int>> pairs;
  for (Constraint* c : made) pairs.insert({c->pair()->x, c->pair()->y});
  EXPECT_EQ(pairs, (std::set<std::pair<int, int>>{{3, 4}, {7, 8}}));

  // With a selection, only the selection; an existing constraint is refused: false.
  for (Constraint* c : made) session_.removeConstraint(layout, c);
  layout->select(b);
  EXPECT_TRUE(session_.generateConstraints(layout, false, true, false, true));
  made = constraints();
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0]->owner(), b->primitiveIterator().first());
  EXPECT_FALSE(session_.generateConstraints(layout, false, true, false, true));
  // The windowless session generates nothing.
  CommandSession plain;
  EXPECT_FALSE(plain.generateConstraints(layout, true, true, true, true));
}

TEST_F(ConstraintCommandTest, PreferencesThatOneSettingLineCannotHoldAreRefused) {
  std::string dir = test::scratchDirectory("prefs");
  test::ScopedSettings settings(dir + "/p.ini", "[Trial]\nKept=1\n");
  struct Case {
    const char* section;
    const char* key;
    const char* text;   // null: the number 5
    bool written;
  };
  // Each refused text would break the line format: "]" closes a section header early, "=" ends the
  // key early, and a line break starts another line. "x\nKept=0" would add a second Kept setting.
  const Case cases[] = {
      {"Trial", "Name", "plain text", true},
      {"Trial", "Count", nullptr, true},
      {"Tri]al", "Name", "x", false},
      {"Trial", "Na=me", "x", false},
      {"Trial", "Na=me", nullptr, false},
      {"Trial", "Name", "x\nKept=0", false},
      {"Trial", "Name", "x\r", false},
      {"Tri\nal", "Name", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    clearJournal();
    // Without this, a refusal reported in an earlier case would still be seen in a later one.
    clearReports();
    bool ok = c.text ? session_.setPreferenceString(String(c.section), String(c.key), String(c.text))
                     : session_.setPreferenceInt(String(c.section), String(c.key), 5);
    EXPECT_EQ(ok, c.written);
    EXPECT_EQ(journalSince().rfind("setPreference(", 0), 0u);   // journaled either way
    EXPECT_EQ(sawReport(50200), !c.written);
  }
  // The default of 0 differs from the stored 1, so a lost key and an overwritten one would both
  // show. Name likewise still holds the text of the first case, after the refused writes to it.
  EXPECT_EQ(profileInt("Trial", "Kept", 0), 1);
  EXPECT_EQ(profileString("Trial", "Name", ""), "plain text");
  EXPECT_EQ(session_.getPreferenceInt(String("Trial"), String("Absent"), 10), 10);
}

}  // namespace
}  // namespace tw
