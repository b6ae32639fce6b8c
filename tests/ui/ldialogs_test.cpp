// The choices of the Change Layout, New Layout, Select Part and Cross Probe Options dialogs,
// on the two-level design (TOP holds U1 and U2 of SUB) opened through the session.

#include <algorithm>
#include <string>
#include <vector>

#include "../script/designtest.h"
#include "core/ldialogs.h"
#include "core/listord.h"
#include "core/winprobe.h"
#include "design/block.h"
#include "design/instance.h"
#include "design/phlay.h"
#include "device/ensmngr.h"
#include "foundation/profile.h"

namespace tw::ui {
namespace {

// The tests share one open design. TOP's default layout is the place the instance is seen from,
// and SUB is the block whose layouts the dialogs offer, so a layout added through `sub` shows up
// in a choice built for `u1`. The pointers are borrowed and never deleted here.
class LayoutDialogTest : public test::DesignScriptTest {
protected:
  void SetUp() override {
    DesignScriptTest::SetUp();
    // A failed open stops SetUp here, before the pointers below are followed, and googletest then
    // skips the test body.
    ASSERT_TRUE(openTwoLevel());
    top = static_cast<LayoutBlock*>(design()->topBlock())->defaultLayout();
    u1 = top->instanceIterator().first();
    sub = static_cast<LayoutBlock*>(design()->findBlock(String("SUB")));
  }
  std::vector<std::string> names(const std::vector<String>& list) {
    std::vector<std::string> out;
    for (const String& s : list) out.push_back(s.str());
    return out;
  }

  Layout* top = nullptr;
  InstanceRef* u1 = nullptr;
  LayoutBlock* sub = nullptr;
};

TEST(ListOrderTest, LetterCaseComesSecond) {
  std::vector<String> list = {String("b"), String("a2"), String("A"), String("a"), String("B1"),
                              String("_x"), String("")};
  // Letters compare without regard to case first, so "a2" comes before "b" and "b" before "B1".
  // Only the tie between "A" and "a" is settled by case, capital first. "_x" ahead of "A" fits
  // comparing in lower case: the underscore is 95, below "a" at 97 but above "A" at 65.
  std::sort(list.begin(), list.end(),
            [](const String& a, const String& b) { return listTextLess(a.view(), b.view()); });
  std::vector<std::string> sorted;
  for (const String& s : list) sorted.push_back(s.str());
  EXPECT_EQ(sorted, (std::vector<std::string>{"", "_x", "A", "a", "a2", "b", "B1"}));
}

TEST_F(LayoutDialogTest, ChangeLayoutOffersTheBlocksLayoutsSorted) {
  ChangeLayoutChoice one(u1);
  EXPECT_EQ(one.currentLayout(), "DEFAULT");
  EXPECT_EQ(names(one.layouts()), std::vector<std::string>{"DEFAULT"});
  EXPECT_EQ(one.initialSelection(), 0);
  one.accept(0);
  EXPECT_EQ(one.chosen(), "DEFAULT");
  // Index -1 means no selection, and it clears the earlier choice instead of leaving "DEFAULT"
  // standing.
  one.accept(-1);
  EXPECT_TRUE(one.chosen().isEmpty());

  // "fast" is created first yet listed last, so the index given to accept counts in the sorted
  // list: 2 is "fast".
  sub->findOrCreateLayout(String("fast"));
  sub->findOrCreateLayout(String("ALT"));
  ChangeLayoutChoice three(u1);
  EXPECT_EQ(names(three.layouts()), (std::vector<std::string>{"ALT", "DEFAULT", "fast"}));
  three.accept(2);
  EXPECT_EQ(three.chosen(), "fast");
}

TEST_F(LayoutDialogTest, NewLayoutProposesTheTransformsNameForTheDefaultLayout) {
  sub->findOrCreateLayout(String("ALT"));
  NewLayoutChoice choice(u1);
  EXPECT_EQ(NewLayoutChoice::transformNames().size(), 8u);
  EXPECT_STREQ(NewLayoutChoice::transformNames()[1], "Rotate 90");
  EXPECT_EQ(choice.existing, 0);
  EXPECT_EQ(choice.transform, 0);
  choice.name = String("mine");
  choice.basedOn = true;
  // The click keeps the typed "mine" aside, which is what lets later steps bring it back after a
  // proposed name replaced it.
  choice.basedOnClicked();
  ASSERT_EQ(names(choice.layouts()), (std::vector<std::string>{"ALT", "DEFAULT"}));
  struct Step {
    int existing, transform;
    const char* name;
  };
  // In the sorted list 0 is ALT and 1 is DEFAULT. A name is proposed only for DEFAULT with a
  // transform other than 0; ALT, no transform or no selection gives the typed name. The steps
  // share one object, so {1, 0} after TFORM_REF135 shows the name being restored, not merely left
  // alone.
  const Step steps[] = {{1, 1, "TFORM_ROT90"}, {1, 7, "TFORM_REF135"}, {1, 0, "mine"},
                        {0, 1, "mine"},         {1, 4, "TFORM_REF0"},   {-1, 1, "mine"}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    choice.existing = s.existing;
    choice.transform = s.transform;
    choice.selectionChanged();
    EXPECT_EQ(choice.name, s.name);
  }
  // Clearing the check box puts the typed name back.
  choice.existing = 1;
  choice.selectionChanged();
  // The transform is still 1 from the last step, so the name was TFORM_ROT90 before this edit.
  // Text entered while the box is checked is dropped when it is cleared.
  choice.name = String("edited");
  choice.basedOn = false;
  choice.basedOnClicked();
  EXPECT_EQ(choice.name, "mine");
}

TEST_F(LayoutDialogTest, NewLayoutNeedsANameAndBindsTheInstance) {
  NewLayoutChoice empty(u1);
  // An empty name is refused before anything changes: the instance keeps DEFAULT and the block
  // gains no nameless layout.
  EXPECT_FALSE(empty.accept(session_));
  EXPECT_EQ(u1->resolveLayout(top)->name(), "DEFAULT");
  EXPECT_EQ(sub->findLayout(String("")), nullptr);

  // Without the check box: a plain new layout, whatever the lists show.
  NewLayoutChoice plain(u1);
  plain.name = String("PLAIN");
  plain.transform = 3;
  EXPECT_TRUE(plain.accept(session_));
  EXPECT_EQ(u1->layoutName(), "PLAIN");
  ASSERT_NE(sub->findLayout(String("PLAIN")), nullptr);
  EXPECT_NE(journalText().find("// New Layout PLAIN for "), std::string::npos);

  // Built after PLAIN exists, since the index below counts on both layouts being listed. No name
  // is typed: selectionChanged supplies TFORM_ROT90, without which accept would have an empty name
  // to refuse.
  NewLayoutChoice turned(u1);
  turned.basedOn = true;
  turned.basedOnClicked();
  turned.existing = 0;   // DEFAULT before PLAIN
  turned.transform = 1;
  turned.selectionChanged();
  EXPECT_TRUE(turned.accept(session_));
  EXPECT_EQ(u1->layoutName(), "TFORM_ROT90");
  EXPECT_NE(sub->findLayout(String("TFORM_ROT90")), nullptr);
}

TEST_F(LayoutDialogTest, SelectPartPreselectsTheLoadedPartElseTheFirst) {
  resetPartList();
  PartChoice none;
  EXPECT_EQ(none.partFile(), partListFileName());
  ASSERT_GT(none.parts().size(), 3u);
  EXPECT_EQ(none.initialSelection(), 0);
  // Starts non-empty so that the check below can tell a cleared result from an untouched one.
  String chosen("old");
  EXPECT_FALSE(none.selectedPart(chosen));
  EXPECT_TRUE(chosen.isEmpty());

  ASSERT_TRUE(findPart(String("8410BG576-3")));
  PartChoice loaded;
  ASSERT_GE(loaded.initialSelection(), 0);
  EXPECT_EQ(loaded.parts()[static_cast<std::size_t>(loaded.initialSelection())]->name(),
            "8410BG576-3");
  // The preselected entry is no fallback: accepting -1 yields no part even though a loaded one was
  // found.
  loaded.accept(-1);
  EXPECT_FALSE(loaded.selectedPart(chosen));
  loaded.accept(1);
  EXPECT_TRUE(loaded.selectedPart(chosen));
  EXPECT_EQ(chosen, loaded.parts()[1]->name());
}

TEST_F(LayoutDialogTest, CrossProbeOptionsChangeTheKindAtOnceAndThePathsOnOk) {
  // The settings hold no Viewlogic section, so the paths checked first are the built-in defaults.
  test::ScopedSettings settings(dir_ + "/tarnwell.ini", "[Data]\n");
  CrossProbe probe;
  CrossProbeOptions options(probe);
  EXPECT_EQ(options.workDirectory, "C:\\WVOFFICE\\STANDARD");
  EXPECT_EQ(options.licenseFile, "C:\\WVOFFICE\\standard\\license.dat");
  struct Click {
    int id, kind;
    bool paths;
  };
  for (const Click& c : {Click{325, 2, true}, Click{324, 1, false}, Click{212, 0, false}}) {
    options.targetClicked(c.id);
    EXPECT_EQ(probe.kind(), c.kind);
    EXPECT_EQ(options.checkedTarget(), c.id);
    EXPECT_EQ(options.pathsEnabled(), c.paths);
  }
  // Nothing is stored before OK.
  EXPECT_EQ(profileString("Viewlogic", "WDIR", "none"), "none");
  options.accept(String("D:\\wv"), String("D:\\wv\\lic.dat"));
  EXPECT_EQ(profileString("Viewlogic", "WDIR", ""), "D:\\wv");
  EXPECT_EQ(profileString("Viewlogic", "License", ""), "D:\\wv\\lic.dat");
  // A second object reads the paths back from the settings, so they outlive the dialog that stored
  // them.
  CrossProbeOptions again(probe);
  EXPECT_EQ(again.workDirectory, "D:\\wv");

  // The three targets cover kinds 0 to 2. Kind 3 matches none, and the constructor ends the
  // program, seen here as an exception.
  probe.setKind(3);
  EXPECT_THROW(CrossProbeOptions broken(probe), test::ProgramEnded);
}

}  // namespace
}  // namespace tw::ui
