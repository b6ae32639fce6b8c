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
#include <map>
#include <string>
#include <tuple>

#include "driver.h"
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
    return runIn(dir,
                 batchCommand(arguments, "stderr.txt", "TARNWELL_INI='" + base_ + "/tarnwell.ini'"));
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

// The routed counter8 of tests/e2e/data in a directory of its own, and settings whose data
// directory is a copy of data/ beside it (so that no case can reach the repository's), with
// the completeness check off so that a configuration is written.
class RoutedOutputsTest : public OutputsTest {
protected:
  void SetUp() override {
    OutputsTest::SetUp();
    data_ = base_ + "/data";
    fs::copy(std::string(TW_TEST_SOURCE_DIR) + "/data", data_, fs::copy_options::recursive);
    std::string settings = fileText(std::string(TW_TEST_BINARY_DIR) + "/tarnwell.ini");
    const std::string path = "Path=" + std::string(TW_TEST_SOURCE_DIR) + "/data/";
    ASSERT_NE(settings.find(path), std::string::npos) << settings;
    settings.replace(settings.find(path), path.size(), "Path=" + data_ + "/");
    writeTextFile(base_ + "/tarnwell.ini", settings + "\n[Debug]\nPRCheck=0\n");
    dir_ = base_ + "/design";
    fs::create_directories(dir_);
    for (const char* file : {"counter8.des", "counter8.cfg"})
      fs::copy_file(std::string(TW_TEST_SOURCE_DIR) + "/tests/e2e/data/" + file,
                    dir_ + "/" + file);
    fs::copy_file(std::string(TW_TEST_SOURCE_DIR) + "/data/examples/counter8.edn",
                  dir_ + "/counter8.edn");
  }

  // Every file under the folder, by its path there, with its bytes.
  static std::map<std::string, std::string> files(const std::string& folder) {
    std::map<std::string, std::string> all;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
      if (entry.is_regular_file() && entry.path().filename() != "stderr.txt")
        all[fs::relative(entry.path(), folder).string()] = fileText(entry.path().string());
    return all;
  }

  std::string data_;
  std::string dir_;
};

// No output replaces a file the run reads or keeps, wherever it comes from: the settings,
// the part's data, the netlist beside the design and the running journal. Each is refused
// once, the run fails and every file stays as it was.
TEST_F(RoutedOutputsTest, NoOutputReplacesTheSettingsThePartsDataTheNetlistOrTheJournal) {
  const struct Case {
    std::string statement;
    std::string refused;   // the file named by the ERROR
  } cases[] = {
      {"writeTA(l, \"" + base_ + "/tarnwell.ini\");", base_ + "/tarnwell.ini"},
      {"writeTA(l, \"" + data_ + "/8410.die\");", data_ + "/8410.die"},
      {"writeTA(l, \"" + data_ + "/partlist.qn9\");", data_ + "/partlist.qn9"},
      {"writeSDF(l, \"" + data_ + "/8410-2.dly\");", data_ + "/8410-2.dly"},
      {"writeSDF(l, \"" + data_ + "/bg576.pkg\");", data_ + "/bg576.pkg"},
      {"writeSDF(l, \"counter8.edn\");", "counter8.edn"},
      {"writeSDF(l, \"j.log\");", "j.log"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    const auto settings = fileText(base_ + "/tarnwell.ini");
    const auto data = files(data_);
    const auto netlist = fileText(dir_ + "/counter8.edn");
    writeTextFile(dir_ + "/s.qsc", "l = layout(\"COUNTER8\");\n" + c.statement + "\n");
    EXPECT_EQ(run(dir_, "-l j.log counter8.des s.qsc"), 1);
    const std::string log = fileText(dir_ + "/stderr.txt");
    const std::string said = ": 50231: Timing: ";
    EXPECT_NE(log.find(said), std::string::npos) << log;
    EXPECT_EQ(log.find(said), log.rfind(said)) << log;
    EXPECT_NE(log.find(c.refused + ", a file that this run reads"), std::string::npos) << log;
    EXPECT_TRUE(fileText(base_ + "/tarnwell.ini") == settings);
    EXPECT_TRUE(files(data_) == data);
    EXPECT_TRUE(fileText(dir_ + "/counter8.edn") == netlist);
    // The journal is whole: its first line and the statement, with the refusal as a comment.
    const std::string journal = fileText(dir_ + "/j.log");
    EXPECT_EQ(journal.rfind("// Tarnwell command journal\n", 0), 0u) << journal;
    EXPECT_NE(journal.find("// ERROR: Timing: "), std::string::npos) << journal;
  }
}

// The kept files are files, wherever the run stands: with a relative settings file and a
// relative data folder, both named from the directory the run starts in, a script in the
// design's folder reaches them under other names and is refused. Every part's data is kept,
// not only the open part's, with the tips, and the backups an earlier save left of the open
// design. Each is refused once, the run fails, and the file keeps its bytes.
TEST_F(RoutedOutputsTest, KeptFilesAreTheSameFilesFromAScriptsFolder) {
  std::string settings = fileText(base_ + "/tarnwell.ini");
  const std::string path = "Path=" + data_ + "/";
  ASSERT_NE(settings.find(path), std::string::npos) << settings;
  settings.replace(settings.find(path), path.size(), "Path=data/");
  writeTextFile(base_ + "/my.ini", settings);
  // The backups as a save makes them.
  fs::copy_file(dir_ + "/counter8.cfg", dir_ + "/counter8.bak");
  fs::copy_file(dir_ + "/counter8.des", dir_ + "/counter8.des.bak");
  const std::string start = fs::canonical(base_).string();
  const struct Case {
    std::string command;
    std::string output;   // as the script names it, in the design's folder
    std::string kept;     // the file as the ERROR names it
  } cases[] = {
      {"writeTA", "../my.ini", start + "/my.ini"},
      {"writeTA", "../data/8406.die", start + "/data/8406.die"},
      {"writeSDF", "../data/hq240.pkg", start + "/data/hq240.pkg"},
      {"writeTA", "../data/8403-3.dly", start + "/data/8403-3.dly"},
      {"writeSDF", "../data/tarnwell.tip", start + "/data/tarnwell.tip"},
      {"writeSDF", "counter8.bak", start + "/design/counter8.bak"},
      {"writeTA", "counter8.des.bak", start + "/design/counter8.des.bak"},
  };
  const auto kept = [&] {
    auto all = files(dir_);
    for (const char* made : {"s.qsc", "session.log"}) all.erase(made);
    return std::make_tuple(fileText(base_ + "/my.ini"), files(data_), all);
  };
  const auto runFromStart = [&](const std::string& statement) {
    writeTextFile(dir_ + "/s.qsc", "l = layout(\"COUNTER8\");\n" + statement + "\n");
    return runIn(base_, batchCommand("design/counter8.des design/s.qsc", "stderr.txt",
                                     "TARNWELL_INI=my.ini"));
  };
  for (const Case& c : cases) {
    const std::string statement = c.command + "(l, \"" + c.output + "\");";
    SCOPED_TRACE(statement);
    const auto before = kept();
    EXPECT_EQ(runFromStart(statement), 1);
    const std::string log = fileText(base_ + "/stderr.txt");
    // The one ERROR of the run: the settings and the part's data were found.
    const std::string said = "ERROR: 50231: Timing: ";
    EXPECT_NE(log.find(said), std::string::npos) << log;
    EXPECT_EQ(log.find("ERROR"), log.rfind("ERROR")) << log;
    EXPECT_NE(log.find(": it is " + c.kept + ", a file"), std::string::npos) << log;
    EXPECT_TRUE(kept() == before);
  }
  // The same run writes a file that is none of them.
  EXPECT_EQ(runFromStart("writeTA(l, \"counter8.ta\");"), 0) << fileText(base_ + "/stderr.txt");
  EXPECT_TRUE(fs::exists(dir_ + "/counter8.ta"));
}

// A writebits that is refused or fails says why once, writes nothing (no configuration,
// symbol table or reconfiguration list) and fails the run: every name it would write is
// checked, and every file made under its temporary name, before any is put in place. A
// temporary that cannot be made (a folder, an immutable file or the running journal at its
// name) leaves an earlier configuration as it was, named with its full path and why.
TEST_F(RoutedOutputsTest, ARefusedWritebitsSaysItOnceAndWritesNothing) {
  fs::create_symlink(dir_ + "/counter8.cfg", dir_ + "/out.adh");
  fs::create_directory(dir_ + "/folder.adh");
  fs::create_directory(dir_ + "/table.sym");
  fs::create_directory(dir_ + "/list.ral");
  fs::create_directory(dir_ + "/sub");
  writeTextFile(dir_ + "/old.adh", "an earlier configuration\n");
  writeTextFile(dir_ + "/old.sym", "its symbol table\n");
  fs::create_directory(dir_ + "/old.sym.tmp~");
  fs::create_directory(dir_ + "/late.ral.tmp~");
  writeTextFile(dir_ + "/stuck.sym.tmp~", "a stale temporary\n");
  const bool immutable = runIn(dir_, "chattr +i stuck.sym.tmp~ 2> /dev/null") == 0;
  const std::string couldnt = "WARNING: 49351: Bitweave: ";
  const struct Case {
    std::string name;
    std::string said;
    std::string options;
  } cases[] = {
      {"out.adh", "ERROR: 50231: Bitweave: out: Cannot write out.adh", ""},
      {"folder.adh", couldnt + "folder: Couldn't write " + dir_ + "/folder.adh: Is a directory",
       ""},
      {"table.adh", couldnt + "table: Couldn't write " + dir_ + "/table.sym: Is a directory", ""},
      {"list.adh", couldnt + "list: Couldn't write " + dir_ + "/list.ral: Is a directory", ""},
      {"old.adh", couldnt + "old: Couldn't write " + dir_ + "/old.sym: Is a directory", ""},
      {"late.adh", couldnt + "late: Couldn't write " + dir_ + "/late.ral: Is a directory", ""},
      {"stuck.adh",
       couldnt + "stuck: Couldn't write " + dir_ + "/stuck.sym: Operation not permitted", ""},
      {"jr.adh",
       couldnt + "jr: Couldn't write " + dir_ +
           "/jr.sym: the name its temporary takes is the journal of this run",
       "-l jr.sym.tmp~ "},
      {".", "ERROR: 50230: Bitweave: counter8: Cannot save as \".\": it names no file", ""},
      {"sub/", "ERROR: 50230: Bitweave: counter8: Cannot save as \"sub/\": it names no file", ""},
      {".adh", "ERROR: 50230: Bitweave: counter8: Cannot save as \".adh\"", ""},
  };
  const auto before = files(dir_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.name == "stuck.adh" && !immutable) continue;   // chattr needs root and a file system
    writeTextFile(dir_ + "/s.qsc", "l = layout(\"COUNTER8\");\nenableRAL(1);\nwritebits(l, \"" +
                                       c.name + "\");\n");
    EXPECT_EQ(run(dir_, c.options + "counter8.des s.qsc"), 1);
    const std::string log = fileText(dir_ + "/stderr.txt");
    EXPECT_NE(log.find(c.said), std::string::npos) << log;
    // One report of why, and no second one.
    EXPECT_EQ(log.find(": 49183: "), std::string::npos) << log;
    std::size_t reports = 0;
    for (const char* kind : {"ERROR: ", "WARNING: 49351"})
      for (std::size_t at = log.find(kind); at != std::string::npos; at = log.find(kind, at + 1))
        ++reports;
    EXPECT_EQ(reports, 1u) << log;
    EXPECT_EQ(log.find("Making bits"), std::string::npos) << log;
    auto after = files(dir_);
    after.erase("s.qsc");
    for (const char* saved : {"counter8.bak", "counter8.des.bak", "session.log", "jr.sym.tmp~"})
      after.erase(saved);
    EXPECT_TRUE(after == before) << log;
  }
  if (immutable) runIn(dir_, "chattr -i stuck.sym.tmp~");
  // The same script with a name that can be taken writes all three.
  writeTextFile(dir_ + "/s.qsc", "l = layout(\"COUNTER8\");\nenableRAL(1);\nwritebits(l, \"good.adh\");\n");
  EXPECT_EQ(run(dir_, "counter8.des s.qsc"), 0) << fileText(dir_ + "/stderr.txt");
  for (const char* written : {"good.adh", "good.sym", "good.ral"})
    EXPECT_TRUE(fs::exists(dir_ + "/" + written)) << written;
}

}  // namespace
}  // namespace tw::test
