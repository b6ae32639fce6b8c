// Undo and redo in the journal: after a command that a replay does not run as one command
// (Manual Place, Copy Routing Here, Drag and Drop Place, Unplace), undo and redo are journaled
// as the edits they apply, so the journal still replays the session; after one that it does
// (Unroute), they stay "undo();" and "redo();". Unplace itself is journaled as its edits.

#include <string>
#include <vector>

#include "design/instance.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "design/siob.h"
#include "design/spad.h"
#include "device/dpoint.h"
#include "device/phcoord.h"
#include "device/phobject.h"
#include "draw/drawmgr.h"
#include "draw/drawsel.h"
#include "netlists.h"
#include "recview.h"
#include "replaytest.h"

namespace tw {
namespace {

using test::RecordingView;

// The offsets a test tries a move with, nearest first.
const Point kOffsets[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {2, 0}, {0, 2}, {-2, 0}, {0, -2},
                          {3, 3}, {-3, -3}, {5, 0}, {0, 5}};

PhObject* siteOf(Layout* layout, const SObject* object) {
  PhObject* site = nullptr;
  return layout->findPlacement(object, site) ? site : nullptr;
}

// Selects the first `count` placed function units (journaled, as the editor's clicks are).
void selectUnits(CommandSession& session, Layout* layout, int count) {
  TypedListIterator<SFu> units = layout->functionUnitIterator();
  for (SFu* unit = units.first(); unit != nullptr && count > 0; unit = units.next())
    if (siteOf(layout, unit) != nullptr) {
      session.selectPrimitive(layout, unit);
      --count;
    }
}

// Moves the selection by the first offset the layout takes.
void moveSelection(CommandSession& session, Layout* layout) {
  for (const Point& offset : kOffsets)
    if (session.manualPlace(layout, offset.x, offset.y)) return;
  ADD_FAILURE() << "no offset moves the selection";
}

// The window point over the middle of a cell, for a manager with the origin (0, 0).
Point windowAt(const Point& cell) { return cellToDrawing(cell) + Point(47, 47); }

void moveUnits(CommandSession& session, Layout* layout, bool routeAfterPlace) {
  session.setRouteAfterPlace(routeAfterPlace);
  selectUnits(session, layout, 2);
  moveSelection(session, layout);
}

// An IOB and the pad on its slot move together around the chip's edge.
void moveIobAndPad(CommandSession& session, Layout* layout) {
  TypedListIterator<SIob> iobs = layout->iobIterator();
  for (SIob* iob = iobs.first(); iob != nullptr; iob = iobs.next()) {
    PhObject* site = siteOf(layout, iob);
    if (site == nullptr) continue;
    TypedListIterator<SPad> pads = layout->padIterator();
    for (SPad* pad = pads.first(); pad != nullptr; pad = pads.next()) {
      PhObject* padSite = siteOf(layout, pad);
      if (padSite == nullptr || padSite->constCoord()->side() != site->constCoord()->side() ||
          padSite->constCoord()->position() != site->constCoord()->position())
        continue;
      session.selectPrimitive(layout, iob);
      session.selectPrimitive(layout, pad);
      moveSelection(session, layout);
      return;
    }
  }
  ADD_FAILURE() << "no placed IOB with its pad";
}

void moveInstance(CommandSession& session, Layout* layout) {
  session.place(layout);
  InstanceRef* reference = layout->instanceIterator().first();
  ASSERT_NE(reference, nullptr);
  ASSERT_TRUE(reference->isPlaced());
  session.selectInstance(layout, reference);
  moveSelection(session, layout);
}

// Some selected routing pasted elsewhere: the routing beside each of the first units in turn,
// at whole 16 x 16 blocks away, until a paste meets no routing and no misalignment.
void copyRoutingHere(CommandSession& session, Layout* layout) {
  RecordingView view;
  DrawManager editor(layout, &view);
  editor.setOrigin(Point(0, 0));
  TypedListIterator<SFu> units = layout->functionUnitIterator();
  for (SFu* unit = units.first(); unit != nullptr; unit = units.next()) {
    PhObject* site = siteOf(layout, unit);
    if (site == nullptr) continue;
    const Point at = site->constCoord()->gridPoint();
    deselectRouting(layout, editor);
    editor.selectRoutingInBox(Box(at.x + 1, at.y, at.x + 2, at.y + 1));
    if (!layout->isHighlighted()) continue;
    for (const Point& offset : {Point(64, 64), Point(32, 32), Point(64, 0)}) {
      editor.copyRoutingHere(at + offset);
      if (session.undoRecordCount() > 0) {   // a refused paste (reported) connects nothing
        deselectRouting(layout, editor);
        return;
      }
    }
  }
  ADD_FAILURE() << "no routing pastes";
}

// A unit taken off the layout and dropped from the contents palette onto a free cell.
void dropUnit(CommandSession& session, Layout* layout) {
  SFu* unit = layout->functionUnitIterator().first();
  PhObject* site = siteOf(layout, unit);
  ASSERT_NE(site, nullptr);
  const Point was = site->constCoord()->gridPoint();
  session.unplacePrimitive(layout, unit);
  RecordingView view;
  DrawManager editor(layout, &view);
  editor.setOrigin(Point(0, 0));
  for (const Point& offset : kOffsets) {
    session.beginCommand(String("Drag and Drop Place"));
    editor.dropPrimitive(unit, windowAt(was + offset));
    if (siteOf(layout, unit) != nullptr) return;
  }
  ADD_FAILURE() << "the unit drops nowhere";
}

// Unplace has no script form of its own (a script unplaces single objects): it is journaled
// as the unroute and unplace edits it made, and so are its undo and redo.
void unplaceSelection(CommandSession& session, Layout* layout) {
  selectUnits(session, layout, 1);
  EXPECT_TRUE(session.unplace(layout));
}

// Nothing selected: every connection and every placed item of the layout.
void unplaceAll(CommandSession& session, Layout* layout) { EXPECT_TRUE(session.unplace(layout)); }

// The instances of a placed two-level design go too, their connections first.
void placeThenUnplaceAll(CommandSession& session, Layout* layout) {
  EXPECT_TRUE(session.place(layout));
  unplaceAll(session, layout);
}

// A command whose one line a replay runs as the same command.
void unrouteAll(CommandSession& session, Layout* layout) { EXPECT_TRUE(session.unroute(layout)); }

// A drop after Unroute: a replay holds Unroute's records under the drop's, so a refused undo
// of the drop must not replay as "undo();" (which would route again there).
void unrouteThenDrop(CommandSession& session, Layout* layout) {
  unrouteAll(session, layout);
  dropUnit(session, layout);
}

class UndoReplayTest : public test::ReplayTest {
protected:
  // Undo ('u') and redo ('r') in turn.
  static void undoRedo(CommandSession& session, const std::string& sequence) {
    for (char c : sequence) {
      if (c == 'u') session.undo();
      else session.redo();
    }
  }

  // The session runs the command on a copy of the placed design, then the undo and redo
  // sequence; its journal replays to the same files. `asEdits`: the undo and redo lines are
  // the edits they apply.
  void expectReplays(const char* what, const std::string& placed,
                     void (*command)(CommandSession&, Layout*), const std::string& sequence,
                     bool asEdits, const char* file = "x.des") {
    SCOPED_TRACE(what);
    const std::string first = copyOf(placed, std::string(what) + "-session");
    std::size_t commandEnd = 0;
    bool ran = false;
    const std::string journal = runSession(first, file, [&](CommandSession& session, Layout* layout) {
      command(session, layout);
      commandEnd = journalText().size();
      ASSERT_TRUE(session.canUndo());
      undoRedo(session, sequence);
      EXPECT_EQ(session.undoReplays(), !asEdits);
      ran = true;
    });
    if (!ran) {
      ADD_FAILURE() << journal;
      return;
    }
    const std::string undoLines = journalText().substr(commandEnd);
    // An undo or redo line of its own, uncommented.
    const std::string lines = "\n" + undoLines;
    const bool kept = lines.find("\nundo();\n") != std::string::npos ||
                      lines.find("\nredo();\n") != std::string::npos;
    EXPECT_EQ(kept, !asEdits) << undoLines;
    const std::string replayed = copyOf(placed, std::string(what) + "-replay");
    replayScript(replayed, journal);
    expectSameFiles(first, replayed, what);
  }

  std::string counter8() {
    return placedDesign("counter8", test::fileText(std::string(TW_TEST_SOURCE_DIR) +
                                                   "/data/examples/counter8.edn"));
  }
};

TEST_F(UndoReplayTest, ManualPlaceUndoneAndRedoneReplays) {
  struct Case {
    const char* what;
    bool twoLevel;
    void (*command)(CommandSession&, Layout*);
    const char* sequence;
  } cases[] = {
      {"units-routed-again", false, [](CommandSession& s, Layout* l) { moveUnits(s, l, true); }, "uru"},
      // The second undo is refused: a replay holds records of its own, so no "undo();".
      {"units-left-unrouted", false, [](CommandSession& s, Layout* l) { moveUnits(s, l, false); }, "uu"},
      {"iob-and-pad", false, moveIobAndPad, "ur"},
      {"instance", true, moveInstance, "uru"},
  };
  const std::string flat = counter8();
  // The two-level design is placed in the run itself, from its netlist.
  const std::string twoLevel = netlistOnly("twolevel", test::kTwoLevelNetlist);
  for (const Case& c : cases) {
    if (c.twoLevel) expectReplays(c.what, twoLevel, c.command, c.sequence, true, "x.edn");
    else expectReplays(c.what, flat, c.command, c.sequence, true);
  }
}

TEST_F(UndoReplayTest, EditorCommandsUndoneAndRedoneReplay) {
  struct Case {
    const char* what;
    void (*command)(CommandSession&, Layout*);
    const char* sequence;
    bool asEdits;
    bool twoLevel = false;
  } cases[] = {
      {"copy-routing-here", copyRoutingHere, "uru", true},
      {"drag-and-drop", dropUnit, "uu", true},
      // Unplace on its own, then undone and redone.
      {"unplace", unplaceSelection, "", true},
      {"unplace-undone-redone", unplaceSelection, "ur", true},
      {"unplace-all", unplaceAll, "", true},
      {"unplace-all-undone", unplaceAll, "u", true},
      {"unplace-all-instances", placeThenUnplaceAll, "", true, true},
      {"unroute", unrouteAll, "uru", false},
      {"unroute-then-drop", unrouteThenDrop, "uu", true},
  };
  const std::string placed = counter8();
  const std::string twoLevel = netlistOnly("twolevel", test::kTwoLevelNetlist);
  for (const Case& c : cases) {
    if (c.twoLevel) expectReplays(c.what, twoLevel, c.command, c.sequence, c.asEdits, "x.edn");
    else expectReplays(c.what, placed, c.command, c.sequence, c.asEdits);
  }
}

}  // namespace
}  // namespace tw
