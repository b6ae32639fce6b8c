/*
 * Records a few pen, move, line and text calls on a canvas, writes them out as SVG and checks the
 * paths and the escaped label in the text read back.
 */
#include <gtest/gtest.h>

#include "draw/canvas.h"
#include "draw/colors.h"
#include "testsupport.h"

namespace tw {
namespace {

class CanvasTest : public test::EngineTest {};

TEST_F(CanvasTest, TheSvgDumpDrawsEachRunOfLinesInItsPenColour) {
  RecordingCanvas canvas;
  canvas.setPen(kColorSelected);
  canvas.moveTo(1, 2);
  canvas.lineTo(3, 4);
  canvas.lineTo(5, 6);
  canvas.setPen(kColorReserve);
  // A pen change ends the path but keeps the position, so the new path opens with a move to 5 6,
  // where the last line stopped.
  canvas.lineTo(7, 8);
  canvas.text(9, 10, "a<b");
  std::string path = test::scratchDirectory("canvas") + "/lines.svg";
  ASSERT_TRUE(canvas.writeSvg(String(path.c_str()), 20, 20));
  std::string svg = test::fileText(path);
  EXPECT_NE(svg.find("stroke=\"#e0e000\" d=\"M1 2L3 4L5 6\""), std::string::npos) << svg;
  EXPECT_NE(svg.find("stroke=\"#ff0000\" d=\"M5 6L7 8\""), std::string::npos) << svg;
  EXPECT_NE(svg.find(">a&lt;b</text>"), std::string::npos) << svg;
}

}  // namespace
}  // namespace tw
