#pragma once
// The device context of the layout drawing: move, line, text, pen role, XOR mode and font
// height, in device pixels with y downward (the drawing turns y over before it gets here).
// The layout editor's backend draws on the toolkit's window; the recording backend keeps
// the calls for the tests and the benchmark and writes them out as SVG for eyes.

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "foundation/tstring.h"

namespace tw {

class Canvas {
public:
  virtual ~Canvas();
  virtual void moveTo(int x, int y) = 0;
  // A line from the current position, which then moves to (x, y).
  virtual void lineTo(int x, int y) = 0;
  // The text with its reference corner at (x, y); the current position does not move.
  virtual void text(int x, int y, std::string_view text) = 0;
  // The pen of a colour role (0 to 16) for the lines and the text that follow.
  virtual void setPen(int role) = 0;
  // On: lines toggle what is under them, so drawing the same lines twice leaves the
  // picture as it was (drag feedback). Off: lines paint again.
  virtual void setXorMode(bool on) = 0;
  virtual void setFontHeight(int pixels) = 0;
};

// A segment with its ends ordered, so a segment and its reverse are one (the XOR sets).
std::tuple<int, int, int, int> orderedSegment(int x1, int y1, int x2, int y2);

// One call kept by the recording canvas. Equal recordings mean equal drawings.
struct CanvasRecord {
  enum Kind : std::uint8_t { MOVE, LINE, TEXT, PEN, XOR, FONT };
  Kind kind;
  int x = 0;       // MOVE, LINE, TEXT: the point; PEN: the role; XOR: 0 or 1; FONT: height
  int y = 0;
  std::string text;   // TEXT only

  bool operator==(const CanvasRecord& o) const = default;
};

// Keeps every call in order. Lines drawn in XOR mode are not recorded: each toggles its
// segment in the XOR set, which is what a raster XOR would leave on the screen.
class RecordingCanvas : public Canvas {
public:
  void moveTo(int x, int y) override;
  void lineTo(int x, int y) override;
  void text(int x, int y, std::string_view text) override;
  void setPen(int role) override;
  void setXorMode(bool on) override;
  void setFontHeight(int pixels) override;

  const std::vector<CanvasRecord>& records() const { return records_; }
  void clear();
  // The segments left showing by the XOR lines, each as (x1, y1, x2, y2) with its ends
  // ordered so a segment and its reverse are one.
  using Segment = std::tuple<int, int, int, int>;
  const std::set<Segment>& xorSegments() const { return xor_; }
  bool xorMode() const { return xorMode_; }
  int lineCount() const { return lines_; }

  // The recordings one per line ("M x y", "L x y", "T x y text", "P role", "X on",
  // "F height"), for golden lists.
  std::string listing() const;
  // An SVG picture of the recording on the background colour, pens in the colour table's
  // colours; written atomically. False when the file cannot be written.
  bool writeSvg(const String& path, int width, int height) const;

private:
  std::vector<CanvasRecord> records_;
  std::set<Segment> xor_;
  int curX_ = 0, curY_ = 0;
  bool xorMode_ = false;
  int lines_ = 0;
};

}  // namespace tw
