// The configuration output writers: every format's bytes, the opening and closing of the
// files beside the output, the rule that an output takes its target's place only when it is
// closed, and what the output alone asks of an address (its ADH comment line, whether it is
// written even with zero data).

#include "configtest.h"
#include "design/block.h"
#include "design/phlay.h"
#include "devicetest.h"
#include "files/toplay.h"

namespace tw {
namespace {

using test::packedAddress;

class ConfigWriterTest : public test::ConfigTest {
protected:
  static std::string ones(int n) { return std::string(n, '1'); }
  static std::string zeros(int n) { return std::string(n, '0'); }

  static std::string described(uint32_t a) {
    std::ostringstream out;
    describeConfigAddress(out, a);
    return out.str();
  }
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
  EXPECT_EQ(reports()[0].text, "Bitweave: nodir/chip: Couldn't write " + dir +
                                   "/nodir/chip.adh: No such file or directory");

  // A list or a symbol table that cannot be made fails the whole output, said once with its
  // path and why: the files go in place together or none does. The options stay as set.
  clearReports();
  std::filesystem::create_directory(dir + "/chip.ral.tmp~");
  std::filesystem::create_directory(dir + "/chip.sym.tmp~");
  setRalEnabled(true);
  EXPECT_FALSE(writeConfigFiles(String("chip")));
  EXPECT_TRUE(ralEnabled());
  EXPECT_TRUE(symEnabled());
  EXPECT_EQ(currentConfigWriter(), nullptr);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].text,
            "Bitweave: chip: Couldn't write " + dir + "/chip.ral: Is a directory");
  std::filesystem::remove(dir + "/chip.ral.tmp~");
  clearReports();
  EXPECT_FALSE(writeConfigFiles(String("chip")));
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].text,
            "Bitweave: chip: Couldn't write " + dir + "/chip.sym: Is a directory");
  std::filesystem::remove(dir + "/chip.sym.tmp~");
  EXPECT_FALSE(std::filesystem::exists(dir + "/chip.adh"));
  EXPECT_TRUE(temporaries().empty());

  // A current directory that is gone cannot be read: the plain name is said.
  clearReports();
  std::filesystem::create_directory(dir + "/gone");
  ASSERT_TRUE(changeDirectory(String(dir + "/gone")));
  std::filesystem::remove(dir + "/gone");
  EXPECT_FALSE(writeConfigFiles(String("chip")));
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].text, "Bitweave: chip: Couldn't write chip.adh: No such file or directory");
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

// A folder at any name the run would write refuses the whole run before anything is opened,
// said once; an output that cannot be put in place takes its list and table with it.
TEST_F(ConfigWriterTest, EveryNameIsCheckedBeforeAnyFileIsOpened) {
  std::string dir = enterScratch("confnames");
  setRalEnabled(true);
  for (const char* folder : {"out.adh", "out.ral", "out.sym"}) {
    SCOPED_TRACE(folder);
    clearReports();
    std::filesystem::create_directory(dir + "/" + folder);
    EXPECT_FALSE(writeConfigFiles(String("out")));
    EXPECT_EQ(currentConfigWriter(), nullptr);
    EXPECT_EQ(symbolTableStream(), nullptr);
    EXPECT_TRUE(temporaries().empty());
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].id, 49351);
    EXPECT_NE(reports()[0].text.find("Couldn't write " + dir + "/" + folder + ": Is a directory"),
              std::string::npos)
        << reports()[0].text;
    std::filesystem::remove(dir + "/" + folder);
  }

  // The folder comes after the files were opened: the output fails, and neither the list
  // nor the table is left.
  clearReports();
  ASSERT_TRUE(writeConfigFiles(String("late")));
  std::filesystem::create_directory(dir + "/late.adh");
  *symbolTableStream() << "# table\n";
  EXPECT_FALSE(closeConfigFiles());
  EXPECT_FALSE(std::filesystem::exists(dir + "/late.sym"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/late.ral"));
  EXPECT_TRUE(temporaries().empty());
  EXPECT_EQ(reports().size(), 1u);
}

// The top layout writes a layout's files in its output's directory and comes back to the
// current one; without an output name, or with a directory gone, nothing is written.
TEST_F(ConfigWriterTest, WritingTheTopLayoutsConfiguration) {
  TopLayout design;
  design.setName(String("CHIP"));
  for (const char* name : {"CHIP", "SUB"}) {
    Block* block = design.newBlock();
    block->setName(String(name));
    design.addBlock(block);
  }
  // An instance that no layout places: the layout is incomplete.
  Block* chip = design.findBlock(String("CHIP"));
  chip->getOrCreateInstance(String("SUB"), String("U1"));
  Layout* layout = static_cast<LayoutBlock*>(chip)->findOrCreateLayout(String("MAIN"));
  String before;
  ASSERT_TRUE(currentDirectory(before));

  // No output name: reported, nothing written.
  design.writeConfiguration(layout);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].text, "Bitweave: CHIP: No output file name is set for the configuration");

  // The writers are opened in the output's directory; one that is gone by then is said.
  std::string dir = test::scratchDirectory("toplayconfig");
  std::string gone = dir + "/gone";
  struct Case {
    std::string output;
    int id;   // 0: nothing reported
  };
  const Case cases[] = {
      // No router says the layout is routed: refused, and the earlier output stays.
      {dir + "/chip.adh", 49327},
      {gone + "/chip.adh", 49230},
  };
  for (const char* name : {"/chip.adh", "/chip.sym"}) std::ofstream(dir + name) << "earlier";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    clearReports();
    std::filesystem::create_directory(gone);
    ASSERT_TRUE(setBitweaveOutputName(String(c.output)));
    std::filesystem::remove(gone);
    design.writeConfiguration(layout);
    if (c.id == 0) {
      EXPECT_TRUE(reports().empty());
    } else {
      ASSERT_EQ(reports().size(), 1u);
      EXPECT_EQ(reports()[0].id, c.id);
      EXPECT_EQ(reports()[0].severity, 2);
    }
    String after;
    ASSERT_TRUE(currentDirectory(after));
    EXPECT_EQ(after, before);
  }
  for (const char* name : {"/chip.adh", "/chip.sym"}) {
    std::ifstream in(dir + name);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "earlier") << name;
  }
  EXPECT_FALSE(std::filesystem::exists(dir + "/chip.adh.tmp~"));
}

// ---- addresses ---------------------------------------------------------------------------

TEST_F(ConfigWriterTest, AlwaysWrittenAddresses) {
  setDeviceSize(0);
  uint32_t north = 0;
  setAddressMode(north, 2);
  setAddressRowLow(north, 3);
  EXPECT_TRUE(isAlwaysWrittenAddress(north));
  setAddressColumnOffset(north, 1);
  EXPECT_FALSE(isAlwaysWrittenAddress(north));
  uint32_t bottom = 0;
  setAddressMode(bottom, 2);
  setAddressRowLow(bottom, 1);
  setAddressColumnOffset(bottom, 1);
  EXPECT_TRUE(isAlwaysWrittenAddress(bottom));
  uint32_t top = bottom;
  setAddressRowLow(top, 2);
  setAddressRowHigh(top, static_cast<uint32_t>(maxBlockIndex()));
  EXPECT_FALSE(isAlwaysWrittenAddress(top));
}

TEST_F(ConfigWriterTest, DescriptionsOfEveryKind) {
  setDeviceSize(0);
  uint32_t max = static_cast<uint32_t>(maxBlockIndex());
  uint32_t mux = packedAddress(2, 0x12, 1, 0);
  setAddressRowLow(mux, 3);
  setAddressRowHigh(mux, 2);
  uint32_t iob = packedAddress(2, 0x1a, 2, 0);
  setAddressRowLow(iob, 2);
  setAddressRowHigh(iob, max);
  uint32_t between = packedAddress(2, 5, 0, 0);
  setAddressRowLow(between, 1);
  setAddressRowHigh(between, 3);
  struct Case {
    uint32_t address;
    const char* text;
  } cases[] = {
      {mux, "# mux NORTH at 0x12 0xb, byte 0x1\n"},
      {packedAddress(0, 0x21, 3, 5), "# fu registers in column 0x21\n"},
      {packedAddress(0, 0x21, 2, 0x2f), "# fu 0x21,0x2f, byte 0x2\n"},
      {iob, "# iob TOP 0x1a, byte 0x2\n"},
      {0xc000, "# control device config\n"},
      {0xc004, "# control row wildcard\n"},
      {0xc005, "# control column wildcard\n"},
      {0xc00a, "# control mask byte 0x2\n"},
      {0xc01f, "# control map byte 0xf\n"},
      {0xc03a, "# control id byte 0xa\n"},
      {0xc02c, "# control\n"},
      // Neither a multiplexer nor an IOB byte, but its word starts with a mux byte.
      {between, "# inbetween address - wildcarding in use\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(described(c.address), c.text);
  EXPECT_FALSE(isMuxConfigAddress(between));
  EXPECT_FALSE(isIobEdgeAddress(between));

  uint32_t nothing = packedAddress(1, 0, 0, 0);
  setAddressColumnLow(nothing, 1);
  setAddressColumnHigh(nothing, 5);
  EXPECT_THROW(described(nothing), test::ProgramEnded);
}

}  // namespace
}  // namespace tw
