/*
 * Turns the drawing's moves and lines into DC calls along two paths. Ordinary lines collect in
 * run_, which is stroked before a change of pen, font, mode or position, so colours and paint
 * order hold. XOR lines collect in xor_ and reach the DC only through drawXorSegments, which the
 * destructor does not call.
 */
#include "wxcanvas.h"

#include <wx/font.h>
#include <wx/pen.h>

#include <algorithm>

#include "draw/colors.h"

namespace {

// The table holds 0x00BBGGRR.
wxColour roleColour(int role) {
  // A role outside the table takes the colour at the nearer end. An entry 0x00FF8000 unpacks to
  // red 0, green 128, blue 255.
  const std::uint32_t c =
      tw::colorTable()[static_cast<std::size_t>(std::clamp(role, 0, tw::kColorRoles - 1))];
  return wxColour(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff);
}

void drawSegments(wxDC& dc, const std::map<tw::RecordingCanvas::Segment, int>& segments) {
  for (const auto& [s, role] : segments) {
    const auto [x1, y1, x2, y2] = s;
    dc.SetPen(wxPen(roleColour(role), 1));
    // A line leaves out its last pixel; the end point is drawn so the segment is whole.
    dc.DrawLine(x1, y1, x2, y2);
    dc.DrawPoint(x2, y2);
  }
}

}  // namespace

WxCanvas::WxCanvas(wxDC& dc) : dc_(dc), size_(dc.GetSize()) {
  // Set here because setPen returns early for the role already held, so a first setPen(0) would
  // not reach the DC.
  dc_.SetPen(wxPen(roleColour(role_), 1));
  dc_.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  dc_.SetTextForeground(roleColour(role_));
}

WxCanvas::~WxCanvas() { flush(); }

void WxCanvas::moveTo(int x, int y) {
  strokeRun();
  curX_ = x;
  curY_ = y;
}

void WxCanvas::lineTo(int x, int y) {
  if (xorMode_) {
    const auto s = tw::orderedSegment(curX_, curY_, x, y);
    if (!xor_.erase(s)) xor_.emplace(s, role_);
  } else {
    // Both ends must lie beyond the same edge: (-5,10) to (-1,20) is skipped, while (-10,5) to
    // (5,-10) is kept though it misses the window.
    const bool outside = (curX_ < 0 && x < 0) || (curY_ < 0 && y < 0) ||
                         (curX_ >= size_.x && x >= size_.x) || (curY_ >= size_.y && y >= size_.y);
    if (outside) {
      strokeRun();
    } else {
      if (run_.empty()) run_.emplace_back(curX_, curY_);
      run_.emplace_back(x, y);
    }
  }
  curX_ = x;
  curY_ = y;
}

void WxCanvas::text(int x, int y, std::string_view text) {
  strokeRun();
  dc_.DrawText(wxString::FromUTF8(text.data(), text.size()), x, y);
}

void WxCanvas::setPen(int role) {
  if (role == role_) return;
  strokeRun();
  role_ = role;
  dc_.SetPen(wxPen(roleColour(role_), 1));
  dc_.SetTextForeground(roleColour(role_));
}

void WxCanvas::setXorMode(bool on) {
  strokeRun();
  xorMode_ = on;
}

void WxCanvas::setFontHeight(int pixels) {
  strokeRun();
  wxFont font = dc_.GetFont().IsOk() ? dc_.GetFont() : *wxNORMAL_FONT;
  font.SetPixelSize(wxSize(0, std::max(pixels, 1)));
  dc_.SetFont(font);
}

void WxCanvas::flush() { strokeRun(); }

void WxCanvas::strokeRun() {
  if (run_.size() >= 2) {
    dc_.DrawLines(static_cast<int>(run_.size()), run_.data());
    // The toolkit leaves out the last pixel of a polyline; the drawing's lines include it.
    dc_.DrawPoint(run_.back());
  }
  run_.clear();
}

void WxCanvas::drawXorSegments() {
  strokeRun();
  drawSegments(dc_, xor_);
  // drawSegments leaves its own last pen on the DC, and setPen would not restore an unchanged
  // role.
  dc_.SetPen(wxPen(roleColour(role_), 1));
}
