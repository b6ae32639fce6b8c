#pragma once
// Script tests over an open design: the program's session installed, a netlist copied into
// the test's scratch directory and opened through the session, the script state fresh. The
// design goes before the test's end, while its part is still loaded.

#include <filesystem>
#include <string>

#include "files/toplay.h"
#include "netlists.h"
#include "scripttest.h"
#include "session/edsess.h"

namespace tw::test {

class DesignScriptTest : public ScriptTest {
protected:
  void SetUp() override {
    ScriptTest::SetUp();
    setEditSession(&session_);
    dir_ = scratchDirectory("script");
  }
  void TearDown() override {
    session_.closeDesign();
    setEditSession(nullptr);
    ScriptTest::TearDown();
  }

  // Copies an example netlist into the scratch directory and opens it.
  bool openExample(const std::string& name) {
    std::filesystem::copy_file(std::string(TW_TEST_SOURCE_DIR) + "/data/examples/" + name + ".edn",
                               dir_ + "/" + name + ".edn",
                               std::filesystem::copy_options::overwrite_existing);
    return session_.openFile(String(dir_ + "/" + name + ".edn"));
  }
  bool openTwoLevel() {
    writeTextFile(dir_ + "/twolevel.edn", kTwoLevelNetlist);
    return session_.openFile(String(dir_ + "/twolevel.edn"));
  }
  TopLayout* design() const { return session_.design(); }

  // Runs script text as a script file does (every statement); the last result's print form.
  std::string script(const std::string& text) { return runAll(text); }

  EditSession session_;
  std::string dir_;
};

}  // namespace tw::test
