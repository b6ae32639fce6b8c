// The command journal replays the session: a driver run's journal, run as a script on a
// fresh copy of the netlist, gives the same design and block files, as a ".qsc" file and
// read from standard input; so does the journal of an editing session whose Manual Place
// was undone and redone.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "design/phlay.h"
#include "design/sfu.h"
#include "driver.h"
#include "replaytest.h"
#include "testsupport.h"

namespace tw::test {
namespace {

namespace fs = std::filesystem;

// Runs the driver in `directory`; its exit code.
int runDriver(const std::string& directory, const std::string& arguments) {
  return runIn(directory, batchCommand(arguments, "stderr.txt"));
}

void copyNetlist(const std::string& directory) {
  fs::create_directories(directory);
  fs::copy_file(std::string(TW_TEST_SOURCE_DIR) + "/data/examples/counter8.edn",
                directory + "/x.edn", fs::copy_options::overwrite_existing);
}

const char kSession[] =
    "l = layout(\"COUNTER8\");\n"
    "place(l);\n"
    "route(l);\n"
    "p = primitive(\"COUNTER8\", \"_81_\");\n"
    "b = primitive(\"COUNTER8\", \"_100_\");\n"
    "unplace(l, p);\n"
    "place(l, p, 5, 5);\n"
    "createConstraint(l, \"loc\", p, 3, 4);\n"
    "createConstraint(l, \"loc\", b, left, 2);\n"
    "createConstraint(l, \"bbox\", 0, 0, 7, 7);\n"
    "createConstraint(l, \"reserve\", top, 1);\n"
    "createConstraint(l, \"rloc\", \"bbox\");\n"
    "select(l, p);\n"
    "undo();\n"
    "redo();\n"
    "simplePlace(l, 1);\n"
    "save();\n";

TEST(JournalReplay, TheJournalRepeatsTheSession) {
  const std::string base = scratchDirectory("replay");
  const std::string first = base + "/first";
  copyNetlist(first);
  writeTextFile(first + "/s.qsc", kSession);
  ASSERT_EQ(runDriver(first, "-l j.log x.edn s.qsc"), 0) << fileText(first + "/stderr.txt");
  const std::string journal = fileText(first + "/j.log");
  for (const char* line : {"place(layout(\"COUNTER8\",\"DEFAULT\"),primitive(\"COUNTER8\",\"_81_\"),5,5);\n",
                           "simplePlace(layout(\"COUNTER8\",\"DEFAULT\"),1);\n", "undo();\n",
                           "redo();\n", "save();\n"})
    EXPECT_NE(journal.find(line), std::string::npos) << line << journal;

  const std::string asScript = base + "/script";
  copyNetlist(asScript);
  writeTextFile(asScript + "/replay.qsc", journal);
  EXPECT_EQ(runDriver(asScript, "replay.qsc"), 0) << fileText(asScript + "/stderr.txt");

  const std::string fromInput = base + "/input";
  copyNetlist(fromInput);
  EXPECT_EQ(runDriver(fromInput, "- < '" + first + "/j.log'"), 0)
      << fileText(fromInput + "/stderr.txt");

  for (const std::string& replayed : {asScript, fromInput}) {
    for (const char* file : {"/x.des", "/counter8.cfg"}) {
      std::string original = fileText(first + file);
      ASSERT_FALSE(original.empty()) << file;
      EXPECT_EQ(fileText(replayed + file), original) << replayed << file;
    }
  }
}

// Manual Place has no command of its own in a replay: its undo and redo reach the journal as
// the edits they apply, which the driver repeats.
class BatchReplayTest : public ReplayTest {};

TEST_F(BatchReplayTest, AManualPlaceUndoneAndRedoneReplaysThroughTheDriver) {
  const std::string netlist =
      fileText(std::string(TW_TEST_SOURCE_DIR) + "/data/examples/counter8.edn");
  const std::string placed = placedDesign("start", netlist);
  const std::string first = copyOf(placed, "session");
  const std::string journal = runSession(first, "x.des", [](CommandSession& session, Layout* layout) {
    TypedListIterator<SFu> units = layout->functionUnitIterator();
    session.selectPrimitive(layout, units.first());
    session.selectPrimitive(layout, units.next());
    bool moved = false;
    for (const Point& offset : {Point(1, 0), Point(-1, 0), Point(0, 1), Point(0, -1), Point(3, 3)})
      if ((moved = session.manualPlace(layout, offset.x, offset.y))) break;
    ASSERT_TRUE(moved);
    session.undo();
    session.redo();
    session.undo();
  });
  EXPECT_EQ(journal.find("\nundo();"), std::string::npos) << journal;
  const std::string replayed = copyOf(placed, "batch");
  writeTextFile(replayed + "/replay.qsc", journal);
  ASSERT_EQ(runDriver(replayed, "replay.qsc"), 0) << fileText(replayed + "/stderr.txt");
  expectSameFiles(first, replayed, "batch");
}

}  // namespace
}  // namespace tw::test
