// The placement constraints of a run: the dispatch and owner lookups, preplacement, RESERVE,
// CSIGNAL, BBOX, TFORM, RLOC, LOC, ADDRESS, ALIGN and OVERLAP, on small blocks of the 48 x 48
// test die; and whole placements that keep them.

#include <gtest/gtest.h>

#include "config/confset.h"
#include "design/constrnt.h"
#include "design/instance.h"
#include "design/spad.h"
#include "device/phfu.h"
#include "device/phiob.h"
#include "device/phpad.h"
#include "placer/pcalls.h"
#include "placer/pcnstrnt.h"
#include "placer/poverlap.h"
#include "placer/preplace.h"
#include "phasetest.h"

namespace tw {
namespace {

// Each test builds units, IOBs, instances or pads in block TOP, collects them as items of a
// PlacerRun and applies constraints to them. Constraints attached to a block are found by
// applyKind or a whole placeBlock, while those built on the stack are handed straight to one apply
// method. The results are read from the items' positions and flags and from the numbered reports.
// The layout's own placements have to be in place before preplacement runs, and set() may be used
// only after collect() has made the run.
const NamedType kPrim(NamedType::PRIM);
const NamedType kInstance(NamedType::INSTANCE);
const NamedType kBlockOwner(NamedType::BLOCK);
const NamedType kPort(NamedType::PORT);

class ConstraintTest : public test::PhaseTest {
protected:
  Constraint* attach(Constraint* c) {
    test::attachConstraint(*top, c);
    return c;
  }
  // A register primitive in the unit.
  Primitive* regOf(SFu* u, const char* name) {
    Primitive* p = top->findOrCreatePrimitive(String(name), ElementType(ElementType::REG));
    // The link is made in both directions, holder and member. A constraint on the primitive acts
    // on the item of the unit that holds it, as the ADDRESS test shows.
    p->setHolder(u);
    u->addMember(p);
    return p;
  }
  // An input buffer of the IOB.
  Primitive* ibufOf(SIob* io, const char* name) {
    Primitive* p = top->findOrCreatePrimitive(String(name), ElementType(ElementType::IBUF));
    p->setHolder(io);
    io->appendMember(p);
    return p;
  }
  // A sub-block whose units stand at the cells, instantiated once in TOP.
  InstanceRef* instanceOf(const char* name, const std::vector<Point>& cells) {
    makeBlock();
    LayoutBlock* sub = addBlock(name);
    for (const Point& p : cells) {
      SFu* u = plain(sub->createAutoNamedFunctionUnit());
      // The units are placed in the sub-block's default layout, so the cells given here decide the
      // extent of the instance's item.
      EXPECT_TRUE(sub->defaultLayout()->placeObject(u, PfuCoord(p), false));
    }
    const std::string instance = std::string("I") + name;
    top->getOrCreateInstance(sub->name(), String(instance.c_str()));
    Layout* parent = top->defaultLayout();
    // The new instance gets its reference in the layout before the sub-layouts are linked; the
    // reference returned below depends on it.
    parent->syncInstances();
    parent->linkSubLayouts();
    return parent->instanceRefOf(top->findInstance(String(instance.c_str())));
  }
  // The run over TOP's layout with its items, nothing applied yet.
  void collect() {
    makeBlock();
    layout = top->defaultLayout();
    // Every call makes a new run, so constraints taken by an earlier run no longer count as taken.
    run = std::make_unique<PlacerRun>(layout);
    run->collectItems();
  }
  PlacerConstraints& set() { return *run->constraints; }
  // False also when no item has that name or the item is not placed yet.
  bool ioAt(const char* name, const Point& p) {
    IoPosition* io = ioItemNamed(name);
    return io != nullptr && io->placed && io->position() == p;
  }
  // The text of the first report of the id, after its module and context.
  std::string textOf(int id) const {
    for (const test::Report& r : reports())
      if (r.id == id) {
        // The 11 skipped characters are the length of "Block TOP: "; a text without that prefix is
        // returned whole.
        const std::size_t at = r.text.find("Block TOP: ");
        return at == std::string::npos ? r.text : r.text.substr(at + 11);
      }
    return "";
  }
};

// ---- the dispatch -----------------------------------------------------------------------------

TEST_F(ConstraintTest, DispatchSkipsOtherLayoutsAndFailsMisplacedKindsSilently) {
  SIob* io = iob("IO1");
  Primitive* in = ibufOf(io, "IN1");
  // The default layout is asked for first so that createLayout yields a second one, which the LOC
  // is then bound to.
  top->defaultLayout();
  Layout* other = top->createLayout(true);
  ASSERT_NE(other, top->defaultLayout());
  Constraint* loc = new EdgeConstraint(in, kPrim, ConstraintType(ConstraintType::LOC), Side::LEFT, 3);
  loc->setLayout(other);
  attach(loc);
  InstanceRef* ref = instanceOf("CELL", {Point(0, 0)});
  attach(new PairConstraint(ref->instance(), kInstance, ConstraintType(ConstraintType::BBOX),
                            Point(4, 4)));
  attach(new PairConstraint(top, kBlockOwner, ConstraintType(ConstraintType::ALIGN), Point(4, 4)));
  collect();
  // A constraint of another layout is skipped and counts as success, so the IOB stays unplaced.
  // BBOX on an instance and ALIGN on a block fail instead, though without a report.
  EXPECT_TRUE(set().applyKind(ConstraintType::LOC));
  EXPECT_FALSE(ioItemNamed("IO1")->placed);
  EXPECT_FALSE(set().applyKind(ConstraintType::BBOX));
  EXPECT_FALSE(set().applyKind(ConstraintType::ALIGN));
  EXPECT_TRUE(reports().empty()) << reports().front().text;
}

TEST_F(ConstraintTest, SetAsideOwnersArePassedOverSilently) {
  SFu* u = unit("U1");
  Primitive* r = regOf(u, "R1");
  attach(new PairConstraint(r, kPrim, ConstraintType(ConstraintType::RLOC), Point(2, 2)));
  attach(new ValueConstraint(r, kPrim, ConstraintType(ConstraintType::REGBIT), 0));
  collect();
  // The flag alone is not the whole step: setAsideExcludedItems has to run before the owner lookup
  // below answers kSetAside.
  itemOf(u)->excluded = 1;
  run->model->setAsideExcludedItems();
  // Starting from -1 shows that the lookup itself writes the code, besides returning null.
  int code = -1;
  EXPECT_EQ(set().itemOf(top->constraints().findKind(ConstraintType(ConstraintType::RLOC), nullptr,
                                                     nullptr),
                         code),
            nullptr);
  EXPECT_EQ(code, kSetAside);
  // A set-aside owner is no failure: the whole pass succeeds even though the RLOC has no item to
  // act on.
  EXPECT_TRUE(applyAllConstraints(*run));
  run->constraints->gatherLargestRegister();
  EXPECT_TRUE(reports().empty());
}

// ---- RESERVE and CSIGNAL ----------------------------------------------------------------------

TEST_F(ConstraintTest, ReserveBoxesAndEdgesEachReportTheirOwnFailure) {
  unit("U1");
  ListConstraint list(top, kBlockOwner, ConstraintType(ConstraintType::RESERVE));
  list.parseReserveItems(String("X1Y1,X2Y2;X38Y38,X41Y41;IOB_L5"), top);
  ASSERT_EQ(list.entries()->count(), 3);
  collect();
  PlacementModel& m = *run->model;
  m.computeRequiredCells();
  // At 40 by 40 the last column and row are 39, so the box from (38,38) to (41,41) reaches outside
  // while the first box fits.
  ASSERT_TRUE(m.setBlockSize(Point(40, 40)));
  // One bad entry makes the result false but does not stop the list: the box before it and the
  // edge slot after it are still reserved.
  EXPECT_FALSE(set().applyReserve(&list));
  EXPECT_EQ(m.cell(1, 1), m.reservedMarker);
  EXPECT_EQ(m.cell(2, 2), m.reservedMarker);
  EXPECT_EQ(m.cell(38, 38), nullptr);   // reaches past the grid: nothing of it reserved
  EXPECT_EQ(textOf(49405), "cannot reserve all function units from (38,38) to (41,41)");
  // Left-side slots lie in column -1, so IOB_L5 is the point (-1,5).
  EXPECT_TRUE((*m.slotTypes)[slotIndexOf(m, Point(-1, 5))].taken);
}

// A reserve on the slot of a preplaced IOB leaves the IOB there; the block still places.
TEST_F(ConstraintTest, ReserveOnAFixedIobSlotIsRefusedAndTheIobStays) {
  SIob* io = iob("IO1");
  ibufOf(io, "IN1");
  port("P", Port::kIn, net("N"));
  makeBlock();
  ASSERT_TRUE(top->defaultLayout()->placeObject(io, IobCoord(Side::LEFT, 5), false));
  attach(new EdgeConstraint(top, kBlockOwner, ConstraintType(ConstraintType::RESERVE), Side::LEFT, 5));
  // The refused reserve is reported once but does not fail the placement.
  EXPECT_TRUE(placeBlock(top->defaultLayout(), true));
  EXPECT_EQ(count(49406), 1);
  PhObject* site = nullptr;
  ASSERT_TRUE(top->defaultLayout()->findPlacement(io, site));
  EXPECT_EQ(site->constCoord()->gridPoint(), IobCoord(Side::LEFT, 5).gridPoint());
}

TEST_F(ConstraintTest, CsignalTakesTheDataPinOfAGivenEnablePin) {
  SIob* io = iob("IO1");
  Primitive* in = ibufOf(io, "IN1");
  collect();
  IoPosition* item = ioItemNamed("IO1");
  struct Case {
    int enable;
    int pin;
    bool ok;
    int storedPin;
  } cases[] = {{SpecialPin::D0EN_ + 3, SpecialPin::D0 + 3, true, SpecialPin::D0 + 3},
               {SpecialPin::D0EN_ + 3, SpecialPin::D0 + 4, false, IoType::kNoPin}};
  for (const Case& c : cases) {
    // Both cases share one item, so the pin stored by the first has to be cleared before the
    // second.
    item->ioType.setPin(IoType::kNoPin);
    item->ioType.setEnablePin(c.enable);
    IntConstraint constraint(in, kPrim, ConstraintType(ConstraintType::CSIGNAL), c.pin);
    // Enable pin 3 pairs only with data pin 3. Data pin 4 is refused and the item keeps kNoPin.
    EXPECT_EQ(set().applyCsignal(&constraint), c.ok) << c.pin;
    EXPECT_EQ(item->ioType.pin, c.storedPin) << c.pin;
  }
  EXPECT_EQ(count(49188), 1);
}

// ---- BBOX and TFORM ---------------------------------------------------------------------------

TEST_F(ConstraintTest, OneBboxPerBlockAndTransformsOfInstances) {
  InstanceRef* turned = instanceOf("WIDE", {Point(0, 0), Point(2, 1)});
  InstanceRef* free = instanceOf("FREE", {Point(0, 0), Point(1, 0)});
  attach(new PairConstraint(top, kBlockOwner, ConstraintType(ConstraintType::BBOX), Point(10, 12)));
  attach(new IntConstraint(turned->instance(), kInstance, ConstraintType(ConstraintType::TFORM),
                           Transform::ROT90));
  attach(new IntConstraint(free->instance(), kInstance, ConstraintType(ConstraintType::TFORM),
                           Transform::UNDEFINED));
  collect();
  EXPECT_TRUE(set().applyKind(ConstraintType::BBOX));
  IntConstraint second(top, kBlockOwner, ConstraintType(ConstraintType::BBOX), AspectType::WIDE);
  // The block's BBOX is already taken as a size, so a second one is refused even though it gives
  // an aspect. The stored size stays 10 by 12 and no aspect is set.
  EXPECT_FALSE(set().applyBbox(&second));
  EXPECT_EQ(count(49188), 1);
  Point size;
  int aspect = -1;
  EXPECT_TRUE(set().bboxSize(size));
  EXPECT_EQ(size, Point(10, 12));
  EXPECT_FALSE(set().bboxAspect(aspect));

  EXPECT_TRUE(set().applyKind(ConstraintType::TFORM));
  Placeable* t = run->model->findItemByInstance(turned);
  // Units at (0,0) and (2,1) span 3 by 2; the quarter turn makes that 2 by 3.
  EXPECT_EQ(t->extent(), Point(2, 3));
  EXPECT_TRUE(t->transformFixed);
  Placeable* f = run->model->findItemByInstance(free);
  // UNDEFINED leaves the choice to the placer: the item may be turned but starts out unturned.
  EXPECT_TRUE(f->transformAllowed);
  EXPECT_EQ(f->transform, Transform::NONE);
  EXPECT_FALSE(set().applyKind(ConstraintType::TFORM));   // each only once
  // One report from the second BBOX and one for each of the two repeated TFORMs.
  EXPECT_EQ(count(49188), 3);
}

// A layout already named for the transform holds the turned cells: the item stays as it is.
TEST_F(ConstraintTest, TformLeavesALayoutNamedForItsTransform) {
  InstanceRef* ref = instanceOf("WIDE", {Point(0, 0), Point(2, 1)});
  LayoutBlock* sub = static_cast<LayoutBlock*>(ref->instance()->block());
  Layout* turned = sub->createLayout(true);
  turned->setName(transformText(Transform::ROT90));
  for (const Point& p : {Point(0, 0), Point(1, 2)})
    ASSERT_TRUE(turned->placeObject(plain(sub->createAutoNamedFunctionUnit()), PfuCoord(p), false));
  // The reference is pointed at the turned layout by name, and the sub-layouts are linked again so
  // that it takes effect.
  ref->setLayoutName(transformText(Transform::ROT90), top->defaultLayout());
  top->defaultLayout()->linkSubLayouts();
  attach(new IntConstraint(ref->instance(), kInstance, ConstraintType(ConstraintType::TFORM),
                           Transform::ROT90));
  collect();
  ASSERT_TRUE(set().applyKind(ConstraintType::TFORM));
  Placeable* item = run->model->findItemByInstance(ref);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->transform, Transform::NONE);
  // The cells (0,0) and (1,2) already span 2 by 3. Turning the item as well would bring it back to
  // 3 by 2.
  EXPECT_EQ(item->extent(), Point(2, 3));
  EXPECT_FALSE(item->transformFixed);
}

// ---- preplacement -----------------------------------------------------------------------------

TEST_F(ConstraintTest, PreplacementFixesWhatTheLayoutHoldsAndSetsAsideWhatCannotGo) {
  SFu* a = unit("A");
  SFu* b = unit("B");
  SFu* c = unit("C");
  SFu* d = unit("D");
  makeBlock();
  Layout* l = top->defaultLayout();
  ASSERT_TRUE(l->placeObject(a, PfuCoord(Point(3, 4)), false));
  ASSERT_TRUE(l->placeObject(b, PfuCoord(Point(5, 5)), false));
  ASSERT_TRUE(l->placeObject(c, PfuCoord(Point(6, 6)), false));
  collect();
  PlacementModel& m = *run->model;
  m.putItem(itemOf(c), Point(1, 1));   // positioned before: only marked
  // D is not in the layout but holds the cell where the layout has B, and being fixed it keeps it.
  // B is therefore set aside and named in the report, and the call returns false.
  m.putItem(itemOf(d), Point(5, 5));   // covers B's cell
  itemOf(d)->fixed = 1;
  EXPECT_FALSE(preplaceCells(m, l));
  EXPECT_TRUE(itemOf(a)->fixed);
  EXPECT_EQ(itemOf(a)->position(), Point(3, 4));
  EXPECT_TRUE(itemOf(b)->excluded);
  EXPECT_TRUE(itemOf(b)->layoutPlaced);
  EXPECT_EQ(m.cell(5, 5), itemOf(d));   // nothing reserved over it
  EXPECT_TRUE(itemOf(c)->layoutPlaced);
  // C keeps the model position (1,1) rather than the layout's (6,6), and it is not fixed.
  EXPECT_FALSE(itemOf(c)->fixed);
  EXPECT_EQ(itemOf(c)->position(), Point(1, 1));
  EXPECT_EQ(count(49163), 1);
  EXPECT_NE(textOf(49163).find("B"), std::string::npos);
}

// A block size too small for an IOB fixed beyond it (preplaced, or by a LOC) is refused with
// the size warning; the run goes on at a size that holds the IOB, which keeps its place.
struct FixedIobCase {
  // One IOB beyond the block size. byLoc selects how it is held there: by a LOC constraint, or by
  // a placement already in the layout.
  const char* name;
  int side;
  int position;
  bool byLoc;
};
// GoogleTest finds this through the type's namespace and prints the case name instead of raw
// bytes.
void PrintTo(const FixedIobCase& c, std::ostream* out) { *out << c.name; }

class BboxPastAFixedIobTest : public ConstraintTest,
                              public ::testing::WithParamInterface<FixedIobCase> {};

TEST_P(BboxPastAFixedIobTest, IsRefusedAndTheRunGoesOn) {
  const FixedIobCase& c = GetParam();
  SIob* io = iob("IO1");
  Primitive* in = ibufOf(io, "IN1");
  for (const char* name : {"U1", "U2", "U3"}) plain(unit(name));
  Layout* l = top->defaultLayout();
  if (c.byLoc)
    attach(new EdgeConstraint(in, kPrim, ConstraintType(ConstraintType::LOC), Side(c.side),
                              c.position));
  else
    ASSERT_TRUE(l->placeObject(io, IobCoord(Side(c.side), c.position), false));
  // An 8 by 8 block has side positions 0 to 7, while the cases use 40, 30 and 20.
  attach(new PairConstraint(top, kBlockOwner, ConstraintType(ConstraintType::BBOX), Point(8, 8)));
  // Only reports of the placement itself should enter the count below.
  clearReports();
  EXPECT_TRUE(placeBlock(l, true));
  EXPECT_EQ(count(49357), 1);
  EXPECT_EQ(unplacedUnits(l), 0);
  PhObject* site = nullptr;
  ASSERT_TRUE(l->findPlacement(io, site));
  EXPECT_EQ(site->constCoord()->gridPoint(), IobCoord(Side(c.side), c.position).gridPoint());
}

// GoogleTest builds the test names from the returned text, so each case name must be unique and
// use only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Sides, BboxPastAFixedIobTest,
    ::testing::Values(FixedIobCase{"LeftPreplaced", Side::LEFT, 40, false},
                      FixedIobCase{"TopPreplaced", Side::TOP, 30, false},
                      FixedIobCase{"RightByLoc", Side::RIGHT, 20, true}),
    [](const ::testing::TestParamInfo<FixedIobCase>& info) { return std::string(info.param.name); });

TEST_F(ConstraintTest, AnIobWithAPlacedPadTakesTheSlotThatServesThePad) {
  // Pad L7 is served by the IOB site L7, where the package has a pin.
  usePackage({"W7"});
  SIob* served = iob("IO1");
  SPad* p1 = top->createAutoNamedPad();
  // The shared net PN1 is all that ties the IOB to the pad. Only the pad is placed, and the IOB's
  // slot has to be worked out from it.
  p1->setNet(net("PN1"));
  served->setPadNet(net("PN1"));
  Layout* l = top->defaultLayout();
  ASSERT_TRUE(l->placeObject(p1, PadCoord(Side::LEFT, 7), false));
  collect();
  // The flag is set before the IOBs are preplaced, since this test calls preplaceIobs directly.
  setIoPassFlag(*run, true);
  EXPECT_TRUE(preplaceIobs(*run->model, l));
  EXPECT_TRUE(ioAt("IO1", Point(-1, 7)));
  EXPECT_TRUE(ioItemNamed("IO1")->fixed);
  EXPECT_TRUE(ioItemNamed("IO1")->layoutPlaced);
  // No report is expected at all; each one found fails the test with its own text.
  for (const test::Report& r : reports()) ADD_FAILURE() << r.text;
}

// ---- RLOC, LOC and ADDRESS --------------------------------------------------------------------

TEST_F(ConstraintTest, RlocFixesCellsAndEdgesOrSaysWhyNot) {
  InstanceRef* ref = instanceOf("CELL", {Point(0, 0)});
  SFu* moved = unit("M");
  Primitive* r = regOf(moved, "R1");
  Port* p = port("P", Port::kIn, net("N"));
  makeBlock();
  ASSERT_TRUE(top->defaultLayout()->placeObject(moved, PfuCoord(Point(2, 2)), false));
  collect();
  // Preplacement has to come first: it fixes M at (2,2), and the last RLOCs on its register are
  // compared with that place.
  ASSERT_TRUE(applyPreplacement(*run));
  const ConstraintType rloc(ConstraintType::RLOC);
  PairConstraint origin(ref->instance(), kInstance, rloc, Point(0, 0));
  EXPECT_TRUE(set().applyRloc(&origin));
  Placeable* item = run->model->findItemByInstance(ref);
  EXPECT_TRUE(item->fixed);
  EXPECT_EQ(item->position(), Point(0, 0));

  // The die's columns run from 0 to 47, so 48 is the first one outside. Side positions have the
  // same limit: LEFT 48 is refused below and 47 accepted.
  PairConstraint outside(ref->instance(), kInstance, rloc, Point(48, 0));
  EXPECT_FALSE(set().applyRloc(&outside));
  EXPECT_EQ(textOf(49186), "cannot RLOC ICELL at (48,0)");
  EdgeConstraint pastSide(p, kPort, rloc, Side::LEFT, 48);
  EXPECT_FALSE(set().applyRloc(&pastSide));
  EXPECT_EQ(count(49189), 1);
  EdgeConstraint onSide(p, kPort, rloc, Side::LEFT, 47);
  EXPECT_TRUE(set().applyRloc(&onSide));
  EXPECT_TRUE(ioAt("P", Point(-1, 47)));
  PairConstraint same(r, kPrim, rloc, Point(2, 2));
  EXPECT_TRUE(set().applyRloc(&same));
  PairConstraint elsewhere(r, kPrim, rloc, Point(3, 3));
  // The register's unit is already fixed at (2,2). An RLOC naming the same cell passes, and one
  // naming another cell is refused rather than moving the unit.
  EXPECT_FALSE(set().applyRloc(&elsewhere));
  EXPECT_EQ(count(49187), 1);
  PairConstraint onNet(net("N"), NamedType(NamedType::NET), rloc, Point(1, 1));
  // A net has no item to place, so it cannot own an RLOC.
  EXPECT_FALSE(set().applyRloc(&onNet));
  EXPECT_EQ(count(49511), 1);
}

TEST_F(ConstraintTest, LocComparesPreplacedIobsAndNeedsAPackageForPins) {
  SIob* fixedHere = iob("IO1");
  SIob* fixedThere = iob("IO2");
  Primitive* inHere = ibufOf(fixedHere, "IN1");
  Primitive* inThere = ibufOf(fixedThere, "IN2");
  Primitive* loose = ibufOf(iob("IO3"), "IN3");
  Primitive* pinned = ibufOf(iob("IO4"), "IN4");
  Layout* l = top->defaultLayout();
  ASSERT_TRUE(l->placeObject(fixedHere, IobCoord(Side::LEFT, 3), false));
  ASSERT_TRUE(l->placeObject(fixedThere, IobCoord(Side::LEFT, 4), false));
  collect();
  // IO1 and IO2 become fixed at LEFT 3 and LEFT 4 here. The LOCs to LEFT 3 then only compare: the
  // first agrees silently, the second is refused with a report.
  applyPreplacement(*run);
  const ConstraintType loc(ConstraintType::LOC);
  EdgeConstraint here(inHere, kPrim, loc, Side::LEFT, 3);
  EdgeConstraint there(inThere, kPrim, loc, Side::LEFT, 3);
  EdgeConstraint pastSide(loose, kPrim, loc, Side::TOP, 60);
  StringConstraint pin1(loose, kPrim, loc, String("X1"));
  StringConstraint pin2(pinned, kPrim, loc, String("X2"));
  EXPECT_TRUE(set().applyLoc(&here));
  EXPECT_TRUE(reports().empty());
  EXPECT_FALSE(set().applyLoc(&there));
  EXPECT_EQ(count(49187), 1);
  EXPECT_FALSE(set().applyLoc(&pastSide));
  EXPECT_EQ(count(49191), 1);
  EXPECT_FALSE(set().applyLoc(&pin1));
  EXPECT_FALSE(set().applyLoc(&pin2));
  // Both pin names fail because no package was chosen, but the run reports that only once.
  EXPECT_EQ(count(49360), 1);
  EXPECT_FALSE(ioItemNamed("IO3")->placed);
}

TEST_F(ConstraintTest, AddressNeedsARegisterCellThatIsFree) {
  SFu* u = unit("U1");
  Primitive* r = regOf(u, "R1");
  Primitive* gate = top->findOrCreatePrimitive(String("G1"), ElementType(ElementType::AND));
  gate->setHolder(u);
  u->addMember(gate);
  SFu* blocker = unit("B");
  InstanceRef* two = instanceOf("TWO", {Point(0, 0), Point(0, 1)});
  collect();
  std::uint32_t address = 0;
  setAddressColumn(address, 5);
  setAddressRow(address, 6);
  setAddressColumnOffset(address, 3);
  // The cell is read back from the packed word through the accessors, so the blocker stands
  // exactly where the address points.
  const Point cell(static_cast<int>(addressColumnOf(address)), static_cast<int>(addressRowOf(address)));
  run->model->putItem(itemOf(blocker), cell);
  itemOf(blocker)->fixed = 1;
  const ConstraintType kind(ConstraintType::ADDRESS);
  ValueConstraint onGate(gate, kPrim, kind, static_cast<int>(address));
  ValueConstraint onTwo(two->instance(), kInstance, kind, static_cast<int>(address));
  ValueConstraint onTaken(r, kPrim, kind, static_cast<int>(address));
  EXPECT_FALSE(set().applyAddress(&onGate));
  EXPECT_FALSE(set().applyAddress(&onTwo));
  // The gate is refused although it shares its unit with the register R1: the primitive itself
  // must be a register. The instance is refused because it covers two cells.
  EXPECT_EQ(count(49526), 2);
  EXPECT_FALSE(set().applyAddress(&onTaken));
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%x", address);
  EXPECT_EQ(textOf(49402), std::string("cannot ADDRESS R1 at ") + hex);
  // The same constraint passes once the blocker is gone, so the refusal had left nothing behind on
  // the item.
  run->model->takeOutItem(itemOf(blocker));
  EXPECT_TRUE(set().applyAddress(&onTaken));
  EXPECT_EQ(itemOf(u)->position(), cell);
  EXPECT_TRUE(itemOf(u)->fixed);
}

// ---- ALIGN and OVERLAP ------------------------------------------------------------------------

TEST_F(ConstraintTest, AlignSizesBecomeMasksThatOnlyTighten) {
  // A power of two gives size - 1, and 48 and 96 are rounded up first, to 64 and 128. Size 0 gives
  // the same mask as 64, and -1 marks sizes that cannot be used, such as 2 and 8.
  struct Case {
    int size;
    int mask;
  } cases[] = {{0, 63}, {1, 0}, {4, 3}, {16, 15}, {48, 63}, {64, 63}, {96, 127}, {128, 127},
               {8, -1}, {2, -1}};
  for (const Case& c : cases) EXPECT_EQ(alignSizeMask(c.size), c.mask) << c.size;
  PlaceableObject item(nullptr);
  EXPECT_FALSE(item.applyAlignment(Point(8, 8)));
  // The masks become 3 in x and 15 in y. Later calls may only add bits and must keep the residue:
  // going from 3 to 15 with residue 0 keeps column 16 but drops column 4.
  EXPECT_TRUE(item.applyAlignment(Point(4, 16)));
  EXPECT_TRUE(item.isAlignApplied());
  EXPECT_FALSE(item.setAlignmentX(0, 0));   // looser
  EXPECT_FALSE(item.setAlignmentX(15, 1));  // another residue
  EXPECT_TRUE(item.setAlignmentX(15, 0));
  EXPECT_EQ(item.alignMaskX, 15);
}

TEST_F(ConstraintTest, InstanceAlignRestrictsFitsAndComesAfterTheBlocksOwn) {
  InstanceRef* aligned = instanceOf("A", {Point(0, 0)});
  InstanceRef* owned = instanceOf("B", {Point(0, 0)});
  attach(new PairConstraint(aligned->instance(), kInstance, ConstraintType(ConstraintType::ALIGN),
                            Point(4, 16)));
  // This ALIGN belongs to the sub-block itself and reaches the item through applyBlockAlignments,
  // which therefore has to run before the instance's own.
  test::attachConstraint(*owned->instance()->block(),
                         new PairConstraint(owned->instance()->block(), kBlockOwner,
                                            ConstraintType(ConstraintType::ALIGN), Point(16, 16)));
  attach(new PairConstraint(owned->instance(), kInstance, ConstraintType(ConstraintType::ALIGN),
                            Point(4, 4)));
  collect();
  EXPECT_TRUE(applyBlockAlignments(*run));
  // B's instance asks for 4 after its block has set 16, which would be looser, so it is refused
  // and the kind as a whole fails. A's alignment is applied all the same.
  EXPECT_FALSE(set().applyKind(ConstraintType::ALIGN));
  EXPECT_EQ(count(49188), 1);
  Placeable* item = run->model->findItemByInstance(aligned);
  EXPECT_TRUE(run->model->fits(item, Point(4, 16)));
  // Column 2 leaves 2 under mask 3, and row 8 in the next check leaves 8 under mask 15, so neither
  // fits.
  EXPECT_FALSE(run->model->fits(item, Point(2, 16)));
  EXPECT_FALSE(run->model->fits(item, Point(4, 8)));
  EXPECT_EQ(run->model->findItemByInstance(owned)->alignMaskX, 15);
}

TEST_F(ConstraintTest, OverlapModesOfInstancesAndTheBlock) {
  InstanceRef* ref = instanceOf("A", {Point(0, 0), Point(1, 1)});
  const ConstraintType kind(ConstraintType::OVERLAP);
  collect();
  StringConstraint no(ref->instance(), kInstance, kind, String("NO"));
  StringConstraint yes(ref->instance(), kInstance, kind, String("YES"));
  EXPECT_TRUE(set().applyOverlap(&no));
  // The first OVERLAP of an instance stands: NO has set mode 0 and the later YES is refused.
  EXPECT_FALSE(set().applyOverlap(&yes));
  EXPECT_EQ(run->model->findItemByInstance(ref)->overlapMode, 0);
  EXPECT_EQ(count(49188), 1);
  attach(new StringConstraint(top, kBlockOwner, kind, String("YES")));
  EXPECT_TRUE(set().applyLayoutOverlap());
  EXPECT_EQ(run->model->overlapMode, 2);
  EXPECT_FALSE(set().applyLayoutOverlap());   // the block's OVERLAP is taken once
  EXPECT_EQ(count(49188), 2);
  collect();
  // With a mode set on the new run beforehand, the block's YES does not replace it. The call still
  // succeeds, and a separate report tells of it.
  run->model->setOverlapMode(0);
  EXPECT_TRUE(set().applyLayoutOverlap());
  EXPECT_EQ(run->model->overlapMode, 0);
  EXPECT_EQ(count(49494), 1);
}

// Undecided instances keep their free cells in AUTO only when 16 cells or more use at most
// three quarters of them.
TEST_F(ConstraintTest, AutoOverlapKeepsOnlySparseLargeInstances) {
  auto cells = [](int w, int h, int used) {
    // The far corner comes first so that the extent is w by h however few cells are used. The
    // loops then fill column by column and skip that corner, so no cell is used twice.
    std::vector<Point> out{Point(w - 1, h - 1)};
    for (int x = 0; x < w && static_cast<int>(out.size()) < used; ++x)
      for (int y = 0; y < h && static_cast<int>(out.size()) < used; ++y)
        if (Point(x, y) != Point(w - 1, h - 1)) out.push_back(Point(x, y));
    return out;
  };
  // 12 of 16 cells is exactly three quarters and still shares; 13 is too many. The 3 by 5 instance
  // uses only 5 cells but has 15 in all, below the 16 needed.
  InstanceRef* twelve = instanceOf("T12", cells(4, 4, 12));
  InstanceRef* thirteen = instanceOf("T13", cells(4, 4, 13));
  InstanceRef* narrow = instanceOf("N", cells(3, 5, 5));
  collect();
  ASSERT_TRUE(resolveOverlaps(*run));
  EXPECT_TRUE(run->model->findItemByInstance(twelve)->mayShareCells());
  EXPECT_FALSE(run->model->findItemByInstance(thirteen)->mayShareCells());
  EXPECT_FALSE(run->model->findItemByInstance(narrow)->mayShareCells());
}

}  // namespace
}  // namespace tw
