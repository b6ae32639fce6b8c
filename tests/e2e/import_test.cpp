// A netlist imported by the headless driver beside an earlier design: a failed or refused
// import changes no file of the folder and says why once; a run that writes a file twice
// keeps the backup of the file as it was before the run.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "driver.h"
#include "testsupport.h"

namespace tw::test {
namespace {

namespace fs = std::filesystem;

class ImportTest : public ::testing::Test {
protected:
  void SetUp() override { dir_ = scratchDirectory("import"); }

  // The driver in the folder, with the settings file the build writes (it names the part).
  DriverRun run(const std::string& arguments) const {
    return {runIn(dir_, batchCommand(arguments, log())), fileText(log())};
  }
  std::string log() const { return dir_ + "/../import-stderr.txt"; }

  // counter8 as the router once routed it, and a backup of the user's beside it.
  void routedCounter8() const {
    for (const char* file : {"counter8.des", "counter8.cfg"})
      fs::copy_file(std::string(TW_TEST_SOURCE_DIR) + "/tests/e2e/data/" + file,
                    dir_ + "/" + file, fs::copy_options::overwrite_existing);
    writeTextFile(dir_ + "/counter8.bak", "the user's backup\n");
  }
  void netlist(const std::string& name) const {
    fs::copy_file(std::string(TW_TEST_SOURCE_DIR) + "/data/examples/counter8.edn",
                  dir_ + "/" + name, fs::copy_options::overwrite_existing);
  }
  std::string file(const std::string& name) const { return fileText(dir_ + "/" + name); }

  // Every file of the folder, by name, with its bytes (the journal aside).
  std::map<std::string, std::string> folder() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      const std::string name = entry.path().filename().string();
      if (name != "session.log")
        files[name] = entry.is_directory() ? "(folder)" : fileText(entry.path().string());
    }
    return files;
  }

  // The ERROR and WARNING lines of a run.
  static std::string problems(const std::string& log) {
    std::istringstream lines(log);
    std::string found;
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("ERROR: ", 0) == 0 || line.rfind("WARNING: ", 0) == 0) found += line + "\n";
    return found;
  }

  std::string dir_;
};

// A two-cell netlist `mix`: a cell `sub` of one gate, the top using it, and, in the second
// version, another gate in `sub` and a cell `zzz` after the top.
std::string mixNetlist(const char* gate, bool withZzz) {
  const std::string zzz =
      withZzz ? "(cell zzz (view V (interface (port A (direction INPUT)) (port Y (direction "
                "OUTPUT))) (contents (instance N1 (viewRef V (cellRef INV (libraryRef LIB)))) "
                "(net A (joined (portRef A) (portRef I (instanceRef N1)))) (net Y (joined "
                "(portRef Y) (portRef O (instanceRef N1)))))))"
              : "";
  const std::string gateCell =
      std::string("(cell ") + gate +
      " (view V (interface (port I0 (direction INPUT)) (port I1 (direction INPUT)) (port O "
      "(direction OUTPUT)))))";
  const std::string pads =
      "(cell INV (view V (interface (port I (direction INPUT)) (port O (direction OUTPUT)))))"
      "(cell IBUF (view V (interface (port I (direction INPUT)) (port O (direction OUTPUT)))))"
      "(cell OBUF (view V (interface (port I (direction INPUT)) (port O (direction OUTPUT)))))"
      "(cell IPAD (view V (interface (port PAD (direction OUTPUT)))))"
      "(cell OPAD (view V (interface (port PAD (direction INPUT)))))";
  auto in = [](const std::string& n) {
    return "(instance P" + n + " (viewRef V (cellRef IPAD (libraryRef LIB))))(instance B" + n +
           " (viewRef V (cellRef IBUF (libraryRef LIB))))(net IN" + n + " (joined (portRef IN" +
           n + ") (portRef PAD (instanceRef P" + n + ")) (portRef I (instanceRef B" + n + "))))";
  };
  return "(edif mix (external LIB " + gateCell + pads +
         ")\n(library DESIGN\n"
         "(cell sub (view V (interface (port A (direction INPUT)) (port B (direction INPUT)) "
         "(port Y (direction OUTPUT))) (contents (instance G (viewRef V (cellRef " +
         gate +
         " (libraryRef LIB)))) (net A (joined (portRef A) (portRef I0 (instanceRef G)))) "
         "(net B (joined (portRef B) (portRef I1 (instanceRef G)))) (net Y (joined (portRef Y) "
         "(portRef O (instanceRef G)))))))\n"
         "(cell top (view V (interface (port IN1 (direction INPUT)) (port IN2 (direction INPUT)) "
         "(port OUT (direction OUTPUT))) (contents " +
         in("1") + in("2") +
         "(instance U (viewRef V (cellRef sub (libraryRef DESIGN))))"
         "(instance BO (viewRef V (cellRef OBUF (libraryRef LIB))))"
         "(instance PO (viewRef V (cellRef OPAD (libraryRef LIB))))"
         "(net M1 (joined (portRef O (instanceRef B1)) (portRef A (instanceRef U))))"
         "(net M2 (joined (portRef O (instanceRef B2)) (portRef B (instanceRef U))))"
         "(net K (joined (portRef Y (instanceRef U)) (portRef I (instanceRef BO))))"
         "(net OUT (joined (portRef OUT) (portRef O (instanceRef BO)) (portRef PAD (instanceRef "
         "PO)))))))\n" +
         zzz + ")\n(design mix (cellRef top (libraryRef DESIGN))))\n";
}

// An import that cannot write every file writes none: the names are checked first (a folder
// in the way of a block file, a netlist name too long for the design file's temporary, a
// netlist named only ".edn"), a netlist whose cell references find no cell in the library
// they name is refused as it is read, the reason is said once, and every file of the folder, the
// earlier design's and its backups, stays byte for byte as it was.
TEST_F(ImportTest, AFailedOrRefusedImportChangesNoFileOfTheFolder) {
  writeTextFile(dir_ + "/mix.edn", mixNetlist("AND2", false));
  const DriverRun earlier = run("mix.edn");
  ASSERT_EQ(earlier.exitCode, 0) << earlier.log;
  routedCounter8();
  const std::string longName(250, 'n');
  // A report quotes a long name by its two ends.
  auto shortened = [](const std::string& name) {
    return name.substr(0, 100) + "..." + name.substr(name.size() - 100);
  };
  struct Case {
    std::string what;
    std::string netlist;   // the file given to the driver
    std::string problem;   // the one ERROR said
    std::string text = "";   // the netlist's text, when the case writes its own
  };
  // The two-cell netlist with a cell reference that names a library other than LIB.
  auto referring = [](const std::string& cell, const std::string& library) {
    std::string text = mixNetlist("AND2", false);
    const std::string from = "(cellRef " + cell + " (libraryRef LIB))";
    return text.replace(text.find(from), from.size(),
                        "(cellRef " + cell + " (libraryRef " + library + "))");
  };
  const Case cases[] = {
      {"a folder in the way of a block file", "mix.edn",
       "ERROR: 49351: CFG writer: Edif Block ZZZ: Couldn't write zzz.cfg\n"},
      {"a name too long for its temporaries", longName + ".edn",
       "ERROR: 50240: CFG writer: " + shortened(longName) + ": Cannot write " +
           shortened(longName + ".des") +
           ": writing it takes a file name of 263 bytes, more than the 255 the file system "
           "allows\n"},
      {"no name before the extension", ".edn",
       "ERROR: 50241: System: Open File: Cannot import .edn: the design takes its name from the "
       "file's name, and it has none before the extension\n"},
      // A cell reference finds its cell only in the library it names.
      {"a library not declared", "nolib.edn",
       "ERROR: 49259: EDIF reader: Edif Block SUB: Cannot load Edif Instance G of AND2 in Edif "
       "Library NOLIB\n",
       referring("AND2", "NOLIB")},
      {"a library without the cell", "nocell.edn",
       "ERROR: 49259: EDIF reader: Edif Block TOP: Cannot load Edif Instance BO of OBUF in Edif "
       "Library DESIGN\n",
       referring("OBUF", "DESIGN")},
  };
  writeTextFile(dir_ + "/mix.edn", mixNetlist("OR2", true));
  fs::create_directory(dir_ + "/zzz.cfg");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.text.empty())
      writeTextFile(dir_ + "/" + c.netlist, c.text);
    else if (c.netlist != "mix.edn")
      netlist(c.netlist);
    const auto before = folder();
    const DriverRun result = run("'" + c.netlist + "'");
    EXPECT_EQ(result.exitCode, 1) << result.log;
    EXPECT_EQ(problems(result.log), c.problem) << result.log;
    EXPECT_EQ(folder(), before);
  }
  const DriverRun reopened = run("mix.des");
  EXPECT_EQ(reopened.exitCode, 0) << reopened.log;
}

// A netlist `twice`: IN through a pad and a buffer into the sub-cell U, whose AND2 gate G
// drives OUT through a buffer and a pad. `subPorts` and `subNets` give U's inputs and how
// they reach G; `topNets` how the buffered IN reaches U.
std::string twiceNetlist(const std::string& subPorts, const std::string& subNets,
                         const std::string& topNets) {
  const std::string cells =
      "(cell AND2 (view V (interface (port I0 (direction INPUT)) (port I1 (direction INPUT)) "
      "(port O (direction OUTPUT)))))"
      "(cell IBUF (view V (interface (port I (direction INPUT)) (port O (direction OUTPUT)))))"
      "(cell OBUF (view V (interface (port I (direction INPUT)) (port O (direction OUTPUT)))))"
      "(cell IPAD (view V (interface (port PAD (direction OUTPUT)))))"
      "(cell OPAD (view V (interface (port PAD (direction INPUT)))))";
  return "(edif twice (external LIB " + cells + ")\n(library DESIGN\n(cell sub (view V (interface " +
         subPorts + " (port Y (direction OUTPUT))) (contents (instance G (viewRef V (cellRef AND2 "
         "(libraryRef LIB)))) " + subNets +
         " (net Y (joined (portRef Y) (portRef O (instanceRef G)))))))\n"
         "(cell top (view V (interface (port IN (direction INPUT)) (port OUT (direction "
         "OUTPUT))) (contents (instance PI (viewRef V (cellRef IPAD (libraryRef LIB))))"
         "(instance BI (viewRef V (cellRef IBUF (libraryRef LIB))))"
         "(instance U (viewRef V (cellRef sub (libraryRef DESIGN))))"
         "(instance BO (viewRef V (cellRef OBUF (libraryRef LIB))))"
         "(instance PO (viewRef V (cellRef OPAD (libraryRef LIB))))"
         "(net IN (joined (portRef IN) (portRef PAD (instanceRef PI)) (portRef I (instanceRef "
         "BI)))) " + topNets +
         "(net K (joined (portRef Y (instanceRef U)) (portRef I (instanceRef BO))))"
         "(net OUT (joined (portRef OUT) (portRef O (instanceRef BO)) (portRef PAD (instanceRef "
         "PO)))))))\n)\n(design twice (cellRef top (libraryRef DESIGN))))\n";
}

// A port of a sub-cell, or a pin of an instance, that two nets join makes them one net, as
// EDIF means: the design written opens, in the import's run and in a later one, and the net
// read first keeps its name.
TEST_F(ImportTest, NetsJoinedThroughOnePortOrPinAreOneNetInTheDesignWritten) {
  const struct {
    const char* what;
    std::string netlist;
    const char* file;     // the block file that shows the one net
    const char* record;   // so
  } kCases[] = {
      {"the port A of sub in nets A and A5",
       twiceNetlist("(port A (direction INPUT))",
                    "(net A (joined (portRef A) (portRef I0 (instanceRef G))))"
                    "(net A5 (joined (portRef A) (portRef I1 (instanceRef G))))",
                    "(net M (joined (portRef O (instanceRef BI)) (portRef A (instanceRef U))))"),
       "sub.cfg", "(PRIM AND G (I0 A) (I1 A) (O Y) (ETYPE AND2))"},
      {"the pin A of U in nets M and M5",
       twiceNetlist("(port A (direction INPUT)) (port B (direction INPUT))",
                    "(net A (joined (portRef A) (portRef I0 (instanceRef G))))"
                    "(net B (joined (portRef B) (portRef I1 (instanceRef G))))",
                    "(net M (joined (portRef O (instanceRef BI)) (portRef A (instanceRef U))))"
                    "(net M5 (joined (portRef A (instanceRef U)) (portRef B (instanceRef U))))"),
       "top.cfg", "(INSTANCE SUB U\n  (CONNECT A M)\n  (CONNECT B M)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    writeTextFile(dir_ + "/twice.edn", c.netlist);
    const DriverRun imported = run("twice.edn");
    EXPECT_EQ(imported.exitCode, 0) << imported.log;
    EXPECT_EQ(problems(imported.log), "") << imported.log;
    EXPECT_NE(file(c.file).find(c.record), std::string::npos) << file(c.file);
    const DriverRun opened = run("twice.des");
    EXPECT_EQ(opened.exitCode, 0) << opened.log;
    EXPECT_EQ(problems(opened.log), "") << opened.log;
  }
}

// A run that writes a block file twice (the import, then the save at the end of the run
// after the open's mapping; a Save As that fails on its design file, then the save at quit)
// keeps in the backup the file as it was before the run: the routed counter8.
TEST_F(ImportTest, ARunsFirstBackupOfAFileSurvivesTheRun) {
  routedCounter8();
  const std::string routed = file("counter8.cfg");
  const std::string design = file("counter8.des");
  netlist("counter8.edn");
  const DriverRun reimported = run("counter8.edn");
  EXPECT_EQ(reimported.exitCode, 0) << reimported.log;
  EXPECT_EQ(file("counter8.bak"), routed);
  EXPECT_EQ(file("counter8.des.bak"), design);
  EXPECT_NE(file("counter8.cfg"), routed);

  // A name with a colon is a file name like any other here: the import beside the routed
  // design writes its design and keeps the routed block file in the backup.
  routedCounter8();
  netlist("counter8:v2.edn");
  writeTextFile(dir_ + "/saveas.qsc", "save(\"v2.des\");\n");
  fs::create_directory(dir_ + "/v2.des.tmp~");
  const DriverRun saveAs = run("'counter8:v2.edn' saveas.qsc");
  EXPECT_EQ(saveAs.exitCode, 1) << saveAs.log;
  EXPECT_EQ(problems(saveAs.log), "ERROR: 49351: CFG writer: v2: Couldn't write v2.des\n")
      << saveAs.log;
  EXPECT_EQ(file("counter8.bak"), routed);
  EXPECT_FALSE(fs::exists(dir_ + "/v2.des"));
  EXPECT_NE(file("counter8:v2.des").find("(DESIGN \"counter8:v2\""), std::string::npos);
  EXPECT_EQ(run("'counter8:v2.des'").exitCode, 0);
}

}  // namespace
}  // namespace tw::test
