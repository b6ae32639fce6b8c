// The delay tracer: the texts that name start and end points, its results and reports, the
// wiring of pads and global lines, combinational loops, forgetting a deleted layout, "fit",
// "browseDelays", and the session's commands with their journal lines.

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "routedtest.h"
#include "design/design.h"
#include "device/die.h"
#include "device/phpad.h"
#include "foundation/msgids.h"
#include "foundation/util.h"
#include "router/ednet.h"
#include "router/layacts.h"
#include "router/laysinks.h"
#include "session/edsess.h"
#include "timing/dlytrace.h"
#include "timing/tanalyse.h"

namespace tw {
namespace {

std::string reportLine(const std::string& text) {
  // "Timing: Tracer: <line>"
  std::size_t at = text.find("Tracer: ");
  return at == std::string::npos ? text : text.substr(at + 8);
}

class DelayTracerTest : public RoutedDesignTest {
protected:
  void SetUp() override {
    RoutedDesignTest::SetUp();
    readFixtureDelays();
    clearReports();
  }
  const char* scratchName() const override { return "dlytrace"; }
  DelayTracer& tracer() { return DelayTracer::instance(); }
  int trace(const char* from, const char* to) {
    return tracer().trace(&design, String(from), String(to));
  }
  std::vector<std::string> delayLines() {
    std::vector<std::string> out;
    for (const std::string& t : reportTexts(kMsgText)) out.push_back(reportLine(t));
    return out;
  }
};

TEST_F(DelayTracerTest, ResultsByPointText) {
  struct Case {
    const char* from;
    const char* to;
    int result;
    int message;   // 0: no report
  } cases[] = {
      {"CL", "S", kTraceDone, kMsgText},              // a clear's buffer through U1 to S's sinks
      {"net CL", "net S", kTraceDone, kMsgText},      // the same with the net word
      {"A", "T", kTraceNoPath, kMsgNoPath},           // U1's register output stops the X inputs
      {"A", "U", kTraceNoPath, kMsgNoPath},           // U's driver has no pin the delay reaches
      {"nosuch", "S", kTraceNoStart, kMsgStartNetNotFound},
      {"CL", "nosuch", kTraceNoEnd, kMsgEndNetNotFound},
      {"T12", "S", kTraceNoPath, kMsgNoPath},         // a pad by side and position, unwired
      {"T99999", "S", kTraceNoStart, kMsgStartNetNotFound},   // past the die's side
      {"X12", "S", kTraceNoStart, kMsgStartNetNotFound},      // no side letter
      {"PFU 20 22", "U", kTraceDone, 0},              // U3's output is the end: zero delays
      {"A", "PFU 20 22 X1", kTraceDone, kMsgText},    // to an input named by its pin
      {"PFU 20 20 CLR", "S", kTraceDone, kMsgText},   // from an input through the cell
      {"PFU 20 22 nosuch", "U", kTraceNoStart, kMsgStartNetNotFound},
      {"PFU 20 22", "PFU 99999 1", kTraceNoEnd, kMsgEndNetNotFound},
      {"net PFU 20 22", "U", kTraceNoStart, kMsgStartNetNotFound},
  };
  for (const Case& c : cases) {
    clearReports();
    EXPECT_EQ(trace(c.from, c.to), c.result) << c.from << " -> " << c.to;
    if (c.message == 0) {
      EXPECT_TRUE(reports().empty()) << c.from;
      continue;
    }
    ASSERT_FALSE(reports().empty()) << c.from;
    for (const test::Report& r : reports()) {
      EXPECT_EQ(r.id, c.message) << c.from << ": " << r.text;
      EXPECT_EQ(r.severity, int(Severity::Info));
    }
  }
  // The line of each pair above zero, "--" first: "%4s %4s %s %6.2f".
  clearReports();
  ASSERT_EQ(trace("CL", "S"), kTraceDone);
  std::vector<std::string> lines = delayLines();
  ASSERT_FALSE(lines.empty());
  const std::regex form(R"(  CL    S (--|-\+|\+-|\+\+) [ 0-9]{3,}[0-9]\.[0-9]{2})");
  std::vector<std::string> order = {"--", "-+", "+-", "++"};
  std::size_t last = 0;
  for (const std::string& line : lines) {
    EXPECT_TRUE(std::regex_match(line, form)) << line;
    std::size_t k = std::find(order.begin(), order.end(), line.substr(10, 2)) - order.begin();
    EXPECT_GE(k, last) << line;
    last = k;
    EXPECT_GT(std::stof(line.substr(13)), 0.0f) << line;
  }
}

TEST_F(DelayTracerTest, AttachingNeedsAPlacedLayoutAndWiresItOnce) {
  EXPECT_EQ(tracer().trace(nullptr, String("A"), String("U")), kTraceNoDesign);
  EXPECT_TRUE(sawReport(kMsgNoDesignLoaded));

  ASSERT_TRUE(tracer().attach(layout_));
  // Every input buffer's I/O block takes its pad as driver; each output buffer's pad its I/O
  // block; an unmapped site stays as it was.
  auto* ia = static_cast<PhIob*>(layout_->placedObjectOf(top_->findIob(String("IA"))));
  PhInput* fromPad = ia->inputAt(PhIob::DFROMPAD);
  ASSERT_TRUE(fromPad->isDriven());
  EXPECT_TRUE(fromPad->driver()->owner()->constCoord()->isPad());
  int uses = fromPad->driver()->useCount();
  auto* ot = static_cast<PhIob*>(layout_->placedObjectOf(top_->findIob(String("OT"))));
  PhObject* otPad = layout_->topTile()->siteAt(PadCoord(ot->side(), ot->position()));
  ASSERT_NE(otPad, nullptr);
  EXPECT_EQ(otPad->inputAt(0)->driver(), ot->outputAt(PhIob::DTOPAD));
  // A query adds nothing to the design: the pads stay without logical pads.
  SObject* padObject = nullptr;
  EXPECT_FALSE(otPad->mappedObject(padObject));
  EXPECT_EQ(layout_->padIterator().first(), nullptr);
  int iobs = 0;
  TypedListIterator<SIob> each = layout_->iobIterator();
  for (SIob* iob = each.first(); iob != nullptr; iob = each.next()) ++iobs;
  EXPECT_EQ(iobs, 5);   // none made for the clock line's pin

  ASSERT_TRUE(tracer().attach(layout_));   // the same layout: nothing more
  EXPECT_EQ(fromPad->driver()->useCount(), uses);
  EXPECT_EQ(layout_->unplacedCount(), 0);

  tracer().detach();
  EXPECT_FALSE(fromPad->isDriven());
  EXPECT_EQ(otPad->inputAt(0)->driver(), nullptr);
  EXPECT_EQ(tracer().layout(), nullptr);

  // Not complete: an unplaced unit.
  layout_->unplaceObject(unit("U5"), false);
  clearReports();
  EXPECT_EQ(trace("CL", "S"), kTraceNotLaidOut);
  EXPECT_TRUE(sawReport(kMsgBlockNotLaidOut));
}

TEST_F(DelayTracerTest, ADeletedLayoutIsForgotten) {
  {
    Design other;
    LayoutBlock* block = test::addBlock(other, "OTHER");
    ASSERT_TRUE(tracer().attach(block->defaultLayout()));   // empty: complete
    EXPECT_NE(tracer().layout(), nullptr);
  }
  EXPECT_EQ(tracer().layout(), nullptr);
  // The next trace attaches afresh (a kept pointer would be used after its deletion).
  EXPECT_EQ(trace("CL", "S"), kTraceDone);
  EXPECT_EQ(tracer().layout(), layout_);
}

TEST_F(DelayTracerTest, StoredDelaysLiveOnlyDuringATrace) {
  ASSERT_TRUE(tracer().attach(layout_));
  PhOutput* start = site("U3")->outputAt(0);
  tracer().registerOutput(start);
  tracer().registerOutput(start);   // once only
  tracer().propagate({});
  ASSERT_FALSE(tracer().registeredOutputs().empty());
  EXPECT_EQ(tracer().registeredOutputs().front(), start);
  // The start's own delay stays zero on the pairs "++" and "--".
  ASSERT_NE(start->storedDelay(), nullptr);
  EXPECT_EQ(start->storedDelay()->validMask(), 0b1001u);
  EXPECT_EQ(start->storedDelay()->get(0), 0.0f);
  float result[4];
  EXPECT_TRUE(tracer().readResult({start}, {}, result));
  std::vector<PhOutput*> touched = tracer().registeredOutputs();
  tracer().release();
  for (PhOutput* o : touched) EXPECT_EQ(o->storedDelay(), nullptr);
}

TEST_F(DelayTracerTest, InputsLeadingToOutputs) {
  PhFu* fu = site("U1");   // its register drives the output
  ASSERT_TRUE(fu->registerOnOutput());
  EXPECT_FALSE(inputLeadsToOutput(fu->inputAt(PhFu::X1), 0));
  EXPECT_TRUE(inputLeadsToOutput(fu->inputAt(PhFu::CLK), 0));
  EXPECT_TRUE(inputLeadsToOutput(fu->inputAt(PhFu::CLR), 0));
  PhFu* logic = site("U3");
  ASSERT_FALSE(logic->registerOnOutput());
  EXPECT_TRUE(inputLeadsToOutput(logic->inputAt(PhFu::X2), 0));
  EXPECT_FALSE(inputLeadsToOutput(logic->inputAt(PhFu::CLK), 0));

  auto* iob = static_cast<PhIob*>(layout_->placedObjectOf(top_->findIob(String("IA"))));
  struct Case {
    int input, output;
    bool leads;
  } cases[] = {
      {PhIob::DTOPADA, PhIob::DTOPAD, true},   {PhIob::ENTOPADA, PhIob::DTOPAD, true},
      {PhIob::DTOPADA, PhIob::DATA, false},    {PhIob::DFORPADB, PhIob::GSIG, true},
      {PhIob::DFROMPAD, PhIob::DATA, true},    {PhIob::DFROMPAD, PhIob::DELDATA, true},
      {PhIob::DFROMPAD, PhIob::GSIG, true},    {PhIob::DFROMPAD, PhIob::DTOPAD, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(inputLeadsToOutput(iob->inputAt(c.input), c.output), c.leads)
        << c.input << " -> " << c.output;
}

TEST_F(DelayTracerTest, FitReportsEveryWord) {
  tracer().fit(String("  one two\tthree  "));
  std::vector<std::string> words = reportTexts(kMsgNoParamsMatched);
  ASSERT_EQ(words.size(), 3u);
  EXPECT_EQ(reportLine(words[2]), "No params matched three");
  clearReports();
  tracer().fit(String(std::string(130, 'w').c_str()));   // 127 characters, then 3
  ASSERT_EQ(reportTexts(kMsgNoParamsMatched).size(), 2u);
  EXPECT_EQ(reportLine(reportTexts(kMsgNoParamsMatched)[1]), "No params matched www");
}

TEST_F(DelayTracerTest, BrowseDelaysListsEachConnectionsOwnDelay) {
  tracer().browseDelays(nullptr);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].id, kMsgNoDesignLoaded);
  EXPECT_EQ(reports()[0].severity, int(Severity::Error));

  clearReports();
  tracer().browseDelays(&design);
  std::vector<std::string> lines;
  for (const std::string& t : reportTexts(kMsgText)) lines.push_back(t.substr(t.find("TOP: ") + 5));
  std::vector<RouteSink*> sinks;
  LayoutSinkIterator it(layout_);
  for (RouteSink* s = it.first(); s != nullptr; s = it.next()) sinks.push_back(s);
  ASSERT_EQ(lines.size(), sinks.size());
  int timed = 0;
  for (std::size_t k = 0; k < sinks.size(); ++k) {
    // Each line holds the connection's own delay, from a zero start.
    RiseFallPair own;
    ASSERT_NE(routeSink(layout_, kModeTime, sinks[k], own), kRouteFailed);
    std::string expected;
    for (float v : {own.rise, own.fall})
      expected += v > 0.0f ? String::format(" %6.3f ns   ", double(v)).str() : std::string(13, ' ');
    expected += sinks[k]->net()->name().str();
    EXPECT_EQ(lines[k], expected);
    if (own.rise > 0.0f) ++timed;
  }
  EXPECT_GT(timed, 1);
}

// ---- the session's commands -----------------------------------------------------------------

TEST_F(DelayTracerTest, SessionCommandsJournalThemselves) {
  // The fixture's session has no design open.
  EXPECT_FALSE(session_.tracerTrace(nullptr, String("net A"), String("B \"x\"")));
  EXPECT_TRUE(session_.tracerFit(layout_, String("a b c")));
  EXPECT_TRUE(session_.tracerBrowseDelays(layout_));
  std::string commands;
  std::istringstream journal(journalText());
  for (std::string line; std::getline(journal, line);)
    if (line.rfind("//", 0) != 0) commands += line + "\n";
  EXPECT_EQ(commands,
            "trace(\"net A\",\"B \\\"x\\\"\");\n"
            "fit(\"a b c\");\n"
            "browseDelays(layout(\"TOP\",\"DEFAULT\"));\n");
  EXPECT_EQ(reportTexts(kMsgNoDesignLoaded).size(), 2u);   // trace and browseDelays
  EXPECT_EQ(reportTexts(kMsgNoParamsMatched).size(), 3u);
}

// ---- a combinational loop --------------------------------------------------------------------

// A register feeding two cells that drive each other.
class LoopTest : public DelayFileTest {
protected:
  void SetUp() override {
    DelayFileTest::SetUp();
    test::addPrimitives(*top_,
                        "(PRIM REG R1 (D S) (CLK CK) (Q S))"
                        "(PRIM AND L1 (I0 P) (I1 S) (O Q) (ETYPE AND2))"
                        "(PRIM AND L2 (I0 Q) (I1 S) (O P) (ETYPE AND2))");
    records("(GLOBLOCK GC GLOBAL_CLK (OUT CK))"
            "(FUNUNIT U1 (OUT S) (X2 S) (CLK CK) (CONFIG A) (REGONOUT 1) (PRIMREF R1))"
            "(FUNUNIT U2 (OUT Q) (X1 P) (X2 S) (CONFIG AandB) (PRIMREF L1))"
            "(FUNUNIT U3 (OUT P) (X1 Q) (X2 S) (CONFIG AandB) (PRIMREF L2))");
    layout_->recountUnplaced();
    place("U1", 20, 20);
    place("U2", 22, 20);
    place("U3", 22, 22);
    layout_->placeGlobalBlocks();
    ASSERT_EQ(layout_->unplacedCount(), 0);
    routeAll();
    readGoldenDelays();
    clearReports();
  }
  const char* scratchName() const override { return "dlyloop"; }
};

TEST_F(LoopTest, TheTracerReportsTheLoopOncePerTrace) {
  for (int run = 0; run < 2; ++run) {
    testing::internal::CaptureStdout();
    int result = DelayTracer::instance().trace(&design, String("S"), String("Q"));
    std::string out = testing::internal::GetCapturedStdout();
    // Both cells' outputs wait on each other: listed, and no delay reaches Q's sink.
    EXPECT_EQ(result, kTraceNoPath);
    std::size_t first = out.find("Combinational loop:");
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_EQ(out.find("Combinational loop:", first + 1), std::string::npos) << out;
    EXPECT_NE(out.find(site("U2")->outputAt(0)->describe().c_str()), std::string::npos) << out;
    EXPECT_NE(out.find(site("U3")->outputAt(0)->describe().c_str()), std::string::npos) << out;
  }
  // Before the loop the delays are computed: the register's own net is reached.
  testing::internal::CaptureStdout();
  EXPECT_EQ(DelayTracer::instance().trace(&design, String("PFU 20 20 CLK"), String("S")),
            kTraceDone);
  testing::internal::GetCapturedStdout();
}

TEST_F(LoopTest, TheAnalysisWarnsAtTheConnectionThatClosesTheLoop) {
  EXPECT_EQ(analyseTiming(layout_), kTimingComplete);
  std::vector<std::string> warnings = reportTexts(kMsgTimingLoop);
  ASSERT_FALSE(warnings.empty());
  for (const std::string& w : warnings)
    EXPECT_NE(w.find("Timing loop found at "), std::string::npos) << w;
}

}  // namespace
}  // namespace tw
