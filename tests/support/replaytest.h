#pragma once
// A session's journal replayed on the same starting files: a session opens a copy of a placed
// and routed design in a directory of its own, runs the steps of a test and saves; its
// journal, from the opening on, then runs as a script file on a fresh copy of the same files,
// as a freshly started program, and every design and block file both runs saved must be the
// same byte for byte.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "foundation/paths.h"
#include "session/edsess.h"
#include "testsupport.h"

namespace tw::test {

class ReplayTest : public EngineTest {
protected:
  using Steps = std::function<void(CommandSession&, Layout*)>;

  void SetUp() override {
    EngineTest::SetUp();
    base_ = scratchDirectory("replay");
    // The windowless session asks nobody: the settings name the part, as the program's do.
    std::string settings = fileText(std::getenv("TARNWELL_INI"));
    settings.insert(settings.find("[Data]\n") + 7, "Part=8410BG576-2\n");
    settings_ = std::make_unique<ScopedSettings>(base_ + "/tarnwell.ini", settings);
  }

  // A directory `name` of the test's own holding the netlist as "x.edn".
  std::string netlistOnly(const std::string& name, const std::string& netlist) const {
    const std::string dir = base_ + "/" + name;
    std::filesystem::create_directories(dir);
    writeTextFile(dir + "/x.edn", netlist);
    return dir;
  }

  // The starting files of the runs: the netlist imported as "x.des" with its block files,
  // placed and routed, in the directory `name` of the test's own.
  std::string placedDesign(const std::string& name, const std::string& netlist) {
    const std::string dir = netlistOnly(name, netlist);
    runSession(dir, "x.edn", [](CommandSession& session, Layout* layout) {
      EXPECT_TRUE(session.place(layout));
    });
    return dir;
  }

  // A fresh directory `name` holding a copy of the files in `from`.
  std::string copyOf(const std::string& from, const std::string& name) const {
    const std::string dir = base_ + "/" + name;
    std::filesystem::remove_all(dir);
    std::filesystem::copy(from, dir);
    return dir;
  }

  // Opens `file` in `dir` (the current directory meanwhile, so that the journal names it
  // relatively) in a freshly started program, runs the steps on the top block's default
  // layout and saves. The journal of the run; the design is closed afterwards and no session
  // is left installed.
  std::string runSession(const std::string& dir, const char* file, const Steps& steps) {
    // Program-wide counters (automatic names among them) start afresh, as in the replay.
    restartProgram();
    const std::size_t start = journalText().size();
    DirectoryGuard back;
    EXPECT_TRUE(changeDirectory(String(dir.c_str())));
    auto session = std::make_unique<CommandSession>();
    setEditSession(session.get());
    EXPECT_TRUE(session->openFile(String(file)));
    if (Layout* layout = session->currentLayout()) steps(*session, layout);
    else ADD_FAILURE() << "no layout";
    // Route After Place as every run starts with it: the replay reads the setting.
    session->setRouteAfterPlace(true);
    EXPECT_TRUE(session->save(true, nullptr));
    const std::string journal = journalText().substr(start);
    session->closeDesign();
    setEditSession(nullptr);
    return journal;
  }

  // The journal as a script file run by the session of a freshly started program in `dir`.
  void replayScript(const std::string& dir, const std::string& journal) {
    restartProgram();
    writeTextFile(dir + "/replay.qsc", journal);
    DirectoryGuard back;
    ASSERT_TRUE(changeDirectory(String(dir.c_str())));
    auto session = std::make_unique<CommandSession>();
    setEditSession(session.get());
    session->openFile(String("replay.qsc"));
    session->closeDesign();
    setEditSession(nullptr);
  }

  // Every design and block file in `original` has the same bytes in `replayed`.
  static void expectSameFiles(const std::string& original, const std::string& replayed,
                              const std::string& what) {
    int compared = 0;
    for (const auto& entry : std::filesystem::directory_iterator(original)) {
      const std::string ext = entry.path().extension().string();
      if (ext != ".des" && ext != ".cfg") continue;
      ++compared;
      const std::string name = entry.path().filename().string();
      const std::string want = fileText(entry.path().string());
      const std::string got = fileText(replayed + "/" + name);
      if (got == want) continue;
      // The first line that differs, not the whole files.
      std::size_t at = 0;
      while (at < want.size() && at < got.size() && want[at] == got[at]) ++at;
      const std::size_t line = want.rfind('\n', at) == std::string::npos ? 0 : want.rfind('\n', at) + 1;
      ADD_FAILURE() << what << ": " << name << " differs from its replay at\n"
                    << want.substr(line, 200) << "\nreplayed:\n" << got.substr(line, 200);
    }
    EXPECT_GE(compared, 2) << what;
  }

  std::string base_;
  std::unique_ptr<ScopedSettings> settings_;
};

}  // namespace tw::test
