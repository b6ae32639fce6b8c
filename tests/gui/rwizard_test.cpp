// The Routing Wizard on a placed and routed example under a virtual display: the source
// list, the wizard's steps and edits by real clicks, and its closing after another command.

#include "design/phlay.h"
#include "design/sfu.h"
#include "device/phconn.h"
#include "device/phobject.h"
#include "draw/drawmgr.h"
#include "foundation/ptrlist.h"
#include "guitest.h"
#include "listclick.h"
#include "router/laysinks.h"
#include "rwizard.h"
#include "session/edsess.h"

namespace {

using tw::guitest::clickEntry;
using tw::guitest::clickOn;
using tw::guitest::GuiTest;
using tw::guitest::pngScreenshot;

// The open wizard windows.
std::vector<RoutingWizardDialog*> wizards() {
  std::vector<RoutingWizardDialog*> out;
  for (wxWindow* w : wxTopLevelWindows)
    if (auto* wizard = dynamic_cast<RoutingWizardDialog*>(w); wizard && wizard->IsShown())
      out.push_back(wizard);
  return out;
}

class RoutingWizardGuiTest : public GuiTest {
protected:
  // The counter example imported, placed and routed; a routed connection's source.
  void openRouted() {
    dialogs_.expect("Tip of the Day", wxID_OK);
    ASSERT_TRUE(start(settingsWithPart()));
    ASSERT_TRUE(app_->openDocument(exampleNetlist("counter8")));
    settle();
    layout = tw::desktopSession()->currentLayout();
    ASSERT_NE(layout, nullptr);
    // Some connections fail: no rip-up and reroute.
    dialogs_.expect("Quillon Series Nine", wxID_NO);
    ASSERT_TRUE(tw::desktopSession()->place(layout));
    settle();
    // A routed connection's source that drives a multiplexer (the wizard can step on) and
    // can take a free destination.
    tw::LayoutSinkIterator sinks(layout);
    for (tw::RouteSink* s = sinks.first(); s != nullptr && source == nullptr; s = sinks.next()) {
      tw::PhOutput* out = s->isRouted() ? s->physicalSource() : nullptr;
      if (out == nullptr) continue;
      tw::PhOutput* step = nullptr;
      bool free = false;
      for (tw::PhInput* in : out->destinations()) {
        if (in->driver() == out && in->owner()->isOnMux() && step == nullptr)
          step = in->owner()->outputAt(0);
        free = free || (!in->isDriven() && in->partnerMuxAccepts(out));
      }
      if (step != nullptr && free) {
        source = out;
        next = step;
      }
    }
    ASSERT_NE(source, nullptr);
    editor = std::make_unique<tw::DrawManager>(layout);
  }

  tw::Layout* layout = nullptr;
  tw::PhOutput* source = nullptr;
  // The output of the multiplexer the source drives.
  tw::PhOutput* next = nullptr;
  std::unique_ptr<tw::DrawManager> editor;
  tw::ui::RoutingWizardSlot slot;
};

TEST_F(RoutingWizardGuiTest, OneSourceOpensAtOnceAndTheStepsAndEditsFollowClicks) {
  openRouted();
  tw::PtrList candidates;
  candidates.append(source);
  const int counter = tw::CommandSession::commandCounter();
  ASSERT_TRUE(startManualRouting(app_->mainFrame(), *editor, candidates, slot));
  candidates.clear();
  settle();
  EXPECT_EQ(tw::CommandSession::commandCounter(), counter + 1);
  EXPECT_EQ(tw::desktopSession()->commandName(), "Manual Routing");
  ASSERT_EQ(wizards().size(), 1u);
  RoutingWizardDialog* w = wizards()[0];
  EXPECT_TRUE(slot.isOpen());
  EXPECT_EQ(w->GetTitle(), "Routing Wizard");
  EXPECT_EQ(w->sourceField()->GetValue().utf8_string(), source->describe().str());
  // The driven destination is selected.
  const int driven = w->destinations()->GetSelection();
  ASSERT_GE(driven, 0);
  EXPECT_TRUE(w->destinations()->GetString(driven).EndsWith(" --->"));
  EXPECT_EQ(w->routeButton()->GetLabel(), "Unroute");
  EXPECT_TRUE(w->nextButton()->IsEnabled());
  EXPECT_FALSE(w->backButton()->IsEnabled());
  pngScreenshot(w, "routing-wizard");

  // Next to the driven multiplexer's output, Back to the source.
  clickOn(w->nextButton());
  EXPECT_NE(w->wizard().source(), source);
  EXPECT_TRUE(w->backButton()->IsEnabled());
  clickOn(w->backButton());
  EXPECT_EQ(w->wizard().source(), source);

  // A free destination: connect, then disconnect, each in place.
  int free = -1;
  for (unsigned i = 0; i < w->destinations()->GetCount() && free < 0; ++i)
    if (w->destinations()->GetString(i).EndsWith("        ")) free = static_cast<int>(i);
  ASSERT_GE(free, 0);
  clickEntry(w->destinations(), free);
  EXPECT_EQ(w->destinations()->GetSelection(), free);
  EXPECT_EQ(w->routeButton()->GetLabel(), " Route ");
  EXPECT_FALSE(w->nextButton()->IsEnabled());
  tw::PhInput* input = w->wizard().entries()[static_cast<std::size_t>(free)].input;
  clickOn(w->routeButton());
  EXPECT_EQ(input->driver(), source);
  EXPECT_TRUE(w->destinations()->GetString(free).EndsWith(" --->"));
  EXPECT_EQ(w->destinations()->GetSelection(), free);
  EXPECT_EQ(w->routeButton()->GetLabel(), "Unroute");
  clickOn(w->routeButton());
  EXPECT_FALSE(input->isDriven());
  EXPECT_EQ(w->destinations()->GetString(free).utf8_string(), input->describe().str());
  // Its own edits began no command.
  EXPECT_EQ(tw::CommandSession::commandCounter(), counter + 1);
  EXPECT_FALSE(slot.check(editor.get()));

  // Place (of a unit unplaced since, which begins no command), then the editor activated
  // again: the wizard closes.
  tw::SObject* unit = nullptr;
  tw::TypedListIterator<tw::SFu> units = layout->functionUnitIterator();
  for (tw::SFu* u = units.first(); u != nullptr && unit == nullptr; u = units.next()) {
    tw::PhObject* site = nullptr;
    if (layout->findPlacement(u, site) && static_cast<tw::PhConn*>(site) != source->owner())
      unit = u;
  }
  ASSERT_NE(unit, nullptr);
  ASSERT_TRUE(tw::desktopSession()->unplacePrimitive(layout, unit));
  EXPECT_FALSE(slot.check(editor.get()));
  tw::desktopSession()->setRouteAfterPlace(false);
  ASSERT_TRUE(tw::desktopSession()->place(layout));
  EXPECT_EQ(tw::desktopSession()->commandName(), "Place");
  EXPECT_TRUE(slot.check(editor.get()));
  settle();
  EXPECT_TRUE(wizards().empty());
  EXPECT_FALSE(slot.isOpen());
  EXPECT_TRUE(dialogs_.done());
}

TEST_F(RoutingWizardGuiTest, SeveralSourcesAskFirstAndACancelBeginsNothing) {
  openRouted();
  tw::PhOutput* other = next;
  tw::PtrList candidates;
  candidates.append(source);
  candidates.append(other);

  const int counter = tw::CommandSession::commandCounter();
  dialogs_.expect("Routing Wizard", wxID_CANCEL);
  EXPECT_FALSE(startManualRouting(app_->mainFrame(), *editor, candidates, slot));
  EXPECT_EQ(tw::CommandSession::commandCounter(), counter);
  EXPECT_TRUE(wizards().empty());

  wxPoint asked;
  dialogs_.expect("Routing Wizard", [&](wxDialog* d) {
    auto* chooser = static_cast<RoutingWizardSourceDialog*>(d);
    EXPECT_EQ(chooser->list()->GetCount(), 2u);
    EXPECT_EQ(chooser->list()->GetString(1).utf8_string(), other->describe().str());
    EXPECT_FALSE(d->FindWindow(wxID_OK)->IsEnabled());
    clickEntry(chooser->list(), 1);
    EXPECT_TRUE(d->FindWindow(wxID_OK)->IsEnabled());
    pngScreenshot(d, "routing-wizard-source");
    asked = d->GetScreenPosition();
    clickOn(d->FindWindow(wxID_OK));
  });
  EXPECT_TRUE(startManualRouting(app_->mainFrame(), *editor, candidates, slot));
  candidates.clear();
  settle();
  EXPECT_EQ(tw::CommandSession::commandCounter(), counter + 1);
  ASSERT_EQ(wizards().size(), 1u);
  EXPECT_EQ(wizards()[0]->wizard().source(), other);
  EXPECT_EQ(wizards()[0]->GetScreenPosition(), asked);
  // "&Close" ends it and empties the slot.
  clickOn(wizards()[0]->FindWindow(wxID_OK));
  settle();
  EXPECT_TRUE(wizards().empty());
  EXPECT_FALSE(slot.isOpen());
  EXPECT_TRUE(dialogs_.done());
}

}  // namespace
