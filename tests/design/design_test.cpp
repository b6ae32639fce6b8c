// The design: its blocks, file path and part (chosen through the part list, asked of the
// edit session when the design names none), the import's block entries, and the
// completion of a hierarchy built in memory with its global-net check.

#include "design/design.h"

#include <memory>

#include "design/block.h"
#include "design/conman.h"
#include "design/conrawcm.h"
#include "design/constrnt.h"
#include "design/netobj.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "design/sglobal.h"
#include "design/spad.h"
#include "design/sprim.h"
#include "designtest.h"
#include "devicetest.h"
#include "session/edsess.h"

namespace tw {
namespace {

// The tests build designs and small block hierarchies in memory, run the design's operations on
// them and check both the resulting state and the reports. Choosing a part draws on state outside
// the design, namely the settings, the edit session, the question callback and the current part,
// so those tests set these up first and restart the program state where an earlier choice could
// show through. Hierarchy tests name the top block and then complete the hierarchy, which drops
// unreached blocks and settles the flags that later checks read. The last tests follow constraints
// from a block to its anchors, its function units and a newly imported block.
class DesignObjectTest : public test::DesignTest {
protected:
  // The name CPU turns up in the expected file path and in the "Reader: CPU:" prefix of the
  // reports.
  void SetUp() override {
    test::DesignTest::SetUp();
    design.setName(String("CPU"));
  }

  // Settings whose data path is the shipped device data, with more lines when given.
  void useShippedParts(const std::string& more = "") {
    std::string dir = test::scratchDirectory("design-part");
    // The settings before go first, so that the new ones are not restored away.
    settings_.reset();
    // The extra text lands under the [Data] heading, so a "Part=" line given by a test is read as
    // part of that section.
    settings_ = std::make_unique<test::ScopedSettings>(
        dir + "/tarnwell.ini", std::string("[Data]\nPath=") + TW_TEST_SOURCE_DIR "/data\n" + more);
  }

  // The function units are there to be counted. The hierarchy tests give blocks different numbers
  // so that a wrong total shows.
  Block* addBlock(const char* name, int functionUnits = 0) {
    Block* block = test::addBlock<Block>(design, name);
    for (int i = 0; i < functionUnits; ++i) block->createAutoNamedFunctionUnit();
    return block;
  }
  // The instance is made from the block's name, so the block must have been named before this is
  // called.
  static Instance* instantiate(Block* parent, Block* block, const char* name) {
    return parent->getOrCreateInstance(block->name(), String(name));
  }
  // The names come in the design's own order, so comparing them checks the order of the blocks as
  // well as which ones remain.
  std::vector<std::string> blockNames() const { return test::namesOf(design.blockIterator()); }

  static void attach(Block* block, Constraint* c) { test::attachConstraint(*block, c); }
  // The originator is the argument that matters to most callers: WORKBENCH marks a constraint as
  // the editor's, SCHEMATICS does not.
  static RawConstraint* raw(int type, int originator) {
    return new RawConstraint(Domain(Domain::PHYSICAL), Originator(originator),
                             Gravity(Gravity::REQUIRED), ConstraintType(type));
  }
  static Constraint* padLoc(SPad* pad, const char* where, int originator) {
    auto* c = new StringConstraint(pad, NamedType(NamedType::PAD),
                                   ConstraintType(ConstraintType::LOC), String(where));
    c->setOriginator(Originator(originator));
    return c;
  }

  Design design;
  // Held by pointer so that a test can end the old settings before it makes new ones.
  std::unique_ptr<test::ScopedSettings> settings_;
};

TEST_F(DesignObjectTest, BlocksAndFilePath) {
  // A new block knows its design at once but cannot be found by name until addBlock lists it.
  Block* fresh = design.newBlock();
  EXPECT_EQ(fresh->design(), &design);
  fresh->setName(String("ALU"));
  EXPECT_EQ(design.findBlock(String("ALU")), nullptr);
  design.addBlock(fresh);
  EXPECT_EQ(design.findBlock(String("ALU")), fresh);
  // Block names are matched with their case, unlike part names, which a later test finds in lower
  // case.
  EXPECT_EQ(design.findBlock(String("alu")), nullptr);
  EXPECT_EQ(design.fileExtension(), ".des");

  EXPECT_FALSE(design.isAnythingModified());
  // A change in a block counts for the design as a whole without marking the design itself, so a
  // caller that wants both must ask isAnythingModified.
  fresh->setModified();
  EXPECT_TRUE(design.isAnythingModified());
  EXPECT_FALSE(design.isModified());

  // The path is built with forward slashes even when the directory was given with backslashes.
  design.setDirectory(String("C:\\work"));
  EXPECT_EQ(design.filePath(), "C:/work/CPU.des");
  // A name that would climb out of the directory gives an empty path and a report, so callers must
  // be ready for an empty result.
  design.setName(String("../cpu"));
  EXPECT_EQ(design.filePath(), "");
  EXPECT_TRUE(sawReport(49901));

  // Nothing to read for a design built in memory: its blocks are listed once it is loaded.
  PtrList list;
  EXPECT_FALSE(design.loadBlocks(list));
  design.setLoaded();
  EXPECT_TRUE(design.loadBlocks(list));
  EXPECT_EQ(list.count(), 1);

  Instance* instance = fresh->getOrCreateInstance(String("ALU"), String("I"));
  // Unlinking the instance forces the design to find the block again by its name and to store the
  // link.
  instance->setBlock(nullptr);
  int status = 0;
  EXPECT_EQ(design.resolveInstanceBlock(status, instance), fresh);
  EXPECT_EQ(instance->block(), fresh);
}

TEST_F(DesignObjectTest, SettingThePart) {
  String name;
  EXPECT_FALSE(design.partName(name));
  // Setting a part does three things besides storing the name: it marks the design modified,
  // counts the part as confirmed and reports the change.
  design.setPart(String("8410PQ208-2"));
  EXPECT_TRUE(design.partName(name));
  EXPECT_EQ(name, "8410PQ208-2");
  EXPECT_TRUE(design.isModified());
  EXPECT_TRUE(design.isPartConfirmed());
  EXPECT_EQ(reportTexts(49411), (std::vector<std::string>{"Reader: CPU: Part set to 8410PQ208-2"}));

  Design same;
  same.setPart(String("8404PQ160-3"));
  // The first setting reports, so the list is emptied to show that setting the same part again
  // says nothing.
  clearReports();
  same.setPart(String("8404PQ160-3"));
  EXPECT_TRUE(reports().empty());
}

TEST_F(DesignObjectTest, EnsurePartChoosesTheNamedPartFromThePartList) {
  useShippedParts();
  // This records a name without confirming it. The lookup in ensurePart then confirms the part and
  // replaces the lower-case name with the list's spelling.
  design.setPartName(String("8404pq160-3"));   // as the design file names it
  EXPECT_FALSE(design.isPartConfirmed());
  EXPECT_TRUE(design.ensurePart());
  String name;
  EXPECT_TRUE(design.partName(name));
  EXPECT_EQ(name, "8404PQ160-3");
  ASSERT_NE(currentPart(), nullptr);
  EXPECT_EQ(currentPart()->name(), "8404PQ160-3");
  EXPECT_TRUE(design.isPartConfirmed());
  EXPECT_EQ(reportTexts(49411), (std::vector<std::string>{"Reader: CPU: Part set to 8404PQ160-3"}));

  // Once confirmed, the part list is not consulted again.
  restartProgram();
  // The old settings must end before the next ones begin, or ending them later would restore what
  // was there before over the new ones.
  settings_.reset();
  std::string dir = test::scratchDirectory("design-nolist");
  // This directory holds no part list, and a design that did consult it would fail, as the test on
  // unreadable lists shows. Success together with a null current part proves that the list was
  // left alone.
  test::ScopedSettings none(dir + "/tarnwell.ini", "[Data]\nPath=" + dir + "/\n");
  EXPECT_TRUE(design.ensurePart());
  EXPECT_EQ(currentPart(), nullptr);
}

TEST_F(DesignObjectTest, AnUnknownPartIsNotAskedForAgain) {
  useShippedParts();
  EditSession session;
  setEditSession(&session);
  int questions = 0;
  // The comma expression counts the question and answers 0, which means yes. If the design did
  // ask, it would therefore accept a part and the test would see it.
  messenger().question = [&](const String&, int) { return ++questions, 0; };
  design.setPartName(String("9999XX1-1"));
  EXPECT_FALSE(design.ensurePart());
  EXPECT_TRUE(sawReport(49424));   // the part list's own report
  EXPECT_FALSE(design.isPartUnreadable());   // so the opening says no part is set
  EXPECT_EQ(questions, 0);
  EXPECT_FALSE(design.isPartConfirmed());
  EXPECT_FALSE(design.ensurePart());
}

// A named part whose list cannot be opened is neither unknown nor unset: the list's report is
// the only one, and the opening adds none.
TEST_F(DesignObjectTest, APartWhoseListCannotBeReadIsUnreadable) {
  std::string dir = test::scratchDirectory("design-nolist");
  test::ScopedSettings none(dir + "/tarnwell.ini", "[Data]\nPath=" + dir + "/\n");
  design.setPartName(String("8404PQ160-3"));
  // The same false result as for an unknown part, so isPartUnreadable is what lets a caller tell
  // the two apart. An unknown part brings report 49424, an unopened list brings 49183.
  EXPECT_FALSE(design.ensurePart());
  EXPECT_TRUE(design.isPartUnreadable());
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports().front().id, 49183);
}

// The part comes from the setting if there is one, else from questions that offer the list's parts
// in turn, and without a callback from the first part in the list.
TEST_F(DesignObjectTest, WithoutAPartTheSessionIsAsked) {
  struct Case {
    const char* name;
    const char* setting;             // [Data] "Part", or ""
    std::vector<int> answers;        // to the questions, in turn; empty: no callback
    const char* chosen;              // null: none
    int questions;
  };
  // Answer 0 accepts the offered part, 1 moves on to the next and 2 gives up. With {1, 0} the
  // design offers 8410PQ208-2, is told no, offers 8410PQ208-3 and is told yes, which makes two
  // questions.
  const Case cases[] = {
      {"the setting's part", "8406hq240-2", {}, "8406HQ240-2", 0},
      {"no callback takes the first part", "", {}, "8410PQ208-2", 0},
      {"no, then yes", "", {1, 0}, "8410PQ208-3", 2},
      {"cancel", "", {2}, nullptr, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A part chosen in the previous row must not be in force when the next one starts.
    restartProgram();
    useShippedParts(*c.setting ? std::string("Part=") + c.setting + "\n" : std::string());
    Design d;
    d.setName(String("D"));
    EditSession session;
    setEditSession(&session);
    std::vector<std::string> asked;
    if (!c.answers.empty()) {
      messenger().question = [&](const String& text, int id) {
        EXPECT_EQ(id, 49945);
        asked.push_back(text.str());
        // The question has already been added, so the second one sees a size of 2 and reads
        // answers[1]. Past the end of the answers it returns 2, which stops the asking.
        return asked.size() <= c.answers.size() ? c.answers[asked.size() - 1] : 2;
      };
    } else {
      // Cleared explicitly, because a callback left by an earlier test would answer in place of
      // the default and might refer to locals that are gone.
      messenger().question = nullptr;
    }
    clearReports();
    EXPECT_EQ(d.ensurePart(), c.chosen != nullptr);
    String name;
    EXPECT_EQ(d.partName(name), c.chosen != nullptr);
    if (c.chosen != nullptr) {
      EXPECT_EQ(name, c.chosen);
    }
    EXPECT_EQ(static_cast<int>(asked.size()), c.questions);
    if (!asked.empty()) {
      EXPECT_EQ(asked[0], "Use part 8410PQ208-2 for this design?");
    }
    if (*c.setting) {
      // The report quotes the part as the setting spells it, in lower case, while the design's
      // name for it is in capitals.
      EXPECT_EQ(reportTexts(49411)[0],
                std::string("Package File: : Part ") + c.setting + " taken from INI or .rc file");
    }
  }
  // Without a session nobody can be asked.
  setEditSession(nullptr);
  Design d;
  EXPECT_FALSE(d.ensurePart());
}

// A new block has neither layouts nor editor constraints to keep.
TEST_F(DesignObjectTest, EntriesKeepOnlyWhatTheEarlierBlockHas) {
  struct Case {
    int kind;
    int state;
    int kept;
  };
  // An entry takes a state only if its kind has something to keep, and falls back to 0 otherwise.
  // State 1, keeping constraints, needs kind 2. State 2, keeping layouts, works for kinds 1 and 2.
  // So asking kind 1 for state 1 yields 0 although the higher state 2 would be kept.
  const Case cases[] = {{0, 1, 0}, {1, 1, 0}, {2, 1, 1}, {0, 2, 0}, {1, 2, 2}, {2, 2, 2}, {2, 0, 0}};
  for (const Case& c : cases) {
    DesignEntry entry(nullptr, c.kind);
    EXPECT_EQ(entry.state(), 0);
    entry.setState(c.state);
    EXPECT_EQ(entry.state(), c.kept) << c.kind << " " << c.state;
  }
}

// ---- hierarchy -------------------------------------------------------------------------------

TEST_F(DesignObjectTest, ATwoLevelHierarchyIsCompleted) {
  Block* top = addBlock("TOP", 3);
  Block* mid = addBlock("MID", 2);
  Block* leaf = addBlock("LEAF", 1);
  Block* once = addBlock("ONCE");
  Block* unused = addBlock("UNUSED");
  instantiate(top, mid, "M1");
  instantiate(top, mid, "M2");
  instantiate(top, leaf, "L1");
  instantiate(top, once, "O1");
  instantiate(mid, leaf, "L");
  instantiate(unused, leaf, "L");
  design.setTopBlock(top);
  // Until the hierarchy is completed every block counts as top, including those that are
  // instantiated.
  for (Block* b : {top, mid, leaf, once, unused}) EXPECT_TRUE(b->isTop());

  EXPECT_EQ(top->countInstancesOf(mid), 2);
  EXPECT_EQ(top->countInstancesOf(leaf), 3);   // one here, one inside each MID
  EXPECT_EQ(mid->countInstancesOf(mid), 0);
  EXPECT_EQ(top->countInstancesOf(unused), 0);

  int status = 0;
  // Completion walks down from the top block, removes what it does not reach and settles the top
  // and instanced-once flags. UNUSED is dropped here, so its pointer is not used again below.
  EXPECT_TRUE(completeHierarchy(&design, status));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(blockNames(), (std::vector<std::string>{"TOP", "MID", "LEAF", "ONCE"}));
  EXPECT_TRUE(top->isTop());
  EXPECT_FALSE(mid->isTop());
  EXPECT_TRUE(once->isInstancedOnce());
  EXPECT_FALSE(mid->isInstancedOnce());
  // LEAF has one instance in TOP and one in MID, so being instanced once per parent is not enough.
  EXPECT_FALSE(leaf->isInstancedOnce());
  EXPECT_EQ(design.topBlock(), top);

  // Counted once and kept: later changes do not reach the count.
  EXPECT_EQ(top->functionUnitTotal(), 3 + 2 * (2 + 1) + 1);
  mid->createAutoNamedFunctionUnit();
  EXPECT_EQ(top->functionUnitTotal(), 10);
}

TEST_F(DesignObjectTest, RemovedBlocksLeaveNoLayoutBehind) {
  LayoutBlock* top = test::addBlock(design, "TOP");
  LayoutBlock* leaf = test::addBlock(design, "LEAF");
  LayoutBlock* unused = test::addBlock(design, "UNUSED");
  instantiate(top, leaf, "L1");
  instantiate(unused, leaf, "L2");
  // Linking makes this layout a parent of LEAF's default layout. TOP's layout is not linked, so
  // the one parent listed below belongs to UNUSED.
  unused->defaultLayout()->linkSubLayouts();
  Layout* leafLayout = leaf->defaultLayout();
  EXPECT_EQ(test::namesOf(leafLayout->parentIterator()), (std::vector<std::string>{"DEFAULT"}));
  design.setTopBlock(top);
  int status = 0;
  EXPECT_TRUE(completeHierarchy(&design, status));
  EXPECT_EQ(blockNames(), (std::vector<std::string>{"TOP", "LEAF"}));
  // LEAF survives while the block whose layout pointed at it is removed. A parent entry left here
  // would refer to a layout that went with its block.
  EXPECT_EQ(leafLayout->parentIterator().first(), nullptr);
}

TEST_F(DesignObjectTest, ABlockInstancedInsideItselfIsRefused) {
  Block* top = addBlock("TOP", 1);
  Block* a = addBlock("A", 1);
  Block* b = addBlock("B", 1);
  instantiate(top, a, "IA");
  instantiate(a, b, "IB");
  // This instance closes the loop: A contains B, which contains A again.
  instantiate(b, a, "IA2");
  design.setTopBlock(top);
  // The answer is the block at which the walk meets itself, not the block it started from: TOP, A,
  // B and then A once more.
  EXPECT_EQ(top->findInstantiationCycle(), a);
  EXPECT_EQ(a->findInstantiationCycle(), a);
  // The counts must end despite the loop. B is counted once, and the function units add up to 3,
  // one for each block, with the repeated A adding nothing.
  EXPECT_EQ(top->countInstancesOf(b), 1);
  EXPECT_EQ(top->functionUnitTotal(), 3);

  int status = 0;
  // The global-net check also walks the hierarchy, so it reports the loop and sets status 3
  // instead of going round it.
  design.checkGlobalNetSources(status);
  EXPECT_EQ(status, 3);
  EXPECT_EQ(reportTexts(49944), (std::vector<std::string>{"Reader: CPU: Block A is instanced inside itself"}));

  clearReports();
  status = 0;
  // Refusal comes before any change: the three blocks are still listed and A still has the top
  // flag it started with.
  EXPECT_FALSE(completeHierarchy(&design, status));
  EXPECT_EQ(status, 3);
  EXPECT_TRUE(sawReport(49944));
  EXPECT_EQ(blockNames().size(), 3u);
  EXPECT_TRUE(a->isTop());   // left as it was

  Block* self = addBlock("SELF");
  instantiate(self, self, "S");
  EXPECT_EQ(self->findInstantiationCycle(), self);
  // The block's instance of itself is counted but not followed further.
  EXPECT_EQ(self->countInstancesOf(self), 1);
}

// The check goes from the top block downwards and wants the source of a global net before its
// first use on that way.
TEST_F(DesignObjectTest, GlobalNetsMustEnterTheHierarchyBeforeTheyAreUsed) {
  struct Case {
    const char* name;
    bool enterAtTop;   // else the sub-block feeds the net and the top block uses it
    bool pass;
  };
  const Case cases[] = {{"source above", true, true}, {"sink above", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Design d;
    d.setName(String("D"));
    Block* top = test::addBlock<Block>(d, "TOP");
    Block* sub = test::addBlock<Block>(d, "SUB");
    top->getOrCreateInstance(String("SUB"), String("U"));
    d.setTopBlock(top);
    // The two nets are separate objects in separate blocks. Their shared name G is what joins them
    // as one global net.
    Net* outer = top->getOrCreateNet(String("G"));
    Net* inner = sub->getOrCreateNet(String("G"));
    if (c.enterAtTop) {
      // An output global-net block acts as the source and an input one as the sink. The other
      // branch swaps them, so that TOP uses G before SUB supplies it.
      top->globalNetBlockForOutput(outer);
      sub->globalNetBlockForInput(inner);
    } else {
      top->globalNetBlockForInput(outer);
      sub->globalNetBlockForOutput(inner);
    }
    clearReports();
    int status = 0;
    d.checkGlobalNetSources(status);
    EXPECT_EQ(status, c.pass ? 0 : 3);
    if (!c.pass) {
      EXPECT_EQ(reportTexts(49434),
                (std::vector<std::string>{"Reader: D: Block TOP: found sink for global net G before finding source"}));
    }
  }
}

// ---- what constraints decide -----------------------------------------------------------------

TEST_F(DesignObjectTest, PositionConstraintsAnchorTheirBlocks) {
  Block* top = addBlock("TOP");
  Block* twice = addBlock("TWICE");
  Block* once = addBlock("ONCE");
  Block* upper = addBlock("UPPER");
  Block* lower = addBlock("LOWER");   // listed after UPPER, which instantiates it
  instantiate(top, twice, "T1");
  instantiate(top, twice, "T2");
  instantiate(top, once, "O1");
  instantiate(top, upper, "U1");
  instantiate(upper, lower, "L1");
  // TWICE and ONCE get the same kind of constraint, so the single report below is due to the two
  // instances of TWICE. It is anchored all the same, and completion still succeeds.
  attach(twice, padLoc(twice->findOrCreatePad(String("P")), "P5", Originator::SCHEMATICS));
  attach(once, padLoc(once->findOrCreatePad(String("P")), "P6", Originator::SCHEMATICS));
  SPad* edge = lower->findOrCreatePad(String("E"));
  // A position along the bottom edge fixes the vertical place and leaves the horizontal one free,
  // so LOWER ends up anchored in Y and not in X.
  attach(lower, new EdgeConstraint(edge, NamedType(NamedType::PAD),
                                   ConstraintType(ConstraintType::RLOC), Side(Side::BOTTOM), 3));
  design.setTopBlock(top);
  int status = 0;
  ASSERT_TRUE(completeHierarchy(&design, status));

  EXPECT_EQ(reportTexts(49942),
            (std::vector<std::string>{"Place constraints: Block TWICE: Block contains LOC "
                                      "constraint and cannot be instanced more than once"}));
  EXPECT_TRUE(twice->isAnchoredX() && twice->isAnchoredY());
  EXPECT_TRUE(once->isAnchoredX() && once->isAnchoredY());
  EXPECT_FALSE(lower->isAnchoredX());
  EXPECT_TRUE(lower->isAnchoredY());
  // A block takes the flags its sub-blocks have when its turn comes: in one pass in list
  // order, TOP and UPPER come before the blocks they instantiate.
  EXPECT_FALSE(top->isAnchoredX() || top->isAnchoredY());
  EXPECT_FALSE(upper->isAnchoredY());
  // By now LOWER has its flag, so a second check of UPPER picks it up. Whoever needs the flags of
  // parents listed before their sub-blocks has to run the check again.
  upper->checkPositionConstraints();
  EXPECT_TRUE(upper->isAnchoredY());
}

TEST_F(DesignObjectTest, QueriesOverABlocksConstraints) {
  Block* block = addBlock("B");
  EXPECT_FALSE(block->hasWorkbenchConstraints());
  EXPECT_FALSE(block->hasReplaceConstraint());

  // Of the three REPLACE records, one is aimed at a port and one has no text. Neither may supply
  // the block's replacement, even though both are added after the one that does.
  RawConstraint* onPort = raw(ConstraintType::REPLACE, Originator::SCHEMATICS);
  onPort->setTarget(NamedType(NamedType::PORT), String("P"));
  onPort->setString(String("PORTCELL"));
  RawConstraint* bare = raw(ConstraintType::REPLACE, Originator::SCHEMATICS);
  RawConstraint* replace = raw(ConstraintType::REPLACE, Originator::SCHEMATICS);
  replace->setString(String("NEWCELL"));
  for (RawConstraint* r : {replace, bare, onPort}) block->rawConstraints().add(r);
  String text;
  EXPECT_TRUE(block->replaceText(text));
  EXPECT_EQ(text, "NEWCELL");
  EXPECT_TRUE(block->hasReplaceConstraint());
  // The records so far come from the schematics, so the block holds constraints and still has none
  // from the workbench.
  EXPECT_FALSE(block->hasWorkbenchConstraints());

  SPad* pad = block->findOrCreatePad(String("P"));
  attach(block, padLoc(pad, "P5", Originator::WORKBENCH));
  EXPECT_TRUE(block->hasWorkbenchConstraints());
  Block* rawOnly = addBlock("R");
  // This block has a raw record and no attached constraint, which shows that either form is
  // enough.
  rawOnly->rawConstraints().add(raw(ConstraintType::CMOS, Originator::WORKBENCH));
  EXPECT_TRUE(rawOnly->hasWorkbenchConstraints());

  Primitive* reg = block->findOrCreatePrimitive(String("R"), ElementType::REG);
  EXPECT_EQ(registerDisplayName(reg), "R");
  // The bit number is added in brackets after the name: R becomes R[3]. The REGNAME text further
  // down replaces the R and leaves the bit in place, giving DATA[3].
  attach(block, new ValueConstraint(reg, NamedType(NamedType::PRIM),
                                    ConstraintType(ConstraintType::REGBIT), 3));
  EXPECT_EQ(registerDisplayName(reg), "R[3]");
  attach(block, new StringConstraint(reg, NamedType(NamedType::PRIM),
                                     ConstraintType(ConstraintType::REGNAME), String("DATA")));
  EXPECT_EQ(registerDisplayName(reg), "DATA[3]");
}

TEST_F(DesignObjectTest, RegisterConstraintsReachTheFunctionUnits) {
  Block* block = addBlock("B");
  Primitive* reg = block->findOrCreatePrimitive(String("R"), ElementType::REG);
  // The register gets its data and output nets before the function unit takes it in, and the unit
  // must hold the register for the constraints to have a place to go.
  reg->inputNetOrNamed(String("D"), 0);
  reg->outputNetOrNamed(String("Q"), 0);
  SFu* unit = block->createAutoNamedFunctionUnit();
  ASSERT_TRUE(unit->absorbPrimitive(reg));
  attach(block, new ValueConstraint(reg, NamedType(NamedType::PRIM),
                                    ConstraintType(ConstraintType::INIT), 1));
  attach(block, new FlagConstraint(reg, NamedType(NamedType::PRIM),
                                   ConstraintType(ConstraintType::PROTECT)));
  // This call carries INIT and PROTECT from the block's constraints to the unit that absorbed
  // their register.
  design.applyRegisterConstraints();
  // Starts at 0 so that the 1 expected below must have been written by regVal.
  std::uint8_t value = 0;
  EXPECT_TRUE(unit->regVal(value));
  EXPECT_EQ(value, 1);
  EXPECT_TRUE(unit->isRegisterProtected());
}

TEST_F(DesignObjectTest, EditorConstraintsAreCarriedToTheNewBlocks) {
  // The earlier blocks, as an earlier design file had them.
  Design earlier;
  Block* old = test::addBlock<Block>(earlier, "ALU");
  SPad* oldPad = old->findOrCreatePad(String("P1"));
  // The new blocks are made without a pad of this name, so its LOC constraint has nowhere to go.
  SPad* gone = old->findOrCreatePad(String("GONE"));
  attach(old, padLoc(oldPad, "P7", Originator::WORKBENCH));
  attach(old, padLoc(gone, "P9", Originator::WORKBENCH));
  Net* oldNet = old->getOrCreateNet(String("N"));
  attach(old, new FlagConstraint(oldNet, NamedType(NamedType::NET),
                                 ConstraintType(ConstraintType::RTTOP)));   // not the editor's
  // Two raw records differ in originator. The workbench's CMOS is to be carried over and the
  // schematics' TTL left behind, which is why one raw record is expected at the end.
  RawConstraint* kept = raw(ConstraintType::CMOS, Originator::WORKBENCH);
  old->rawConstraints().add(kept);
  old->rawConstraints().add(raw(ConstraintType::TTL, Originator::SCHEMATICS));
  PtrList earlierBlocks;
  earlierBlocks.append(old);

  struct Case {
    const char* name;
    int kind;
    int state;
    const char* blockName;
    bool carried;
  };
  const Case cases[] = {
      {"keep constraints", 2, 1, "ALU", true},
      {"keep layouts", 2, 2, "ALU", true},
      {"regenerate", 2, 0, "ALU", false},
      {"no earlier block of the name", 2, 1, "FPU", false},
  };
  // The same earlier block serves every row, so carrying over must leave its constraints in place:
  // the second row expects to find what the first one found.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The block is not added to the design. It reaches the call through its entry, and the loop
    // deletes it at the end.
    Block* fresh = design.newBlock();
    fresh->setName(String(c.blockName));
    SPad* pad = fresh->findOrCreatePad(String("P1"));
    fresh->getOrCreateNet(String("N"));
    auto* entry = new DesignEntry(fresh, c.kind);
    entry->setState(c.state);
    PtrList entries;
    entries.append(entry);
    // Cleared for each row, so the report about the lost pad cannot come from an earlier one.
    clearReports();
    design.carryOverWorkbenchConstraints(entries, earlierBlocks);

    Constraint* loc = pad->findOwnConstraint(ConstraintType::LOC, nullptr, nullptr);
    EXPECT_EQ(loc != nullptr, c.carried);
    if (loc != nullptr) {
      EXPECT_EQ(*loc->text(), "P7");
      EXPECT_TRUE(loc->isFromWorkbench());
      // The carried constraint must belong to the new block's pad. Still pointing at the old pad
      // would tie it to the earlier design.
      EXPECT_EQ(loc->owner(), pad);
      // The pad the new block lacks keeps its constraint to itself, with a word why.
      EXPECT_TRUE(sawReport(ConstraintType(ConstraintType::LOC).messageId()));
    }
    EXPECT_EQ(fresh->rawConstraints().count(), c.carried ? 1 : 0);
    EXPECT_EQ(fresh->constraints().findKind(ConstraintType(ConstraintType::RTTOP), nullptr,
                                            nullptr),
              nullptr);
    delete entry;
    delete fresh;
  }
}

}  // namespace
}  // namespace tw
