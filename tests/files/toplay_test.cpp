// The top layout: layouts by name and by the instance reference they hold, and the release
// of prepared layouts. Its writing of a layout's configuration files is tested with the
// configuration output (tests/config/writers_test.cpp).

#include "files/toplay.h"

#include "design/phlay.h"
#include "filestest.h"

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

}  // namespace
}  // namespace tw
