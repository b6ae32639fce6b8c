// The Bitweave dialogs' logic: the buttons kept consistent, the settings applied, the output
// file asked for in its directory, the advanced values and the ADH conversion.

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "config/cfgroute.h"
#include "config/confset.h"
#include "core/bwdialogs.h"
#include "foundation/msgids.h"
#include "outtest.h"

namespace tw {
namespace {

using namespace ui;
namespace fs = std::filesystem;

class FakeButtons : public BitweaveButtons {
public:
  void setChecked(int id, bool on) override { checked[id] = on; }
  bool isChecked(int id) const override {
    auto it = checked.find(id);
    return it != checked.end() && it->second;
  }
  void setEnabled(int id, bool on) override { enabled[id] = on; }
  bool isEnabled(int id) const {
    auto it = enabled.find(id);
    return it == enabled.end() || it->second;
  }
  std::map<int, bool> checked;
  std::map<int, bool> enabled;
};

constexpr int kSpeeds[] = {kBwGclk2, kBwGclk4, kBwGclk8, kBwGclk16};
constexpr int kEnds[] = {kBwRemain, kBwWaitState, kBwParallel};

TEST(DigitEdit, KeepsDigitsMovesTheSelectionAndClampsToTheBound) {
  struct Case {
    const char* text;
    long from, to;
    int bound;
    const char* out;
    long outFrom, outTo;
    bool changed;
  };
  const Case cases[] = {
      {"12", 2, 2, -1, "12", 2, 2, false},
      {"12a", 3, 3, -1, "12", 2, 2, true},     // a letter typed at the end vanishes
      {"1x2", 2, 2, -1, "12", 1, 1, true},     // the caret stays between the same digits
      {"a1b2", 1, 4, -1, "12", 0, 2, true},
      {"", 0, 0, -1, "", 0, 0, false},
      {"250", 3, 3, 100, "100", 3, 3, true},   // over the bound: the bound, caret after it
      {"100", 1, 1, 100, "100", 1, 1, false},
      {"99999999999999999999", 2, 2, 100, "100", 3, 3, true},
  };
  for (const Case& c : cases) {
    const DigitEdit edit = filterDigits(c.text, c.from, c.to, c.bound);
    EXPECT_EQ(edit.text, c.out) << c.text;
    EXPECT_EQ(edit.from, c.outFrom) << c.text;
    EXPECT_EQ(edit.to, c.outTo) << c.text;
    EXPECT_EQ(edit.changed, c.changed) << c.text;
  }
}

TEST(DigitEdit, ValuesSaturateInsteadOfWrapping) {
  EXPECT_EQ(saturatingValue("", 100), 0);
  EXPECT_EQ(saturatingValue("42", 100), 42);
  EXPECT_EQ(saturatingValue("250", 100), 100);
  EXPECT_EQ(saturatingValue("2147483647", INT_MAX), INT_MAX);
  EXPECT_EQ(saturatingValue("99999999999999999999", INT_MAX), INT_MAX);
  EXPECT_EQ(saturatingValue("4294967297", INT_MAX), INT_MAX);   // atoi would give 1
}

class BitweaveTest : public test::OutputDialogTest {};

TEST_F(BitweaveTest, RawBitsRunsAtGclk2AndTheOtherFormatsShowTheSpeedChosen) {
  setConfigSerialSpeed(1);
  setOutputFormat(0);
  BitweaveOptionsController controller(nullptr);
  FakeButtons buttons;
  controller.attach(&buttons);
  controller.load();
  EXPECT_TRUE(buttons.isChecked(kBwGclk8));
  EXPECT_TRUE(buttons.isChecked(kBwMcs));
  EXPECT_TRUE(buttons.isChecked(kBwTtl));
  EXPECT_TRUE(buttons.isChecked(kBwBus8));
  EXPECT_TRUE(buttons.isChecked(kBwRemain));

  controller.click(kBwRbt);
  for (int id : kSpeeds) {
    EXPECT_FALSE(buttons.isEnabled(id)) << id;
    EXPECT_EQ(buttons.isChecked(id), id == kBwGclk2) << id;
  }
  EXPECT_EQ(controller.serialSpeed(), 1);
  controller.click(kBwMcs);
  for (int id : kSpeeds) {
    EXPECT_TRUE(buttons.isEnabled(id)) << id;
    EXPECT_EQ(buttons.isChecked(id), id == kBwGclk8) << id;
  }
  // Every other group keeps exactly one button checked.
  controller.click(kBwBus32);
  controller.click(kBwCmos);
  controller.click(kBwParallel);
  EXPECT_FALSE(buttons.isChecked(kBwBus8));
  EXPECT_TRUE(buttons.isChecked(kBwBus32));
  EXPECT_FALSE(buttons.isChecked(kBwTtl));
  EXPECT_TRUE(buttons.isChecked(kBwCmos));
  EXPECT_EQ(controller.endState(), 2);
  EXPECT_TRUE(buttons.isChecked(kBwParallel));
  EXPECT_FALSE(buttons.isChecked(kBwRemain));
}

TEST_F(BitweaveTest, RalFollowsTheSymbolTableAndSelectionOnlyGreysTheEndState) {
  Layout* layout = openCounter(false);
  setRalEnabled(true);
  setEndState(1);
  setSelectionOnly(true);
  BitweaveOptionsController controller(layout);
  FakeButtons buttons;
  controller.attach(&buttons);
  controller.load();
  for (int id : kEnds) {
    EXPECT_FALSE(buttons.isEnabled(id)) << id;
    EXPECT_FALSE(buttons.isChecked(id)) << id;
  }
  EXPECT_TRUE(buttons.isEnabled(kBwRal));
  buttons.setChecked(kBwSymbols, false);
  controller.click(kBwSymbols);
  EXPECT_FALSE(buttons.isEnabled(kBwRal));
  EXPECT_TRUE(buttons.isChecked(kBwRal));

  // Applied: no symbol table, the RAL option as it was although its box is cleared, the
  // end state as loaded; Cancel in the file chooser writes nothing.
  buttons.setChecked(kBwRal, false);
  setEndState(0);
  test::ScriptedSaveChooser files;
  EXPECT_FALSE(controller.apply(files));
  EXPECT_FALSE(symEnabled());
  EXPECT_TRUE(ralEnabled());
  EXPECT_EQ(endState(), 1);
  EXPECT_EQ(files.requests.size(), 1u);
  EXPECT_FALSE(fs::exists(dir_ + "/counter8.adh"));
}

TEST_F(BitweaveTest, ApplyStoresTheOptionsOffersTheBlockFileAndKeepsTheDirectory) {
  Layout* layout = openCounter(true);
  ASSERT_NE(layout, nullptr);
  BitweaveOptionsController controller(nullptr);
  FakeButtons buttons;
  controller.attach(&buttons);
  controller.load();
  controller.click(kBwRbt);
  controller.click(kBwBus16);
  controller.click(kBwCmos);
  test::ScriptedSaveChooser files;
  files.answers.push_back(std::nullopt);
  const std::string before = here();
  EXPECT_FALSE(controller.apply(files));
  EXPECT_EQ(here(), before);
  EXPECT_EQ(configSerialSpeed(), 3);
  EXPECT_EQ(busWidthCode(), 4);
  EXPECT_FALSE(bitweaveUseTtl());
  EXPECT_TRUE(rbtSelected());
  ASSERT_EQ(files.requests.size(), 1u);
  EXPECT_EQ(files.requests[0].title, "Save Bitweave File");
  EXPECT_EQ(files.requests[0].initialName, "counter8.rbt");
  EXPECT_EQ(files.requests[0].filter, "Bitweave File (*.rbt)|*.rbt||||");
  EXPECT_EQ(files.requests[0].helpTopic, 159);
  // The chooser opens in the design's directory.
  EXPECT_EQ(fs::path(files.directories[0]), fs::path(dir_));
  String name;
  EXPECT_TRUE(bitweaveOutputName(name));
  EXPECT_EQ(fs::path(name.c_str()), fs::path(dir_) / "counter8.rbt");
  EXPECT_FALSE(fs::exists(dir_ + "/counter8.rbt"));

  // OK on a name of the user's own (capitals kept) writes the files there. (The router
  // leaves one connection of counter8 for the level above: the output takes it as complete.)
  ConfigRouting routing;
  routing.isLayoutRouted = [](Layout*) { return true; };
  setConfigRouting(routing);
  // Its image also keeps an inversion the router left: only without the completeness check
  // is such a configuration written.
  test::ScopedSettings unchecked(dir_ + "/unchecked.ini",
                                 test::fileText(std::getenv("TARNWELL_INI")) +
                                     "\n[Debug]\nPRCheck=0\n");
  BitweaveOptionsController adh(layout);
  adh.attach(&buttons);
  adh.load();
  adh.click(kBwAdh);
  fs::create_directories(dir_ + "/Out");
  files.answers.push_back(dir_ + "/Out/Chip.adh");
  EXPECT_TRUE(adh.apply(files));
  EXPECT_EQ(here(), before);
  EXPECT_TRUE(fs::exists(dir_ + "/Out/Chip.adh"));
  EXPECT_TRUE(fs::exists(dir_ + "/Out/Chip.sym"));
}

TEST_F(BitweaveTest, AMissingDesignDirectoryIsReportedAndNoNameKept) {
  Layout* layout = openCounter(false);
  ASSERT_NE(layout, nullptr);
  session_.design()->setDirectory(String((dir_ + "/gone").c_str()));
  BitweaveOptionsController controller(layout);
  FakeButtons buttons;
  controller.attach(&buttons);
  controller.load();
  test::ScriptedSaveChooser files;
  const std::string before = here();
  EXPECT_FALSE(controller.apply(files));
  EXPECT_TRUE(files.requests.empty());
  EXPECT_EQ(here(), before);
  EXPECT_TRUE(sawReport(kMsgCannotOpenFile));
  String name;
  EXPECT_FALSE(bitweaveOutputName(name));
}

// The output's directory that cannot be entered, made without permissions (which root
// ignores): a name kept from an earlier selection-only run whose directory has become a
// regular file, and a current directory removed beneath the program. Each is reported with
// the name, asks for no file and forgets the explicit name.
TEST_F(BitweaveTest, AnOutputDirectoryThatCannotBeEnteredIsReportedAndTheNameForgotten) {
  Layout* layout = openCounter(false);
  ASSERT_NE(layout, nullptr);
  struct Case {
    const char* name;
    const char* directory;   // where the explicit name is set, then taken away
    bool wasCurrent;         // removed while the current directory, else made a file
  };
  const Case cases[] = {
      {"directory replaced by a file", "became-file", false},
      {"current directory removed", "removed", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string directory = dir_ + "/" + c.directory;
    fs::create_directories(directory);
    ASSERT_TRUE(changeDirectory(String(directory.c_str())));
    setSelectionOnly(true);
    ASSERT_TRUE(session_.assignBitweaveOutputName(String("out.adh")));
    String name;
    ASSERT_TRUE(bitweaveOutputName(name));
    if (!c.wasCurrent) {
      ASSERT_TRUE(changeDirectory(String(dir_.c_str())));
    }
    fs::remove(directory);
    if (!c.wasCurrent) test::writeTextFile(directory, "a file, not a directory\n");
    BitweaveOptionsController controller(layout);
    FakeButtons buttons;
    controller.attach(&buttons);
    controller.load();
    test::ScriptedSaveChooser files;
    clearReports();
    EXPECT_FALSE(controller.apply(files));
    EXPECT_TRUE(files.requests.empty());
    const std::vector<std::string> reports = reportTexts(kMsgCannotOpenFile);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "Bitweave: " + std::string(layout->describe().c_str()) +
                              ": Cannot open file " + name.c_str());
    EXPECT_FALSE(bitweaveOutputName(name));
  }
  setSelectionOnly(false);
  ASSERT_TRUE(changeDirectory(String(dir_.c_str())));
}

TEST_F(BitweaveTest, AdvancedValuesReachTheSettingsAtOnce) {
  setPaddingCycles(7);
  AdvancedBitweaveValues values = loadAdvancedBitweave(0);
  EXPECT_FALSE(values.paddingEnabled);
  EXPECT_EQ(values.padding, "7");   // the stored count, not the 0 MCS output uses
  EXPECT_FALSE(values.onDuringConfig);
  EXPECT_TRUE(values.onAfterConfig);
  EXPECT_TRUE(values.configureFromReset);
  EXPECT_TRUE(loadAdvancedBitweave(2).paddingEnabled);

  values.onDuringConfig = true;
  values.onAfterConfig = false;
  values.configureFromReset = false;
  values.padding = "";
  storeAdvancedBitweave(values);
  EXPECT_FALSE(gclkOffDuringConfig());
  EXPECT_TRUE(gclkOffAfterConfig());
  EXPECT_TRUE(writeZeroData());
  EXPECT_EQ(storedPaddingCycles(), 0);
  values.padding = "99999999999";
  storeAdvancedBitweave(values);
  EXPECT_EQ(storedPaddingCycles(), 100);
}

TEST_F(BitweaveTest, ConvertingAnAdhFileLeavesTheFormatAsItWas) {
  setOutputFormat(2);
  test::writeTextFile(dir_ + "/in.adh", "# control\n0xc000  0x0\n0x0010  0x5\n");
  ASSERT_TRUE(changeDirectory(String(dir_.c_str())));
  convertAdhTo(String((dir_ + "/in.adh").c_str()), true);
  convertAdhTo(String((dir_ + "/in.adh").c_str()), false);
  ASSERT_TRUE(changeDirectory(home_));
  EXPECT_TRUE(fs::exists(dir_ + "/in.mcs"));
  EXPECT_TRUE(fs::exists(dir_ + "/in.rbt"));
  EXPECT_TRUE(adhSelected());
  EXPECT_FALSE(mcsSelected());
  EXPECT_FALSE(rbtSelected());
  EXPECT_EQ(outputFormat(), 2);
}

TEST_F(BitweaveTest, TheCommandAsksForALayoutOtherThanTheTopOne) {
  Layout* top = openCounter(false);
  ASSERT_NE(top, nullptr);
  Layout* other = session_.findLayout(String("second"));
  ASSERT_NE(other, top);
  struct Case {
    int answer;
    bool goesOn;
    Layout* expected;
  };
  for (const Case& c : {Case{0, true, other}, Case{1, true, top}, Case{2, false, nullptr}}) {
    int asked = 0;
    messenger().question = [&](const String&, int id) {
      EXPECT_EQ(id, kMsgBitstreamForBlockOnly);
      ++asked;
      return c.answer;
    };
    Layout* layout = other;
    bool zero = true;
    EXPECT_EQ(beginBitweaveCommand(session_, layout, zero), c.goesOn) << c.answer;
    EXPECT_EQ(asked, 1);
    if (c.goesOn) {
      EXPECT_EQ(layout, c.expected) << c.answer;
    }
  }
  // The top layout asks nothing; a script running stops the command.
  messenger().question = [](const String&, int) -> int {
    ADD_FAILURE() << "asked";
    return 2;
  };
  Layout* layout = session_.findLayout(String());
  bool zero = true;
  EXPECT_TRUE(beginBitweaveCommand(session_, layout, zero));
  EXPECT_FALSE(zero);
  session_.setScriptMode();
  EXPECT_FALSE(beginBitweaveCommand(session_, layout, zero));
  session_.setInteractiveMode();
  // A selection-only run gives the zero-data setting back.
  setSelectionOnly(true);
  setWriteZeroData(true);
  endBitweaveCommand(false);
  EXPECT_FALSE(writeZeroData());
  EXPECT_FALSE(selectionOnly());
}

}  // namespace
}  // namespace tw
