// Netlists whose names meet, through the user's flow in the headless driver (import, place,
// route, save, writebits on the shipped part): design cells spelt as library cells, ports
// whose names meet, a sub-cell spelt as the top cell, a top spelt as a library cell. Every
// configuration written is turned back into a circuit by the independent checker and
// compared with the same logic flattened into library cells.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "driver.h"
#include "testsupport.h"

namespace tw::test {
namespace {

namespace fs = std::filesystem;

struct Row {
  const char* netlist;     // in tests/e2e/data/names
  const char* flattened;   // the same logic in library cells only, for the check
  // Reports of the import that must be in the run's log.
  std::vector<std::string> reports;
  // Records the top's block file must hold.
  std::vector<std::string> topRecords;
  // The checker can map the netlist's ports to the pads from the written files and the log.
  bool checked = true;
  // The top cell's name, by which the script asks for its layout.
  std::string top = "TOP";
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.netlist; }

const Row kRows[] = {
    // Design cells spelt as library cells are blocks of their own, renamed apart from the
    // library cells the netlist declares; `bufgp` takes no global line and `ld` gets no
    // latch's gates.
    {"libcells", "libcells_flat",
     {"Edif Block AND2 is renamed AND2_2", "Edif Block XOR2 is renamed XOR2_2",
      "Edif Block OR2 is renamed OR2_2", "Edif Block INV is renamed INV_2",
      "Edif Block IBUF is renamed IBUF_2", "Edif Block OBUF is renamed OBUF_2",
      "Edif Block IPAD is renamed IPAD_2"},
     {"(INSTANCE AND2_2 U1", "(INSTANCE BUFGP U8", "(INSTANCE LD U9"}},
    // A cell spelt exactly INV in the design's own library.
    {"libinv", "libcells_flat", {"Edif Block INV is renamed INV_2"}, {"(INSTANCE INV_2 U5"}},
    // The checker's ports map goes by the renamed names in the log, which cannot say which
    // of `a` and `A` was renamed: the configuration is not checked, the top's four ports are.
    {"ports", "ports_flat",
     {"Edif Block SUB: Edif Port A is renamed A_2", "Edif Block SUB: Edif Port Y is renamed Y_2",
      "Edif Block TOP: Edif Port A is renamed A_2", "Edif Block TOP: Edif Port Y is renamed Y_2"},
     {"(PORT IN A A)", "(PORT IN A_2 A_2)", "(PORT OUT Y Y)", "(PORT OUT Y_2 Y_2)",
      "(CONNECT A ", "(CONNECT A_2 ", "(CONNECT Y ", "(CONNECT Y_2 "},
     false},
    // The top keeps its name: layout("TOP") is the top.
    {"topname", "topname_flat", {"Edif Block TOP is renamed TOP_2"}, {"(INSTANCE TOP_2 S"}},
    // A top spelt as a library cell keeps its name: layout("INV") is the top, beside the
    // library's inverter.
    {"topinv", "topinv", {}, {"(ETYPE INV)"}, true, "INV"},
};

class NamesFlowTest : public ::testing::TestWithParam<Row> {};

TEST_P(NamesFlowTest, TheConfigurationImplementsTheNetlist) {
  const Row& row = GetParam();
  const std::string name = row.netlist;
  const std::string dir = scratchDirectory("names");
  const std::string data = std::string(TW_TEST_SOURCE_DIR) + "/tests/e2e/data/names/";
  for (const std::string& file : {name, std::string(row.flattened)})
    fs::copy_file(data + file + ".edn", dir + "/" + file + ".edn",
                  fs::copy_options::overwrite_existing);
  writeTextFile(dir + "/flow.qsc", "open(\"" + name + ".edn\");\nl = layout(\"" + row.top +
                                       "\");\nplace(l); route(l);\nsave();\nwritebits(\"" +
                                       name + ".adh\");\nquit();\n");
  EXPECT_EQ(runIn(dir, batchCommand("flow.qsc", "flow.log")), 0);
  const std::string log = fileText(dir + "/flow.log");
  EXPECT_EQ(log.find("ERROR:"), std::string::npos) << log;
  EXPECT_EQ(log.find("WARNING: 49327:"), std::string::npos) << log;   // routed completely
  for (const std::string& report : row.reports)
    EXPECT_NE(log.find(report), std::string::npos) << report << "\n" << log;
  ASSERT_TRUE(fs::exists(dir + "/" + name + ".adh")) << log;
  std::string file = row.top;
  for (char& c : file) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string top = fileText(dir + "/" + file + ".cfg");
  EXPECT_NE(fileText(dir + "/" + name + ".des").find("(TOPBLOCK " + row.top + ")"),
            std::string::npos);
  for (const std::string& record : row.topRecords)
    EXPECT_NE(top.find(record), std::string::npos) << record << "\n" << top;
  if (!row.checked) return;

  const std::string verify = TW_VERIFY_DIR;
  if (!fs::exists(verify + "/bitsim.py") || !fs::exists(verify + "/portsmap.py")) {
    GTEST_SKIP() << "the configuration checker is not at " << verify
                 << " (set TW_VERIFY_DIR): the written configuration is not checked";
  }
  const std::string die = std::string(TW_TEST_SOURCE_DIR) + "/data/8410.die";
  const std::string flat = std::string(row.flattened) + ".edn";
  ASSERT_EQ(runIn(dir, "python3 '" + verify + "/portsmap.py' --edif " + flat + " --des " + name +
                           ".des --log flow.log --die '" + die + "' > ports.map 2> ports.log"),
            0)
      << fileText(dir + "/ports.log");
  EXPECT_EQ(runIn(dir, "python3 '" + verify + "/bitsim.py' check --adh " + name + ".adh --die '" +
                           die + "' --edif " + flat + " --map ports.map > check.log 2>&1"),
            0)
      << fileText(dir + "/check.log") << fileText(dir + "/ports.map");
}

std::string testName(const ::testing::TestParamInfo<Row>& info) { return info.param.netlist; }

INSTANTIATE_TEST_SUITE_P(Netlists, NamesFlowTest, ::testing::ValuesIn(kRows), testName);

}  // namespace
}  // namespace tw::test
