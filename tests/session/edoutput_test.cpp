// The session's outputs (delay table, SDF, configuration data and its scope), New Layout and
// the summary of the editor's constraints, on a small two-level design opened through the
// session.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "../script/designtest.h"
#include "config/confset.h"
#include "design/block.h"
#include "design/instance.h"
#include "design/phlay.h"
#include "foundation/util.h"
#include "router/layapr.h"
#include "router/routeopt.h"

namespace tw {
namespace {

namespace fs = std::filesystem;

class OutputCommandTest : public test::DesignScriptTest {
protected:
  // The two-level design with its top block named CPU.
  bool openCpu() {
    std::string text = test::kTwoLevelNetlist;
    for (std::size_t at = text.find("TOP"); at != std::string::npos; at = text.find("TOP", at))
      text.replace(at, 3, "CPU");
    test::writeTextFile(dir_ + "/cpu.edn", text);
    return session_.openFile(String(dir_ + "/cpu.edn"));
  }
  Layout* top() { return static_cast<LayoutBlock*>(design()->topBlock())->defaultLayout(); }
  bool journaled(const std::string& line) const {
    return journalText().find(line) != std::string::npos;
  }
  // Placed, then every layout routed, whatever Route After Place says.
  bool placeAndRoute() {
    int status = 0;
    session_.apr(top(), status);
    bool ok = true;
    TypedListIterator<Block> blocks = design()->blockIterator();
    for (Block* block = blocks.first(); block != nullptr; block = blocks.next()) {
      auto* withLayouts = dynamic_cast<LayoutBlock*>(block);
      if (withLayouts == nullptr || block == design()->topBlock()) continue;
      ok = session_.route(withLayouts->defaultLayout()) && ok;
    }
    return session_.route(top()) && ok;
  }
};

TEST_F(OutputCommandTest, WithoutADesignNothingIsWritten) {
  EXPECT_FALSE(session_.writeDelayTable(nullptr));
  EXPECT_FALSE(session_.writeSdf(nullptr, nullptr));
  EXPECT_FALSE(session_.writeBits(nullptr));
  EXPECT_EQ(reportTexts(49337).front(), "Timing: Design: No Design is loaded");
}

TEST_F(OutputCommandTest, TheOutputsAnswerTheirWritersOutcome) {
  ASSERT_TRUE(openCpu());
  const std::string l = "layout(\"CPU\",\"DEFAULT\")";
  // The SDF's default name is made by the program: lower case, in the design's directory.
  session_.writeSdf(nullptr, nullptr);
  EXPECT_TRUE(journaled("writeSDF(" + l + ",\"" + dir_ + "/cpu.sdf\");")) << journalText();

  ASSERT_TRUE(placeAndRoute());
  EXPECT_TRUE(session_.writeSdf(nullptr, nullptr));
  EXPECT_TRUE(fs::exists(dir_ + "/cpu.sdf"));
  EXPECT_TRUE(session_.writeDelayTable(top()));
  EXPECT_TRUE(journaled("dtb(" + l + ");"));
  EXPECT_TRUE(fs::exists(dir_ + "/cpu.dtb"));

  // Without an explicit name the configuration is named after the block file, for this
  // run only.
  clearBitweaveOutputName();
  EXPECT_TRUE(session_.writeBits(nullptr));
  EXPECT_TRUE(journaled("writebits(" + l + ");"));
  String name;
  EXPECT_FALSE(bitweaveOutputName(name));
  EXPECT_TRUE(fs::exists(dir_ + "/cpu.adh"));

  // An output that cannot be put in place (a directory holds its name) is answered false,
  // and the line names it as it was given, for a replay.
  ASSERT_TRUE(session_.assignBitweaveOutputName(String(dir_ + "/blocked.bit")));
  ASSERT_TRUE(bitweaveOutputName(name));
  fs::create_directory(name.str());
  EXPECT_FALSE(session_.writeBits(top()));
  EXPECT_TRUE(journaled("writebits(" + l + ",\"" + dir_ + "/blocked.bit\");")) << journalText();
  EXPECT_TRUE(fs::is_directory(name.str()));
}

// A script's writeTA reports the layout's paths as they are: a layout never analysed is
// analysed first, so the file is the one the Timing Analyzer's report exports.
TEST_F(OutputCommandTest, TheTimingReportOfALayoutNeverAnalysedListsItsPaths) {
  ASSERT_TRUE(openCpu());
  ASSERT_TRUE(placeAndRoute());
  ASSERT_TRUE(session_.writeTimingReport(top(), String(dir_ + "/script.txt")));
  EXPECT_TRUE(journaled("writeTA(layout(\"CPU\",\"DEFAULT\"),\"" + dir_ + "/script.txt\");"));
  const std::string report = test::fileText(dir_ + "/script.txt");
  EXPECT_GT(std::count(report.begin(), report.end(), '\n'), 1) << report;
  // The paths are held now: writing again searches nothing (the working set stays) and
  // gives the same text.
  const int generation = top()->timingGeneration();
  ASSERT_TRUE(session_.writeTimingReport(top(), String(dir_ + "/again.txt")));
  EXPECT_EQ(top()->timingGeneration(), generation);
  EXPECT_EQ(test::fileText(dir_ + "/again.txt"), report);
}

// No output replaces a file of the open design or the netlist it was imported from, under
// whatever spelling: it is refused with an ERROR and the file stays as it was.
TEST_F(OutputCommandTest, AnOutputNamingAFileOfTheOpenDesignIsRefused) {
  ASSERT_TRUE(openCpu());
  ASSERT_TRUE(placeAndRoute());
  // Links stand at the names the program gives the delay table and the configuration.
  fs::create_symlink("cpu.cfg", dir_ + "/cpu.dtb");
  fs::create_symlink("sub.cfg", dir_ + "/cpu.adh");
  clearBitweaveOutputName();
  const std::string here = dir_ + "/../" + fs::path(dir_).filename().string();
  auto sdf = [this](const std::string& name) {
    return [this, name] {
      String file(name);
      return session_.writeSdf(top(), &file);
    };
  };
  auto report = [this](const std::string& name) {
    return [this, name] { return session_.writeTimingReport(top(), String(name)); };
  };
  struct Case {
    const char* what;
    std::function<bool()> write;
  };
  const Case cases[] = {
      {"SDF over the top block's file", sdf(dir_ + "/cpu.cfg")},
      {"SDF, spelt from the design's directory", sdf("./cpu.cfg")},
      {"timing report over the design file", report(here + "/cpu.des")},
      {"timing report over the other block's file", report(dir_ + "//sub.cfg")},
      {"timing report over the netlist", report(dir_ + "/cpu.edn")},
      {"delay table through a link", [this] { return session_.writeDelayTable(top()); }},
      {"configuration through a link", [this] { return session_.writeBits(top()); }},
  };
  auto files = [this] {
    std::string text;
    for (const char* name : {"cpu.des", "cpu.cfg", "sub.cfg", "cpu.edn"})
      text += test::fileText(dir_ + "/" + name);
    return text;
  };
  const std::string before = files();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearReports();
    EXPECT_FALSE(c.write());
    ASSERT_EQ(reportTexts(50231).size(), 1u);
    EXPECT_EQ(files(), before);
  }
  EXPECT_TRUE(fs::is_symlink(dir_ + "/cpu.dtb"));
  clearReports();
  sdf("./cpu.cfg")();
  const std::string said = reportTexts(50231).front();
  EXPECT_NE(said.find(": Cannot write " + dir_ + "/./cpu.cfg: it is " + dir_ +
                      "/cpu.cfg, a file that this run reads or the open design keeps"),
            std::string::npos)
      << said;
  // A file that is none of them is replaced as before.
  test::writeTextFile(dir_ + "/old.txt", "an earlier report\n");
  EXPECT_TRUE(report(dir_ + "/old.txt")());
  EXPECT_NE(test::fileText(dir_ + "/old.txt"), "an earlier report\n");
}

TEST_F(OutputCommandTest, TheBitstreamScopeIsAskedOnlyWhenSomethingIsSelected) {
  ASSERT_TRUE(openTwoLevel());
  Layout* layout = top();
  int asked = 0;
  int answer = 0;
  messenger().question = [&](const String&, int id) {
    EXPECT_EQ(id, 49458);
    ++asked;
    return answer;
  };
  // Nothing selected: true, unasked, the whole layout.
  setSelectionOnly(true);
  EXPECT_TRUE(session_.chooseBitstreamScope(layout));
  EXPECT_EQ(asked, 0);
  EXPECT_FALSE(selectionOnly());

  layout->selectInstance(layout->instanceIterator().first());
  struct Case {
    bool interactive;
    int answer;
    bool result;
    bool selectionOnly;
    int asked;
  };
  const Case cases[] = {
      {true, 0, true, true, 1},    // Yes: the selection, zero data written
      {true, 1, true, false, 1},   // No: the whole layout
      {true, 2, false, false, 1},  // Cancel
      {false, 2, true, true, 0},   // a script: the selection, unasked
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    asked = 0;
    answer = c.answer;
    setWriteZeroData(false);
    if (c.interactive) session_.setInteractiveMode();
    else session_.setScriptMode();
    EXPECT_EQ(session_.chooseBitstreamScope(layout), c.result);
    EXPECT_EQ(selectionOnly(), c.selectionOnly);
    EXPECT_EQ(writeZeroData(), c.selectionOnly);
    EXPECT_EQ(asked, c.asked);
  }
  session_.setInteractiveMode();
  messenger().question = nullptr;
}

TEST_F(OutputCommandTest, NewLayoutOnAnUnplacedReferenceOnlyRebindsIt) {
  ASSERT_TRUE(openTwoLevel());
  Layout* layout = top();
  InstanceRef* reference = layout->instanceIterator().first();
  ASSERT_FALSE(reference->isPlaced());
  const String bound = reference->layoutName();
  session_.newLayoutFromInstance(reference, String());
  EXPECT_TRUE(sawReport(49291));
  EXPECT_EQ(reference->layoutName(), bound);

  std::size_t before = journalText().size();
  session_.newLayoutFromInstance(reference, String("ALT"));
  EXPECT_EQ(reference->layoutName(), "ALT");
  ASSERT_NE(reference->layout(), nullptr);
  EXPECT_EQ(reference->layout()->name(), "ALT");
  EXPECT_FALSE(reference->isPlaced());
  EXPECT_EQ(session_.undoRecordCount(), 0);
  // No script line: a comment records it.
  std::string lines = journalText().substr(before);
  EXPECT_EQ(lines.rfind("// New Layout ALT for ", 0), 0u) << lines;
  for (std::size_t at = lines.find('\n'); at != std::string::npos && at + 1 < lines.size();
       at = lines.find('\n', at + 1))
    EXPECT_EQ(lines.compare(at + 1, 2, "//"), 0) << lines;

  // Copying from the layout the name already designates copies nothing.
  String alt("ALT");
  session_.newLayoutFromInstanceCopy(reference, alt, &alt, Transform(Transform::NONE));
  EXPECT_EQ(reference->layout()->name(), "ALT");
  EXPECT_FALSE(reference->isPlaced());
}

// The copy of a placed reference's layout is routed only when the session routes after
// placing.
TEST_F(OutputCommandTest, NewLayoutCopyRoutesAsRouteAfterPlaceSays) {
  // SUB with a connection of its own: its inverter also drives a second one, whose output
  // leaves by a port of its own.
  std::string text = test::kTwoLevelNetlist;
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"(port Y (direction OUTPUT))", "(port Y (direction OUTPUT)) (port W (direction OUTPUT))"},
           {"(net Y (joined (portRef Y) (portRef O (instanceRef N1))))",
            "(instance N2 (viewRef V (cellRef INV (libraryRef LIB))))"
            "(net Y (joined (portRef Y) (portRef O (instanceRef N1)) (portRef I (instanceRef N2))))"
            "(net W (joined (portRef W) (portRef O (instanceRef N2))))"}}) {
    ASSERT_NE(text.find(from), std::string::npos) << from;
    text.replace(text.find(from), from.size(), to);
  }
  test::writeTextFile(dir_ + "/chain.edn", text);
  ASSERT_TRUE(session_.openFile(String(dir_ + "/chain.edn")));
  ASSERT_TRUE(placeAndRoute());
  InstanceRef* reference = top()->instanceIterator().first();
  ASSERT_TRUE(reference->isPlaced());
  const String source = reference->layoutName();
  for (bool routeAfterPlace : {false, true}) {
    SCOPED_TRACE(routeAfterPlace);
    session_.setRouteAfterPlace(routeAfterPlace);
    const String name(routeAfterPlace ? "ROUTED" : "PLAIN");
    session_.newLayoutFromInstanceCopy(reference, name, &source, Transform(Transform::NONE));
    ASSERT_EQ(reference->layout()->name(), name);
    EXPECT_TRUE(isLayoutComplete(reference->layout()));
    EXPECT_EQ(isLayoutRouted(reference->layout()), routeAfterPlace);
  }
}

TEST_F(OutputCommandTest, TheSummaryOfEditorConstraintsIsWrittenWhole) {
  ASSERT_TRUE(openTwoLevel());
  Layout* layout = top();
  Instance* u1 = layout->instanceIterator().first()->instance();
  ASSERT_TRUE(session_.addInstancePairConstraint(layout, ConstraintType(ConstraintType::RLOC),
                                                 Point(2, 3), u1));
  // The file name is written in lower case; the directory stays as typed.
  fs::create_directories(dir_ + "/Out");
  EXPECT_TRUE(session_.reportEditorConstraints(String(dir_ + "/Out/Summary.TXT")));
  const std::string path = dir_ + "/Out/summary.txt";
  ASSERT_TRUE(fs::exists(path));
  EXPECT_FALSE(fs::exists(dir_ + "/Out/Summary.TXT"));
  EXPECT_EQ(reportTexts(49154).back(), "Constraints: twolevel: " + path + " written");
  std::string text = test::fileText(path);
  EXPECT_EQ(text.rfind("Summary of editor added constraints for design twolevel\n\nBlock\tConstraint\n\n", 0), 0u)
      << text;
  EXPECT_NE(text.find("\nTOP\t(CONSTRAINT PHYSICAL WORKBENCH INFORMATION RLOC (INSTANCE U1) "
                      "(LAYOUT DEFAULT) (PAIR 2 3))\n"),
            std::string::npos)
      << text;

  std::string missing = dir_ + "/no/such/dir/s.txt";
  EXPECT_FALSE(session_.reportEditorConstraints(String(missing)));
  EXPECT_TRUE(sawReport(49153));
  EXPECT_FALSE(fs::exists(missing));
}

}  // namespace
}  // namespace tw
