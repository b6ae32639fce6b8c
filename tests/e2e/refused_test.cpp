// Netlists whose design the opening would refuse, imported by the headless driver beside an
// earlier design of the same name: the import says why, naming the net and the port or the
// location, writes nothing, and the earlier design stays as it was and still opens. A
// sub-cell whose two input ports one net joins imports with both ports and opens.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "driver.h"
#include "testsupport.h"

namespace tw::test {
namespace {

namespace fs = std::filesystem;

// The sub-cell's net that joins its port a, and the property of the top's pad PA, are what
// the cases change; `a` feeds the gate g1 otherwise.
const char kSubNets[] =
    "(net n1 (joined (portRef I0 (instanceRef g2)) (portRef O (instanceRef g1))))"
    "(net a (joined (portRef a) (portRef I1 (instanceRef g1))))";

std::string netlist(const std::string& subNets, const std::string& padProperty = "") {
  return R"((edif ind (edifVersion 2 0 0) (edifLevel 0) (keywordMap (keywordLevel 0))
  (external LIB (edifLevel 0) (technology (numberDefinition))
    (cell AND2 (cellType GENERIC) (view V (viewType NETLIST) (interface
      (port O (direction OUTPUT)) (port I0 (direction INPUT)) (port I1 (direction INPUT)))))
    (cell IBUF (cellType GENERIC) (view V (viewType NETLIST) (interface
      (port I (direction INPUT)) (port O (direction OUTPUT)))))
    (cell OBUF (cellType GENERIC) (view V (viewType NETLIST) (interface
      (port I (direction INPUT)) (port O (direction OUTPUT)))))
    (cell IPAD (cellType GENERIC) (view V (viewType NETLIST) (interface
      (port PAD (direction OUTPUT)))))
    (cell OPAD (cellType GENERIC) (view V (viewType NETLIST) (interface
      (port PAD (direction INPUT))))))
  (library DESIGN (edifLevel 0) (technology (numberDefinition))
    (cell sub (cellType GENERIC) (view V (viewType NETLIST)
      (interface (port a (direction INPUT)) (port b (direction INPUT))
        (port y (direction OUTPUT)))
      (contents
        (instance g1 (viewRef V (cellRef AND2 (libraryRef LIB))))
        (instance g2 (viewRef V (cellRef AND2 (libraryRef LIB))))
        (net b (joined (portRef b) (portRef I0 (instanceRef g1)) (portRef I1 (instanceRef g2))))
        )" + subNets + R"(
        (net y (joined (portRef O (instanceRef g2)) (portRef y))))))
    (cell top (cellType GENERIC) (view V (viewType NETLIST)
      (interface (port A (direction INPUT)) (port B (direction INPUT))
        (port Y (direction OUTPUT)))
      (contents
        (instance pa (viewRef V (cellRef IPAD (libraryRef LIB))))" +
         padProperty + R"()
        (instance pb (viewRef V (cellRef IPAD (libraryRef LIB))))
        (instance py (viewRef V (cellRef OPAD (libraryRef LIB))))
        (instance ba (viewRef V (cellRef IBUF (libraryRef LIB))))
        (instance bb (viewRef V (cellRef IBUF (libraryRef LIB))))
        (instance by (viewRef V (cellRef OBUF (libraryRef LIB))))
        (instance s (viewRef V (cellRef sub (libraryRef DESIGN))))
        (net A (joined (portRef A) (portRef PAD (instanceRef pa)) (portRef I (instanceRef ba))))
        (net B (joined (portRef B) (portRef PAD (instanceRef pb)) (portRef I (instanceRef bb))))
        (net ai (joined (portRef O (instanceRef ba)) (portRef a (instanceRef s))))
        (net bi (joined (portRef O (instanceRef bb)) (portRef b (instanceRef s))))
        (net yo (joined (portRef y (instanceRef s)) (portRef I (instanceRef by))))
        (net Y (joined (portRef Y) (portRef PAD (instanceRef py)) (portRef O (instanceRef by))))))))
  (design ind (cellRef top (libraryRef DESIGN))))
)";
}

class RefusedImportTest : public ::testing::Test {
protected:
  void SetUp() override { dir_ = scratchDirectory("refused"); }

  // The driver in the folder with the settings file the build writes (it names the 8410 in
  // its BG576 package) and no journal, so that a run leaves only the design's files.
  DriverRun run(const std::string& arguments) const {
    return {runIn(dir_, batchCommand("-l /dev/null " + arguments, log())), fileText(log())};
  }
  std::string log() const { return dir_ + "/../refused-stderr.txt"; }

  // Every file of the folder but the netlist, by name, with its bytes.
  std::map<std::string, std::string> designFiles() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      const std::string name = entry.path().filename().string();
      if (name != "ind.edn") files[name] = fileText(entry.path().string());
    }
    return files;
  }

  std::string dir_;
};

TEST_F(RefusedImportTest, AnImportWritesNoDesignThatItsOpenRefuses) {
  const struct {
    const char* what;
    std::string netlist;
    const char* report;   // the one ERROR of the refused import
  } kCases[] = {
      {"the sub-cell's input port a on the net n1 that its gate g1 drives",
       netlist("(net n1 (joined (portRef I0 (instanceRef g2)) (portRef O (instanceRef g1)) "
               "(portRef a)))(net x (joined (portRef I1 (instanceRef g1)) (portRef b)))"),
       "ERROR: 49265: EDIF reader: Edif Block SUB: Cannot respecify source on Edif Port A for "
       "Edif Net N1"},
      {"a LOC that the package does not have",
       netlist(kSubNets, "(property LOC (string \"ZZ999\"))"),
       "ERROR: 49493: Package File: Edif Block TOP: Unrecognised pin constraint ZZ999 attached "
       "to PA"},
  };
  for (const auto& case_ : kCases) {
    SCOPED_TRACE(case_.what);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // Nothing before: nothing written.
    writeTextFile(dir_ + "/ind.edn", case_.netlist);
    DriverRun refused = run("ind.edn");
    EXPECT_EQ(refused.exitCode, 1) << refused.log;
    EXPECT_NE(refused.log.find(case_.report), std::string::npos) << refused.log;
    EXPECT_EQ(designFiles(), (std::map<std::string, std::string>{})) << refused.log;

    // An earlier design of that name: every file of it stays, byte for byte, and opens.
    writeTextFile(dir_ + "/ind.edn", netlist(kSubNets, "(property LOC (string \"AY5\"))"));
    DriverRun earlier = run("ind.edn");
    ASSERT_EQ(earlier.exitCode, 0) << earlier.log;
    const std::map<std::string, std::string> before = designFiles();
    ASSERT_EQ(before.count("ind.des"), 1u);
    ASSERT_EQ(before.count("sub.cfg"), 1u);
    writeTextFile(dir_ + "/ind.edn", case_.netlist);
    refused = run("ind.edn");
    EXPECT_EQ(refused.exitCode, 1) << refused.log;
    EXPECT_NE(refused.log.find(case_.report), std::string::npos) << refused.log;
    EXPECT_EQ(refused.log.find("ERROR", refused.log.find(case_.report) + 1), std::string::npos)
        << "said once: " << refused.log;
    EXPECT_EQ(designFiles(), before);
    DriverRun reopened = run("ind.des");
    EXPECT_EQ(reopened.exitCode, 0) << reopened.log;
  }
}

// Two input ports of the sub-cell that one net joins are both connected: neither is removed
// as unconnected, both are in its block file, and the design opens.
TEST_F(RefusedImportTest, InputPortsThatOneNetJoinsAreNotUnconnected) {
  writeTextFile(dir_ + "/ind.edn",
                netlist("(net n1 (joined (portRef I0 (instanceRef g2)) (portRef O (instanceRef "
                        "g1))))(net a (joined (portRef a) (portRef b) (portRef I1 (instanceRef "
                        "g1))))"));
  DriverRun imported = run("ind.edn");
  EXPECT_EQ(imported.exitCode, 0) << imported.log;
  EXPECT_EQ(imported.log.find("49466"), std::string::npos) << imported.log;
  const std::string sub = fileText(dir_ + "/sub.cfg");
  EXPECT_NE(sub.find("(PORT IN A B)"), std::string::npos) << sub;
  EXPECT_NE(sub.find("(PORT IN B B)"), std::string::npos) << sub;
  DriverRun reopened = run("ind.des");
  EXPECT_EQ(reopened.exitCode, 0) << reopened.log;
}

}  // namespace
}  // namespace tw::test
