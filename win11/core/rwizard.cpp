/*
 * Manual routing reduces a candidate list to one source output, then walks the device by replacing
 * source_ and rebuilding the destination list around it. showSource has to run first, since the
 * entries and the selection come from it. A change of source, selection or routing goes through
 * updateButtons, which derives the button states afresh from the selected input. The slot at the
 * end knows the window only through a closing function and compares command counters to tell when
 * it has to go.
 */
#include "core/rwizard.h"

#include <algorithm>
#include <utility>

#include "design/phlay.h"
#include "device/phconn.h"
#include "draw/drawmgr.h"
#include "foundation/iterator.h"
#include "foundation/ptrlist.h"
#include "router/laysinks.h"
#include "session/edsess.h"

namespace tw::ui {

// ---- the source list -----------------------------------------------------------------------

RoutingSourceChooser::RoutingSourceChooser(std::vector<PhOutput*> candidates)
    : candidates_(std::move(candidates)) {}

std::vector<std::string> RoutingSourceChooser::texts() const {
  std::vector<std::string> out;
  out.reserve(candidates_.size());
  for (PhOutput* candidate : candidates_) out.push_back(candidate->describe().str());
  return out;
}

void RoutingSourceChooser::selectionChanged(int index) {
  if (index >= 0 && index < static_cast<int>(candidates_.size())) choice_ = candidates_[index];
}

// ---- the wizard -----------------------------------------------------------------------------

namespace {

const char* const kDrivenMark = " --->";
// An undriven destination's text is padded to the width of the mark and then some.
const char* const kFreePad = "        ";

}  // namespace

RoutingWizard::RoutingWizard(DrawManager& editor, PhOutput* source)
    : editor_(editor), source_(source) {}

bool RoutingWizard::editorOpen() const {
  const std::vector<DrawManager*>& open = DrawManager::openEditors();
  return std::find(open.begin(), open.end(), &editor_) != open.end();
}

void RoutingWizard::showSource() {
  sourceText_ = source_->describe().str();
  entries_.clear();
  int first = -1;
  for (PhInput* input : source_->destinations()) {
    // An input driven by some other output is not marked, and has to pass the same wiring test as
    // a free one.
    const bool driven = input->driver() == source_;
    // A free input is listed only when the wiring lets this source take it.
    if (!driven && !input->partnerMuxAccepts(source_)) continue;
    // Read before the push, so the size is the index this entry is about to get: after two free
    // entries, first becomes 2.
    if (driven && first < 0) first = static_cast<int>(entries_.size());
    entries_.push_back({input->describe().str() + (driven ? kDrivenMark : kFreePad), input});
  }
  selection_ = first >= 0 ? first : (entries_.empty() ? -1 : 0);
  updateButtons();
}

void RoutingWizard::selectionChanged(int index) {
  // An index outside the list turns into -1, which lets selectedInput index entries_ with no
  // further test.
  selection_ = index >= 0 && index < static_cast<int>(entries_.size()) ? index : -1;
  updateButtons();
}

PhInput* RoutingWizard::selectedInput() const {
  return selection_ >= 0 ? entries_[static_cast<std::size_t>(selection_)].input : nullptr;
}

namespace {

// The output driving input 0 of the multiplexer that owns the source; null when the source
// is not a multiplexer's or nothing drives that input.
PhOutput* feedingOutput(PhOutput* source) {
  PhConn* owner = source->owner();
  PhInput* first = nullptr;
  // The order of the tests matters: peekInput fills in first, so the null test has to follow it.
  if (!owner->isOnMux() || !owner->peekInput(first, 0) || first == nullptr) return nullptr;
  return first->driver();
}

}  // namespace

void RoutingWizard::updateButtons() {
  PhInput* input = selectedInput();
  buttons_.back = feedingOutput(source_) != nullptr;
  // Next needs this very source to drive the input, whereas the Unroute text needs only some
  // driver. An input driven from elsewhere therefore shows "Unroute" with Next disabled. A tag
  // disables the route button but leaves its text alone.
  buttons_.next = input != nullptr && input->driver() == source_ && input->owner()->isOnMux();
  buttons_.route = input != nullptr && !input->hasTag();
  buttons_.routeText = input != nullptr && input->isDriven() ? "Unroute" : " Route ";
}

void RoutingWizard::toggleRoute() {
  PhInput* input = selectedInput();
  if (input == nullptr) return;
  Layout* layout = editor_.layout();
  CommandSession* session = getEditSession();
  // Kept from before the edit, because isDriven may answer differently afterwards and the entry
  // text below still needs to know which way the toggle went.
  const bool unroute = input->isDriven();
  if (unroute) {
    // The net is looked up while the input is still driven; its connections are deselected before
    // the edit takes this one apart.
    if (Net* net = input->logicalNet()) {
      LayoutSinkIterator sinks(layout);
      for (RouteSink* sink = sinks.first(); sink != nullptr; sink = sinks.next()) {
        if (sink->net() != net) continue;
        layout->deselectSink(sink);
        sink->markPath();
      }
    }
    if (session != nullptr) session->unrouteConnection(layout, source_, input);
  } else if (session != nullptr) {
    session->routeConnection(layout, source_, input);
  }
  // What the input is now, not what was asked: a refused edit keeps its form.
  std::string text = input->describe().str();
  // A refused unroute still finds the source as driver and keeps the mark, a refused route gets
  // the padding, and a completed unroute leaves the bare description until showSource rebuilds the
  // list.
  if (input->driver() == source_)
    text += kDrivenMark;
  else if (!unroute)
    text += kFreePad;
  entries_[static_cast<std::size_t>(selection_)].text = std::move(text);
  updateButtons();
  editor_.redraw();
}

void RoutingWizard::destinationDoubleClicked() {
  PhInput* input = selectedInput();
  if (input != nullptr && !input->hasTag()) toggleRoute();
}

void RoutingWizard::next() {
  PhInput* input = selectedInput();
  if (input == nullptr || !input->owner()->isOnMux()) return;
  source_ = input->owner()->outputAt(0);
  showSource();
}

void RoutingWizard::back() {
  PhOutput* feeding = feedingOutput(source_);
  if (feeding == nullptr) return;
  source_ = feeding;
  showSource();
}

// ---- opening it -------------------------------------------------------------------------------

bool startManualRouting(DrawManager& editor, const PtrList& candidates,
                        ManualRoutingWindows& windows) {
  std::vector<PhOutput*> outputs;
  ListIterator items(candidates);
  for (Thing* item = items.first(); item != nullptr; item = items.next())
    outputs.push_back(static_cast<PhOutput*>(item));
  PhOutput* choice = nullptr;
  // A single candidate leaves this at (0, 0), which openWizard takes as centred.
  Point position(0, 0);
  if (outputs.size() > 1) {
    RoutingSourceChooser chooser(std::move(outputs));
    if (!windows.chooseSource(chooser, position)) return false;
    choice = chooser.choice();
  } else if (outputs.size() == 1) {
    choice = outputs.front();
  }
  // Covers an empty candidate list as well as a source list that was accepted without a choice.
  if (choice == nullptr) return false;
  // Begun before the wizard opens, so that the counter the slot records in opened() already
  // includes this command; in the reverse order the next check() would close the new wizard.
  if (CommandSession* session = getEditSession()) session->beginCommand(String("Manual Routing"));
  windows.openWizard(editor, choice, position);
  return true;
}

void RoutingWizardSlot::opened(DrawManager* editor, Closer close) {
  // The parameter hides the method of the same name, hence the explicit this. The old wizard has
  // to go first, as closing it resets the fields set below.
  this->close();
  editor_ = editor;
  counter_ = CommandSession::commandCounter();
  close_ = std::move(close);
}

void RoutingWizardSlot::closed() {
  close_ = nullptr;
  editor_ = nullptr;
}

void RoutingWizardSlot::close() {
  if (!close_) return;
  // The closer is moved out and the slot emptied before the call, because the window calls
  // closed() as it goes. That nested call then finds an empty slot and does not destroy the
  // function while it runs.
  Closer close = std::move(close_);
  closed();
  close();
}

bool RoutingWizardSlot::check(DrawManager* activeEditor) {
  if (!isOpen()) return false;
  if (counter_ == CommandSession::commandCounter() && activeEditor == editor_) return false;
  close();
  return true;
}

}  // namespace tw::ui
