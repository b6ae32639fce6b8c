#include <sstream>

#include "design/constrnt.h"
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
  pool.allocate(24);
  EXPECT_EQ(pool.blockCount(), 2u);

  pool.allocate(2048);
  EXPECT_EQ(pool.freeCount(2048), 1u);   // two objects per block
  pool.allocate(5000);
  EXPECT_EQ(pool.freeCount(5000), 0u);   // one object per block
  EXPECT_EQ(pool.tableLength(), 5001u);
  EXPECT_EQ(pool.freeCount(24), 169u);   // growing the table kept the old lists

  pool.release(nullptr, 8);
  void* p = pool.allocate(8);
  pool.release(p, 8);
  EXPECT_EQ(pool.allocate(8), p);
  pool.release(first, 24);
  EXPECT_EQ(pool.allocate(24), first);
}

TEST_F(ThingTest, BareThingWritesThingRecordAndRaisesStatus) {
  Thing thing;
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

// A chain of constraint entries as the constraint manager keeps it: one owner's entries
// consecutive, another owner's after them.
struct Entry : Constraint {
  Entry(ConstrainedThing* owner, Layout* layout, int kind) {
    setOwner(owner);
    setLayout(layout);
    setKindCode(kind);
  }
};

TEST_F(ThingTest, ConstraintWalksStayWithinTheOwnersRun) {
  ConstrainedThing a, b, none;
  auto* layoutA = reinterpret_cast<Layout*>(0x1000);
  auto* layoutB = reinterpret_cast<Layout*>(0x2000);
  Entry e1(&a, layoutA, 5), e2(&a, nullptr, 7), e3(&a, layoutA, 7), f1(&b, nullptr, 7);
  e1.setNext(&e2);
  e2.setNext(&e3);
  e3.setNext(&f1);
  a.setFirstConstraint(&e1);
  b.setFirstConstraint(&f1);

  EXPECT_EQ(none.firstOwnConstraint(nullptr), nullptr);
  EXPECT_EQ(a.firstOwnConstraint(nullptr), &e1);      // even though e1 is tied to a layout
  EXPECT_EQ(a.firstOwnConstraint(layoutB), &e2);      // e1 skipped for another layout
  EXPECT_EQ(a.nextOwnConstraint(&e2, layoutB), nullptr);
  EXPECT_EQ(a.nextOwnConstraint(&e3, nullptr), nullptr);   // f1 belongs to b
  EXPECT_EQ(a.nextOwnConstraint(nullptr, layoutA), &e1);
  EXPECT_EQ(a.findOwnConstraint(7, nullptr, layoutA), &e2);
  EXPECT_EQ(a.findOwnConstraint(7, &e2, layoutA), &e3);
  EXPECT_EQ(a.findOwnConstraint(7, &e2, layoutB), nullptr);
  EXPECT_EQ(b.findOwnConstraint(7, nullptr, layoutB), &f1);
}

}  // namespace
}  // namespace tw
