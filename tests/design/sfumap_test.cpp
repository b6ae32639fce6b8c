// Packing logic primitives into function units: which primitives end up sharing a unit under
// the absorption rule and the FASTPIN, MAPGROUP, PRESERVE and RLOC constraints, what fails,
// and the walks matching the plain repeated walks on random netlists.

#include <algorithm>
#include <functional>
#include <random>
#include <set>

#include "design/sfumap.h"
#include "maptest.h"

namespace tw {
namespace {

using test::Names;

// Runs the mapping pass over small netlists written as text records and compares the units it
// leaves, given as member names joined by plus signs. A test that maps a second netlist calls
// freshBlock() first, then loads the records, then attaches constraints to primitives by name, and
// then calls map(). The last test gives random netlists both to the pass and to plainMap(), a slow
// version written out here, and compares the answer, the status and a full description of the
// units.
class SfuMapTest : public test::MapTest {
protected:
  bool map() {
    // A failing pass leaves 3 here, so the status is cleared before each run to keep an earlier
    // failure out of the next check.
    status_ = 0;
    return mapSfuGroups(&block(), status_);
  }
  // The units by their members, both sorted: for outcomes that do not depend on the order
  // of the constraint chain.
  Names sortedUnits() {
    // Each unit's text is cut at its plus signs, its members are sorted and joined again, and then
    // the units are sorted. The units "G2" and "G1+B" come out as "B+G1" and "G2".
    Names units;
    for (const std::string& unit : test::unitsOf(block())) {
      Names members;
      std::string::size_type start = 0, plus;
      while ((plus = unit.find('+', start)) != std::string::npos) {
        members.push_back(unit.substr(start, plus - start));
        start = plus + 1;
      }
      // The last member has no plus sign behind it, so the loop leaves it over. For a unit of one
      // member, such as "G2", the loop body never runs and this takes the whole text.
      members.push_back(unit.substr(start));
      std::sort(members.begin(), members.end());
      std::string joined;
      for (const std::string& m : members) joined += (joined.empty() ? "" : "+") + m;
      units.push_back(joined);
    }
    std::sort(units.begin(), units.end());
    return units;
  }
};

// Two ways to have nothing to do: a block without primitives, and a block whose primitives all sit
// in units already. Both must succeed without setting the modified flag.
TEST_F(SfuMapTest, BlockWithNothingToMapIsLeftAlone) {
  EXPECT_TRUE(map());
  EXPECT_FALSE(block().isModified());

  netlist({"(PRIM AND G (I0 A) (I1 B) (O Y))", "(PRIM REG R (D Y) (Q Q))"});
  ASSERT_TRUE(map());
  EXPECT_TRUE(block().isModified());
  Names units = test::unitsOf(block());
  // The first run set the flag, so it must be cleared here or the check after the second run could
  // not tell who set it.
  block().clearModified();
  EXPECT_TRUE(map());
  EXPECT_EQ(status_, 0);
  EXPECT_FALSE(block().isModified());
  EXPECT_EQ(test::unitsOf(block()), units);
}

// The expected units are compared in the block's own order, so a case checks the order of seeding
// as well as the sharing. Registers come first: with D read by both R and H the result is R, G, H
// although G is the first record.
TEST_F(SfuMapTest, PrimitivesShareUnitsByTheAbsorptionRule) {
  struct Case {
    const char* what;
    Names records;
    Names units;
  };
  const Case cases[] = {
      {"two registers never share",
       {"(PRIM REG R1 (D A) (Q B))", "(PRIM REG R2 (D B) (Q C))"},
       {"R1", "R2"}},
      {"a register takes the gate on its data net",
       {"(PRIM AND G (I0 A) (I1 B) (O D))", "(PRIM REG R (D D) (Q Q))"},
       {"R+G"}},
      {"not when the data net has another reader",
       {"(PRIM AND G (I0 A) (I1 B) (O D))", "(PRIM REG R (D D) (Q Q))",
        "(PRIM OR H (I0 D) (I1 Q) (O Z))"},
       {"R", "G", "H"}},
      {"a gate takes the one buffer on its output",
       {"(PRIM AND G (I0 A) (I1 B) (O Y))", "(PRIM BUF B1 (I Y) (O Z))"},
       {"G+B1"}},
      {"but not one of two",
       {"(PRIM AND G (I0 A) (I1 B) (O Y))", "(PRIM BUF B1 (I Y) (O Z1))",
        "(PRIM BUF B2 (I Y) (O Z2))"},
       {"G", "B1", "B2"}},
      {"a gate takes the buffer in front of it; the gate seeds before the buffer",
       {"(PRIM BUF B (I A) (O N))", "(PRIM AND G (I0 N) (I1 C) (O Y))"},
       {"G+B"}},
      {"a buffer whose output also leaves the unit stays out",
       {"(PRIM BUF B (I A) (O N))", "(PRIM AND G (I0 N) (I1 C) (O Y))", "(PRIM REG R (D N) (Q Q))"},
       {"R", "G", "B"}},
      {"seeds: buffer, constant, gate give the gate first",
       {"(PRIM BUF B (I A) (O X))", "(PRIM ONE K (VCC Y))", "(PRIM AND G (I0 C) (I1 D) (O Z))"},
       {"G", "B", "K"}},
      {"seeds: buffer, constant",
       {"(PRIM BUF B (I A) (O X))", "(PRIM ONE K (VCC Y))"},
       {"B", "K"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    freshBlock();
    netlist(c.records);
    EXPECT_TRUE(map());
    EXPECT_EQ(status_, 0);
    EXPECT_EQ(test::unitsOf(block()), c.units);
  }
}

// Different RLOCs on gate and buffer part them, equal ones do not, and one RLOC alone is no
// obstacle. PRESERVE on either of the two is enough to keep both by themselves.
TEST_F(SfuMapTest, PreserveAndRelativeLocationsKeepPrimitivesApart) {
  struct Case {
    const char* what;
    // A function rather than data, because the constraints go on primitives that do not exist
    // until the loop has built the fresh block and loaded its netlist.
    std::function<void()> constrain;
    Names units;
  };
  const Case cases[] = {
      {"nothing", [] {}, {"G+B"}},
      {"PRESERVE on the gate", [this] { preserve("G"); }, {"G", "B"}},
      {"PRESERVE on the buffer", [this] { preserve("B"); }, {"G", "B"}},
      {"RLOC (1, 2) and (1, 3)",
       [this] {
         rloc("G", 1, 2);
         rloc("B", 1, 3);
       },
       {"G", "B"}},
      {"RLOC (1, 2) twice",
       [this] {
         rloc("G", 1, 2);
         rloc("B", 1, 2);
       },
       {"G+B"}},
      {"RLOC on one only", [this] { rloc("B", 1, 3); }, {"G+B"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    freshBlock();
    netlist({"(PRIM AND G (I0 A) (I1 C) (O Y))", "(PRIM BUF B (I Y) (O Z))"});
    c.constrain();
    EXPECT_TRUE(map());
    EXPECT_EQ(test::unitsOf(block()), c.units);
  }
}

// Two gates cannot share a unit, so the second member of M ends in a unit of its own and is warned
// about, while the pass still succeeds. B is outside the group and joins G1 by the ordinary rule.
TEST_F(SfuMapTest, MapGroupSeedsAUnitAndWarnsOfAMemberThatCannotJoin) {
  netlist({"(PRIM AND G1 (I0 A) (I1 B) (O Y1))", "(PRIM BUF B (I Y1) (O Z))",
           "(PRIM AND G2 (I0 C) (I1 D) (O Y2))"});
  text("G1", ConstraintType::MAPGROUP, "M");
  text("G2", ConstraintType::MAPGROUP, "M");
  EXPECT_TRUE(map());
  // Which gate is met first depends on the constraint chain, hence the sorted form here and a
  // warning text checked without the gate's name.
  EXPECT_EQ(sortedUnits(), (Names{"B+G1", "G2"}));
  // The member met first seeds the group's unit quietly; the other cannot join it.
  std::vector<std::string> warnings = reportTexts(49495);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find(" into MAPGROUP M"), std::string::npos);
}

// The same netlist is mapped without and with the group, so that the changed partner of B2 can
// come from nothing but the step order. With the group, B1 and B2 are already together when G is
// seeded, and G finds nothing left to take.
TEST_F(SfuMapTest, MapGroupMembersJoinBeforeTheRestIsSeeded) {
  // Left to the last step, B2 would go to the gate, which seeds first and reads it.
  netlist({"(PRIM AND G (I0 Z) (I1 D) (O Y))", "(PRIM BUF B1 (I A) (O N))",
           "(PRIM BUF B2 (I N) (O Z))"});
  EXPECT_TRUE(map());
  EXPECT_EQ(sortedUnits(), (Names{"B1", "B2+G"}));

  freshBlock();
  netlist({"(PRIM AND G (I0 Z) (I1 D) (O Y))", "(PRIM BUF B1 (I A) (O N))",
           "(PRIM BUF B2 (I N) (O Z))"});
  text("B1", ConstraintType::MAPGROUP, "M");
  text("B2", ConstraintType::MAPGROUP, "M");
  EXPECT_TRUE(map());
  EXPECT_EQ(sortedUnits(), (Names{"B1+B2", "G"}));
  EXPECT_TRUE(reportTexts(49495).empty());
}

TEST_F(SfuMapTest, FastPinGivesAUnitOfItsOwn) {
  // The fast gate is not merged with the buffer on its output.
  netlist({"(PRIM AND G (I0 A) (I1 B) (O Y))", "(PRIM BUF B1 (I Y) (O Z))"});
  text("G", ConstraintType::FASTPIN, "A");
  // The group has G as its one member, yet a warning is expected: the fast gate already has its
  // own unit and does not seed one for M.
  text("G", ConstraintType::MAPGROUP, "M");
  EXPECT_TRUE(map());
  EXPECT_EQ(test::unitsOf(block()), (Names{"G", "B1"}));
  EXPECT_EQ(block().findFunctionUnit(String("G"))->configuration(), CombConfig::AandBf);
  EXPECT_EQ(reportTexts(49495).size(), 1u);

  // A gate that has no fast form fails the pass but is mapped all the same.
  freshBlock();
  netlist({"(PRIM XOR X (I0 A) (I1 B) (O Y))"});
  text("X", ConstraintType::FASTPIN, "A");
  // A failed constraint and a failed mapping are different things: the answer is false and the
  // status 3, but X must still be found in a unit.
  EXPECT_FALSE(map());
  EXPECT_EQ(status_, 3);
  EXPECT_EQ(test::unitsOf(block()), (Names{"X"}));
}

TEST_F(SfuMapTest, PrimitiveNoUnitTakesStaysUnmappedAndFailsThePass) {
  netlist({"(PRIM BUF NB (I_B A) (O X))", "(PRIM AND G (I0 C) (I1 D) (O Z))"});
  // Built by hand with the type Undef to get a primitive that no unit can take. NB is the second
  // such case, a buffer with an inverted input and a plain output.
  auto* undefined = new Primitive(&block(), ElementType::Undef);
  undefined->setName(String("U"));
  block().addPrimitive(undefined);
  // Two refusals must not stop the pass: G comes after NB in the netlist and is mapped all the
  // same, while the refused primitives keep a null holder.
  EXPECT_FALSE(map());
  EXPECT_EQ(status_, 3);
  EXPECT_EQ(test::unitsOf(block()), (Names{"G"}));
  EXPECT_EQ(find("NB")->holder(), nullptr);
  EXPECT_EQ(undefined->holder(), nullptr);
  EXPECT_EQ(reportTexts(49921).size(), 2u);   // once each
}

// The unit's name is its members' names run together in joining order, so R followed by G gives
// "RG". The buffer on the register's output is not taken in and forms a second unit.
TEST_F(SfuMapTest, UnitsAreFoundByTheNamesTheyTakeFromTheirMembers) {
  netlist({"(PRIM AND G (I0 A) (I1 B) (O D))", "(PRIM REG R (D D) (Q Q))",
           "(PRIM BUF B (I Q) (O Z))"});
  EXPECT_TRUE(map());
  ASSERT_EQ(test::unitsOf(block()), (Names{"R+G", "B"}));
  SFu* unit = block().findFunctionUnit(String("RG"));
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(test::membersText(unit), "R+G");
  EXPECT_EQ(find("G")->holder(), unit);
}

// ---- the walks against the plain algorithm ----------------------------------------------------

// The pass as its steps read, every walk over every primitive and every group member offered
// to every unit: slow, and the reference the pass must agree with.
bool plainMap(Block* block, int& status) {
  // With no primitive lacking a holder the answer is true at once and the status stays as the
  // caller set it. This is the case the first test checks on the real pass.
  bool any = false;
  TypedListIterator<Primitive> it = block->primitiveIterator();
  for (Primitive* p = it.first(); p != nullptr; p = it.next()) any = any || !p->holder();
  if (!any) return true;
  std::vector<Primitive*> registers, others;
  std::set<Primitive*> refused;
  bool failed = false;
  // Passing a null unit asks for a new one. A primitive that fails is remembered in refused,
  // because the last loop would otherwise choose it again in every round and never end.
  auto seed = [&](Primitive* p) {
    if (mapPrimitiveToFunctionUnit(block, p, nullptr)) return true;
    refused.insert(p);
    failed = true;
    return false;
  };
  // A holder can be something other than a function unit, so its kind is tested before the cast.
  // Null covers both an unmapped primitive and one held elsewhere.
  auto unitOf = [](Primitive* p) -> SFu* {
    return p->holder() && p->holder()->isSFu() ? static_cast<SFu*>(p->holder()) : nullptr;
  };
  // Registers are seeded during this first walk, before group members and gates, so a register in
  // a map group already has a unit when the group is handled. Primitives held from the start enter
  // neither list.
  for (Primitive* p = it.first(); p != nullptr; p = it.next()) {
    if (p->holder()) continue;
    if (p->elementType() == ElementType::REG) {
      registers.push_back(p);
      seed(p);
    } else {
      others.push_back(p);
    }
  }
  // Map groups, as constraint texts in chain order (the random netlists use one group).
  std::vector<Primitive*> groupMembers;
  ConstraintManager& manager = block->constraints();
  for (Constraint* c = manager.findKind(ConstraintType::MAPGROUP, nullptr, nullptr); c;
       c = manager.findKind(ConstraintType::MAPGROUP, c, nullptr))
    groupMembers.push_back(static_cast<Primitive*>(c->owner()));
  if (!groupMembers.empty()) {
    std::vector<Primitive*> mapped, unmapped;
    for (Primitive* p : groupMembers) (p->holder() ? mapped : unmapped).push_back(p);
    // When no member has a unit yet, members are tried from the front until one can be seeded.
    // Those that fail drop out of the group's list for good.
    while (mapped.empty() && !unmapped.empty()) {
      Primitive* first = unmapped.front();
      unmapped.erase(unmapped.begin());
      if (seed(first)) mapped.push_back(first);
    }
    while (!unmapped.empty()) {
      bool progress = false;
      for (std::size_t i = 0; i < mapped.size(); ++i) {
        SObject* holder = mapped[i]->holder();
        // Absorbed members are appended while this loop runs and share the holder of the one
        // before them. Skipping a repeated neighbour avoids offering the same members to the same
        // unit again.
        if (i > 0 && holder == mapped[i - 1]->holder()) continue;
        if (unmapped.empty()) break;
        // The count is fixed beforehand because the list is rotated: each member is taken from the
        // front and goes to the back if it does not fit. With a, b, c waiting and b absorbed,
        // three turns leave a, c, in the old order.
        std::size_t n = unmapped.size();
        for (std::size_t k = 0; k < n; ++k) {
          Primitive* q = unmapped.front();
          unmapped.erase(unmapped.begin());
          auto* unit = static_cast<SFu*>(holder);
          if (canAbsorbPrimitive(block, q, unit) && unit->absorbPrimitive(q)) {
            mapped.push_back(q);
            progress = true;
          } else {
            unmapped.push_back(q);
          }
        }
      }
      if (progress) continue;
      // No unit took anything, so the first waiting member gets a unit of its own and goes to the
      // front of mapped, to be offered the others first. Seeded or refused, it leaves unmapped,
      // which is why the outer loop ends.
      Primitive* head = unmapped.front();
      unmapped.erase(unmapped.begin());
      if (seed(head)) mapped.insert(mapped.begin(), head);
    }
  }
  // A register's unit takes at most one primitive per sweep, so registers take turns instead of
  // the first one filling up. Sweeps go on until one changes nothing, since a unit that has grown
  // may reach further primitives.
  for (bool changed = true; changed;) {
    changed = false;
    for (Primitive* r : registers) {
      SFu* unit = unitOf(r);
      Primitive* q = unit ? findAbsorbablePrimitive(block, unit) : nullptr;
      if (q && mapPrimitiveToFunctionUnit(block, q, unit)) changed = true;
    }
  }
  // One sweep both grows the units of the non-register primitives and picks the next seed. The
  // first free primitive is picked, but a buffer gives way to the first gate after it: B, K, G
  // picks G, then B, then K.
  for (;;) {
    bool changed = false;
    Primitive* chosen = nullptr;
    bool replaced = false;
    for (Primitive* p : others) {
      if (SFu* unit = unitOf(p)) {
        Primitive* q = findAbsorbablePrimitive(block, unit);
        if (q && mapPrimitiveToFunctionUnit(block, q, unit)) changed = true;
      } else if (!p->holder() && !refused.count(p)) {
        ElementType t = p->elementType();
        bool gate = t == ElementType::MUX || t == ElementType::AND || t == ElementType::OR ||
                    t == ElementType::XOR;
        if (chosen == nullptr) {
          chosen = p;
        } else if (!replaced && chosen->elementType() == ElementType::BUF && gate) {
          chosen = p;
          replaced = true;
        }
      }
    }
    // A new unit is started only after a sweep without growth. This also covers a candidate
    // absorbed later in the same sweep, because that absorption sets changed and the stale choice
    // is dropped.
    if (!changed && chosen != nullptr) {
      seed(chosen);
      changed = true;
    }
    if (!changed) break;
  }
  if (failed) status = 3;
  return !failed;
}

// A random netlist: primitive i drives net N<i>; inputs are taken from a few nets near it,
// so that chains of buffers, gates and registers form, with inversions and fan-out.
Names randomNetlist(std::mt19937& random, int count) {
  static const char* const kinds[] = {"AND", "OR", "XOR", "MUX", "BUF", "BUF", "BUF", "REG"};
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  auto netNear = [&](int i) {
    // For i = 10 this gives 6 to 9, and one time in six 9 to 12, so a primitive may read its own
    // net or a later one. Numbers outside the netlist, and one in nine of the rest, become X0 to
    // X2, which no primitive drives.
    int j = i - 1 - pick(4) + (pick(6) == 0 ? 3 : 0);
    if (j < 0 || j >= count || pick(9) == 0) return "X" + std::to_string(pick(3));
    return "N" + std::to_string(j);
  };
  auto bar = [&] { return pick(4) == 0 ? "_B" : ""; };
  Names records;
  for (int i = 0; i < count; ++i) {
    std::string kind = kinds[pick(8)];
    std::string r = "(PRIM " + kind + " P" + std::to_string(i);
    if (kind == "BUF") {
      // An inverted input with a plain output is the buffer that no unit took in the test above,
      // so random rounds can go through the failing path too.
      r += " (I" + std::string(pick(8) == 0 ? "_B" : "") + " " + netNear(i) + ")";
    } else if (kind == "REG") {
      r += " (D " + netNear(i) + ")";
      if (pick(2) == 0) r += " (CLK " + netNear(i) + ")";
    } else if (kind == "MUX") {
      r += " (D0" + std::string(bar()) + " " + netNear(i) + ") (D1 " + netNear(i) + ") (S0 " +
           netNear(i) + ")";
    } else {
      r += " (I0" + std::string(bar()) + " " + netNear(i) + ") (I1" + bar() + " " + netNear(i) +
           ")";
    }
    r += kind == "REG" ? " (Q " : std::string(" (O") + bar() + " ";
    r += "N" + std::to_string(i) + "))";
    records.push_back(r);
  }
  return records;
}

// Every unit with its members, configuration and nets, in the block's order.
Names describeUnits(const Block& block) {
  Names lines;
  TypedListIterator<SFu> it = block.functionUnitIterator();
  for (SFu* u = it.first(); u != nullptr; u = it.next()) {
    std::string line = u->name().str() + ":" + test::membersText(u) + ":" +
                       std::to_string(u->configuration());
    for (int pin = SFu::X1; pin <= SFu::CLR; ++pin)
      line += " " + (u->inputNet(pin) ? u->inputNet(pin)->name().str() : std::string("-"));
    line += " > " + (u->firstOutputNet() ? u->firstOutputNet()->name().str() : std::string("-"));
    lines.push_back(line);
  }
  return lines;
}

TEST_F(SfuMapTest, WalksAgreeWithThePlainAlgorithmOnRandomNetlists) {
  // The fixed seed makes a failing round come up again on the next run.
  std::mt19937 random(314159);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    Names records = randomNetlist(random, 40);
    bool constrained = round % 2 == 1;
    std::vector<std::pair<int, int>> picks;   // (primitive, what): 0 PRESERVE, 1 RLOC, 2 group
    // Drawn once per round, before either side runs, so that both get the same constraints. Even
    // rounds draw none and compare the bare absorption rule.
    for (int k = 0; constrained && k < 16; ++k)
      picks.emplace_back(static_cast<int>(random() % 40), static_cast<int>(random() % 3));

    Names result[2];
    bool answer[2];
    int status[2];
    for (int side = 0; side < 2; ++side) {
      // Mapping changes the block, so each side gets a new one built from the same records and
      // picks.
      freshBlock();
      clearReports();
      netlist(records);
      std::set<std::pair<int, int>> done;
      for (auto [index, what] : picks) {
        // The 16 draws can repeat a pair, and the same constraint is not put on a primitive twice.
        // One primitive may still get constraints of different kinds.
        if (!done.emplace(index, what).second) continue;
        std::string name = "P" + std::to_string(index);
        if (what == 0) preserve(name.c_str());
        // Just two places are used, (0, 0) and (1, 0), so that both agreeing and conflicting pairs
        // turn up often.
        if (what == 1) rloc(name.c_str(), index % 2, 0);
        if (what == 2) text(name.c_str(), ConstraintType::MAPGROUP, "G");
      }
      status[side] = 0;
      answer[side] = side == 0 ? mapSfuGroups(&block(), status[side])
                               : plainMap(&block(), status[side]);
      result[side] = describeUnits(block());
    }
    EXPECT_EQ(answer[0], answer[1]);
    EXPECT_EQ(status[0], status[1]);
    EXPECT_EQ(result[0], result[1]);
  }
}

}  // namespace
}  // namespace tw
