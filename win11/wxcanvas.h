#pragma once
// The layout drawing's device context on a toolkit DC. Lines are gathered into one polyline
// per run of connected segments in one pen and stroked at once; a segment wholly outside
// the DC is skipped (All Routing Resources draws the whole die's wires at every zoom).
// GTK3's Cairo has no raster XOR, so lines drawn in XOR mode toggle a set of segments, as
// the recording canvas does, and the set is drawn as plain lines in a last pass, over a
// picture of the drawing or on a bitmap or printer.

#include <wx/dc.h>

#include <map>
#include <vector>

#include "draw/canvas.h"

class WxCanvas : public tw::Canvas {
public:
  // Draws on the DC for the canvas's lifetime; its size is the window that skips lines.
  explicit WxCanvas(wxDC& dc);
  ~WxCanvas() override;

  void moveTo(int x, int y) override;
  void lineTo(int x, int y) override;
  void text(int x, int y, std::string_view text) override;
  void setPen(int role) override;
  void setXorMode(bool on) override;
  void setFontHeight(int pixels) override;

  // Strokes the lines still gathered. The destructor calls it too.
  void flush();
  // The segments the XOR lines leave showing, each with the pen it was last drawn in.
  const std::map<tw::RecordingCanvas::Segment, int>& xorSegments() const { return xor_; }
  // The XOR segments as plain lines on the DC.
  void drawXorSegments();

private:
  void strokeRun();

  wxDC& dc_;
  wxSize size_;
  int role_ = 0;
  bool xorMode_ = false;
  int curX_ = 0, curY_ = 0;
  std::vector<wxPoint> run_;   // the polyline being gathered, in the current pen
  std::map<tw::RecordingCanvas::Segment, int> xor_;
};
