#include "fuzzread.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <utility>

#include "config/confset.h"
#include "device/ensmngr.h"
#include "design/sobject.h"
#include "device/die.h"
#include "device/pkgmap.h"
#include "device/sdparse.h"
#include "device/sdtoken.h"
#include "files/edifdes.h"
#include "files/reader.h"
#include "files/srdesign.h"
#include "files/toplay.h"
#include "foundation/ptrlist.h"
#include "foundation/sexpr.h"
#include "foundation/tstring.h"
#include "foundation/util.h"
#include "foundation/paths.h"
#include "foundation/profile.h"
#include "script/progstat.h"
#include "script/scrsess.h"
#include "script/scrsym.h"
#include "session/edsess.h"
#include "timing/dlyparam.h"

namespace tw::fuzz {
namespace {

namespace fs = std::filesystem;

// The two-level design the design-file and block-file readers open: adder.des names the
// blocks ADDER (adder.cfg) and HALF (half.cfg).
const std::string kFixture = std::string(TW_TEST_SOURCE_DIR) + "/tests/files/data/adder";
const std::string kData = std::string(TW_TEST_SOURCE_DIR) + "/data";

std::string& scratch() {
  static std::string dir;
  return dir;
}

std::string sub(const char* name) { return scratch() + "/" + name; }

void writeFile(const std::string& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Settings that name `dataDirectory` as the data directory, in force while it lives: the
// caller's settings file comes back afterwards.
class Settings {
public:
  Settings(const std::string& iniPath, const std::string& dataDirectory) {
    if (const char* old = std::getenv("TARNWELL_INI")) saved_ = old;
    writeFile(iniPath, "[Data]\nChk=314159265358\nPath=" + dataDirectory +
                           "/\nPartList=partlist.qn9\n");
    setenv("TARNWELL_INI", iniPath.c_str(), 1);
  }
  ~Settings() {
    if (saved_) setenv("TARNWELL_INI", saved_->c_str(), 1);
    else unsetenv("TARNWELL_INI");
  }
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;

private:
  std::optional<std::string> saved_;
};

// A fresh program's state (the one reset), with reports kept quiet and questions given their
// defaults.
void freshProgramState() {
  tw::resetProgramState();
  messenger().display = [](int, const String&, int) {};
  messenger().logging = 0;
}

// Resets on entry and on exit, so that one input's state never reaches the next.
struct FreshState {
  FreshState() { freshProgramState(); }
  ~FreshState() { freshProgramState(); }
};

// ---- the readers ------------------------------------------------------------------------------

// The netlist import: t.edn read and, when clean, written as design and block files.
void readEdif(std::string_view input) {
  FreshState fresh;
  const std::string dir = sub("edif");
  writeFile(dir + "/t.edn", input);
  EdifDesign design(1);
  design.setDirectory(String(dir));
  design.setName(String("t"));
  if (!design.readEdifFile()) return;
  int status = 0;
  writeImportedDesign(&design, status);
}

// Opens the design in `dir` as the headless driver does and, when it opened, saves it.
void openDesign(const std::string& dir) {
  EditSession session;
  setEditSession(&session);
  {
    auto design = std::make_unique<TopLayout>();
    design->setName(String("adder"));
    design->setDirectory(String(dir));
    if (design->load()) saveDesign(design.get(), true);
  }
  setEditSession(nullptr);
}

// The fixture's files, read once: copying them for each input would meet the fuzzer's
// timer signal in the middle of a system call.
const std::vector<std::pair<std::string, std::string>>& fixtureFiles() {
  static const std::vector<std::pair<std::string, std::string>> files = [] {
    std::vector<std::pair<std::string, std::string>> out;
    for (const char* name : {"adder.des", "adder.cfg", "half.cfg"}) {
      std::ifstream in(kFixture + "/" + name, std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      out.emplace_back(name, text.str());
    }
    return out;
  }();
  return files;
}

// The fixture's files in `dir`, the one named replaced by the input.
void designFiles(const std::string& dir, const char* replaced, std::string_view input) {
  for (const auto& [name, text] : fixtureFiles())
    writeFile(dir + "/" + name, name == replaced ? input : std::string_view(text));
}

void readDesignFileInput(std::string_view input) {
  FreshState fresh;
  const std::string dir = sub("design");
  Settings settings(dir + "/tarnwell.ini", kData);
  designFiles(dir, "adder.des", input);
  openDesign(dir);
}

// The top block's file: its netlist, constraints and layouts.
void readBlockFileInput(std::string_view input) {
  FreshState fresh;
  const std::string dir = sub("block");
  Settings settings(dir + "/tarnwell.ini", kData);
  designFiles(dir, "adder.cfg", input);
  openDesign(dir);
}

// The part list, then the choice of its first part (which reads the files it names).
void readPartListInput(std::string_view input) {
  FreshState fresh;
  const std::string dir = sub("partlist");
  Settings settings(dir + "/tarnwell.ini", dir);
  writeFile(dir + "/partlist.qn9", input);
  PtrList parts;
  if (loadPartList(parts)) findPart(String());
}

void readDieInput(std::string_view input) {
  FreshState fresh;
  const std::string dir = sub("die");
  writeFile(dir + "/8410.die", input);
  readDieFile(String(dir), nullptr);
}

// A package file read into the map of the largest die.
void readPackageInput(std::string_view input) {
  FreshState fresh;
  const std::string dir = sub("package");
  if (!readDieFile(String(kData), nullptr)) return;
  writeFile(dir + "/t.pkg", input);
  Part part(String("8410"), String("8410.die"), String("PQ208"), String("t.pkg"), String("2"),
            String("t.dly"));
  loadPackagePinMap(String(dir), &part);
}

void readDelayInput(std::string_view input) {
  FreshState fresh;
  const std::string dir = sub("delay");
  writeFile(dir + "/t.dly", input);
  readDelayParameters(String(dir), String("t.dly"));
}

// A designator list as a ROUTE constraint carries it, on the largest die.
void readDesignatorInput(std::string_view input) {
  FreshState fresh;
  String text{std::string(input)};
  checkDesignatorList(text);
  PtrList list;
  parseDesignatorList(text, list);
  list.deleteAll();
}

void readKeywordRecordsInput(std::string_view input) {
  FreshState fresh;
  std::istringstream in{std::string(input)};
  ReaderPosition position(String("check"));
  int status = 0;
  readKeywordRecords(in, status);
}

// A script's text: scanned, parsed and checked as a script file is, and when it checks, run
// against the headless session with the adder design open, in the scratch directory. The
// commands that reach the file system beyond it (opening, saving, closing, writing outputs,
// changing directory, ending the program) are taken out of the run's symbol table: what a
// script may do to files is the user's to ask. Loops are stopped after a bounded number of
// turns, as the user's Stop would.
void readScriptInput(std::string_view input) {
  FreshState fresh;
  const std::string dir = sub("script");
  Settings settings(dir + "/tarnwell.ini", kData);
  designFiles(dir, "", "");
  DirectoryGuard back;
  if (!changeDirectory(String(dir))) return;
  int turns = 0;
  messenger().abortCheck = [&turns] { return ++turns > 20000 ? 1 : 0; };
  EditSession session;
  setEditSession(&session);
  {
    ScriptSession script;
    for (const char* name : {"open", "writebits", "save", "files", "close", "dtb", "fit", "quit",
                             "chdir", "writeSDF", "writeTA"}) {
      ScriptValue symbol;
      if (script.symbolTable()->find(name, symbol)) *script.symbolTable()->valueOf(symbol) = ScriptValue();
    }
    if (session.openDesignFile(String(dir), String("adder"))) {
      std::istringstream in{std::string(input)};
      if (script.parseStream(in)) script.run();
    }
  }
  setEditSession(nullptr);
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The settings file: the session made on it (which reads its own settings), the data
// settings, then the preference commands on it. A value written through them reads back as written (trimmed).
void readSettingsInput(std::string_view input) {
  FreshState fresh;
  const std::string dir = sub("settings");
  const std::string ini = dir + "/tarnwell.ini";
  Settings settings(ini, kData);
  writeFile(ini, input);
  EditSession session;
  setEditSession(&session);
  profileMarkerValid();
  dataDirectory();
  partListFileName();
  struct Preference {
    const char* section;
    const char* key;
    const char* text;
  };
  static const Preference preferences[] = {
      {"Place and Route", "RouteAfterPlace", "0"}, {"Data", "Chk", "314159265358"},
      {"Router", "MaxRipCount", "7"},               {"data", "path", " x y "},
      {"Log Files", "Log", "a=b"},                  {"New Section", "Key", ""},
  };
  for (const Preference& p : preferences) {
    const String section(p.section), key(p.key), text(p.text);
    session.getPreferenceInt(section, key, -1);
    session.getPreferenceString(section, key, String("none"));
    if (session.setPreferenceString(section, key, text) &&
        session.getPreferenceString(section, key, String("none")).view() != trimmed(p.text))
      std::abort();
    session.setPreferenceInt(section, key, 12);
    if (session.getPreferenceInt(section, key, -1) != 12) std::abort();
  }
  setEditSession(nullptr);
}

// An ADH file converted into each of the other formats, in its directory (the conversion
// writes into the current one).
void readAdhInput(std::string_view input) {
  FreshState fresh;
  const std::string dir = sub("adh");
  DirectoryGuard back;
  if (!changeDirectory(String(dir))) return;
  for (int format : {0, 1}) {
    writeFile(dir + "/t.adh", input);
    setOutputFormat(format);
    convertAdhFile(String(dir + "/t.adh"));
  }
}

}  // namespace

const std::vector<Reader>& readers() {
  static const std::vector<Reader> all{
      {"edif", readEdif},
      {"design", readDesignFileInput},
      {"block", readBlockFileInput},
      {"partlist", readPartListInput},
      {"die", readDieInput},
      {"package", readPackageInput},
      {"delay", readDelayInput},
      {"designator", readDesignatorInput},
      {"check", readKeywordRecordsInput},
      {"script", readScriptInput},
      {"settings", readSettingsInput},
      {"adh", readAdhInput},
  };
  return all;
}

const Reader* findReader(std::string_view name) {
  for (const Reader& r : readers())
    if (name == r.name) return &r;
  return nullptr;
}

void prepareReaders(const std::string& scratchDirectory) {
  scratch() = scratchDirectory;
  fs::remove_all(scratchDirectory);
  for (const Reader& r : readers()) fs::create_directories(sub(r.name));
  fixtureFiles();
  // The part list's files: the shipped device data, seen from the list's own directory.
  for (const auto& entry : fs::directory_iterator(kData)) {
    std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && name != "partlist.qn9")
      fs::create_symlink(entry.path(), sub("partlist") + "/" + name);
  }
}

}  // namespace tw::fuzz
