/*
 * Tests the pointer arrays (fixed, small with inline slots, growable), the sorts that run over
 * them and a table of points. Two rules run through the array cases: the slot after the last item
 * holds nullptr, so items() can be walked without a count, and a request that cannot be met ends
 * the program, which shows here as a ProgramEnded exception. A refused add has to leave the count
 * and the closing null as they were. The sort cases use items with tied keys and a tag for the
 * order of making, which makes a lost order among equals visible.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "foundation/array.h"
#include "foundation/pointab.h"
#include "testsupport.h"

namespace tw {
namespace {

using test::ProgramEnded;

struct Item : NamedThing {
  Item(const char* name, int key = 0, int tag = 0) : NamedThing(String(name)), key(key), tag(tag) {}
  int sortKey() const { return key; }
  int key;
  int tag;   // the order of making, to check stability
};

// The items are members of the fixture, so the arrays merely point at them and must not delete
// them.
class PtrArrayTest : public test::EngineTest {
protected:
  Item a{"a"}, b{"b"}, c{"c"}, d{"d"}, e{"e"};
};

TEST_F(PtrArrayTest, FixedArrayEndsInNullAndRefusesOneTooMany) {
  PtrArray array(3);
  array.add(&a);
  array.add(&b);
  array.add(&c);
  EXPECT_EQ(array.items()[3], nullptr);
  EXPECT_THROW(array.add(&d), ProgramEnded);
  EXPECT_EQ(array.count(), 3);
  EXPECT_EQ(array.items()[3], nullptr);
  // Already present: nothing to add, so a full array is no failure.
  EXPECT_EQ(array.addUnique(&b), 1);
  // Unlike &b, &d is not found, so it needs a free slot and meets the same refusal as add().
  EXPECT_THROW(array.addUnique(&d), ProgramEnded);
  EXPECT_EQ(array.count(), 3);
}

TEST_F(PtrArrayTest, CapacityZeroSharesOneNullSlotAndRefusesAdd) {
  PtrArray x, y(0);
  EXPECT_EQ(x.items(), y.items());
  EXPECT_EQ(x.items()[0], nullptr);
  EXPECT_THROW(x.add(&a), ProgramEnded);
  // Read through y on purpose: the null slot is shared, so a stray write by x's refused add would
  // show up in every array of capacity zero.
  EXPECT_EQ(y.items()[0], nullptr);
}

// With a e b c e d, e sits at 1 and 4. The search answers 4, and removing that one moves d from 5
// to 4 and the closing null to 5, while the e at 1 stays.
TEST_F(PtrArrayTest, IndexOfAndRemoveTakeTheOccurrenceNearestTheEnd) {
  PtrArray array(6);
  for (Item* item : {&a, &e, &b, &c, &e, &d}) array.add(item);
  EXPECT_EQ(array.indexOf(&e), 4);
  array.remove(&e);
  ASSERT_EQ(array.count(), 5);
  std::vector<Thing*> left(array.begin(), array.end());
  EXPECT_EQ(left, (std::vector<Thing*>{&a, &e, &b, &c, &d}));
  EXPECT_EQ(array.items()[5], nullptr);
  EXPECT_EQ(array.indexOf(&e), 1);
  array.remove(&d);   // the last item: the closing null moves down
  EXPECT_EQ(array.items()[4], nullptr);
  // Removing an absent item ends the program, whereas indexOf merely answers -1; check first when
  // presence is uncertain.
  EXPECT_THROW(array.remove(&d), ProgramEnded);
  EXPECT_EQ(array.indexOf(&d), -1);
}

TEST_F(PtrArrayTest, ClearKeepsCapacity) {
  PtrArray array(2);
  array.add(&a);
  array.add(&b);
  array.clear();
  EXPECT_EQ(array.count(), 0);
  EXPECT_EQ(array.capacity(), 2);
  EXPECT_EQ(array.items()[0], nullptr);
  array.add(&c);
  EXPECT_EQ(array[0], &c);
}

TEST_F(PtrArrayTest, AssignmentGrowsOnlyWhenSmaller) {
  PtrArray source(8);
  for (Item* item : {&a, &b, &c, &d, &e}) source.add(item);

  PtrArray smaller(4);
  smaller.add(&e);
  smaller = source;
  // The target takes over the source's capacity of 8, not just room for its 5 items.
  EXPECT_EQ(smaller.capacity(), 8);
  EXPECT_EQ(smaller.count(), 5);
  EXPECT_EQ(smaller[4], &e);
  EXPECT_EQ(smaller.items()[5], nullptr);

  PtrArray larger(10);
  for (int i = 0; i < 10; ++i) larger.add(&a);
  larger = source;
  EXPECT_EQ(larger.capacity(), 10);
  EXPECT_EQ(larger.count(), 5);
  // All ten slots held &a before, so the assignment has to null slots 5 to 9 as well; clearing
  // only slot 5 would leave old pointers behind the end.
  for (int i = 5; i <= 10; ++i) EXPECT_EQ(larger.items()[i], nullptr) << i;

  PtrArray empty;
  larger = empty;
  EXPECT_EQ(larger.count(), 0);
  EXPECT_EQ(larger.items()[0], nullptr);
}

TEST_F(PtrArrayTest, ResizeEmptiesAndReplacesStorage) {
  PtrArray array(2);
  array.add(&a);
  array.resize(5);   // the old storage is released (the sanitizer build would see a leak)
  EXPECT_EQ(array.capacity(), 5);
  // resize() does not carry items over, so callers have to add them again.
  EXPECT_EQ(array.count(), 0);
  for (int i = 0; i <= 5; ++i) EXPECT_EQ(array.items()[i], nullptr);
  array.resize(0);
  EXPECT_THROW(array.add(&a), ProgramEnded);
}

TEST_F(PtrArrayTest, SmallArrayKeepsUpToThreeItemsInline) {
  SmallPtrArray small(3);
  EXPECT_TRUE(small.usesInlineSlots());
  for (Item* item : {&a, &b, &c}) small.add(item);
  EXPECT_EQ(small.items()[3], nullptr);
  EXPECT_THROW(small.add(&d), ProgramEnded);

  SmallPtrArray big(4);
  EXPECT_FALSE(big.usesInlineSlots());
  for (Item* item : {&a, &b, &c, &d}) big.add(item);
  EXPECT_EQ(big.items()[4], nullptr);

  // Assigning a bigger array moves the small one to the heap; through the base class too.
  PtrArray& asBase = small;
  asBase = big;
  EXPECT_FALSE(small.usesInlineSlots());
  EXPECT_EQ(small.capacity(), 4);
  EXPECT_EQ(small[3], &d);

  SmallPtrArray other(2);
  other.add(&e);
  small = other;   // large enough already: stays on the heap
  EXPECT_EQ(small.capacity(), 4);
  EXPECT_EQ(small.count(), 1);
  EXPECT_EQ(small.items()[1], nullptr);
}

// A full array of capacity n grows to n + n/2 + 1 with integer division: 4 gives 4+2+1 = 7, then
// 7+3+1 = 11. The added one is what lets an array of capacity 0 grow at all.
TEST_F(PtrArrayTest, GrowableArrayGrowsByHalfPlusOne) {
  struct Case {
    int start;
    std::vector<int> capacities;
  };
  for (const Case& c : {Case{4, {4, 7, 11, 17, 26, 40}}, Case{0, {0, 1, 2, 4, 7}}}) {
    GrowablePtrArray array(c.start);
    std::vector<int> seen{array.capacity()};
    while (seen.size() < c.capacities.size()) {
      array.add(&a);
      if (seen.back() != array.capacity()) seen.push_back(array.capacity());
    }
    EXPECT_EQ(seen, c.capacities) << "from " << c.start;
    // The unused part of grown storage is nulled up to and including the closing slot at index
    // capacity().
    for (int i = array.count(); i <= array.capacity(); ++i) EXPECT_EQ(array.items()[i], nullptr);
  }

  // Starts with room for one, so adding &b has to grow the array before its index 1 can be
  // returned.
  GrowablePtrArray array(1);
  EXPECT_EQ(array.addUnique(&a), 0);
  EXPECT_EQ(array.addUnique(&b), 1);
  EXPECT_EQ(array.addUnique(&a), 0);
  EXPECT_EQ(array.count(), 2);
  EXPECT_EQ(array[1], &b);
}

// ---- sorts ------------------------------------------------------------------------------

std::vector<std::string> namesOf(const PtrArray& array) {
  std::vector<std::string> names;
  for (Thing* t : array) names.push_back(static_cast<Item*>(t)->name().c_str());
  return names;
}

// Only digit runs at the very end of both names count as numbers. A9 precedes A10 because 9 < 10,
// but A9X follows A10X because there the characters '9' and '1' decide. A result of 0 does not
// mean equal text: A01 and A1 tie.
TEST(NaturalOrder, ComparesDigitRunsThatEndBothNamesByValue) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  const Case cases[] = {
      {"A9", "A10", -1},   {"A19", "A110", -1}, {"A1", "A12", -1},  {"A", "A1", -1},
      {"A01", "A1", 0},    {"A9X", "A10X", 1},  {"A10", "A10", 0},  {"B", "A10", 1},
      {"", "", 0},         {"", "A", -1},       {"X7Y2", "X7Y10", -1},
      // Runs longer than any integer still compare by value.
      {"N99999999999999999999", "N100000000000000000000", -1},
      {"N4294967296", "N4294967295", 1},
      {"N000000000000000000000012", "N12", 0},
      // Characters from 128 up are negative: they come before plain letters.
      {"A\xC3", "AB", -1},
  };
  for (const Case& c : cases) {
    int r = compareNatural(c.a, c.b);
    int sign = (r > 0) - (r < 0);
    EXPECT_EQ(sign, c.sign) << c.a << " vs " << c.b;
    // Swapping the arguments must flip the sign, since a sort relies on both directions agreeing.
    int back = compareNatural(c.b, c.a);
    EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.b << " vs " << c.a;
  }
}

TEST(ItemCompare, KeyCompareAnswersMinusOneZeroOne) {
  Item five1("x", 5), five2("y", 5), minus1("z", -1), three("w", 3);
  EXPECT_EQ(compareKey<Item>(&five1, &five2), 0);
  EXPECT_EQ(compareKey<Item>(&minus1, &three), -1);
  EXPECT_EQ(compareKey<Item>(&three, &minus1), 1);
  // Subtracting these keys would overflow int, so the comparison cannot be a plain difference. The
  // lowest value is written as a subtraction because 2147483648 does not fit an int literal.
  Item low("l", -2147483647 - 1), high("h", 2147483647);
  EXPECT_EQ(compareKey<Item>(&low, &high), -1);
}

class SortTest : public test::EngineTest {
protected:
  // Keys with many ties; the tag records the order of making.
  void fill(int n) {
    items.clear();
    for (int i = 0; i < n; ++i)
      items.push_back(std::make_unique<Item>(("I" + std::to_string(i)).c_str(), (i * 7) % 5, i));
    // Clearing items has deleted what array still points at, so nothing may read the array until
    // this resize empties it.
    array.resize(n);
    for (auto& item : items) array.add(item.get());
  }
  std::vector<std::unique_ptr<Item>> items;
  PtrArray array;
};

// The keys repeat 0, 2, 4, 1, 3, so ties appear from the sixth item on; the sizes 2 and 5 test the
// order of keys alone.
TEST_F(SortTest, KeySortsAreStableInBothDirections) {
  for (int n : {2, 5, 12, 13, 64, 65, 300}) {
    fill(n);
    sortByKey<Item>(array, 0, n - 1);
    for (int i = 1; i < n; ++i) {
      auto* p = array.item<Item>(i - 1);
      auto* q = array.item<Item>(i);
      ASSERT_TRUE(p->key < q->key || (p->key == q->key && p->tag < q->tag)) << n << " at " << i;
    }
    // Runs on the ascending result. Equal keys must still have rising tags, so merely reversing
    // the array would fail here.
    sortByKeyDescending<Item>(array, 0, n - 1);
    for (int i = 1; i < n; ++i) {
      auto* p = array.item<Item>(i - 1);
      auto* q = array.item<Item>(i);
      ASSERT_TRUE(p->key > q->key || (p->key == q->key && p->tag < q->tag)) << n << " at " << i;
    }
    EXPECT_EQ(array.items()[n], nullptr);
  }
}

TEST_F(SortTest, SortTouchesOnlyTheGivenRange) {
  fill(10);
  std::vector<Thing*> before(array.begin(), array.end());
  array.sort(&compareKey<Item>, 3, 3);   // one element
  array.sort(&compareKey<Item>, 5, 4);   // empty
  EXPECT_EQ(std::vector<Thing*>(array.begin(), array.end()), before);

  // Both bounds are inclusive. Positions 2 to 7 hold the keys 4 1 3 0 2 4 and become 4 4 3 2 1 0,
  // with the 4 made first still in front.
  sortByKeyDescending<Item>(array, 2, 7);
  for (int i : {0, 1, 8, 9}) EXPECT_EQ(array[i], before[i]) << i;
  // The iterator end is exclusive, hence 8 for a range whose last index is 7.
  std::vector<Thing*> middle(array.begin() + 2, array.begin() + 8);
  std::vector<Thing*> expected(before.begin() + 2, before.begin() + 8);
  std::stable_sort(expected.begin(), expected.end(), [](Thing* x, Thing* y) {
    return static_cast<Item*>(x)->key > static_cast<Item*>(y)->key;
  });
  EXPECT_EQ(middle, expected);

  // With ten items the last valid index is 9; a bound of 10 is refused, not cut back.
  EXPECT_THROW(array.sort(&compareKey<Item>, 0, 10), ProgramEnded);
}

TEST_F(SortTest, NameSortPutsNumberedNamesInNumericOrder) {
  const char* names[] = {"D10", "D9", "CLK", "D1", "D0", "A", "D11", "D2"};
  std::vector<std::unique_ptr<Item>> owned;
  PtrArray byName(8);
  for (const char* n : names) {
    owned.push_back(std::make_unique<Item>(n));
    byName.add(owned.back().get());
  }
  sortByName<Item>(byName, 0, 7);
  EXPECT_EQ(namesOf(byName),
            (std::vector<std::string>{"A", "CLK", "D0", "D1", "D2", "D9", "D10", "D11"}));

  // sortMembersByName needs nothing from its owner but a members() that returns the array.
  struct Owner {
    PtrArray& members() { return array; }
    PtrArray array{4};
  } owner;
  for (int i = 3; i >= 0; --i) owner.array.add(owned[i].get());   // D1 CLK D9 D10
  // Sorting from 0 would bring CLK to the front; D1 staying first shows that the bounds are
  // respected.
  sortMembersByName<Item>(owner, 1, 3);
  EXPECT_EQ(namesOf(owner.array), (std::vector<std::string>{"D1", "CLK", "D9", "D10"}));
}

// ---- PointTable ---------------------------------------------------------------------------

TEST_F(PtrArrayTest, PointTableCutsToSixteenBitsAndRefusesOneTooMany) {
  PointTable table;
  EXPECT_EQ(table.capacity(), 0);
  EXPECT_THROW(table.add(Point(1, 1)), ProgramEnded);
  table.init(2);
  table.add(Point(3, -4));
  // Only the low 16 bits are kept and read as signed: 0x12345 becomes 0x2345, and -0x10001 ends in
  // 0xFFFF, which is -1.
  table.add(Point(0x12345, -0x10001));
  EXPECT_EQ(table.count(), 2);
  EXPECT_EQ(table[0].x, 3);
  EXPECT_EQ(table[0].y, -4);
  EXPECT_EQ(table[1].x, 0x2345);
  EXPECT_EQ(table[1].y, -1);
  EXPECT_THROW(table.add(Point(5, 5)), ProgramEnded);
  table.init(1);   // the old points go; the new ones start zeroed
  EXPECT_EQ(table.count(), 0);
  EXPECT_EQ(table.points()[0].x, 0);
  table.release();
  // After release() there is no storage at all, unlike an empty PtrArray, whose items() still
  // leads to a null slot.
  EXPECT_EQ(table.points(), nullptr);
  EXPECT_EQ(table.capacity(), 0);
}

}  // namespace
}  // namespace tw
