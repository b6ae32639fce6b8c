// The desktop program's edit session: its editors and views, the wait cursor, the save
// question, documents, import choices and cross-probing, through recording stand-ins of the
// windows.

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "../script/designtest.h"
#include "blocktest.h"
#include "design/sfu.h"
#include "design/conman.h"
#include "design/constrnt.h"
#include "design/sprim.h"
#include "draw/drawmgr.h"
#include "router/layapr.h"
#include "recview.h"
#include "session/edhooks.h"

namespace tw {
namespace {

struct RecordingZoom : EditorZoom {
  std::vector<std::string> calls;
  void zoomToDesign(DrawManager&) override { calls.push_back("design"); }
};

struct RecordingProbe : SchematicProbe {
  std::vector<std::string> calls;
  void probeName(const String& name) override { calls.push_back("name " + name.str()); }
  void probeZoom(int method) override { calls.push_back("zoom " + std::to_string(method)); }
};

// Stands for a program with document windows: opening and closing go through it, and each request
// is only noted. The confirm member is the answer the import dialog gives.
struct DocumentApplication : EditorApplication {
  bool confirm = false;
  int closeRequests = 0;
  int designRepaints = 0;
  std::vector<std::string> opened;
  bool hasDocuments() const override { return true; }
  bool openDocument(const String& path) override {
    opened.push_back(path.str());
    return true;
  }
  void invalidateDesignViews() override { ++designRepaints; }
  void postCloseRequest() override { ++closeRequests; }
  std::optional<bool> confirmImportChoices(PtrList&) override { return confirm; }
};

class EditSessionTest : public test::DesignScriptTest {
protected:
  void TearDown() override {
    session_.setApplication(nullptr);
    session_.setEditorZoom(nullptr);
    session_.setProbe(nullptr);
    DesignScriptTest::TearDown();
  }
};

// Drawing switched back on (the end of a long operation) draws every editor that is not
// minimized at once; their layouts' counts wait for that drawing. Switching on what is on
// draws nothing.
TEST_F(EditSessionTest, DrawingBackOnDrawsEveryEditorThatIsNotMinimized) {
  ASSERT_TRUE(openTwoLevel());
  Layout* layout = static_cast<LayoutBlock*>(design()->topBlock())->defaultLayout();
  DocumentApplication app;
  session_.setApplication(&app);
  test::RecordingView views[2];
  // Constructing a DrawManager is enough to make it one of the session's editors; nothing else
  // registers it here.
  DrawManager shown(layout, &views[0]);
  DrawManager minimized(layout, &views[1]);
  views[1].iconic = true;
  layout->setUnroutedCount(0);
  // Drawing is on already, so this call must not count as a change from off to on.
  session_.setDrawingEnabled(true);
  EXPECT_EQ(views[0].layoutDrawings, 0);
  session_.setDrawingEnabled(false);
  // With drawing off, the refresh draws nothing but still makes the unrouted count unknown, which
  // the check below sees.
  session_.refreshViews();
  EXPECT_EQ(views[0].layoutDrawings, 0);
  int count = -1;
  EXPECT_FALSE(layout->unroutedCount(count)) << "an edit leaves the count to the next drawing";
  // The count is made known again, so that finding it unknown at the end can be put down to
  // switching drawing back on.
  layout->setUnroutedCount(0);
  session_.setDrawingEnabled(true);
  EXPECT_TRUE(session_.drawingEnabled());
  EXPECT_EQ(views[0].layoutDrawings, 1);
  EXPECT_EQ(views[1].layoutDrawings, 0);
  EXPECT_FALSE(layout->unroutedCount(count));
  session_.setApplication(nullptr);
}

TEST_F(EditSessionTest, RefreshInvalidatesEveryEditorThatIsNotMinimized) {
  ASSERT_TRUE(openTwoLevel());
  Layout* layout = static_cast<LayoutBlock*>(design()->topBlock())->defaultLayout();
  Layout* sub = static_cast<LayoutBlock*>(design()->findBlock(String("SUB")))->defaultLayout();
  DocumentApplication app;
  session_.setApplication(&app);
  test::RecordingView views[3];
  DrawManager first(layout, &views[0]);
  DrawManager minimized(layout, &views[1]);
  DrawManager active(sub, &views[2]);
  views[1].iconic = true;
  // The active editor shows SUB and not the top block, so the current layout below can be told
  // from the design's default.
  session_.setActiveEditor(&active);
  session_.refreshViews();
  EXPECT_EQ(views[0].invalidated, 1);
  EXPECT_EQ(views[1].invalidated, 0);
  EXPECT_EQ(views[2].invalidated, 1);
  EXPECT_EQ(app.designRepaints, 1);
  EXPECT_EQ(session_.waitCount(), 0);

  // The active editor's layout is the current one; once it goes, the design's default.
  EXPECT_EQ(session_.currentLayout(), sub);
  // Removing the active editor must also clear the active pointer, or currentLayout would go on
  // asking an editor that has left the list.
  session_.removeEditor(&active);
  EXPECT_EQ(session_.activeEditor(), nullptr);
  EXPECT_EQ(session_.editors().size(), 2u);
  EXPECT_EQ(session_.currentLayout(), layout);

  // A surplus end leaves the count at 0.
  session_.beginWaitCursor();
  session_.endWaitCursor();
  // One begin and two ends take the count from 1 to 0, and the second end must not make it -1,
  // which would swallow a later begin.
  session_.endWaitCursor();
  EXPECT_EQ(session_.waitCount(), 0);
  session_.setApplication(nullptr);
}

TEST_F(EditSessionTest, TheSaveQuestionDecidesAndCancelKeepsTheDesign) {
  ASSERT_TRUE(openTwoLevel());
  int asked = 0;
  int answer = 2;
  // The lambda captures answer by reference, so changing the variable later changes the next
  // reply. It is removed at the end because it refers to locals of this test.
  messenger().question = [&](const String& text, int id) {
    EXPECT_EQ(id, 49376);
    EXPECT_EQ(text, "Design twolevel has changed.  Would you like to save the changes?");
    ++asked;
    return answer;
  };
  // Unchanged: nothing asked, nothing saved.
  ASSERT_TRUE(session_.save(true, nullptr));
  // Only journal text after this point is searched, since the save just made has its own line.
  std::size_t before = journalText().size();
  EXPECT_TRUE(session_.save(false, nullptr));
  EXPECT_EQ(asked, 0);

  design()->setModified();
  // False tells the caller to stop what it was doing, with the design still open and modified.
  EXPECT_FALSE(session_.save(false, nullptr));   // Cancel
  EXPECT_NE(design(), nullptr);
  EXPECT_TRUE(session_.isDesignModified());
  answer = 1;                                     // No
  // No also returns true: the caller may go on, although nothing was written and the design stays
  // modified.
  EXPECT_TRUE(session_.save(false, nullptr));
  EXPECT_TRUE(session_.isDesignModified());
  EXPECT_EQ(journalText().find("save(", before), std::string::npos);
  EXPECT_TRUE(session_.save(true, nullptr));      // the script's save asks nothing
  EXPECT_FALSE(session_.isDesignModified());
  // Only Cancel and No were asked; the unchanged design and the two forced saves raised no
  // question.
  EXPECT_EQ(asked, 2);
  messenger().question = nullptr;
}

TEST_F(EditSessionTest, WithDocumentsOpeningAndClosingGoThroughThem) {
  ASSERT_TRUE(openTwoLevel());
  DocumentApplication app;
  session_.setApplication(&app);
  // The documents asked before: the design goes unsaved.
  design()->setModified();
  std::size_t before = journalText().size();
  EXPECT_TRUE(session_.closeDesign());
  EXPECT_EQ(design(), nullptr);
  EXPECT_EQ(journalText().substr(before), "close();\n");
  // With no design: true, and no line.
  EXPECT_TRUE(session_.closeDesign());
  EXPECT_EQ(journalText().substr(before), "close();\n");

  EXPECT_TRUE(session_.openFile(String("x.des")));
  EXPECT_EQ(app.opened, std::vector<std::string>{"x.des"});

  // The import-choices dialog decides interactively; a script takes the windowless choice.
  PtrList entries;
  EXPECT_FALSE(session_.chooseImportScope(entries));
  session_.setScriptMode();
  EXPECT_TRUE(session_.chooseImportScope(entries));
  session_.setInteractiveMode();

  // Quit only posts a close request to the application and returns false, yet its journal line is
  // written.
  EXPECT_FALSE(session_.quit());
  EXPECT_EQ(app.closeRequests, 1);
  EXPECT_NE(journalText().find("quit();\n"), std::string::npos);
}

// The nets that carry a ROUTE constraint made in the editor.
std::set<std::string> routedNets(Block* block) {
  // A set of names makes the comparison independent of the order of the constraints, and it stays
  // valid after the design is closed.
  std::set<std::string> out;
  const ConstraintManager& all = block->constraints();
  for (Constraint* c = all.first(nullptr); c != nullptr; c = all.next(c, nullptr))
    if (c->isFromWorkbench() && c->kind() == ConstraintType::ROUTE)
      out.insert(c->owner()->describe().str());
  return out;
}

// Keeps the editor constraints of every earlier block that has some.
struct KeepingImport : EditorApplication {
  int asked = 0;
  // The choice is made by changing the entries in place; returning true then accepts the list as
  // it stands.
  std::optional<bool> confirmImportChoices(PtrList& entries) override {
    ++asked;
    TypedListIterator<DesignEntry> it(entries);
    for (DesignEntry* e = it.first(); e != nullptr; e = it.next())
      if (e->kind() == 2) e->setState(1);
    return true;
  }
};

TEST_F(EditSessionTest, GeneratedRouteConstraintsApplyAgainAfterAReimportKeepingThem) {
  ASSERT_TRUE(openExample("counter8"));
  Layout* layout = static_cast<LayoutBlock*>(design()->topBlock())->defaultLayout();
  // The script names the same layout that the pointer above holds, so its placement and routing
  // can be checked through that pointer.
  script("l = layout(\"" + design()->topBlock()->name().str() + "\", \"DEFAULT\"); place(l); route(l);");
  ASSERT_TRUE(isLayoutRouted(layout));
  ASSERT_TRUE(session_.generateConstraints(layout, false, false, true, false));
  const std::set<std::string> nets = routedNets(layout->block());
  // With an empty set, the comparison after the import would succeed without proving anything.
  ASSERT_FALSE(nets.empty());
  // The constraints must be saved before the close, as the import that follows has only the
  // earlier design's files to take them from.
  ASSERT_TRUE(session_.save(true, nullptr));
  ASSERT_TRUE(session_.closeDesign());

  KeepingImport keep;
  session_.setApplication(&keep);
  // Reports from placing, routing and saving are dropped, so the loop below judges the import
  // alone.
  clearReports();
  ASSERT_TRUE(session_.openFile(String(dir_ + "/counter8.edn")));
  EXPECT_EQ(keep.asked, 1);
  for (const test::Report& r : reports())
    EXPECT_LT(r.severity, static_cast<int>(Severity::Warning)) << r.text;
  // Every kept ROUTE constraint is back on its net.
  EXPECT_EQ(routedNets(design()->topBlock()), nets);
  session_.setApplication(nullptr);
}

TEST_F(EditSessionTest, ProbesNameWhatTheSchematicKnows) {
  RecordingProbe probe;
  RecordingZoom zoom;
  session_.setProbe(&probe);
  session_.setEditorZoom(&zoom);
  // This design is separate from the session's own, so probing works from the object passed in and
  // needs no open design.
  Design d;
  LayoutBlock* block = test::addBlock(d, "B");
  SFu* unit = block->createAutoNamedFunctionUnit();
  Primitive* a = block->createAutoNamedPrimitive(ElementType::AND);
  Primitive* r = block->createAutoNamedPrimitive(ElementType::REG);
  // The order of adding matters: the probe receives the names in member order, first the AND and
  // then the REG.
  unit->addMember(a);
  unit->addMember(r);
  // A function unit is probed as its member primitives, one call for each.
  session_.probeSchematic(3, unit);
  // With no object, the probe still gets one call, with an empty name.
  session_.probeSchematic(0, nullptr);
  DrawManager editor(nullptr);
  session_.zoomToDesign(editor);
  EXPECT_EQ(probe.calls, (std::vector<std::string>{"name " + a->name().str(),
                                                   "name " + r->name().str(), "name ",
                                                   "zoom 1"}));
  EXPECT_EQ(zoom.calls, std::vector<std::string>{"design"});
  // The layout editors reach the probe through the session installed.
  editorServices().probeSchematic(0, nullptr);
  EXPECT_EQ(probe.calls.back(), "name ");
  // An unknown kind ends the program, which the test support turns into an exception that can be
  // caught here.
  EXPECT_THROW(session_.probeSchematic(7, nullptr), test::ProgramEnded);
}

}  // namespace
}  // namespace tw
