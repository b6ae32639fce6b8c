// Layout transfer: copying and pasting routing through a clipboard tile, the device image,
// and the problems a transfer notes (and reports once) instead of copying.

#include <memory>

#include "design/sfu.h"
#include "design/sglobal.h"
#include "device/laytrans.h"
#include "device/phfu.h"
#include "device/phglob.h"
#include "device/phobject.h"
#include "device/routmxcd.h"
#include "layouttest.h"

namespace tw {
namespace {

class TransferTest : public test::LayoutTest {
protected:
  void SetUp() override {
    LayoutTest::SetUp();
    readDie(dieLines());
    srcBlock = addBlock("SRC");
    dstBlock = addBlock("DST");
    clipboard = std::make_unique<HighTile>(nullptr);
    session = getEditSession();
    session->beginCommand(String("Paste"));
  }

  // The two blocks' layouts, made once their contents are there.
  void makeLayouts() {
    source = srcBlock->defaultLayout();
    target = dstBlock->defaultLayout();
    target->linkSubLayouts();
  }

  static RouteMuxCoord north(int x, int y, Level level = Level::LEVEL0) {
    return RouteMuxCoord(Point(x, y), level, Direction::NORTH);
  }
  static PhInput* in(HighTile* tile, const PhCoord& c) { return tile->objectCreate(c)->inputAt(0); }
  static PhOutput* out(HighTile* tile, const PhCoord& c) {
    return tile->objectCreate(c)->outputAt(0);
  }
  // Whether the tile holds the connection, nothing created.
  static bool connected(HighTile* tile, const PhCoord& from, const PhCoord& to) {
    PhConn* sink = tile->objectAt(to);
    PhConn* driver = tile->objectAt(from);
    PhInput* input = nullptr;
    PhOutput* output = nullptr;
    return sink != nullptr && driver != nullptr && sink->peekInput(input, 0) &&
           driver->peekOutput(output, 0) && input->driver() == output;
  }
  const test::Report* lastReport(int id) const {
    for (auto it = reports().rbegin(); it != reports().rend(); ++it)
      if (it->id == id) return &*it;
    return nullptr;
  }

  LayoutBlock* srcBlock = nullptr;
  LayoutBlock* dstBlock = nullptr;
  Layout* source = nullptr;
  Layout* target = nullptr;
  std::unique_ptr<HighTile> clipboard;
  CommandSession* session = nullptr;
};

// The selected routing goes to the clipboard at (0, 0) and from there, as undoable
// connections, into another layout at the drop offset.
TEST_F(TransferTest, CopyAndPasteSelectedRouting) {
  makeLayouts();
  HighTile* from = source->topTile();
  in(from, north(5, 5))->attachDriver(out(from, north(5, 4)));
  in(from, north(5, 6))->attachDriver(out(from, north(5, 5)));
  in(from, north(5, 5))->select();
  ASSERT_EQ(clipboard->checkThenTransfer(from, Point(0, 0), 1), 0);
  EXPECT_TRUE(connected(clipboard.get(), north(5, 4), north(5, 5)));
  EXPECT_EQ(clipboard->objectAt(north(5, 6)), nullptr);   // not selected

  HighTile* to = target->topTile();
  ASSERT_EQ(to->checkThenTransfer(clipboard.get(), Point(8, 0), 0), 0);
  EXPECT_TRUE(connected(to, north(13, 4), north(13, 5)));
  EXPECT_TRUE(target->block()->isModified());
  EXPECT_EQ(session->undoRecordCount(), 1);
  ASSERT_TRUE(session->undo());
  EXPECT_FALSE(connected(to, north(13, 4), north(13, 5)));
  ASSERT_TRUE(session->redo());

  // The same paste again meets the input it drove: refused, reported once, nothing made.
  clearReports();
  EXPECT_EQ(to->checkThenTransfer(clipboard.get(), Point(8, 0), 0), 1);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].id, 49432);
  EXPECT_NE(reports()[0].text.find("Paste problem at (13,5). Transferring to or from Block DST: "
                                   "Layout DEFAULT"),
            std::string::npos)
      << reports()[0].text;
  EXPECT_EQ(session->undoRecordCount(), 1);
}

// A neighbour wire moved onto the last row of a 4-cell block arrives at the block's near
// multiplexer, which the output multiplexer then passes on.
TEST_F(TransferTest, MovedConnectionTakesTheKindsOfItsNewPlace) {
  makeLayouts();
  HighTile* from = source->topTile();
  in(from, north(5, 5))->attachDriver(out(from, north(5, 4)));
  HighTile* to = target->topTile();
  ASSERT_EQ(to->checkThenTransfer(from, Point(0, 2), 0), 0);
  NearMuxCoord near(Point(5, 7), Direction::NORTH);
  OutMuxCoord outMux(Point(5, 7), Direction::NORTH);
  EXPECT_TRUE(connected(to, north(5, 6), near));
  EXPECT_TRUE(connected(to, near, outMux));
}

TEST_F(TransferTest, ConnectionsThatCannotMoveAreNoted) {
  makeLayouts();
  HighTile* from = source->topTile();
  in(from, north(5, 7, Level::LEVEL1))->attachDriver(out(from, north(5, 3, Level::LEVEL1)));
  HighTile* to = target->topTile();
  struct Case {
    Point offset;
    std::string note;
  } cases[] = {
      {Point(0, 1), "Mux alignment problem between (5,4) and (5,8). Transferring Block SRC: "
                    "Layout DEFAULT to or from Block DST: Layout DEFAULT"},
      {Point(0, -8), "Mux position out of range between UNKNOWN COORDINATE and "},
  };
  for (const Case& k : cases) {
    clearReports();
    EXPECT_EQ(to->checkThenTransfer(from, k.offset, 0), 1);
    const test::Report* r = lastReport(49432);
    ASSERT_NE(r, nullptr);
    EXPECT_NE(r->text.find(k.note), std::string::npos) << r->text;
  }
  EXPECT_EQ(session->undoRecordCount(), 0);
  // In place, no alignment rule applies.
  EXPECT_EQ(to->checkThenTransfer(from, Point(0, 0), 0), 0);
  EXPECT_TRUE(connected(to, north(5, 3, Level::LEVEL1), north(5, 7, Level::LEVEL1)));
}

// The image takes the sites' mappings and every connection without a check pass and
// without recording; pasting routing takes the connections only.
TEST_F(TransferTest, ImageCopiesEverythingPasteOnlyConnections) {
  SFu* fu = unitOf(srcBlock);
  makeLayouts();
  ASSERT_TRUE(source->placeObject(fu, PfuCoord(Point(2, 2)), false));
  HighTile* from = source->topTile();
  in(from, north(2, 3))->attachDriver(out(from, north(2, 2)));
  HighTile* image = source->deviceImage();
  ASSERT_NE(image, nullptr);
  SObject* mapped = nullptr;
  ASSERT_NE(image->siteAt(PfuCoord(Point(2, 2))), nullptr);
  EXPECT_TRUE(image->siteAt(PfuCoord(Point(2, 2)))->mappedObject(mapped));
  EXPECT_EQ(mapped, fu);
  EXPECT_TRUE(connected(image, north(2, 2), north(2, 3)));
  EXPECT_EQ(session->undoRecordCount(), 0);
  EXPECT_FALSE(source->isImageStale());

  HighTile* to = target->topTile();
  ASSERT_EQ(to->checkThenTransfer(from, Point(0, 0), 0), 0);
  EXPECT_TRUE(connected(to, north(2, 2), north(2, 3)));
  PhObject* site = to->siteAt(PfuCoord(Point(2, 2)));
  EXPECT_TRUE(site == nullptr || site->isFree());
}

// Instantiating into a parent whose routing already drives an input the sub-layout uses.
TEST_F(TransferTest, InstantiationMeetsAMuxInUse) {
  Instance* instance = dstBlock->getOrCreateInstance(String("SRC"), String("U"));
  makeLayouts();
  InstanceRef* ref = target->instanceRefOf(instance);
  ASSERT_TRUE(target->placeInstance(ref, Point(4, 0), false));
  in(source->topTile(), north(1, 5))->attachDriver(out(source->topTile(), north(1, 4)));
  in(target->topTile(), north(5, 5))->attachDriver(out(target->topTile(), north(5, 1)));
  EXPECT_EQ(prepareLayout(target), 2);
  const test::Report* r = lastReport(49432);
  ASSERT_NE(r, nullptr);
  EXPECT_NE(r->text.find("Instantiation problem caused by mux already in use at (5,5)"),
            std::string::npos)
      << r->text;
  EXPECT_FALSE(ref->isPlaced());
  // The failed instantiation asks for the routing clean-up, which the same preparation runs:
  // the parent's chain drives nothing and goes.
  EXPECT_EQ(in(target->topTile(), north(5, 5))->driver(), nullptr);

  // Placed elsewhere it is copied with tagged connections, which manual routing leaves alone.
  ASSERT_TRUE(target->placeInstance(ref, Point(8, 0), false));
  PhInput* copied = in(target->topTile(), north(9, 5));
  EXPECT_EQ(copied->driver(), out(target->topTile(), north(9, 4)));
  EXPECT_TRUE(copied->hasTag());
  EXPECT_FALSE(target->topTile()->disconnectDriver(copied->driver(), copied, true));
  ASSERT_TRUE(target->unplaceInstance(ref, false));
  EXPECT_EQ(copied->driver(), nullptr);
  EXPECT_FALSE(copied->hasTag());
}

// A global line that several instances use stays mapped while any of them is left, and
// taking the last one out of the parent is no problem.
TEST_F(TransferTest, SharedGlobalLineLeavesQuietly) {
  GlobalBlock* clear = srcBlock->findOrCreateGlobalBlock(String("CLR"), GlobalSignal::GLOBAL_CLR);
  dstBlock->getOrCreateInstance(String("SRC"), String("U1"));
  dstBlock->getOrCreateInstance(String("SRC"), String("U2"));
  makeLayouts();
  ASSERT_TRUE(source->isPlaced(clear));
  TypedListIterator<InstanceRef> it = target->instanceIterator();
  int x = 0;
  for (InstanceRef* ref = it.first(); ref != nullptr; ref = it.next(), x += 10)
    ASSERT_TRUE(target->placeInstance(ref, Point(x, 0), false));
  EXPECT_EQ(prepareLayout(target), 0);
  PhObject* line = target->topTile()->siteAt(GlobalCoord(GlobalSignal::GLOBAL_CLR));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(target->uninstantiate(), 0);
  EXPECT_FALSE(sawReport(49432));
}

}  // namespace
}  // namespace tw
