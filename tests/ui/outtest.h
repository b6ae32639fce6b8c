#pragma once
// The output dialogs' fixture: a windowless session on a copy of counter8 in the test's own
// directory (optionally placed and routed), and a save chooser answering from a script.

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/savefile.h"
#include "design/block.h"
#include "design/phlay.h"
#include "files/toplay.h"
#include "foundation/paths.h"
#include "session/edsess.h"
#include "testsupport.h"

namespace tw::test {

// Records each request with the directory current at the time; answers in order (nothing:
// Cancel).
class ScriptedSaveChooser : public ui::SaveFileChooser {
public:
  std::optional<std::string> chooseSaveFile(const ui::SaveFileRequest& request) override {
    requests.push_back(request);
    String here;
    currentDirectory(here);
    directories.push_back(here.c_str());
    if (answers.empty()) return std::nullopt;
    std::optional<std::string> answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::deque<std::optional<std::string>> answers;
  std::vector<ui::SaveFileRequest> requests;
  std::vector<std::string> directories;
};

class OutputDialogTest : public EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    setEditSession(&session_);
    dir_ = scratchDirectory("outdlg");
    std::string settings = fileText(std::getenv("TARNWELL_INI"));
    settings.insert(settings.find("[Data]\n") + 7, "Part=8410BG576-2\n");
    settings_ = std::make_unique<ScopedSettings>(dir_ + "/tarnwell.ini", settings);
    std::filesystem::copy_file(std::string(TW_TEST_SOURCE_DIR) + "/data/examples/counter8.edn",
                               dir_ + "/counter8.edn");
    ASSERT_TRUE(currentDirectory(home_));
  }
  void TearDown() override {
    session_.closeDesign();
    setEditSession(nullptr);
    EngineTest::TearDown();
  }

  // Opens the netlist; with `routed` also places and routes its top layout.
  Layout* openCounter(bool routed) {
    EXPECT_TRUE(session_.openFile(String((dir_ + "/counter8.edn").c_str())));
    Layout* layout = session_.findLayout(String());
    EXPECT_NE(layout, nullptr);
    if (routed && layout != nullptr) {
      int status = -1;
      session_.apr(layout, status);
      EXPECT_LE(status, 1);
    }
    return layout;
  }
  std::string here() const {
    String now;
    EXPECT_TRUE(currentDirectory(now));
    return now.str();
  }

  CommandSession session_;
  std::unique_ptr<ScopedSettings> settings_;
  std::string dir_;
  String home_;
};

}  // namespace tw::test
