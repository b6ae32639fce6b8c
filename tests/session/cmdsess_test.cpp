// The command session's core: undo and redo over the records of the last command, the
// pop-up level of interactive and script mode, and the journaled selection.

#include "session/edsess.h"

#include "design/sfu.h"
#include "design/sprim.h"
#include "device/phfu.h"
#include "layouttest.h"

namespace tw {
namespace {

// TOP holds two function units (the first with two member primitives) and an instance of
// SUB.
class CommandSessionTest : public test::LayoutTest {
protected:
  void SetUp() override {
    LayoutTest::SetUp();
    readDie(dieLines());
    sub = addBlock("SUB");
    unitOf(sub);
    top = addBlock("TOP");
    f1 = unitOf(top);
    for (const char* name : {"R1", "G1"}) {
      Primitive* p = top->createAutoNamedPrimitive(ElementType::AND);
      p->setName(String(name));
      f1->addMember(p);
    }
    f2 = unitOf(top);
    Instance* instance = top->getOrCreateInstance(String("SUB"), String("U1"));
    layout = top->defaultLayout();
    layout->linkSubLayouts();
    ref = layout->instanceRefOf(instance);
  }

  PhObject* site(SObject* object) const {
    PhObject* s = nullptr;
    layout->findPlacement(object, s);
    return s;
  }

  LayoutBlock *sub = nullptr, *top = nullptr;
  SFu *f1 = nullptr, *f2 = nullptr;
  Layout* layout = nullptr;
  InstanceRef* ref = nullptr;
};

TEST_F(CommandSessionTest, ANewSessionHasNothingToUndoButJournalsTheRequest) {
  CommandSession fresh;
  EXPECT_FALSE(fresh.canUndo());
  EXPECT_FALSE(fresh.canRedo());
  EXPECT_FALSE(fresh.undo());
  EXPECT_FALSE(fresh.redo());
  EXPECT_EQ(journalText(), "undo();\nredo();\n");
}

TEST_F(CommandSessionTest, UndoGoesNewestFirstAndRedoOldestFirst) {
  // Place f1, take it away again and put f2 on its cell: only the right order on the way
  // back ends with nothing placed, and only the right order forward ends with f2 there.
  session_.beginCommand(String("Place"));
  const PfuCoord cell(Point(3, 4));
  ASSERT_TRUE(session_.placePrimitiveAt(layout, f1, cell));
  ASSERT_TRUE(session_.unplacePrimitive(layout, f1));
  ASSERT_TRUE(session_.placePrimitiveAt(layout, f2, cell));
  EXPECT_EQ(session_.undoRecordCount(), 3);
  EXPECT_EQ(session_.commandName(), "Place");

  ASSERT_TRUE(session_.undo());
  EXPECT_EQ(site(f1), nullptr);
  EXPECT_EQ(site(f2), nullptr);
  EXPECT_FALSE(session_.canUndo());
  EXPECT_TRUE(session_.canRedo());
  EXPECT_FALSE(session_.undo());

  ASSERT_TRUE(session_.redo());
  EXPECT_EQ(site(f1), nullptr);
  ASSERT_NE(site(f2), nullptr);
  EXPECT_TRUE(site(f2)->constCoord()->equals(cell));
  EXPECT_TRUE(session_.canUndo());
  EXPECT_EQ(session_.undoRecordCount(), 3);   // the records stay for the next undo

  // The next command discards them.
  session_.beginCommand(String("Route"));
  EXPECT_FALSE(session_.canUndo());
  EXPECT_FALSE(session_.canRedo());
}

// A replay runs the edits of such a command (Manual Place, a drop) each on its own: the undo
// and redo lines are the edits they apply, and a refused undo is only a comment.
TEST_F(CommandSessionTest, UndoAfterACommandAReplayDoesNotBeginJournalsItsEdits) {
  const std::string l = "layout(\"TOP\",\"DEFAULT\")";
  session_.beginCommand(String("Manual Place"));
  EXPECT_FALSE(session_.undoReplays());
  ASSERT_TRUE(session_.placePrimitiveAt(layout, f1, PfuCoord(Point(3, 4))));
  ASSERT_TRUE(session_.placeInstanceAt(layout, ref, Point(16, 16)));
  const std::size_t start = journalText().size();
  ASSERT_TRUE(session_.undo());
  EXPECT_FALSE(session_.undo());
  ASSERT_TRUE(session_.redo());
  EXPECT_EQ(journalText().substr(start),
            "unplace(" + l + ",instance(\"TOP\",\"U1\"));\n"
            "unplace(" + l + ",primitive(\"TOP\",\"R1\"),primitive(\"TOP\",\"G1\"));\n"
            "// undo();\n"
            "place(" + l + ",primitive(\"TOP\",\"R1\"),3,4);\n"
            "place(" + l + ",instance(\"TOP\",\"U1\"),16,16);\n");
  ASSERT_NE(site(f1), nullptr);
  EXPECT_TRUE(ref->isPlaced());

  // A command whose one line begins it in a replay too: the lines themselves.
  session_.beginCommand(String("Route"));
  session_.markReplayedAsOne();
  const std::size_t marked = journalText().size();
  EXPECT_FALSE(session_.undo());
  EXPECT_EQ(journalText().substr(marked), "undo();\n");
}

TEST_F(CommandSessionTest, TheCommandsPopUpLevelFollowsTheMode) {
  Messenger& m = messenger();
  m.popUpLevel = 3;
  CommandSession fresh;
  EXPECT_EQ(m.popUpLevel, 2);   // once a session exists
  int counter = CommandSession::commandCounter();
  // Interactively every command goes back to 3, also after the level was raised.
  m.popUpLevel = 4;
  session_.beginCommand(String("Place"));
  EXPECT_EQ(m.popUpLevel, 3);
  EXPECT_EQ(CommandSession::commandCounter(), counter + 1);
  // A script file keeps 4 throughout, and the level before it comes back afterwards.
  session_.setScriptMode();
  EXPECT_FALSE(session_.isInteractive());
  EXPECT_EQ(m.popUpLevel, 4);
  session_.beginCommand(String("Place"));
  EXPECT_EQ(m.popUpLevel, 4);
  session_.setInteractiveMode();
  EXPECT_TRUE(session_.isInteractive());
  EXPECT_EQ(m.popUpLevel, 3);
}

TEST_F(CommandSessionTest, SelectionIsJournaledExceptForConnections) {
  const std::string l = "layout(\"TOP\",\"DEFAULT\")";
  EXPECT_TRUE(session_.deselectAll(layout));   // nothing selected
  EXPECT_TRUE(session_.selectPrimitive(layout, f1));
  EXPECT_TRUE(session_.selectPrimitive(layout, f1));   // already: only the journal
  EXPECT_TRUE(session_.selectInstance(layout, ref));
  EXPECT_EQ(layout->countSelected(1), 2);
  EXPECT_TRUE(session_.deselectPrimitive(layout, f1));
  EXPECT_TRUE(session_.selectPrimitive(layout, f2));   // no member primitives: no line
  EXPECT_TRUE(session_.deselectAll(layout));
  EXPECT_EQ(layout->countSelected(1), 0);
  const std::string members = ",primitive(\"TOP\",\"R1\"),primitive(\"TOP\",\"G1\"));\n";
  EXPECT_EQ(journalText(), "deselectall(" + l + ");\n" +
                               "select(" + l + members +
                               "select(" + l + members +
                               "select(" + l + ",instance(\"TOP\",\"U1\"));\n" +
                               "deselect(" + l + members +
                               "deselectall(" + l + ");\n");
}

}  // namespace
}  // namespace tw
