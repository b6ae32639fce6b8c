#pragma once
// The splash window: the product picture with the version, centred over the main window at
// start-up, gone after 4 s or at the first key or mouse press anywhere in the program.

#include <wx/splash.h>
#include <wx/wx.h>

class SplashWindow : public wxSplashScreen {
public:
  static void enable(bool enabled) { enabled_ = enabled; }
  // Shows the splash when enabled and none is shown.
  static void showSplashScreen(wxWindow* parent);
  // A key or mouse press hides the splash; the event goes on either way.
  static void preTranslateAppMessage(const wxEvent& event);
  static SplashWindow* instance() { return instance_; }
  ~SplashWindow() override;

private:
  SplashWindow(const wxBitmap& bitmap, wxWindow* parent);
  static void hide();

  static inline bool enabled_ = true;
  static inline SplashWindow* instance_ = nullptr;
};
