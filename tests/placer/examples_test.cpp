// Every example netlist, imported and opened as the headless driver does, is placed bottom
// up, every block's layout by a whole placement: every object ends placed, nothing is an
// ERROR, and the placement survives saving and reopening the design.

#include <filesystem>
#include <map>
#include <set>

#include "design/block.h"
#include "exampletest.h"
#include "files/edifdes.h"
#include "files/srdesign.h"
#include "files/toplay.h"
#include "foundation/paths.h"
#include "placer/pcalls.h"
#include "phasetest.h"
#include "progressfake.h"
#include "router/routeopt.h"
#include "session/edsess.h"
#include "testsupport.h"

namespace tw {
namespace {

using test::ExampleTest;

// Each layout's placement by its block's name.
std::map<std::string, std::string> placements(const std::vector<Layout*>& layouts) {
  std::map<std::string, std::string> out;
  for (Layout* l : layouts) out[l->block()->name().c_str()] = test::placementText(l, false);
  return out;
}

TEST_F(ExampleTest, EveryExampleIsPlacedBottomUpAndSurvivesSaving) {
  std::string dir = test::scratchDirectory("placer-examples");
  for (const char* name : test::exampleNames()) {
    clearReports();
    DirectoryGuard back;
    ASSERT_TRUE(changeDirectory(String(dir.c_str())));
    std::map<std::string, std::string> placed;
    {
      TopLayout design;
      ASSERT_TRUE(test::openExample(dir, name, design));
      Layout* top = design.findLayout(String());
      ASSERT_NE(top, nullptr) << name;
      std::set<Layout*> seen;
      std::vector<Layout*> order;
      test::layoutsBottomUp(top, seen, order);
      test::RecordingProgress progress;
      for (Layout* layout : order) {
        EXPECT_TRUE(placeBlock(layout, true)) << name << " " << layout->block()->name().c_str();
        EXPECT_TRUE(isLayoutComplete(layout)) << name << " " << layout->block()->name().c_str();
      }
      EXPECT_EQ(progress.lines[3].rfind("Score = ", 0), 0u) << name << ": " << progress.lines[3];
      for (const test::Report& r : reports()) {
        EXPECT_LT(r.severity, 3) << name << ": " << r.id << " " << r.text;
      }
      placed = placements(order);
      ASSERT_TRUE(saveDesign(&design, true)) << name;
    }
    TopLayout reopened;
    reopened.setName(String(name));
    reopened.setDirectory(String(dir.c_str()));
    ASSERT_TRUE(reopened.load()) << name;
    std::set<Layout*> seen;
    std::vector<Layout*> order;
    test::layoutsBottomUp(reopened.findLayout(String()), seen, order);
    EXPECT_EQ(placements(order), placed) << name;
  }
}

}  // namespace
}  // namespace tw
