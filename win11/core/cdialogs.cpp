/*
 * Works out what the constraint dialogs and the netlist import dialog show, and carries their
 * commands out on the open design through the edit session. The Constraint Manager part gathers
 * layouts, then the chosen layout's constraints, and refills that list after each deletion because
 * its entries hold plain pointers into the design. The generation part asks the session which
 * kinds are possible before its apply uses the answer. The import part writes each choice into the
 * netlist's entries and derives its buttons from them. In each of the three, the opening call
 * (open or load) sets the state that the later events build on.
 */
#include "core/cdialogs.h"
#include "core/listord.h"

#include <algorithm>
#include <cctype>

#include "design/block.h"
#include "design/constrnt.h"
#include "design/design.h"
#include "design/phlay.h"
#include "files/toplay.h"
#include "foundation/msgids.h"
#include "foundation/ptrlist.h"
#include "foundation/util.h"
#include "session/edsess.h"

namespace tw::ui {

namespace {

// Every layout block of the open design, in the design's order; none without a design.
std::vector<LayoutBlock*> designBlocks(CommandSession* session) {
  std::vector<LayoutBlock*> out;
  if (session == nullptr || session->design() == nullptr) return out;
  TypedListIterator<Block> blocks = session->design()->blockIterator();
  for (Block* block = blocks.first(); block != nullptr; block = blocks.next())
    if (auto* layoutBlock = dynamic_cast<LayoutBlock*>(block)) out.push_back(layoutBlock);
  return out;
}

}  // namespace

// ---- Constraint Manager ------------------------------------------------------------------

ConstraintManagerController::ConstraintManagerController(Layout* first) : first_(first) {}

void ConstraintManagerController::open() {
  layouts_.clear();
  for (LayoutBlock* block : designBlocks(getEditSession())) {
    // Called before the iterator is made, so that a layout created here is already among those
    // listed.
    block->defaultLayout();
    TypedListIterator<Layout> it = block->layoutIterator();
    for (Layout* layout = it.first(); layout != nullptr; layout = it.next())
      layouts_.push_back({layout->describe().str(), layout});
  }
  // The sort is stable, so layouts with equal texts stay in the design's order.
  std::stable_sort(layouts_.begin(), layouts_.end(),
                   [](const LayoutEntry& a, const LayoutEntry& b) {
                     return listTextLess(a.text, b.text);
                   });
  // The first layout is looked up only after the sort, because chosen_ is an index into the sorted
  // list. If it isn't there, chosen_ stays -1 and layout() gives null.
  chosen_ = -1;
  for (std::size_t i = 0; i < layouts_.size(); ++i)
    if (layouts_[i].layout == first_) chosen_ = static_cast<int>(i);
  fillConstraints();
}

void ConstraintManagerController::chooseLayout(int index) {
  // An index outside the list counts as no choice: with three layouts, 2 is kept while 3 and -1
  // both become -1. That is why layout() need only test for a negative index.
  chosen_ = index >= 0 && index < static_cast<int>(layouts_.size()) ? index : -1;
  fillConstraints();
}

Layout* ConstraintManagerController::layout() const {
  return chosen_ >= 0 ? layouts_[static_cast<std::size_t>(chosen_)].layout : nullptr;
}

void ConstraintManagerController::fillConstraints() {
  bool editorMade = false;
  if (Layout* shown = layout()) {
    PtrList list;
    getEditSession()->collectConstraints(shown, list);
    constraints_.clear();
    TypedListIterator<Constraint> it(list);
    for (Constraint* c = it.first(); c != nullptr; c = it.next()) {
      std::string text = c->describe().str();
      // The prefix goes on before the sort, so it takes part in the ordering of the list.
      if (c->isFromWorkbench()) {
        editorMade = true;
        text = "Editor: " + text;
      }
      constraints_.push_back({text, c});
    }
    std::stable_sort(constraints_.begin(), constraints_.end(),
                     [](const ConstraintEntry& a, const ConstraintEntry& b) {
                       return listTextLess(a.text, b.text);
                     });
    heading_ = shown->countSelected(2) + shown->countSelected(1) > 0
                   ? "Constraints for selected items on Layout:"
                   : "All Constraints on Layout:";
  }
  // Stays false when no layout is chosen or when the layout shown has no constraint from the
  // editor.
  exportEnabled_ = editorMade;
  updateButtons();
}

void ConstraintManagerController::setSelection(const std::vector<int>& indexes) {
  // The old selection is dropped first, so the indexes replace it instead of adding to it. Indexes
  // out of range are ignored: with three entries, {0, 5} selects just the first.
  for (ConstraintEntry& entry : constraints_) entry.selected = false;
  for (int i : indexes)
    if (i >= 0 && i < static_cast<int>(constraints_.size()))
      constraints_[static_cast<std::size_t>(i)].selected = true;
  updateButtons();
}

void ConstraintManagerController::updateButtons() {
  deleteEnabled_ = std::any_of(constraints_.begin(), constraints_.end(),
                               [](const ConstraintEntry& e) { return e.selected; });
  generateEnabled_ = layout() != nullptr;
}

void ConstraintManagerController::deleteSelected() {
  Layout* shown = layout();
  CommandSession* session = getEditSession();
  if (shown != nullptr && session != nullptr) {
    // The removals leave constraints_ itself alone, so the loop can walk it; its pointers are
    // renewed by the refill at the end.
    for (const ConstraintEntry& entry : constraints_) {
      if (!entry.selected) continue;
      Constraint* c = entry.constraint;
      // Read before the removal, so the question and the failure report share one text and the
      // constraint need not be asked again.
      const String description = c->describe();
      if (!c->isFromWorkbench()) {
        const int answer = askUser(kMsgRemoveNonEditorConstraint, description);
        // 2 is Cancel and ends the loop, though constraints removed earlier in it stay removed; 1
        // is No and skips this one. Any other answer goes on to the removal.
        if (answer == 2) break;
        if (answer == 1) continue;
      }
      if (!session->removeConstraint(shown, c)) {
        reportMessage(Severity::Error, MessageModule::Constraints, description,
                      kMsgInternalError, "Failed to delete constraint.");
      }
    }
  }
  // Runs after a Cancel or a refusal too, so the list shows what the layout really holds and keeps
  // no pointer to a removed constraint.
  fillConstraints();
}

bool ConstraintManagerController::exportSummary(const std::string& path) {
  CommandSession* session = getEditSession();
  return session != nullptr && session->reportEditorConstraints(String(path.c_str()));
}

// ---- Generate Editor Constraints ---------------------------------------------------------

GenerateConstraintsController::GenerateConstraintsController(Layout* layout) : layout_(layout) {}

void GenerateConstraintsController::load() {
  // The layout must not be null. In a Windows button text, "&" makes the character after it the
  // keyboard mnemonic.
  thisLayoutText_ = "&" + layout_->describe().str();
  thisLayout_ = true;
  for (bool& on : checked_) on = true;
  // The session takes the kinds as box, RLOC, route, which is not the order of the enum, so each
  // flag is picked by its name.
  getEditSession()->constraintKindsToGenerate(layout_, enabled_[kBbox], enabled_[kRloc],
                                              enabled_[kRoute]);
}

void GenerateConstraintsController::apply() {
  // A kind needs both flags. load() checks all three, so a kind the session disabled is still
  // checked but must not be generated.
  auto chosen = [this](Kind kind) { return enabled_[kind] && checked_[kind]; };
  const bool bbox = chosen(kBbox), rloc = chosen(kRloc), route = chosen(kRoute);
  CommandSession* session = getEditSession();
  session->beginWaitCursor();
  if (thisLayout_) {
    // The last argument is true just for the single layout, where a selection may narrow the work;
    // the loop over the design passes false to take all items.
    session->generateConstraints(layout_, bbox, rloc, route, true);
  } else {
    for (LayoutBlock* block : designBlocks(session)) {
      TypedListIterator<Layout> it = block->layoutIterator();
      for (Layout* layout = it.first(); layout != nullptr; layout = it.next())
        session->generateConstraints(layout, bbox, rloc, route, false);
    }
  }
  session->endWaitCursor();
}

// ---- EDIF import choices -----------------------------------------------------------------

ImportChoicesController::ImportChoicesController(PtrList& entries) {
  // Keeps pointers and not copies, so the entries must outlive the controller, and the states
  // chosen here are set on the caller's own entries.
  TypedListIterator<DesignEntry> it(entries);
  for (DesignEntry* entry = it.first(); entry != nullptr; entry = it.next())
    entries_.push_back(entry);
}

void ImportChoicesController::load() {
  result_ = 0;
  // The first entry is remembered although all blocks are chosen at first; it comes into effect
  // when applyToSelected() turns allBlocks_ off.
  selected_ = entries_.empty() ? -1 : 0;
  action_ = 0;
  allBlocks_ = true;
  updateControls();
  label_ = kMsgNewBlocksFromNetlist;
}

DesignEntry* ImportChoicesController::selectedEntry() const {
  // Null covers both the all-blocks mode and a missing selection, and choose() then acts on every
  // entry.
  if (allBlocks_ || selected_ < 0 || selected_ >= static_cast<int>(entries_.size())) return nullptr;
  return entries_[static_cast<std::size_t>(selected_)];
}

void ImportChoicesController::updateControls() {
  // For all blocks the kind is taken as 2, which leaves all three actions enabled, and the checked
  // button comes from action_.
  int kind = 2;
  int state = action_;
  listEnabled_ = !allBlocks_;
  if (!allBlocks_) {
    // No entry selected: the buttons stay as they are.
    const DesignEntry* entry = selectedEntry();
    if (entry == nullptr) return;
    kind = entry->kind();
    state = entry->state();
  }
  if (state < 0 || state > 2 || kind < 0 || kind > 2) TW_FATAL();
  // Exactly one button ends up checked. Kind 0 enables state 0 alone, kind 1 enables 0 and 2, and
  // kind 2 enables 0, 1 and 2.
  for (int s = 0; s < 3; ++s) {
    checked_[s] = s == state;
    // Kind 0 can only be overwritten; kind 1 has no editor constraints to keep.
    enabled_[s] = s == 0 || (s == 2 && kind >= 1) || kind == 2;
  }
}

void ImportChoicesController::applyToAll() {
  label_ = kMsgActionAppliesToAllBlocks;
  allBlocks_ = true;
  updateControls();
}

void ImportChoicesController::applyToSelected() {
  label_ = kMsgActionAppliesToSelectedBlock;
  allBlocks_ = false;
  updateControls();
}

void ImportChoicesController::selectionChanged(int index) {
  selected_ = index >= 0 && index < static_cast<int>(entries_.size()) ? index : -1;
  updateControls();
  label_ = kMsgActionAppliesToSelectedBlock;
}

void ImportChoicesController::choose(int state) {
  static constexpr int kForOne[3] = {kMsgNewBlockFromNetlist, kMsgKeepConstraintsSelected,
                                     kMsgKeepLayoutsSelected};
  static constexpr int kForAll[3] = {kMsgNewBlocksFromNetlist, kMsgKeepConstraintsAll,
                                     kMsgKeepLayoutsAll};
  if (state < 0 || state > 2) TW_FATAL();
  if (DesignEntry* entry = selectedEntry()) {
    entry->setState(state);
    label_ = kForOne[state];
  } else {
    action_ = state;
    label_ = kForAll[state];
    for (DesignEntry* entry : entries_) entry->setState(state);
  }
  // Comes after the states are set: for a single entry the checked button is read back from the
  // entry, so it shows the state the entry really has.
  updateControls();
}

}  // namespace tw::ui
