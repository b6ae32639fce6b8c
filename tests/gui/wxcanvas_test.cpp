// The layout drawing's canvas on a toolkit bitmap: pens from the colour table, lines
// off the bitmap skipped, XOR lines as a toggled set.

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/wx.h>

#include <filesystem>

#include "draw/colors.h"
#include "script/progstat.h"
#include "wxcanvas.h"

namespace {

// Strokes, a label and XOR segments go through WxCanvas onto a 64 by 48 memory bitmap, which is
// then turned into an image and checked pixel by pixel against the colour table. The fixture
// starts the toolkit by hand before the test and shuts it down afterwards, resetting the program
// state on both sides. The drawing has to be finished and the bitmap released before the image is
// read.
class WxCanvasTest : public ::testing::Test {
protected:
  void SetUp() override {
    tw::resetProgramState();
    // The application object is set first so that wxEntryStart takes this one; wxEntryCleanup
    // deletes it.
    wxApp::SetInstance(new wxApp);
    int argc = 1;
    char name[] = "tarnwell";
    char* argv[] = {name, nullptr};
    ASSERT_TRUE(wxEntryStart(argc, argv));
  }
  void TearDown() override {
    wxEntryCleanup();
    tw::resetProgramState();
  }

  static wxColour roleColour(int role) {
    // Red is the low byte, so 0x00336699 comes out as red 0x99, green 0x66, blue 0x33.
    const std::uint32_t c = tw::colorTable()[static_cast<std::size_t>(role)];
    return wxColour(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff);
  }
  static wxColour pixel(const wxImage& image, int x, int y) {
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
  }
};

TEST_F(WxCanvasTest, LinesTakeTheirPenAndXorLinesDrawnTwiceLeaveNothing) {
  tw::colorTable()[tw::kColorResources] = 0x00336699;   // 0x00BBGGRR: red 0x99
  wxBitmap bitmap(64, 48, 24);
  wxImage image;
  std::size_t xorLeft = 0;
  {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(roleColour(tw::kColorBackground)));
    dc.Clear();
    WxCanvas canvas(dc);
    canvas.setFontHeight(10);
    canvas.setPen(tw::kColorResources);
    canvas.moveTo(4, 10);
    canvas.lineTo(40, 10);
    canvas.lineTo(40, 30);
    canvas.moveTo(-50, -5);   // wholly above and left: skipped
    canvas.lineTo(-10, -5);
    canvas.setPen(tw::kColorSelected);
    canvas.text(4, 32, "CLB");
    // A drag's feedback drawn and taken back, and one left showing.
    canvas.setXorMode(true);
    // The second pass repeats the same segment and cancels the first. The line at x = 60 is drawn
    // once, so one segment remains.
    for (int pass = 0; pass < 2; ++pass) {
      canvas.moveTo(50, 4);
      canvas.lineTo(50, 40);
    }
    canvas.moveTo(60, 40);
    canvas.lineTo(60, 4);
    canvas.setXorMode(false);
    xorLeft = canvas.xorSegments().size();
    canvas.drawXorSegments();
    canvas.flush();
    // A bitmap should not be read while a device context still holds it, so it is deselected
    // before the conversion.
    dc.SelectObject(wxNullBitmap);
    image = bitmap.ConvertToImage();
  }
  EXPECT_EQ(xorLeft, 1u);
  EXPECT_EQ(pixel(image, 20, 10), wxColour(0x99, 0x66, 0x33));
  EXPECT_EQ(pixel(image, 40, 20), wxColour(0x99, 0x66, 0x33));
  EXPECT_EQ(pixel(image, 40, 30), wxColour(0x99, 0x66, 0x33)) << "the last point is drawn";
  EXPECT_EQ(pixel(image, 20, 20), roleColour(tw::kColorBackground));
  EXPECT_EQ(pixel(image, 50, 20), roleColour(tw::kColorBackground)) << "XOR twice leaves nothing";
  EXPECT_EQ(pixel(image, 60, 20), roleColour(tw::kColorSelected));
  bool text = false;
  // Glyph shapes depend on the font, so one differing pixel anywhere in the label's area is
  // enough.
  for (int y = 32; y < 46; ++y)
    for (int x = 4; x < 30; ++x) text = text || pixel(image, x, y) != roleColour(0);
  EXPECT_TRUE(text);

  // SaveFile finds the PNG format only through a registered handler; wxImage owns the handler from
  // here on.
  wxImage::AddHandler(new wxPNGHandler);
  const std::filesystem::path png = std::filesystem::path(TW_TEST_BINARY_DIR) / "wxcanvas.png";
  EXPECT_TRUE(image.SaveFile(png.c_str(), wxBITMAP_TYPE_PNG));
}

}  // namespace
