// The data folder through the headless driver. An empty [Data] Path is the current directory,
// which the driver moves to the design's folder: a run started above the design reads the data
// beside it. A relative Path is taken from the directory the run started in, whatever a
// script's chdir does later. No output replaces a data file the run read, whatever name the
// output gives it, while a file of the same name that the run did not read may be written.
// A part list that cannot be opened is said once.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "driver.h"
#include "testsupport.h"

namespace tw::test {
namespace {

namespace fs = std::filesystem;

class DataFolderTest : public ::testing::Test {
protected:
  void SetUp() override { base_ = scratchDirectory("datafolder"); }

  // The part list, every part's die, package and delay files and the tips, into `folder`.
  static void copyData(const std::string& folder) {
    fs::create_directories(folder);
    for (const auto& entry : fs::directory_iterator(std::string(TW_TEST_SOURCE_DIR) + "/data")) {
      const std::string extension = entry.path().extension().string();
      if (entry.is_regular_file() && (extension == ".qn9" || extension == ".die" ||
                                      extension == ".pkg" || extension == ".dly" ||
                                      extension == ".tip"))
        fs::copy_file(entry.path(), folder + "/" + entry.path().filename().string());
    }
  }

  static void copyNetlist(const std::string& folder) {
    fs::copy_file(std::string(TW_TEST_SOURCE_DIR) + "/data/examples/counter8.edn",
                  folder + "/counter8.edn");
  }

  // The routed counter8 of tests/e2e/data.
  static void copyRoutedDesign(const std::string& folder) {
    for (const char* file : {"counter8.des", "counter8.cfg"})
      fs::copy_file(std::string(TW_TEST_SOURCE_DIR) + "/tests/e2e/data/" + file,
                    folder + "/" + file);
  }

  // base_/s.ini: the build's settings (which name the part) with this data path.
  void writeSettings(const std::string& path) const {
    std::string settings = fileText(std::string(TW_TEST_BINARY_DIR) + "/tarnwell.ini");
    const std::size_t at = settings.find("\nPath=");
    ASSERT_NE(at, std::string::npos) << settings;
    settings.replace(at + 1, settings.find('\n', at + 1) - at - 1, "Path=" + path);
    writeTextFile(base_ + "/s.ini", settings);
  }

  // The driver started in base_, the settings named relative to it.
  DriverRun run(const std::string& arguments) const {
    const int code = runIn(base_, batchCommand(arguments, "stderr.txt", "TARNWELL_INI=s.ini"));
    return {code, fileText(base_ + "/stderr.txt")};
  }

  // Every plain file under the folder with its bytes.
  static std::map<std::string, std::string> files(const std::string& folder) {
    std::map<std::string, std::string> all;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
      if (entry.is_regular_file()) all[entry.path().string()] = fileText(entry.path().string());
    return all;
  }

  static std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
      ++n;
    return n;
  }

  std::string base_;
};

// With the data beside the netlist and no data where the run starts, an empty Path reads them
// from the design's folder: the import and the open of the design it wrote both succeed.
TEST_F(DataFolderTest, AnEmptyPathReadsTheDataBesideTheDesignOfARunStartedAboveIt) {
  copyData(base_ + "/d");
  copyNetlist(base_ + "/d");
  writeSettings("");
  DriverRun imported = run("d/counter8.edn");
  EXPECT_EQ(imported.exitCode, 0) << imported.log;
  EXPECT_EQ(imported.log.find("ERROR"), std::string::npos) << imported.log;
  EXPECT_TRUE(fs::exists(base_ + "/d/counter8.des"));
  DriverRun opened = run("d/counter8.des");
  EXPECT_EQ(opened.exitCode, 0) << opened.log;
  EXPECT_EQ(opened.log.find("ERROR"), std::string::npos) << opened.log;
}

// The files the run read from the design's folder are kept from outputs under any name: from
// that folder, by another path, absolute, through a link, and from a folder a chdir moved to;
// so are the other parts' files and the tips beside the list read. A part list of the same
// name in the folder the chdir moved to was not read, and may be written.
TEST_F(DataFolderTest, OutputsAreRefusedOverTheDataFilesTheRunReadWhateverTheirName) {
  const std::string d = base_ + "/d";
  copyData(d);
  copyRoutedDesign(d);
  fs::create_symlink(d + "/8410-2.dly", d + "/link.dly");
  fs::create_directories(d + "/sub");
  writeTextFile(d + "/sub/partlist.qn9", "; not the list this run reads\n");
  writeSettings("");
  const struct Case {
    std::string statements;   // run in d
    std::string kept;         // the file the ERROR names, as the run read it
  } cases[] = {
      {"writeTA(l, \"8410.die\");", "/d/8410.die"},
      {"writeSDF(l, \"../d/partlist.qn9\");", "/d/partlist.qn9"},
      {"writeTA(l, \"" + d + "/bg576.pkg\");", "/d/bg576.pkg"},
      {"writeSDF(l, \"link.dly\");", "/d/8410-2.dly"},
      {"writeTA(l, \"8406.die\");", "/d/8406.die"},
      {"writeSDF(l, \"tarnwell.tip\");", "/d/tarnwell.tip"},
      {"chdir(\"sub\");\nwriteTA(l, \"../8410.die\");", "/d/8410.die"},
  };
  const std::string start = fs::canonical(base_).string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statements);
    writeTextFile(d + "/s.qsc", "l = layout(\"COUNTER8\");\n" + c.statements + "\n");
    const auto before = files(d);
    DriverRun result = run("d/counter8.des d/s.qsc");
    EXPECT_EQ(result.exitCode, 1) << result.log;
    EXPECT_EQ(count(result.log, "ERROR"), 1u) << result.log;
    EXPECT_NE(result.log.find("ERROR: 50231: Timing: "), std::string::npos) << result.log;
    EXPECT_NE(result.log.find(": it is " + start + c.kept + ", a file"), std::string::npos)
        << result.log;
    auto after = files(d);
    after.erase(d + "/session.log");
    auto same = before;
    same.erase(d + "/session.log");
    EXPECT_TRUE(after == same);
  }
  writeTextFile(d + "/s.qsc", "l = layout(\"COUNTER8\");\nchdir(\"sub\");\n"
                              "writeTA(l, \"partlist.qn9\");\n");
  DriverRun written = run("d/counter8.des d/s.qsc");
  EXPECT_EQ(written.exitCode, 0) << written.log;
  EXPECT_NE(fileText(d + "/sub/partlist.qn9"), "; not the list this run reads\n");
  EXPECT_EQ(fileText(d + "/partlist.qn9"),
            fileText(std::string(TW_TEST_SOURCE_DIR) + "/data/partlist.qn9"));
}

// A relative Path is the start-up directory's data folder, also when the part list is first
// read after a script moved to the design's folder (which holds no data folder).
TEST_F(DataFolderTest, ARelativePathAfterAChdirStillReadsFromTheStartUpDirectory) {
  copyData(base_ + "/data");
  fs::create_directories(base_ + "/design");
  copyNetlist(base_ + "/design");
  writeSettings("data");
  writeTextFile(base_ + "/s.qsc", "chdir(\"design\");\nopen(\"counter8.edn\");\n");
  DriverRun result = run("s.qsc");
  EXPECT_EQ(result.exitCode, 0) << result.log;
  EXPECT_EQ(result.log.find("ERROR"), std::string::npos) << result.log;
  EXPECT_TRUE(fs::exists(base_ + "/design/counter8.des"));
  EXPECT_FALSE(fs::exists(base_ + "/design/data"));
}

// A part list that cannot be opened is the one ERROR of the run: the part it would have
// chosen is neither unknown nor unset.
TEST_F(DataFolderTest, AMissingPartListIsOneReport) {
  const std::string d = base_ + "/d";
  copyData(d);
  copyNetlist(d);
  writeSettings("");
  ASSERT_EQ(run("d/counter8.edn").exitCode, 0);
  fs::remove(d + "/partlist.qn9");
  auto saidOnce = [&](const char* file) {
    SCOPED_TRACE(file);
    DriverRun result = run(file);
    EXPECT_EQ(result.exitCode, 1) << result.log;
    EXPECT_EQ(count(result.log, "ERROR"), 1u) << result.log;
    EXPECT_NE(result.log.find("ERROR: 49183: Package File: Part File: Cannot open file " +
                              fs::canonical(d).string() + "/partlist.qn9\n"),
              std::string::npos)
        << result.log;
  };
  saidOnce("d/counter8.edn");
  saidOnce("d/counter8.des");
  // A routed design: the layouts of its block file need the part, and their read failing
  // for want of it says nothing more.
  for (const char* file : {"counter8.des", "counter8.cfg"})
    fs::copy_file(std::string(TW_TEST_SOURCE_DIR) + "/tests/e2e/data/" + file, d + "/" + file,
                  fs::copy_options::overwrite_existing);
  saidOnce("d/counter8.des");
}

}  // namespace
}  // namespace tw::test
