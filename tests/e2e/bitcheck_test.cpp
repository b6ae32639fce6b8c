// Every example netlist through the user's flow in the headless driver (open, place and
// route or apr, save, writebits) on the part the shipped settings name and on the part a
// design without one meets first in the part list; every configuration written is turned
// back into a circuit by the independent checker beside the checkout (ports map from the
// written files, then random vectors against the netlist) and must agree with it. A flow
// that does not route completely, or whose image keeps an inversion nothing can make up
// for, must write no configuration at all.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

#include "driver.h"
#include "testsupport.h"

namespace tw::test {
namespace {

namespace fs = std::filesystem;

// The part of the settings file the build writes for the program, and the first of the
// part list (what a design naming no part gets where nobody names one).
constexpr const char* kShippedPart = "8410BG576-2";
constexpr const char* kListPart = "8410PQ208-2";

enum class Flow { PlaceAndRoute, Apr };

struct Row {
  const char* example;
  const char* part;
  Flow flow;
  // Every connection routes under the default settings, so a configuration can be written.
  bool routes;
  // The written configuration implements the netlist. False: writebits refuses it, since
  // its image keeps an inversion that cannot be made up for.
  bool expectAgree;
};

constexpr Flow PR = Flow::PlaceAndRoute;
constexpr Flow APR = Flow::Apr;

const Row kRows[] = {
    {"adder16", kShippedPart, PR, true, true},
    {"adder16", kShippedPart, APR, true, true},
    {"adder16", kListPart, PR, true, true},
    {"adder16", kListPart, APR, true, true},
    {"counter8", kShippedPart, PR, true, true},
    // apr's one route action leaves one connection unrouted: the rip-up order needs a
    // second, which place then route runs (the row above or below routes completely).
    {"counter8", kShippedPart, APR, false, true},
    {"counter8", kListPart, PR, true, true},
    {"counter8", kListPart, APR, true, true},
    {"latch4", kShippedPart, PR, true, true},
    {"latch4", kShippedPart, APR, true, true},
    {"latch4", kListPart, PR, true, true},
    {"latch4", kListPart, APR, true, true},
    {"lfsr16", kShippedPart, PR, true, true},
    // apr's one route action leaves one connection unrouted: the rip-up order needs a
    // second, which place then route runs (the row above or below routes completely).
    {"lfsr16", kShippedPart, APR, false, true},
    {"lfsr16", kListPart, PR, true, true},
    // apr's one route action leaves one connection unrouted: the rip-up order needs a
    // second, which place then route runs (the row above or below routes completely).
    {"lfsr16", kListPart, APR, false, true},
    {"mult4x4", kShippedPart, PR, true, true},
    {"mult4x4", kShippedPart, APR, true, true},
    {"mult4x4", kListPart, PR, true, true},
    {"mult4x4", kListPart, APR, true, true},
    {"seqdet", kShippedPart, PR, true, true},
    {"seqdet", kShippedPart, APR, true, true},
    {"seqdet", kListPart, PR, true, true},
    {"seqdet", kListPart, APR, true, true},
    {"shiftreg8", kShippedPart, PR, true, true},
    {"shiftreg8", kShippedPart, APR, true, true},
    {"shiftreg8", kListPart, PR, true, true},
    {"shiftreg8", kListPart, APR, true, true},
};

// The row as its test is named.
std::string rowName(const Row& row) {
  std::string part = row.part;
  for (char& c : part)
    if (c == '-') c = '_';
  return std::string(row.example) + "_" + part + "_" +
         (row.flow == Flow::Apr ? "apr" : "placeRoute");
}

void PrintTo(const Row& row, std::ostream* out) { *out << rowName(row); }

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

class BitCheckTest : public ::testing::TestWithParam<Row> {};

TEST_P(BitCheckTest, AWrittenConfigurationImplementsTheNetlist) {
  const Row& row = GetParam();
  const std::string name = row.example;
  const std::string dir = scratchDirectory("flow");
  fs::copy_file(std::string(TW_TEST_SOURCE_DIR) + "/data/examples/" + name + ".edn",
                dir + "/" + name + ".edn", fs::copy_options::overwrite_existing);

  // The program's own settings with the row's part.
  std::string settings = fileText(std::string(TW_TEST_BINARY_DIR) + "/tarnwell.ini");
  const std::size_t part = settings.find("Part=");
  ASSERT_NE(part, std::string::npos) << settings;
  ASSERT_EQ(settings.compare(part + 5, std::string(kShippedPart).size(), kShippedPart), 0)
      << "the shipped settings name another part: the table's expectations are for "
      << kShippedPart;
  settings.replace(part, settings.find('\n', part) - part, std::string("Part=") + row.part);
  writeTextFile(dir + "/tarnwell.ini", settings);

  const std::string top = upper(name);
  const std::string action = row.flow == Flow::Apr ? "apr(l);" : "place(l); route(l);";
  writeTextFile(dir + "/flow.qsc", "open(\"" + name + ".edn\");\nl = layout(\"" + top + "\");\n" +
                                       action + "\nsave();\nwritebits(\"" + name +
                                       ".adh\");\nquit();\n");
  runIn(dir, batchCommand("flow.qsc", "flow.log", "TARNWELL_INI='" + dir + "/tarnwell.ini'"));
  const std::string log = fileText(dir + "/flow.log");
  const std::string adh = dir + "/" + name + ".adh";
  ASSERT_NE(log.find(std::string("Part set to ") + row.part), std::string::npos) << log;

  const bool incomplete = log.find("WARNING: 49327:") != std::string::npos;
  EXPECT_EQ(incomplete, !row.routes) << log;
  if (!row.routes || !row.expectAgree) {
    // Nothing that does not implement the netlist may be written.
    EXPECT_FALSE(fs::exists(adh)) << log;
    if (row.routes) {
      EXPECT_NE(log.find("ERROR: 50540:"), std::string::npos) << log;
    }
    return;
  }
  ASSERT_TRUE(fs::exists(adh)) << log;
  EXPECT_EQ(log.find("ERROR:"), std::string::npos) << log;

  const std::string verify = TW_VERIFY_DIR;
  if (!fs::exists(verify + "/bitsim.py") || !fs::exists(verify + "/portsmap.py")) {
    GTEST_SKIP() << "the configuration checker is not at " << verify
                 << " (set TW_VERIFY_DIR): the written configuration is not checked";
  }
  const std::string die = std::string(TW_TEST_SOURCE_DIR) + "/data/8410.die";
  ASSERT_EQ(
      runIn(dir, "python3 '" + verify + "/portsmap.py' --edif " + name + ".edn --des " + name +
                     ".des --log flow.log --die '" + die + "' > ports.map 2> ports.log"),
      0)
      << fileText(dir + "/ports.log");
  EXPECT_EQ(runIn(dir, "python3 '" + verify + "/bitsim.py' check --adh " + name + ".adh --die '" +
                           die + "' --edif " + name + ".edn --map ports.map > check.log 2>&1"),
            0)
      << fileText(dir + "/check.log");
}

std::string testName(const ::testing::TestParamInfo<Row>& info) { return rowName(info.param); }

INSTANTIATE_TEST_SUITE_P(Examples, BitCheckTest, ::testing::ValuesIn(kRows), testName);

}  // namespace
}  // namespace tw::test
