// The device data shipped in data/: every part of the part list is chosen through the
// settings' data path, and every die it names holds together.

#include <set>

#include "devicetest.h"
#include "foundation/ptrlist.h"

namespace tw {
namespace {

// Loads each part named by the list in the source tree's data directory and checks what came of
// it. findPart() fills state shared by the whole program: the current part, the die tables, the
// package pin map and the delay parameters. checkDie() and the package checks read that state, so
// they must follow a successful findPart() and speak only for the part it loaded last.
class ShippedDataTest : public test::DeviceTest {
protected:
  void SetUp() override {
    DeviceTest::SetUp();
    std::string dir = test::scratchDirectory("shipped");
    // Only the settings file goes to the scratch directory; the path in it leads to the source
    // tree. The object must live through the whole test, since its destructor restores
    // TARNWELL_INI.
    settings_ = std::make_unique<test::ScopedSettings>(
        dir + "/tarnwell.ini", std::string("[Data]\nPath=") + TW_TEST_SOURCE_DIR "/data\n");
  }

  std::vector<std::string> shippedParts() {
    PtrList list;
    // EXPECT, because a failing ASSERT returns without a value and this function has to return
    // one.
    EXPECT_TRUE(loadPartList(list));
    std::vector<std::string> names;
    ListIterator it(list);
    for (Thing* p = it.first(); p != nullptr; p = it.next())
      names.push_back(static_cast<Part*>(p)->name().str());
    return names;
  }

  std::unique_ptr<test::ScopedSettings> settings_;
};

// The die of the current part: pads pair up both ways, every special pin lies on a site
// once, and every position is on the die.
void checkDie() {
  const int n = Die::cellsPerSide();
  // A failed ASSERT leaves only checkDie(); the caller's loop goes on.
  ASSERT_TRUE(Die::hasTables());
  for (int side = 0; side < 4; ++side) {
    for (int p = 0; p < n; ++p) {
      SCOPED_TRACE(std::string(Side(side).name()) + " " + std::to_string(p));
      const DieIobRecord& r = dieIobRecord(Side(side), p);
      if (r.hasIob()) {
        EXPECT_LT(r[DieIobRecord::IOB_SIDE], 4);
        EXPECT_LT(r[DieIobRecord::IOB_POSITION], n);
      }
      ASSERT_TRUE(r.hasPad());
      ASSERT_LT(r[DieIobRecord::PAD_SIDE], 4);
      ASSERT_LT(r[DieIobRecord::PAD_POSITION], n);
      // If B0 names B2 as its pad, B2's pair must be B0. The ASSERTs above keep this table index
      // in range.
      const DieIobRecord& pad = dieIobRecord(Side(r[DieIobRecord::PAD_SIDE]),
                                             r[DieIobRecord::PAD_POSITION]);
      EXPECT_EQ(pad[DieIobRecord::PAIR_SIDE], side);
      EXPECT_EQ(pad[DieIobRecord::PAIR_POSITION], p);
      ASSERT_TRUE(r.hasPair());
      const DieIobRecord& back = dieIobRecord(Side(r[DieIobRecord::PAIR_SIDE]),
                                              r[DieIobRecord::PAIR_POSITION]);
      EXPECT_EQ(back[DieIobRecord::PAD_SIDE], side);
      EXPECT_EQ(back[DieIobRecord::PAD_POSITION], p);
      for (int k : {DieIobRecord::PIN, DieIobRecord::ENABLE_PIN}) {
        if (r[k] == DieIobRecord::kNone) continue;
        SpecialPin pin(r[k]);
        EXPECT_EQ(pin.isEnablePin(), k == DieIobRecord::ENABLE_PIN);
        EXPECT_EQ(pin.dieSide(), side);
        EXPECT_EQ(pin.diePosition(), p);
      }
    }
  }
  // Two sets, because a data pin and its enable pin may share a site while two pins of the same
  // sort may not.
  std::set<std::pair<int, int>> plainSites, enableSites;
  for (int code = 0; code < SpecialPin::kCount; ++code) {
    SpecialPin pin(code);
    SCOPED_TRACE(pin.nameText());
    ASSERT_TRUE(specialPinRecord(code).isPlaced());
    ASSERT_TRUE(isValidDieSide(pin.dieSide()));
    ASSERT_TRUE(isValidDiePosition(pin.diePosition()));
    auto& sites = pin.isEnablePin() ? enableSites : plainSites;
    EXPECT_TRUE(sites.insert({pin.dieSide(), pin.diePosition()}).second);
    const DieIobRecord& r = dieIobRecord(pin.dieSide(), pin.diePosition());
    // The site loop went from site to pin; this goes from pin to site and must come back to the
    // same code.
    EXPECT_EQ(r[pin.isEnablePin() ? DieIobRecord::ENABLE_PIN : DieIobRecord::PIN], code);
  }
}

TEST_F(ShippedDataTest, EveryPartLoadsWithItsDiePackageAndDelays) {
  std::vector<std::string> parts = shippedParts();
  ASSERT_FALSE(parts.empty());
  // An empty name chooses the first part listed, so this also fixes the default part checked at
  // the end.
  EXPECT_EQ(parts.front(), "8410PQ208-2");
  std::set<int> sizes;
  for (const std::string& name : parts) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(findPart(String(name)));
    ASSERT_NE(currentPart(), nullptr);
    EXPECT_EQ(currentPart()->name(), name);
    EXPECT_EQ(Die::part(), currentPart());
    EXPECT_EQ(PackagePinMap::currentPart(), currentPart());
    EXPECT_EQ(Die::wireLength(Level(Level::LEVEL3)), Die::cellsPerSide());
    EXPECT_GT(delayParameters().count(), 0);
    sizes.insert(Die::size());
    checkDie();

    // Every package pin lies on a pad of the die, and every special pin is bonded.
    const int n = PackagePinMap::positionsPerSide();
    EXPECT_EQ(n, Die::cellsPerSide());
    for (int code = 0; code < SpecialPin::kCount; ++code) {
      SpecialPin pin(code);
      const String* pinName = nullptr;
      EXPECT_TRUE(PackagePinMap::pinAt(pin.dieSide(), pin.diePosition(), pinName))
          << pin.nameText();
    }
    // The streamed text is evaluated only on failure, so front() is not called on an empty list.
    EXPECT_TRUE(reports().empty()) << reports().front().text;
  }
  EXPECT_TRUE(sizes.count(3) && sizes.count(4) && sizes.count(8));
  // The default part: the 8410 die, 128 cells per side.
  ASSERT_TRUE(findPart(String()));
  EXPECT_EQ(currentPart()->dieFile(), "8410.die");
  EXPECT_EQ(Die::cellsPerSide(), 128);
}

}  // namespace
}  // namespace tw
