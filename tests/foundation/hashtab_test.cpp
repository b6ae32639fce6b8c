/*
 * Checks the name hash, the prime table sizes, the open-addressed name table and the page-wise
 * index map against answers worked out independently. The table tests go from single rules, such
 * as when it grows, where colliding names sit and which of two same-named objects goes, to a long
 * random run compared with a std::multimap. NameHashTableTest keeps the objects it makes alive in
 * its own vector, so a table under test holds plain pointers and an object taken out of it stays
 * valid for later checks. Only the deleteAll test hands ownership to the table.
 */
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/hashtab.h"
#include "foundation/indexmap.h"
#include "foundation/random.h"
#include "testsupport.h"

namespace tw {
namespace {

struct Named : NamedThing {
  explicit Named(const std::string& name) : NamedThing(String(name.c_str())) {}
};

// Trial division up to the square root; long long keeps d * d from overflowing for the sizes
// tested, which reach about 2^24.
bool isPrime(long long n) {
  if (n < 2) return false;
  for (long long d = 2; d * d <= n; ++d)
    if (n % d == 0) return false;
  return true;
}

TEST(NameHash, IsTheStandardCrc32OfPlainText) {
  struct Case {
    const char* text;
    std::uint32_t crc;
  };
  const Case cases[] = {{"", 0u},
                        {"A", 0xD3D99E8Bu},
                        {"123456789", 0xCBF43926u},
                        {"The quick brown fox jumps over the lazy dog", 0x414FA339u}};
  for (const Case& c : cases) EXPECT_EQ(nameHash(c.text), c.crc) << c.text;
  // A character from 128 up is widened as a signed byte, which also flips the upper 24 bits
  // of the running value: these differ from plain CRC-32 (0xD06F7C87 and 0xF61C9AD4).
  EXPECT_EQ(nameHash("\xC3"), 0xD0908378u);
  // The literal is split because a hex escape takes every hex digit that follows: unsplit, the B
  // would be read as part of the escape.
  EXPECT_EQ(nameHash("A\xC3" "B"), 0xDB1E8AA6u);
}

TEST(NameHash, SizesAreTheLargestPrimesBelowHalfPowersOfTwo) {
  for (int i = 0; i < kHashSizeCount; ++i) {
    // Consecutive sizes are a factor of about the square root of 2 apart. For i = 1, k is 13 and
    // 2^13 = 8192; 91 * 91 = 8281 is the first square to reach it, so the bound is 91, 90 is
    // composite and 89 is the expected size.
    int k = 12 + i;
    // The bound 2^(k/2), rounded up to an integer: below it, nothing but composites.
    long long bound = 1;
    while (bound * bound < (1LL << k)) ++bound;
    long long expected = bound - 1;
    while (!isPrime(expected)) --expected;
    EXPECT_EQ(kHashSizes[i], expected) << "k = " << k;
  }
  EXPECT_EQ(kHashSizes[0], 61);
  EXPECT_EQ(kHashSizes[kHashSizeCount - 1], 16777213);
}

class NameHashTableTest : public test::EngineTest {
protected:
  Named* make(const std::string& name) {
    // The vector may move its unique_ptrs as it grows, but not the objects, so pointers handed out
    // earlier stay good.
    owned.push_back(std::make_unique<Named>(name));
    return owned.back().get();
  }
  // Two distinct names that share a home slot in a table of the given size.
  std::pair<std::string, std::string> collidingNames(int size) {
    std::map<std::uint32_t, std::string> seen;
    for (int i = 0;; ++i) {
      std::string name = "N" + std::to_string(i);
      // The key is the home slot, not the full hash. emplace leaves an existing entry alone, so a
      // failed insertion yields the earlier name with the same slot. With only size slots, this
      // happens after at most size + 1 names.
      auto [it, fresh] = seen.emplace(nameHash(name) % size, name);
      if (!fresh) return {it->second, name};
    }
  }
  std::vector<std::unique_ptr<Named>> owned;
};

TEST_F(NameHashTableTest, GrowsBeforeTheInsertionThatWouldPassHalfFull) {
  NameHashTable table;
  EXPECT_EQ(table.size(), 61);
  // Half of 61 rounds down to 30, so thirty entries still fit and the thirty-first moves the table
  // to 89.
  for (int i = 0; i < 30; ++i) table.insert(make("S" + std::to_string(i)));
  EXPECT_EQ(table.size(), 61);
  table.insert(make("S30"));
  EXPECT_EQ(table.size(), 89);
  EXPECT_EQ(table.count(), 31);
  for (int i = 0; i <= 30; ++i) EXPECT_NE(table.find("S" + std::to_string(i)), nullptr) << i;

  // Starts from the size already reached, so 89 heads the list and each later growth adds one
  // entry. The last one, 4093, allows 2046 entries, enough for 2000.
  std::vector<int> sizes{table.size()};
  for (int i = 31; i < 2000; ++i) {
    table.insert(make("S" + std::to_string(i)));
    if (table.size() != sizes.back()) sizes.push_back(table.size());
  }
  EXPECT_EQ(sizes, (std::vector<int>{89, 127, 181, 251, 359, 509, 719, 1021, 1447, 2039, 2887, 4093}));
}

TEST_F(NameHashTableTest, CollidingNamesSitSideBySideAndCloseUpOnRemoval) {
  NameHashTable table;
  auto [first, second] = collidingNames(61);
  int home = static_cast<int>(nameHash(first) % 61);
  Named* x = make(first);
  Named* y = make(second);
  table.insert(x);
  table.insert(y);
  EXPECT_EQ(table.slot(home), x);
  // The neighbour is taken modulo the size because a home in slot 60 continues in slot 0.
  EXPECT_EQ(table.slot((home + 1) % 61), y);
  EXPECT_TRUE(table.remove(x));
  // The second entry has to move back to its home: a search starts there, and an empty slot would
  // end it before reaching the neighbour.
  EXPECT_EQ(table.slot(home), y);
  EXPECT_EQ(table.slot((home + 1) % 61), nullptr);
  EXPECT_EQ(table.find(second), y);
  EXPECT_EQ(table.find(first), nullptr);
}

TEST_F(NameHashTableTest, MissingNamesAnswerNullAndFalse) {
  NameHashTable table;
  table.insert(make("A"));
  Named stranger("B");
  EXPECT_EQ(table.find("B"), nullptr);
  EXPECT_EQ(table.find(""), nullptr);
  EXPECT_FALSE(table.remove(&stranger));
  EXPECT_EQ(table.count(), 1);
}

TEST_F(NameHashTableTest, SameNameTwiceFindsTheFirstAndRemovesTheGivenOne) {
  for (bool removeFirst : {true, false}) {
    NameHashTable table;
    Named* older = make("DUP");
    Named* newer = make("DUP");
    table.insert(older);
    table.insert(newer);
    EXPECT_EQ(table.find("DUP"), older);
    // Removing one of the two leaves the other findable, never a stale entry.
    Named* gone = removeFirst ? older : newer;
    Named* kept = removeFirst ? newer : older;
    EXPECT_TRUE(table.remove(gone));
    EXPECT_EQ(table.find("DUP"), kept);
    // Removal goes by the object, not its name: the other DUP is still in the table, yet this
    // answers false.
    EXPECT_FALSE(table.remove(gone));
    EXPECT_EQ(table.count(), 1);
    int held = 0;
    for (int i = 0; i < table.size(); ++i) held += table.slot(i) == kept;
    // One slot exactly: closing the gap must move the remaining entry, not leave a copy behind.
    EXPECT_EQ(held, 1);
  }
}

TEST_F(NameHashTableTest, AgreesWithAMapUnderRandomInsertsAndRemovals) {
  RandomGenerator random;
  NameHashTable table;
  std::multimap<std::string, Named*> model;
  for (int step = 0; step < 20000; ++step) {
    int r = random.next();
    // A small name space, so that same-named entries and long clusters are common.
    std::string name = "K" + std::to_string(r % 700);
    // About two steps in three insert, so the table keeps growing while entries also leave it. An
    // empty model forces an insertion, since there is nothing to remove.
    if ((r / 700) % 3 != 0 || model.empty()) {
      Named* object = make(name);
      table.insert(object);
      model.emplace(name, object);
    } else {
      // The drawn name may be absent; the next name in order is taken instead, or the first one
      // when none follows, so a removal step always has a victim.
      auto it = model.lower_bound(name);
      if (it == model.end()) it = model.begin();
      // Remove a later duplicate as often as the first one.
      auto range = model.equal_range(it->first);
      auto victim = range.first;
      if ((r & 1) && std::next(victim) != range.second) ++victim;
      ASSERT_TRUE(table.remove(victim->second));
      model.erase(victim);
    }
    ASSERT_EQ(table.count(), static_cast<int>(model.size()));
    // Holds after every step, which guarantees the empty slots that end an unsuccessful search.
    ASSERT_LE(table.count(), table.size() / 2);
  }
  for (int k = 0; k < 700; ++k) {
    std::string name = "K" + std::to_string(k);
    auto range = model.equal_range(name);
    Named* found = static_cast<Named*>(table.find(name));
    if (range.first == range.second) {
      EXPECT_EQ(found, nullptr) << name;
    } else {
      bool known = false;
      // Removals can change which duplicate comes first, so any live object of that name is
      // accepted.
      for (auto it = range.first; it != range.second; ++it) known |= it->second == found;
      EXPECT_TRUE(known) << name;
    }
  }
  // Equal sizes, together with each model object being found among the walked ones, show that the
  // table holds exactly the model's objects, with none lost or doubled.
  std::multimap<std::string, Named*> walked;
  for (int i = 0; i < table.size(); ++i)
    if (NamedThing* t = table.slot(i)) walked.emplace(t->name().c_str(), static_cast<Named*>(t));
  EXPECT_EQ(walked.size(), model.size());
  for (auto& [name, object] : model) {
    auto range = walked.equal_range(name);
    bool there = false;
    for (auto it = range.first; it != range.second; ++it) there |= it->second == object;
    EXPECT_TRUE(there) << name;
  }
}

// Counts destructions through a pointer to the test's own counter, which must outlive the object.
struct Counted : NamedThing {
  Counted(const char* name, int* deaths) : NamedThing(String(name)), deaths(deaths) {}
  ~Counted() override { ++*deaths; }
  int* deaths;
};

TEST_F(NameHashTableTest, DeleteAllDeletesEveryObject) {
  int deaths = 0;
  NameHashTable table;
  // The repeated Q checks that same-named objects are each deleted, not just one per name.
  for (const char* n : {"P", "Q", "R", "Q"}) table.insert(new Counted(n, &deaths));
  table.deleteAll();
  EXPECT_EQ(deaths, 4);
  EXPECT_EQ(table.count(), 0);
  for (int i = 0; i < table.size(); ++i) EXPECT_EQ(table.slot(i), nullptr);
}

// ---- IndexRangeMap ---------------------------------------------------------------------------

class IndexRangeMapTest : public test::EngineTest {};

TEST_F(IndexRangeMapTest, SlotsAreMadeOnceAndKeepWhatIsStored) {
  IndexRangeMap map;
  Named x("x"), y("y");
  // Chosen around page borders: 511 and 512 fall on different pages of 512, as do 262143 and
  // 262144; the last is the largest int.
  std::vector<int> indexes{0, 1, 499, 500, 511, 512, 600, 1000, 262143, 262144, 2147483647};
  std::map<int, Thing**> addresses;
  for (int i : indexes) {
    Thing** s = map.slot(i);
    EXPECT_EQ(*s, nullptr) << i;
    // A slot that was made but never filled looks the same to lookup as one that does not exist.
    EXPECT_EQ(map.lookup(i), nullptr);
    *s = (i % 2) ? static_cast<Thing*>(&x) : &y;
    addresses[i] = s;
  }
  for (int i : indexes) {
    EXPECT_EQ(map.slot(i), addresses[i]) << i;
    EXPECT_EQ(map.lookup(i), (i % 2) ? static_cast<Thing*>(&x) : &y) << i;
  }
  // Distinct indexes, distinct slots.
  for (auto p = addresses.begin(); std::next(p) != addresses.end(); ++p)
    EXPECT_NE(p->second, std::next(p)->second);
  // Index 2 lies on a page that exists, 5000000 on one that was never made. Unlike slot, lookup
  // answers null for a negative index instead of ending the program.
  EXPECT_EQ(map.lookup(2), nullptr);
  EXPECT_EQ(map.lookup(5000000), nullptr);
  EXPECT_EQ(map.lookup(-1), nullptr);
}

TEST_F(IndexRangeMapTest, RisingSerialsFillPagesDensely) {
  IndexRangeMap map;
  for (int i = 0; i < 5000; ++i) *map.slot(i) = nullptr;
  // Rounds up to whole pages: 5000 indexes need ten pages of 512, the last one partly used.
  EXPECT_EQ(map.pageCount(), (5000 + 511) / 512);
  map.slot(2000000000);   // a stray large index costs one page
  EXPECT_EQ(map.pageCount(), (5000 + 511) / 512 + 1);
}

TEST_F(IndexRangeMapTest, NegativeIndexIsRefused) {
  IndexRangeMap map;
  EXPECT_THROW(map.slot(-1), test::ProgramEnded);
  // The smallest int, written as a difference because 2147483648 does not fit an int before the
  // minus applies.
  EXPECT_THROW(map.slot(-2147483647 - 1), test::ProgramEnded);
}

}  // namespace
}  // namespace tw
