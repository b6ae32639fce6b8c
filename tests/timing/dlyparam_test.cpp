// The delay-parameter table and its file.

#include <filesystem>
#include <fstream>

#include "testsupport.h"
#include "timing/dlyparam.h"

namespace tw {
namespace {

// Writes small delay files into a scratch directory, reads them into the one shared table and
// checks its contents and the reports. A path that was already read is not read again, so a test
// that reuses the default file name must reset the table before the next read().
class DelayParameterTest : public test::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    dir_ = test::scratchDirectory("dlyparam");
  }
  bool read(const std::string& text, const std::string& file = "d.dly") {
    // The temporary stream is closed at the end of this statement, so the text is on file before
    // it is read. Binary mode keeps each newline a single character, which the tests on exact line
    // lengths and ends need.
    std::ofstream(dir_ + "/" + file, std::ios::binary | std::ios::trunc) << text;
    return readDelayParameters(String(dir_), String(file));
  }
  std::string path(const std::string& file = "d.dly") const { return dir_ + "/" + file; }
  // The report numbers in the order they were issued, so a comparison also checks the order.
  std::vector<int> ids() const {
    std::vector<int> out;
    for (const auto& r : reports()) out.push_back(r.id);
    return out;
  }
  float value(const char* name) { return table().valueOf(name); }
  DelayParameterTable& table() { return delayParameters(); }

  std::string dir_;
};

TEST_F(DelayParameterTest, LinesOfEveryKind) {
  ASSERT_TRUE(read("# comment\n"
                   "   \n"
                   "NUM_PARAMS 10\n"
                   "rf X 1 2\n"
                   "RKFK Y 1 2 3 4 trailing words\n"
                   "\tLoadA   0.5e1\n"
                   "Neg -1.5\n"
                   "end_params\n"
                   "after 9\n"));
  EXPECT_TRUE(reports().empty());
  // Two parameters from the rf line, four from the rkfk line and two single ones: 2 + 4 + 2 = 8.
  // The capacity of 10 is the announced number.
  EXPECT_EQ(table().count(), 8);
  EXPECT_EQ(table().capacity(), 10);
  EXPECT_EQ(value("x_r"), 1.0f);
  EXPECT_EQ(value("X_F"), 2.0f);
  EXPECT_EQ(value("y_r"), 1.0f);
  // The four values of an rkfk line stand in the order r, kr, f, kf, so the second one belongs to
  // kr and not to f.
  EXPECT_EQ(value("y_kr"), 2.0f);
  EXPECT_EQ(value("y_f"), 3.0f);
  EXPECT_EQ(value("y_kf"), 4.0f);
  EXPECT_EQ(value("loada"), 5.0f);
  EXPECT_EQ(value("neg"), -1.5f);
  EXPECT_EQ(table().indexOf("after"), -1);   // past end_params
  // Names are kept in their order with letter case folded; "_" sorts before letters.
  std::vector<std::string> names;
  for (int i = 0; i < table().count(); ++i) names.push_back(table().nameAt(i));
  EXPECT_EQ(names, (std::vector<std::string>{"LoadA", "Neg", "X_f", "X_r", "Y_f", "Y_kf",
                                             "Y_kr", "Y_r"}));
}

TEST_F(DelayParameterTest, WarningsAndWhatTheyLeave) {
  struct Case {
    const char* what;
    const char* text;
    std::vector<int> ids;
    std::vector<std::string> present;
  };
  // A faulty line is skipped with a warning and the reading goes on, which is why B is present
  // after each of them. An rf line with one value leaves not even its first parameter. An exponent
  // is refused on an rf line, though a single parameter such as "0.5e1" takes it.
  const Case cases[] = {
      {"empty table", "end_params\n", {}, {}},
      {"repeated", "A 1.5\na 2.5\nend_params\n", {49280}, {"A"}},
      {"missing value", "A\nB 1\nend_params\n", {49278}, {"B"}},
      {"keyword alone", "rf\nrkfk\nB 1\nend_params\n", {49278, 49278}, {"B"}},
      {"rf short", "rf X 1\nB 1\nend_params\n", {49278}, {"B"}},
      {"not numeric", "A x1\nB 1\nend_params\n", {49279}, {"B"}},
      {"exponent on rf", "rf X 1e2 3\nB 1\nend_params\n", {49279}, {"B"}},
      {"num_params too small", "num_params 0\nend_params\n", {49282}, {}},
      {"no end", "A 1\n", {49277}, {"A"}},
      {"no end, no newline", "A 1", {49277}, {"A"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case uses the same path, and without the reset the file would count as already read.
    table().reset();
    clearReports();
    // Warnings do not make the reading fail; even a missing end_params returns true and keeps what
    // was read.
    EXPECT_TRUE(read(c.text));
    EXPECT_EQ(ids(), c.ids);
    EXPECT_EQ(table().count(), static_cast<int>(c.present.size()));
    for (const std::string& name : c.present) EXPECT_GE(table().indexOf(name.c_str()), 0) << name;
    for (const auto& r : reports()) {
      EXPECT_EQ(r.severity, static_cast<int>(Severity::Warning));
      // rfind() from position 0 can match only at the start, so this tests for a prefix.
      EXPECT_EQ(r.text.rfind("Timing: " + path() + ":", 0), 0u) << r.text;
    }
  }
  table().reset();
  clearReports();
  read("A 1.5\na 2.5\nend_params\n");
  // The later value wins, and the report names the parameter as the repeating line spells it.
  EXPECT_EQ(value("A"), 2.5f);
  EXPECT_EQ(reports().at(0).text, "Timing: " + path() + ":2: Parameter a repeated");
  clearReports();
  table().reset();
  read("A x1\nend_params\n");
  EXPECT_EQ(reports().at(0).text, "Timing: " + path() + ":1: Value must be numeric, line: A x1");
  clearReports();
  table().reset();
  read("A 1\n\nB 2\n");
  // The text has three lines, the empty one included. The end is met while looking for a fourth,
  // hence the 4.
  EXPECT_EQ(reports().at(0).text,
            "Timing: " + path() + ":4: Unexpected end of file, missing end_params");
}

TEST_F(DelayParameterTest, ALongLineEndsTheReading) {
  std::string longName(300, 'q');
  ASSERT_TRUE(read("A 1\n" + longName + " 2\nB 3\nend_params\n"));
  // The long line gives two reports, that it is too long and that a value is missing. Although
  // end_params is not reached, no third report follows.
  ASSERT_EQ(ids(), (std::vector<int>{49276, 49278}));
  EXPECT_EQ(reports()[0].text,
            "Timing: " + path() + ":2: Line too long, starts with: " + std::string(60, 'q') + "...");
  EXPECT_EQ(table().indexOf("B"), -1);   // the rest of the file is not read
  EXPECT_EQ(value("A"), 1.0f);

  // A line of exactly 255 characters is a line.
  table().reset();
  clearReports();
  // 251 characters of name, a space and "2.5" make 255.
  std::string name(251, 'n');
  ASSERT_TRUE(read(name + " 2.5\nend_params\n"));
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(value(name.c_str()), 2.5f);
}

TEST_F(DelayParameterTest, LookupsNoteUnknownNamesOnce) {
  ASSERT_TRUE(read("rkfk Mux 1 2 3 4\nrf Hop 5 6\nrf Half 7 8\nend_params\n"));
  EXPECT_EQ(table().unknownNamesText(), "");
  int r, kr, f, kf;
  table().loadDelayIndexes("mux", r, kr, f, kf);
  EXPECT_EQ(table().value(r), 1.0f);
  EXPECT_EQ(table().value(kr), 2.0f);
  EXPECT_EQ(table().value(f), 3.0f);
  EXPECT_EQ(table().value(kf), 4.0f);
  // Looks up just the r and f members, so a parameter from an rf line leaves no unknown names
  // behind.
  table().delayIndexes("HOP", r, f);
  EXPECT_EQ(table().value(r), 5.0f);
  EXPECT_EQ(table().value(f), 6.0f);

  // A group with a missing member: that index is -1 and the composed name is noted.
  table().loadDelayIndexes("Hop", r, kr, f, kf);
  EXPECT_EQ(kr, -1);
  EXPECT_EQ(kf, -1);
  EXPECT_EQ(table().value(r), 5.0f);
  EXPECT_EQ(table().value(f), 6.0f);
  // The list is sorted, so KF comes before KR although kr is the earlier argument.
  EXPECT_EQ(table().unknownNamesText(), "Hop_KF, Hop_KR");
  EXPECT_EQ(table().valueOf("nothing"), 0.0f);
  // Differs from the name before only in letter case, so it is not noted a second time.
  EXPECT_EQ(table().indexOf("NOTHING"), -1);
  EXPECT_EQ(table().unknownNamesText(), "Hop_KF, Hop_KR, nothing");

  // indexOfFrom walks from a hint in either direction and falls back on a bad hint.
  int hop = table().indexOf("hop_f");
  // The table has eight entries in the order half, hop, mux. From hop_f at index 2 the walk goes
  // back one step to half_r and forward to mux_r at 7; the hints -1 and 99 lie outside the table.
  EXPECT_EQ(table().indexOfFrom("half_r", hop), table().indexOf("half_r"));
  EXPECT_EQ(table().indexOfFrom("mux_r", hop), table().indexOf("mux_r"));
  EXPECT_EQ(table().indexOfFrom("mux_r", -1), table().indexOf("mux_r"));
  EXPECT_EQ(table().indexOfFrom("mux_r", 99), table().indexOf("mux_r"));
  EXPECT_EQ(table().indexOfFrom("hop_g", hop), -1);
  // Hop_KF, Hop_KR, nothing and hop_g: a failed indexOfFrom() notes its name as well.
  EXPECT_EQ(table().unknownCount(), 4);
}

TEST_F(DelayParameterTest, TheUnknownListIsCutOffPast800Characters) {
  ASSERT_TRUE(read("end_params\n"));
  table().indexOf("only");
  EXPECT_EQ(table().unknownNamesText(), "only");
  // Each name has 15 characters, 17 with its separator, so 100 of them run far past the limit.
  for (int i = 0; i < 100; ++i) table().indexOf(String::format("name%03d_padding", i).c_str());
  std::string text = table().unknownNamesText().str();
  ASSERT_GE(text.size(), 8u);
  EXPECT_EQ(text.substr(text.size() - 10), ", and more");
  EXPECT_GE(text.size() - 8, 800u);
  // Without the closing "and more" the text passes 800 by less than one more entry, since the
  // limit is checked between names and no name is cut.
  EXPECT_LT(text.size() - 8, 800u + 20u);
}

TEST_F(DelayParameterTest, TheSameFileIsReadOnceAndAFailedOpenKeepsTheTable) {
  ASSERT_TRUE(read("A 1\nend_params\n"));
  table().indexOf("missing");
  // Changes the file behind the table's back. The next read succeeds without opening up the new
  // contents, so A stays 1 and the noted names stay too.
  std::ofstream(path(), std::ios::trunc) << "A 2\nend_params\n";
  ASSERT_TRUE(readDelayParameters(String(dir_), String("d.dly")));
  EXPECT_EQ(value("A"), 1.0f);   // not read again
  EXPECT_EQ(table().unknownNamesText(), "missing");

  EXPECT_FALSE(readDelayParameters(String(dir_), String("gone.dly")));
  EXPECT_EQ(reports().back().text, "Timing: " + dir_ + ": Cannot open file gone.dly");
  // The open is tried before the table is cleared, so a missing file costs nothing that was read.
  EXPECT_EQ(value("A"), 1.0f);

  // Another file clears everything, unknown names included.
  ASSERT_TRUE(read("B 3\nend_params\n", "e.dly"));
  EXPECT_EQ(table().indexOf("A"), -1);
  // This A was noted by the lookup just above, in the new table; the earlier "missing" is gone.
  EXPECT_EQ(table().unknownNamesText(), "A");
  EXPECT_EQ(table().sourcePath(), path("e.dly"));
}

TEST_F(DelayParameterTest, CapacityGrowsAndNumParamsOnlyReserves) {
  std::string text = "num_params 3\n";
  for (int i = 0; i < 25; ++i) {
    text += "p";
    text += std::to_string(i);
    text += " 1\n";
  }
  ASSERT_TRUE(read(text + "end_params\n"));
  EXPECT_EQ(table().count(), 25);
  EXPECT_EQ(table().capacity(), 31);   // 3, then 3 * 3 / 2 + 1 = 5, 8, 13, 20, 31
  // An absurd count is a promise the table does not have to keep up front.
  table().reset();
  // The number is far beyond the range of an int and of any memory, so it must be neither
  // converted blindly nor reserved in full.
  ASSERT_TRUE(read("num_params 1e30\nA 1\nend_params\n", "big.dly"));
  EXPECT_EQ(value("A"), 1.0f);
}

}  // namespace
}  // namespace tw
