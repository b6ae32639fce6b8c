// The Constraint Manager, Generate Editor Constraints and the netlist import's choices
// without their windows: what each shows and what its commands do to the open design.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../script/designtest.h"
#include "blocktest.h"
#include "core/cdialogs.h"
#include "core/listord.h"
#include "design/block.h"
#include "design/conman.h"
#include "design/constrnt.h"
#include "design/instance.h"
#include "design/phlay.h"
#include "foundation/msgids.h"
#include "foundation/util.h"

namespace tw {
namespace {

using ui::ConstraintManagerController;
using ui::GenerateConstraintsController;
using ui::ImportChoicesController;

// Holds the open two-level design that the tests start from and the helpers that add constraints
// to it. The controllers take a Layout and no session, so a test works through the session that is
// current: session_, unless it installs another.
class ConstraintDialogTest : public test::DesignScriptTest {
protected:
  void SetUp() override {
    DesignScriptTest::SetUp();
    ASSERT_TRUE(openTwoLevel());
    topBlock = static_cast<LayoutBlock*>(design()->topBlock());
    sub = static_cast<LayoutBlock*>(design()->findBlock(String("SUB")));
    layout = topBlock->defaultLayout();
  }
  void TearDown() override {
    // Dropped before the base tears down: the handlers that tests install may capture their own
    // locals by reference, and those are gone once the test body has returned.
    messenger().question = nullptr;
    DesignScriptTest::TearDown();
  }

  Instance* instance(const char* name) { return topBlock->findInstance(String(name)); }
  InstanceRef* reference(const char* name) { return layout->instanceRefOf(instance(name)); }
  // An RLOC on the instance, made in the editor or, when not, as if read from the netlist.
  Constraint* rloc(const char* name, bool editor) {
    EXPECT_TRUE(session_.addInstancePairConstraint(layout, ConstraintType(ConstraintType::RLOC), Point(1, 2),
                                                   instance(name)));
    Constraint* c = topBlock->constraints().findKind(ConstraintType(ConstraintType::RLOC),
                                                     nullptr, nullptr);
    // findKind() goes on after the constraint it is given, so the loop passes over the RLOCs of
    // other instances. It ends with null when this instance has none.
    while (c != nullptr && c->owner() != instance(name))
      c = topBlock->constraints().findKind(ConstraintType(ConstraintType::RLOC), c, nullptr);
    EXPECT_NE(c, nullptr);
    if (c != nullptr && !editor) c->setOriginator(Originator::SCHEMATICS);
    return c;
  }
  static std::vector<std::string> texts(const ConstraintManagerController& manager) {
    std::vector<std::string> out;
    for (const auto& entry : manager.constraints()) out.push_back(entry.text);
    return out;
  }
  // Selects the first `count` entries (all when -1).
  static void selectAll(ConstraintManagerController& manager, int count = -1) {
    // A count of 3 selects entries 0, 1 and 2. A caller passes no more than the manager shows,
    // since no check is made here.
    std::vector<int> all(count < 0 ? manager.constraints().size() : static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
    manager.setSelection(all);
  }

  LayoutBlock* topBlock = nullptr;
  LayoutBlock* sub = nullptr;
  Layout* layout = nullptr;
};

TEST_F(ConstraintDialogTest, OpensOnEveryLayoutAndExportsOnlyWithEditorConstraintsShown) {
  // A block without a layout gets "DEFAULT".
  auto* bare = test::addBlock(*design(), "BARE");
  ASSERT_EQ(bare->layoutIterator().first(), nullptr);
  // Put on SUB and not on the layout the manager opens with, so that the list and the buttons can
  // be seen to follow the chosen layout. The value 2 is listed as "YES".
  ASSERT_TRUE(session_.addStringConstraint(sub, ConstraintType(ConstraintType::OVERLAP), 2));

  ConstraintManagerController manager(layout);
  manager.open();
  Layout* bareLayout = bare->layoutIterator().first();
  ASSERT_NE(bareLayout, nullptr);
  EXPECT_EQ(bareLayout->name().str(), "DEFAULT");
  std::vector<std::string> names;
  for (const auto& entry : manager.layouts()) names.push_back(entry.text);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), ui::listTextLess));
  EXPECT_EQ(names.size(), 3u);
  ASSERT_GE(manager.chosenLayout(), 0);
  EXPECT_EQ(manager.layout(), layout);
  EXPECT_EQ(manager.heading(), "All Constraints on Layout:");
  // SUB has an editor constraint, the shown layout only the netlist's.
  EXPECT_FALSE(texts(manager).empty());
  for (const std::string& text : texts(manager)) EXPECT_NE(text.substr(0, 8), "Editor: ");
  EXPECT_FALSE(manager.exportEnabled());
  EXPECT_FALSE(manager.deleteEnabled());
  EXPECT_TRUE(manager.generateEnabled());

  // Found by pointer, so the test does not depend on the sort order. The index is the distance
  // from the start of the list, which needs layouts() to hand out the same container at each call.
  const auto subEntry = std::find_if(manager.layouts().begin(), manager.layouts().end(),
                                     [&](const auto& e) { return e.layout == sub->defaultLayout(); });
  manager.chooseLayout(static_cast<int>(subEntry - manager.layouts().begin()));
  EXPECT_EQ(texts(manager), std::vector<std::string>{"Editor: OVERLAP of \"YES\""});
  EXPECT_TRUE(manager.exportEnabled());
  manager.setSelection({0});
  EXPECT_TRUE(manager.deleteEnabled());
  manager.chooseLayout(-1);
  EXPECT_FALSE(manager.generateEnabled());
  EXPECT_FALSE(manager.exportEnabled());
}

TEST_F(ConstraintDialogTest, SelectedItemsShowOnlyTheirConstraints) {
  rloc("U1", true);
  rloc("U2", false);
  ConstraintManagerController manager(layout);
  manager.open();
  const std::size_t all = manager.constraints().size();
  EXPECT_GE(all, 2u);

  ASSERT_TRUE(session_.selectInstance(layout, reference("U2")));
  // The selection was changed through the session after open(), so the list is filled anew here.
  // With U2 selected, the two or more entries shrink to U2's one RLOC.
  manager.fillConstraints();
  EXPECT_EQ(manager.heading(), "Constraints for selected items on Layout:");
  ASSERT_EQ(manager.constraints().size(), 1u);
  EXPECT_EQ(manager.constraints()[0].constraint->owner(), instance("U2"));
  // The selection holds only a netlist constraint.
  EXPECT_FALSE(manager.exportEnabled());
}

TEST_F(ConstraintDialogTest, DeletingAsksOnceForEachNetlistConstraint) {
  struct Case {
    const char* name;
    std::vector<int> answers;   // for U1's, then U2's netlist RLOC
    bool keepsU1, keepsU2;
  };
  // Answer 0 removes the constraint, 1 keeps it and goes on to the next, 2 keeps it and ends the
  // questions. So {1, 0} leaves U1's RLOC alone, and {2} is a single question after which both
  // stay.
  const Case cases[] = {
      {"yes to both", {0, 0}, false, false},
      {"no, then yes", {1, 0}, true, false},
      {"cancel keeps it and every later one", {2}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The editor's OVERLAP sorts first ("Editor: ..."), then U1's and U2's, then the
    // netlist's own on nets ("W of ...").
    ASSERT_TRUE(session_.addStringConstraint(topBlock, ConstraintType(ConstraintType::OVERLAP), 2));
    Constraint* u1 = rloc("U1", false);
    rloc("U2", false);
    ConstraintManagerController manager(layout);
    manager.open();
    // Three entries were just added, the rest are the netlist's own. Each case ends by deleting
    // everything, so from the second case on the list holds 3 entries and this is 0.
    const std::size_t others = manager.constraints().size() - 3;
    ASSERT_EQ(manager.constraints()[0].text.substr(0, 15), "Editor: OVERLAP");
    ASSERT_EQ(manager.constraints()[1].constraint, u1);
    selectAll(manager, 3);
    std::vector<std::string> asked;
    std::size_t next = 0;
    // Gives the case's answers in turn and 0 when they run out. A question too many is thus still
    // recorded in asked and shows up in the count.
    messenger().question = [&](const String& text, int id) {
      EXPECT_EQ(id, kMsgRemoveNonEditorConstraint);
      asked.push_back(text.str());
      return next < c.answers.size() ? c.answers[next++] : 0;
    };
    // Taken before the deletion, because u1 may no longer exist after it.
    const std::string u1Text = u1->describe().str();
    manager.deleteSelected();
    ASSERT_EQ(asked.size(), c.answers.size());
    EXPECT_EQ(asked[0], u1Text + " is not a constraint added in the Editor.  Do you really "
                                 "want to remove it?");
    // The editor's constraint went without a question; the list is filled again.
    EXPECT_EQ(topBlock->constraints().findKind(ConstraintType(ConstraintType::OVERLAP),
                                               nullptr, nullptr),
              nullptr);
    // Each kept RLOC counts as 1: "no, then yes" leaves others + 1 + 0. The OVERLAP is gone in
    // every case, since cancelling comes at a later entry.
    EXPECT_EQ(manager.constraints().size(),
              others + static_cast<std::size_t>(c.keepsU1) + static_cast<std::size_t>(c.keepsU2));
    EXPECT_FALSE(manager.deleteEnabled());
    // Clean slate for the next case.
    selectAll(manager);
    // Replaces the handler that counts answers, so that the whole list goes, the netlist's
    // constraints on nets included. The next case adds the same kinds again and relies on finding
    // none.
    messenger().question = [](const String&, int) { return 0; };
    manager.deleteSelected();
    EXPECT_TRUE(manager.constraints().empty());
  }
}

// A session whose collection offers a constraint that the layout's block does not hold.
struct StraySession : EditSession {
  // Appended at every collection, even while null, so it is set before a manager on this session
  // fills its list. The session does not own it.
  Constraint* stray = nullptr;
  bool collectConstraints(Layout* layout, PtrList& list) override {
    EditSession::collectConstraints(layout, list);
    list.append(stray);
    return true;
  }
};

TEST_F(ConstraintDialogTest, ARefusedRemovalIsReportedAndStays) {
  // The design again, in a session whose list offers one constraint its block no longer holds.
  StraySession stray;
  setEditSession(&stray);
  ASSERT_TRUE(stray.openFile(String(dir_ + "/twolevel.des")));
  auto* strayTop = static_cast<LayoutBlock*>(stray.design()->topBlock());
  Layout* strayLayout = strayTop->defaultLayout();
  ASSERT_TRUE(stray.addInstancePairConstraint(strayLayout, ConstraintType(ConstraintType::RLOC),
                                              Point(1, 2),
                                              strayTop->findInstance(String("U1"))));
  Constraint* held = strayTop->constraints().findKind(ConstraintType(ConstraintType::RLOC),
                                                      nullptr, nullptr);
  ASSERT_NE(held, nullptr);
  // From here on the block no longer holds the constraint, so the session cannot remove it, while
  // stray still puts it in the list. The test owns it until it deletes it at the end.
  strayTop->constraints().detach(held);
  stray.stray = held;

  ConstraintManagerController manager(strayLayout);
  manager.open();
  const std::size_t all = manager.constraints().size();
  int at = -1;
  for (std::size_t i = 0; i < all; ++i)
    if (manager.constraints()[i].constraint == held) at = static_cast<int>(i);
  ASSERT_GE(at, 0);
  manager.setSelection({at});
  clearReports();
  // The constraint is the editor's own, so no question comes up and no handler is set. The removal
  // fails, is reported once, and the list shows the entry again because the collection still
  // offers it.
  manager.deleteSelected();
  const std::vector<std::string> errors = reportTexts(kMsgInternalError);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Constraints: " + held->describe().str() +
                           ": Internal Error: Failed to delete constraint.");
  EXPECT_EQ(manager.constraints().size(), all);
  // The fixture's session has to be current again before stray goes out of scope.
  setEditSession(&session_);
  delete held;
}

TEST_F(ConstraintDialogTest, TheSummaryLowersItsFileNameAndKeepsItsDirectory) {
  ASSERT_TRUE(session_.addStringConstraint(sub, ConstraintType(ConstraintType::OVERLAP), 2));
  ConstraintManagerController manager(layout);
  manager.open();
  const std::string path = dir_ + "/Mixed Case/Summary.TXT";
  std::filesystem::create_directories(dir_ + "/Mixed Case");
  clearReports();
  ASSERT_TRUE(manager.exportSummary(path));
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/mixed case/summary.txt"));
  std::ifstream in(dir_ + "/Mixed Case/summary.txt");
  std::ostringstream text;
  text << in.rdbuf();
  // The manager shows the top layout, yet the first block written is SUB: the summary goes through
  // the design and not just the list on the screen.
  const std::string head =
      "Summary of editor added constraints for design twolevel\n\nBlock\tConstraint\n\nSUB\t";
  EXPECT_EQ(text.str().substr(0, head.size()), head);
  EXPECT_NE(text.str().find("OVERLAP", head.size()), std::string::npos);
  EXPECT_TRUE(sawReport(kMsgFileWritten));
  // A directory that is not there: reported, nothing written.
  clearReports();
  EXPECT_FALSE(manager.exportSummary(dir_ + "/missing/summary.txt"));
  EXPECT_TRUE(sawReport(kMsgErrorWriting));
}

TEST_F(ConstraintDialogTest, GenerateForThisLayoutOrForEveryLayout) {
  // Place and route everything, then generate: the selection decides for this layout only.
  int status = 0;
  ASSERT_TRUE(session_.apr(layout, status));
  // Lists the kinds of the editor's constraints in one block. Those of the netlist are passed
  // over, so an empty result means that generating added nothing there.
  auto editorKinds = [](LayoutBlock* block) {
    std::vector<std::string> kinds;
    ConstraintManager& m = block->constraints();
    for (Constraint* c = m.first(nullptr); c != nullptr; c = m.next(c, nullptr))
      if (c->isFromWorkbench()) kinds.push_back(c->kind().name());
    return kinds;
  };
  ASSERT_TRUE(session_.selectInstance(layout, reference("U1")));

  GenerateConstraintsController dialog(layout);
  dialog.load();
  EXPECT_EQ(dialog.thisLayoutText(), "&" + layout->describe().str());
  EXPECT_TRUE(dialog.thisLayout());
  for (auto kind : {GenerateConstraintsController::kRloc, GenerateConstraintsController::kRoute,
                    GenerateConstraintsController::kBbox}) {
    EXPECT_TRUE(dialog.checked(kind));
    EXPECT_TRUE(dialog.enabled(kind));
  }
  // RLOC and BBOX stay checked, yet the RLOC of U1 is all that the top block receives: with an
  // item selected, this layout gets no box.
  dialog.setChecked(GenerateConstraintsController::kRoute, false);
  dialog.apply();
  // Only the selected reference got its RLOC; SUB got nothing.
  EXPECT_EQ(editorKinds(topBlock), std::vector<std::string>{"RLOC"});
  EXPECT_TRUE(editorKinds(sub).empty());
  EXPECT_EQ(session_.waitCount(), 0);

  // Every layout, all of its items, whatever is selected.
  GenerateConstraintsController all(layout);
  // U1 is still selected and its RLOC from the first run is still there, so more than two kinds in
  // the top block and any at all in SUB show that the selection no longer counts.
  all.load();
  all.chooseAllLayouts();
  all.setChecked(GenerateConstraintsController::kRoute, false);
  all.apply();
  EXPECT_GT(editorKinds(topBlock).size(), 2u);
  EXPECT_FALSE(editorKinds(sub).empty());
}

// ---- import choices -------------------------------------------------------------------------

class ImportChoicesTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Kinds 0, 1, 2 and another 2, all in state 0.
    for (int kind : {0, 1, 2, 2}) {
      // The entries need no design. The list owns them and TearDown() frees them there; all keeps
      // the same pointers, in the same order, for reading the states.
      auto* entry = new DesignEntry(nullptr, kind);
      entries.append(entry);
      all.push_back(entry);
    }
  }
  void TearDown() override { entries.deleteAll(); }
  std::vector<int> states() const {
    std::vector<int> out;
    for (const DesignEntry* e : all) out.push_back(e->state());
    return out;
  }
  // The action buttons' checks and enables, as "c" checked, "-" enabled, "x" disabled.
  static std::string buttons(const ImportChoicesController& dialog) {
    std::string out;
    // Checked is asked first, so a button that is both checked and disabled shows as c. "cxx"
    // reads: action 0 checked, 1 and 2 not offered.
    for (int s = 0; s < 3; ++s) out += dialog.checked(s) ? 'c' : dialog.enabled(s) ? '-' : 'x';
    return out;
  }
  PtrList entries;
  std::vector<DesignEntry*> all;
};

TEST_F(ImportChoicesTest, OpensOverwritingAllBlocks) {
  ImportChoicesController dialog(entries);
  dialog.ok();
  dialog.load();
  EXPECT_EQ(dialog.result(), 0);
  EXPECT_TRUE(dialog.allBlocks());
  EXPECT_FALSE(dialog.listEnabled());
  EXPECT_EQ(dialog.selectedIndex(), 0);
  EXPECT_EQ(buttons(dialog), "c--");
  EXPECT_EQ(dialog.label(), kMsgNewBlocksFromNetlist);
  EXPECT_EQ(states(), (std::vector<int>{0, 0, 0, 0}));
  dialog.cancel();
  EXPECT_EQ(dialog.result(), 0);
}

TEST_F(ImportChoicesTest, ForAllBlocksEachEntryTakesWhatItsKindAllows) {
  struct Case {
    int state;
    std::vector<int> states;
    int label;
    std::string buttons;
  };
  // Kind 0 takes only action 0, kind 1 takes 0 and 2, kind 2 takes all three. Action 1 on kinds
  // {0, 1, 2, 2} thus gives {0, 0, 1, 1}, and action 2 gives {0, 2, 2, 2}. The cases run on one
  // dialog, each from the states the last one left.
  const Case cases[] = {
      {1, {0, 0, 1, 1}, kMsgKeepConstraintsAll, "-c-"},
      {2, {0, 2, 2, 2}, kMsgKeepLayoutsAll, "--c"},
      {0, {0, 0, 0, 0}, kMsgNewBlocksFromNetlist, "c--"},
  };
  ImportChoicesController dialog(entries);
  dialog.load();
  for (const Case& c : cases) {
    dialog.choose(c.state);
    EXPECT_EQ(states(), c.states) << c.state;
    EXPECT_EQ(dialog.action(), c.state);
    EXPECT_EQ(dialog.label(), c.label);
    EXPECT_EQ(buttons(dialog), c.buttons) << c.state;
  }
}

TEST_F(ImportChoicesTest, SelectedBlocksShowAndTakeTheirOwnState) {
  ImportChoicesController dialog(entries);
  dialog.load();
  dialog.choose(2);   // for all: kinds 1 and 2 keep their layouts
  dialog.applyToSelected();
  EXPECT_EQ(dialog.label(), kMsgActionAppliesToSelectedBlock);
  EXPECT_TRUE(dialog.listEnabled());
  // The selected new block shows its own state; only overwriting is offered.
  EXPECT_EQ(buttons(dialog), "cxx");
  struct Step {
    int select;
    int choose;   // -1: none
    std::vector<int> states;
    std::string buttons;
    int label;
  };
  // The steps build on each other, so their order counts. Choosing 0 for entry 1 turns {0, 2, 2,
  // 2} into {0, 0, 2, 2}; choosing 1 for entry 2 then gives {0, 0, 1, 2}. A step with no choice
  // only shows the entry's state, with the general label. The adjacent literals of the first row
  // join to "-xc".
  const Step steps[] = {
      {1, -1, {0, 2, 2, 2}, "-x" "c", kMsgActionAppliesToSelectedBlock},
      {1, 0, {0, 0, 2, 2}, "cx-", kMsgNewBlockFromNetlist},
      {2, 1, {0, 0, 1, 2}, "-c-", kMsgKeepConstraintsSelected},
      {3, -1, {0, 0, 1, 2}, "--c", kMsgActionAppliesToSelectedBlock},
      {0, 2, {0, 0, 1, 2}, "cxx", kMsgKeepLayoutsSelected},   // refused for a new block
  };
  for (const Step& s : steps) {
    dialog.selectionChanged(s.select);
    if (s.choose >= 0) dialog.choose(s.choose);
    EXPECT_EQ(states(), s.states) << s.select;
    EXPECT_EQ(buttons(dialog), s.buttons) << s.select;
    EXPECT_EQ(dialog.label(), s.label) << s.select;
  }
  // No selection: the action goes to every entry, as for all blocks.
  dialog.selectionChanged(-1);
  EXPECT_EQ(buttons(dialog), "cxx");
  dialog.choose(1);
  EXPECT_EQ(states(), (std::vector<int>{0, 0, 1, 1}));
  EXPECT_EQ(dialog.label(), kMsgKeepConstraintsAll);
  // Back to all blocks: the action shows, the list is disabled.
  dialog.applyToAll();
  EXPECT_EQ(buttons(dialog), "-c-");
  EXPECT_FALSE(dialog.listEnabled());
  EXPECT_EQ(dialog.label(), kMsgActionAppliesToAllBlocks);
}

}  // namespace
}  // namespace tw
