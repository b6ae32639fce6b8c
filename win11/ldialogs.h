#pragma once
// The small modal choice dialogs: Change Layout, New Layout, Select Part, Print Options and
// Cross Probe Options, each run by one entry function; what they decide is in
// core/ldialogs.

#include <wx/wx.h>

namespace tw {
class InstanceRef;
class String;
namespace ui {
class CrossProbe;
}
}  // namespace tw

// Change Layout for the instance: true with the chosen layout name on OK.
bool runChangeLayoutDialog(wxWindow* parent, tw::InstanceRef* reference, tw::String& chosen);
// New Layout for the instance: its OK makes the layout through the session; true then.
bool runNewLayoutDialog(wxWindow* parent, tw::InstanceRef* reference);
// Select Part: true with the chosen part's name on OK.
bool runSelectPartDialog(wxWindow* parent, tw::String& part);
// Print Options: the area to print (0 design, 1 current window, 2 whole chip; -1 none yet)
// shown and, on OK, the one chosen; Cancel leaves it.
bool runPrintOptionsDialog(wxWindow* parent, int& area, const wxString& printerName);
// Cross Probe Options: the probe's kind changes as a target is clicked, also when the dialog
// is then cancelled; the two paths are stored on OK.
bool runCrossProbeOptionsDialog(wxWindow* parent, tw::ui::CrossProbe& probe);
