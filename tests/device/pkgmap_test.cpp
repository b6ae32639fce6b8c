// The package pin map: loading, lookups both ways, the file's errors, and the pad record.

#include <sstream>

#include "devicetest.h"
#include "foundation/sexpr.h"

namespace tw {
namespace {

// Writes a map text to p.pkg in a scratch directory and loads it for part_. The tests then read
// the result through static calls on PackagePinMap, so the loaded map is shared program state: it
// stays until another load or restartProgram, whichever helper put it there.
class PackagePinMapTest : public test::DeviceTest {
protected:
  void SetUp() override {
    DeviceTest::SetUp();
    dir_ = test::scratchDirectory("pkgmap");
  }

  bool load(const std::string& text) {
    test::writeTextFile(dir_ + "/p.pkg", text);
    return loadPackagePinMap(String(dir_), &part_);
  }
  std::string path() const { return dir_ + "/p.pkg"; }
  // The pointer is followed only when pinAt returns true. A free position and one outside the side
  // both give "-", so a test that must tell them apart needs pinAt itself.
  std::string pin(int side, int position) const {
    const String* name = nullptr;
    return PackagePinMap::pinAt(Side(side), position, name) ? name->str() : std::string("-");
  }

  std::string dir_;
  // The fourth value is the file name that load writes in dir_; if the two differ, the loader
  // looks for another file.
  Part part_{String("8410"), String("8410.die"), String("PQ208"), String("p.pkg"), String("2"),
             String("x.dly")};
};

TEST_F(PackagePinMapTest, NothingBeforeTheFirstLoad) {
  String dummy;
  // A non-null start makes the later nullptr check prove that a failed pinAt clears the pointer.
  // The 7 in position shows the opposite habit of findPin, which leaves its result alone on
  // failure.
  const String* name = &dummy;
  EXPECT_FALSE(PackagePinMap::pinAt(Side::TOP, 0, name));
  EXPECT_EQ(name, nullptr);
  Side side;
  int position = 7;
  EXPECT_FALSE(PackagePinMap::findPin("A1", side, position));
  EXPECT_EQ(position, 7);
  EXPECT_EQ(PackagePinMap::currentPart(), nullptr);
}

TEST_F(PackagePinMapTest, EntriesAreFoundBothWays) {
  // Line ends do not separate entries, as the S127 and E5 pair on one line shows. S127 is the last
  // position of a side of 128, the size in force when no die file has been read.
  ASSERT_TRUE(load("package PQ208 208 PQFP 8410 A ; header\n"
                   "pin N0 A1\n"
                   "pin W3 B7\n"
                   "pin S127 C1 pin E5 C2\n"
                   "pin E6 X1\n"
                   "pin E6 X2   ; the later name wins\n"
                   "pin N1 pin N2 D4\n"));   // an entry without a name stores nothing
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(PackagePinMap::currentPart(), &part_);
  EXPECT_EQ(PackagePinMap::positionsPerSide(), 128);
  EXPECT_EQ(pin(Side::TOP, 0), "A1");
  EXPECT_EQ(pin(Side::LEFT, 3), "B7");
  EXPECT_EQ(pin(Side::BOTTOM, 127), "C1");
  EXPECT_EQ(pin(Side::RIGHT, 5), "C2");
  EXPECT_EQ(pin(Side::RIGHT, 6), "X2");
  // After N1 the reader meets the word pin where a name would stand, so TOP 1 stays free and N2 is
  // still read as an entry of its own.
  EXPECT_EQ(pin(Side::TOP, 1), "-");
  EXPECT_EQ(pin(Side::TOP, 2), "D4");
  EXPECT_EQ(pin(Side::TOP, 128), "-");
  EXPECT_EQ(pin(Side::TOP, -1), "-");

  Side side;
  int position = -1;
  // Names are looked up without regard to case: a1 finds the stored A1.
  ASSERT_TRUE(PackagePinMap::findPin("a1", side, position));
  EXPECT_EQ(side, Side::TOP);
  EXPECT_EQ(position, 0);
  ASSERT_TRUE(PackagePinMap::findPin("c2", side, position));
  EXPECT_EQ(side, Side::RIGHT);
  EXPECT_EQ(position, 5);
  // X2 replaced X1 at E6, so the reverse lookup must forget X1 as well.
  EXPECT_FALSE(PackagePinMap::findPin("X1", side, position));
}

TEST_F(PackagePinMapTest, APartWithoutPackageFileHasAnEmptyMap) {
  // This load puts A1 at TOP 0 first, so the "-" at the end proves that the second load threw the
  // old entries away.
  ASSERT_TRUE(load("package PQ208 208 PQFP 8410 A\npin N0 A1\n"));
  // With "*" in the file name's place the load succeeds and reads nothing, although p.pkg still
  // lies in the same directory.
  Part bare(String("8410"), String("8410.die"), String("DIE"), String("*"), String("2"),
            String("x.dly"));
  ASSERT_TRUE(loadPackagePinMap(String(dir_), &bare));
  EXPECT_EQ(PackagePinMap::currentPart(), &bare);
  EXPECT_EQ(pin(Side::TOP, 0), "-");
}

TEST_F(PackagePinMapTest, ErrorsAreReportedWithTheirLine) {
  struct Case {
    const char* what;
    const char* text;
    std::string error;          // the report's text after "Internal Error: "
    std::vector<std::string> kept;   // pins at TOP 0 and TOP 1 afterwards
  };
  // Entries read before an error stay in the map. An unknown keyword or side ends the reading, so
  // A3 at N1 is lost after "pin X1 A2"; a bad position skips only its own entry, so A3 is kept
  // after "pin N128 A2". The load returns false either way.
  const Case cases[] = {
      {"no package keyword", "; map\nPACKAGE a b c d e\npin N0 A1\n",
       "Line 2: Unknown keyword in map file: PACKAGE; expected 'package'", {"-", "-"}},
      {"not a pin", "package a b c d e\npin N0 A1\npins N1 A2\n",
       "Line 3: Unknown keyword in map file: pins; expected 'pin'", {"A1", "-"}},
      {"unknown side", "package a b c d e\npin N0 A1\npin X1 A2\npin N1 A3\n",
       "Line 3: Unknown side X, expected one of NSEW", {"A1", "-"}},
      {"header only", "package a b c d e\n", "Line 2: No pin entries in map file", {"-", "-"}},
      {"position beyond the side", "package a b c d e\npin N0 A1\npin N128 A2\npin N1 A3\n",
       "Line 3: Bad position for pin A2, expected N0 to N127", {"A1", "A3"}},
      {"position without digits", "package a b c d e\npin N A2\npin N1 A3\n",
       "Line 2: Bad position for pin A2, expected N0 to N127", {"-", "A3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without the restart, pins kept from the case before could pass for pins of this one; without
    // clearReports the count of one would fail.
    restartProgram();
    clearReports();
    EXPECT_FALSE(load(c.text));
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].text,
              "Package File: " + path() + ": Internal Error: " + c.error);
    EXPECT_EQ(pin(Side::TOP, 0), c.kept[0]);
    EXPECT_EQ(pin(Side::TOP, 1), c.kept[1]);
  }
  EXPECT_EQ(currentLineNumber(), 1);   // the tokenizer's place is restored

  clearReports();
  // A file that cannot be opened is reported without a line number and without the "Internal
  // Error" part.
  EXPECT_FALSE(readPackageFile((dir_ + "/missing.pkg").c_str()));
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].text, "Package File: " + dir_ +
                                   "/missing.pkg: Cannot open file this package file");
}

TEST_F(PackagePinMapTest, TheMapFollowsTheDieItWasLoadedFor) {
  std::vector<std::string> lines = test::completeDieLines(3);
  test::writeTextFile(dir_ + "/8410.die", test::joinLines(lines));
  // The die must be read before the map, since its size sets the bound for positions. Here a side
  // has 48, so E47 is the last one accepted and E48 makes the load return false while Z1 is kept.
  ASSERT_TRUE(readDieFile(String(dir_), nullptr));
  EXPECT_FALSE(load("package a b c d e\npin E47 Z1\npin E48 Z2\n"));
  EXPECT_EQ(PackagePinMap::positionsPerSide(), 48);
  EXPECT_EQ(pin(Side::RIGHT, 47), "Z1");
  EXPECT_TRUE(sawText("Bad position for pin Z2, expected E0 to E47"));
}

TEST(PadRecordTest, WrittenOnALineOfItsOwnAndReadUpperCased) {
  std::ostringstream out;
  writePadRecordStart(out, 2, String("P12"), String("CLKA"));
  writePadRecordEnd(out);
  // An empty net name leaves out the inner PAD part. The record stays open until writePadRecordEnd
  // adds the closing parenthesis, so a caller can write properties such as LOC in between.
  writePadRecordStart(out, 2, String("P13"), String());
  out << "(LOC B5) ";
  writePadRecordEnd(out);
  EXPECT_EQ(out.str(), "\n  (PAD P12 (PAD CLKA))\n  (PAD P13(LOC B5) )");

  std::ostringstream ref;
  EXPECT_TRUE(writePadOutputRef(ref));
  EXPECT_EQ(ref.str(), "OUT");

  // Only the first word is the net name. The reader goes on through the closing parenthesis,
  // dropping "extra", so that the next read starts at "rest".
  std::istringstream in(" clka extra) rest");
  String net;
  EXPECT_TRUE(readPadNetName(in, net));
  EXPECT_EQ(net, "CLKA");
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, "rest");
}

}  // namespace
}  // namespace tw
