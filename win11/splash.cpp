#include "splash.h"

#include "foundation/msgids.h"
#include "foundation/util.h"
#include "wxserv.h"

namespace {

constexpr int kSplashMilliseconds = 4000;

// The product picture, drawn here rather than shipped as an image file.
wxBitmap splashBitmap() {
  wxBitmap bitmap(420, 240);
  wxMemoryDC dc(bitmap);
  dc.GradientFillLinear(wxRect(0, 0, 420, 240), wxColour(20, 40, 90), wxColour(70, 110, 170),
                        wxSOUTH);
  dc.SetTextForeground(*wxWHITE);
  dc.SetFont(wxFont(wxFontInfo(20).Bold()));
  dc.DrawText(tw::ui::uiText(tw::kMsgMainFrameTitle), 30, 60);
  dc.SetFont(*wxNORMAL_FONT);
  // The version at 30, height - 40, in the default font, over the picture.
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  dc.DrawText(tw::buildVersion(), 30, bitmap.GetHeight() - 40);
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}

}  // namespace

SplashWindow::SplashWindow(const wxBitmap& bitmap, wxWindow* parent)
    : wxSplashScreen(bitmap, wxSPLASH_CENTRE_ON_PARENT | wxSPLASH_TIMEOUT, kSplashMilliseconds,
                     parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                     wxBORDER_SIMPLE | wxFRAME_NO_TASKBAR | wxFRAME_FLOAT_ON_PARENT) {}

SplashWindow::~SplashWindow() {
  if (instance_ == this) instance_ = nullptr;
}

void SplashWindow::showSplashScreen(wxWindow* parent) {
  if (!enabled_ || instance_) return;
  instance_ = new SplashWindow(splashBitmap(), parent);
  instance_->Update();
  // The main window is shown after the splash: without a window manager to keep the splash
  // floating above it, it would lie hidden behind. Once the main window is up, it comes
  // back on top and paints.
  instance_->CallAfter([] {
    if (!instance_) return;
    instance_->Raise();
    instance_->Refresh();
    instance_->Update();
  });
}

void SplashWindow::hide() {
  if (!instance_) return;
  wxWindow* parent = instance_->GetParent();
  instance_->Hide();
  instance_->Destroy();
  instance_ = nullptr;
  if (parent) {
    parent->Refresh();
    parent->Update();
  }
}

void SplashWindow::preTranslateAppMessage(const wxEvent& event) {
  if (!instance_) return;
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_KEY_DOWN || type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN ||
      type == wxEVT_MIDDLE_DOWN) {
    hide();
  }
}
