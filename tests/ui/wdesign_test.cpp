/*
 * Checks the rules behind the design windows: which picture a tree node shows, how siblings sort,
 * what children a layout has, which buttons and commands are enabled, and how the palette's state
 * is saved. Most rules are plain functions fed with values or small tables. The tree tests instead
 * build a top block holding two instances of one empty block, and the palette tests write to a
 * scratch settings file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/bbrowser.h"
#include "core/listord.h"
#include "core/wdesign.h"
#include "foundation/profile.h"
#include "layouttest.h"

namespace tw::ui {
namespace {

TEST(TreeImages, LayoutRuleByStateAndLayoutCount) {
  struct Case {
    bool hasLayout, unusedNotTop;
    int state;
    bool several;
    int image;
  };
  // No layout gives 6, and an unused one that is not the top gives 15 whatever its state.
  // Otherwise state 0 gives 6 and states 1 to 3 give state - 1, plus 3 when the block has several
  // layouts: state 2 of several is 2 - 1 + 3 = 4.
  const Case cases[] = {
      {false, false, 3, false, 6},  {true, true, 1, true, 15},   {true, false, 0, false, 6},
      {true, false, 1, false, 0},   {true, false, 2, false, 1},  {true, false, 3, false, 2},
      {true, false, 1, true, 3},    {true, false, 2, true, 4},   {true, false, 3, true, 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(layoutImageOf(c.hasLayout, c.unusedNotTop, c.state, c.several), c.image)
        << c.hasLayout << c.unusedNotTop << c.state << c.several;
  }
  // A state outside 0 to 3 ends the program, which the tests see as an exception.
  EXPECT_THROW(layoutImageOf(true, false, 4, false), test::ProgramEnded);
  EXPECT_THROW(layoutImageOf(true, false, -1, true), test::ProgramEnded);
}

TEST(TreeImages, InstanceImagesFollowTheLayoutsAndRefuseOthers) {
  // Layout images 0 to 5 move up by 16, while 6 stays 6 for instances too.
  const int expected[] = {16, 17, 18, 19, 20, 21, 6};
  for (int image = 0; image <= 6; ++image) EXPECT_EQ(instanceImageOf(image), expected[image]);
  // 15 is a valid layout image but has no counterpart for instances, so it is refused like a
  // number out of range.
  for (int bad : {7, 15, -1}) EXPECT_THROW(instanceImageOf(bad), test::ProgramEnded) << bad;
}

TEST(SiblingOrder, CaseInsensitiveThenBytes) {
  // Names equal but for case fall back to their bytes, so "A" (0x41) precedes "a" (0x61). Digits
  // compare as characters, not as numbers: "a10" comes before "A2" because '1' is less than '2'.
  std::vector<std::string> names = {"b", "B", "a10", "A2", "a", "_x", "A"};
  std::sort(names.begin(), names.end(),
            [](const std::string& x, const std::string& y) { return listTextLess(x, y); });
  // Letters compare as lower case, so "_" (0x5f) comes before every letter.
  EXPECT_EQ(names, (std::vector<std::string>{"_x", "A", "a", "a10", "A2", "B", "b"}));
  EXPECT_EQ(compareListTexts("Abc", "Abc"), 0);
  // Case is set aside before length counts: "ab" is a prefix of "ABC" and comes first, though by
  // bytes alone 'a' would follow 'A'.
  EXPECT_LT(compareListTexts("ab", "ABC"), 0);
}

// Builds TOP with two instances that share one layout of an empty block. The viewer's children are
// expected in the order first_, second_.
class DesignTreeTest : public test::LayoutTest {
protected:
  void SetUp() override {
    LayoutTest::SetUp();
    top_ = addBlock("TOP");
    layout_ = top_->defaultLayout();
    std::tie(first_, second_) = twoEmptyInstances(top_, layout_);
  }
  LayoutBlock* top_ = nullptr;
  Layout* layout_ = nullptr;
  InstanceRef* first_ = nullptr;
  InstanceRef* second_ = nullptr;
};

TEST_F(DesignTreeTest, TwoInstancesOfOneLayoutAreOneDesignChildAndTwoViewerChildren) {
  // The design tree lists a layout once however often it is used. The viewer tree lists each
  // instance, paired with the layout it uses.
  const std::vector<Layout*> design = designTreeChildren(layout_);
  ASSERT_EQ(design.size(), 1u);
  const auto viewer = viewerTreeChildren(layout_);
  ASSERT_EQ(viewer.size(), 2u);
  EXPECT_EQ(viewer[0].first, first_);
  EXPECT_EQ(viewer[1].first, second_);
  EXPECT_EQ(viewer[0].second, design[0]);
  EXPECT_EQ(viewer[1].second, design[0]);
  // A layout without instances and a null layout both give an empty list, so a walk down the tree
  // ends without a special check.
  EXPECT_TRUE(designTreeChildren(design[0]).empty());
  EXPECT_TRUE(designTreeChildren(nullptr).empty());
}

TEST_F(DesignTreeTest, ImagesOfRealLayouts) {
  Layout* sub = designTreeChildren(layout_)[0];
  // The top's own instances are unplaced: state 1 of a one-layout block.
  EXPECT_EQ(layoutImageIndex(layout_, layout_), 0);
  // The empty block's layout is complete, used by both instances.
  EXPECT_EQ(layoutImageIndex(sub, layout_), 2);
  // The instance takes its layout's image 2 and adds 16.
  EXPECT_EQ(instanceImageIndex(first_), 18);
  // A second layout of the block: used by nobody, and the used one now counts as one of
  // several.
  Layout* spare = sub->block()->createLayout(true);
  // The spare has no instance, so its state does not count.
  EXPECT_EQ(layoutImageIndex(spare, layout_), 15);
  // Nothing in this layout itself changed: its block now has two layouts, so state 3 goes from 3 -
  // 1 = 2 to 3 - 1 + 3 = 5. The image therefore has to be worked out again when a layout is added.
  EXPECT_EQ(layoutImageIndex(sub, layout_), 5);
  // Follows the layout once more: 5 + 16 = 21.
  EXPECT_EQ(instanceImageIndex(second_), 21);
  EXPECT_EQ(layoutImageIndex(nullptr, layout_), 6);
  // The top layout is nobody's, yet it shows its state.
  EXPECT_NE(layoutImageIndex(layout_, layout_), 15);
}

TEST(ViewerButtons, RootLeavesNewAndChangeOff) {
  // The argument says whether the chosen node is the root. Editing is allowed on both kinds of
  // node.
  const ViewerButtons root = viewerButtonsFor(true);
  EXPECT_TRUE(root.editLayout);
  EXPECT_FALSE(root.newLayout);
  EXPECT_FALSE(root.changeLayout);
  const ViewerButtons inner = viewerButtonsFor(false);
  EXPECT_TRUE(inner.editLayout && inner.newLayout && inner.changeLayout);
}

TEST(DocumentCommands, EnableRulesAndTexts) {
  DocumentState s;
  s.designOpen = true;
  s.commandName = "Place";
  // Right after opening: nothing modified, nothing to undo, no current layout.
  EXPECT_FALSE(documentCommandUpdate(kDocSave, s, true).enabled);
  EXPECT_TRUE(documentCommandUpdate(kDocSaveAs, s, true).enabled);
  EXPECT_FALSE(documentCommandUpdate(kDocEditLayout, s, true).enabled);
  EXPECT_FALSE(documentCommandUpdate(kDocTimingAnalyzer, s, true).enabled);
  EXPECT_FALSE(documentCommandUpdate(kDocConstraintManager, s, true).enabled);
  EXPECT_FALSE(documentCommandUpdate(kDocHierarchyViewer, s, true).enabled);

  // These four flags together enable what was refused above, with no other change to the state.
  s.modified = s.canUndo = s.currentLayout = s.topLayout = true;
  EXPECT_TRUE(documentCommandUpdate(kDocSave, s, true).enabled);
  EXPECT_TRUE(documentCommandUpdate(kDocEditLayout, s, true).enabled);
  EXPECT_TRUE(documentCommandUpdate(kDocHierarchyViewer, s, true).enabled);
  EXPECT_TRUE(documentCommandUpdate(kDocTimingAnalyzer, s, true).enabled);
  // A command whose dialog is missing stays greyed.
  for (int id : {kDocBitweave, kDocDesignWizard, kDocTimingAnalyzer, kDocConstraintManager}) {
    // The timing analyzer was enabled just above with this same state, so the missing dialog alone
    // turns it off.
    EXPECT_FALSE(documentCommandUpdate(id, s, false).enabled) << id;
  }
  const CommandUpdate undo = documentCommandUpdate(kDocUndo, s, true);
  EXPECT_TRUE(undo.enabled);
  // The name of the command is put into the menu text, and "&" marks the access key.
  EXPECT_EQ(undo.text, "&Undo Place");
  // After the undo.
  s.canUndo = false;
  s.canRedo = true;
  // Undo and redo follow separate flags, and the redo text uses the same command name.
  EXPECT_FALSE(documentCommandUpdate(kDocUndo, s, true).enabled);
  const CommandUpdate redo = documentCommandUpdate(kDocRedo, s, true);
  EXPECT_TRUE(redo.enabled);
  EXPECT_EQ(redo.text, "&Redo Place");

  s.paletteVisible = true;
  EXPECT_TRUE(documentCommandUpdate(kDocContentsPalette, s, true).checked);
  // Ids that are not the document's own must be told apart from those that are.
  EXPECT_FALSE(isDocumentCommand(57601));
  EXPECT_TRUE(isDocumentCommand(kDocSdfTiming));
}

TEST(DocumentCommands, TitleCarriesAStarWhileModified) {
  EXPECT_EQ(documentTitle("counter8.des", false), "counter8.des");
  EXPECT_EQ(documentTitle("counter8.des", true), "counter8.des*");
}

class PaletteSettingsTest : public test::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    dir_ = test::scratchDirectory("palette");
    // The file holds no palette entries, so the first reads in the test return the defaults.
    settings_ = std::make_unique<test::ScopedSettings>(dir_ + "/tarnwell.ini", "[Data]\n");
  }
  std::string dir_;
  std::unique_ptr<test::ScopedSettings> settings_;
};

TEST_F(PaletteSettingsTest, CreatedDefaultsToOneAndTheRectangleToZeros) {
  // A missing entry counts as created, and a missing rectangle reads as an empty one, which a
  // caller can test with empty().
  EXPECT_TRUE(paletteCreated());
  EXPECT_TRUE(readPaletteRect().empty());
  setPaletteCreated(false);
  EXPECT_FALSE(paletteCreated());
  // The order is left, top, right, bottom. Four different numbers make a swapped pair show up.
  writePaletteRect({10, 20, 110, 220});
  const PaletteRect r = readPaletteRect();
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 20);
  EXPECT_EQ(r.right, 110);
  EXPECT_EQ(r.bottom, 220);
  EXPECT_FALSE(r.empty());
}

}  // namespace
}  // namespace tw::ui
