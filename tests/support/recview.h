#pragma once
// A DrawView that records what its DrawManager asks of the window, and a schematic probe that
// records the names it is given: for tests of the editor logic and of the drawing, which then
// run without a window system.

#include <string>
#include <vector>

#include "draw/drawmgr.h"
#include "foundation/tstring.h"
#include "session/edhooks.h"

namespace tw::test {

class RecordingView : public DrawView {
public:
  void setFontHeight(int height) override { fontHeights.push_back(height); }
  void selectColor(int role) override { colors.push_back(role); }
  void paintBackground() override { ++backgrounds; }
  bool openDrawingContext() override {
    if (!canOpen) return false;
    ++opened;
    return true;
  }
  void releaseDrawingContext() override { ++released; }
  void setScrollPositions(int horizontal, int vertical) override {
    scrollH = horizontal;
    scrollV = vertical;
  }
  void invalidate() override { ++invalidated; }
  bool isIconic() const override { return iconic; }
  void showStatus(const String& text) override { statuses.push_back(text.str()); }
  void drawLayoutNow() override { ++layoutDrawings; }

  // What the window answers.
  bool canOpen = true;
  bool iconic = false;
  // What was asked.
  std::vector<int> fontHeights;
  std::vector<int> colors;
  std::vector<std::string> statuses;
  int backgrounds = 0;
  int opened = 0;
  int released = 0;
  int invalidated = 0;
  int layoutDrawings = 0;
  int scrollH = -1;
  int scrollV = -1;
};

// The names the schematic editor is given by cross-probing ("" clears it).
struct RecordingProbe : SchematicProbe {
  void probeName(const String& name) override { names.push_back(name.str()); }
  std::vector<std::string> names;
};

}  // namespace tw::test
