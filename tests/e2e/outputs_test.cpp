// The configuration and delay outputs of a routed design through the headless driver: what
// they write does not depend on how the session got there. The delay table is the same
// before and after a reconfiguration list was written; a refused output name writes
// nothing; the journal of a session that changed the settings and named its output replays
// in another directory to the same files there, leaving the original's alone.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "testsupport.h"

namespace tw::test {
namespace {

namespace fs = std::filesystem;

class OutputsTest : public ::testing::Test {
protected:
  void SetUp() override { base_ = scratchDirectory("outputs"); }

  // A routed counter8 in `base_/design`. The settings write a configuration whatever the
  // router left in it, so that these cases do not depend on the router.
  void routeDesign() {
    std::string settings = fileText(std::string(TW_TEST_BINARY_DIR) + "/tarnwell.ini");
    writeTextFile(base_ + "/tarnwell.ini", settings + "\n[Debug]\nPRCheck=0\n");
    const std::string design = base_ + "/design";
    fs::create_directories(design);
    fs::copy_file(std::string(TW_TEST_SOURCE_DIR) + "/data/examples/counter8.edn",
                  design + "/counter8.edn");
    writeTextFile(design + "/flow.qsc",
                  "l = layout(\"COUNTER8\");\nplace(l);\nroute(l);\nsave();\n");
    ASSERT_EQ(run(design, "counter8.edn flow.qsc"), 0) << fileText(design + "/stderr.txt");
  }

  // A copy of the routed design in a directory of its own.
  std::string copyOfDesign(const std::string& name) const {
    const std::string dir = base_ + "/" + name;
    fs::create_directories(dir);
    for (const char* file : {"counter8.des", "counter8.cfg"})
      fs::copy_file(base_ + "/design/" + file, dir + "/" + file);
    return dir;
  }

  // Runs the driver in the directory; its exit code. Standard error goes to stderr.txt.
  int run(const std::string& dir, const std::string& arguments) const {
    std::string command = "cd '" + dir + "' && TARNWELL_INI='" + base_ + "/tarnwell.ini' '" +
                          std::string(TW_TEST_BINARY_DIR) + "/tarnwell-batch' " + arguments +
                          " 2> stderr.txt > /dev/null";
    int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  }

  // Runs the script text on the design in the directory.
  void runScript(const std::string& dir, const std::string& script,
                 const std::string& options = "") const {
    writeTextFile(dir + "/s.qsc", "l = layout(\"COUNTER8\");\n" + script);
    run(dir, options + "counter8.des s.qsc");
  }

  std::string base_;
};

TEST_F(OutputsTest, WhatIsWrittenDoesNotDependOnHowTheSessionGotThere) {
  routeDesign();
  if (HasFatalFailure()) return;
  struct Case {
    const char* what;
    std::function<void(const std::string& dir)> check;
  };
  const Case cases[] = {
      {"the delay table after a reconfiguration list is the one before it",
       [&](const std::string& dir) {
         runScript(dir, "dtb(l);\n");
         const std::string before = fileText(dir + "/counter8.dtb");
         ASSERT_FALSE(before.empty()) << fileText(dir + "/stderr.txt");
         runScript(dir, "enableRAL(1);\nwritebits(l, \"listed.adh\");\ndtb(l);\n");
         ASSERT_TRUE(fs::exists(dir + "/listed.ral")) << fileText(dir + "/stderr.txt");
         EXPECT_TRUE(fileText(dir + "/counter8.dtb") == before) << "the delay tables differ";
       }},
      {"a refused output name writes nothing, under no other name either",
       [&](const std::string& dir) {
         runScript(dir, "writebits(l, \"nodir/x.adh\");\n");
         const std::string log = fileText(dir + "/stderr.txt");
         EXPECT_NE(log.find("ERROR: 50542: Bitweave: counter8: Cannot write the configuration "
                            "to nodir/x.adh"),
                   std::string::npos)
             << log;
         EXPECT_EQ(log.find("Making bits"), std::string::npos) << log;
         for (const auto& entry : fs::directory_iterator(dir))
           EXPECT_NE(entry.path().extension(), ".adh") << entry.path();
         EXPECT_FALSE(fs::exists(dir + "/nodir"));
       }},
      {"a replay elsewhere writes its own files with the settings of the session",
       [&](const std::string& dir) {
         runScript(dir,
                   "busWidth(16);\nserialSpeed(2);\nuseTTL(0);\nwritebits(l, \"wide.adh\");\n"
                   "enableSYM(0);\nenableZero(1);\nwildCards(1);\nwritebits(l, \"zero.adh\");\n",
                   "-l j.log ");
         const std::string journal = fileText(dir + "/j.log");
         for (const char* line : {"busWidth(16);\n",
                                  "writebits(layout(\"COUNTER8\",\"DEFAULT\"),"
                                  "\"wide.adh\");\n",
                                  "enableZero(1);\n"})
           EXPECT_NE(journal.find(line), std::string::npos) << line << journal;
         const std::string wide = fileText(dir + "/wide.adh");
         const std::string zero = fileText(dir + "/zero.adh");
         ASSERT_FALSE(wide.empty()) << fileText(dir + "/stderr.txt");
         const auto written = fs::last_write_time(dir + "/wide.adh");

         const std::string replay = copyOfDesign("replayed");
         writeTextFile(replay + "/replay.qsc", journal);
         ASSERT_EQ(run(replay, "replay.qsc"), 0) << fileText(replay + "/stderr.txt");
         EXPECT_TRUE(fileText(replay + "/wide.adh") == wide) << "wide.adh differs";
         EXPECT_TRUE(fileText(replay + "/zero.adh") == zero) << "zero.adh differs";
         EXPECT_FALSE(fs::exists(replay + "/zero.sym"));
         EXPECT_EQ(fs::last_write_time(dir + "/wide.adh"), written);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from the routed design in a fresh directory.
    std::string name = c.what;
    for (char& ch : name)
      if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    c.check(copyOfDesign(name));
  }
}

// counter8 as the router once routed it (tests/e2e/data): its clear reaches the CLR pin at
// (0,14) inverted, and no polarity of the rst I/O block serves every CLR pin. Such an
// image is refused by writebits under the completeness check, naming the pin, and an
// earlier configuration stays; without the check it is written, with a warning. Its
// delay table and SDF are written, with the same warning.
TEST_F(OutputsTest, AnImageThatKeepsAnInversionIsNotWrittenAsAConfiguration) {
  const std::string dir = base_ + "/inverted";
  fs::create_directories(dir);
  for (const char* file : {"counter8.des", "counter8.cfg"})
    fs::copy_file(std::string(TW_TEST_SOURCE_DIR) + "/tests/e2e/data/" + file, dir + "/" + file);
  writeTextFile(dir + "/counter8.adh", "an earlier configuration\n");
  const std::string pin = "The signal reaching CLR at (0,14) arrives inverted";

  writeTextFile(base_ + "/tarnwell.ini",
                fileText(std::string(TW_TEST_BINARY_DIR) + "/tarnwell.ini"));
  runScript(dir, "writebits(l, \"counter8.adh\");\ndtb(l);\nwriteSDF(l, \"counter8.sdf\");\n");
  std::string log = fileText(dir + "/stderr.txt");
  EXPECT_NE(log.find("ERROR: 50540: Bitweave: Block COUNTER8: Cannot make bitstream for layout "
                     "Block COUNTER8: Layout DEFAULT.  " +
                     pin),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("Making bits"), std::string::npos) << log;
  EXPECT_EQ(fileText(dir + "/counter8.adh"), "an earlier configuration\n");
  EXPECT_FALSE(fs::exists(dir + "/counter8.sym"));
  EXPECT_TRUE(fs::exists(dir + "/counter8.dtb")) << log;
  EXPECT_TRUE(fs::exists(dir + "/counter8.sdf")) << log;
  EXPECT_NE(
      log.find("WARNING: 50541: Timing: Block COUNTER8: Layout DEFAULT: the signal reaching CLR at "
               "(0,14) arrives inverted"),
      std::string::npos)
      << log;

  // Without the check it is written as it stands, and said so.
  writeTextFile(
      base_ + "/tarnwell.ini",
      fileText(std::string(TW_TEST_BINARY_DIR) + "/tarnwell.ini") + "\n[Debug]\nPRCheck=0\n");
  runScript(dir, "writebits(l, \"counter8.adh\");\n");
  log = fileText(dir + "/stderr.txt");
  EXPECT_EQ(log.find("ERROR:"), std::string::npos) << log;
  EXPECT_NE(log.find("WARNING: 50541: Bitweave: Block COUNTER8: Layout DEFAULT: the signal "
                     "reaching CLR at (0,14) arrives inverted"),
            std::string::npos)
      << log;
  EXPECT_NE(fileText(dir + "/counter8.adh"), "an earlier configuration\n");
  EXPECT_TRUE(fs::exists(dir + "/counter8.sym"));
}

}  // namespace
}  // namespace tw::test
