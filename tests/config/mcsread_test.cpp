// The MCS files read by a real PROM tool: for every bus and address width, and beyond
// 64 KB of records, srec_info accepts the file and srec_cat turns it into a binary image
// whose serial stream gives back every word written, then the closing words.

#include <cstdlib>

#include "configtest.h"

namespace tw {
namespace {

class McsReadTest : public test::ConfigTest {
protected:
  static bool toolFound() { return std::system("command -v srec_cat >/dev/null 2>&1") == 0; }

  static int run(const std::string& command) {
    int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Writes the words as "name.mcs", has the tool convert it and decodes the image.
  test::Words roundTrip(const std::string& name, const test::Words& words) {
    int busCode = busWidthCode();
    EXPECT_TRUE(writeWords(name, words));
    std::string mcs = name + ".mcs";
    std::string image = name + ".bin";
    EXPECT_EQ(run("srec_info '" + mcs + "' -intel"), 0) << readFile(mcs);
    EXPECT_EQ(run("srec_cat '" + mcs + "' -intel -o '" + image + "' -binary"), 0);
    std::string bytes = readFile(image);
    int opening = busCode == 0 ? 1 : busCode == 4 ? 2 : 4;
    if (bytes.size() < static_cast<std::size_t>(opening)) return {};
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), opening == 1 ? 0x7f : 0xff);
    return test::decodeSerialStream(bytes.substr(opening), busCode);
  }

  // The words written, then only closing words, fewer than one record's worth.
  static void expectWordsThenPadding(const test::Words& got, const test::Words& written,
                                     int lastBusCode) {
    ASSERT_GE(got.size(), written.size());
    for (std::size_t i = 0; i < written.size(); ++i) ASSERT_EQ(got[i], written[i]) << i;
    uint32_t closing = controlRegisterAddress(ControlEntry::Closing);
    for (std::size_t i = written.size(); i < got.size(); ++i)
      EXPECT_EQ(got[i], std::make_pair(closing, 0u)) << i;
    int bits = lastBusCode == 0 ? 8 : lastBusCode == 4 ? 16 : 32;
    EXPECT_LT(got.size() - written.size(), static_cast<std::size_t>((bits + 16) / 2));
    if (addressWidth() == 16) {
      EXPECT_EQ(got.size(), written.size());
    }
  }
};

TEST_F(McsReadTest, EveryBusAndAddressWidth) {
  ASSERT_TRUE(toolFound()) << "srec_cat is missing: install srecord (make deps)";
  enterScratch("mcsread");
  setSymEnabled(false);
  setOutputFormat(0);
  const int kCodes[3] = {0, 4, 8};
  for (int size : {0, 2}) {
    for (int code : kCodes) {
      SCOPED_TRACE(testing::Message() << "size " << size << " bus code " << code);
      setDeviceSize(size);
      setBusWidthCode(code);
      uint32_t config = controlRegisterAddress(ControlEntry::DeviceConfig);
      int next = kCodes[(code / 4 + 1) % 3];
      // Cell words, then the width changes to the next one, then words at the new width.
      test::Words words = {{0x00105, 0xa5}, {0x00206, 0x3c}, {config, uint32_t(next | 2)}};
      uint32_t mask = next == 8 ? 0xffffffffu : (1u << (8 << (next / 4))) - 1;
      for (uint32_t i = 0; i < 7; ++i)
        words.emplace_back(0x00300 + i, (0x80000001u + i * 0x01010101u) & mask);
      words.emplace_back(controlRegisterAddress(ControlEntry::MapFirst), 0x5a);
      test::Words got = roundTrip("w" + std::to_string(size) + "_" + std::to_string(code), words);
      expectWordsThenPadding(got, words, next);
    }
  }
}

// About 22,000 8-bit words fill more than 64 KB of records: the upper address half is
// given before the first record beyond the boundary.
TEST_F(McsReadTest, BeyondSixtyFourKilobytes) {
  ASSERT_TRUE(toolFound()) << "srec_cat is missing: install srecord (make deps)";
  enterScratch("mcsreadlarge");
  setSymEnabled(false);
  setOutputFormat(0);
  setDeviceSize(1);
  test::Words words;
  for (uint32_t i = 0; i < 22000; ++i) words.emplace_back(i % 0xc000, (i * 7) & 0xff);
  test::Words got = roundTrip("large", words);
  expectWordsThenPadding(got, words, 0);
  EXPECT_NE(readFile("large.mcs").find(":020000040001F9\n"), std::string::npos);
}

}  // namespace
}  // namespace tw
