// Opening a design from its files: the design file, the block files of the hierarchy, the
// checks, the mapping and the size check, on an authored part.

#include <filesystem>
#include <map>

#include "config/confset.h"
#include "design/conman.h"
#include "design/constrnt.h"
#include "design/netobj.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "design/sglobal.h"
#include "design/siob.h"
#include "design/sprim.h"
#include "device/die.h"
#include "device/ensmngr.h"
#include "device/pkgmap.h"
#include "files/desopen.h"
#include "files/toplay.h"
#include "filestest.h"
#include "foundation/paths.h"
#include "timing/dlyparam.h"

namespace tw {
namespace {

namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;

const std::string kFixtures = std::string(TW_TEST_SOURCE_DIR) + "/tests/files/data/";

class OpenDesignTest : public test::FilesTest {
protected:
  void SetUp() override {
    FilesTest::SetUp();
    resetDevice();
  }
  void TearDown() override {
    resetDevice();
    FilesTest::TearDown();
  }
  static void resetDevice() {
    resetPartList();
    resetDieState();
    resetPackagePinMap();
    delayParameters().reset();
    resetConfigSettings();
  }

  // A scratch copy of a fixture design, with some files replaced (an empty text removes the
  // file).
  std::string designCopy(const std::string& fixture, const Files& changes = {}) {
    std::string dir = test::scratchDirectory("open-" + fixture);
    for (const auto& entry : fs::directory_iterator(kFixtures + fixture))
      fs::copy_file(entry.path(), dir + "/" + entry.path().filename().string());
    for (const auto& [name, text] : changes) {
      if (text.empty()) {
        fs::remove(dir + "/" + name);
      } else {
        std::ofstream out(dir + "/" + name, std::ios::trunc);
        out << text;
      }
    }
    return dir;
  }

  // Opens the design as the command layer does: a failed open leaves no design.
  std::unique_ptr<TopLayout> open(const std::string& dir, const std::string& name) {
    auto design = std::make_unique<TopLayout>();
    design->setName(String(name));
    design->setDirectory(String(dir));
    if (!design->load()) design.reset();
    return design;
  }

  bool sawText(const std::string& fragment) const {
    for (const test::Report& r : reports())
      if (r.text.find(fragment) != std::string::npos) return true;
    return false;
  }
  std::string reportLog() const {
    std::string log;
    for (const test::Report& r : reports())
      log += std::to_string(r.severity) + " " + std::to_string(r.id) + " " + r.text + "\n";
    return log;
  }
  int errorCount() const {
    int n = 0;
    for (const test::Report& r : reports()) n += r.severity == 3;
    return n;
  }
};

TEST_F(OpenDesignTest, ATwoLevelDesignOpensMapsAndSizes) {
  std::string dir = designCopy("adder");
  String before;
  ASSERT_TRUE(currentDirectory(before));
  std::unique_ptr<TopLayout> design = open(dir, "adder");
  ASSERT_NE(design, nullptr) << reportLog();
  EXPECT_EQ(errorCount(), 0) << reportLog();
  String after;
  ASSERT_TRUE(currentDirectory(after));
  EXPECT_EQ(after, before);

  ASSERT_NE(currentPart(), nullptr);
  EXPECT_EQ(currentPart()->name(), "8403TQ144-2");
  EXPECT_EQ(Die::cellsPerSide(), 48);

  // The block that the top block never instances is gone, unread.
  EXPECT_EQ(design->findBlock(String("SPARE")), nullptr);
  EXPECT_FALSE(sawReport(49183));
  Block* top = design->topBlock();
  Block* half = design->findBlock(String("HALF"));
  ASSERT_NE(half, nullptr);
  EXPECT_TRUE(top->isLoaded());
  EXPECT_TRUE(half->isLoaded());
  EXPECT_TRUE(half->isInstancedOnce());

  // Instances bound to their ports; the instance's outputs drive the top block's nets.
  Instance* h1 = top->findInstance(String("H1"));
  ASSERT_NE(h1, nullptr);
  EXPECT_EQ(h1->block(), half);
  TypedListIterator<InstanceConnection> connections = h1->connectionIterator();
  for (InstanceConnection* c = connections.first(); c != nullptr; c = connections.next())
    EXPECT_NE(c->port(), nullptr) << c->portName().str();
  NetSource* sum = top->findNet(String("S"))->source();
  ASSERT_NE(sum, nullptr);
  EXPECT_EQ(sum->kind(), kConnectionEndpoint);

  // Mapped: the gates and registers into function units, the buffers into IOBs, the
  // constant onto the zero line.
  EXPECT_EQ(top->functionUnitIterator().first() != nullptr, true);
  TypedListIterator<Primitive> prims = top->primitiveIterator();
  for (Primitive* p = prims.first(); p != nullptr; p = prims.next())
    EXPECT_NE(p->holder(), nullptr) << p->name().str();
  TypedListIterator<Primitive> buffers = top->ioBufferIterator();
  for (Primitive* p = buffers.first(); p != nullptr; p = buffers.next())
    EXPECT_NE(p->holder(), nullptr) << p->name().str();
  GlobalBlock* zero = top->findGlobalBlock(GlobalSignal::GLOBAL_ZERO);
  ASSERT_NE(zero, nullptr);
  EXPECT_TRUE(zero->hasMember(top->findPrimitive(String("Z0"))));
  // The register without a clear is tied to the zero line's net.
  EXPECT_TRUE(sawReport(49445));
  Primitive* rc = top->findPrimitive(String("RC"));
  EXPECT_EQ(rc->inputNet(2), zero->outputNet(0));

  // Default layouts, and the size counted.
  auto* layouts = dynamic_cast<LayoutBlock*>(top);
  ASSERT_NE(layouts, nullptr);
  EXPECT_NE(layouts->findLayout(String("DEFAULT")), nullptr);
  EXPECT_NE(dynamic_cast<LayoutBlock*>(half)->findLayout(String("DEFAULT")), nullptr);
  EXPECT_GT(top->functionUnitTotal(), 0);
}

}  // namespace
}  // namespace tw
