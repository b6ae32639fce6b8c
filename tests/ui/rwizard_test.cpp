// The Routing Wizard on a small layout routed by hand, with an editor on the recording
// canvas: the destination list, the buttons, connecting and disconnecting, Next and Back,
// starting it from a list of candidate sources and the rule that closes it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../router/routertest.h"
#include "core/rwizard.h"
#include "draw/canvas.h"
#include "draw/drawmgr.h"
#include "foundation/ptrlist.h"
#include "recview.h"

namespace tw::ui {
namespace {

using test::RecordingView;

class RoutingWizardTest : public test::RoutedLayoutTest {
protected:
  void SetUp() override {
    RoutedLayoutTest::SetUp();
    // Two units made after the layout, so counted unplaced by hand, then placed.
    a = unitOf(top_);
    b = unitOf(top_);
    layout_->adjustUnplaced(2);
    EXPECT_TRUE(layout_->placeObject(a, PfuCoord(Point(2, 2)), false));
    EXPECT_TRUE(layout_->placeObject(b, PfuCoord(Point(2, 4)), false));
    Net* n = netFrom(top_, "N", a);
    n->addSinkPin(b, SFu::X1);
    a->setOutputNet(0, n);
    b->setInputNet(SFu::X1, n);
    sink = collect(layout_)[0];
    source = sink->physicalSource();
    EXPECT_TRUE(session_.route(layout_));
    EXPECT_TRUE(sink->isRouted());
    // The multiplexer the route leaves A's output by.
    for (PhInput* in : source->destinations())
      if (up == nullptr && in->driver() == source && in->owner()->isOnMux()) up = in->owner();
    EXPECT_NE(up, nullptr);
    dm = std::make_unique<DrawManager>(layout_, &view);
    dm->fitLayout(Point(952, 952));
    dm->setViewBox(Box(0, 0, 7, 7));
    dm->setCanvas(&canvas);
  }

  // The index of the input's entry, -1 when not listed.
  static int indexOf(const RoutingWizard& w, const PhInput* input) {
    for (std::size_t i = 0; i < w.entries().size(); ++i)
      if (w.entries()[i].input == input) return static_cast<int>(i);
    return -1;
  }
  // The first listed destination that nothing drives.
  static int firstFree(const RoutingWizard& w) {
    for (std::size_t i = 0; i < w.entries().size(); ++i)
      if (!w.entries()[i].input->isDriven()) return static_cast<int>(i);
    return -1;
  }
  static std::string text(const PhInput* input) { return input->describe().str(); }

  SFu* a = nullptr;
  SFu* b = nullptr;
  RouteSink* sink = nullptr;
  PhOutput* source = nullptr;
  PhConn* up = nullptr;
  RecordingView view;
  RecordingCanvas canvas;
  std::unique_ptr<DrawManager> dm;
};

TEST_F(RoutingWizardTest, ListsDrivenAndReachableDestinationsWithTheDrivenOneSelected) {
  RoutingWizard w(*dm, source);
  w.showSource();
  EXPECT_EQ(w.sourceText(), source->describe().str());
  ASSERT_GT(w.entries().size(), 2u);
  // Every entry in the source's destination order: driven ones marked, free ones padded.
  int listed = 0;
  for (PhInput* in : source->destinations()) {
    const int i = indexOf(w, in);
    if (i < 0) continue;
    EXPECT_EQ(i, listed++);
    const std::string& shown = w.entries()[static_cast<std::size_t>(i)].text;
    EXPECT_EQ(shown, text(in) + (in->driver() == source ? " --->" : "        ")) << shown;
  }
  const int driven = indexOf(w, up->inputAt(0));
  ASSERT_GE(driven, 0);
  EXPECT_EQ(w.selection(), driven);
  EXPECT_EQ(w.buttons().routeText, "Unroute");
  EXPECT_TRUE(w.buttons().route);
  EXPECT_TRUE(w.buttons().next);
  EXPECT_FALSE(w.buttons().back);   // a function unit's output

  // With nothing driven the first entry is selected; an input another output drives is
  // not listed.
  up->inputAt(0)->detachDriver();
  w.showSource();
  EXPECT_EQ(w.selection(), 0);
  EXPECT_EQ(w.buttons().routeText, " Route ");
  EXPECT_FALSE(w.buttons().next);
  const std::size_t before = w.entries().size();
  PhInput* taken = w.entries()[1].input;
  taken->attachDriver(layout_->placedObjectOf(b)->outputAt(0));
  w.showSource();
  EXPECT_EQ(w.entries().size(), before - 1);
  EXPECT_EQ(indexOf(w, taken), -1);
}

TEST_F(RoutingWizardTest, TaggedDestinationsGreyTheButtonAndIgnoreADoubleClick) {
  RoutingWizard w(*dm, source);
  w.showSource();
  const int free = firstFree(w);
  ASSERT_GE(free, 0);
  PhInput* fixed = w.entries()[static_cast<std::size_t>(free)].input;
  const struct {
    bool driven;
    const char* routeText;
  } cases[] = {{true, "Unroute"}, {false, " Route "}};
  for (const auto& c : cases) {
    fixed->attach(7, source);   // a fixed attachment carries a tag
    if (!c.driven) fixed->detachDriver();   // the tag stays
    w.showSource();
    w.selectionChanged(indexOf(w, fixed));
    EXPECT_EQ(w.buttons().routeText, c.routeText);
    EXPECT_FALSE(w.buttons().route);
    const std::string shown = w.entries()[static_cast<std::size_t>(w.selection())].text;
    w.destinationDoubleClicked();
    EXPECT_EQ(fixed->isDriven(), c.driven);
    EXPECT_EQ(w.entries()[static_cast<std::size_t>(w.selection())].text, shown);
    fixed->detach();
  }
  // No selection: the button is off.
  w.selectionChanged(-1);
  EXPECT_FALSE(w.buttons().route);
  EXPECT_FALSE(w.buttons().next);
}

TEST_F(RoutingWizardTest, RoutingAndUnroutingReplaceTheEntryInPlace) {
  RoutingWizard w(*dm, source);
  w.showSource();
  const int free = firstFree(w);
  PhInput* input = w.entries()[static_cast<std::size_t>(free)].input;
  w.selectionChanged(free);
  const std::size_t count = w.entries().size();
  const int drawnBefore = view.layoutDrawings + static_cast<int>(canvas.records().size());
  w.toggleRoute();
  EXPECT_EQ(input->driver(), source);
  EXPECT_EQ(w.entries().size(), count);
  EXPECT_EQ(w.selection(), free);
  EXPECT_EQ(w.entries()[static_cast<std::size_t>(free)].text, text(input) + " --->");
  EXPECT_EQ(w.buttons().routeText, "Unroute");
  EXPECT_GT(view.layoutDrawings + static_cast<int>(canvas.records().size()), drawnBefore);
  EXPECT_NE(journalText().find("route("), std::string::npos);

  // Unrouting: the description alone, the input free again.
  w.toggleRoute();
  EXPECT_FALSE(input->isDriven());
  EXPECT_EQ(w.entries()[static_cast<std::size_t>(free)].text, text(input));
  EXPECT_EQ(w.buttons().routeText, " Route ");
  EXPECT_NE(journalText().find("unroute("), std::string::npos);
}

TEST_F(RoutingWizardTest, UnroutingDeselectsTheConnectionsOfItsNet) {
  layout_->selectSink(sink);
  sink->markPath();
  ASSERT_TRUE(up->inputAt(0)->isSelected());
  RoutingWizard w(*dm, source);
  w.showSource();
  ASSERT_EQ(w.selection(), indexOf(w, up->inputAt(0)));
  w.toggleRoute();
  EXPECT_FALSE(sink->isSelected());
  EXPECT_FALSE(up->inputAt(0)->isSelected());
  EXPECT_FALSE(up->inputAt(0)->isDriven());
  EXPECT_EQ(w.entries()[static_cast<std::size_t>(w.selection())].text, text(up->inputAt(0)));
}

// A disconnect the session refuses (a fixed input) keeps showing the input as driven.
TEST_F(RoutingWizardTest, ARefusedEditShowsWhatTheInputIsAfterIt) {
  PhInput* in = up->inputAt(0);
  in->detach();
  in->attach(3, source);
  RoutingWizard w(*dm, source);
  w.showSource();
  w.selectionChanged(indexOf(w, in));
  w.toggleRoute();
  EXPECT_EQ(in->driver(), source);
  EXPECT_EQ(w.entries()[static_cast<std::size_t>(w.selection())].text, text(in) + " --->");
  EXPECT_EQ(w.buttons().routeText, "Unroute");
}

TEST_F(RoutingWizardTest, NextFollowsADrivenMultiplexerAndBackReturns) {
  RoutingWizard w(*dm, source);
  w.showSource();
  w.next();
  EXPECT_EQ(w.source(), up->outputAt(0));
  EXPECT_EQ(w.sourceText(), up->outputAt(0)->describe().str());
  EXPECT_TRUE(w.buttons().back);   // the multiplexer's input 0 is driven
  w.back();
  EXPECT_EQ(w.source(), source);
  EXPECT_FALSE(w.buttons().back);
  // Back at a multiplexer whose input 0 is free stays put.
  up->inputAt(0)->detachDriver();
  RoutingWizard at(*dm, up->outputAt(0));
  at.showSource();
  EXPECT_FALSE(at.buttons().back);
  at.back();
  EXPECT_EQ(at.source(), up->outputAt(0));
}

TEST_F(RoutingWizardTest, AWizardKnowsWhenItsEditorClosed) {
  auto other = std::make_unique<DrawManager>(layout_, &view);
  RoutingWizard w(*other, source);
  EXPECT_TRUE(w.editorOpen());
  other.reset();
  EXPECT_FALSE(w.editorOpen());
}

TEST(RoutingSourceChooserTest, NextWaitsForAChoice) {
  RoutingSourceChooser chooser({});
  EXPECT_FALSE(chooser.nextEnabled());
  chooser.selectionChanged(-1);
  EXPECT_EQ(chooser.choice(), nullptr);
}

struct FakeWindows : ManualRoutingWindows {
  bool chooseSource(RoutingSourceChooser& chooser, Point& position) override {
    ++asked;
    texts = chooser.texts();
    if (pick < 0) return false;
    chooser.selectionChanged(pick);
    position = at;
    return true;
  }
  void openWizard(DrawManager&, PhOutput* source, const Point& position) override {
    opened = source;
    openedAt = position;
  }
  int pick = -1;
  Point at{40, 30};
  int asked = 0;
  std::vector<std::string> texts;
  PhOutput* opened = nullptr;
  Point openedAt{-1, -1};
};

TEST_F(RoutingWizardTest, StartingAsksOnlyAmongSeveralAndACancelBeginsNothing) {
  PhOutput* other = up->outputAt(0);
  const struct {
    std::vector<PhOutput*> candidates;
    int pick;
    bool started;
    int asked;
    PhOutput* opened;
    Point at;
  } cases[] = {
      {{}, -1, false, 0, nullptr, Point(-1, -1)},
      {{source}, -1, true, 0, source, Point(0, 0)},   // at once, centred
      {{source, other}, -1, false, 1, nullptr, Point(-1, -1)},
      {{source, other}, 1, true, 1, other, Point(40, 30)},
  };
  for (const auto& c : cases) {
    PtrList list;
    for (PhOutput* o : c.candidates) list.append(o);
    FakeWindows windows;
    windows.pick = c.pick;
    const int counter = CommandSession::commandCounter();
    EXPECT_EQ(startManualRouting(*dm, list, windows), c.started);
    EXPECT_EQ(windows.asked, c.asked);
    EXPECT_EQ(windows.opened, c.opened);
    EXPECT_EQ(windows.openedAt.x, c.at.x);
    EXPECT_EQ(windows.openedAt.y, c.at.y);
    EXPECT_EQ(CommandSession::commandCounter(), counter + (c.started ? 1 : 0));
    if (c.started) {
      EXPECT_EQ(session_.commandName(), "Manual Routing");
    }
    if (c.asked > 0) {
      EXPECT_EQ(windows.texts,
                (std::vector<std::string>{source->describe().str(), other->describe().str()}));
    }
    list.clear();
  }
}

TEST_F(RoutingWizardTest, TheSlotClosesTheWizardAfterACommandOrForAnotherEditor) {
  RecordingView otherView;
  DrawManager other(layout_, &otherView);
  int closes = 0;
  RoutingWizardSlot slot;
  const auto open = [&] { slot.opened(dm.get(), [&] { ++closes; }); };
  open();
  // The wizard's own edits begin no command.
  RoutingWizard w(*dm, source);
  w.showSource();
  w.toggleRoute();
  EXPECT_FALSE(slot.check(dm.get()));
  EXPECT_TRUE(slot.isOpen());
  // Another editor activated.
  EXPECT_TRUE(slot.check(&other));
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(slot.isOpen());
  EXPECT_FALSE(slot.check(&other));
  // Place (of a unit unplaced since, which begins no command), then the editor activated
  // again.
  open();
  EXPECT_TRUE(session_.unplacePrimitive(layout_, b));
  EXPECT_FALSE(slot.check(dm.get()));
  session_.place(layout_);
  EXPECT_EQ(session_.commandName(), "Place");
  EXPECT_TRUE(slot.check(dm.get()));
  EXPECT_EQ(closes, 2);
  // Opening another closes the first; a window that went is forgotten.
  open();
  open();
  EXPECT_EQ(closes, 3);
  slot.closed();
  slot.close();
  EXPECT_EQ(closes, 3);
}

}  // namespace
}  // namespace tw::ui
