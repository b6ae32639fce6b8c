#pragma once
// The Routing Wizard's windows over the toolkit-free controllers of core/rwizard: the modal
// list of candidate sources and the modeless wizard, owned through a design document's
// RoutingWizardSlot.

#include <wx/wx.h>

#include <memory>

#include "core/rwizard.h"

namespace tw {
class DrawManager;
class PhOutput;
class PtrList;
}  // namespace tw

// The modal "Please select a source for Routing Wizard:" list.
class RoutingWizardSourceDialog : public wxDialog {
public:
  static constexpr int kIdList = 219;

  RoutingWizardSourceDialog(wxWindow* parent, tw::ui::RoutingSourceChooser& chooser);

  wxListBox* list() const { return list_; }
  // The dialog's top-left corner on the screen when "&Next >" ended it.
  const wxPoint& position() const { return position_; }

private:
  void next();

  wxListBox* list_;
  wxButton* next_;
  tw::ui::RoutingSourceChooser& chooser_;
  wxPoint position_;
};

// The modeless wizard. It destroys itself when closed and tells its slot.
class RoutingWizardDialog : public wxDialog {
public:
  static constexpr int kIdDestinations = 213;
  static constexpr int kIdSource = 216;
  static constexpr int kIdNext = 217;
  static constexpr int kIdBack = 218;
  static constexpr int kIdRoute = 219;

  // Centred for the position (0, 0), else with its top-left corner there; shows the source.
  RoutingWizardDialog(tw::ui::RoutingWizardSlot& slot, tw::DrawManager& editor,
                      tw::PhOutput* source, const wxPoint& position);
  ~RoutingWizardDialog() override;

  tw::ui::RoutingWizard& wizard() { return wizard_; }
  wxTextCtrl* sourceField() const { return source_; }
  wxListBox* destinations() const { return list_; }
  wxButton* routeButton() const { return route_; }
  wxButton* nextButton() const { return next_; }
  wxButton* backButton() const { return back_; }
  // The slot ends the wizard (it has forgotten it already).
  void closeFromOutside();

private:
  void showSource();
  void showButtons();
  void showSelectedEntry();
  void close();
  // An editor that closed takes its wizard with it, before the wizard acts on it.
  bool closedWithEditor();

  wxTextCtrl* source_;
  wxButton* route_;
  wxButton* next_;
  wxListBox* list_;
  wxButton* back_;
  tw::ui::RoutingWizardSlot* slot_;
  tw::ui::RoutingWizard wizard_;
};

// The toolkit's forms of what starting manual routing asks: the source list over the
// editor's window, the wizard in the document's slot.
class WxManualRoutingWindows : public tw::ui::ManualRoutingWindows {
public:
  WxManualRoutingWindows(wxWindow* parent, tw::ui::RoutingWizardSlot& slot)
      : parent_(parent), slot_(slot) {}
  bool chooseSource(tw::ui::RoutingSourceChooser& chooser, tw::Point& position) override;
  void openWizard(tw::DrawManager& editor, tw::PhOutput* source,
                  const tw::Point& position) override;

private:
  wxWindow* parent_;
  tw::ui::RoutingWizardSlot& slot_;
};

// Opens a wizard in the slot, closing the one it held.
RoutingWizardDialog* openRoutingWizard(tw::ui::RoutingWizardSlot& slot, tw::DrawManager& editor,
                                       tw::PhOutput* source, const tw::Point& position);

// What the editor view's startManualRouting does: the candidates (PhOutput pointers) from a
// double click or the "Routing &Wizard..." command, the editor's window as the source list's
// parent and its document's slot.
bool startManualRouting(wxWindow* view, tw::DrawManager& editor, const tw::PtrList& candidates,
                        tw::ui::RoutingWizardSlot& slot);
