// The die file: header, IOB entries, special pins, the clock buffer, the completed tables,
// and a failed read that leaves the previous die alone.

#include <functional>

#include "devicetest.h"

namespace tw {
namespace {

using test::completeDieLines;
using test::dropLine;
using test::joinLines;
using test::replaceLine;

// Writes die files as text, reads them through readDieFile() and compares the shared die state and
// the reports with what the text should give. Most tests take the lines of a complete die and
// change a few of them, so that a single departure explains the outcome. A successful read
// replaces the size, wire lengths, tables, part and buffer location together, and a failed one
// changes none of them. Reports pile up until clearReports(), so loops over cases clear them
// before each read.
class DieTest : public test::DeviceTest {
protected:
  void SetUp() override {
    DeviceTest::SetUp();
    dir_ = test::scratchDirectory("die");
  }

  // Each call overwrites chip.die, the name that part_ gives as its die file. The part is passed
  // by address, and Die::part() is later compared with that address.
  bool readDie(const std::string& text) {
    test::writeTextFile(dir_ + "/chip.die", text);
    return readDieFile(String(dir_), &part_);
  }
  bool readDie(const std::vector<std::string>& lines) { return readDie(joinLines(lines)); }

  // The die errors reported, without the "Internal Error: " wrapping.
  std::vector<std::string> dieErrors() const {
    std::vector<std::string> out;
    for (const std::string& t : reportTexts(49250))
      if (t.find(": Line ") != std::string::npos) out.push_back(t.substr(t.find(": Line ") + 2));
    return out;
  }
  std::string dieFile() const { return dir_ + "/chip.die"; }

  std::string dir_;
  // The arguments are device, die file, package, package file, speed grade and delay file. These
  // tests depend on the second, which is the file opened under dir_.
  Part part_{String("8403"), String("chip.die"), String("TQ144"), String("*"), String("2"),
             String("x.dly")};
};

TEST_F(DieTest, DefaultsBeforeAnyDie) {
  // The size reads as 8, giving 16 * 8 = 128 cells, even with no die loaded. Whether a die is
  // there must be asked of hasTables(), not of the size.
  EXPECT_EQ(Die::size(), 8);
  EXPECT_EQ(Die::cellsPerSide(), 128);
  EXPECT_EQ(Die::wireLength(Level(Level::LEVEL3)), 128);
  EXPECT_FALSE(Die::hasTables());
  EXPECT_FALSE(dieIobRecord(Side::BOTTOM, 0).hasPad());
  EXPECT_EQ(specialPinRecord(SpecialPin::GCLK).side, Side::NONE);
  EXPECT_EQ(Die::bufferLocation().index(), -1);
}

TEST_F(DieTest, ACompleteDieSetsSizeWireLengthsAndTables) {
  std::vector<std::string> lines = completeDieLines(4);
  // B0 and B2 have to swap pads together. Changing B0 alone would give pad B2 two sites and leave
  // B0 without one, and the tables would not complete.
  replaceLine(lines, "IOB B0", "IOB B0 B1 B 2   ; a pad position with a blank in it");
  replaceLine(lines, "IOB B2", "IOB B2 NONE B0 ~ 5");
  replaceLine(lines, "IOB T3", "IOB T3 T3 T3 7 250");
  // At 64 positions a side, the 99 pins fill B0 to B63 and T0 to T34, so L50 is free for this
  // pair.
  replaceLine(lines, "D0", "D0 L50 in");
  replaceLine(lines, "D0EN_", "D0EN_ L50 INT");
  replaceLine(lines, "GCLK", "GCLK NONE IN");
  lines.push_back("CLBUF 31");
  ASSERT_TRUE(readDie(lines));
  EXPECT_TRUE(reports().empty());

  EXPECT_EQ(Die::size(), 4);
  EXPECT_EQ(Die::cellsPerSide(), 64);
  EXPECT_EQ(Die::deviceSizeCode(), 1);
  // The top level is the side of the chip rather than four times the level below: 64 here, but 48
  // on a die of size 3.
  const int lengths[] = {1, 4, 16, 64};
  for (int l = Level::LEVEL0; l <= Level::LEVEL3; ++l) EXPECT_EQ(Die::wireLength(Level(l)), lengths[l]);
  // The die refers to the caller's part by address, so that part has to outlive its use as the
  // die's part.
  EXPECT_EQ(Die::part(), &part_);
  EXPECT_EQ(Die::bufferLocation().index(), 31);

  const DieIobRecord& b0 = dieIobRecord(Side::BOTTOM, 0);
  EXPECT_EQ(b0[DieIobRecord::IOB_SIDE], Side::BOTTOM);
  EXPECT_EQ(b0[DieIobRecord::IOB_POSITION], 1);
  EXPECT_EQ(b0[DieIobRecord::PAD_POSITION], 2);
  EXPECT_EQ(b0[DieIobRecord::OUTPUT_CLASS], 0);   // no classes given
  EXPECT_EQ(b0[DieIobRecord::INPUT_CLASS], 0);
  const DieIobRecord& b2 = dieIobRecord(Side::BOTTOM, 2);
  EXPECT_FALSE(b2.hasIob());
  EXPECT_EQ(b2[DieIobRecord::OUTPUT_CLASS], 0);
  EXPECT_EQ(b2[DieIobRecord::INPUT_CLASS], 5);
  // B0 names B2 as its pad and B2 names B0: the reverse links cross.
  EXPECT_EQ(b2[DieIobRecord::PAIR_POSITION], 0);
  EXPECT_EQ(b0[DieIobRecord::PAIR_POSITION], 2);
  EXPECT_EQ(dieIobRecord(Side::TOP, 3)[DieIobRecord::INPUT_CLASS], 250);

  // A data pin and its enable pin share a site, in the pin and enable-pin bytes.
  const DieIobRecord& l50 = dieIobRecord(Side::LEFT, 50);
  EXPECT_EQ(l50[DieIobRecord::PIN], SpecialPin::D0);
  EXPECT_EQ(l50[DieIobRecord::ENABLE_PIN], SpecialPin::D0EN_);
  EXPECT_EQ(SpecialPin(SpecialPin::D0).dieSide(), Side::LEFT);
  EXPECT_EQ(SpecialPin(SpecialPin::D0).diePosition(), 50);
  EXPECT_TRUE(SpecialPin(SpecialPin::D0).isKind1or4());   // kind words in any case
  EXPECT_TRUE(SpecialPin(SpecialPin::D0EN_).isKind3());
  EXPECT_EQ(specialPinAt(Side::LEFT, 50), SpecialPin::D0EN_);   // the highest code wins

  // A pin listed with no position is nowhere, and no place finds it.
  EXPECT_EQ(specialPinRecord(SpecialPin::GCLK).side, Side::NONE);
  EXPECT_EQ(specialPinRecord(SpecialPin::GCLK).position, -1);
  // NUM_BIT_TYPES is the answer for no pin. GCLK's record holds exactly NONE and -1, yet asking
  // for that place must not find it.
  EXPECT_EQ(specialPinAt(Side(Side::NONE), -1), SpecialPin::NUM_BIT_TYPES);
  EXPECT_EQ(specialPinAt(Side::BOTTOM, SpecialPin::GCLK), SpecialPin::NUM_BIT_TYPES);
}

// Each case spoils a fresh copy of a complete die of size 3 and names the one error expected. Size
// 3 gives positions 0 to 47, so B48 and L48 are the first ones past a side. Its pins end at L2,
// which leaves L10 empty for the cases that put two pins on one site.
TEST_F(DieTest, EveryFailureIsAReportedDieErrorWithItsLine) {
  struct Case {
    const char* what;
    std::function<void(std::vector<std::string>&)> edit;
    std::string error;   // "" for a report other than a die error
  };
  // Line numbers: 1 is the header, 2.. the IOB entries (B0 is line 2), then the pins.
  auto lineOf = [](const std::vector<std::string>& lines, const std::string& prefix) {
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].compare(0, prefix.size() + 1, prefix + " ") == 0) return int(i) + 1;
    return 0;
  };
  // The header, 4 * 48 = 192 IOB entries and 99 pins make 292 lines. Failures to complete the
  // tables are reported one line past the last entry: 293 when a line was replaced, but 292 when
  // one was dropped. The second GCLK is also reported at 293, because that is where it stands.
  const int lastLine = static_cast<int>(completeDieLines(3).size());
  const int b4 = lineOf(completeDieLines(3), "IOB B4");   // the line the cases edit
  const int gclk = lineOf(completeDieLines(3), "GCLK");
  const Case cases[] = {
      {"keyword", [](auto& l) { l[0] = "DIES chip 3"; }, "Line 1: Missing DIE keyword"},
      {"size 9", [](auto& l) { l[0] = "DIE chip 9"; }, "Line 1: Invalid die size after die name"},
      {"size 2", [](auto& l) { l[0] = "DIE chip 2"; }, "Line 1: Invalid die size after die name"},
      {"size text", [](auto& l) { l[0] = "DIE chip x"; }, "Line 1: Invalid die size after die name"},
      {"size on next line", [](auto& l) { l[0] = "DIE chip\n3"; },
       "Line 1: Missing die size (number of 16x16 tiles on the chip) after die name"},
      {"size behind a comment", [](auto& l) { l[0] = "DIE chip ; 3"; },
       "Line 1: Missing die size (number of 16x16 tiles on the chip) after die name"},
      {"size 5 aliases", [](auto& l) { l[0] = "DIE chip 5"; },
       "Line 1: Unsupported die size after die name: the configuration layouts serve the sizes 3, "
       "4, 6 and 8"},
      {"size 7 aliases", [](auto& l) { l[0] = "DIE chip 7"; },
       "Line 1: Unsupported die size after die name: the configuration layouts serve the sizes 3, "
       "4, 6 and 8"},
      {"site twice", [](auto& l) { l[5] = "IOB B0 B0 B0"; },
       "Line " + std::to_string(b4) + ": Bad IOB entry"},
      {"site NONE", [](auto& l) { l[5] = "IOB NONE B0 B0"; },
       "Line " + std::to_string(b4) + ": Bad IOB entry"},
      {"site beyond the side", [](auto& l) { l[5] = "IOB B48 B0 B0"; },
       "Line " + std::to_string(b4) + ": Bad IOB entry"},
      {"pad beyond the side", [](auto& l) { l[5] = "IOB B4 B0 L48"; },
       "Line " + std::to_string(b4) + ": Bad IOB entry"},
      {"side letter", [](auto& l) { l[5] = "IOB Q5 B5 B5"; },
       "Line " + std::to_string(b4) + ": Bad IOB entry"},
      {"letter with text", [](auto& l) { l[5] = "IOB B5x B5 B5"; },
       "Line " + std::to_string(b4) + ": Bad IOB entry"},
      {"class above 255", [](auto& l) { l[5] = "IOB B4 B4 B4 256 0"; },
       "Line " + std::to_string(b4) + ": Bad IOB entry"},
      {"class not a number", [](auto& l) { l[5] = "IOB B4 B4 B4 3x 0"; },
       "Line " + std::to_string(b4) + ": Bad IOB entry"},
      {"unknown pin", [](auto& l) { l[5] = "gclk L3 IN"; },
       "Line " + std::to_string(b4) + ": Bad Bit type"},
      {"pin beyond the side", [gclk](auto& l) { l[gclk - 1] = "GCLK L48 IN"; },
       "Line " + std::to_string(gclk) + ": Bad IOB Side or Index for bit"},
      {"pin kind", [gclk](auto& l) { l[gclk - 1] = "GCLK L3 INOUT"; },
       "Line " + std::to_string(gclk) + ": Bad IOB Side or Index for bit"},
      {"pin twice", [](auto& l) { l.push_back("GCLK L3 IN"); },
       "Line " + std::to_string(lastLine + 1) + ": Bad IOB Side or Index for bit"},
      {"missing site", [](auto& l) { dropLine(l, "IOB R47"); },
       "Line " + std::to_string(lastLine) + ": Failed to complete tables"},
      {"missing pin", [](auto& l) { dropLine(l, "A17"); },
       "Line " + std::to_string(lastLine) + ": Failed to complete tables"},
      {"two sites, one pad", [](auto& l) { replaceLine(l, "IOB B1", "IOB B1 B1 B0"); },
       "Line " + std::to_string(lastLine + 1) + ": Failed to complete tables"},
      {"pad-less sites serving each other",
       [](auto& l) { replaceLine(l, "IOB B1", "IOB B1 B2 NONE"); replaceLine(l, "IOB B2", "IOB B2 B1 NONE"); },
       "Line " + std::to_string(lastLine + 1) + ": Failed to complete tables"},
      {"a pad-less site serving itself", [](auto& l) { replaceLine(l, "IOB B1", "IOB B1 B1 NONE"); },
       "Line " + std::to_string(lastLine + 1) + ": Failed to complete tables"},
      {"two enable pins at a site",
       [](auto& l) { replaceLine(l, "D1EN_", "D1EN_ L10 INT"); replaceLine(l, "D2EN_", "D2EN_ L10 INT"); },
       "Line " + std::to_string(lastLine + 1) + ": Failed to complete tables"},
      {"two pins at a site",
       [](auto& l) { replaceLine(l, "A0", "A0 L10 IN"); replaceLine(l, "A1", "A1 L10 IN"); },
       "Line " + std::to_string(lastLine + 1) + ": Failed to complete tables"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearReports();
    std::vector<std::string> lines = completeDieLines(3);
    c.edit(lines);
    EXPECT_FALSE(readDie(lines));
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].severity, static_cast<int>(Severity::Error));
    EXPECT_EQ(dieErrors(), std::vector<std::string>{c.error});
    EXPECT_NE(reports()[0].text.find("Package File: " + dieFile() + ": Internal Error"),
              std::string::npos)
        << reports()[0].text;
    // No good die is read in this test, so tables found here would have come from a failed read.
    EXPECT_FALSE(Die::hasTables());
  }
}

TEST_F(DieTest, MissingDieNameAndMissingFile) {
  EXPECT_FALSE(readDie("; no name\nDIE\n"));
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].text, "Package File: : Internal Error: Missing name of die in " +
                                   dieFile() + ":3");
  clearReports();
  // With no part to name a die file, the default name is tried. This test has written only
  // chip.die, so the open fails.
  EXPECT_FALSE(readDieFile(String(dir_), nullptr));   // no part: 8410.die
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].id, 49183);
  EXPECT_NE(reports()[0].text.find(dir_ + "/8410.die: Cannot open file die file"), std::string::npos);
}

TEST_F(DieTest, ClockBufferLocations) {
  struct Case {
    const char* entry;
    bool ok;
    int location;
    std::string complaint;
  };
  const int line = static_cast<int>(completeDieLines(3).size()) + 1;
  const std::string at = ", at " + dir_ + "/chip.die:" + std::to_string(line);
  // With 48 cells per side the valid locations run from 1 to 46; both ends and their neighbours 0
  // and 47 are tried. CLBUF with no number is valid and leaves the index at -1. The text x5 comes
  // back as X5 in the complaint.
  const Case cases[] = {
      {"CLBUF", true, -1, ""},
      {"CLBUF ; no buffer on this die", true, -1, ""},
      {"CLBUF 1", true, 1, ""},
      {"CLBUF 46", true, 46, ""},
      {"CLBUF 20 ; middle", true, 20, ""},
      {"CLBUF 0", false, 0, "Invalid buffer location 0, must be between 1 and 46" + at},
      {"CLBUF 47", false, 0, "Invalid buffer location 47, must be between 1 and 46" + at},
      {"CLBUF x5", false, 0, "Expected an integer for a buffer location, not X5" + at},
      {"CLBUF 5 6", false, 0, "Only one buffer currently supported: 6" + at},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    clearReports();
    restartProgram();
    std::vector<std::string> lines = completeDieLines(3);
    lines.push_back(c.entry);
    EXPECT_EQ(readDie(lines), c.ok);
    if (c.ok) {
      EXPECT_TRUE(reports().empty());
      EXPECT_EQ(Die::bufferLocation().index(), c.location);
    } else {
      ASSERT_EQ(reports().size(), 1u);
      EXPECT_EQ(reports()[0].text, "Package File: " + dieFile() +
                                       ": Internal Error: " + c.complaint);
    }
  }
  // A bad location fails the die, but the entries after it are still read and checked.
  clearReports();
  std::vector<std::string> lines = completeDieLines(3);
  lines.insert(lines.begin() + 1, "CLBUF 0");
  lines.push_back("FOO B1 IN");
  EXPECT_FALSE(readDie(lines));
  EXPECT_EQ(reports().size(), 2u);
  EXPECT_EQ(dieErrors().back(), "Line " + std::to_string(lines.size()) + ": Bad Bit type");
}

TEST_F(DieTest, AFailedReadLeavesThePreviousDieWhole) {
  std::vector<std::string> good = completeDieLines(4);
  good.push_back("CLBUF 30");
  ASSERT_TRUE(readDie(good));
  Part other(String("x"), String("chip.die"), String("y"), String("*"), String("1"), String("z"));
  std::vector<std::string> bad = completeDieLines(3);
  bad.push_back("CLBUF 10");
  // The missing pin shows only when the tables are completed at the end. By then the new size, the
  // sites and the buffer location 10 have all been read, so any value stored too early would show
  // below.
  dropLine(bad, "A17");
  test::writeTextFile(dieFile(), joinLines(bad));
  // Called directly because readDie() passes part_; a different part shows whether Die::part() was
  // changed.
  EXPECT_FALSE(readDieFile(String(dir_), &other));

  EXPECT_EQ(Die::size(), 4);
  EXPECT_EQ(Die::cellsPerSide(), 64);
  EXPECT_EQ(Die::wireLength(Level(Level::LEVEL3)), 64);
  EXPECT_EQ(Die::part(), &part_);
  EXPECT_EQ(Die::bufferLocation().index(), 30);
  EXPECT_TRUE(Die::hasTables());
  // Position 63 exists on the die of size 4 but not on one of size 3, whose sides end at 47.
  EXPECT_EQ(dieIobRecord(Side::RIGHT, 63)[DieIobRecord::PAD_POSITION], 63);
  EXPECT_EQ(SpecialPin(SpecialPin::A17).diePosition(), SpecialPin::A17 % 64);

  // The next good die replaces everything, the chip length included.
  ASSERT_TRUE(readDie(completeDieLines(3)));
  EXPECT_EQ(Die::cellsPerSide(), 48);
  EXPECT_EQ(Die::wireLength(Level(Level::LEVEL3)), 48);
  // This die has no CLBUF entry, so the location goes back to -1 instead of keeping the 30 read
  // earlier.
  EXPECT_EQ(Die::bufferLocation().index(), -1);
}

TEST_F(DieTest, TheLastNumberOfTheFileNeedsNoLineEnd) {
  std::vector<std::string> lines = completeDieLines(3);
  dropLine(lines, "IOB R47");
  // The entry for R47 now follows the pins, so IOB entries need not come first. Its final 4 is
  // ended by the end of the file alone and must still be read as a number.
  EXPECT_TRUE(readDie(joinLines(lines) + "IOB R47 R47 R47 3 4"));
  EXPECT_EQ(dieIobRecord(Side::RIGHT, 47)[DieIobRecord::INPUT_CLASS], 4);
}

TEST(BufferLocationTest, DistancesAlongTheDiagonal) {
  BufferLocation none;
  EXPECT_FALSE(none.isSet());
  EXPECT_FALSE(none.isWithin(Point(0, 0), Point(100, 100)));
  // With no buffer set, the whole distance counts: 3 + 4 = 7.
  EXPECT_EQ(none.distanceBeyond(Point(0, 0), Point(3, 4)), 7);
  // Zero counts as unset, just like the -1 of a die without a buffer.
  EXPECT_FALSE(BufferLocation(0).isSet());

  BufferLocation b(10);
  EXPECT_TRUE(b.isSet());
  EXPECT_EQ(b.index(), 10);
  EXPECT_FALSE(b.isWithin(Point(0, 0), Point(4, 5)));    // 9
  EXPECT_TRUE(b.isWithin(Point(0, 0), Point(4, 6)));     // 10
  EXPECT_TRUE(b.isObjectWithin(Point(10, 10), Point(0, 0)));
  // Both points have x + y = 10, the buffer's own index, but a move with no net progress along the
  // diagonal is not taken to pass it.
  EXPECT_FALSE(b.isWithin(Point(0, 10), Point(10, 0)));  // dx + dy = 0
  // A distance of 9 does not reach the buffer at 10, so all 9 count. A distance of 8 + 7 = 15
  // passes it, and only the 5 beyond it count.
  EXPECT_EQ(b.distanceBeyond(Point(0, 0), Point(4, 5)), 9);
  EXPECT_EQ(b.distanceBeyond(Point(0, 0), Point(8, 7)), 5);
}

}  // namespace
}  // namespace tw
