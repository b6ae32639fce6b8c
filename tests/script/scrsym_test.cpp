// The symbol table: buckets and depths, case, the hash of bytes above 127, repeated names and
// the dump of variables.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "script/scrsym.h"

namespace tw::test {
namespace {

// Checks the symbol table through the pair of bucket and depth that each symbol carries. The hash
// picks the bucket, the order of entry within it gives the depth, and valueOf turns a found symbol
// back into its stored value. Each table is local to its test, so depths start at 0.
TEST(SymbolTableTest, HashTakesBytesAboveOneHundredTwentySevenAsNegative) {
  EXPECT_EQ(symbolHash(""), 0u);
  EXPECT_EQ(symbolHash("a"), 97u);
  // As a signed char, E9 is -23. The 97 of the letter a is shifted to 1552, and 1552 - 23 = 1529
  // is then reduced to a bucket.
  EXPECT_EQ(symbolHash("a\xE9"), (97u * 16u - 23u) % SYMBOL_BUCKETS);
  // The top four bits fold back into bits 4 to 7.
  std::uint32_t h = 0;
  for (char c : std::string("abcdefghij")) {
    h = (h << 4) + static_cast<std::uint32_t>(c);
    std::uint32_t g = h & 0xF0000000u;
    // The second g clears the top four bits, so the next shift by four loses nothing.
    h = h ^ (g >> 24) ^ g;
  }
  EXPECT_EQ(symbolHash("abcdefghij"), h % SYMBOL_BUCKETS);
}

TEST(SymbolTableTest, NamesOfOneBucketGetDepthsInOrderOfFirstUse) {
  std::string first = "n0", second;
  for (int i = 1; second.empty(); ++i) {
    std::string candidate = "n" + std::to_string(i);
    if (symbolHash(candidate.c_str()) == symbolHash(first.c_str())) second = candidate;
  }
  SymbolTable table;
  std::uint32_t b1, d1, b2, d2;
  // The later name goes in first, so depth is seen to follow insertion and not spelling.
  table.insert(second.c_str(), b1, d1);
  table.insert(first.c_str(), b2, d2);
  EXPECT_EQ(b1, b2);
  EXPECT_EQ(d1, 0u);
  EXPECT_EQ(d2, 1u);
  ScriptValue symbol;
  ASSERT_TRUE(table.find(first.c_str(), symbol));
  EXPECT_EQ(symbol.kind(), ScriptValueKind::SYMBOL);
  EXPECT_EQ(symbol.depth(), 1u);
  const char* name = nullptr;
  ASSERT_TRUE(table.nameAt(b1, 0, name));
  EXPECT_EQ(name, second);
  // Two entries fill depths 0 and 1, so depth 2 is refused.
  EXPECT_FALSE(table.nameAt(b1, 2, name));
  EXPECT_EQ(table.entryAt(b1, 0)->next(), table.entryAt(b1, 1));
}

TEST(SymbolTableTest, NamesAreCaseSensitiveAndTheFirstOfTwinsIsFound) {
  SymbolTable table;
  ScriptValue place, Place, twin;
  table.define("place", place);
  table.define("Place", Place);
  // A repeated define adds a separate entry with its own value and leaves the first untouched.
  table.define("place", twin);
  *table.valueOf(place) = ScriptValue(1.0f);
  *table.valueOf(Place) = ScriptValue(2.0f);
  *table.valueOf(twin) = ScriptValue(3.0f);
  ScriptValue found;
  ASSERT_TRUE(table.find("place", found));
  EXPECT_EQ(table.valueOf(found)->number(), 1.0f);
  ASSERT_TRUE(table.find("Place", found));
  EXPECT_EQ(table.valueOf(found)->number(), 2.0f);
  EXPECT_FALSE(table.find("PLACE", found));
}

TEST(SymbolTableTest, DumpListsVariablesOnly) {
  SymbolTable table;
  ScriptValue command, variable;
  table.define("place", command);
  *table.valueOf(command) = ScriptValue(static_cast<BuiltinHandler>(nullptr));
  std::ostringstream empty;
  table.dump(empty);
  EXPECT_EQ(empty.str(), "");
  table.define("x", variable);
  *table.valueOf(variable) = ScriptValue(3.0f);
  std::ostringstream out;
  table.dump(out);
  EXPECT_EQ(out.str(), "x  3\n");
}

}  // namespace
}  // namespace tw::test
