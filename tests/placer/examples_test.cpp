// Every example netlist, imported and opened as the headless driver does, goes through a
// whole placement of its top layout: the items collected, a block size chosen by packing,
// the model consistent and the score shown.

#include <filesystem>

#include "design/block.h"
#include "files/edifdes.h"
#include "files/toplay.h"
#include "foundation/paths.h"
#include "placer/pcalls.h"
#include "progressfake.h"
#include "session/edsess.h"
#include "testsupport.h"

namespace tw {
namespace {

class ExampleTest : public test::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    setEditSession(&session_);
  }
  void TearDown() override {
    setEditSession(nullptr);
    EngineTest::TearDown();
  }
  EditSession session_;
};

TEST_F(ExampleTest, TopLayoutsOfTheExamplesArePlaced) {
  std::string dir = test::scratchDirectory("placer-examples");
  for (const char* name :
       {"adder16", "counter8", "latch4", "lfsr16", "mult4x4", "seqdet", "shiftreg8"}) {
    clearReports();
    std::filesystem::copy_file(std::string(TW_TEST_SOURCE_DIR) + "/data/examples/" + name + ".edn",
                               dir + "/" + name + ".edn",
                               std::filesystem::copy_options::overwrite_existing);
    DirectoryGuard back;
    ASSERT_TRUE(changeDirectory(String(dir.c_str())));
    ASSERT_TRUE(importEdifNetlist(String(dir.c_str()), String(name))) << name;
    TopLayout design;
    design.setName(String(name));
    design.setDirectory(String(dir.c_str()));
    ASSERT_TRUE(design.load()) << name;
    Layout* layout = design.findLayout(String());
    ASSERT_NE(layout, nullptr) << name;
    test::RecordingProgress progress;
    EXPECT_TRUE(placeBlock(layout, true)) << name;
    EXPECT_EQ(progress.lines[3].rfind("Score = ", 0), 0u) << name << ": " << progress.lines[3];
    // The latches' own layouts are placed by their own runs first (not here): their
    // instances are said to be unlaid and left out.
    for (const test::Report& r : reports()) {
      if (r.id != 49971) {
        EXPECT_LT(r.severity, 3) << name << ": " << r.id << " " << r.text;
      }
    }
  }
}

}  // namespace
}  // namespace tw
