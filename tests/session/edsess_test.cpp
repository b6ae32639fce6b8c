// The session's open without the driver: a netlist imported and its design opened, one
// design at a time, the files it refuses, and the current directory given back whatever
// the outcome.

#include "session/edsess.h"

#include <filesystem>
#include <string>

#include "files/toplay.h"
#include "foundation/paths.h"
#include "testsupport.h"

namespace tw {
namespace {

namespace fs = std::filesystem;

class SessionOpenTest : public test::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    setEditSession(&session_);
    dir_ = test::testScratchDirectory("session");
    fs::copy_file(std::string(TW_TEST_SOURCE_DIR) + "/data/examples/counter8.edn",
                  dir_ + "/counter8.edn");
    ASSERT_TRUE(currentDirectory(home_));
  }
  // The design goes while the part it was opened on is still loaded.
  void TearDown() override {
    session_.closeDesign();
    EngineTest::TearDown();
  }

  bool open(const std::string& file) { return session_.openFile(String((dir_ + "/" + file).c_str())); }
  std::string here() const {
    String now;
    EXPECT_TRUE(currentDirectory(now));
    return now.str();
  }

  EditSession session_;
  std::string dir_;
  String home_;
};

TEST_F(SessionOpenTest, ANetlistIsImportedAndItsDesignOpened) {
  ASSERT_TRUE(open("counter8.edn"));
  ASSERT_NE(session_.design(), nullptr);
  EXPECT_EQ(session_.design()->name(), "counter8");
  EXPECT_TRUE(fs::exists(dir_ + "/counter8.des"));
  EXPECT_TRUE(fs::exists(dir_ + "/counter8.cfg"));
  EXPECT_EQ(here(), home_.str());
  // One line for the request: replaying it imports and opens once.
  EXPECT_EQ(journalText().find("open(\"" + dir_ + "/counter8.edn\");\n"), 0u) << journalText();
  EXPECT_EQ(journalText().find("open(", 1), std::string::npos) << journalText();

  // One design at a time: the open one stays.
  TopLayout* first = session_.design();
  EXPECT_FALSE(open("counter8.des"));
  EXPECT_EQ(reportTexts(49348),
            (std::vector<std::string>{
                "System: Open File: Only one Design may be open at a time.  Please close design "
                "counter8"}));
  EXPECT_EQ(session_.design(), first);

  EXPECT_TRUE(session_.closeDesign());
  EXPECT_EQ(session_.design(), nullptr);
  EXPECT_TRUE(session_.closeDesign());   // none open
  ASSERT_TRUE(open("counter8.des"));
  EXPECT_EQ(session_.design()->name(), "counter8");
  EXPECT_EQ(here(), home_.str());
}

TEST_F(SessionOpenTest, RefusedFilesOpenNothing) {
  test::writeTextFile(dir_ + "/notes.txt", "text");
  test::writeTextFile(dir_ + "/README", "text");
  test::writeTextFile(dir_ + "/notop.edn", "(edif notop (library D (cell TOP (view V))))");
  struct Case {
    const char* file;
    int id;
  };
  const Case cases[] = {
      {"notes.txt", 49349},    // unknown file type
      {"README", 49347},       // no extension
      {"missing.des", 49347},  // no such file
      {"notop.edn", 49473},    // the netlist's own report: no top-level block
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    clearReports();
    EXPECT_FALSE(open(c.file));
    EXPECT_TRUE(sawReport(c.id));
    EXPECT_EQ(session_.design(), nullptr);
    EXPECT_EQ(here(), home_.str());
  }
  EXPECT_FALSE(fs::exists(dir_ + "/notop.des"));
}

}  // namespace
}  // namespace tw
