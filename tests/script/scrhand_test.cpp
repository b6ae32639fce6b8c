// The built-in handlers through scripts: refusals, look-ups, the forms of place, unplace,
// route and select with the lines they journal, the settings and preferences, and one
// script that reaches every command.

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "config/confset.h"
#include "design/block.h"
#include "design/netobj.h"
#include "design/phlay.h"
#include "design/siob.h"
#include "design/spad.h"
#include "design/sprim.h"
#include "device/hightile.h"
#include "device/phiob.h"
#include "device/phpad.h"
#include "designtest.h"
#include "foundation/profile.h"
#include "router/layapr.h"
#include "router/laysinks.h"
#include "script/scrbltin.h"
#include "session/journal.h"

namespace tw::test {
namespace {

// Sends script text through the built-in commands and compares what comes back on three channels:
// the printed result, the messages and the lines added to the journal. The journal only grows
// during a test, so seen_ remembers how much of it was already read. Call skipLines() after any
// setup that journals, or the next newLines() will include the setup's lines as well.
class HandlerTest : public DesignScriptTest {
protected:
  // The journal lines written since the last call (comment lines left out).
  std::vector<std::string> newLines() {
    std::string all = journalText();
    // The position comes from the previous call, so the journal must not have become shorter
    // since: substr throws when its start lies beyond the end.
    std::string fresh = all.substr(seen_);
    seen_ = all.size();
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < fresh.size()) {
      std::size_t end = fresh.find('\n', at);
      // On a last line without a line end, end is npos and the length becomes huge. substr cuts it
      // to what is left, and the step at the bottom of the loop then ends the scan.
      std::string line = fresh.substr(at, end - at);
      // Searching backwards from position 0 can match only at the very start, so this drops
      // comment lines but keeps a command that has // further on in one of its strings. Blank
      // lines are kept too.
      if (line.rfind("//", 0) != 0) lines.push_back(line);
      at = end == std::string::npos ? fresh.size() : end + 1;
    }
    return lines;
  }
  void skipLines() { newLines(); }

  std::size_t seen_ = 0;
};

// No design is opened here, so commands that need one must name that as the reason, while open,
// chdir, trace, fit and crunch are refused for their arguments alone.
TEST_F(HandlerTest, RefusalsWithoutADesignOrWithArgumentsThatDoNotFit) {
  struct Case {
    const char* call;
    const char* message;
  };
  const Case cases[] = {
      {"save();", "Error in save, no design is loaded"},
      {"blocklist();", "Error in blocklist, no design is loaded"},
      {"netlist(1);", "Error in netlist, no design is loaded"},
      {"layout(\"B\");", "Error in layout, no design is loaded"},
      {"place();", "Error in place, no design is loaded"},
      {"route();", "Error in route, no design is loaded"},
      {"placeOverlap();", "Error in placeOverlap, no design is loaded"},
      {"open(3);", "Error in parameter list for open"},
      {"chdir(\".\", \".\");", "Error in parameter list for chdir"},
      {"chdir(1);", "Error in parameter list for chdir"},
      {"trace(\"a\");", "Error in parameter list for trace"},
      {"fit();", "Error in parameter list for fit"},
      {"crunch(\"path\");", "Error in parameter list for crunch"},
  };
  for (const Case& c : cases) {
    clearOutput();
    // The count runs on from call to call, so each case compares with the value just before it: a
    // refusal must add exactly one.
    const int faults = scriptFaultCount();
    EXPECT_EQ(script(c.call), "(undef)") << c.call;
    EXPECT_EQ(messages(), std::string(c.message) + "\n") << c.call;
    EXPECT_EQ(scriptFaultCount(), faults + 1) << c.call;   // the refusal is counted
  }
  // blocklist journals itself first; chdir refused journals nothing.
  EXPECT_EQ(newLines(), (std::vector<std::string>{"blocklist();"}));
  // With a second argument crunch gets past the refusal seen in the table and answers 0 instead of
  // an undefined value.
  EXPECT_EQ(script("crunch(\"path\", 3);"), "0");
  EXPECT_EQ(script("files(\"edn\", undefinedName);"), "(undef)");
  EXPECT_EQ(script("showbits(1);"), "(undef)");
}

// A block may be given as block("TOP") or as the plain name "TOP" to instance, net and layout.
// netlist is stricter: it takes the reference and refuses the name, as the end of the test shows.
TEST_F(HandlerTest, LookUpsTakeTheBlockByReferenceOrByName) {
  ASSERT_TRUE(openTwoLevel());
  // A list prints with a blank after each element, the last one included, which is why the
  // expected texts here and below end in a blank.
  EXPECT_EQ(script("blocklist();"), "block(\"SUB\") block(\"TOP\") ");
  struct Case {
    const char* call;
    const char* result;
  };
  // The rows run in order in one design. The first SPARE row makes the layout and the second finds
  // it by block name, so moving them changes what each one tests.
  const Case cases[] = {
      {"block(\"TOP\");", "block(\"TOP\")"},
      {"instance(block(\"TOP\"), \"U2\");", "instance(\"TOP\",\"U2\")"},
      {"instance(\"TOP\", \"U1\");", "instance(\"TOP\",\"U1\")"},   // as the journal writes it
      {"instance(\"TOP\", \"U9\");", "(undef)"},
      {"net(block(\"TOP\"), \"K\");", "net(\"TOP\",\"K\")"},
      {"net(\"SUB\", \"Y\");", "net(\"SUB\",\"Y\")"},
      {"instlist(layout(\"TOP\"));", "instance(\"TOP\",\"U1\") instance(\"TOP\",\"U2\") "},
      {"layout(block(\"SUB\"), \"SPARE\");", "layout(\"SUB\",\"SPARE\")"},
      {"layout(\"SUB\", \"SPARE\");", "layout(\"SUB\",\"SPARE\")"},
  };
  for (const Case& c : cases) EXPECT_EQ(script(c.call), c.result) << c.call;
  auto* sub = static_cast<LayoutBlock*>(design()->findBlock(String("SUB")));
  EXPECT_NE(sub->findLayout(String("SPARE")), nullptr);   // created by the first look-up
  // In the block's own order.
  std::string nets;
  TypedListIterator<Net> it = sub->netIterator();
  // The expected text is built from the block's own iterator in the list's print form, so the
  // check covers the order of the nets as well as their names.
  for (Net* net = it.first(); net; net = it.next()) nets += "net(\"SUB\",\"" + net->name().str() + "\") ";
  EXPECT_EQ(script("netlist(block(\"SUB\"));"), nets);

  // Drops whatever the look-ups above have written, so that the comparison below sees the three
  // refusals only.
  clearOutput();
  EXPECT_EQ(script("block(\"NOSUCH\");"), "(undef)");
  EXPECT_EQ(script("primitive(\"NOSUCH\", \"X\");"), "(undef)");
  EXPECT_EQ(script("netlist(\"TOP\");"), "(undef)");
  EXPECT_EQ(messages(),
            "Error in parameter list for block\n"
            "Error in parameter list for primitive\n"
            "Error in parameter list for netlist\n");
}

// apr answers 0 when its run places a layout and leaves it unrouted: with Route After Place
// off the run that places everything answers 0; the next finds it all placed, has nothing
// to do and answers 1. With Route After Place on it routes and answers 1.
TEST_F(HandlerTest, AprAnswersZeroForALayoutItPlacesAndLeavesUnrouted) {
  // Route After Place is written to the settings: to a copy of the test's own.
  const char* shared = std::getenv("TARNWELL_INI");
  // The path is turned into a string on the next line, which a null pointer would break, so the
  // test has to stop here when the variable is not set.
  ASSERT_NE(shared, nullptr);
  ScopedSettings settings(dir_ + "/tarnwell.ini", fileText(shared));
  ASSERT_TRUE(openTwoLevel());
  session_.setRouteAfterPlace(false);
  // The variable l outlives this call: the later apr(l) lines are separate script texts that still
  // refer to the same layout.
  EXPECT_EQ(script("l = layout(\"TOP\"); apr(l);"), "0");
  Layout* top = static_cast<LayoutBlock*>(design()->topBlock())->defaultLayout();
  EXPECT_TRUE(isLayoutComplete(top));
  EXPECT_FALSE(isLayoutRouted(top));
  // Everything is placed by now and routing is still off, so this run has nothing to do. The
  // answer 1 therefore does not mean that the layout is routed.
  EXPECT_EQ(script("apr(l);"), "1");
  session_.setRouteAfterPlace(true);
  EXPECT_EQ(script("apr(l);"), "1");
  EXPECT_TRUE(isLayoutRouted(top));
}

TEST_F(HandlerTest, PlaceTakesTheFirstObjectOfACall) {
  ASSERT_TRUE(openTwoLevel());
  // Opening the design may have written to the journal; from here on only the lines of the calls
  // under test count.
  skipLines();
  script("l = layout(\"TOP\"); i = instance(\"TOP\", \"U1\"); j = instance(\"TOP\", \"U2\");");
  // Two objects with their positions are passed, but the single journal line below shows that only
  // i at 2,5 is acted on; j, 7, 8 is ignored without a message.
  script("place(l, i, 2, 5, j, 7, 8);");
  EXPECT_EQ(newLines(), (std::vector<std::string>{
                            "place(layout(\"TOP\",\"DEFAULT\"),instance(\"TOP\",\"U1\"),2,5);"}));
  clearOutput();
  EXPECT_EQ(script("place(l, i, 2);"), "(undef)");
  EXPECT_EQ(script("unplace(l);"), "(undef)");
  EXPECT_EQ(script("isPlaced();"), "(undef)");
  EXPECT_EQ(messages(),
            "Error in parameter list for place\n"
            "Error in parameter list for unplace\n"
            "Error in parameter list for isPlaced\n");
  // A refused call must leave no line behind, since a journal can be run again as a script.
  EXPECT_TRUE(newLines().empty());
  // The arguments are given in reverse, object first. The command sorts them by type, and the
  // journal line puts the layout first again.
  script("unplace(j, l);");
  EXPECT_EQ(newLines(), (std::vector<std::string>{
                            "unplace(layout(\"TOP\",\"DEFAULT\"),instance(\"TOP\",\"U2\"));"}));
}

TEST_F(HandlerTest, RouteTriesEveryStringAndSelectEveryObject) {
  ASSERT_TRUE(openTwoLevel());
  skipLines();
  clearOutput();
  // Neither string is a route. Both are still tried and journaled, one line each, yet the call as
  // a whole gives one message and the answer 0.
  EXPECT_EQ(script("route(layout(\"TOP\"), \"no such route\", \"nor this\");"), "0");
  EXPECT_EQ(newLines(),
            (std::vector<std::string>{
                "route(layout(\"TOP\",\"DEFAULT\"),\"no such route\");",
                "route(layout(\"TOP\",\"DEFAULT\"),\"nor this\");"}));
  EXPECT_EQ(messages(), "Error in parameter list for route\n");

  // One call with two objects becomes two journal lines, each a complete select of its own that
  // names the layout again.
  script("select(layout(\"TOP\"), net(\"TOP\", \"K\"), instance(\"TOP\", \"U2\"));");
  EXPECT_EQ(newLines(),
            (std::vector<std::string>{
                "select(layout(\"TOP\",\"DEFAULT\"),net(\"TOP\",\"K\"));",
                "select(layout(\"TOP\",\"DEFAULT\"),instance(\"TOP\",\"U2\"));"}));
  // The generate form takes BBOX, RLOC and ROUTE only.
  clearOutput();
  EXPECT_EQ(script("createConstraint(layout(\"TOP\"), \"loc\");"), "(undef)");
  EXPECT_EQ(messages(), "Error in parameter list for createConstraint\n");
  // The corners come in the wrong order on purpose: 4,1,0,3 is journaled as 0,1,4,3, with the
  // smaller of the first and third numbers in front. The lower-case keyword is written in
  // capitals.
  script("createConstraint(layout(\"TOP\"), \"bbox\", 4, 1, 0, 3);");
  script("createConstraint(layout(\"TOP\"), \"loc\", instance(\"TOP\", \"U1\"), 2, 3);");
  // The side is a bare word of the script language, not a string, and goes to the journal without
  // quotes so that it reads back the same way.
  script("createConstraint(layout(\"TOP\"), \"loc\", right, 4);");
  EXPECT_EQ(newLines(),
            (std::vector<std::string>{
                "createConstraint(layout(\"TOP\",\"DEFAULT\"),\"BBOX\",0,1,4,3);",
                "createConstraint(layout(\"TOP\",\"DEFAULT\"),\"LOC\",instance(\"TOP\",\"U1\"),2,3);",
                "createConstraint(layout(\"TOP\",\"DEFAULT\"),\"LOC\",right,4);"}));
}

TEST_F(HandlerTest, ANetOrASinkPinSelectsConnections) {
  ASSERT_TRUE(openExample("counter8"));
  std::string top = design()->topBlock()->name().str();
  Layout* layout = static_cast<LayoutBlock*>(design()->topBlock())->defaultLayout();
  setVar("L", ScriptValue::makeLayout(String(top), layout->name()));
  // The search below needs a connection with a physical sink, so the layout is placed before it
  // starts.
  ASSERT_EQ(script("place(L);"), "1");
  // A net's connections from the top of the layout, journaled as the net.
  // The first connection that has a sink pin on the device.
  RouteSink* first = nullptr;
  LayoutSinkIterator sinks(layout);
  // The loop ends at the first hit, because its condition also tests first; without that test the
  // last match would win.
  for (RouteSink* s = sinks.first(); s != nullptr && first == nullptr; s = sinks.next())
    if (s->physicalSink() != nullptr) first = s;
  ASSERT_NE(first, nullptr);
  // The net is taken from the connection that was found, so selecting the whole net must include
  // that connection. This lets one sink stand for the result of both forms.
  const std::string net = first->net()->name().str();
  setVar("N", ScriptValue::makeNet(String(top), String(net)));
  skipLines();
  EXPECT_EQ(script("select(L, N);"), "1");
  EXPECT_TRUE(layout->isSinkSelected(first));
  EXPECT_EQ(newLines(), (std::vector<std::string>{"select(layout(\"" + top + "\",\"" +
                                                  layout->name().str() + "\"),net(\"" + top +
                                                  "\",\"" + net + "\"));"}));
  EXPECT_EQ(script("deselect(L, N);"), "1");
  EXPECT_FALSE(layout->isSinkSelected(first));
  // Passes over the line that deselect journaled, so that the next comparison holds the pin's
  // select alone.
  skipLines();
  // One connection by its sink pin: the session journals it so.
  String pin;
  ASSERT_TRUE(sinkPinDesignator(first, pin));
  setVar("S", ScriptValue(pin.c_str()));
  EXPECT_EQ(script("select(L, S);"), "1");
  EXPECT_TRUE(layout->isSinkSelected(first));
  EXPECT_EQ(newLines(), (std::vector<std::string>{"select(layout(\"" + top + "\",\"" +
                                                  layout->name().str() + "\"),\"" + pin.str() +
                                                  "\");"}));
  // An unknown pin answers 0 and leaves no journal line, unlike route, which journals even a
  // string it cannot use.
  EXPECT_EQ(script("select(L, \"nosuchpin\");"), "0");
  EXPECT_TRUE(newLines().empty());
}

TEST_F(HandlerTest, AMovedIobTakesItsPadAlongAndATraceAddsNothing) {
  ASSERT_TRUE(openExample("counter8"));
  ASSERT_EQ(script("l = layout(block(\"COUNTER8\"), \"\"); place(l);"), "1");
  ASSERT_EQ(script("route(l);"), "1");
  Layout* layout = static_cast<LayoutBlock*>(design()->topBlock())->defaultLayout();
  SIob* iob = design()->topBlock()->findIob(String("_106_"));
  ASSERT_NE(iob, nullptr);
  // The pad has no link to follow from the IOB here; the two are matched by the net they share.
  // The result is null when no pad is on that net, so callers check it first.
  auto padOf = [&]() -> SPad* {
    TypedListIterator<SPad> pads = layout->padIterator();
    for (SPad* pad = pads.first(); pad != nullptr; pad = pads.next())
      if (pad->net() == iob->padNet()) return pad;
    return nullptr;
  };
  SPad* pad = padOf();
  ASSERT_NE(pad, nullptr);
  int padsBefore = 0;
  TypedListIterator<SPad> each = layout->padIterator();
  for (SPad* p = each.first(); p != nullptr; p = each.next()) ++padsBefore;

  script("io = primitive(block(\"COUNTER8\"), \"_106_\"); unplace(l, io);");
  // Only the IOB was named in the unplace call, so a pad that is now unplaced shows that the two
  // move together.
  EXPECT_FALSE(layout->isPlaced(pad));
  EXPECT_EQ(script("place(l, io, right, 7);"), "1");
  auto* site = static_cast<PhIob*>(layout->placedObjectOf(iob));
  ASSERT_NE(site, nullptr);
  ASSERT_TRUE(layout->isPlaced(pad));
  // The pad has to sit on the site with the same side and position as the IOB's new one. Being
  // placed somewhere is not enough, as it could have stayed at its old site.
  EXPECT_EQ(layout->placedObjectOf(pad),
            layout->topTile()->siteAt(PadCoord(site->side(), site->position())));
  script("trace(\"a\", \"b\");");
  int padsAfter = 0;
  // The iterator ran to its end in the first count, so a new one is taken for the second.
  each = layout->padIterator();
  for (SPad* p = each.first(); p != nullptr; p = each.next()) ++padsAfter;
  EXPECT_EQ(padsAfter, padsBefore);

  // What was saved opens again.
  ASSERT_TRUE(session_.save(false, nullptr));
  ASSERT_TRUE(session_.closeDesign());
  // Clears what the earlier steps reported, so the loop at the end judges the reopening alone.
  // Warnings are let through; a report of severity Error or above fails the test.
  clearReports();
  EXPECT_TRUE(session_.openFile(String(dir_ + "/counter8.des")));
  for (const Report& r : reports()) EXPECT_LT(r.severity, int(Severity::Error)) << r.text;
}

TEST_F(HandlerTest, SettingsAnswerTheirValueAfterAnyChange) {
  struct Case {
    const char* call;
    const char* result;
  };
  // Settings carry over from row to row, so the order matters. A width of 12 is not accepted and
  // 16 stays; 32.9 is cut to 32. For enableSYM only the low byte counts: 256 leaves 0 and answers
  // 0, 257 leaves 1.
  const Case cases[] = {
      {"busWidth();", "8"},       {"busWidth(16);", "16"},    {"busWidth();", "16"},
      {"busWidth(12);", "16"},    {"busWidth(32.9);", "32"},  {"serialSpeed(2);", "2"},
      {"serialSpeed(7);", "2"},   {"busWidth();", "32"},      {"useTTL(2);", "1"},
      {"useTTL(0);", "0"},        {"enableSYM(256);", "0"},   {"enableSYM(257);", "1"},
      {"enableGCLK(5);", "1"},    {"enableGCLK(0);", "0"},    {"enableGCLK();", "0"},
      {"enableRAL(1);", "1"},     {"enableZero(1);", "1"},    {"wildCards(3);", "1"},
      {"wildCards(\"x\");", "1"},
  };
  for (const Case& c : cases) EXPECT_EQ(script(c.call), c.result) << c.call;
  // The last width accepted in the table is 32, and the code kept for it is 8, not the width
  // itself.
  EXPECT_EQ(busWidthCode(), 8);
  EXPECT_TRUE(ralEnabled());
  // Values that are not taken, such as busWidth(12) or serialSpeed(7), are passed over without a
  // message; a caller learns of it only from the answer.
  EXPECT_TRUE(messages().empty());
}

TEST_F(HandlerTest, PreferencesReadAndWriteTheSettingsFile) {
  ScopedSettings settings(dir_ + "/prefs.ini", "[Trial]\nCount=42\nName=kept\n");
  skipLines();
  struct Case {
    const char* call;
    const char* result;
  };
  // The type of the third argument decides how an entry is read: with 10 the answer is a number,
  // with "none" it is quoted text. The same argument is the answer when the entry is absent. Each
  // set row is followed by a get that must see the new value.
  const Case cases[] = {
      {"getPreference(\"Trial\", \"Count\", 10);", "42"},
      {"getPreference(\"Trial\", \"Absent\", 10);", "10"},
      {"getPreference(\"Trial\", \"Name\", \"none\");", "\"kept\""},
      {"getPreference(\"Trial\", \"Absent\", \"none\");", "\"none\""},
      {"setPreference(\"Trial\", \"Name\", \"new text\");", "1"},
      {"getPreference(\"Trial\", \"Name\", \"none\");", "\"new text\""},
      {"setPreference(\"Trial\", \"Count\", 7);", "1"},
      {"getPreference(\"Trial\", \"Count\", 10);", "7"},
      {"setPreference(\"Trial\", \"Count\");", "(undef)"},
      {"getPreference(\"Trial\");", "(undef)"},
  };
  for (const Case& c : cases) EXPECT_EQ(script(c.call), c.result) << c.call;
  // Reads the entry without going through a script. The fallback is 0, so a 7 can only have come
  // from the settings.
  EXPECT_EQ(profileInt("Trial", "Count", 0), 7);
  std::vector<std::string> lines = newLines();
  // Ten calls were made and the last two were refused, which leaves eight lines. Index 4 below is
  // thus the fifth call, the first setPreference.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "getPreference(\"Trial\",\"Count\",10);");
  EXPECT_EQ(lines[4], "setPreference(\"Trial\",\"Name\",\"new text\");");
}

TEST_F(HandlerTest, PrintWritesItsListAsAJournalComment) {
  EXPECT_EQ(script("print(1, \"a\");"), "1 \"a\" ");
  // The journal text is searched directly because newLines() would drop this line as a comment.
  EXPECT_NE(journalText().find("// 1 \"a\" \n"), std::string::npos) << journalText();
  EXPECT_EQ(script("print();"), "");
  // Without a journal it writes nothing, and its value is the same: a script's outcome does
  // not depend on the journal.
  const std::string journaled = journalText();
  closeJournal();
  EXPECT_EQ(script("print(2, \"b\");"), "2 \"b\" ");
  EXPECT_EQ(journalText(), journaled);
}

// Every command of the table, with valid arguments, on an opened example.
TEST_F(HandlerTest, EveryCommandIsReachable) {
  ASSERT_TRUE(openExample("counter8"));
  std::string top = design()->topBlock()->name().str();
  Block* block = design()->topBlock();
  // Takes the block's first primitive, whichever it is; the example must have at least one, since
  // the pointer is used without a test.
  std::string prim = block->primitiveIterator().first()->name().str();
  setVar("B", ScriptValue::makeBlock(String(top)));
  setVar("P", ScriptValue::makePrimitive(String(top), String(prim)));
  setVar("T", ScriptValue(top.c_str()));
  setVar("D", ScriptValue((dir_ + "/counter8.des").c_str()));
  struct Case {
    const char* call;
    const char* result;   // null: not checked
  };
  // The rows form one running script. The first sets L, which most others use; placing comes
  // before routing and writing; close must come before open(D), which loads the design again so
  // that quit has one to close. Many rows leave the result unchecked, because what counts is that
  // the name is called.
  const Case cases[] = {
      {"L = layout(B);", nullptr},
      {"help(help);", "1"},
      {"print(L);", nullptr},
      {"files();", "(undef)"},
      {"showbits();", "(undef)"},
      {"placeOverlap(L, \"yes\");", "(undef)"},
      {"crunch(\"x\", 1);", "0"},
      {"blocklist();", nullptr},
      {"primlist(B);", nullptr},
      {"netlist(B);", nullptr},
      {"instlist(B);", ""},
      {"block(T);", nullptr},
      {"primitive(B, \"nosuch\");", "(undef)"},
      {"net(B, \"nosuch\");", "(undef)"},
      {"instance(B, \"nosuch\");", "(undef)"},
      {"simplePlace(L, 1);", "(undef)"},
      {"simplePlace(L);", nullptr},
      {"place(L);", nullptr},
      {"isPlaced(L, P);", nullptr},
      {"select(L, P);", nullptr},
      {"deselect(L, P);", nullptr},
      {"deselectall(L);", nullptr},
      {"unplace(L, P);", nullptr},
      {"place(L, P, left, 3);", nullptr},
      {"route(L);", nullptr},
      {"checknets(L);", nullptr},
      {"unroute(L);", nullptr},
      {"cleanRouting(L);", nullptr},
      {"apr(L);", nullptr},
      {"constraint(L);", nullptr},
      {"createConstraint(L, \"rloc\", \"bbox\");", nullptr},
      {"writebits(L, \"c.bit\");", nullptr},
      {"dtb(L);", nullptr},
      {"writeSDF(L, \"c.sdf\");", nullptr},
      {"writeTA(L, \"c.ta\");", nullptr},
      {"trace(\"a\", \"b\");", nullptr},
      {"fit(\"a\");", nullptr},
      {"browseDelays(L);", nullptr},
      {"busWidth(16);", "16"},
      {"serialSpeed(1);", "1"},
      {"useTTL(1);", "1"},
      {"enableGCLK(1);", "1"},
      {"enableSYM(1);", "1"},
      {"enableRAL(0);", "0"},
      {"enableZero(0);", "0"},
      {"wildCards(0);", "0"},
      {"getPreference(\"Trial\", \"Absent\", 3);", "3"},
      {"setPreference(\"Trial\", \"Absent\", 3);", nullptr},
      {"openEditor(L);", nullptr},
      {"closeEditor(L);", nullptr},
      {"undo();", nullptr},
      {"redo();", nullptr},
      {"chdir(\".\");", "1"},
      {"save();", nullptr},
      {"close();", nullptr},
      {"open(D);", nullptr},
  };
  std::set<std::string> called;
  for (const Case& c : cases) {
    std::string result = script(c.call);
    if (c.result) {
      EXPECT_EQ(result, c.result) << c.call;
    }
    std::string text = c.call;
    std::size_t paren = text.find('(');
    std::size_t eq = text.find(" = ");
    // Skips an assignment in front of the call. In "L = layout(B);" the " = " is at 1, so the name
    // starts at 4 and runs to the parenthesis at 10, giving "layout". Without an assignment it
    // starts at 0.
    std::size_t from = eq == std::string::npos ? 0 : eq + 3;
    called.insert(text.substr(from, paren - from));
  }
  // quit closes the design and ends the program (the tests' end handler throws).
  EXPECT_THROW(script("quit();"), ProgramEnded);
  called.insert("quit");
  EXPECT_EQ(design(), nullptr);
  // A command added to the built-in table without a row above fails here under its own name.
  for (const BuiltinCommand& c : builtinCommands()) EXPECT_TRUE(called.count(c.name)) << c.name;
  // The set holds each name once, so repeated rows such as place and print do not count twice. A
  // new command needs this number raised as well as a row.
  EXPECT_EQ(called.size(), 55u);
}

}  // namespace
}  // namespace tw::test
