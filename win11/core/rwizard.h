#pragma once
// The Routing Wizard: routing by hand one multiplexer at a time. It starts at a physical
// output of the device (the source), lists the inputs that output can drive (its
// destinations), marks those it drives already, and connects or disconnects the selected
// destination, steps forward through a connected multiplexer to its output or back to the
// output feeding the current one. Each connect and disconnect is a journaled edit of the
// session inside the command "Manual Routing" begun when the wizard opened.
//
// Three pieces without a toolkit: startManualRouting (what the editor does on a double click
// or the "Routing &Wizard..." command), RoutingSourceChooser (the modal list of candidate
// sources) and RoutingWizard (the modeless window's logic), with RoutingWizardSlot, the one
// wizard a design document holds and the rule that closes it.

#include <functional>
#include <string>
#include <vector>

#include "foundation/box.h"

namespace tw {
class DrawManager;
class PhInput;
class PhOutput;
class PtrList;
}  // namespace tw

namespace tw::ui {

// ---- the source list -----------------------------------------------------------------------

// The modal list of candidate sources: one entry per candidate in the given order, with its
// description; "&Next >" is enabled once an entry is chosen.
class RoutingSourceChooser {
public:
  explicit RoutingSourceChooser(std::vector<PhOutput*> candidates);

  const std::vector<PhOutput*>& candidates() const { return candidates_; }
  std::vector<std::string> texts() const;
  // The list's selection changed; -1 is none (the earlier choice stays).
  void selectionChanged(int index);
  bool nextEnabled() const { return choice_ != nullptr; }
  PhOutput* choice() const { return choice_; }

private:
  std::vector<PhOutput*> candidates_;
  PhOutput* choice_ = nullptr;
};

// ---- the wizard -----------------------------------------------------------------------------

// One destination: the text shown and its input.
struct WizardEntry {
  std::string text;
  PhInput* input = nullptr;
};

// What the buttons show.
struct WizardButtons {
  bool back = false;
  bool next = false;
  bool route = false;
  // " Route " (blanks on both sides) for an undriven input, "Unroute" for a driven one; the
  // former with no input.
  std::string routeText = " Route ";
};

class RoutingWizard {
public:
  // The editor's layout is the one worked on. Nothing is shown until showSource.
  RoutingWizard(DrawManager& editor, PhOutput* source);

  DrawManager& editor() const { return editor_; }
  // Whether the editor is still among the open ones (compared by address, never reached
  // through): a wizard whose editor closed must close before it acts.
  bool editorOpen() const;
  PhOutput* source() const { return source_; }
  // The source's description (the "Source:" field).
  const std::string& sourceText() const { return sourceText_; }
  const std::vector<WizardEntry>& entries() const { return entries_; }
  // The selected entry, -1 when none.
  int selection() const { return selection_; }
  const WizardButtons& buttons() const { return buttons_; }

  // Lists the source's destinations: those it drives ("%s --->") and the free ones it can
  // reach as the wire source of a neighbouring multiplexer ("%s" and eight blanks), in the
  // source's destination order; the first driven entry is selected, else entry 0.
  void showSource();
  // The list's selection changed.
  void selectionChanged(int index);
  // Connects or disconnects the selected destination; its entry is replaced in place (the
  // same index, still selected), its text from the input's driver after the edit. Unrouting
  // deselects every connection of the net that drove the input.
  void toggleRoute();
  // A double click: toggleRoute unless the input carries a tag.
  void destinationDoubleClicked();
  // To the output of the selected destination's multiplexer.
  void next();
  // To the output that drives input 0 of the source's multiplexer.
  void back();

private:
  void updateButtons();
  PhInput* selectedInput() const;

  DrawManager& editor_;
  PhOutput* source_;
  std::string sourceText_;
  std::vector<WizardEntry> entries_;
  int selection_ = -1;
  WizardButtons buttons_;
};

// ---- opening it -------------------------------------------------------------------------------

// What starting manual routing asks of the windows.
class ManualRoutingWindows {
public:
  virtual ~ManualRoutingWindows() = default;
  // The modal source list over several candidates: true on "&Next >" with the choice and the
  // dialog's top-left corner on the screen.
  virtual bool chooseSource(RoutingSourceChooser& chooser, Point& position) = 0;
  // Opens the wizard on the source (the document closes any wizard it had): at the position,
  // or centred for (0, 0).
  virtual void openWizard(DrawManager& editor, PhOutput* source, const Point& position) = 0;
};

// The editor's "start manual routing" on the candidate sources (PhOutput pointers): several
// are offered in the source list first, a single one is taken at once; with a choice the
// session begins the command "Manual Routing" and the wizard opens. False, with no command
// begun, for no candidates or a cancelled source list.
bool startManualRouting(DrawManager& editor, const PtrList& candidates,
                        ManualRoutingWindows& windows);

// The one Routing Wizard of a design document. The wizard stays valid while no other
// command begins and its editor stays the active one: each time an editor view is activated
// the document checks it. Its own connects and disconnects begin no command.
class RoutingWizardSlot {
public:
  // Ends the wizard's window (the window calls closed() as it goes).
  using Closer = std::function<void()>;

  RoutingWizardSlot() = default;
  // The document's wizard goes with the document.
  ~RoutingWizardSlot() { close(); }
  RoutingWizardSlot(const RoutingWizardSlot&) = delete;
  RoutingWizardSlot& operator=(const RoutingWizardSlot&) = delete;

  // Closes the wizard it holds, then records the new one with its editor and the session's
  // command counter.
  void opened(DrawManager* editor, Closer close);
  // The window went ("&Close", or destroyed from outside): the slot forgets it.
  void closed();
  // Ends the wizard from outside (the document's close or replacement, the command).
  void close();
  // On activating an editor view: closes the wizard when a command began since it opened or
  // the active editor is another one. True when it closed one.
  bool check(DrawManager* activeEditor);
  bool isOpen() const { return static_cast<bool>(close_); }
  DrawManager* editor() const { return editor_; }

private:
  DrawManager* editor_ = nullptr;
  int counter_ = 0;
  Closer close_;
};

}  // namespace tw::ui
