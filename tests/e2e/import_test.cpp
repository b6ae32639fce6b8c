// A netlist imported by the headless driver beside an earlier design: a failed or refused
// import changes no file of the folder and says why once; a run that writes a file twice
// keeps the backup of the file as it was before the run.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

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
       "ERROR: 49351: CFG writer: Edif Block ZZZ: Couldn't write " + dir_ +
           "/zzz.cfg: Is a directory\n"},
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
  EXPECT_EQ(problems(saveAs.log),
            "ERROR: 49351: CFG writer: v2: Couldn't write " + dir_ + "/v2.des: Is a directory\n")
      << saveAs.log;
  EXPECT_EQ(file("counter8.bak"), routed);
  EXPECT_FALSE(fs::exists(dir_ + "/v2.des"));
  EXPECT_NE(file("counter8:v2.des").find("(DESIGN \"counter8:v2\""), std::string::npos);
  EXPECT_EQ(run("'counter8:v2.des'").exitCode, 0);
}

// The design and block files of a folder (`.des` and `.cfg`), with their bytes.
std::map<std::string, std::string> designFilesOf(const std::string& directory) {
  std::map<std::string, std::string> all;
  for (const auto& entry : fs::directory_iterator(directory)) {
    const std::string ext = entry.path().extension().string();
    if (entry.is_regular_file() && (ext == ".des" || ext == ".cfg"))
      all[entry.path().filename().string()] = fileText(entry.path().string());
  }
  return all;
}

// Copies every file of one folder into another, made empty first.
void copyFolder(const std::string& from, const std::string& to) {
  fs::remove_all(to);
  fs::create_directories(to);
  for (const auto& entry : fs::directory_iterator(from))
    if (entry.is_regular_file())
      fs::copy_file(entry.path(), to + "/" + entry.path().filename().string());
}

// Where the files of a write stand while it runs, seen from outside: the block files made
// under their temporary names, the design file's temporary, and the files already put in
// place (a file put in place leaves the one it replaced at its temporary's name until all are:
// the inode that stood at the name before is then the temporary's).
struct WriteProgress {
  int temporaries = 0;
  bool designTemporary = false;
  int putInPlace = 0;
};

WriteProgress progressIn(const std::string& folder, const std::map<std::string, ino_t>& before) {
  WriteProgress seen;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(".des.tmp~")) seen.designTemporary = true;
    if (!name.ends_with(".cfg.tmp~")) continue;
    ++seen.temporaries;
    struct stat s {};
    const auto earlier = before.find(name.substr(0, name.size() - 5));
    if (earlier != before.end() && ::stat(entry.path().c_str(), &s) == 0 &&
        s.st_ino == earlier->second)
      ++seen.putInPlace;
  }
  return seen;
}

enum class Moment { FirstTemporary, DesignTemporary, FirstInPlace, HalfInPlace, LastInPlace };

const char* momentName(Moment moment) {
  switch (moment) {
    case Moment::FirstTemporary: return " at the first temporary";
    case Moment::DesignTemporary: return " at the design file's temporary";
    case Moment::FirstInPlace: return " at the first file put in place";
    case Moment::HalfInPlace: return " halfway through putting them in place";
    case Moment::LastInPlace: return " at the last block file put in place";
  }
  return "";
}

struct HeldSignal {
  int number;
  const char* name;
};
// The signals a user, a session or another process sends to end a run...
const HeldSignal kSentToEnd[] = {{SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"},
                                 {SIGTERM, "SIGTERM"}, {SIGUSR1, "SIGUSR1"}, {SIGUSR2, "SIGUSR2"},
                                 {SIGALRM, "SIGALRM"}};
// ... and the others whose default ends it and that can come from outside.
const HeldSignal kAlsoHeld[] = {{SIGPIPE, "SIGPIPE"}, {SIGVTALRM, "SIGVTALRM"},
                                {SIGPROF, "SIGPROF"}, {SIGXCPU, "SIGXCPU"},
                                {SIGXFSZ, "SIGXFSZ"}, {SIGPOLL, "SIGPOLL"},
                                {SIGPWR, "SIGPWR"}};

// A signal during a write of 2,000 block files and a design file, whenever it comes (as the
// block files are made, as the design file's temporary is, at several points while they are
// put in place): the files go in place all or none and no temporary is left. Afterwards the
// folder judged holds exactly the earlier design or exactly a new one, and a signal that came
// while the run still worked ended it as that signal (held, not taken over).
class SignalDuringAWriteTest : public ImportTest {
protected:
  static constexpr int kCells = 2000;

  struct Case {
    HeldSignal signal;
    Moment moment;
  };

  // A folder of its own with the design `big` imported from the netlist of that version and
  // opened once (its block files, design file and backups).
  std::string imported(const std::string& version) const {
    const std::string folder = scratchDirectory("import-" + version);
    std::ofstream(folder + "/big.edn") << chainNetlist("big", kCells, version);
    EXPECT_EQ(runIn(folder, batchCommand("big.edn", folder + "/stderr.txt")), 0) << version;
    fs::remove(folder + "/stderr.txt");
    fs::remove(folder + "/session.log");
    return folder;
  }

  // A re-import of 2,000 cells beside the design an earlier netlist made, signalled at each
  // case; afterwards the folder holds the earlier design or the new one (as the import wrote
  // it, or as the run's save wrote it again).
  void reimport(const std::vector<Case>& cases) const {
    const std::string earlierFolder = imported("old");
    const std::string freshFolder = imported("new");
    const auto earlier = designFilesOf(earlierFolder);
    const auto fresh = designFilesOf(freshFolder);
    // The new design as the import wrote it, before the run opened and saved it: what the
    // backups of the run's save keep (a file the save did not write again has none).
    std::map<std::string, std::string> freshImport;
    for (const auto& [name, text] : fresh) {
      const std::string backup = name.ends_with(".des")
                                     ? name + ".bak"
                                     : name.substr(0, name.size() - 4) + ".bak";
      freshImport[name] =
          fs::exists(freshFolder + "/" + backup) ? fileText(freshFolder + "/" + backup) : text;
    }
    for (const Case& c : cases) {
      copyFolder(earlierFolder, dir_);
      std::ofstream(dir_ + "/big.edn") << chainNetlist("big", kCells, "new");
      signalAt(c, dir_, {"big.edn"}, dir_, {earlier, fresh, freshImport});
    }
  }

  // A Save As of the design the new netlist made over the earlier one in another folder,
  // signalled at each case; afterwards that folder holds the earlier design or the one saved.
  void saveAs(const std::vector<Case>& cases) const {
    const std::string earlierFolder = imported("old");
    const std::string freshFolder = imported("new");
    const std::string work = dir_ + "/work", other = dir_ + "/other";
    auto prepare = [&] {
      copyFolder(freshFolder, work);
      copyFolder(earlierFolder, other);
      writeTextFile(work + "/saveas.qsc", "save(\"" + other + "/big.des\");\n");
    };
    // The Save As run to its end: the files it leaves.
    prepare();
    ASSERT_EQ(runIn(work, batchCommand("big.des saveas.qsc", dir_ + "/saveas.txt")), 0)
        << fileText(dir_ + "/saveas.txt");
    const auto savedAs = designFilesOf(other);
    const auto earlier = designFilesOf(earlierFolder);
    ASSERT_NE(savedAs, earlier);
    for (const Case& c : cases) {
      prepare();
      signalAt(c, work, {"big.des", "saveas.qsc"}, other, {earlier, savedAs});
    }
  }

  // Runs the driver in `runFolder` with the arguments, signals it at the case's moment in
  // `judged`, and checks that folder against the designs it may hold.
  void signalAt(const Case& c, const std::string& runFolder, std::vector<const char*> arguments,
                const std::string& judged,
                const std::vector<std::map<std::string, std::string>>& allowed) const {
    SCOPED_TRACE(std::string(c.signal.name) + momentName(c.moment));
    const std::string build = TW_TEST_BINARY_DIR;
    const std::string program = build + "/tarnwell-batch";
    const std::string settings = build + "/tarnwell.ini";
    arguments.insert(arguments.begin(), "tarnwell-batch");
    arguments.push_back(nullptr);
    std::map<std::string, ino_t> before;
    for (const auto& entry : fs::directory_iterator(judged)) {
      struct stat s {};
      if (::stat(entry.path().c_str(), &s) == 0)
        before[entry.path().filename().string()] = s.st_ino;
    }
    // The driver itself is the child, so that its end is what the wait sees.
    pid_t child = fork();
    if (child == 0) {
      if (chdir(runFolder.c_str()) != 0) _exit(127);
      setenv("TARNWELL_INI", settings.c_str(), 1);
      const rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(127);
      execv(program.c_str(), const_cast<char* const*>(arguments.data()));
      _exit(127);
    }
    // Waits (without a clock) for the moment, or the run's end.
    int raw = 0;
    bool ended = false;
    for (;;) {
      if (waitpid(child, &raw, WNOHANG) == child) {
        ended = true;
        break;
      }
      const WriteProgress seen = progressIn(judged, before);
      const bool now = c.moment == Moment::FirstTemporary    ? seen.temporaries > 0
                       : c.moment == Moment::DesignTemporary ? seen.designTemporary
                       : c.moment == Moment::FirstInPlace    ? seen.putInPlace > 0
                       : c.moment == Moment::HalfInPlace     ? seen.putInPlace > kCells / 2
                                                             : seen.putInPlace >= kCells;
      if (now) break;
      usleep(200);
    }
    if (!ended) {
      kill(child, c.signal.number);
      waitpid(child, &raw, 0);
      if (WIFSIGNALED(raw)) {
        EXPECT_EQ(WTERMSIG(raw), c.signal.number);
      }
    }
    EXPECT_EQ(temporariesIn(judged), "");
    const auto now = designFilesOf(judged);
    bool whole = false;
    for (const auto& design : allowed) whole = whole || now == design;
    std::size_t earlier = 0;
    for (const auto& [name, text] : now)
      earlier += allowed.front().count(name) != 0 && allowed.front().at(name) == text;
    EXPECT_TRUE(whole) << "a mixture of " << now.size() << " files, " << earlier
                       << " of them the earlier design's; the run's end " << raw;
  }
};

// A re-import of 2,000 cells beside the design an earlier netlist made, signalled at each case.
// The signals sent to end a run, each at several points of the write.
TEST_F(SignalDuringAWriteTest, EverySignalSentToEndTheRunWaitsForTheFilesOfAReimport) {
  std::vector<Case> cases;
  for (const HeldSignal& signal : kSentToEnd)
    for (Moment moment : {Moment::FirstInPlace, Moment::HalfInPlace})
      cases.push_back({signal, moment});
  cases.push_back({{SIGHUP, "SIGHUP"}, Moment::FirstTemporary});
  reimport(cases);
}

// The other signals held, each once while the files are put in place.
TEST_F(SignalDuringAWriteTest, EveryOtherHeldSignalWaitsForTheFilesOfAReimport) {
  std::vector<Case> cases;
  for (const HeldSignal& signal : kAlsoHeld) cases.push_back({signal, Moment::HalfInPlace});
  cases.push_back({{SIGTERM, "SIGTERM"}, Moment::LastInPlace});
  reimport(cases);
}

// A Save As of the new design over the earlier one, in another folder, signalled at each
// case: in two tests, which run side by side, since each case opens the 2,000 cells again.
TEST_F(SignalDuringAWriteTest, TheFirstSignalsSentToEndTheRunWaitForTheFilesOfASaveAs) {
  std::vector<Case> cases;
  for (std::size_t i = 0; i < 4; ++i) cases.push_back({kSentToEnd[i], Moment::HalfInPlace});
  cases.push_back({{SIGQUIT, "SIGQUIT"}, Moment::DesignTemporary});
  saveAs(cases);
}

TEST_F(SignalDuringAWriteTest, TheOtherSignalsSentToEndTheRunWaitForTheFilesOfASaveAs) {
  std::vector<Case> cases;
  for (std::size_t i = 4; i < std::size(kSentToEnd); ++i)
    cases.push_back({kSentToEnd[i], Moment::HalfInPlace});
  cases.push_back({{SIGINT, "SIGINT"}, Moment::FirstInPlace});
  cases.push_back({{SIGHUP, "SIGHUP"}, Moment::LastInPlace});
  saveAs(cases);
}

// A re-import keeps what the user made of the files it replaces: a private block file stays
// private (its backup too), and a design or block file reached through a link is written
// where the link points, the link kept. One that cannot put its last block file in place (an
// immutable file) puts back the very files it had replaced: the private one with its mode
// and inode, the linked one where the link points, the link still a link.
TEST_F(ImportTest, AReimportKeepsTheModesAndTheLinksOfTheFilesItReplaces) {
  writeTextFile(dir_ + "/mix.edn", chainNetlist("mix", 3, "old"));
  ASSERT_EQ(run("mix.edn").exitCode, 0);
  const auto privateMode = fs::perms::owner_read | fs::perms::owner_write;
  fs::permissions(dir_ + "/c0.cfg", privateMode);
  fs::create_directory(dir_ + "/keep");
  for (const char* linked : {"c1.cfg", "mix.des"}) {
    fs::rename(dir_ + "/" + linked, dir_ + "/keep/" + linked);
    fs::create_symlink(std::string("keep/") + linked, dir_ + "/" + linked);
  }
  writeTextFile(dir_ + "/mix.edn", chainNetlist("mix", 3, "new"));
  auto inode = [this](const std::string& name) {
    struct stat s {};
    return ::stat((dir_ + "/" + name).c_str(), &s) == 0 ? s.st_ino : 0;
  };
  auto linksKept = [this] {
    for (const char* linked : {"c1.cfg", "mix.des"}) {
      EXPECT_TRUE(fs::is_symlink(dir_ + "/" + linked)) << linked;
      EXPECT_EQ(fs::read_symlink(dir_ + "/" + linked).string(), std::string("keep/") + linked);
    }
  };

  if (runIn(dir_, "chattr +i c2.cfg 2> /dev/null") == 0) {
    const auto before = folder();
    const auto kept = std::map<std::string, std::string>{
        {"c1.cfg", file("keep/c1.cfg")}, {"mix.des", file("keep/mix.des")}};
    const auto c0 = inode("c0.cfg"), c1 = inode("keep/c1.cfg");
    const DriverRun failed = run("mix.edn");
    runIn(dir_, "chattr -i c2.cfg");
    EXPECT_EQ(failed.exitCode, 1) << failed.log;
    EXPECT_EQ(problems(failed.log), "ERROR: 49351: CFG writer: Edif Block C2: Couldn't write " +
                                        dir_ + "/c2.cfg: Operation not permitted\n");
    EXPECT_EQ(folder(), before);
    EXPECT_EQ(file("keep/c1.cfg"), kept.at("c1.cfg"));
    EXPECT_EQ(file("keep/mix.des"), kept.at("mix.des"));
    EXPECT_EQ(inode("c0.cfg"), c0);
    EXPECT_EQ(inode("keep/c1.cfg"), c1);
    EXPECT_EQ(fs::status(dir_ + "/c0.cfg").permissions(), privateMode);
    linksKept();
    EXPECT_EQ(temporariesIn(dir_), "");
    EXPECT_EQ(temporariesIn(dir_ + "/keep"), "");
  }

  const auto design = inode("keep/mix.des");
  const DriverRun reimported = run("mix.edn");
  EXPECT_EQ(reimported.exitCode, 0) << reimported.log;
  EXPECT_NE(file("c0.cfg").find("NEWA"), std::string::npos);
  EXPECT_NE(file("keep/c1.cfg").find("NEWA"), std::string::npos);
  // The design file written anew where the link points.
  EXPECT_NE(inode("keep/mix.des"), design);
  EXPECT_NE(file("keep/mix.des").find("(DESIGN mix"), std::string::npos);
  EXPECT_EQ(fs::status(dir_ + "/c0.cfg").permissions(), privateMode);
  EXPECT_EQ(fs::status(dir_ + "/c0.bak").permissions(), privateMode);
  EXPECT_NE(file("c1.bak").find("OLDA"), std::string::npos);
  linksKept();
  EXPECT_EQ(temporariesIn(dir_), "");
  EXPECT_EQ(temporariesIn(dir_ + "/keep"), "");
  EXPECT_EQ(run("mix.des").exitCode, 0);
}

}  // namespace
}  // namespace tw::test
