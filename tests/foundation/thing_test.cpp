/*
 * Checks the pool that hands out storage by object size, and the default behaviour of a bare
 * Thing. The pool test works on a local pool with exact block counts, while the Thing tests run in
 * the engine fixture, where a fatal report arrives as a ProgramEnded exception.
 */
#include <sstream>

#include "foundation/thing.h"
#include "testsupport.h"

namespace tw {
namespace {

using test::ProgramEnded;

class ThingTest : public test::EngineTest {};

TEST(ObjectPoolTest, RefillsOneBlockPerSizeAndReusesLastFreed) {
  ObjectPool pool;
  void* first = pool.allocate(24);
  EXPECT_EQ(pool.blockCount(), 1u);
  EXPECT_EQ(pool.freeCount(24), 169u);   // 4096 / 24 = 170 objects in the block
  for (int i = 0; i < 169; ++i) pool.allocate(24);
  EXPECT_EQ(pool.blockCount(), 1u);
  // The loop emptied the list, so this call takes a second block and again leaves 169 of its 170
  // objects free.
  pool.allocate(24);
  EXPECT_EQ(pool.blockCount(), 2u);

  pool.allocate(2048);
  EXPECT_EQ(pool.freeCount(2048), 1u);   // two objects per block
  pool.allocate(5000);
  EXPECT_EQ(pool.freeCount(5000), 0u);   // one object per block
  // The table is indexed by object size, so size 5000 needs 5001 entries.
  EXPECT_EQ(pool.tableLength(), 5001u);
  EXPECT_EQ(pool.freeCount(24), 169u);   // growing the table kept the old lists

  pool.release(nullptr, 8);
  void* p = pool.allocate(8);
  pool.release(p, 8);
  // The object freed last is handed out first.
  EXPECT_EQ(pool.allocate(8), p);
  pool.release(first, 24);
  EXPECT_EQ(pool.allocate(24), first);
}

TEST_F(ThingTest, BareThingWritesThingRecordAndRaisesStatus) {
  Thing thing;
  // The status is only ever raised: 0 becomes 1, but 3 stays 3.
  for (auto [before, after] : {std::pair{0, 1}, std::pair{3, 3}}) {
    std::ostringstream out;
    int status = before;
    thing.writeThing(status, out, 4);
    EXPECT_EQ(out.str(), "\n    (THING\n");
    EXPECT_EQ(status, after);
  }
}

TEST_F(ThingTest, MustOverrideIsFatalWithThingReference) {
  Thing thing;
  try {
    thing.mustOverride();
    FAIL() << "mustOverride returned";
  } catch (const ProgramEnded& e) {
    EXPECT_EQ(e.code, 1);
    std::string ref = std::to_string(fileReferenceCode("thing")) + ".34";
    EXPECT_NE(e.text.find("quoting reference " + ref + "."), std::string::npos) << e.text;
  }
}

TEST_F(ThingTest, AHolderIsDescribedByWhatItHolds) {
  struct Described : Thing {
    String describe() const override { return String("Block ADDER"); }
  } block;
  Thing bare;
  EXPECT_EQ(describeThing(ThingHolder{&block}), "Block ADDER");
  EXPECT_EQ(describeThing(ThingHolder{&bare}), "");
  // An empty holder gives an empty text, just as a bare Thing does.
  EXPECT_EQ(describeThing(ThingHolder{}), "");
}

}  // namespace
}  // namespace tw
