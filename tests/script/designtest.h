#pragma once
// Script tests over an open design: the program's session installed, a netlist copied into
// the test's scratch directory and opened through the session, the script state fresh. The
// design goes before the test's end, while its part is still loaded.

#include <filesystem>
#include <string>

#include "files/toplay.h"
#include "scripttest.h"
#include "session/edsess.h"

namespace tw::test {

// A two-level netlist: block TOP holds two instances, U1 and U2, of block SUB (one inverter).
inline const char kTwoLevelNetlist[] = R"((edif twolevel
  (external LIB
    (cell INV (view V (interface (port I (direction INPUT)) (port O (direction OUTPUT)))))
    (cell IBUF (view V (interface (port I (direction INPUT)) (port O (direction OUTPUT)))))
    (cell OBUF (view V (interface (port I (direction INPUT)) (port O (direction OUTPUT)))))
    (cell IPAD (view V (interface (port PAD (direction OUTPUT)))))
    (cell OPAD (view V (interface (port PAD (direction INPUT))))))
  (library DESIGN
    (cell SUB (view V (interface (port A (direction INPUT)) (port Y (direction OUTPUT)))
      (contents
        (instance N1 (viewRef V (cellRef INV (libraryRef LIB))))
        (net A (joined (portRef A) (portRef I (instanceRef N1))))
        (net Y (joined (portRef Y) (portRef O (instanceRef N1)))))))
    (cell TOP (view V (interface (port IN (direction INPUT)) (port OUT (direction OUTPUT)))
      (contents
        (instance P1 (viewRef V (cellRef IPAD (libraryRef LIB))))
        (instance B1 (viewRef V (cellRef IBUF (libraryRef LIB))))
        (instance U1 (viewRef V (cellRef SUB (libraryRef DESIGN))))
        (instance U2 (viewRef V (cellRef SUB (libraryRef DESIGN))))
        (instance B2 (viewRef V (cellRef OBUF (libraryRef LIB))))
        (instance P2 (viewRef V (cellRef OPAD (libraryRef LIB))))
        (net IN (joined (portRef IN) (portRef PAD (instanceRef P1)) (portRef I (instanceRef B1))))
        (net M (joined (portRef O (instanceRef B1)) (portRef A (instanceRef U1))))
        (net K (joined (portRef Y (instanceRef U1)) (portRef A (instanceRef U2))))
        (net L (joined (portRef Y (instanceRef U2)) (portRef I (instanceRef B2))))
        (net OUT (joined (portRef OUT) (portRef O (instanceRef B2)) (portRef PAD (instanceRef P2))))))))
  (design twolevel (cellRef TOP (libraryRef DESIGN))))
)";

class DesignScriptTest : public ScriptTest {
protected:
  void SetUp() override {
    ScriptTest::SetUp();
    setEditSession(&session_);
    dir_ = testScratchDirectory("script");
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
