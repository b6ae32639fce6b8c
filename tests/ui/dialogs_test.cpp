// The layout editor's option dialogs without windows: Place Options on the editor's
// constraints, Route Options and Advanced Routing Options on a layout's RouteOptions, View
// Options on an editor's flags and Set Colors' working copy, each with the settings file.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../router/routertest.h"
#include "core/dialogs.h"
#include "design/conman.h"
#include "design/constrnt.h"
#include "design/contype.h"
#include "device/die.h"
#include "draw/colors.h"
#include "draw/drawmgr.h"
#include "foundation/msgids.h"
#include "foundation/profile.h"
#include "recview.h"

namespace tw::ui {
namespace {

// Runs the dialogs' controllers on a routed layout with a scratch settings file that starts out
// empty, so a test can read from the file what was stored. The Place, View and Colors tests use
// this fixture under other names.
class OptionsDialogTest : public test::RoutedLayoutTest {
protected:
  void SetUp() override {
    RoutedLayoutTest::SetUp();
    ini_ = test::scratchDirectory("opts") + "/tarnwell.ini";
    settings_ = std::make_unique<test::ScopedSettings>(ini_, "");
  }
  void TearDown() override {
    // The base goes first, while the scratch settings are still in force, so that anything it
    // stores on the way out lands in the scratch file.
    RoutedLayoutTest::TearDown();
    settings_.reset();
  }

  std::string iniText() const { return test::fileText(ini_); }
  // The line break is part of the search, so a value has to match to its end: "MorvelColor16=255"
  // is not found in "MorvelColor16=2550". The start of the line is not checked.
  bool iniHas(const std::string& line) const {
    return iniText().find(line + "\n") != std::string::npos;
  }

  // A constraint attached straight to the block's manager, as read from a file.
  Constraint* attach(Constraint* c, Originator originator) {
    // The session is passed by, so a test can plant constraints with an originator of its choice.
    // The originator is set before canAttach() and attach() see the constraint.
    c->setOriginator(originator);
    EXPECT_TRUE(top_->constraints().canAttach(c));
    top_->constraints().attach(c);
    return c;
  }
  Constraint* layoutBbox(Originator originator, int aspect) {
    auto* c = new IntConstraint(layout_, NamedType::LAYOUT, ConstraintType::BBOX, aspect);
    c->setLayout(layout_);
    return attach(c, originator);
  }
  Constraint* blockOverlap(Originator originator, const char* text) {
    return attach(new StringConstraint(top_, NamedType::BLOCK, ConstraintType::OVERLAP,
                                       String(text)),
                  originator);
  }
  Constraint* tform(Instance* instance, int transform) {
    return attach(new IntConstraint(instance, NamedType::INSTANCE, ConstraintType::TFORM,
                                    transform),
                  Originator::WORKBENCH);
  }

  Constraint* editorBbox() const {
    return findEditorConstraint(*layout_, ConstraintType::BBOX, layout_);
  }
  Constraint* editorOverlap() const {
    return findEditorConstraint(*top_, ConstraintType::OVERLAP, nullptr);
  }
  static Constraint* editorTform(Instance* instance) {
    return findEditorConstraint(*instance, ConstraintType::TFORM, nullptr);
  }
  // An empty result means that the instance has no editor TFORM, which is not the same as having
  // one with Transform::UNDEFINED.
  static std::optional<int> transformOf(Instance* instance) {
    const Constraint* c = editorTform(instance);
    if (c == nullptr) return std::nullopt;
    return *c->transform();
  }
  int constraintCount() const {
    int n = 0;
    for (Constraint* c = top_->constraints().first(nullptr); c != nullptr;
         c = top_->constraints().next(c, nullptr))
      ++n;
    return n;
  }

  std::string ini_;
  std::unique_ptr<test::ScopedSettings> settings_;
};

TEST(FieldIntegerTest, WholeNumbersOnly) {
  // Blanks around the number are allowed, but not between sign and digits. 2147483647 is the
  // largest int; one more is refused and does not wrap.
  const struct {
    const char* text;
    bool ok;
    int value;
  } cases[] = {{"12", true, 12},       {" -3 ", true, -3},       {"+5", true, 5},
               {"0", true, 0},         {"", false, 0},           {"  ", false, 0},
               {"abc", false, 0},      {"4x", false, 0},         {"1.5", false, 0},
               {"- 3", false, 0},      {"2147483647", true, 2147483647},
               {"2147483648", false, 0}, {"99999999999", false, 0}};
  for (const auto& c : cases) {
    // 77 is a value that no case yields, so finding it afterwards shows that a refused text leaves
    // the variable alone.
    int value = 77;
    EXPECT_EQ(parseFieldInteger(c.text, value), c.ok) << c.text;
    EXPECT_EQ(value, c.ok ? c.value : 77) << c.text;
  }
}

// ---- Place Options ----------------------------------------------------------------------------

using PlaceOptionsTest = OptionsDialogTest;

TEST_F(PlaceOptionsTest, WithoutEditorConstraintsEverythingIsAutoAndTheSizesAreGreyed) {
  // Constraints of the netlist are neither shown nor replaced.
  Constraint* netlistBox = layoutBbox(Originator::SCHEMATICS, AspectType::WIDE);
  Constraint* netlistOverlap = blockOverlap(Originator::SCHEMATICS, "YES");
  auto [first, second] = twoEmptyInstances(top_, layout_);
  PlaceOptionsController controller(session_, *layout_);
  controller.load();
  const PlaceOptionsForm& form = controller.form();
  // The first three positions stand for the AspectType values, so boxChoice can be set to
  // AspectType::SQUARE directly; 3 is "Auto" and 4 is "X Y".
  EXPECT_EQ(form.boxChoices, (std::vector<std::string>{"TALL", "WIDE", "SQUARE", "Auto", "X Y"}));
  EXPECT_EQ(form.boxChoice, controller.autoIndex());
  EXPECT_EQ(controller.initialBoxChoice(), controller.autoIndex());
  EXPECT_EQ(form.overlap, Overlap::Auto);
  EXPECT_FALSE(form.sizeEnabled);
  EXPECT_FALSE(form.allowTransforms);
  EXPECT_TRUE(form.routeAfterPlace);

  // apply() returns 0 when everything was taken, or else the id of the field it refused.
  ASSERT_EQ(controller.apply(), 0);
  EXPECT_EQ(editorBbox(), nullptr);
  EXPECT_EQ(editorOverlap(), nullptr);
  EXPECT_TRUE(top_->constraints().contains(netlistBox));
  EXPECT_TRUE(top_->constraints().contains(netlistOverlap));
  EXPECT_EQ(editorTform(first->instance()), nullptr);
  EXPECT_EQ(editorTform(second->instance()), nullptr);
  EXPECT_TRUE(iniHas("RouteAfterPlace=1"));
}

TEST_F(PlaceOptionsTest, TheDialogShowsTheEditorsConstraints) {
  auto [first, second] = twoEmptyInstances(top_, layout_);
  // Each row is what the editor holds, then what the dialog shows. A pair (4, 6) shows as choice 4
  // with the sizes filled in; no box shows as 3. UNDEFINED and 12 both tick the transforms box,
  // ROT90 does not.
  const struct {
    const char* overlap;     // null: none
    int aspect;              // -1 a pair (4, 6), -2 none
    int transform;           // -1 none
    Overlap shownOverlap;
    int shownChoice;
    bool transforms;
  } cases[] = {
      {"YES", AspectType::WIDE, Transform::UNDEFINED, Overlap::Yes, 1, true},
      {"NO", -1, -1, Overlap::No, 4, false},
      {nullptr, AspectType::SQUARE, Transform::ROT90, Overlap::Auto, 2, false},
      {nullptr, -2, 12, Overlap::Auto, 3, true},
  };
  for (const auto& c : cases) {
    // The last argument picks the text: 0 stores "NO" and 2 stores "YES".
    if (c.overlap != nullptr) session_.addStringConstraint(top_, ConstraintType::OVERLAP,
                                                           std::string(c.overlap) == "NO" ? 0 : 2);
    if (c.aspect >= 0) session_.addAspectConstraint(layout_, ConstraintType::BBOX, c.aspect);
    if (c.aspect == -1) session_.addPairConstraint(layout_, ConstraintType::BBOX, Point(4, 6));
    if (c.transform >= 0) tform(second->instance(), c.transform);

    PlaceOptionsController controller(session_, *layout_);
    controller.load();
    const PlaceOptionsForm& form = controller.form();
    EXPECT_EQ(form.overlap, c.shownOverlap);
    EXPECT_EQ(form.boxChoice, c.shownChoice);
    EXPECT_EQ(form.sizeEnabled, c.aspect == -1);
    EXPECT_EQ(form.sizeX, c.aspect == -1 ? "4" : "");
    EXPECT_EQ(form.sizeY, c.aspect == -1 ? "6" : "");
    EXPECT_EQ(form.allowTransforms, c.transforms);

    // Leaves the block without editor constraints for the next row, whose null or negative entries
    // count on that. All three are looked up before the first is removed.
    for (Constraint* e : {editorOverlap(), editorBbox(), editorTform(second->instance())})
      if (e != nullptr) session_.removeConstraint(layout_, e);
  }
}

TEST_F(PlaceOptionsTest, ChoosingXYWithSizesReplacesAnAspectBoxByOnePairBox) {
  session_.addAspectConstraint(layout_, ConstraintType::BBOX, AspectType::TALL);
  Constraint* netlistBox = layoutBbox(Originator::SCHEMATICS, AspectType::WIDE);
  PlaceOptionsController controller(session_, *layout_);
  controller.load();
  PlaceOptionsForm& form = controller.form();
  // Setting the choice in the form does not by itself open the size fields; updateBoxFields() does
  // what follows a change of the choice.
  form.boxChoice = controller.xyIndex();
  controller.updateBoxFields();
  EXPECT_TRUE(form.sizeEnabled);
  form.sizeX = "4";
  form.sizeY = " 6";
  ASSERT_EQ(controller.apply(), 0);

  Constraint* box = editorBbox();
  ASSERT_NE(box, nullptr);
  ASSERT_NE(box->pair(), nullptr);
  EXPECT_EQ(*box->pair(), Point(4, 6));
  int editorBoxes = 0;
  // Each search goes on from the box found last. The netlist's box on the same layout is met too,
  // and counts as 0.
  for (Constraint* c = layout_->findOwnConstraint(ConstraintType::BBOX, nullptr, layout_);
       c != nullptr; c = layout_->findOwnConstraint(ConstraintType::BBOX, c, layout_))
    editorBoxes += c->isFromWorkbench() ? 1 : 0;
  EXPECT_EQ(editorBoxes, 1);
  EXPECT_TRUE(top_->constraints().contains(netlistBox));
  EXPECT_TRUE(design.isModified());

  // Sizes edited while "X Y" stays chosen replace the pair; unchanged ones leave it.
  controller.load();
  EXPECT_EQ(form.boxChoice, controller.xyIndex());
  form.sizeX = "7";
  ASSERT_EQ(controller.apply(), 0);
  EXPECT_EQ(*editorBbox()->pair(), Point(7, 6));
  controller.load();
  // Only text written after this point is searched, since the journal already names BBOX from the
  // changes above.
  const std::size_t journalBefore = journalText().size();
  ASSERT_EQ(controller.apply(), 0);
  EXPECT_EQ(journalText().find("BBOX", journalBefore), std::string::npos);
  EXPECT_EQ(*editorBbox()->pair(), Point(7, 6));

  // Back to "Auto": no editor box at all.
  controller.load();
  form.boxChoice = controller.autoIndex();
  ASSERT_EQ(controller.apply(), 0);
  EXPECT_EQ(editorBbox(), nullptr);
}

TEST_F(PlaceOptionsTest, ASizeThatIsNotAnIntegerIsRefusedAndNothingChanges) {
  session_.addAspectConstraint(layout_, ConstraintType::BBOX, AspectType::WIDE);
  // The third item is the id of the field to correct. "4.5" and "6x" fail just as "abc" does, for
  // the whole text has to be an integer.
  const struct {
    const char* x;
    const char* y;
    int refused;
  } cases[] = {{"abc", "6", kIdSizeX}, {"4", "", kIdSizeY}, {"4.5", "6", kIdSizeX},
               {"4", "6x", kIdSizeY}};
  for (const auto& c : cases) {
    PlaceOptionsController controller(session_, *layout_);
    controller.load();
    PlaceOptionsForm& form = controller.form();
    form.boxChoice = controller.xyIndex();
    form.sizeX = c.x;
    form.sizeY = c.y;
    // Good changes go along with the bad size, so that a partial store would show: overlap, box
    // and RouteAfterPlace must all stay as they were.
    form.overlap = Overlap::Yes;
    form.routeAfterPlace = false;
    EXPECT_EQ(controller.apply(), c.refused) << c.x << " " << c.y;
    EXPECT_EQ(*editorBbox()->bboxAspect(), AspectType::WIDE);
    EXPECT_EQ(editorOverlap(), nullptr);
    EXPECT_TRUE(session_.routeAfterPlace());
  }
  // Greyed sizes are not read.
  PlaceOptionsController controller(session_, *layout_);
  controller.load();
  controller.form().sizeX = "abc";
  controller.form().boxChoice = AspectType::SQUARE;
  EXPECT_EQ(controller.apply(), 0);
  EXPECT_EQ(*editorBbox()->bboxAspect(), AspectType::SQUARE);
}

TEST_F(PlaceOptionsTest, TheTransformsBoxGivesOrTakesEveryInstancesAnyTransform) {
  auto [first, second] = twoEmptyInstances(top_, layout_);
  addBlock("SUB2");
  top_->getOrCreateInstance(String("SUB2"), String("I3"));
  // The new instance exists only in the block so far; the layout is brought up to date before the
  // dialog goes through its instances.
  layout_->syncInstances();
  layout_->linkSubLayouts();
  Instance* third = top_->findInstance(String("I3"));
  ASSERT_NE(third, nullptr);
  tform(first->instance(), Transform::UNDEFINED);
  tform(third, Transform::ROT90);   // a chosen transform is not the box's to change

  PlaceOptionsController controller(session_, *layout_);
  controller.load();
  // One instance with UNDEFINED is enough to tick the box, though the second has no TFORM and the
  // third has a fixed one. OK then gives the second its own, and the third is passed over.
  EXPECT_TRUE(controller.form().allowTransforms);
  ASSERT_EQ(controller.apply(), 0);
  EXPECT_EQ(transformOf(first->instance()), Transform::UNDEFINED);
  EXPECT_EQ(transformOf(second->instance()), Transform::UNDEFINED);
  EXPECT_EQ(transformOf(third), Transform::ROT90);
  EXPECT_FALSE(sawReport(kMsgConstraintTypeAlreadyApplied));

  controller.load();
  // Clearing the box takes away the two UNDEFINED constraints and nothing else, so the next load()
  // finds the box clear in spite of the third's ROT90.
  controller.form().allowTransforms = false;
  ASSERT_EQ(controller.apply(), 0);
  EXPECT_EQ(transformOf(first->instance()), std::nullopt);
  EXPECT_EQ(transformOf(second->instance()), std::nullopt);
  EXPECT_EQ(transformOf(third), Transform::ROT90);
  controller.load();
  EXPECT_FALSE(controller.form().allowTransforms);
}

TEST_F(PlaceOptionsTest, AnUnchangedOkRemovesAndAddsAgainTheOverlapAndTransforms) {
  auto [first, second] = twoEmptyInstances(top_, layout_);
  session_.addStringConstraint(top_, ConstraintType::OVERLAP, 0);
  session_.addIntConstraint(first->instance(), ConstraintType::TFORM, Transform::UNDEFINED);
  // The overlap and the first instance's TFORM are each removed and added again, which changes the
  // count by 0. The second instance had none and gets one, hence count + 1.
  const int count = constraintCount();
  PlaceOptionsController controller(session_, *layout_);
  controller.load();
  EXPECT_EQ(controller.form().overlap, Overlap::No);
  const std::size_t journalBefore = journalText().size();
  ASSERT_EQ(controller.apply(), 0);
  const std::string journal = journalText().substr(journalBefore);
  EXPECT_NE(journal.find("constraint removed: OVERLAP"), std::string::npos) << journal;
  EXPECT_NE(journal.find("constraint added: OVERLAP"), std::string::npos) << journal;
  EXPECT_NE(journal.find("constraint removed: TFORM"), std::string::npos) << journal;
  // Every instance of the layout now has one.
  EXPECT_EQ(constraintCount(), count + 1);
  EXPECT_EQ(*editorOverlap()->text(), "NO");
  EXPECT_EQ(transformOf(second->instance()), Transform::UNDEFINED);
}

TEST_F(PlaceOptionsTest, OverlapChoicesAndTheSessionSettings) {
  // The netlist's OVERLAP comes first in the block's run; the editor's is the one shown.
  blockOverlap(Originator::SCHEMATICS, "NO");
  PlaceOptionsController controller(session_, *layout_);
  // The rows run in turn on one controller, each replacing the constraint the last one left: YES,
  // NO, YES, then none. The choice is held as a pointer to the setter, called on the controller.
  const struct {
    void (PlaceOptionsController::*choose)();
    const char* stored;   // null: none
  } cases[] = {{&PlaceOptionsController::setOverlapYes, "YES"},
               {&PlaceOptionsController::setOverlapNo, "NO"},
               {&PlaceOptionsController::setOverlapYes, "YES"},
               {&PlaceOptionsController::setOverlapAuto, nullptr}};
  for (const auto& c : cases) {
    controller.load();
    (controller.*c.choose)();
    ASSERT_EQ(controller.apply(), 0);
    const Constraint* overlap = editorOverlap();
    if (c.stored == nullptr) {
      EXPECT_EQ(overlap, nullptr);
    } else {
      ASSERT_NE(overlap, nullptr);
      EXPECT_EQ(*overlap->text(), c.stored);
    }
  }
  // An add on top of an editor OVERLAP still in place would be reported, so the old one has to go
  // first.
  EXPECT_FALSE(sawReport(kMsgConstraintTypeAlreadyApplied));

  controller.load();
  controller.form().routeAfterPlace = false;
  controller.form().simplified = true;
  ASSERT_EQ(controller.apply(), 0);
  EXPECT_FALSE(session_.routeAfterPlace());
  EXPECT_TRUE(layout_->simplePlace());
  EXPECT_TRUE(iniHas("RouteAfterPlace=0"));
  controller.load();
  EXPECT_TRUE(controller.form().simplified);
  EXPECT_FALSE(controller.form().routeAfterPlace);

  // No position is chosen at -1, and updateBoxFields() ends the program on it; the test base turns
  // that into an exception.
  controller.form().boxChoice = -1;
  EXPECT_THROW(controller.updateBoxFields(), test::ProgramEnded);
}

// ---- Route Options and Advanced Routing Options -----------------------------------------------

class RouteOptionsDialogTest : public OptionsDialogTest {
protected:
  // Two placed units with a net between them: the options have a box and levels to show.
  RouteOptions& placedOptions() {
    // The units at (3, 3) and (9, 7) give the route box something to enclose; without placed units
    // the box is off, as a later test relies on. collect() runs before the options are read.
    SFu* a = placedUnit(top_, layout_, 3, 3);
    SFu* b = placedUnit(top_, layout_, 9, 7);
    netFrom(top_, "N", a)->addSinkPin(b, SFu::X1);
    collect(layout_);
    return *routeOptionsOf(layout_);
  }
};

TEST_F(RouteOptionsDialogTest, AnUnchangedOkStoresOnlyRouteAfterPlace) {
  RouteOptions& options = placedOptions();
  RouteOptionsController controller(session_, options);
  controller.load();
  // A copy, unlike the references elsewhere, so it keeps what load() showed after apply() has run.
  const RouteOptionsForm shown = controller.form();
  const Box box = options.routeBox();
  ASSERT_FALSE(options.routeBoxDisabled());
  EXPECT_EQ(shown.minX, std::to_string(box.x1));
  EXPECT_EQ(shown.minY, std::to_string(box.y1));
  EXPECT_EQ(shown.maxX, std::to_string(box.x2));
  EXPECT_EQ(shown.maxY, std::to_string(box.y2));
  EXPECT_EQ(shown.levelsX[0], options.allowsX(Level::LEVEL0));
  EXPECT_EQ(shown.magic, options.allowsMagic());

  ASSERT_EQ(controller.apply(), 0);
  EXPECT_FALSE(options.userSet());
  EXPECT_EQ(options.routeBox(), box);
  // The whole file is compared: RouteAfterPlace is written even now, but no routing option is,
  // because nothing differs from what was shown.
  EXPECT_EQ(iniText(), "[Place and Route]\nRouteAfterPlace=1\n");
  EXPECT_FALSE(sawReport(kMsgRouteBoxReset));
}

TEST_F(RouteOptionsDialogTest, ChangesAreTheUsersAndABoxBeyondTheDieIsCut) {
  RouteOptions& options = placedOptions();
  RouteOptionsController controller(session_, options);
  controller.load();
  RouteOptionsForm& form = controller.form();
  form.levelsY[3] = !form.levelsY[3];
  const bool chip = form.levelsY[3];
  // Far beyond the die, so the edge comes back as Die::cellsPerSide() with a report, while the 2
  // for the lower edge is in range and stays.
  form.maxX = "9999";
  form.minY = "2";
  ASSERT_EQ(controller.apply(), 0);
  EXPECT_TRUE(options.userSet());
  EXPECT_EQ(options.allowsY(Level::LEVEL3), chip);
  EXPECT_EQ(options.routeBox().x2, Die::cellsPerSide());
  EXPECT_EQ(options.routeBox().y1, 2);
  EXPECT_TRUE(sawReport(kMsgRouteBoxReset));

  // The user's choices survive the next opening.
  controller.load();
  EXPECT_EQ(form.maxX, std::to_string(Die::cellsPerSide()));
  EXPECT_EQ(form.levelsY[3], chip);
}

TEST_F(RouteOptionsDialogTest, DefaultsActAtOnceAndCancelKeepsThem) {
  RouteOptions& options = placedOptions();
  const Box fitted = options.routeBox();
  const bool local = options.allowsX(Level::LEVEL0);
  RouteOptionsController controller(session_, options);
  controller.load();
  controller.form().levelsX[0] = !local;
  controller.form().minX = "1";
  ASSERT_EQ(controller.apply(), 0);
  ASSERT_TRUE(options.userSet());

  // Default acts on the options themselves and not just on the form: the user mark goes, and box
  // and levels are back to the values from before the change.
  controller.defaults();   // then Cancel: nothing more is applied
  EXPECT_FALSE(options.userSet());
  EXPECT_EQ(options.routeBox(), fitted);
  EXPECT_EQ(options.allowsX(Level::LEVEL0), local);
  EXPECT_EQ(controller.form().minX, std::to_string(fitted.x1));
  EXPECT_EQ(controller.form().levelsX[0], local);
}

TEST_F(RouteOptionsDialogTest, AnOffBoxShowsZerosAndZerosLeaveItOff) {
  RouteOptions& options = *routeOptionsOf(layout_);   // nothing placed: no box
  ASSERT_TRUE(options.routeBoxDisabled());
  RouteOptionsController controller(session_, options);
  controller.load();
  const RouteOptionsForm& form = controller.form();
  for (const std::string& n : {form.minX, form.minY, form.maxX, form.maxY}) EXPECT_EQ(n, "0");
  // Four zeros are the way an off box is shown, so they are read back as no change: the box stays
  // off and the options do not become the user's.
  ASSERT_EQ(controller.apply(), 0);
  EXPECT_TRUE(options.routeBoxDisabled());
  EXPECT_FALSE(options.userSet());
}

TEST_F(RouteOptionsDialogTest, ABoxEdgeThatIsNotAnIntegerIsRefusedAndNothingChanges) {
  RouteOptions& options = placedOptions();
  const Box box = options.routeBox();
  RouteOptionsController controller(session_, options);
  const struct {
    std::string RouteOptionsForm::*field;
    int id;
  } cases[] = {{&RouteOptionsForm::maxX, kIdMaxX},
               {&RouteOptionsForm::maxY, kIdMaxY},
               {&RouteOptionsForm::minX, kIdMinX},
               {&RouteOptionsForm::minY, kIdMinY}};
  for (const auto& c : cases) {
    controller.load();
    // These two changes are good and must still be held back: the edges are checked before
    // anything is stored.
    controller.form().routeAfterPlace = false;
    controller.form().magic = !options.allowsMagic();
    controller.form().*c.field = "abc";
    EXPECT_EQ(controller.apply(), c.id);
    EXPECT_EQ(options.routeBox(), box);
    EXPECT_NE(controller.form().magic, options.allowsMagic());
    EXPECT_FALSE(options.userSet());
  }
  EXPECT_TRUE(session_.routeAfterPlace());
  // Not even the RouteAfterPlace line is written when an edge is refused.
  EXPECT_EQ(iniText(), "");
}

TEST_F(RouteOptionsDialogTest, ARipUpFieldThatIsNotAnIntegerIsRefusedAndTheRestStored) {
  RouteOptions& options = placedOptions();
  RipUpOptionsController controller(options);
  controller.load();
  RipUpOptionsForm& form = controller.form();
  EXPECT_EQ(form.count, "5");
  EXPECT_EQ(form.percent, "5");
  EXPECT_TRUE(form.prerouteColinears);
  form.prerouteColinears = false;
  form.singleRouteBox = true;
  // Unlike the route box, a bad field here holds back only itself. The count stays 5 and that old
  // value is what goes to the file, while the percentage 7 and the two check boxes are stored.
  form.count = "abc";
  form.percent = "7";
  EXPECT_EQ(controller.apply(), kIdRipUpCount);
  EXPECT_FALSE(options.prerouteColinears());
  EXPECT_TRUE(options.useSingleRouteBox());
  EXPECT_EQ(options.maxRipCount(), 5);
  EXPECT_EQ(options.ripUpPercent(), 7);
  EXPECT_TRUE(options.userSet());
  EXPECT_TRUE(iniHas("MaxRipCount=5"));
  EXPECT_TRUE(iniHas("RipUpPercent=7"));

  form.count = " 9";
  form.percent = "x";
  EXPECT_EQ(controller.apply(), kIdRipUpPercent);
  EXPECT_EQ(options.maxRipCount(), 9);
  EXPECT_EQ(options.ripUpPercent(), 7);
  form.percent = "3";
  EXPECT_EQ(controller.apply(), 0);
  EXPECT_TRUE(iniHas("RipUpPercent=3"));
}

// ---- View Options -----------------------------------------------------------------------------

TEST(ViewOptionRowsTest, EveryFlagButTwoHasOneBox) {
  // Counts the boxes of each flag. The "two" of the test's name is a flag's number:
  // kViewUnusedFlag alone has no box, and each other flag has exactly one.
  std::vector<int> seen(kViewOptionCount, 0);
  for (const ViewOptionRow& row : viewOptionRows()) {
    ++seen[row.flag];
    EXPECT_EQ(row.byDefault, defaultViewOptions()[row.flag] != 0) << row.id;
  }
  for (int f = 0; f < kViewOptionCount; ++f) EXPECT_EQ(seen[f], f == kViewUnusedFlag ? 0 : 1);
}

using ViewOptionsTest = OptionsDialogTest;

TEST_F(ViewOptionsTest, DefaultThenCancelChangesNothingAndOkKeepsFlagTwo) {
  test::RecordingView view;
  DrawManager editor(layout_, &view);
  ViewOptions& flags = editor.viewOptions();
  // All off but one, so that the boxes can be told from their defaults and a store of the defaults
  // makes a visible change.
  flags.fill(0);
  flags[kViewNetNames] = 1;
  flags[kViewUnusedFlag] = 0;
  const ViewOptions before = flags;
  const std::string iniBefore = iniText();

  ViewOptionsController controller(editor);
  controller.load();
  for (int r = 0; r < kViewOptionRows; ++r)
    EXPECT_EQ(controller.boxes()[r], viewOptionRows()[r].flag == kViewNetNames);
  controller.defaults();
  for (int r = 0; r < kViewOptionRows; ++r)
    EXPECT_EQ(controller.boxes()[r], viewOptionRows()[r].byDefault);
  EXPECT_EQ(flags, before);   // Cancel: nothing stored
  EXPECT_EQ(iniText(), iniBefore);
  EXPECT_EQ(view.invalidated, 0);

  controller.store();
  // The unused flag has no box, so store() leaves it at the 0 set above while the rest take their
  // defaults.
  ViewOptions expected = defaultViewOptions();
  expected[kViewUnusedFlag] = 0;
  EXPECT_EQ(flags, expected);
  EXPECT_EQ(view.invalidated, 1);
  // Reading the flags back into a zeroed set shows that the settings hold what the editor took.
  ViewOptions saved{};
  loadViewOptions(saved);
  EXPECT_EQ(saved, expected);
  EXPECT_TRUE(iniHas("MorvelViewOption2=0"));
  EXPECT_TRUE(iniHas("MorvelViewOption16=1"));
}

// ---- Set Colors -------------------------------------------------------------------------------

struct FakePicker : ColourPicker {
  // Empty stands for a cancelled chooser. The start colour and title of each call are kept in
  // order, so initial[1] belongs to the second pick.
  std::optional<Colour> answer;
  std::vector<Colour> initial;
  std::vector<std::string> titles;
  std::optional<Colour> chooseColour(Colour start, const std::string& title) override {
    initial.push_back(start);
    titles.push_back(title);
    return answer;
  }
};

using SetColorsTest = OptionsDialogTest;

TEST_F(SetColorsTest, PicksAndDefaultChangeOnlyTheWorkingCopy) {
  // Gives each role its own grey, so a mixed-up role would show: role 3 becomes 0x030303, which is
  // the Colour{3, 3, 3} the picker is started with.
  for (int r = 0; r < kColorRoles; ++r) colorTable()[r] = 0x010101u * static_cast<unsigned>(r);
  const ColorTable before = colorTable();
  ColorWorkingCopy copy;
  copy.load();
  EXPECT_EQ(copy.colors(), before);

  FakePicker picker;
  picker.answer = Colour{1, 2, 3};
  EXPECT_TRUE(copy.pick(kColorFunctionUnit, "Function Unit Color", picker));
  // The first part of a Colour is the lowest byte of the stored number, so Colour{1, 2, 3} becomes
  // 0x030201.
  EXPECT_EQ(copy.colors()[kColorFunctionUnit], 0x030201u);
  EXPECT_EQ(picker.initial[0], (Colour{3, 3, 3}));
  EXPECT_EQ(picker.titles[0], "Function Unit Color");
  picker.answer.reset();   // the chooser cancelled
  EXPECT_FALSE(copy.pick(kColorFunctionUnit, "Function Unit Color", picker));
  EXPECT_EQ(picker.initial[1], (Colour{1, 2, 3}));
  EXPECT_EQ(copy.colors()[kColorFunctionUnit], 0x030201u);

  copy.defaults();   // every role, 15 too
  EXPECT_EQ(copy.colors(), defaultColorTable());
  EXPECT_EQ(copy.colors()[15], 0x00e0e0u);
  EXPECT_EQ(colorTable(), before);   // Cancel keeps the program's table
  EXPECT_EQ(iniText(), "");
}

TEST_F(SetColorsTest, OkMakesTheCopyCurrentSavesEveryRoleAndRedraws) {
  test::RecordingView view;
  DrawManager editor(layout_, &view);
  // commit() is given the session and no editor; the one to redraw is the active editor.
  DrawManager::setActiveEditor(&editor);
  ColorWorkingCopy copy;
  copy.load();
  FakePicker picker;
  picker.answer = Colour{0, 0, 255};
  copy.pick(kColorBackground, "Background Color", picker);
  copy.commit(session_);
  EXPECT_EQ(colorTable(), copy.colors());
  EXPECT_EQ(colorTable()[kColorBackground], 0xff0000u);
  EXPECT_GE(view.invalidated, 1);
  // The file holds decimal numbers: 16711680 is 0xff0000, the picked Colour{0, 0, 255}, and 57568
  // is 0x00e0e0, the default of role 15.
  EXPECT_TRUE(iniHas("MorvelColor0=16711680"));
  EXPECT_TRUE(iniHas("MorvelColor15=57568"));
  EXPECT_TRUE(iniHas("MorvelColor16=255"));
  // The editor is a local of this test, so the pointer kept by DrawManager is cleared before it
  // goes.
  DrawManager::setActiveEditor(nullptr);
}

TEST(SwatchTest, ALineOfTheRolesColourAcrossTheBackground) {
  ColorTable colors = defaultColorTable();
  const SwatchPicture unit = swatchPicture(colors, 196, 21);
  EXPECT_EQ(unit.fill, colors[kColorBackground]);
  EXPECT_EQ(unit.line, colors[kColorFunctionUnit]);
  // Half the height in whole numbers: 21 / 2 is 10.
  EXPECT_EQ(unit.lineY, 10);
  // The background's own swatch draws its line in the fill colour: it looks empty.
  const SwatchPicture background = swatchPicture(colors, 210, 20);
  EXPECT_EQ(background.line, background.fill);
  // Going from each row to its swatch id and back must give the same role, so no two rows share a
  // swatch unless they share a role.
  for (const SetColorsRow& row : setColorsRows()) EXPECT_EQ(swatchRow(row.swatchId).role, row.role);
  EXPECT_EQ(swatchRow(156).role, kColorMagicWire);
  EXPECT_THROW(swatchRow(165), test::ProgramEnded);   // a ">>" button, not a swatch
}

}  // namespace
}  // namespace tw::ui
