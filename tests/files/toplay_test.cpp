// The top layout: layouts by name and by the instance reference they hold, the release of
// prepared layouts, and the entry that writes a layout's configuration files.

#include "files/toplay.h"

#include <filesystem>
#include <fstream>

#include "config/confset.h"
#include "design/phlay.h"
#include "filestest.h"
#include "foundation/paths.h"

namespace tw {
namespace {

class TopLayoutTest : public test::FilesTest {
protected:
  void SetUp() override {
    FilesTest::SetUp();
    design.setName(String("CHIP"));
    for (const char* name : {"CHIP", "SUB"}) {
      Block* block = design.newBlock();
      block->setName(String(name));
      design.addBlock(block);
    }
    readRecords(*chip(), "(INSTANCE SUB U1)");
    chip()->findInstance(String("U1"))->setBlock(design.findBlock(String("SUB")));
  }
  LayoutBlock* chip() { return static_cast<LayoutBlock*>(design.findBlock(String("CHIP"))); }

  TopLayout design;
};

TEST_F(TopLayoutTest, FindLayoutMakesWhatIsMissing) {
  EXPECT_EQ(design.findLayout(String("FAST")), nullptr);   // no top block yet
  design.setTopBlock(chip());
  Layout* standard = design.findLayout(String());
  ASSERT_NE(standard, nullptr);
  EXPECT_EQ(standard->name(), "DEFAULT");
  EXPECT_EQ(design.currentLayoutName(), "DEFAULT");
  Layout* fast = design.findLayout(String("FAST"));
  ASSERT_NE(fast, nullptr);
  EXPECT_NE(fast, standard);
  EXPECT_EQ(fast->name(), "FAST");
  EXPECT_EQ(design.currentLayoutName(), "FAST");
  EXPECT_EQ(design.findLayout(String("FAST")), fast);
  EXPECT_EQ(design.findLayout(String()), standard);
}

TEST_F(TopLayoutTest, TheLayoutHoldingAReference) {
  Layout* layout = chip()->findOrCreateLayout(String("MAIN"));
  InstanceRef* held = layout->instanceRefOf(chip()->findInstance(String("U1")));
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(design.findLayoutHolding(held), layout);
  InstanceRef loose(chip()->findInstance(String("U1")));
  EXPECT_EQ(design.findLayoutHolding(&loose), nullptr);
}

TEST_F(TopLayoutTest, NothingPreparedNothingReleased) {
  chip()->findOrCreateLayout(String("MAIN"));
  EXPECT_TRUE(design.releasePreparedLayouts());
}

TEST_F(TopLayoutTest, WritingTheConfiguration) {
  Layout* layout = chip()->findOrCreateLayout(String("MAIN"));
  String before;
  ASSERT_TRUE(currentDirectory(before));

  // No output name: reported, nothing written.
  design.writeConfiguration(layout);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].text, "Bitweave: CHIP: No output file name is set for the configuration");

  // The writers are opened in the output's directory; one that is gone by then is said.
  std::string dir = test::scratchDirectory("toplayconfig");
  std::string gone = dir + "/gone";
  struct Case {
    std::string output;
    int id;   // 0: nothing reported
  };
  const Case cases[] = {
      // No router says the layout is routed: refused, and the earlier output stays.
      {dir + "/chip.adh", 49327},
      {gone + "/chip.adh", 49230},
  };
  for (const char* name : {"/chip.adh", "/chip.sym"}) std::ofstream(dir + name) << "earlier";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    clearReports();
    std::filesystem::create_directory(gone);
    ASSERT_TRUE(setBitweaveOutputName(String(c.output)));
    std::filesystem::remove(gone);
    design.writeConfiguration(layout);
    if (c.id == 0) {
      EXPECT_TRUE(reports().empty());
    } else {
      ASSERT_EQ(reports().size(), 1u);
      EXPECT_EQ(reports()[0].id, c.id);
      EXPECT_EQ(reports()[0].severity, 2);
    }
    String after;
    ASSERT_TRUE(currentDirectory(after));
    EXPECT_EQ(after, before);
  }
  for (const char* name : {"/chip.adh", "/chip.sym"}) {
    std::ifstream in(dir + name);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "earlier") << name;
  }
  EXPECT_FALSE(std::filesystem::exists(dir + "/chip.adh.tmp~"));
}

}  // namespace
}  // namespace tw
