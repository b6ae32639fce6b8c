// Cross-probing against recording partners: the keystrokes to the capture tool, the
// automation calls to the schematic editor, their failures, and this platform's own forms.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/winprobe.h"
#include "design/sprim.h"
#include "foundation/msgids.h"
#include "layouttest.h"
#include "recauto.h"

namespace tw::ui {
namespace {

// The schematic editor's side: the class is known, an instance runs or can be made; a put
// answers 0, a get of dispatch id 2 `visible`, the dispatch ids of `results` their handle,
// any other call a new handle.
class RecordingAutomation : public test::RecordingAutomation {
public:
  // Handles count up from 10, so the first object handed out is 10, the next 11. The tests rely on
  // this to tell connections apart.
  RecordingAutomation() : test::RecordingAutomation(10) {}
  // The call is recorded before the answer is given, so a refused lookup shows up in `calls` as
  // well. The made-up id "{VD}" lets the tests follow it into the later calls.
  bool classIdOf(const String& progId, String& classId) override {
    calls.push_back(std::string("classid ") + progId.c_str());
    classId = String("{VD}");
    return knowsClass;
  }
  // 0 means that no instance runs. Otherwise a new handle is used up, which moves on the number of
  // the next one.
  int activeObject(const String& classId) override {
    calls.push_back(std::string("active ") + classId.c_str());
    return running ? newHandle() : 0;
  }

  // Fixed handles by dispatch id, so a test can recognise an object in the recorded calls. An
  // entry of 0 stands for an object that could not be had.
  std::map<int, int> results;
  bool knowsClass = true;
  bool running = false;
  bool visible = true;

protected:
  // The order matters: a put answers 0 even if `results` lists its id, and a get of id 2 answers
  // for visibility before the map is looked at. Ids not in the map use up a new handle with each
  // call.
  int answer(int dispatchId, CallKind kind) override {
    if (kind == CallKind::PropertyPut) return 0;
    if (dispatchId == 2 && kind == CallKind::PropertyGet) return visible ? 1 : 0;
    if (const auto it = results.find(dispatchId); it != results.end()) return it->second;
    return newHandle();
  }
};

// Records the characters sent ('\r' for the carriage return, each with its flags) and the
// posts; refuses the n-th character.
class RecordingKeys : public KeystrokeTarget {
public:
  // 77 is the made-up window the other methods expect to get back; 0 means that the window was not
  // found.
  Window findWindow(const String& windowClass) override {
    classes.push_back(windowClass.str());
    return open ? 77 : 0;
  }
  // The character is added before the refusal is decided, so a refused one appears in `text` too.
  // The count runs from 1 over all that this object has received: 3 refuses the "a" of "sname". A
  // flag is kept as one digit, which holds for 0 to 9.
  long sendCharacter(Window window, int character, long flags) override {
    EXPECT_EQ(window, 77);
    text += static_cast<char>(character);
    flagsOf += static_cast<char>('0' + flags);
    return static_cast<int>(text.size()) == refuseAt ? 1 : 0;
  }
  // Kept as window:message:wParam:lParam, so one string comparison covers the whole post.
  void postMessage(Window window, int message, long wParam, long lParam) override {
    posts.push_back(std::to_string(window) + ":" + std::to_string(message) + ":" +
                    std::to_string(wParam) + ":" + std::to_string(lParam));
  }

  bool open = true;
  // 0 refuses nothing, because the count is already 1 at the first character.
  int refuseAt = 0;
  std::vector<std::string> classes;
  std::string text;
  std::string flagsOf;
  std::vector<std::string> posts;
};

// Supplies one recording partner of each kind. Tests that run several cases make their own inside
// the loop, so that records and handle numbers start afresh.
class CrossProbeTest : public test::LayoutTest {
protected:
  // A probe given to the session is a local of the test body and is gone by now. The session must
  // drop its pointer before the base class takes the rest down.
  void TearDown() override {
    session_.setProbe(nullptr);
    LayoutTest::TearDown();
  }
  // A connection made to a running editor; the calls of making it forgotten.
  void connectRunning(CrossProbe& probe) {
    // Has to be set before connect(), which otherwise would go on to create an instance. Clearing
    // the calls afterwards lets a test compare just its own.
    automation.running = true;
    probe.setKind(kProbeSchematic);
    probe.connect();
    ASSERT_NE(probe.connection(), 0);
    automation.calls.clear();
    clearReports();
  }

  RecordingAutomation automation;
  RecordingKeys keys;
};

// Characters are filtered before the name is tested for emptiness, so a name of one carriage
// return is sent as "0", just like an empty name.
TEST_F(CrossProbeTest, TheCaptureToolTypesEachNameAsASnameCommand) {
  struct Case {
    const char* name;
    std::string typed;
  };
  // A character below the blank would be a key of the other program: it is left out.
  const Case cases[] = {{"", "sname 0\r"},
                        {"U1", "sname U1\r"},
                        {"A\nB\tC", "sname ABC\r"},
                        {"\r", "sname 0\r"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Hides the fixture's member, so each case starts with empty records.
    RecordingKeys keys;
    CrossProbe probe(&automation, &keys);
    probe.setKind(kProbeCapture);
    probe.probeText(String(c.name));
    EXPECT_EQ(keys.classes, std::vector<std::string>{"PROcapture450"});
    EXPECT_EQ(keys.text, c.typed);
    // Each character goes with flag 1 except the closing carriage return with 0. "sname U1\r" has
    // nine characters, hence eight ones and a zero.
    EXPECT_EQ(keys.flagsOf, std::string(c.typed.size() - 1, '1') + "0");
    // One message is posted to the same window once the whole command has been taken.
    EXPECT_EQ(keys.posts, std::vector<std::string>{"77:132:0:0"});
    EXPECT_EQ(probe.kind(), kProbeCapture);
  }
  EXPECT_TRUE(reports().empty());
  EXPECT_TRUE(automation.calls.empty());
}

TEST_F(CrossProbeTest, AMissingCaptureToolIsSilentARefusingOneStopsProbing) {
  CrossProbe probe(&automation, &keys);
  probe.setKind(kProbeCapture);
  // A window that is not found leaves the target chosen, so probing works as soon as the other
  // program is open.
  keys.open = false;
  probe.probeText(String("U1"));
  EXPECT_TRUE(keys.text.empty());
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(probe.kind(), kProbeCapture);

  keys.open = true;
  // Refuses the third character, inside the word "sname".
  keys.refuseAt = 3;
  probe.probeText(String("U1"));
  // Every character of the name is still offered; no carriage return, no post.
  EXPECT_EQ(keys.text, "sname U1");
  EXPECT_TRUE(keys.posts.empty());
  EXPECT_EQ(reportTexts(kMsgCrossProbingFailed),
            std::vector<std::string>{"System: U1: Cross probing has failed.  Please check that "
                                     "the other application is running."});
  EXPECT_EQ(reports().front().severity, static_cast<int>(Severity::Info));
  // Unlike a missing window, a refusal switches probing off, and the next name sends nothing until
  // a target is chosen again.
  EXPECT_EQ(probe.kind(), kProbeNone);
  probe.probeText(String("U2"));
  EXPECT_EQ(keys.text, "sname U1");

  // A refused carriage return fails the same way.
  RecordingKeys late;
  // "sname X\r" has eight characters, so the eighth is the carriage return itself. It is recorded
  // but refused, and the closing post is left out.
  late.refuseAt = 8;
  CrossProbe second(&automation, &late);
  second.setKind(kProbeCapture);
  second.probeText(String("X"));
  EXPECT_EQ(late.text, "sname X\r");
  EXPECT_TRUE(late.posts.empty());
  EXPECT_EQ(second.kind(), kProbeNone);
}

TEST_F(CrossProbeTest, AUnitOfThreePrimitivesSendsThreeNames) {
  CrossProbe probe(&automation, &keys);
  probe.setKind(kProbeCapture);
  // The session keeps a pointer to this local probe, which TearDown() takes back.
  session_.setProbe(&probe);
  LayoutBlock* block = addBlock("B");
  SFu* unit = block->createAutoNamedFunctionUnit();
  std::string expected;
  // The expected text grows in the order the members are added, so the names must be sent in that
  // order.
  for (int type : {ElementType::AND, ElementType::XOR, ElementType::REG}) {
    Primitive* p = block->createAutoNamedPrimitive(type);
    unit->addMember(p);
    expected += "sname " + p->name().str() + "\r";
  }
  session_.probeSchematic(3, unit);
  EXPECT_EQ(keys.text, expected);
  // Each name is a whole command with its own carriage return and post, not one command for the
  // unit.
  EXPECT_EQ(keys.posts.size(), 3u);
}

TEST_F(CrossProbeTest, ConnectingRunsTheStepsInOrder) {
  struct Case {
    const char* what;
    bool knowsClass, running, canCreate, visible;
    // The number of the automation call that throws, counted from 1; 0 throws nowhere. The failing
    // call is still recorded: with 3, the list ends with the third call.
    int throwAt;
    bool dispatchError;
    std::vector<std::string> calls;
    std::string report;   // the 49433 argument; "" when connected
  };
  // A recorded call reads handle:dispatch id:kind(arguments), where kind 2 is a put, 1 a get and 0
  // a method. The leading handle is added in the table.
  const std::string put = ":2:2(b1)", get = ":2:1()";
  // A connection looks up the class, tries a running instance, creates one if there is none, makes
  // it visible and reads that back. A new instance alone gets the extra call 19 with the two
  // settings, before it is made visible. Each failing case stops at a different step.
  const Case cases[] = {
      {"no class", false, false, true, true, 0, false,
       {"classid ViewDraw.Application"}, "ViewDraw"},
      {"running", true, true, true, true, 0, false,
       {"classid ViewDraw.Application", "active {VD}", "10" + put, "10" + get}, ""},
      {"started", true, false, true, true, 0, false,
       {"classid ViewDraw.Application", "active {VD}", "create {VD}",
        "10:19:0('C:\\wd','C:\\lic.dat')", "10" + put, "10" + get},
       ""},
      {"not started", true, false, false, true, 0, false,
       {"classid ViewDraw.Application", "active {VD}", "create {VD}"},
       "ViewDraw (cannot attach)"},
      {"not visible", true, true, true, false, 0, false,
       {"classid ViewDraw.Application", "active {VD}", "10" + put, "10" + get},
       "ViewDraw (cannot make visible)"},
      {"ole exception", true, true, true, true, 3, false,
       {"classid ViewDraw.Application", "active {VD}", "10" + put},
       "ViewDraw (General Exception)"},
      {"dispatch exception", true, false, true, true, 4, true,
       {"classid ViewDraw.Application", "active {VD}", "create {VD}",
        "10:19:0('C:\\wd','C:\\lic.dat')"},
       "ViewDraw (Dispatch Exception)"},
  };
  // The two values of this section turn up as the arguments of call 19 when an instance is
  // started.
  test::ScopedSettings settings(test::scratchDirectory("probe") + "/tarnwell.ini",
                                "[Viewlogic]\nWDIR=C:\\wd\nLicense=C:\\lic.dat\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh recorder per case makes the connection's handle 10 each time. It is declared before
    // the probe that points to it, and so outlives it.
    RecordingAutomation automation;
    automation.knowsClass = c.knowsClass;
    automation.running = c.running;
    automation.canCreate = c.canCreate;
    automation.visible = c.visible;
    automation.throwAt = c.throwAt;
    // Chooses the kind of exception thrown, which the report must tell apart as dispatch or
    // general.
    automation.dispatchError = c.dispatchError;
    clearReports();
    CrossProbe probe(&automation, &keys);
    probe.setKind(kProbeSchematic);
    probe.connect();
    EXPECT_EQ(automation.calls, c.calls);
    if (c.report.empty()) {
      EXPECT_EQ(probe.kind(), kProbeSchematic);
      // A connected probe holds the instance itself, the first handle given out, whether it was
      // found or created.
      EXPECT_EQ(probe.connection(), 10);
      EXPECT_EQ(reportTexts(kMsgText),
                std::vector<std::string>{std::string("OLE: Workview Office: ") +
                                         (c.running ? "Found active Viewdraw"
                                                    : "Connected to new Viewdraw instance")});
      EXPECT_FALSE(sawReport(kMsgOleConnectionFailed));
    } else {
      EXPECT_EQ(probe.kind(), kProbeNone);
      EXPECT_EQ(probe.connection(), 0);
      EXPECT_EQ(reportTexts(kMsgOleConnectionFailed),
                std::vector<std::string>{"OLE: Workview Office: There was a problem making the "
                                         "OLE connection to " + c.report + "."});
      // A failure lets go of what it had attached.
      if (c.knowsClass && (c.running || c.canCreate)) {
        // Without a known class, or with no instance found or created, nothing was attached, so
        // there is nothing to release.
        EXPECT_EQ(automation.released, std::vector<int>{10});
      }
    }
  }
}

TEST_F(CrossProbeTest, TheSchematicEditorIsCalledByDispatchIdAndLetsGoOfItsObjects) {
  CrossProbe probe(&automation, &keys);
  // The connection is handle 10, the first number in the calls below.
  connectRunning(probe);
  Layout* layout = addBlock("CNT4")->defaultLayout();
  automation.results[8] = 20;   // the view
  automation.results[1] = 30;   // the sheet document (and the clearing call's answer)
  automation.results[7] = 31;   // the opened sheet (and the view's zoom to design)
  // The view is asked for anew with each name or zoom and never kept. A name is call 17 on it, an
  // empty name call 1 with an empty text, zoom 0 is call 5 and zoom 1 call 7. A layout goes
  // through the sheet document instead and opens "sch\CNT4.1", made from the block's name.
  probe.probeText(String("U1"));
  probe.probeText(String());
  probe.probeZoom(0);
  probe.probeZoom(1);
  probe.probeLayout(layout);
  EXPECT_EQ(automation.calls,
            (std::vector<std::string>{"10:8:1()", "20:17:0('U1',b1)", "10:8:1()", "20:1:0('')",
                                      "10:8:1()", "20:5:0()", "10:8:1()", "20:7:0()",
                                      "10:1:1()", "30:7:0('sch\\CNT4.1')"}));
  // The view is let go once per name or zoom. The opened sheet 31 goes before the document 30 it
  // came from. Handle 10 is absent, because the connection stays open.
  EXPECT_EQ(automation.released, (std::vector<int>{20, 20, 20, 20, 31, 30}));
  EXPECT_TRUE(keys.text.empty());

  // Without a view object nothing more is called.
  automation.calls.clear();
  // A missing view is no failure: each probe stops after the one request, nothing is reported and
  // the target stays chosen.
  automation.results[8] = 0;
  probe.probeText(String("U1"));
  probe.probeZoom(0);
  EXPECT_EQ(automation.calls, (std::vector<std::string>{"10:8:1()", "10:8:1()"}));
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(probe.kind(), kProbeSchematic);
}

TEST_F(CrossProbeTest, AFailedCallLetsGoOfTheConnectionAndStopsProbing) {
  Layout* layout = addBlock("CNT4")->defaultLayout();
  struct Case {
    const char* what;
    bool dispatchError;
    std::function<void(CrossProbe&)> call;
    std::string text;
  };
  // A report names what was being probed: the name itself, the layout's description or "Zoom
  // command".
  const std::string layoutContext = layout->describe().str();
  const Case cases[] = {
      {"name", false, [](CrossProbe& p) { p.probeText(String("U1")); },
       "OLE: U1: There was a problem making the OLE connection to ViewDraw (Exception)."},
      {"name dispatch", true, [](CrossProbe& p) { p.probeText(String("U1")); },
       "OLE: U1: There was a problem making the OLE connection to Viewdraw (Dispatch "
       "Exception)."},
      {"layout", false, [layout](CrossProbe& p) { p.probeLayout(layout); },
       "OLE: " + layoutContext +
           ": There was a problem making the OLE connection to ViewDraw (Exception)."},
      {"zoom dispatch", true, [](CrossProbe& p) { p.probeZoom(1); },
       "OLE: Zoom command: There was a problem making the OLE connection to ViewDraw "
       "(Dispatch Exception)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingAutomation automation;
    CrossProbe probe(&automation, &keys);
    automation.running = true;
    probe.setKind(kProbeSchematic);
    probe.connect();
    clearReports();
    // Connecting to a running editor takes four calls, so this gives 6. Call 5 fetches the view or
    // the sheet document, and call 6, made on that object, throws while the probe holds it.
    automation.throwAt = static_cast<int>(automation.calls.size()) + 2;
    automation.dispatchError = c.dispatchError;
    c.call(probe);
    EXPECT_EQ(reportTexts(kMsgOleConnectionFailed), std::vector<std::string>{c.text});
    EXPECT_EQ(probe.kind(), kProbeNone);
    EXPECT_EQ(probe.connection(), 0);
    // The object handed out and the connection both went.
    EXPECT_EQ(automation.released.size(), 2u);
    // The connection goes last, after the object that was obtained through it.
    EXPECT_EQ(automation.released.back(), 10);
    const std::size_t calls = automation.calls.size();
    // With probing off, the same request must not reach the automation at all, so the count of
    // calls stays as it was.
    c.call(probe);
    EXPECT_EQ(automation.calls.size(), calls);
  }
}

TEST_F(CrossProbeTest, ChoosingAnotherTargetLetsGoOfTheConnection) {
  // Both other choices must free the editor: no target at all, and the capture tool.
  for (int kind : {kProbeNone, kProbeCapture}) {
    RecordingAutomation automation;
    CrossProbe probe(&automation, &keys);
    automation.running = true;
    probe.setKind(kProbeSchematic);
    probe.connect();
    ASSERT_EQ(probe.connection(), 10);
    probe.setKind(kind);
    probe.connect();
    EXPECT_EQ(probe.connection(), 0);
    // One release, though both setKind() and connect() ran: the connection must not be let go
    // twice.
    EXPECT_EQ(automation.released, std::vector<int>{10});
    EXPECT_EQ(probe.kind(), kind);
    // A connection made anew lets go of the previous one.
    probe.setKind(kProbeSchematic);
    probe.connect();
    probe.connect();
    // With an editor running, a connection uses up one handle. The two connects took 11 and 12,
    // and the second gave 11 back.
    EXPECT_EQ(automation.released, (std::vector<int>{10, 11}));
    EXPECT_EQ(probe.connection(), 12);
  }
}

TEST_F(CrossProbeTest, ThisPlatformHasNeitherPartner) {
  // Built without partners, the probe uses the platform's own forms. Connecting fails with the
  // plain "ViewDraw" text, the same as when the class is not known.
  CrossProbe probe;
  probe.setKind(kProbeSchematic);
  probe.connect();
  EXPECT_EQ(probe.kind(), kProbeNone);
  EXPECT_EQ(reportTexts(kMsgOleConnectionFailed),
            std::vector<std::string>{"OLE: Workview Office: There was a problem making the OLE "
                                     "connection to ViewDraw."});
  EXPECT_EQ(reports().back().severity, static_cast<int>(Severity::Error));

  // Connecting to the capture tool reports a missing window and switches probing off, whereas
  // sending a name to a missing window is silent. The report is information here, but an error for
  // the schematic editor.
  probe.setKind(kProbeCapture);
  probe.connect();
  EXPECT_EQ(probe.kind(), kProbeNone);
  EXPECT_EQ(reportTexts(kMsgCrossProbingFailed),
            std::vector<std::string>{"System: PROcapture450: Cross probing has failed.  Please "
                                     "check that the other application is running."});
  EXPECT_EQ(reports().back().severity, static_cast<int>(Severity::Info));
  // With no target chosen nothing is said.
  clearReports();
  // The failed connection above left no target chosen, so both calls return without a report.
  probe.connect();
  probe.probeText(String("U1"));
  EXPECT_TRUE(reports().empty());
}

}  // namespace
}  // namespace tw::ui
