#pragma once
// The tip-of-the-day dialog over the tips of TipFile.

#include <wx/wx.h>

// Runs the dialog modally.
void showTipOfTheDay(wxWindow* parent);
// At start-up: reads one tip either way (the tips advance by one per start) and shows the
// dialog only when [Tip] "StartUp" asks for it.
void showTipAtStartup(wxWindow* parent);
