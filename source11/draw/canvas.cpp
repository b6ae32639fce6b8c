/*
 * Records drawing calls and plays them back as a plain listing or an SVG file. Ordinary calls are
 * appended to one record list in call order, which both outputs walk. Lines drawn in XOR mode go
 * instead into a set of segments, where drawing one again removes it, so they appear in neither
 * output. The current point is shared by both modes and moves with each line.
 */
#include "draw/canvas.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "draw/colors.h"
#include "foundation/paths.h"

namespace tw {

Canvas::~Canvas() = default;

std::tuple<int, int, int, int> orderedSegment(int x1, int y1, int x2, int y2) {
  // Points are ordered by x, then by y, so a segment has one form whichever end it is drawn from:
  // (5,2) to (1,9) becomes (1,9,5,2). The XOR set needs this to recognise a line drawn backwards.
  if (std::make_pair(x1, y1) <= std::make_pair(x2, y2)) return {x1, y1, x2, y2};
  return {x2, y2, x1, y1};
}

void RecordingCanvas::moveTo(int x, int y) {
  curX_ = x;
  curY_ = y;
  records_.push_back({CanvasRecord::MOVE, x, y, {}});
}

void RecordingCanvas::lineTo(int x, int y) {
  if (xorMode_) {
    const Segment s = orderedSegment(curX_, curY_, x, y);
    // Erasing succeeds only if the segment was present, so an even number of drawings leaves
    // nothing and an odd number leaves one entry.
    if (!xor_.erase(s)) xor_.insert(s);
  } else {
    records_.push_back({CanvasRecord::LINE, x, y, {}});
    ++lines_;
  }
  curX_ = x;
  curY_ = y;
}

void RecordingCanvas::text(int x, int y, std::string_view text) {
  records_.push_back({CanvasRecord::TEXT, x, y, std::string(text)});
}

void RecordingCanvas::setPen(int role) { records_.push_back({CanvasRecord::PEN, role, 0, {}}); }

void RecordingCanvas::setXorMode(bool on) {
  // Switching the mode leaves the XOR set as it is, so a segment can still be erased after the
  // mode was off in between.
  xorMode_ = on;
  records_.push_back({CanvasRecord::XOR, on ? 1 : 0, 0, {}});
}

void RecordingCanvas::setFontHeight(int pixels) {
  records_.push_back({CanvasRecord::FONT, pixels, 0, {}});
}

void RecordingCanvas::clear() {
  records_.clear();
  xor_.clear();
  curX_ = curY_ = 0;
  xorMode_ = false;
  lines_ = 0;
}

std::string RecordingCanvas::listing() const {
  std::string out;
  char line[64];
  for (const CanvasRecord& r : records_) {
    switch (r.kind) {
      case CanvasRecord::MOVE: std::snprintf(line, sizeof line, "M %d %d\n", r.x, r.y); break;
      case CanvasRecord::LINE: std::snprintf(line, sizeof line, "L %d %d\n", r.x, r.y); break;
      case CanvasRecord::TEXT: std::snprintf(line, sizeof line, "T %d %d ", r.x, r.y); break;
      case CanvasRecord::PEN: std::snprintf(line, sizeof line, "P %d\n", r.x); break;
      case CanvasRecord::XOR: std::snprintf(line, sizeof line, "X %d\n", r.x); break;
      case CanvasRecord::FONT: std::snprintf(line, sizeof line, "F %d\n", r.x); break;
    }
    out += line;
    // Text has no length limit, so it is appended here and not formatted into the 64-byte line,
    // which holds just its prefix.
    if (r.kind == CanvasRecord::TEXT) out += r.text + "\n";
  }
  return out;
}

namespace {

std::string svgColour(int role) {
  // A role outside the table is clamped to the first or last colour instead of reading past it. A
  // table value of 0x00112233 comes out as "#332211".
  std::uint32_t c = colorTable()[static_cast<std::size_t>(std::clamp(role, 0, kColorRoles - 1))];
  char text[16];
  // The table holds 0x00BBGGRR.
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff);
  return text;
}

std::string svgEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      // Each source character is replaced once, so the ampersand of an inserted "&lt;" is not
      // escaped again.
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

bool RecordingCanvas::writeSvg(const String& path, int width, int height) const {
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
                    "\" height=\"" + std::to_string(height) + "\">\n<rect width=\"100%\" " +
                    "height=\"100%\" fill=\"" + svgColour(0) + "\"/>\n";
  // Pen 0 and font size 8 hold until the first PEN or FONT record.
  int pen = 0, font = 8;
  int x = 0, y = 0;
  bool moved = true;   // the next line starts a new subpath at (x, y)
  std::string path_d;
  auto flush = [&] {
    // Gathers all lines of one pen into a single path element. Setting moved afterwards is needed
    // because each new path must begin with an M command.
    if (!path_d.empty())
      out += "<path fill=\"none\" stroke-width=\"1\" stroke=\"" + svgColour(pen) + "\" d=\"" +
             path_d + "\"/>\n";
    path_d.clear();
    moved = true;
  };
  for (const CanvasRecord& r : records_) {
    switch (r.kind) {
      case CanvasRecord::MOVE:
        x = r.x;
        y = r.y;
        // A move writes nothing yet, so moves without a following line leave no trace. A move to
        // (1,2) and lines to (3,4) and (5,6) give "M1 2L3 4L5 6".
        moved = true;
        break;
      case CanvasRecord::LINE:
        if (moved) path_d += "M" + std::to_string(x) + " " + std::to_string(y);
        moved = false;
        x = r.x;
        y = r.y;
        path_d += "L" + std::to_string(x) + " " + std::to_string(y);
        break;
      case CanvasRecord::TEXT:
        out += "<text x=\"" + std::to_string(r.x) + "\" y=\"" + std::to_string(r.y) +
               "\" font-size=\"" + std::to_string(font) + "\" fill=\"" + svgColour(pen) + "\">" +
               svgEscaped(r.text) + "</text>\n";
        break;
      case CanvasRecord::PEN:
        // The waiting lines must go out before the pen changes, or they would take the new colour.
        flush();
        pen = r.x;
        break;
      case CanvasRecord::FONT: font = r.x; break;
      case CanvasRecord::XOR: break;
    }
  }
  // Writes the lines still waiting since the last pen change.
  flush();
  out += "</svg>\n";
  return writeFileAtomically(path, out);
}

}  // namespace tw
