// The configuration output writers: every format's bytes, the opening and closing of the
// files beside the output, and the rule that an output takes its target's place only when
// it is closed.

#include "configtest.h"

namespace tw {
namespace {

class ConfigWriterTest : public test::ConfigTest {
protected:
  static std::string ones(int n) { return std::string(n, '1'); }
  static std::string zeros(int n) { return std::string(n, '0'); }
};

// A cell byte of device size 0: column 1, row 5, column offset 0.
constexpr uint32_t kCell = 0x0105;

TEST_F(ConfigWriterTest, AdhLines) {
  enterScratch("confadh");
  setSymEnabled(false);
  setDeviceSize(0);
  ASSERT_TRUE(writeConfigFiles(String("chip")));
  writeConfigComment(String("column 12\nnext"));
  emitConfigWord(0xc000, 0x4b);
  emitConfigWord(kCell, 0x81);
  writeConfigComment(String());
  ASSERT_TRUE(closeConfigFiles());
  EXPECT_EQ(readFile("chip.adh"),
            "# column 12\n# next\n"
            "# control device config\n0xc000  0x4b\n"
            "# fu 0x1,0x5, byte 0x0\n0x0105  0x81\n"
            "# \n");
  setDeviceSize(2);
  test::Words words = {{0x30000, 0x4b}};
  ASSERT_TRUE(writeWords("wide", words));
  EXPECT_EQ(readFile("wide.adh"), "# control device config\n0x30000  0x4b\n");
}

TEST_F(ConfigWriterTest, McsRecords) {
  enterScratch("confmcs");
  setSymEnabled(false);
  setOutputFormat(0);
  setDeviceSize(0);
  ASSERT_TRUE(writeWords("bus8", {{kCell, 0x81}}));
  EXPECT_EQ(readFile("bus8.mcs"), ":010000007F80\n:030001008180A05B\n:00000001ff\n");
  setBusWidthCode(4);
  ASSERT_TRUE(writeWords("bus16", {{kCell, 0x8001}}));
  EXPECT_EQ(readFile("bus16.mcs"), ":02000000FF7F80\n:04000200018080A059\n:00000001ff\n");

  // 18-bit addresses leave two bits over per word: closing words fill the last record.
  setDeviceSize(2);
  setBusWidthCode(0);
  ASSERT_TRUE(writeWords("wide", {{0x30000, 0x00}, {0x00105, 0x81}, {0x00106, 0x82}}));
  std::vector<std::string> records = lines(readFile("wide.mcs"));
  ASSERT_GE(records.size(), 3u);
  EXPECT_EQ(records.front(), ":010000007F80");
  EXPECT_EQ(records.back(), ":00000001ff");
  // Three words and n closing words make 26 (3 + n) bits, a whole number of 24-bit records.
  std::size_t words = 3;
  while ((words * 26) % 24 != 0) ++words;
  EXPECT_EQ(records.size(), 2 + words * 26 / 24);
  for (std::size_t i = 1; i + 1 < records.size(); ++i)
    EXPECT_EQ(records[i].substr(0, 3), ":03") << records[i];
}

TEST_F(ConfigWriterTest, RawBitsLines) {
  enterScratch("confrbt");
  setSymEnabled(false);
  setOutputFormat(1);
  setDeviceSize(0);
  ASSERT_TRUE(writeWords("chip", {{kCell, 0x81}, {0xc000, 0x04}, {kCell, 0x8001}}));
  std::vector<std::string> got = lines(readFile("chip.rbt"));
  std::vector<std::string> expected = {
      "X Sarnac2 Programming Data",
      ones(128),
      ones(112) + zeros(16),
      // The device configuration byte with both speed bits, at 16 characters a bit, then
      // the register's address with its last bit two characters short.
      zeros(96) + ones(32) + ones(32) + zeros(13 * 16 + 14),
      // From here on two characters a bit.
      "11" + zeros(12) + "11" + zeros(14) + "11" + zeros(10) + "11" + "00" + "11",
      // The width changes after the word that names it.
      zeros(10) + ones(6) + ones(4) + zeros(28),
      "11" + zeros(28) + "11" + zeros(14) + "11" + zeros(10) + "11" + "00" + "11",
      "11",
  };
  EXPECT_EQ(got, expected);

  setDeviceSize(2);
  setBusWidthCode(8);
  ASSERT_TRUE(writeWords("wide", {{0x00105, 1}}));
  got = lines(readFile("wide.rbt"));
  ASSERT_EQ(got.size(), 6u);
  // The header still goes out 8 bits wide, announcing the 32-bit bus.
  EXPECT_EQ(got[3].size(), 128u + 17 * 16 + 14);
  EXPECT_EQ(got[3].substr(0, 128), zeros(64) + ones(16) + zeros(16) + ones(32));
  EXPECT_EQ(got[4].size(), 2u * (32 + 18));
  EXPECT_EQ(got[5], "11");
}

TEST_F(ConfigWriterTest, ReconfigurationListBytes) {
  std::string dir = enterScratch("confral");
  setSymEnabled(false);
  RalFileWriter writer{String("list")};
  ASSERT_TRUE(writer.open());
  writer.writeWord(0xc005, 0x12);
  writer.writeComment(String("ignored"));
  ASSERT_TRUE(writer.close());
  EXPECT_EQ(readFile("list.ral"), std::string("\x05\xc0\x00\x00\x12\x00\x00\x00", 8));
  EXPECT_FALSE(writer.close());   // closed: nothing more

  // The list's own records go through the byte operations beside the output.
  setRalEnabled(true);
  ASSERT_TRUE(writeConfigFiles(String("chip")));
  ralPutByte(0x7f);
  ralPut32(0x01020304);
  ASSERT_TRUE(closeConfigFiles());
  EXPECT_EQ(readFile("chip.ral"), std::string("\x7f\x04\x03\x02\x01", 5));
  ralPutByte(1);   // no list open: nothing
  EXPECT_TRUE(temporaries().empty());
}

TEST_F(ConfigWriterTest, OpeningWhatCannotBeMade) {
  std::string dir = enterScratch("confopen");
  // No format chosen: nothing opens.
  setAdhSelected(false);
  EXPECT_FALSE(writeConfigFiles(String("chip")));
  EXPECT_EQ(currentConfigWriter(), nullptr);
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  EXPECT_TRUE(reports().empty());

  // An output that cannot be made is said with its name in the current directory.
  setAdhSelected(true);
  EXPECT_FALSE(writeConfigFiles(String("nodir/chip")));
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].id, 49351);
  EXPECT_EQ(reports()[0].severity, 2);
  EXPECT_EQ(reports()[0].text, "Bitweave: nodir/chip: Couldn't write " + dir + "/nodir/chip.adh");

  // A list or a symbol table that cannot be made is said and switched off; the output goes
  // on without it.
  clearReports();
  std::filesystem::create_directory(dir + "/chip.ral.tmp~");
  std::filesystem::create_directory(dir + "/chip.sym.tmp~");
  setRalEnabled(true);
  ASSERT_TRUE(writeConfigFiles(String("chip")));
  EXPECT_FALSE(ralEnabled());
  EXPECT_FALSE(symEnabled());
  ASSERT_EQ(reports().size(), 2u);
  EXPECT_EQ(reports()[0].text, "Bitweave: chip: Couldn't write " + dir + "/chip.ral");
  EXPECT_EQ(reports()[1].text, "Bitweave: chip: Couldn't write chip.sym");
  EXPECT_TRUE(closeConfigFiles());
  EXPECT_TRUE(std::filesystem::exists(dir + "/chip.adh"));

  // A current directory that is gone cannot be read: the plain name is said.
  clearReports();
  std::filesystem::create_directory(dir + "/gone");
  ASSERT_TRUE(changeDirectory(String(dir + "/gone")));
  std::filesystem::remove(dir + "/gone");
  EXPECT_FALSE(writeConfigFiles(String("chip")));
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].text, "Bitweave: chip: Couldn't write chip.adh");
}

// Nothing the user had is lost to a run that fails: the earlier output, list and symbol
// table stay until a run closes its own.
TEST_F(ConfigWriterTest, AFailedRunLeavesTheEarlierFiles) {
  std::string dir = enterScratch("confkeep");
  setDeviceSize(0);
  setRalEnabled(true);
  for (const char* name : {"a%sb.adh", "a%sb.ral", "a%sb.sym"}) writeFile(name, "earlier");
  ASSERT_TRUE(writeConfigFiles(String("a%sb")));
  emitConfigWord(kCell, 1);
  ralPut32(7);
  *symbolTableStream() << "# table\n";
  EXPECT_EQ(temporaries().size(), 3u);
  discardConfigFiles();
  EXPECT_EQ(symbolTableStream(), nullptr);
  for (const char* name : {"a%sb.adh", "a%sb.ral", "a%sb.sym"})
    EXPECT_EQ(readFile(name), "earlier") << name;
  EXPECT_TRUE(temporaries().empty());

  ASSERT_TRUE(writeConfigFiles(String("a%sb")));
  emitConfigWord(kCell, 1);
  ralPut32(7);
  *symbolTableStream() << "# table\n";
  ASSERT_TRUE(closeConfigFiles());
  EXPECT_EQ(readFile("a%sb.adh"), "# fu 0x1,0x5, byte 0x0\n0x0105  0x1\n");
  EXPECT_EQ(readFile("a%sb.ral"), std::string("\x07\x00\x00\x00", 4));
  EXPECT_EQ(readFile("a%sb.sym"), "# table\n");
  EXPECT_TRUE(temporaries().empty());
  EXPECT_TRUE(reports().empty());
}

}  // namespace
}  // namespace tw
