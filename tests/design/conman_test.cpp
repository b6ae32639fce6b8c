// The constraint manager: where each constraint goes in the block's chain, what it refuses
// and why, detaching with the owners' first entries kept right, and the conversion of a
// block's raw constraints for plain and layout blocks.

#include <random>
#include <string>
#include <vector>

#include "contest.h"
#include "design/globsig.h"

namespace tw {
namespace {

// These tests drive the constraint manager of one block and then the conversion that fills it. The
// manager tests build constraints by hand, attach them, and read the result back through the chain
// text, the find methods and the owners' own walks. The conversion tests put raw records into the
// block's list, run the plain block's or the block's own conversion, and then compare three
// things: the chain, the records left behind and the ids reported. A record that converts leaves
// the raw list, while one that is refused stays there with a mark, so the order of conversions
// within a test matters.
class ManagerTest : public test::ConstraintTest {
protected:
  // The chain as "KIND owner" texts, in order, for the layout (null: all).
  std::vector<std::string> chain(const Layout* layout = nullptr) {
    // A text holds the kind and the owner, plus " wb" for a workbench originator. Two entries that
    // differ just in layout give the same text, so tests that care about the layout compare
    // pointers or ask the entry itself.
    std::vector<std::string> out;
    for (Constraint* c = manager().first(layout); c != nullptr; c = manager().next(c, layout))
      out.push_back(std::string(c->kind().name()) + " " + c->ownerName().str() +
                    (c->originator().value() == Originator::WORKBENCH ? " wb" : ""));
    return out;
  }

  // The value is fixed at TOP 1, so two of these on one primitive differ at most in originator and
  // layout, the two properties the duplicate tests vary.
  Constraint* loc(Primitive* p, int originator, Layout* layout = nullptr) {
    auto* c = new EdgeConstraint(p, NamedType(NamedType::PRIM),
                                 ConstraintType(ConstraintType::LOC), Side::TOP, 1);
    c->setOriginator(Originator(originator));
    c->setLayout(layout);
    return c;
  }

  // The owner's kind is passed beside the owner and is not derived from it here, so a caller has
  // to name the kind that fits, such as NET for n1.
  Constraint* flag(ConstrainedThing* owner, int ownerKind, int kind) {
    return new FlagConstraint(owner, NamedType(ownerKind), ConstraintType(kind));
  }

  Constraint* address(Layout* layout = nullptr) {
    // The value is 512 + 384 = 896. The tests that use this helper look at the kind, the owner and
    // the layout, not at the number.
    auto* c = new ValueConstraint(instance, NamedType(NamedType::INSTANCE),
                                  ConstraintType(ConstraintType::ADDRESS), (1 << 9) | (3 << 7));
    c->setLayout(layout);
    return c;
  }

  // It sits on the same instance as address(), so that the two kinds can meet on one owner and
  // exclude each other.
  Constraint* rloc(Layout* layout = nullptr) {
    auto* c = new PairConstraint(instance, NamedType(NamedType::INSTANCE),
                                 ConstraintType(ConstraintType::RLOC), Point(1, 1));
    c->setLayout(layout);
    return c;
  }
};

// A refused constraint makes attach answer false and leaves one report of severity 2 that names
// the value, the owner and the reason.
TEST_F(ManagerTest, OneOriginatorOneConstraintOfAKind) {
  ASSERT_TRUE(attach(loc(ibuf, Originator::WORKBENCH)));
  EXPECT_FALSE(attach(loc(ibuf, Originator::WORKBENCH)));
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].id, 49188);
  EXPECT_EQ(reports()[0].severity, 2);
  EXPECT_NE(reports()[0].text.find(
                "Block TOP: Cannot apply LOC of \"TOP 1\" for PRIM IB1 - this constraint type "
                "has already been applied"),
            std::string::npos)
      << reports()[0].text;

  // Of one kind, the smaller originator comes first whatever the order of attaching.
  ASSERT_TRUE(attach(loc(ibuf, Originator::SCHEMATICS)));
  // That both are in the chain shows that the duplicate check takes the originator into account:
  // IB1 may hold one LOC from the schematics and one from the workbench.
  EXPECT_EQ(chain(), (std::vector<std::string>{"LOC IB1", "LOC IB1 wb"}));
}

TEST_F(ManagerTest, RouteAndReserveMayRepeatNewestFirst) {
  // Owner, kind and originator are alike for both records, which is the very case that is refused
  // for a LOC.
  auto* first = new ListConstraint(block.get(), NamedType(NamedType::BLOCK),
                                   ConstraintType(ConstraintType::RESERVE));
  auto* second = new ListConstraint(block.get(), NamedType(NamedType::BLOCK),
                                    ConstraintType(ConstraintType::RESERVE));
  ASSERT_TRUE(attach(first));
  ASSERT_TRUE(attach(second));
  // The chain texts of the two would be equal, so the order is checked by pointer: the later one
  // stands in front of the earlier one.
  EXPECT_EQ(manager().first(nullptr), second);
  EXPECT_EQ(manager().next(second, nullptr), first);
  EXPECT_TRUE(reports().empty());
}

// Three pairs of kinds are tried on an instance, a block and a primitive. Whichever of a pair is
// attached first stays, and the report for the second names the one already there.
TEST_F(ManagerTest, ExcludingKindsOnTheSameOwner) {
  ASSERT_TRUE(attach(address()));
  EXPECT_FALSE(attach(rloc()));
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].id, 49542);
  EXPECT_NE(reports()[0].text.find("Cannot add RLOC to INSTANCE I1 - conflicts with existing "
                                   "ADDRESS"),
            std::string::npos)
      << reports()[0].text;

  ASSERT_TRUE(attach(flag(block.get(), NamedType::BLOCK, ConstraintType::CMOS)));
  EXPECT_FALSE(attach(flag(block.get(), NamedType::BLOCK, ConstraintType::TTL)));
  ASSERT_TRUE(attach(flag(ibuf, NamedType::PRIM, ConstraintType::NODELAY)));
  EXPECT_FALSE(attach(flag(ibuf, NamedType::PRIM, ConstraintType::MIDDELAY)));
  // One report for each refusal (RLOC, TTL and MIDDELAY); the attachments that succeed add none.
  EXPECT_EQ(reports().size(), 3u);
}

TEST_F(ManagerTest, LayoutsKeepTheirConstraintsApart) {
  ASSERT_TRUE(attach(address(layoutA)));
  // I1 already has an ADDRESS, but for layout A, so an RLOC for layout B does not conflict with
  // it. The same RLOC for layout A is refused on the next line.
  EXPECT_TRUE(attach(rloc(layoutB)));
  EXPECT_FALSE(attach(rloc(layoutA)));

  ASSERT_TRUE(attach(loc(ibuf, Originator::SCHEMATICS, layoutA)));
  ASSERT_TRUE(attach(loc(ibuf, Originator::SCHEMATICS, layoutB)));
  // A constraint without a layout applies to each layout, so it collides with the LOC entries
  // already held for A and B, although neither of them lacks a layout itself.
  EXPECT_FALSE(attach(loc(ibuf, Originator::SCHEMATICS)));

  EXPECT_EQ(chain(layoutA), (std::vector<std::string>{"LOC IB1", "ADDRESS I1"}));
  EXPECT_EQ(chain(layoutB), (std::vector<std::string>{"LOC IB1", "RLOC I1"}));
  // The unfiltered walk holds both LOC entries, the ADDRESS and the RLOC, while each layout's walk
  // above sees just its own two.
  EXPECT_EQ(chain().size(), 4u);
  // A constraint for another layout is not in the walk: LOC B went before LOC A.
  ConstraintType locKind(ConstraintType::LOC);
  // The second argument is the entry to search behind, and null starts at the front. The third is
  // the layout filter, and null lets entries of any layout through.
  Constraint* first = manager().findKind(locKind, nullptr, nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->layout(), layoutB);
  Constraint* onA = manager().findKind(locKind, nullptr, layoutA);
  ASSERT_NE(onA, nullptr);
  EXPECT_EQ(onA->layout(), layoutA);
  // Continuing without a filter passes from the LOC for B to the LOC for A. Continuing behind that
  // one finds nothing, as the entries that follow it belong to I1 and are of other kinds.
  EXPECT_EQ(manager().findKind(locKind, first, nullptr), onA);
  EXPECT_EQ(manager().findKind(locKind, onA, layoutA), nullptr);
}

// The block has one chain for its owners together. Each owner's entries form an unbroken run in
// it, and the owner points to the first entry of its run; attaching and detaching have to keep
// both true.
TEST_F(ManagerTest, AnOwnersEntriesStayTogether) {
  Constraint* a1 = flag(andGate, NamedType::PRIM, ConstraintType::RECONFIG);
  ASSERT_TRUE(attach(a1));
  ASSERT_TRUE(attach(flag(n1, NamedType::NET, ConstraintType::RTDEFER)));
  ASSERT_TRUE(attach(flag(reg, NamedType::PRIM, ConstraintType::PROTECT)));
  // New owners go to the front; a new entry of AND1 joins AND1's run in the middle.
  EXPECT_EQ(chain(), (std::vector<std::string>{"PROTECT REG1", "RTDEFER N1", "RECONFIG AND1"}));
  Constraint* a2 = flag(andGate, NamedType::PRIM, ConstraintType::PRESERVE);
  ASSERT_TRUE(attach(a2));
  ASSERT_TRUE(attach(flag(n1, NamedType::NET, ConstraintType::RTTOP)));
  // RTTOP lands behind RTDEFER and PRESERVE behind RECONFIG, at the end of their owners' runs, and
  // the runs themselves do not move.
  EXPECT_EQ(chain(), (std::vector<std::string>{"PROTECT REG1", "RTDEFER N1", "RTTOP N1",
                                               "RECONFIG AND1", "PRESERVE AND1"}));
  // The new entry joined behind a1, so the owner's pointer to its first entry is unchanged. The
  // own walk goes from a1 to a2 and ends there.
  EXPECT_EQ(andGate->firstConstraint(), a1);
  EXPECT_EQ(andGate->nextOwnConstraint(a1, nullptr), a2);
  EXPECT_EQ(andGate->nextOwnConstraint(a2, nullptr), nullptr);

  Constraint* previous = nullptr;
  // The predecessor is looked for in the whole chain and not within the owner's run, so the entry
  // before AND1's first one is N1's last, RTTOP. It comes back through the second argument.
  EXPECT_TRUE(manager().findPrevious(a1, previous));
  EXPECT_EQ(previous->kind().value(), ConstraintType::RTTOP);

  // Detaching the first of a run moves the owner's first entry on; the last clears it.
  delete manager().detach(a1);
  EXPECT_EQ(andGate->firstConstraint(), a2);
  // Detaching hands back the constraint itself with its link cleared. From then on the caller owns
  // it, which is why the test deletes a2 further down.
  EXPECT_EQ(manager().detach(a2), a2);
  EXPECT_EQ(a2->next(), nullptr);
  EXPECT_FALSE(manager().contains(a2));
  EXPECT_EQ(andGate->firstConstraint(), nullptr);
  delete a2;

  // A constraint destroyed while attached leaves the chain first.
  Constraint* rttop = n1->findOwnConstraint(ConstraintType::RTTOP, nullptr, nullptr);
  // RTTOP is the last of N1's run, so N1 keeps RTDEFER as its first entry and the chain closes up
  // around the gap.
  delete rttop;
  EXPECT_EQ(chain(), (std::vector<std::string>{"PROTECT REG1", "RTDEFER N1"}));

  // This takes out one owner's run and clears that owner's first entry, leaving other owners
  // alone. Deleting everything must do the same for each owner still in the chain, or REG1 would
  // point to a destroyed constraint.
  manager().deleteAllOf(n1);
  EXPECT_EQ(n1->firstConstraint(), nullptr);
  EXPECT_EQ(chain(), (std::vector<std::string>{"PROTECT REG1"}));
  manager().deleteAll();
  EXPECT_TRUE(manager().isEmpty());
  EXPECT_EQ(reg->firstConstraint(), nullptr);
}

// The walks of an owner's own entries stop at the end of its run and skip the entries of
// other layouts.
TEST_F(ManagerTest, OwnerWalksStayWithinTheRun) {
  ConstraintType preserve(ConstraintType::PRESERVE);
  // Attached first, f1 ends up last in the chain, right behind AND1's run. A walk of AND1's
  // entries that ran too far would come upon it.
  Constraint* f1 = flag(reg, NamedType::PRIM, ConstraintType::PRESERVE);
  Constraint* e1 = flag(andGate, NamedType::PRIM, ConstraintType::RECONFIG);
  e1->setLayout(layoutA);
  Constraint* e2 = flag(andGate, NamedType::PRIM, ConstraintType::PRESERVE);
  e2->setOriginator(Originator(Originator::SCHEMATICS));
  Constraint* e3 = flag(andGate, NamedType::PRIM, ConstraintType::PRESERVE);
  e3->setLayout(layoutA);
  e3->setOriginator(Originator(Originator::MAPPING));
  // The chain becomes e1, e2, e3, f1. Though e2 and e3 are of one kind and e2 applies to layout A
  // as well, both are accepted because their originators differ.
  for (Constraint* c : {f1, e1, e2, e3}) ASSERT_TRUE(attach(c));
  ASSERT_EQ(chain(), (std::vector<std::string>{"RECONFIG AND1", "PRESERVE AND1", "PRESERVE AND1",
                                               "PRESERVE REG1"}));

  EXPECT_EQ(n1->firstOwnConstraint(nullptr), nullptr);
  EXPECT_EQ(andGate->firstOwnConstraint(nullptr), e1);   // even though e1 is tied to a layout
  EXPECT_EQ(andGate->firstOwnConstraint(layoutB), e2);   // e1 skipped for another layout
  // Behind e2 comes e3, which is for layout A, and then f1, which belongs to another owner, so
  // nothing is left for layout B.
  EXPECT_EQ(andGate->nextOwnConstraint(e2, layoutB), nullptr);
  EXPECT_EQ(andGate->nextOwnConstraint(e3, nullptr), nullptr);   // f1 belongs to REG1
  // A null entry starts the walk at the front of the owner's run.
  EXPECT_EQ(andGate->nextOwnConstraint(nullptr, layoutA), e1);
  // An entry without a layout is found under any layout filter: e2 answers for A here, and f1
  // answers for B in the last check.
  EXPECT_EQ(andGate->findOwnConstraint(preserve.value(), nullptr, layoutA), e2);
  EXPECT_EQ(andGate->findOwnConstraint(preserve.value(), e2, layoutA), e3);
  EXPECT_EQ(andGate->findOwnConstraint(preserve.value(), e2, layoutB), nullptr);
  EXPECT_EQ(reg->findOwnConstraint(preserve.value(), nullptr, layoutB), f1);
}

// Looking for a kind answers what a walk of the chain answers, while entries of every kind
// come and go on several owners and layouts.
TEST_F(ManagerTest, FindKindAgreesWithAWalkOfTheChain) {
  // The fixed seed makes each run take the same steps, so the step number printed on a failure
  // leads back to the same state.
  std::mt19937 random(7);
  // Gives a number from 0 to n - 1. The range is not valid for n = 0, so callers test for an empty
  // vector before they pick from it.
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  struct Owner {
    ConstrainedThing* thing;
    int kind;
  };
  const std::vector<Owner> owners{{andGate, NamedType::PRIM},
                                  {reg, NamedType::PRIM},
                                  {n1, NamedType::NET},
                                  {n2, NamedType::NET},
                                  {block.get(), NamedType::BLOCK}};
  const std::vector<int> kinds{ConstraintType::RECONFIG, ConstraintType::PRESERVE,
                               ConstraintType::PROTECT, ConstraintType::RTDEFER,
                               ConstraintType::RTTOP};
  Layout* const layouts[] = {nullptr, layoutA, layoutB};
  // This one is never attached. It serves as the starting point of some searches, so that
  // continuing behind a constraint outside the chain is compared as well.
  FlagConstraint stranger(reg, NamedType(NamedType::PRIM), ConstraintType(ConstraintType::PROTECT));
  for (int step = 0; step < 600; ++step) {
    // The entries are collected anew at each step, since the step before may have destroyed some
    // of those collected then.
    std::vector<Constraint*> entries;
    for (Constraint* c = manager().first(nullptr); c != nullptr; c = manager().next(c, nullptr))
      entries.push_back(c);
    Constraint* some = entries.empty() ? nullptr : entries[pick(int(entries.size()))];
    // Half of the steps try to attach, and a sixth each detach or destroy one entry. Removing an
    // owner's whole run happens in about 1 step of 24 (1/6 times 1/4), so that the chain has time
    // to grow.
    switch (pick(6)) {
      case 0:
      case 1:
      case 2: {
        const Owner& owner = owners[pick(int(owners.size()))];
        Constraint* c = flag(owner.thing, owner.kind, kinds[pick(int(kinds.size()))]);
        c->setOriginator(Originator(pick(3)));
        c->setLayout(layouts[pick(3)]);
        // The answer is not looked at: many of these are duplicates or do not suit their owner.
        // Whatever the manager decides, the comparison below has to hold for the chain that
        // results.
        attach(c);
        break;
      }
      case 3:
        if (some != nullptr) delete manager().detach(some);
        break;
      case 4:
        // For an empty chain this is a null pointer, and deleting that does nothing.
        delete some;   // leaves the chain itself
        break;
      case 5:
        if (pick(4) == 0) manager().deleteAllOf(owners[pick(int(owners.size()))].thing);
        break;
    }
    // The pointers gathered before the step may be dangling now, and the starting points chosen
    // below must be live entries.
    entries.clear();
    for (Constraint* c = manager().first(nullptr); c != nullptr; c = manager().next(c, nullptr))
      entries.push_back(c);
    // The range runs from -1 up to and including kNameCount, so codes at and past its ends are
    // looked up too, not just the five kinds attached here.
    for (int kind = -1; kind <= ConstraintType::kNameCount; ++kind) {
      ConstraintType type(kind);
      const Constraint* after = nullptr;
      // Of four choices, 0 starts at the front, 1 behind the stranger, and 2 and 3 behind a random
      // entry. With an empty chain the last two also start at the front.
      if (int choice = pick(4); choice == 1) after = &stranger;
      else if (choice > 1 && !entries.empty()) after = entries[pick(int(entries.size()))];
      const Layout* layout = layouts[pick(3)];
      // The expected answer comes from plain steps along the chain. It begins behind the given
      // entry, so that entry is never its own answer, and the layout filter is left to the steps.
      Constraint* expected = manager().next(after, layout);
      while (expected != nullptr && expected->kindCode() != kind)
        expected = manager().next(expected, layout);
      ASSERT_EQ(manager().findKind(type, after, layout), expected)
          << "step " << step << " kind " << kind;
    }
  }
}

TEST_F(ManagerTest, MisuseIsFatal) {
  // CMOS does not go on a primitive. Calling the manager directly ends the program here, and as
  // the constraint was not taken over, the test has to delete it.
  Constraint* refused = flag(andGate, NamedType::PRIM, ConstraintType::CMOS);
  EXPECT_THROW(manager().attach(refused), test::ProgramEnded);
  delete refused;
  Constraint* c = flag(andGate, NamedType::PRIM, ConstraintType::RECONFIG);
  ASSERT_TRUE(attach(c));
  EXPECT_THROW(manager().attach(c), test::ProgramEnded);
  FlagConstraint stranger(reg, NamedType(NamedType::PRIM), ConstraintType(ConstraintType::PROTECT));
  // Detaching requires that the constraint is in the chain. The search for a predecessor has no
  // such condition and merely answers false.
  EXPECT_THROW(manager().detach(&stranger), test::ProgramEnded);
  Constraint* previous = nullptr;
  EXPECT_FALSE(manager().findPrevious(&stranger, previous));
}

// ---- conversion ----------------------------------------------------------------------------------

class ConversionTest : public ManagerTest {
protected:
  // The records left in the raw list, as their descriptions.
  std::vector<std::string> rawLeft() {
    // The texts come in list order, the record added last standing first.
    std::vector<std::string> out;
    for (RawConstraint* r = raw().next(nullptr); r != nullptr; r = raw().next(r))
      out.push_back(r->describe().str());
    return out;
  }

  // Returns the record it was given, so that the call can be nested inside addRaw. The text is
  // stored as it stands, without being parsed into a pair or an edge position.
  RawConstraint* withText(RawConstraint* r, const char* text) {
    r->setString(String(text));
    return r;
  }

  // The ids are in the order of reporting, which follows the order of conversion, so tests can
  // tell from them which record was handled first.
  std::vector<int> reportIds() const {
    std::vector<int> ids;
    for (const test::Report& r : reports()) ids.push_back(r.id);
    return ids;
  }

  // The records left that were refused: kept as written and passed by from then on.
  int refusedLeft() {
    int count = 0;
    for (RawConstraint* r = raw().next(nullptr); r != nullptr; r = raw().next(r))
      if (r->isRefused()) ++count;
    return count;
  }
};

TEST_F(ConversionTest, RawRecordsBecomeAnOrderedChain) {
  // Added newest first: the list holds them in the reverse order, and converts in list order.
  addRaw(rawRecord(ConstraintType::CMOS));
  // The record is already in the list when its value is set. This works because the values are
  // read at conversion and not when the record is added.
  RawConstraint* w = addRaw(rawRecord(ConstraintType::W, NamedType::NET, "N1"));
  w->setValue(4);
  RawConstraint* aspect = addRaw(rawRecord(ConstraintType::BBOX, NamedType::INSTANCE, "I1"));
  aspect->setAspect(String("SQUARE"));
  RawConstraint* tform = addRaw(rawRecord(ConstraintType::TFORM, NamedType::INSTANCE, "I1"));
  tform->setTransform(String("ANY"));
  addRaw(withText(rawRecord(ConstraintType::GLOBAL, NamedType::NET, "N2"), "gclk"));
  addRaw(withText(rawRecord(ConstraintType::LOC, NamedType::PRIM, "IB1"), "P7"));
  RawConstraint* restricted = addRaw(rawRecord(ConstraintType::RTTOP, NamedType::NET, "N1"));
  // The second target does not replace the net: a layout named beside an object restricts the
  // record to that layout.
  restricted->setTarget(NamedType(NamedType::LAYOUT), String("A"));
  addRaw(rawRecord(ConstraintType::BBOX, NamedType::LAYOUT, "B"))->setPair(10, 10);
  addRaw(rawRecord(ConstraintType::FLATTEN, NamedType::INSTANCE, "I1"));
  addRaw(rawRecord(ConstraintType::PRESERVE, NamedType::PRIM, "MISSING"));

  // The qualified call bypasses virtual dispatch and runs the plain block's conversion, although
  // this block has layouts.
  ASSERT_TRUE(block->Block::convertRawConstraints());
  EXPECT_TRUE(reports().empty());
  // New owners go to the front, a further entry of an owner joins its run.
  EXPECT_EQ(chain(), (std::vector<std::string>{"CMOS TOP", "W N1", "TFORM I1", "BBOX I1",
                                               "GLOBAL N2", "LOC IB1"}));
  // Attaching a W constraint also reaches the net itself, whose weight is now the record's value.
  EXPECT_EQ(n1->weight(), 4);
  Constraint* bbox = manager().findKind(ConstraintType(ConstraintType::BBOX), nullptr, nullptr);
  ASSERT_NE(bbox->bboxAspect(), nullptr);
  EXPECT_EQ(*bbox->bboxAspect(), AspectType::SQUARE);
  EXPECT_EQ(bbox->originator().value(), Originator::SCHEMATICS);
  EXPECT_EQ(bbox->gravity().value(), Gravity::REQUIRED);
  Constraint* global = manager().findKind(ConstraintType(ConstraintType::GLOBAL), nullptr, nullptr);
  EXPECT_EQ(*global->globalSignal(), GlobalSignal::GLOBAL_CLK);
  Constraint* t = manager().findKind(ConstraintType(ConstraintType::TFORM), nullptr, nullptr);
  // The transform text ANY is held as the number 8.
  EXPECT_EQ(*t->transform(), 8);
  // What the plain block cannot place waits: the object is missing, the record is
  // restricted to a layout or names one, or it is structural.
  EXPECT_EQ(rawLeft(), (std::vector<std::string>{"PRESERVE for PRIM MISSING",
                                                 "FLATTEN for INSTANCE I1",
                                                 "BBOX of \"X10Y10\" for LAYOUT B",
                                                 "RTTOP for NET N1 on LAYOUT A"}));

  // The block's own conversion finds the layouts; what is not convertible is reported and
  // kept as it was written.
  ASSERT_TRUE(block->convertRawConstraints());
  EXPECT_EQ(rawLeft(), (std::vector<std::string>{"PRESERVE for PRIM MISSING",
                                                 "FLATTEN for INSTANCE I1"}));
  // The refused one is the PRESERVE for the missing primitive. FLATTEN is still in the list too,
  // but it is structural and was passed over without a mark.
  EXPECT_EQ(refusedLeft(), 1);
  EXPECT_EQ(reportIds(), (std::vector<int>{49535}));
  // The six entries without a layout count for both layouts. RTTOP adds one for A and BBOX adds
  // one for B, which makes seven each and eight in the whole chain.
  EXPECT_EQ(chain(layoutA).size(), 7u);
  EXPECT_EQ(chain(layoutB).size(), 7u);
  // A layout can be an owner itself. Its constraint is tied to that same layout, so a walk for
  // layout A does not meet it.
  EXPECT_EQ(layoutB->firstConstraint()->kind().value(), ConstraintType::BBOX);
  EXPECT_EQ(layoutB->firstConstraint()->layout(), layoutB);
  EXPECT_EQ(n1->firstConstraint()->kind().value(), ConstraintType::W);
  Constraint* rttop = manager().findKind(ConstraintType(ConstraintType::RTTOP), nullptr, nullptr);
  EXPECT_EQ(rttop->layout(), layoutA);
}

TEST_F(ConversionTest, ValuesThatDoNotConvertAreReportedOnceAndKept) {
  RawConstraint* aspect = addRaw(rawRecord(ConstraintType::BBOX, NamedType::INSTANCE, "I1"));
  aspect->setAspect(String("LONG"));
  // The valid pair does not rescue the record: an aspect that cannot be read is enough to refuse
  // it.
  aspect->setPair(2, 3);
  addRaw(withText(rawRecord(ConstraintType::GLOBAL, NamedType::NET, "N1"), "GNET"));
  RawConstraint* badTform = addRaw(rawRecord(ConstraintType::TFORM, NamedType::INSTANCE, "I1"));
  badTform->setTransform(String("ROT45"));
  addRaw(rawRecord(ConstraintType::W, NamedType::NET, "N1"));   // no value
  addRaw(rawRecord(ConstraintType::UNKNOWN, NamedType::NET, "N1"));
  // Converted but refused by the block: a duplicate.
  addRaw(rawRecord(ConstraintType::RTDEFER, NamedType::NET, "N2"));
  addRaw(rawRecord(ConstraintType::RTDEFER, NamedType::NET, "N2"));

  ASSERT_TRUE(block->convertRawConstraints());
  // The order is that of the list, newest first: the second RTDEFER record converts, the first is
  // then the duplicate, and UNKNOWN, W, TFORM, GLOBAL and BBOX follow. Seven records less the
  // converted one leave six.
  EXPECT_EQ(reportIds(), (std::vector<int>{49188, 49509, 49517, 49530, 49514, 49510}));
  EXPECT_EQ(chain(), (std::vector<std::string>{"RTDEFER N2"}));
  EXPECT_EQ(raw().count(), 6);
  EXPECT_EQ(refusedLeft(), 6);
  // A later conversion (after flattening, or the plain block's then the block's own) does
  // not report them again.
  clearReports();
  // The marked records are skipped before they are looked at, so the conversion succeeds silently
  // with all six still in the list.
  ASSERT_TRUE(block->convertRawConstraints());
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(raw().count(), 6);
}

TEST_F(ConversionTest, CriticalRecordsFailTheBlock) {
  addRaw(withText(rawRecord(ConstraintType::RSIGNAL, NamedType::PRIM, "CB1"), "GCLK:NOPE"));
  EXPECT_FALSE(block->Block::convertRawConstraints());
  // The first report says what is wrong with the text. The second, of severity 3, says that the
  // block cannot be processed, and goes with the false result.
  ASSERT_EQ(reportIds(), (std::vector<int>{49529, 49545}));
  EXPECT_EQ(reports()[1].severity, 3);
  EXPECT_NE(reports()[1].text.find("Block TOP: Design cannot be processed due to error in "
                                   "RSIGNAL of \"GCLK:NOPE\" for PRIM CB1"),
            std::string::npos)
      << reports()[1].text;
  EXPECT_EQ(refusedLeft(), 1);

  clearReports();
  addRaw(withText(rawRecord(ConstraintType::CSIGNAL, NamedType::PRIM, "CB1"), "NOPIN"));
  addRaw(withText(rawRecord(ConstraintType::RLOC, NamedType::PRIM, "AND1"), "X1Y1"));
  EXPECT_FALSE(block->convertRawConstraints());
  // The RLOC record was added last and so is converted first. The RSIGNAL from before is marked as
  // refused and is not reported again.
  EXPECT_EQ(reportIds(), (std::vector<int>{49511, 49472, 49545}));

  // Refused by the manager: the same error.
  clearReports();
  cbuf->setOutputNet(0, n2);
  addRaw(withText(rawRecord(ConstraintType::RSIGNAL, NamedType::PRIM, "CB1"), "RDEN:REG1"));
  addRaw(withText(rawRecord(ConstraintType::RSIGNAL, NamedType::PRIM, "CB1"), "WREN:REG1"));
  EXPECT_FALSE(block->convertRawConstraints());
  // The WREN record, added last, is attached first, and the RDEN record is then a duplicate. A
  // duplicate RTDEFER is merely reported, but for an RSIGNAL the same refusal fails the block.
  EXPECT_EQ(reportIds(), (std::vector<int>{49188, 49545}));
  EXPECT_EQ(chain(), (std::vector<std::string>{"RSIGNAL CB1"}));
  cbuf->setOutputNet(0, nullptr);
}

TEST_F(ConversionTest, MissingObjectsWaitInAPlainBlockAndAreKeptInALayoutBlock) {
  addRaw(rawRecord(ConstraintType::RTDEFER, NamedType::NET, "GONE"));
  ASSERT_TRUE(block->Block::convertRawConstraints());
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(raw().count(), 1);
  // The same record that the plain conversion left silently is now reported and marked, yet the
  // result stays true, as a missing net does not fail the block.
  ASSERT_TRUE(block->convertRawConstraints());
  EXPECT_EQ(reportIds(), (std::vector<int>{49516}));
  EXPECT_EQ(refusedLeft(), 1);

  clearReports();
  RawConstraint* unknownLayout = addRaw(rawRecord(ConstraintType::PART));
  unknownLayout->setString(String("8403TQ144-2"));
  unknownLayout->setTarget(NamedType(NamedType::LAYOUT), String("Z"));
  // Unlike the missing net, a PART for a layout that does not exist fails the block. The record
  // for GONE is not among the reports, since it was marked before.
  EXPECT_FALSE(block->convertRawConstraints());
  EXPECT_EQ(reportIds(), (std::vector<int>{49521, 49545}));
}

TEST_F(ConversionTest, AConvertedRecordMaySitOnTheBlockByName) {
  addRaw(rawRecord(ConstraintType::TTL, NamedType::BLOCK, "TOP"));
  RawConstraint* other = addRaw(rawRecord(ConstraintType::CMOS, NamedType::BLOCK, "OTHER"));
  ASSERT_TRUE(block->Block::convertRawConstraints());
  // A BLOCK target is matched by name. Had OTHER been taken for this block, CMOS would have been
  // converted first, being the newer record, and TTL would then have been refused as its opposite.
  EXPECT_EQ(chain(), (std::vector<std::string>{"TTL TOP"}));
  EXPECT_EQ(raw().next(nullptr), other);
  EXPECT_TRUE(raw().contains(other));
}

TEST_F(ConversionTest, RouteTextsBecomeOnePathPerEntry) {
  RawConstraint* route = addRaw(rawRecord(ConstraintType::ROUTE, NamedType::NET, "N1"));
  // The semicolon separates two paths and the commas separate the designators within one: three in
  // the first path, and gk with two more in the second.
  route->parseValue(String("x3y4no,x3y4n4,x5y4i1;gk,x2y2i0,x2y2i0"));
  route->setOriginator(Originator(Originator::WORKBENCH));
  addRaw(withText(rawRecord(ConstraintType::ROUTE, NamedType::NET, "N2"), "x1y1n4;x2y2q"));
  ASSERT_TRUE(block->convertRawConstraints());
  // One bad designator in the second path is enough to refuse N2's whole record, even though its
  // first path can be read.
  EXPECT_EQ(reportIds(), (std::vector<int>{49518}));
  Constraint* list = manager().findKind(ConstraintType(ConstraintType::ROUTE), nullptr, nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->owner(), n1);
  EXPECT_EQ(list->describeWithValue(),
            "ROUTE of \"x3y4no,x3y4n4,x5y4i1; gk,x2y2i0,x2y2i0\" for NET N1");
  ASSERT_EQ(list->entries()->count(), 2);
  auto* second = static_cast<Constraint*>(list->entries()->lastItem());
  // The entries inside the list carry the originator of the record they came from.
  EXPECT_TRUE(second->isFromWorkbench());
  EXPECT_EQ(second->designators()->count(), 3);
  // The path that could not be read is kept whole, as written.
  EXPECT_EQ(rawLeft(), (std::vector<std::string>{"ROUTE of \"x1y1n4;x2y2q\" for NET N2"}));
  EXPECT_EQ(refusedLeft(), 1);
}

// The items of a list that cannot be read stay in a record of their own; the list holds the
// others, so that neither is lost nor applied twice when the block is read again.
TEST_F(ConversionTest, ListItemsThatCannotBeReadAreKeptAsWritten) {
  // Of the four items the first and the last can be read. The lower-case side letter in IOB_l5 and
  // the half pair X3 spoil the other two.
  addRaw(withText(rawRecord(ConstraintType::RESERVE, NamedType::BLOCK, "TOP"),
                  "X1Y1,X3Y2;IOB_l5;X1Y1,X3;IOB_L5"));
  addRaw(withText(rawRecord(ConstraintType::RESERVE, NamedType::NET, "N1"), "IOB_q1;"));
  ASSERT_TRUE(block->convertRawConstraints());
  // Each unreadable item is reported separately: two from the block's record and two from the
  // net's, where the semicolon at the end leaves an empty second item.
  EXPECT_EQ(reportIds(), (std::vector<int>{49539, 49539, 49539, 49539}));
  Constraint* list = manager().findKind(ConstraintType(ConstraintType::RESERVE), nullptr, nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->entries()->count(), 2);
  // The net's record had no readable item and therefore made no constraint, not even an empty
  // list.
  EXPECT_EQ(manager().findKind(ConstraintType(ConstraintType::RESERVE), list, nullptr), nullptr);
  // The remainder of the block's record comes first although that record was the older one: it is
  // a new record, which joined the list at the front.
  std::vector<std::string> kept;
  for (RawConstraint* r = raw().next(nullptr); r != nullptr; r = raw().next(r)) {
    EXPECT_TRUE(r->isRefused());
    kept.push_back(r->text().str());
  }
  // A list with nothing readable is kept whole; of the other only what it could not hold.
  EXPECT_EQ(kept, (std::vector<std::string>{"IOB_l5;X1Y1,X3", "IOB_q1;"}));
}

TEST_F(ConversionTest, InitAndProtectReachFunctionUnits) {
  SFu* second = block->findOrCreateFunctionUnit(String("FU2"));
  Primitive* reg2 = block->findOrCreatePrimitive(String("REG2"), ElementType::REG);
  reg->setHolder(unit);
  reg2->setHolder(second);
  // The unit already has a register value, so the INIT of 0 attached to REG2 below must not
  // overwrite it.
  second->setRegVal(1);
  ASSERT_TRUE(attach(new ValueConstraint(reg2, NamedType(NamedType::PRIM),
                                         ConstraintType(ConstraintType::INIT), 0)));
  ASSERT_TRUE(attach(new FlagConstraint(reg, NamedType(NamedType::PRIM),
                                        ConstraintType(ConstraintType::PROTECT))));
  // An instance has no function unit to receive the value. The entry is passed over without a
  // report.
  ASSERT_TRUE(attach(new ValueConstraint(instance, NamedType(NamedType::INSTANCE),
                                         ConstraintType(ConstraintType::INIT), 1)));

  addRaw(rawRecord(ConstraintType::INIT, NamedType::PRIM, "REG1"))->setValue(1);
  ASSERT_TRUE(block->convertRawConstraints());
  // Both functions work from the attached constraints, so they come after the conversion; before
  // it, the INIT of REG1 would still be a raw record.
  applyInitConstraints(block.get());
  applyProtectConstraints(block.get());
  // Neither 0 nor 1, so the check below fails if the call leaves the variable untouched.
  std::uint8_t value = 9;
  ASSERT_TRUE(unit->regVal(value));
  EXPECT_EQ(value, 1);
  ASSERT_TRUE(second->regVal(value));
  EXPECT_EQ(value, 1);   // read with the unit: it stands
  EXPECT_TRUE(unit->isRegisterProtected());
  EXPECT_FALSE(second->isRegisterProtected());
  EXPECT_TRUE(reports().empty());
}

}  // namespace
}  // namespace tw
