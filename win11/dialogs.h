#pragma once
// The layout editor's option dialogs on the toolkit: Place Options, Route Options with its
// Advanced Routing Options, View Options and Set Colors. Each copies its controller's form
// (core/dialogs) to and from its controls; the controllers do the work. Each dialog has one
// entry that runs it modally and answers whether it ended with OK.

#include <wx/wx.h>

#include <string>
#include <vector>

#include "core/dialogs.h"
#include "core/services.h"

namespace tw {
class DrawManager;
class Layout;
class RouteOptions;
}  // namespace tw

// The session's constraints and settings of the layout's placement.
bool runPlaceOptions(wxWindow* parent, tw::Layout& layout);
// The layout's routing options, made on first use.
bool runRouteOptions(wxWindow* parent, tw::Layout& layout);
bool runAdvancedRouting(wxWindow* parent, tw::RouteOptions& options);
// The editor's view-option flags.
bool runViewOptions(wxWindow* parent, tw::DrawManager& editor);
// The program's colour table; on OK it is saved and every editor redrawn. The chooser of
// single colours is the toolkit's unless one is given.
bool runSetColors(wxWindow* parent);
bool runSetColors(wxWindow* parent, tw::ui::ColourPicker& picker);

// A dialog whose OK can be refused: a refused field is reported ("Please enter an integer.")
// and gets the focus, and the dialog stays open.
class FieldCheckingDialog : public wxDialog {
public:
  FieldCheckingDialog(wxWindow* parent, const wxString& title);

protected:
  // The id of the refused field, or 0 to end the dialog with OK.
  virtual int applyForm() = 0;
  // The window's state into the form.
  virtual void readControls() = 0;
  // Standard OK, Cancel and Help buttons, OK first.
  wxSizer* makeButtons(const wxString& helpText, int orientation);

  wxCheckBox* checkBox(wxWindow* parent, int id, const wxString& text);
  wxTextCtrl* numberEdit(wxWindow* parent, int id, int width);

  // A check box or an edit and the form's value it shows.
  struct Binding {
    int id;
    bool* flag;
    std::string* text;
  };
  // Form to window, or window to form.
  void transfer(const std::vector<Binding>& bindings, bool toWindow);

private:
  void onOk(wxCommandEvent& event);
};

class PlaceOptionsDialog : public FieldCheckingDialog {
public:
  PlaceOptionsDialog(wxWindow* parent, tw::ui::PlaceOptionsController& controller);

private:
  int applyForm() override { return controller_.apply(); }
  void readControls() override;
  void showForm();
  std::vector<Binding> bindings();
  void onOverlap(wxCommandEvent& event);
  void onBoxChoice(wxCommandEvent& event);

  tw::ui::PlaceOptionsController& controller_;
  wxChoice* boxChoice_ = nullptr;
};

class RouteOptionsDialog : public FieldCheckingDialog {
public:
  RouteOptionsDialog(wxWindow* parent, tw::ui::RouteOptionsController& controller);

private:
  int applyForm() override { return controller_.apply(); }
  void readControls() override { transfer(bindings(), false); }
  void showForm() { transfer(bindings(), true); }
  std::vector<Binding> bindings();

  tw::ui::RouteOptionsController& controller_;
};

class AdvancedRoutingDialog : public FieldCheckingDialog {
public:
  AdvancedRoutingDialog(wxWindow* parent, tw::ui::RipUpOptionsController& controller);

private:
  int applyForm() override { return controller_.apply(); }
  void readControls() override { transfer(bindings(), false); }
  void showForm() { transfer(bindings(), true); }
  std::vector<Binding> bindings();

  tw::ui::RipUpOptionsController& controller_;
};

class ViewOptionsDialog : public wxDialog {
public:
  ViewOptionsDialog(wxWindow* parent, tw::ui::ViewOptionsController& controller);

private:
  void showBoxes();
  void readBoxes();

  tw::ui::ViewOptionsController& controller_;
};

// One colour's swatch: the role's working colour as a line across the working background.
class ColorSwatchButton : public wxWindow {
public:
  ColorSwatchButton(wxWindow* parent, int id, const tw::ui::ColorWorkingCopy& colors);

private:
  void onPaint(wxPaintEvent& event);

  const tw::ui::ColorWorkingCopy& colors_;
};

class SetColorsDialog : public wxDialog {
public:
  SetColorsDialog(wxWindow* parent, tw::ui::ColorWorkingCopy& colors,
                  tw::ui::ColourPicker& picker);

private:
  void pickColor(int role, const char* title);
  void redrawSwatches();

  tw::ui::ColorWorkingCopy& colors_;
  tw::ui::ColourPicker& picker_;
};
