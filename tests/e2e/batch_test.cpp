// The headless driver end to end: netlists imported and opened, design files opened, the
// Session Log form on standard error and the exit codes.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "driver.h"
#include "testsupport.h"

// clang names its sanitizers by __has_feature, gcc by a macro of its own.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TW_TEST_HAS_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef TW_TEST_HAS_ADDRESS_SANITIZER
#define TW_TEST_HAS_ADDRESS_SANITIZER 0
#endif

namespace tw::test {
namespace {

namespace fs = std::filesystem;

class BatchTest : public ::testing::Test {
protected:
  void SetUp() override {
    directory_ = scratchDirectory("batch");
  }

  // Runs the driver in the scratch directory with the arguments and the settings file the
  // build writes for the program (it names the part of a design that names none).
  // `environment` goes before the command ("TARNWELL_INI=...").
  DriverRun run(const std::string& arguments, const std::string& environment = "") const {
    return finished(std::system(command(arguments, environment).c_str()));
  }

  // The same on a disk that fills up: every file the run writes ends at `bytes` (a file-size
  // limit with its signal ignored, so that the write fails as on a full disk).
  DriverRun runOnAFullDisk(const std::string& arguments, rlim_t bytes) const {
    return runUnderLimit(arguments, RLIMIT_FSIZE, bytes);
  }

  // As run() under a limit of a resource (RLIMIT_FSIZE, RLIMIT_AS), set in the child before
  // the driver starts.
  DriverRun runUnderLimit(const std::string& arguments, decltype(RLIMIT_AS) resource,
                          rlim_t bytes) const {
    std::string text = command(arguments, "");
    pid_t child = fork();
    if (child == 0) {
      std::signal(SIGXFSZ, SIG_IGN);
      rlimit limit{bytes, bytes};
      setrlimit(resource, &limit);
      execl("/bin/sh", "sh", "-c", text.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int raw = 0;
    waitpid(child, &raw, 0);
    return finished(raw);
  }

  std::string command(const std::string& arguments, const std::string& environment) const {
    return "cd '" + directory_ + "' && " + batchCommand(arguments, logFile(), environment);
  }

  std::string logFile() const { return directory_ + "/stderr.txt"; }

  DriverRun finished(int raw) const {
    DriverRun result;
    result.exitCode = exitCodeOf(raw);
    std::ifstream in(logFile());
    std::ostringstream text;
    text << in.rdbuf();
    result.log = text.str();
    return result;
  }

  void copyExample(const std::string& name) const {
    fs::copy_file(std::string(TW_TEST_SOURCE_DIR) + "/data/examples/" + name,
                  directory_ + "/" + name, fs::copy_options::overwrite_existing);
  }

  void write(const std::string& name, const std::string& text) const {
    std::ofstream(directory_ + "/" + name) << text;
  }

  std::string read(const std::string& name) const {
    std::ifstream in(directory_ + "/" + name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Every file of the scratch directory but the driver's standard error, with its bytes.
  std::map<std::string, std::string> files() const {
    std::map<std::string, std::string> all;
    for (const auto& entry : fs::directory_iterator(directory_))
      if (entry.is_regular_file() && entry.path().filename() != "stderr.txt")
        all[entry.path().filename().string()] = read(entry.path().filename().string());
    return all;
  }

  // The build's settings with one line replaced, written as `name` in the scratch directory.
  void writeSettings(const std::string& name, const std::string& line,
                     const std::string& replacement) const {
    std::string settings = fileText(std::string(TW_TEST_BINARY_DIR) + "/tarnwell.ini");
    settings.replace(settings.find(line), line.size(), replacement);
    write(name, settings);
  }

  std::string directory_;
};

TEST_F(BatchTest, EveryExampleNetlistImportsAndOpens) {
  for (const char* name :
       {"adder16", "counter8", "latch4", "lfsr16", "mult4x4", "seqdet", "shiftreg8"}) {
    SCOPED_TRACE(name);
    copyExample(std::string(name) + ".edn");
    DriverRun imported = run(std::string(name) + ".edn");
    EXPECT_EQ(imported.exitCode, 0) << name << "\n" << imported.log;
    EXPECT_EQ(imported.log.find("ERROR:"), std::string::npos) << name << "\n" << imported.log;
    EXPECT_NE(imported.log.find("INFO: 49233: EDIF reader: " + std::string(name) + ": Reading"),
              std::string::npos)
        << imported.log;
    EXPECT_TRUE(fs::exists(directory_ + "/" + name + ".des")) << name;
    EXPECT_TRUE(fs::exists(directory_ + "/" + name + ".cfg")) << name;

    // The run ended with quit, which saved the mapped design: opened again it is the same.
    std::string saved = read(std::string(name) + ".des");
    DriverRun reopened = run(std::string(name) + ".des");
    EXPECT_EQ(reopened.exitCode, 0) << name << "\n" << reopened.log;
    EXPECT_EQ(read(std::string(name) + ".des"), saved);
  }
}

TEST_F(BatchTest, TheRunEndsWithQuitAndItsSaveCounts) {
  copyExample("counter8.edn");
  DriverRun first = run("-l j.log counter8.edn");
  EXPECT_EQ(first.exitCode, 0) << first.log;
  std::string journal = read("j.log");
  std::size_t open = journal.find("open(\"counter8.edn\");\n");
  std::size_t close = journal.find("close();\n");
  std::size_t quit = journal.find("quit();\n");
  EXPECT_NE(open, std::string::npos) << journal;
  EXPECT_LT(open, close) << journal;
  EXPECT_LT(close, quit) << journal;
  EXPECT_EQ(journal.find("open(", open + 1), std::string::npos) << journal;

  // A design or netlist closes the one before it; a script acts on the open one.
  write("s.qsc", "x = 1;\n");
  DriverRun two = run("-l k.log counter8.des s.qsc counter8.des");
  EXPECT_EQ(two.exitCode, 0) << two.log;
  EXPECT_EQ(two.log.find("49348"), std::string::npos) << two.log;
  EXPECT_NE(read("k.log").find("// open(\"s.qsc\");\n"), std::string::npos) << read("k.log");

  // A final save that cannot write fails the run. Without a part of its own the design
  // takes the setting's and so is modified; a directory stands where its file is written.
  std::string design = read("counter8.des");
  std::size_t part = design.find("(PARTNAME ");
  ASSERT_NE(part, std::string::npos) << design;
  design.erase(part, design.find(')', part) + 1 - part);
  write("counter8.des", design);
  fs::create_directory(directory_ + "/counter8.des.tmp~");
  DriverRun blocked = run("counter8.des s.qsc");
  EXPECT_EQ(blocked.exitCode, 1) << blocked.log;
  EXPECT_NE(blocked.log.find("ERROR: 49351"), std::string::npos) << blocked.log;
  EXPECT_EQ(read("counter8.des"), design);
}

TEST_F(BatchTest, FailedOpensExitWithOne) {
  write("broken.edn", "(edif broken (library D (cell TOP (view V (contents (instance U1");
  write("notop.edn", "(edif notop (library D (cell TOP (view V))))");
  write("strange.txt", "text");
  for (const char* file : {"broken.edn", "notop.edn", "missing.des", "strange.txt"}) {
    DriverRun result = run(file);
    EXPECT_EQ(result.exitCode, 1) << file << "\n" << result.log;
  }
  // A script's open of a file that is missing fails the run as the command line's does; one
  // that opens does not.
  write("ok.qsc", "x = 1;\n");
  struct Case {
    const char* statement;
    int exitCode;
  } opens[] = {
      {"open(\"missing.des\");", 1},
      {"open(\"missing.edn\");", 1},
      {"open(\"missing.qsc\");", 1},
      {"open(\"ok.qsc\");", 0},
  };
  for (const Case& c : opens) {
    SCOPED_TRACE(c.statement);
    write("s.qsc", std::string(c.statement) + "\n");
    DriverRun result = run("s.qsc");
    EXPECT_EQ(result.exitCode, c.exitCode) << result.log;
    EXPECT_EQ(result.log.find("WARNING: 49347: System: Open File: Couldn't open missing") !=
                  std::string::npos,
              c.exitCode == 1)
        << result.log;
  }
  DriverRun notop = run("notop.edn");
  EXPECT_NE(notop.log.find("ERROR: 49473: EDIF reader: notop: Cannot find top level block"),
            std::string::npos)
      << notop.log;
  EXPECT_FALSE(fs::exists(directory_ + "/notop.des"));
}

// A folder named like a design, a netlist or a script, given on the command line or opened
// by a script, is said to be a folder, once, and fails the run; nothing is written.
TEST_F(BatchTest, AFolderNamedLikeAFileToOpenIsSaidToBeOne) {
  for (const char* folder : {"fold.des", "fold.edn", "fold.qsc"})
    fs::create_directory(directory_ + "/" + folder);
  struct Case {
    const char* script;     // the script run, or none: the folder on the command line
    const char* folder;
  } cases[] = {
      {nullptr, "fold.des"},
      {nullptr, "fold.edn"},
      {nullptr, "fold.qsc"},
      {"open(\"fold.des\");\n", "fold.des"},
      {"open(\"fold.edn\");\n", "fold.edn"},
      {"open(\"fold.qsc\");\n", "fold.qsc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.script ? c.script : "") + c.folder);
    if (c.script) write("s.qsc", c.script);
    std::map<std::string, std::string> before = files();
    before.erase("session.log");
    DriverRun result = run(c.script ? "s.qsc" : c.folder);
    EXPECT_EQ(result.exitCode, 1) << result.log;
    std::vector<std::string> reports;
    std::istringstream lines(result.log);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("ERROR: ", 0) == 0 || line.rfind("WARNING: ", 0) == 0 ||
          line.find("error") != std::string::npos)
        reports.push_back(line);
    EXPECT_EQ(reports, (std::vector<std::string>{"ERROR: 50250: System: Open File: Cannot open " +
                                                 directory_ + "/" + c.folder +
                                                 ": it is a folder, not a file"}))
        << result.log;
    std::map<std::string, std::string> after = files();
    after.erase("session.log");
    EXPECT_EQ(after, before);
    EXPECT_TRUE(fs::is_empty(directory_ + "/" + c.folder));
  }
}

// A netlist cut short, or one whose cell repeats an instance name, fails with the one report
// of what is wrong and writes no design.
TEST_F(BatchTest, ANetlistCutShortOrRepeatingAnInstanceNameWritesNothing) {
  std::string whole =
      fileText(std::string(TW_TEST_SOURCE_DIR) + "/data/examples/counter8.edn");
  write("counter8.edn", whole.substr(0, whole.size() / 2));
  write("repeat.edn",
        "(edif repeat (external LIB (cell INV (view V (interface (port I (direction INPUT)) "
        "(port O (direction OUTPUT))))))\n(library D (cell TOP (view V (interface (port A "
        "(direction INPUT)) (port Y (direction OUTPUT)))\n(contents "
        "(instance u0 (viewRef V (cellRef INV (libraryRef LIB))))\n"
        "(instance u0 (viewRef V (cellRef INV (libraryRef LIB))))\n"
        "(net A (joined (portRef A) (portRef I (instanceRef u0))))\n"
        "(net M (joined (portRef O (instanceRef u0)) (portRef I (instanceRef u0))))\n"
        "(net Y (joined (portRef Y) (portRef O (instanceRef u0))))))))\n"
        "(design repeat (cellRef TOP (libraryRef D))))\n");
  const struct {
    const char* file;
    const char* error;   // the one ERROR line: its start and its end
    std::string text;
  } kCases[] = {
      {"counter8.edn", "ERROR: 49902: ",
       "Unexpected end of file at line " +
           std::to_string(1 + std::count(whole.begin(), whole.begin() + whole.size() / 2, '\n')) +
           " of counter8.edn\n"},
      {"repeat.edn", "ERROR: 49234: ",
       "EDIF reader: Edif Block TOP: Line 4. Multiple definition of Edif Instance U0\n"},
  };
  for (const auto& case_ : kCases) {
    SCOPED_TRACE(case_.file);
    DriverRun result = run(case_.file);
    EXPECT_EQ(result.exitCode, 1);
    std::size_t error = result.log.find("ERROR:");
    ASSERT_NE(error, std::string::npos) << result.log;
    EXPECT_EQ(error, result.log.rfind("ERROR:")) << result.log;
    EXPECT_EQ(result.log.compare(error, std::strlen(case_.error), case_.error), 0) << result.log;
    std::string line = result.log.substr(error, result.log.find('\n', error) + 1 - error);
    EXPECT_EQ(line.substr(line.size() - std::min(line.size(), case_.text.size())), case_.text)
        << result.log;
  }
  for (const auto& entry : fs::directory_iterator(directory_)) {
    std::string extension = entry.path().extension().string();
    EXPECT_TRUE(extension != ".des" && extension != ".cfg") << entry.path();
  }
}

// A sub-cell renamed to the top cell's name: the top cell keeps its name, the sub-cell is
// given another, and the top is the design that opens.
TEST_F(BatchTest, TheTopCellBesideACellOfItsNameIsTheDesignThatOpens) {
  write("tiny.edn",
        "(edif tiny (external LIB (cell INV (view V (interface (port I (direction INPUT)) "
        "(port O (direction OUTPUT))))))\n(library D\n"
        "(cell (rename tiny_1 \"TINY\") (view V (interface (port I (direction INPUT)) (port O "
        "(direction OUTPUT))) (contents (instance U1 (viewRef V (cellRef INV (libraryRef LIB))))"
        " (net I (joined (portRef I) (portRef I (instanceRef U1)))) (net O (joined (portRef O) "
        "(portRef O (instanceRef U1)))))))\n"
        "(cell tiny (view V (interface (port A (direction INPUT)) (port Y (direction OUTPUT))) "
        "(contents (instance S (viewRef V (cellRef tiny_1 (libraryRef D)))) (instance U2 "
        "(viewRef V (cellRef INV (libraryRef LIB)))) (net A (joined (portRef A) (portRef I "
        "(instanceRef S)))) (net M (joined (portRef O (instanceRef S)) (portRef I (instanceRef "
        "U2)))) (net Y (joined (portRef Y) (portRef O (instanceRef U2))))))))\n"
        "(design tiny (cellRef tiny (libraryRef D))))\n");
  DriverRun result = run("tiny.edn");
  EXPECT_EQ(result.exitCode, 0) << result.log;
  EXPECT_NE(result.log.find("Edif Block TINY is renamed TINY_2"), std::string::npos)
      << result.log;
  EXPECT_NE(read("tiny.des").find("(TOPBLOCK TINY)"), std::string::npos) << read("tiny.des");
  EXPECT_NE(read("tiny.cfg").find("(INSTANCE TINY_2 S"), std::string::npos) << read("tiny.cfg");
}

// Two sub-cells whose names meet once upper-cased, one an AND and one an OR: the top's
// instance of the OR opens with the OR, whose block is given a name of its own, and the
// design that opens uses that block (the design file written on quit names only the blocks
// the design uses).
TEST_F(BatchTest, AnInstanceOpensWithTheCellItNames) {
  auto netlist = [](const std::string& andName, const std::string& orName,
                    const std::string& reference) {
    auto cell = [](const std::string& name, const char* gate) {
      return "(cell " + name +
             " (view V (interface (port A (direction INPUT)) (port B (direction INPUT)) (port Y "
             "(direction OUTPUT))) (contents (instance G (viewRef V (cellRef " + gate +
             " (libraryRef LIB)))) (net A (joined (portRef A) (portRef I0 (instanceRef G)))) "
             "(net B (joined (portRef B) (portRef I1 (instanceRef G)))) (net Y (joined (portRef "
             "Y) (portRef O (instanceRef G)))))))\n";
    };
    return "(edif sub (external LIB (cell AND2 (view V (interface (port I0 (direction INPUT)) "
           "(port I1 (direction INPUT)) (port O (direction OUTPUT))))) (cell OR2 (view V "
           "(interface (port I0 (direction INPUT)) (port I1 (direction INPUT)) (port O "
           "(direction OUTPUT))))))\n(library D\n" +
           cell(andName, "AND2") + cell(orName, "OR2") +
           "(cell top (view V (interface (port A (direction INPUT)) (port B (direction INPUT)) "
           "(port Y (direction OUTPUT))) (contents (instance S (viewRef V (cellRef " +
           reference +
           " (libraryRef D)))) (net A (joined (portRef A) (portRef A (instanceRef S)))) (net B "
           "(joined (portRef B) (portRef B (instanceRef S)))) (net Y (joined (portRef Y) "
           "(portRef Y (instanceRef S))))))))\n(design sub (cellRef top (libraryRef D))))\n";
  };
  const struct {
    const char* what;
    std::string text;
  } kCases[] = {
      {"renamed to names that meet",
       netlist("(rename c_and \"sub\")", "(rename c_or \"SUB\")", "c_or")},
      {"plain names apart in case, as yosys writes them", netlist("sub", "SUB", "SUB")},
      {"the same after a byte-order mark", "\xEF\xBB\xBF" + netlist("sub", "SUB", "SUB")},
  };
  for (const auto& case_ : kCases) {
    SCOPED_TRACE(case_.what);
    for (const auto& entry : fs::directory_iterator(directory_)) fs::remove(entry.path());
    write("sub.edn", case_.text);
    DriverRun result = run("sub.edn");
    EXPECT_EQ(result.exitCode, 0) << result.log;
    EXPECT_NE(result.log.find("INFO: 49990: EDIF reader: sub: Edif Block SUB is renamed SUB_2"),
              std::string::npos)
        << result.log;
    EXPECT_NE(read("top.cfg").find("(INSTANCE SUB_2 S"), std::string::npos) << read("top.cfg");
    EXPECT_NE(read("sub_2.cfg").find("(ETYPE OR2)"), std::string::npos) << read("sub_2.cfg");
    std::string design = read("sub.des");
    EXPECT_NE(design.find("(BLOCK SUB_2)"), std::string::npos) << design;
    EXPECT_EQ(design.find("(BLOCK SUB)"), std::string::npos) << design;
  }
}

// An import whose block file cannot be written (a folder in the way, or a cell name too
// long for a file name) fails, says which file and why, and leaves the earlier design file as it
// was, without a backup.
TEST_F(BatchTest, AFailedImportLeavesTheEarlierDesignFile) {
  const std::string longName(2000, 'c');
  auto netlist = [](const std::string& sub) {
    std::string inverter =
        " (view V (interface (port A (direction INPUT)) (port Y (direction OUTPUT))) (contents "
        "(instance U1 (viewRef V (cellRef INV (libraryRef LIB)))) (net A (joined (portRef A) "
        "(portRef I (instanceRef U1)))) (net Y (joined (portRef Y) (portRef O (instanceRef "
        "U1)))))))\n";
    std::string top = " (view V (interface (port A (direction INPUT)) (port Y (direction "
                      "OUTPUT))) (contents (instance S (viewRef V (cellRef " + sub +
                      " (libraryRef D)))) (net A (joined (portRef A) (portRef A (instanceRef "
                      "S)))) (net Y (joined (portRef Y) (portRef Y (instanceRef S)))))))\n";
    return "(edif tiny (external LIB (cell INV (view V (interface (port I (direction INPUT)) "
           "(port O (direction OUTPUT))))))\n(library D\n(cell " + sub + inverter +
           "(cell tiny" + top + ")\n(design tiny (cellRef tiny (libraryRef D))))\n";
  };
  const struct {
    const char* what;
    std::string text;
    const char* folder;   // made where a block file goes
    std::string end;      // of the one ERROR
  } kCases[] = {
      {"a folder named like a block file", netlist("sub"), "sub.cfg",
       "ERROR: 49351: CFG writer: Edif Block SUB: Couldn't write " + directory_ +
           "/sub.cfg: Is a directory\n"},
      {"a cell name too long for a file name", netlist(longName), nullptr,
       "ccc.cfg: writing it takes a file name of 2009 bytes, more than the 255 the file system "
       "allows\n"},
  };
  for (const auto& case_ : kCases) {
    SCOPED_TRACE(case_.what);
    for (const auto& entry : fs::directory_iterator(directory_)) fs::remove_all(entry.path());
    write("tiny.edn", netlist("sub"));
    ASSERT_EQ(run("tiny.edn").exitCode, 0);
    fs::remove(directory_ + "/tiny.des.bak");
    std::string earlier = read("tiny.des");
    if (case_.folder != nullptr) {
      fs::remove(directory_ + "/" + case_.folder);
      fs::create_directory(directory_ + "/" + case_.folder);
    }
    write("tiny.edn", case_.text);
    DriverRun result = run("tiny.edn");
    EXPECT_EQ(result.exitCode, 1) << result.log;
    std::size_t error = result.log.find("ERROR:");
    ASSERT_NE(error, std::string::npos) << result.log;
    EXPECT_EQ(error, result.log.rfind("ERROR:")) << result.log;
    std::string line = result.log.substr(error, result.log.find('\n', error) + 1 - error);
    EXPECT_NE(line.find(" write "), std::string::npos) << line;
    EXPECT_EQ(line.substr(line.size() - std::min(line.size(), case_.end.size())), case_.end)
        << line;
    EXPECT_EQ(read("tiny.des"), earlier);
    EXPECT_FALSE(fs::exists(directory_ + "/tiny.des.bak"));
  }

  // A folder at the design file's name holds no earlier design: one report, of the write.
  for (const auto& entry : fs::directory_iterator(directory_)) fs::remove_all(entry.path());
  write("tiny.edn", netlist("sub"));
  fs::create_directory(directory_ + "/tiny.des");
  DriverRun result = run("tiny.edn");
  EXPECT_EQ(result.exitCode, 1) << result.log;
  const std::size_t error = result.log.find("ERROR:");
  EXPECT_EQ(error, result.log.rfind("ERROR:")) << result.log;
  EXPECT_NE(result.log.find("ERROR: 49351: CFG writer: tiny: Couldn't write " + directory_ +
                            "/tiny.des: Is a directory\n"),
            std::string::npos)
      << result.log;
  EXPECT_FALSE(fs::exists(directory_ + "/sub.cfg"));
}

// A re-import whose last block file cannot be replaced (an immutable file stands for one
// owned by someone else in a shared sticky folder) puts back the files it had replaced: one
// ERROR, every design, block and backup file of the folder as it was, and the earlier design
// opens with its own block files.
TEST_F(BatchTest, AnImportThatCannotPutAFileInPlacePutsBackWhatItReplaced) {
  write("mix.edn", chainNetlist("mix", 3, "old"));
  ASSERT_EQ(run("mix.edn").exitCode, 0);
  write("mix.edn", chainNetlist("mix", 3, "new"));
  if (runIn(directory_, "chattr +i c2.cfg 2> /dev/null") != 0)
    GTEST_SKIP() << "no immutable files here (chattr needs root and a file system that has them)";
  auto before = files();
  before.erase("session.log");
  DriverRun result = run("mix.edn");
  runIn(directory_, "chattr -i c2.cfg");
  EXPECT_EQ(result.exitCode, 1) << result.log;
  EXPECT_EQ(result.log.find("ERROR:"), result.log.rfind("ERROR:")) << result.log;
  EXPECT_NE(result.log.find("ERROR: 49351: CFG writer: Edif Block C2: Couldn't write " +
                            directory_ + "/c2.cfg: Operation not permitted\n"),
            std::string::npos)
      << result.log;
  auto after = files();
  after.erase("session.log");
  EXPECT_EQ(after, before);
  EXPECT_EQ(temporariesIn(directory_), "");
  DriverRun reopened = run("mix.des");
  EXPECT_EQ(reopened.exitCode, 0) << reopened.log;
  EXPECT_NE(read("c0.cfg").find("OLDA"), std::string::npos);
}

// A link at a temporary's name, to the settings file in use, is removed and the temporary
// made afresh: the settings keep every byte, and the next run still finds its part. The
// running journal is never written to or through: an import or a save that would take its
// name for a file, a temporary or a backup is refused before anything is written.
TEST_F(BatchTest, NoWriteGoesThroughALinkOrTheRunningJournal) {
  writeSettings("my.ini", "[Data]", "[Data]");
  const std::string settings = read("my.ini");
  const std::string environment = "TARNWELL_INI='" + directory_ + "/my.ini'";
  copyExample("counter8.edn");
  ASSERT_EQ(run("counter8.edn", environment).exitCode, 0);
  for (bool hard : {false, true}) {
    SCOPED_TRACE(hard ? "hard link" : "symbolic link");
    if (hard) fs::create_hard_link(directory_ + "/my.ini", directory_ + "/counter8.cfg.tmp~");
    else fs::create_symlink(directory_ + "/my.ini", directory_ + "/counter8.cfg.tmp~");
    DriverRun result = run("counter8.edn", environment);
    EXPECT_EQ(result.exitCode, 0) << result.log;
    EXPECT_EQ(read("my.ini"), settings);
    EXPECT_EQ(temporariesIn(directory_), "");
    EXPECT_EQ(run("counter8.des", environment).exitCode, 0);
  }

  write("saveas.qsc", "save(\"other.des\");\n");
  const struct {
    const char* journal;
    const char* files;
  } kCases[] = {
      {"counter8.cfg.tmp~", "counter8.edn"},
      {"counter8.bak.tmp~", "counter8.edn"},
      {"counter8.des.bak.tmp~", "counter8.edn"},
      {"other.des", "counter8.des saveas.qsc"},
      {"counter8.bak", "counter8.des saveas.qsc"},
  };
  for (const auto& case_ : kCases) {
    SCOPED_TRACE(case_.journal);
    fs::remove(directory_ + "/" + case_.journal);
    auto before = files();
    DriverRun result = run(std::string("-l ") + case_.journal + " " + case_.files, environment);
    EXPECT_EQ(result.exitCode, 1) << result.log;
    EXPECT_NE(result.log.find(std::string(case_.journal) + " is the journal of this run"),
              std::string::npos)
        << result.log;
    EXPECT_EQ(result.log.find("ERROR:"), result.log.rfind("ERROR:")) << result.log;
    auto after = files();
    ASSERT_EQ(after.count(case_.journal), 1u);
    EXPECT_EQ(after[case_.journal].rfind("// Tarnwell command journal", 0), 0u);
    after.erase(case_.journal);
    EXPECT_EQ(after, before);
    fs::remove(directory_ + "/" + case_.journal);
  }
}

TEST_F(BatchTest, AnExtensionInCapitalsOpensAlike) {
  fs::copy_file(std::string(TW_TEST_SOURCE_DIR) + "/data/examples/latch4.edn",
                directory_ + "/LATCH4.EDN");
  DriverRun result = run("LATCH4.EDN");
  EXPECT_EQ(result.exitCode, 0) << result.log;
  EXPECT_TRUE(fs::exists(directory_ + "/LATCH4.des"));
}

// A placed and routed design whose block file was cut short (before its LAYOUT record, as
// `sed '/^ (LAYOUT DEFAULT/,$d'` cuts it, or inside it), and files that are no design at
// all, do not open: exit code 1, one ERROR naming the file and the line, a log that stays
// text, and nothing written back on quit.
TEST_F(BatchTest, AFileCutShortOrNoDesignAtAllDoesNotOpen) {
  const std::string data = std::string(TW_TEST_SOURCE_DIR) + "/tests/e2e/data/";
  const std::string full = fileText(data + "counter8.cfg");
  const std::string design = fileText(data + "counter8.des");
  const std::size_t layout = full.find("\n (LAYOUT DEFAULT") + 1;
  ASSERT_NE(layout, 0u);
  std::size_t inside = layout;
  for (int line = 0; line < 10; ++line) inside = full.find('\n', inside) + 1;
  auto endsAt = [](const std::string& text) {
    int line = 1;
    for (char c : text) line += c == '\n';
    return std::to_string(line);
  };
  const std::string beforeLayout = full.substr(0, layout);
  const std::string inLayout = full.substr(0, inside);
  // Cut inside a field: a multiplexer designator, a keyword.
  const std::string inDesignator = full.substr(0, full.find("(MUXOUT 1 0 4 1 WE") + 17);
  const std::string inKeyword = full.substr(0, full.find("(MUXOUT", inside) + 5);
  const std::string program = fileText(std::string(TW_TEST_BINARY_DIR) + "/tarnwell-batch")
                                  .substr(0, 512);
  struct Case {
    const char* what;
    std::string file;
    std::string text;
    std::string report;
  };
  const Case cases[] = {
      {"cut before its layout", "counter8.cfg", beforeLayout,
       "ERROR: 49902: Reader: Block COUNTER8: Unexpected end of file at line " +
           endsAt(beforeLayout) + " of counter8.cfg\n"},
      {"cut inside its layout", "counter8.cfg", inLayout,
       "ERROR: 49902: Reader: counter8.cfg: Unexpected end of file at line " + endsAt(inLayout) +
           " of counter8.cfg\n"},
      {"cut inside a designator", "counter8.cfg", inDesignator,
       "Unexpected end of file at line " + endsAt(inDesignator) + " of counter8.cfg\n"},
      {"cut inside a keyword", "counter8.cfg", inKeyword,
       "Unexpected end of file at line " + endsAt(inKeyword) + " of counter8.cfg\n"},
      {"a text as the design", "counter8.des",
       fileText(std::string(TW_TEST_SOURCE_DIR) + "/README.md"),
       "ERROR: 49902: Reader: counter8.des: Unexpected # at line 1 of counter8.des\n"},
      {"a program as the design", "counter8.des", program,
       "ERROR: 49902: Reader: counter8.des: Unexpected \\x7F at line 1 of counter8.des\n"},
      {"a program as the block file", "counter8.cfg", program,
       "ERROR: 49902: Reader: Block COUNTER8: Unexpected \\x7F at line 1 of counter8.cfg\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write("counter8.des", design);
    write("counter8.cfg", full);
    write(c.file, c.text);
    fs::remove(directory_ + "/counter8.bak");
    DriverRun result = run("counter8.des");
    EXPECT_EQ(result.exitCode, 1) << result.log;
    EXPECT_NE(result.log.find(c.report), std::string::npos) << result.log;
    // One report of what is wrong, and the failed read said for the file.
    std::size_t reports = 0;
    std::istringstream lines(result.log);
    for (std::string line; std::getline(lines, line);)
      reports += (line.rfind("ERROR: ", 0) == 0 && line.rfind("ERROR: 49171: ", 0) != 0) ||
                 line.rfind("WARNING: ", 0) == 0;
    EXPECT_EQ(reports, 1u) << result.log;
    EXPECT_NE(result.log.find("ERROR: 49171: Reader: counter8: Problem reading " + c.file),
              std::string::npos)
        << result.log;
    for (unsigned char ch : result.log) EXPECT_TRUE(ch == '\n' || (ch >= 0x20 && ch < 0x7f));
    EXPECT_EQ(read(c.file), c.text);
    EXPECT_EQ(read("counter8.des") + read("counter8.cfg"),
              (c.file == "counter8.des" ? c.text + full : design + c.text));
    EXPECT_FALSE(fs::exists(directory_ + "/counter8.bak"));
  }
  // The whole copy opens.
  write("counter8.des", design);
  write("counter8.cfg", full);
  DriverRun whole = run("counter8.des");
  EXPECT_EQ(whole.exitCode, 0) << whole.log;
  EXPECT_EQ(whole.log.find("ERROR"), std::string::npos) << whole.log;
}

// A netlist's name becomes the design's and its file's: one that is no plain symbol (a dot,
// a blank, parentheses) is written so that the design file reads back, and opens again; a
// design saved under such a name opens too.
TEST_F(BatchTest, ADesignNamedLikeAnyFileOpensAgain) {
  write("save.qsc", "save(\"v1.2.des\");\n");
  for (const std::string name : {"counter8_v1.2", "my design", "a(b)"}) {
    SCOPED_TRACE(name);
    fs::copy_file(std::string(TW_TEST_SOURCE_DIR) + "/data/examples/counter8.edn",
                  directory_ + "/" + name + ".edn", fs::copy_options::overwrite_existing);
    DriverRun imported = run("'" + name + ".edn'");
    EXPECT_EQ(imported.exitCode, 0) << imported.log;
    EXPECT_EQ(imported.log.find("ERROR"), std::string::npos) << imported.log;
    const std::string design = read(name + ".des");
    EXPECT_NE(design.find("(DESIGN \""), std::string::npos) << design;
    DriverRun reopened = run("'" + name + ".des' save.qsc");
    EXPECT_EQ(reopened.exitCode, 0) << reopened.log;
    EXPECT_EQ(read(name + ".des"), design);
    DriverRun saved = run("v1.2.des");
    EXPECT_EQ(saved.exitCode, 0) << saved.log;
    EXPECT_NE(read("v1.2.des").find("(DESIGN \"v1.2\"\n"), std::string::npos);
  }
}

// A record that the block file's reader does not know fails the open: its WARNING, and the
// ERROR that names the file.
TEST_F(BatchTest, AnUnknownRecordInABlockFileFailsTheOpenAndSaysSo) {
  const std::string data = std::string(TW_TEST_SOURCE_DIR) + "/tests/e2e/data/";
  std::string block = fileText(data + "counter8.cfg");
  block.insert(block.find("(VERSION 1 2)") + 13, " (XYZZY 1 2)");
  write("counter8.des", fileText(data + "counter8.des"));
  write("counter8.cfg", block);
  DriverRun result = run("counter8.des");
  EXPECT_EQ(result.exitCode, 1) << result.log;
  EXPECT_NE(result.log.find("WARNING: 49251: Reader: Block COUNTER8: Unrecognized input XYZZY\n"),
            std::string::npos)
      << result.log;
  EXPECT_NE(result.log.find("ERROR: 49171: Reader: counter8: Problem reading counter8.cfg\n"),
            std::string::npos)
      << result.log;
  EXPECT_EQ(read("counter8.cfg"), block);
}

// Editors on other systems start a text file with a byte-order mark: the design file, the
// block file and a script that start with one are read as without it.
TEST_F(BatchTest, AByteOrderMarkAtTheStartOfAFileIsSkipped) {
  const std::string data = std::string(TW_TEST_SOURCE_DIR) + "/tests/e2e/data/";
  const std::string mark = "\xEF\xBB\xBF";
  write("counter8.des", mark + fileText(data + "counter8.des"));
  write("counter8.cfg", mark + fileText(data + "counter8.cfg"));
  write("s.qsc", mark + "l = layout(block(\"COUNTER8\"), \"\");\nwriteTA(l, \"c.txt\");\n");
  // The settings too: their first section, [Data], names the part of a design that names
  // none.
  write("marked.ini", mark + fileText(std::string(TW_TEST_BINARY_DIR) + "/tarnwell.ini"));
  DriverRun result = run("counter8.des s.qsc", "TARNWELL_INI='" + directory_ + "/marked.ini'");
  EXPECT_EQ(result.exitCode, 0) << result.log;
  EXPECT_EQ(result.log.find("ERROR"), std::string::npos) << result.log;
  EXPECT_TRUE(fs::exists(directory_ + "/c.txt"));
}

TEST_F(BatchTest, OneFailureAmongSeveralFilesStillOpensTheOthers) {
  write("notop.edn", "(edif notop (library D (cell TOP (view V))))");
  // A latch cell with an error in its own record, used by a later cell.
  write("badlatch.edn",
        "(edif t (external LI (cell LD_1 x)) (library D (cell TOP (view V (contents "
        "(instance U1 (viewRef V (cellRef LD_1 (libraryRef LI)))))))))");
  for (const char* bad : {"notop.edn", "badlatch.edn"}) {
    SCOPED_TRACE(bad);
    copyExample("counter8.edn");
    fs::remove(directory_ + "/counter8.des");
    DriverRun result = run(std::string(bad) + " counter8.edn");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.log.find("serious problem"), std::string::npos) << result.log;
    EXPECT_TRUE(fs::exists(directory_ + "/counter8.des"));
    EXPECT_NE(result.log.find("counter8: Reading counter8.des"), std::string::npos) << result.log;
  }
}

TEST_F(BatchTest, CheckAndJournalOptionsStillWork) {
  copyExample("counter8.edn");
  DriverRun check = run("--check counter8.edn");
  EXPECT_EQ(check.exitCode, 0) << check.log;
  EXPECT_NE(check.log.find("counter8.edn: 1 record(s)"), std::string::npos) << check.log;
  write("notop.edn", "(edif notop (library D (cell TOP (view V))))");
  DriverRun journaled = run("-l journal.log notop.edn");
  EXPECT_EQ(journaled.exitCode, 1);
  std::ifstream journal(directory_ + "/journal.log");
  std::ostringstream text;
  text << journal.rdbuf();
  EXPECT_NE(text.str().find("open(\"notop.edn\");\n"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("Cannot find top level block"), std::string::npos) << text.str();
  EXPECT_EQ(run("--no-such-option").exitCode, 2);
}

TEST_F(BatchTest, ScriptsRunFromFilesAndStandardInput) {
  write("ok.qsc", "x = 1;\r\n// a comment\r\ny = x + 1;\r\n");
  DriverRun ok = run("ok.qsc");
  EXPECT_EQ(ok.exitCode, 0) << ok.log;
  // Without -l the journal is the setting's, session.log, written since Logging is 1.
  EXPECT_NE(read("session.log").find("open(\"ok.qsc\");"), std::string::npos);

  write("bad.qsc", "x = 1;\n// a comment\ny = = 2;\n");
  DriverRun bad = run("bad.qsc");
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_NE(bad.log.find("line 3: syntax error\n"), std::string::npos) << bad.log;
  EXPECT_EQ(bad.log.find("x = 1"), std::string::npos) << bad.log;   // no echo

  DriverRun piped = run("- < ok.qsc");
  EXPECT_EQ(piped.exitCode, 0) << piped.log;
  write("unknown.qsc", "foo();\n");
  DriverRun unknown = run("- < unknown.qsc");
  EXPECT_EQ(unknown.exitCode, 1);
  EXPECT_NE(unknown.log.find("couldn't find function foo\n"), std::string::npos) << unknown.log;
}

// The exit code is the run's: a step that failed, or an output asked for and not written,
// fails it, though the script itself ran to its end.
TEST_F(BatchTest, AFailedStepOrAnOutputNotWrittenExitsWithOne) {
  copyExample("counter8.edn");
  ASSERT_EQ(run("counter8.edn").exitCode, 0);
  const std::string layout = "l = layout(block(\"COUNTER8\"), \"\");\n";
  struct Case {
    const char* name;
    std::string script;
    int exitCode;
  } cases[] = {
      // Warnings only: the layout is not placed, so nothing is written.
      {"writebits unplaced", layout + "writebits(l, \"out.bit\");\n", 1},
      {"dtb unplaced", layout + "dtb(l);\n", 1},
      {"writeSDF unplaced", layout + "writeSDF(l, \"out.sdf\");\n", 1},
      // An ERROR report.
      {"writeTA nowhere", layout + "writeTA(l, \"nowhere/out.txt\");\n", 1},
      {"save nowhere", "save(\"nowhere/x.des\");\n", 1},
      {"nothing asked", layout + "x = 1;\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write("step.qsc", c.script);
    DriverRun result = run("counter8.des step.qsc");
    EXPECT_EQ(result.exitCode, c.exitCode) << result.log;
  }
  EXPECT_FALSE(fs::exists(directory_ + "/out.adh"));
  EXPECT_FALSE(fs::exists(directory_ + "/out.sdf"));

  // The whole flow, written: success.
  write("flow.qsc", layout + "place(l);\nroute(l);\nwritebits(l, \"flow.bit\");\n");
  DriverRun flow = run("counter8.des flow.qsc");
  EXPECT_EQ(flow.exitCode, 0) << flow.log;
  EXPECT_EQ(flow.log.find("ERROR"), std::string::npos) << flow.log;
  EXPECT_TRUE(fs::exists(directory_ + "/flow.adh"));
}

// A statement that fails its check, or a built-in command that refuses its call, does not
// stop the script: the call yields undefined and the statements after it run. The run fails
// all the same, so that a make rule does not take a flow that did nothing for a success.
TEST_F(BatchTest, AFailedStatementOrARefusedCallFailsTheRunThoughTheScriptRunsOn) {
  copyExample("counter8.edn");
  ASSERT_EQ(run("counter8.edn").exitCode, 0);
  const std::string layout = "l = layout(block(\"COUNTER8\"), \"\");\n";
  struct Case {
    const char* name;
    const char* files;   // before the script
    std::string statement;
    const char* said;
    int exitCode;
  } cases[] = {
      {"writebits misspelt", "counter8.des", "writebit(l, \"c.adh\");\n",
       "couldn't find function writebit\nWARNING: 49440: Script: problem in     "
       "writebit(l,\"c.adh\");: Error in expression or statement\n",
       1},
      {"unplace of a layout alone", "counter8.des", "unplace(l);\n",
       "Error in parameter list for unplace\n", 1},
      {"save without a design", "", "save();\n", "Error in save, no design is loaded\n", 1},
      {"nothing wrong", "counter8.des", "x = 1;\n", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write("step.qsc", layout + c.statement + "deselectall(l);\n");
    DriverRun result = run("-l j.log " + std::string(c.files) + " step.qsc");
    EXPECT_EQ(result.exitCode, c.exitCode) << result.log;
    EXPECT_NE(result.log.find(c.said), std::string::npos) << result.log;
    // The statement after it ran.
    if (*c.files != '\0') {
      EXPECT_NE(read("j.log").find("deselectall(layout(\"COUNTER8\",\"DEFAULT\"));\n"),
                std::string::npos)
          << read("j.log");
    }
  }
  EXPECT_FALSE(fs::exists(directory_ + "/c.adh"));
}

// A script that parsed, passed its check and ran to its end fails when its last statement
// has no value (an empty statement ends it, or it holds none): the run says so, once, on
// standard error and in the journal. A failure already said gets no such line.
TEST_F(BatchTest, AScriptWhoseLastStatementHasNoValueFailsTheRunAndSaysSo) {
  copyExample("counter8.edn");
  ASSERT_EQ(run("counter8.edn").exitCode, 0);
  const std::string layout = "l = layout(block(\"COUNTER8\"), \"\");\n";
  const std::string noValue = "The script's last statement had no value";
  struct Case {
    const char* name;
    std::string script;
    const char* arguments;   // with the script as s.qsc
    int exitCode;
    bool noValueSaid;
  } cases[] = {
      {"an empty statement last", layout + "deselectall(l);;\n", "counter8.des s.qsc", 1, true},
      {"only a comment", "// nothing to do yet\n", "s.qsc", 1, true},
      {"from standard input", layout + "deselectall(l);;\n", "counter8.des - < s.qsc", 1, true},
      {"a value last", layout + "deselectall(l);\n", "counter8.des s.qsc", 0, false},
      {"a refused call last, which said why", layout + "unplace(l);\n", "counter8.des s.qsc", 1,
       false},
      {"a call that failed its check last, which said why", layout + "writebit(l, \"c.adh\");\n",
       "counter8.des s.qsc", 1, false},
      {"the same in an if", layout + "if (1) writebit(l, \"c.adh\");\n", "counter8.des s.qsc", 1,
       false},
      {"an empty statement after a refused call", layout + "unplace(l);;\n",
       "counter8.des s.qsc", 1, true},
      {"a syntax error", "x = = 1;\n", "s.qsc", 1, false},
      {"an empty file, a syntax error", "", "s.qsc", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write("s.qsc", c.script);
    fs::remove(directory_ + "/j.log");
    DriverRun result = run("-l j.log " + std::string(c.arguments));
    EXPECT_EQ(result.exitCode, c.exitCode) << result.log;
    const std::string file = std::string(c.arguments).ends_with("- < s.qsc") ? "-" : "s.qsc";
    const std::string line = "ERROR: 50341: Script: " + file + ": " + noValue + "\n";
    std::size_t said = result.log.find(line);
    EXPECT_EQ(said != std::string::npos, c.noValueSaid) << result.log;
    EXPECT_EQ(said, result.log.rfind(line)) << result.log;
    EXPECT_EQ(read("j.log").find("// ERROR: Script: " + file + ": " + noValue + "\n") !=
                  std::string::npos,
              c.noValueSaid)
        << read("j.log");
  }
}

// A script opened from a script fails the run as it does named on the command line: refused
// at its parse (a missing semicolon) or at its check (an unknown function in a condition),
// nothing of it run, or run to its end without a value, said by its name; also when the
// script that opened it ends the run with quit().
TEST_F(BatchTest, AScriptOpenedFromAScriptFailsTheRunAsOnTheCommandLine) {
  copyExample("counter8.edn");
  ASSERT_EQ(run("counter8.edn").exitCode, 0);
  const std::string layout = "l = layout(block(\"COUNTER8\"), \"\");\n";
  const std::string output = "writebits(l, \"steps.bit\");\n";
  struct Case {
    const char* name;
    std::string steps;
    std::string said;
    int exitCode;
  } cases[] = {
      {"a missing semicolon", layout + "place(l);\nroute(l)\n" + output,
       "line 4: syntax error\n", 1},
      {"an unknown function in a condition", layout + "if (writebit(l)) place(l);\n" + output,
       "couldn't find function writebit\n", 1},
      {"no value last", layout + "deselectall(l);;\n",
       "ERROR: 50341: Script: steps.qsc: The script's last statement had no value\n", 1},
      {"a value last", layout + "deselectall(l);\n", "", 0},
  };
  write("flow.qsc", "open(\"counter8.des\");\nopen(\"steps.qsc\");\nx = 1;\n");
  write("quits.qsc", "open(\"counter8.des\");\nopen(\"steps.qsc\");\nquit();\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write("steps.qsc", c.steps);
    for (const char* arguments : {"counter8.des steps.qsc", "flow.qsc", "quits.qsc"}) {
      SCOPED_TRACE(arguments);
      DriverRun result = run(arguments);
      EXPECT_EQ(result.exitCode, c.exitCode) << result.log;
      // A syntax error of a script opened from another names it: its lines are not the
      // outer script's.
      const bool named =
          c.said.starts_with("line ") && std::string(arguments) != "counter8.des steps.qsc";
      const std::string said = named ? "\nsteps.qsc: " + c.said : c.said;
      EXPECT_NE(result.log.find(said), std::string::npos) << result.log;
      if (c.said.starts_with("line ") && !named) {
        EXPECT_EQ(result.log.find("steps.qsc: line"), std::string::npos) << result.log;
      }
      EXPECT_FALSE(fs::exists(directory_ + "/steps.adh"));
    }
  }
}

// The exit code does not depend on the journal: print yields its list whether or not the
// journal is open, so a script ending in print ends with a value either way.
TEST_F(BatchTest, TheExitCodeDoesNotDependOnTheJournal) {
  writeSettings("quiet.ini", "Logging=1", "Logging=0");
  write("p.qsc", "x = 1;\nprint(x);\n");
  for (bool journaled : {true, false}) {
    SCOPED_TRACE(journaled ? "journaled" : "no journal");
    fs::remove(directory_ + "/session.log");
    DriverRun result =
        run("p.qsc", journaled ? "" : "TARNWELL_INI='" + directory_ + "/quiet.ini'");
    EXPECT_EQ(result.exitCode, 0) << result.log;
    EXPECT_EQ(result.log.find(": 50341: "), std::string::npos) << result.log;
    EXPECT_EQ(fs::exists(directory_ + "/session.log"), journaled);
  }
}

// A statement that fails its check (an unknown function) inside the condition of an if, or
// in a part of a for, while or do-while, refuses the whole script at its check: nothing of it
// runs. Elsewhere the script runs on past it.
TEST_F(BatchTest, AFailedCheckInAConditionRefusesTheWholeScript) {
  copyExample("counter8.edn");
  ASSERT_EQ(run("counter8.edn").exitCode, 0);
  const std::string layout = "l = layout(block(\"COUNTER8\"), \"\");\n";
  struct Case {
    const char* statement;
    bool runs;
  } cases[] = {
      {"if (writebit(l)) x = 1;\n", false},
      {"for (i = 0; writebit(l); i++) x = 1;\n", false},
      {"for (i = 0; i < 1; writebit(l)) x = 1;\n", false},
      {"while (writebit(l)) x = 1;\n", false},
      {"do x = 1; while (writebit(l));\n", false},
      {"if (1) writebit(l);\n", true},
      {"writebit(l);\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    write("s.qsc", layout + c.statement + "deselectall(l);\n");
    DriverRun result = run("-l j.log counter8.des s.qsc");
    EXPECT_EQ(result.exitCode, 1) << result.log;
    EXPECT_NE(result.log.find("couldn't find function writebit\n"), std::string::npos)
        << result.log;
    EXPECT_EQ(result.log.find("WARNING: 49440") != std::string::npos, c.runs) << result.log;
    EXPECT_EQ(read("j.log").find("deselectall(") != std::string::npos, c.runs) << read("j.log");
    EXPECT_EQ(result.log.find(": 50341: "), std::string::npos) << result.log;
  }
}

// A script that takes all the memory there is: the out-of-memory handler reports it as a
// FATAL report, on standard error and in the journal, and the run ends with code 1.
TEST_F(BatchTest, RunningOutOfMemoryIsReportedAndFailsTheRun) {
#if defined(__SANITIZE_ADDRESS__) || TW_TEST_HAS_ADDRESS_SANITIZER
  GTEST_SKIP() << "AddressSanitizer maps more address space than any limit leaves, and its "
                  "allocator reports a shortage itself; the optimised build runs this test";
#endif
  copyExample("counter8.edn");
  ASSERT_EQ(run("counter8.edn").exitCode, 0);
  write("grow.qsc",
        "x = blocklist();\nfor (i = 0; ; i++) x[i] = \"an element of a list without end\";\n");
  DriverRun result = runUnderLimit("-l j.log counter8.des grow.qsc", RLIMIT_AS, rlim_t{96} << 20);
  EXPECT_EQ(result.exitCode, 1) << result.log;
  const std::string report = "System: : Internal Error: insufficient memory\n";
  EXPECT_NE(result.log.find("FATAL: 49250: " + report), std::string::npos) << result.log;
  EXPECT_NE(read("j.log").find("// FATAL: " + report), std::string::npos) << read("j.log");
}

TEST_F(BatchTest, WithoutAPartSettingADesignNamingNoneDoesNotOpen) {
  copyExample("latch4.edn");
  // The tests' settings name no part.
  DriverRun result = run("latch4.edn", "TARNWELL_INI='" + std::string(TW_TEST_BINARY_DIR) +
                                           "/tests/tarnwell-test.ini'");
  EXPECT_EQ(result.exitCode, 1) << result.log;
  EXPECT_NE(result.log.find("ERROR: 49426: Reader: latch4: No part set in constraints or .ini file."),
            std::string::npos)
      << result.log;
}

TEST_F(BatchTest, LoggingZeroWithoutAnOptionWritesNoJournal) {
  std::string settings = fileText(std::string(TW_TEST_BINARY_DIR) + "/tarnwell.ini");
  ASSERT_NE(settings.find("Logging=1"), std::string::npos);
  settings.replace(settings.find("Logging=1"), 9, "Logging=0");
  write("quiet.ini", settings);
  write("ok.qsc", "x = 1;\n");
  DriverRun quiet = run("ok.qsc", "TARNWELL_INI='" + directory_ + "/quiet.ini'");
  EXPECT_EQ(quiet.exitCode, 0) << quiet.log;
  EXPECT_FALSE(fs::exists(directory_ + "/session.log"));
  EXPECT_EQ(quiet.log.find("WARNING"), std::string::npos) << quiet.log;
  DriverRun asked = run("-l mine.log ok.qsc", "TARNWELL_INI='" + directory_ + "/quiet.ini'");
  EXPECT_EQ(asked.exitCode, 0) << asked.log;
  EXPECT_TRUE(fs::exists(directory_ + "/mine.log"));
  DriverRun nowhere = run("-l nowhere/mine.log ok.qsc");
  EXPECT_NE(nowhere.log.find("WARNING: 49183: Script: Log: Cannot open file nowhere/mine.log"),
            std::string::npos)
      << nowhere.log;
}

// The journal is opened, and so emptied, before the first file is read: one that is a file
// the run reads (named on the command line, or a block file of a design named there) is
// refused, whatever its spelling. Named by -l the command line cannot be used (exit 2,
// nothing run); named by the setting the run goes on without a journal.
TEST_F(BatchTest, AJournalThatIsAFileTheRunReadsIsRefusedAndTheFileKept) {
  copyExample("counter8.edn");
  ASSERT_EQ(run("counter8.edn").exitCode, 0);
  write("step.qsc", "x = 1;\n");
  auto files = [this] {
    return read("counter8.edn") + read("counter8.des") + read("counter8.cfg") + read("step.qsc");
  };
  const std::string before = files();
  ASSERT_NE(read("counter8.cfg"), "");
  const char* const lines[] = {
      "-l counter8.cfg counter8.des",
      "-l ./counter8.des counter8.des",
      "-l counter8.edn counter8.edn",
      "-l step.qsc counter8.des step.qsc",
      "-l counter8.cfg --check counter8.cfg",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    DriverRun refused = run(line);
    EXPECT_EQ(refused.exitCode, 2) << refused.log;
    EXPECT_NE(refused.log.find("ERROR: 50231: Script: Log: Cannot write " + directory_ + "/"),
              std::string::npos)
        << refused.log;
    EXPECT_EQ(refused.log.find("Reading"), std::string::npos) << refused.log;   // nothing ran
    EXPECT_EQ(files(), before);
  }
  fs::create_directory(directory_ + "/sub");
  DriverRun absolute = run("-l '" + directory_ + "/sub/../counter8.cfg' counter8.des");
  EXPECT_EQ(absolute.exitCode, 2) << absolute.log;
  EXPECT_EQ(files(), before);

  std::string settings = fileText(std::string(TW_TEST_BINARY_DIR) + "/tarnwell.ini");
  settings.replace(settings.find("Log=session.log"), 15, "Log=counter8.cfg");
  write("log.ini", settings);
  DriverRun bySetting = run("counter8.des", "TARNWELL_INI='" + directory_ + "/log.ini'");
  EXPECT_EQ(bySetting.exitCode, 1) << bySetting.log;
  EXPECT_NE(bySetting.log.find("ERROR: 50231: Script: Log: Cannot write"), std::string::npos)
      << bySetting.log;
  EXPECT_NE(bySetting.log.find("Reading counter8.des"), std::string::npos) << bySetting.log;
  EXPECT_EQ(files(), before);
}

// The journal empties no file but an earlier journal, whether the command line or a script
// names that file, and no open reads or writes the journal: a routed design beside its
// netlist, a script that opens it and the settings file keep every byte.
TEST_F(BatchTest, AJournalNeverEmptiesOrTakesTheDesignScriptOrSettings) {
  const std::string data = std::string(TW_TEST_SOURCE_DIR) + "/tests/e2e/data/";
  for (const char* file : {"counter8.des", "counter8.cfg"})
    fs::copy_file(data + file, directory_ + "/" + file);
  copyExample("counter8.edn");
  write("op.qsc", "open(\"counter8.des\");\nl = layout(\"COUNTER8\");\nchecknets(l);\n");
  writeSettings("my.ini", "Log=session.log", "Log=session.log");
  writeSettings("self.ini", "Log=session.log", "Log=self.ini");
  writeSettings("cfg.ini", "Log=session.log", "Log=counter8.cfg");
  const std::string my = "TARNWELL_INI='" + directory_ + "/my.ini'";
  const std::string empties = "ERROR: 50233: Script: Log: Cannot write the journal to " +
                              directory_ + "/";
  const std::string reads = "ERROR: 50231: Script: Log: Cannot write " + directory_ + "/";
  struct Case {
    const char* arguments;
    std::string environment;
    int exitCode;
    std::string said;
  } cases[] = {
      // The option's journal: the command line cannot be used, nothing runs.
      {"-l counter8.cfg op.qsc", my, 2, empties + "counter8.cfg"},
      {"-l counter8.cfg counter8.edn", my, 2, empties + "counter8.cfg"},
      {"-l my.ini counter8.des", my, 2, reads + "my.ini"},
      {"-l op.qsc counter8.des", my, 2, empties + "op.qsc"},
      // The setting's: the run goes on without a journal, and fails.
      {"op.qsc", "TARNWELL_INI='" + directory_ + "/cfg.ini'", 1, empties + "counter8.cfg"},
      {"counter8.des", "TARNWELL_INI='" + directory_ + "/self.ini'", 1, reads + "self.ini"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    // The run that goes on opens the routed design as it was; a save at its end may write
    // it again, the same, after a backup.
    auto kept = [this] {
      auto all = files();
      for (const char* backup : {"counter8.bak", "counter8.des.bak"}) all.erase(backup);
      return all;
    };
    const auto before = kept();
    DriverRun result = run(c.arguments, c.environment);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.log;
    EXPECT_NE(result.log.find(c.said), std::string::npos) << result.log;
    EXPECT_EQ(result.log.find("ERROR: 49902"), std::string::npos) << result.log;
    if (c.exitCode == 2) {
      EXPECT_EQ(result.log.find("Reading"), std::string::npos) << result.log;
    }
    EXPECT_TRUE(kept() == before) << result.log;
  }
  // The settings read as before: a run journals into the file they name.
  DriverRun again = run("counter8.des", my);
  EXPECT_EQ(again.exitCode, 0) << again.log;
  EXPECT_EQ(read("session.log").rfind("// Tarnwell command journal\n", 0), 0u)
      << read("session.log");

  // A journal where no file stood yet is the journal, and the design files that would take
  // its place are not opened: the block file a design lists, the design file an import
  // writes and, with no earlier design, a block file only the netlist brings (known once the
  // netlist is read). The refused run fails, and the journal holds the open it refused.
  auto refused = [&](const std::string& journal, const std::string& script,
                     const std::string& opened) {
    SCOPED_TRACE(journal);
    DriverRun result = run("-l " + journal + " " + script, my);
    EXPECT_EQ(result.exitCode, 1) << result.log;
    EXPECT_NE(result.log.find("ERROR: 50234: System: Open File: Cannot open " + directory_ + "/" +
                              opened + ": " + directory_ + "/" + journal + " is the journal"),
              std::string::npos)
        << result.log;
    EXPECT_NE(read(journal).find("open(\"" + opened + "\");"), std::string::npos) << read(journal);
  };
  write("import.qsc", "open(\"counter8.edn\");\n");
  fs::rename(directory_ + "/counter8.cfg", directory_ + "/routed.cfg");
  refused("counter8.cfg", "op.qsc", "counter8.des");
  fs::rename(directory_ + "/routed.cfg", directory_ + "/counter8.cfg");
  fs::rename(directory_ + "/counter8.des", directory_ + "/routed.des");
  refused("counter8.des", "import.qsc", "counter8.edn");
  EXPECT_EQ(read("counter8.cfg"), fileText(data + "counter8.cfg"));
  fs::remove(directory_ + "/counter8.des");
  fs::rename(directory_ + "/counter8.cfg", directory_ + "/routed.cfg");
  refused("counter8.cfg", "import.qsc", "counter8.edn");
  EXPECT_FALSE(fs::exists(directory_ + "/counter8.des"));
}

// The journal is written only to a plain file. A FIFO at its path (whose open would wait for
// a reader for ever), a device or a folder is refused before the run starts: named by -l the
// command line cannot be used (exit 2, nothing run), named by the setting the run goes on
// without a journal and fails. The null device keeps no journal, and the run is as any other.
TEST_F(BatchTest, AJournalOnlyAtAPlainFile) {
  ASSERT_EQ(mkfifo((directory_ + "/fifo").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((directory_ + "/session.log").c_str(), 0600), 0);
  fs::create_directory(directory_ + "/folder");
  write("s.qsc", "save();\n");
  const std::string ran = "Error in save, no design is loaded\n";
  // A run that waited on a FIFO is ended by a signal: a safety net, not a measure of time.
  const std::string settings = "TARNWELL_INI='" + std::string(TW_TEST_BINARY_DIR) + "/tarnwell.ini'";
  const std::string safely = settings + " timeout 600";
  const std::string refused = "ERROR: 50233: Script: Log: Cannot write the journal to ";
  struct Case {
    std::string arguments;
    std::string journal;
    int exitCode;
  } cases[] = {
      {"-l fifo s.qsc", directory_ + "/fifo", 2},
      {"-l folder s.qsc", directory_ + "/folder", 2},
      {"-l /dev/full s.qsc", "/dev/full", 2},
      {"s.qsc", directory_ + "/session.log", 1},   // the setting's, a FIFO
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    DriverRun result = run(c.arguments, safely);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.log;
    EXPECT_NE(result.log.find(refused + c.journal + ": "), std::string::npos) << result.log;
    EXPECT_EQ(result.log.find(ran) != std::string::npos, c.exitCode == 1) << result.log;
  }
  write("ok.qsc", "x = 1;\n");
  DriverRun nowhere = run("-l /dev/null ok.qsc", safely);
  EXPECT_EQ(nowhere.exitCode, 0) << nowhere.log;
  EXPECT_EQ(nowhere.log.find("Log:"), std::string::npos) << nowhere.log;
}

// A write to the journal that fails (a full disk) is said once, by a WARNING, and fails the
// run; with room, the same run succeeds.
TEST_F(BatchTest, AJournalWriteThatFailsIsSaidOnceAndFailsTheRun) {
  write("long.qsc",
        "for (i = 0; i < 400; i++) print(\"a line of the journal, one of many\");\nx = 1;\n");
  DriverRun room = run("-l j.log long.qsc");
  EXPECT_EQ(room.exitCode, 0) << room.log;
  DriverRun full = runOnAFullDisk("-l j.log long.qsc", 4096);
  EXPECT_EQ(full.exitCode, 1) << full.log;
  const std::string said = "WARNING: 49153: Script: Log: Error writing " + directory_ + "/j.log\n";
  EXPECT_NE(full.log.find(said), std::string::npos) << full.log;
  EXPECT_EQ(full.log.find(said), full.log.rfind(said)) << full.log;
}

// A report a script writes over a file of the open design is refused and the run fails; the
// design still opens.
TEST_F(BatchTest, AReportOverAFileOfTheOpenDesignIsRefused) {
  copyExample("counter8.edn");
  ASSERT_EQ(run("counter8.edn").exitCode, 0);
  const std::string layout = "l = layout(block(\"COUNTER8\"), \"\");\nplace(l);\nroute(l);\n";
  const char* const statements[] = {
      "writeSDF(l, \"counter8.cfg\");",
      "writeTA(l, \"counter8.des\");",
      "writeTA(l, \"./counter8.cfg\");",
  };
  for (const char* statement : statements) {
    SCOPED_TRACE(statement);
    write("report.qsc", layout + statement + "\n");
    DriverRun result = run("counter8.des report.qsc");
    EXPECT_EQ(result.exitCode, 1) << result.log;
    EXPECT_NE(result.log.find("ERROR: 50231: Timing: "), std::string::npos) << result.log;
    // The files are the design's, saved by the run's quit, not the report.
    EXPECT_EQ(read("counter8.des").find(";\n; Written by Tarnwell"), 0u);
    EXPECT_EQ(read("counter8.cfg").find(";\n; Written by Tarnwell"), 0u);
    DriverRun reopened = run("counter8.des");
    EXPECT_EQ(reopened.exitCode, 0) << reopened.log;
  }
}

// A save on a full disk: the backups, like every other file, are written through a
// temporary, so a copy that fails part-way leaves the earlier backup whole; a Save As
// writes the block files before the design file that names them.
TEST_F(BatchTest, ASaveOnAFullDiskLeavesTheEarlierFilesWhole) {
  copyExample("counter8.edn");
  ASSERT_EQ(run("counter8.edn").exitCode, 0);
  write("counter8.bak", "the earlier backup\n");
  const std::string block = read("counter8.cfg");
  const rlim_t full = 8192;
  ASSERT_GT(block.size(), full);
  auto leftovers = [this] {
    std::string names;
    for (const auto& entry : fs::directory_iterator(directory_))
      if (entry.path().string().ends_with("~")) names += entry.path().filename().string() + " ";
    return names;
  };
  write("place.qsc", "place(layout(\"COUNTER8\"));\n");
  // Room for no file of the design, and room for the earlier files but not the placed one:
  // the backup is made only once the new file is whole.
  for (rlim_t room : {full, static_cast<rlim_t>(block.size() + 1)}) {
    SCOPED_TRACE(room);
    DriverRun save = runOnAFullDisk("counter8.des place.qsc", room);
    EXPECT_EQ(save.exitCode, 1) << save.log;
    EXPECT_NE(
        save.log.find("ERROR: 49153: CFG writer: Block COUNTER8: Error writing " + directory_ +
                      "/counter8.cfg: File too large\n"),
        std::string::npos)
        << save.log;
    EXPECT_EQ(read("counter8.bak"), "the earlier backup\n");
    EXPECT_EQ(read("counter8.cfg"), block);
    EXPECT_EQ(leftovers(), "");
    // The backup that could not be made is not said: the file it would have kept was not
    // replaced either.
    EXPECT_EQ(save.log.find("WARNING: 50232"), std::string::npos) << save.log;
  }

  write("saveas.qsc", "save(\"other.des\");\n");
  DriverRun saveAs = runOnAFullDisk("counter8.des saveas.qsc", full);
  EXPECT_EQ(saveAs.exitCode, 1) << saveAs.log;
  EXPECT_FALSE(fs::exists(directory_ + "/other.des"));
  EXPECT_FALSE(fs::exists(directory_ + "/other.des.bak"));
  EXPECT_EQ(read("counter8.bak"), "the earlier backup\n");
  EXPECT_EQ(read("counter8.cfg"), block);
  EXPECT_EQ(leftovers(), "");
}

}  // namespace
}  // namespace tw::test
