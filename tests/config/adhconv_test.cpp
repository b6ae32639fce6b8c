// ADH conversion: an ADH file rewritten in another format, read for its numbers alone.

#include "configtest.h"

namespace tw {
namespace {

// The tests put an ADH text in a scratch directory, run convert on it, and then check the reports,
// the output and every file or setting a conversion must leave alone.
class AdhConversionTest : public test::ConfigTest {
protected:
  // The words of a raw-bits file, read back at two characters a bit.
  static test::Words rawBitsWords(const std::string& text, int dataBits) {
    test::Words words;
    std::vector<std::string> all = lines(text);
    // The first four lines and the last are no words. Writing i + 1 < size, not i < size - 1,
    // keeps an empty file from wrapping the unsigned bound.
    for (std::size_t i = 4; i + 1 < all.size(); ++i) {
      std::string bits;
      for (std::size_t k = 0; k < all[i].size(); k += 2) bits += all[i][k];
      // Data comes first on the line and the address takes all remaining bits, but the pair is
      // stored address first. A line with no bits beyond dataBits makes substr or stoul throw.
      words.emplace_back(std::stoul(bits.substr(dataBits), nullptr, 2),
                         std::stoul(bits.substr(0, dataBits), nullptr, 2));
    }
    return words;
  }

  // Clearing first lets the tests count reports() exactly, as only this conversion's messages
  // remain.
  void convert(const std::string& path) {
    clearReports();
    convertAdhFile(String(path));
  }
};

TEST_F(AdhConversionTest, ConvertsAsDirectWritingWrites) {
  enterScratch("adhconv");
  setSymEnabled(false);
  for (int size : {0, 2}) {
    for (int format : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "size " << size << " format " << format);
      restartProgram();
      // Off while src is written, so a src.sym found after the conversion could only be the
      // conversion's own.
      setSymEnabled(false);
      setDeviceSize(size);
      uint32_t config = controlRegisterAddress(ControlEntry::DeviceConfig);
      // The width changes to 16 bits half way.
      test::Words words = {{0x00105, 0x81}, {config, 0x06}, {0x00203, 0x8001},
                           {controlRegisterAddress(ControlEntry::Closing), 0}};
      ASSERT_TRUE(writeConfigFiles(String("src")));
      // The comment holds numbers on purpose: 12, 7 and 3 must not turn up as words in the
      // converted file.
      writeConfigComment(String("column 12, row 7\n3 words"));
      for (const auto& [address, data] : words) emitConfigWord(address, data);
      ASSERT_TRUE(closeConfigFiles());

      // The configuration word 0x06 changed the width while src was written; direct writing has to
      // start from code 0 as src did, or the two outputs could not be compared.
      setBusWidthCode(0);
      setOutputFormat(format);
      ASSERT_TRUE(writeWords("direct", words));

      // As the dialog runs it: the list and the table are on, and neither may be touched.
      setBusWidthCode(0);
      setSymEnabled(true);
      setRalEnabled(true);
      writeFile("src.ral", "list");
      convert("src.adh");
      std::string ext = format == 0 ? "mcs" : "rbt";
      EXPECT_EQ(readFile("src." + ext), readFile("direct." + ext));
      ASSERT_EQ(reports().size(), 2u);
      EXPECT_EQ(reports()[0].text, "Bitweave: Convert ADH: Reading src.adh");
      EXPECT_EQ(reports()[0].severity, 1);
      EXPECT_EQ(reports()[1].text, "Bitweave: Convert ADH: src." + ext + " written");
      EXPECT_EQ(reports()[1].severity, 1);
      EXPECT_EQ(readFile("src.ral"), "list");
      EXPECT_FALSE(std::filesystem::exists("src.sym"));
      EXPECT_TRUE(symEnabled());
      EXPECT_TRUE(ralEnabled());
      EXPECT_TRUE(temporaries().empty());
    }
  }
}

TEST_F(AdhConversionTest, NumbersAreReadAndTheRestSkipped) {
  enterScratch("adhtokens");
  setDeviceSize(2);
  setOutputFormat(1);
  // Digits end at the first other character, so 12ab gives 12, and "control" is passed over before
  // 0x5 is taken as its data. The closing 8 yields no word and no error.
  writeFile("t.adh",
            "# 0xffff comment 99\r\n"
            "0x1c000 123\r\n"
            "12ab\tcontrol 0x5\r\n"
            "00007 9 " + std::string(126, '0') + "1 5\r\n"   // 127 characters still read
            "8");                                            // an address without data
  convert("t.adh");
  EXPECT_EQ(rawBitsWords(readFile("t.rbt"), 8),
            (test::Words{{0x1c000, 123}, {12, 5}, {7, 9}, {1, 5}}));
  EXPECT_TRUE(sawReport(49154));
}

// Input that is no ADH word stops the conversion; what was written before stays.
TEST_F(AdhConversionTest, BadInputKeepsTheEarlierOutput) {
  enterScratch("adhbad");
  setDeviceSize(2);
  struct Case {
    const char* what;
    std::string text;
    int line;
  } cases[] = {
      {"a token longer than 127 characters", "0x105 1\n0x106 2\n" + std::string(128, '1'), 3},
      {"a value wider than 32 bits", "0x105 1\r\n\r\n0x106 0x100000000\r\n", 3},
      {"a device configuration naming no bus width", "0x105 1\n0x30000\n0xc\n", 3},
      // Converted into ADH itself, an address of no kind would have no description.
      {"an address of no kind", "0x105 1\n0x20385 1\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restartProgram();
    setDeviceSize(2);
    // The case is picked by its text, so rewording it in the table alone would silently convert it
    // to raw bits instead.
    bool toAdh = std::string(c.what) == "an address of no kind";
    setOutputFormat(toAdh ? 2 : 1);
    writeFile("x.adh", c.text);
    writeFile("x.rbt", "earlier");
    setRalEnabled(true);
    writeFile("x.ral", "list");
    convert("x.adh");
    ASSERT_EQ(reports().size(), 2u);
    EXPECT_EQ(reports()[1].severity, 2);
    EXPECT_EQ(reports()[1].text, "Bitweave: Convert ADH: Error in configuration file x.adh line " +
                                     std::to_string(c.line));
    EXPECT_EQ(busWidthCode(), 0);
    // With ADH as the output format, input and output share the name x.adh, so this also shows
    // that a failed run does not overwrite its source.
    EXPECT_EQ(readFile("x.adh"), c.text);
    EXPECT_EQ(readFile("x.rbt"), "earlier");
    EXPECT_EQ(readFile("x.ral"), "list");
    EXPECT_TRUE(ralEnabled());
    EXPECT_TRUE(temporaries().empty());
  }
}

TEST_F(AdhConversionTest, InputThatCannotBeRead) {
  std::string dir = enterScratch("adhmissing");
  writeFile("noext", "0x105 1\n");
  std::filesystem::create_directory("sub.dir");
  // Both files without an extension exist and hold a good word, so only their names can cause the
  // refusal.
  writeFile("sub.dir/noext", "0x105 1\n");
  for (const char* path : {"none.adh", "noext", "sub.dir/noext"}) {
    SCOPED_TRACE(path);
    convert(path);
    // A single report: the failure comes before the "Reading" message that the other tests see
    // first.
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].severity, 2);
    EXPECT_EQ(reports()[0].text, std::string("Bitweave: Convert ADH: Cannot open file ") + path);
  }
  EXPECT_FALSE(std::filesystem::exists("none.adh"));
  EXPECT_FALSE(std::filesystem::exists("noext.adh"));
  // Nothing written: the period of a directory is no extension.
  for (const auto& entry : std::filesystem::directory_iterator("."))
    EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
  // Nothing here sets the switch, so this relies on the fixture starting with it on.
  EXPECT_TRUE(symEnabled());
}

}  // namespace
}  // namespace tw
