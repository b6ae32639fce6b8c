/*
 * Checks the path of a report from reportMessage to the display callback and the journal, and the
 * fatal path, which ends in a ProgramEnded exception. The message tests work on the one
 * messenger() object, changing its callbacks, level and logging flag, and read the outcome through
 * reports() and journalText(). Further tests cover file reference codes, the bounded session log
 * and the retry loop around system storage.
 */
#include "foundation/util.h"

#include "session/journal.h"
#include "testsupport.h"

namespace tw {
namespace {

using test::ProgramEnded;

class MessageTest : public test::EngineTest {};

TEST_F(MessageTest, WarningReachesDisplayAndJournal) {
  reportMessage(Severity::Warning, MessageModule::Reader, String("Block top"), 49251, "FOO");
  ASSERT_EQ(reports().size(), 1u);
  // The text is the module name, the context, then the table's text for the id with the argument
  // filled in. The journal puts "// " and the severity name before it.
  EXPECT_EQ(reports()[0].text, "Reader: Block top: Unrecognized input FOO");
  EXPECT_EQ(reports()[0].severity, 2);
  EXPECT_EQ(journalText(), "// WARNING: Reader: Block top: Unrecognized input FOO\n");
}

TEST_F(MessageTest, WithTheDefaultCallbacksAReportIsJournaledOnce) {
  // This drops the fixture's callbacks, so the defaults are what is tested here. The fatal report
  // must reach the journal before the exception leaves.
  resetMessenger();
  reportMessage(Severity::Warning, MessageModule::Reader, String("Block top"), 49251, "FOO");
  EXPECT_EQ(journalText(), "// WARNING: Reader: Block top: Unrecognized input FOO\n");
  EXPECT_THROW(reportMessage(Severity::Fatal, MessageModule::System, String(), 49250, "x"),
               ProgramEnded);
  EXPECT_EQ(journalText(), "// WARNING: Reader: Block top: Unrecognized input FOO\n"
                           "// FATAL: System: : Internal Error: x\n");
}

TEST_F(MessageTest, InfoIsJournaledWithoutSeverity) {
  reportMessage(Severity::Info, MessageModule::Map, String("x"), 49469, "hello");
  EXPECT_EQ(journalText(), "// Map: x: hello\n");
}

TEST_F(MessageTest, OutsideTextIsNeverAFormat) {
  // A "%" in the context or an argument stays text.
  reportMessage(Severity::Error, MessageModule::Reader, String("Block 100%s%n"), 49251, "%d%s");
  ASSERT_EQ(reports().size(), 1u);
  // Only the table's text acts as a format, so the conversions in the context and the argument
  // come out unchanged.
  EXPECT_EQ(reports()[0].text, "Reader: Block 100%s%n: Unrecognized input %d%s");
}

TEST_F(MessageTest, MissingIdAndLongTexts) {
  EXPECT_EQ(lookupMessageText(12), "MString 12 not in table");
  std::string big(5000, 'z');
  reportMessage(Severity::Info, MessageModule::Reader, String(), 49469, big);
  ASSERT_EQ(reports().size(), 1u);
  // The bound applies to the whole text, with module and context included.
  EXPECT_EQ(reports()[0].text.size(), 1023u);   // a shown text is bounded
}

TEST_F(MessageTest, TypedArgumentsFollowTheirConversions) {
  EXPECT_EQ(formatMessage("%s has %d pins, %5.2f ns", "FU", 3, 1.5),
            "FU has 3 pins,  1.50 ns");
  // %c takes a character code, so 65 prints as A.
  EXPECT_EQ(formatMessage("%x-%c-%05d", 255, 65, 42), "ff-A-00042");
  EXPECT_EQ(formatMessage("%d%% of %s", 50), "50% of ");   // a missing text is empty
  EXPECT_EQ(formatMessage("%-4s|", "ab"), "ab  |");
}

TEST_F(MessageTest, FatalErrorShowsReferenceAndEnds) {
  try {
    fatalError("source11/foundation/ab", 12);
    FAIL();
  } catch (const ProgramEnded& e) {
    EXPECT_EQ(e.code, 1);
  }
  ASSERT_EQ(reports().size(), 1u);
  // fatalError reports with severity 3, journaled as ERROR, whereas Severity::Fatal is journaled
  // as FATAL.
  EXPECT_EQ(reports()[0].severity, 3);
  EXPECT_EQ(reports()[0].text,
            "System: : Tarnwell has detected a serious problem and will now exit. Please contact "
            "technical support quoting reference 777.12. Click Help for more information. "
            "Thank you for your patience.");
  EXPECT_EQ(journalText().rfind("// ERROR: System: : Tarnwell has detected", 0), 0u);
}

TEST_F(MessageTest, SilencedReportsShowNothingButFatalStillEnds) {
  // Level 0 keeps reports from both the display and the journal, but it does not stop a fatal one
  // from ending the program.
  messenger().popUpLevel = 0;
  reportMessage(Severity::Error, MessageModule::Reader, String(), 49251, "X");
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(journalText(), "");
  EXPECT_THROW(reportMessage(Severity::Fatal, MessageModule::System, String(), 49469, "x"),
               ProgramEnded);
  EXPECT_TRUE(reports().empty());
  // fatalError raises the level so that its report is shown, then restores it.
  EXPECT_THROW(fatalError("a", 1), ProgramEnded);
  EXPECT_EQ(reports().size(), 1u);
  EXPECT_EQ(messenger().popUpLevel, 0);
}

TEST_F(MessageTest, ReportWithoutJournalStopsJournalingForGood) {
  closeJournal();
  reportMessage(Severity::Info, MessageModule::Reader, String(), 49469, "a");
  // One report without a journal turns logging off, and attaching a stream later does not turn it
  // on again.
  EXPECT_EQ(messenger().logging, 0);
  std::ostringstream later;
  attachJournal(&later);
  reportMessage(Severity::Info, MessageModule::Reader, String(), 49469, "b");
  EXPECT_EQ(later.str(), "");
  // The journal was given the address of a local stream, so it must let go before that stream is
  // destroyed.
  closeJournal();
}

TEST_F(MessageTest, QuestionsAndAbortDefaults) {
  // With no question callback set, the answer is 0.
  EXPECT_EQ(askUser(49469, "anything"), 0);
  int asked = -1;
  messenger().question = [&](const String& text, int id) {
    asked = id;
    EXPECT_EQ(text, "Save?");
    return 2;
  };
  EXPECT_EQ(askUser(49469, "Save?"), 2);
  EXPECT_EQ(asked, 49469);
  EXPECT_EQ(checkAbort(), 0);
  Messenger& m = messenger();
  m.requestAbort();
  EXPECT_FALSE(m.abortRequested());   // only while an interruptible operation runs
  m.setAbortEnabled(true);
  EXPECT_FALSE(m.abortRequested());   // enabling clears a pending request
  m.requestAbort();
  EXPECT_TRUE(m.abortRequested());
}

TEST_F(MessageTest, NamesOutOfRangeAreFatal) {
  EXPECT_STREQ(severityName(4), "FATAL");
  EXPECT_STREQ(moduleName(23), "Package File");
  try {
    severityName(5);
    FAIL();
  } catch (const ProgramEnded& e) {
    // 46658 is the reference code of "util", as the file reference test below confirms.
    EXPECT_NE(e.text.find("reference 46658.126."), std::string::npos) << e.text;
  }
  EXPECT_THROW(moduleName(24), ProgramEnded);
}

TEST(FileReferenceCodeTest, OnlyTheLastPathComponentCounts) {
  EXPECT_EQ(fileReferenceCode("a"), 97);
  // The expected codes fit a running value multiplied by 7 before each character is added: 97 * 7
  // + 98 = 777.
  EXPECT_EQ(fileReferenceCode("ab"), 777);
  EXPECT_EQ(fileReferenceCode("src/x\\ab"), 777);
  EXPECT_EQ(fileReferenceCode("C:\\dir\\ab"), 777);
  EXPECT_EQ(fileReferenceCode("util"), 46658);
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

TEST(SessionLogTest, LinesInLogFormAndOlderHalfDropped) {
  EXPECT_EQ(sessionLogLine(2, String("Reader: : x"), 49251), "WARNING: 49251: Reader: : x");
  SessionLog log;
  std::string text(100, 'a');
  // Each line takes 115 to 117 characters, 46690 for all 400, which is enough to make the log drop
  // its older lines.
  for (int i = 0; i < 400; ++i) log.append(1, String(std::to_string(i) + text), 49469);
  EXPECT_LT(log.text().size(), SessionLog::kLimit);
  // The lower bound shows that a good part of the log survives the drop.
  EXPECT_GT(log.text().size(), SessionLog::kLimit / 3);
  std::string last = "INFO: 49469: 399" + text + "\n";
  EXPECT_EQ(log.text().substr(log.text().size() - last.size()), last);
  // Only the first line has 0 directly after the id and before the letters, so this shows that it
  // is gone.
  EXPECT_EQ(log.text().find("INFO: 49469: 0a"), std::string::npos);
  EXPECT_EQ(log.text().rfind("INFO", 0), 0u);   // starts at a whole line
}


// The pools' own storage goes through the out-of-memory handler as operator new's does: the
// handler is called and the storage asked for again; with no handler, bad_alloc.
TEST_F(MessageTest, StorageTakenFromTheSystemCallsTheOutOfMemoryHandler) {
  // The handler is a plain function pointer, so its lambda can capture nothing and needs a static
  // counter. The reset below keeps a repeated run correct.
  static int handlerCalls;
  handlerCalls = 0;
  std::new_handler earlier = std::set_new_handler([] { ++handlerCalls; });
  static char storage;
  int tries = 0;
  // Two attempts give null and the third succeeds, so the handler runs twice.
  char* taken = takeSystemStorage([&]() -> char* { return ++tries < 3 ? nullptr : &storage; });
  EXPECT_EQ(taken, &storage);
  EXPECT_EQ(handlerCalls, 2);
  // The handler must go first: it only counts, so a source that always gives null would be retried
  // forever.
  std::set_new_handler(nullptr);
  EXPECT_THROW(takeSystemStorage([]() -> char* { return nullptr; }), std::bad_alloc);
  std::set_new_handler(earlier);
}

}  // namespace
}  // namespace tw
