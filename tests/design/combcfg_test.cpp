// The combinational configurations of a function unit: names, families, register-output
// reads and the four inversion transforms, row by row.

#include "design/combcfg.h"

#include <sstream>

#include "foundation/sexpr.h"
#include "foundation/thing.h"
#include "testsupport.h"

namespace tw {
namespace {

// Compares CombConfig with a table written out by hand, one row for each configuration in the
// order of its number. One test walks the table and checks names, parsing, families, register
// reads and the four transforms. A second needs no table and checks that applying a transform
// twice leads back to the start. The rest cover input outside the table: lookups that fail
// quietly, a bad name in a file that is reported and read as undefined, and a number out of range
// that ends the program.
class CombConfigTest : public test::EngineTest {};

// "-" where a transform is not defined; "swap" where inverting the select exchanges X2/X3.
// Family 1 of Q and _Q is written "1P": 1, or 0 with a protected register.
struct Row {
  // An underscore inverts the operand right after it, not the whole expression: _AorB is (not A)
  // or B, which is why its complement is Aand_B.
  const char* name;
  const char* family;
  // True for the rows that name Q and also for those ending in f, such as Af and AandBf, where no
  // Q appears in the name.
  bool readsQ;
  // The configuration with the inverted output. For the gates it follows De Morgan's rule: not (A
  // or B) is (not A) and (not B), so AorB gives _Aand_B.
  const char* complement;
  // Not limited to rows that name A: Zero and One trade places here, and so do Q and _Q.
  const char* invertA;
  // Defined exactly for the rows that have a B operand.
  const char* invertB;
  // Only multiplexers have a select. AmuxQ and QmuxA are both in the table, so one becomes the
  // other; AmuxB has no BmuxA to turn into, so the data inputs must be exchanged instead.
  const char* invertSelect;
};

// The position is the configuration's number, since row c is compared with configuration c. A row
// added or moved here must match the order of the enumeration.
const Row kRows[] = {
    {"UndefinedConfig", "0", false, "-", "-", "-", "-"},
    {"Zero", "0", false, "-", "One", "-", "-"},
    {"Zerof", "0", true, "-", "-", "-", "-"},
    {"One", "0", false, "-", "Zero", "-", "-"},
    {"Onef", "0", true, "-", "-", "-", "-"},
    {"Q", "1P", true, "_Q", "_Q", "-", "-"},
    {"_Q", "1P", true, "Q", "Q", "-", "-"},
    {"AxorB", "2", false, "AxnorB", "AxnorB", "AxnorB", "-"},
    {"AxorQ", "3", true, "AxnorQ", "AxnorQ", "-", "-"},
    {"AxnorB", "2", false, "AxorB", "AxorB", "AxorB", "-"},
    {"AxnorQ", "3", true, "AxorQ", "AxorQ", "-", "-"},
    {"A", "1", false, "_A", "_A", "-", "-"},
    {"Af", "3", true, "_Af", "_Af", "-", "-"},
    {"_A", "1", false, "A", "A", "-", "-"},
    {"_Af", "3", true, "Af", "Af", "-", "-"},
    {"AorB", "4", false, "_Aand_B", "_AorB", "Aor_B", "-"},
    {"Aor_B", "4", false, "_AandB", "_Aor_B", "AorB", "-"},
    {"_AorB", "5", false, "Aand_B", "AorB", "_Aor_B", "-"},
    {"_Aor_B", "5", false, "AandB", "Aor_B", "_AorB", "-"},
    {"AorQ", "6", true, "_Aand_Q", "_AorQ", "-", "-"},
    {"Aor_Q", "6", true, "_AandQ", "_Aor_Q", "-", "-"},
    {"_AorQ", "7", true, "Aand_Q", "AorQ", "-", "-"},
    {"_Aor_Q", "7", true, "AandQ", "Aor_Q", "-", "-"},
    {"AorBf", "8", true, "_Aand_Bf", "AandBf", "Aor_Bf", "-"},
    {"Aor_Bf", "8", true, "_AandBf", "Aand_Bf", "AorBf", "-"},
    {"_AorBf", "9", true, "Aand_Bf", "_AandBf", "_Aor_Bf", "-"},
    {"_Aor_Bf", "9", true, "AandBf", "_Aand_Bf", "_AorBf", "-"},
    {"AandB", "5", false, "_Aor_B", "_AandB", "Aand_B", "-"},
    {"Aand_B", "5", false, "_AorB", "_Aand_B", "AandB", "-"},
    {"_AandB", "4", false, "Aor_B", "AandB", "_Aand_B", "-"},
    {"_Aand_B", "4", false, "AorB", "Aand_B", "_AandB", "-"},
    {"AandQ", "7", true, "_Aor_Q", "_AandQ", "-", "-"},
    {"Aand_Q", "7", true, "_AorQ", "_Aand_Q", "-", "-"},
    {"_AandQ", "6", true, "Aor_Q", "AandQ", "-", "-"},
    {"_Aand_Q", "6", true, "AorQ", "Aand_Q", "-", "-"},
    {"AandBf", "9", true, "_Aor_Bf", "AorBf", "Aand_Bf", "-"},
    {"Aand_Bf", "9", true, "_AorBf", "Aor_Bf", "AandBf", "-"},
    {"_AandBf", "8", true, "Aor_Bf", "_AorBf", "_Aand_Bf", "-"},
    {"_Aand_Bf", "8", true, "AorBf", "_Aor_Bf", "_AandBf", "-"},
    {"AmuxB", "10", false, "_Amux_B", "_AmuxB", "Amux_B", "swap"},
    {"Amux_B", "10", false, "_AmuxB", "_Amux_B", "AmuxB", "swap"},
    {"_AmuxB", "10", false, "Amux_B", "AmuxB", "_Amux_B", "swap"},
    {"_Amux_B", "10", false, "AmuxB", "Amux_B", "_AmuxB", "swap"},
    {"AmuxQ", "11", true, "_Amux_Q", "_AmuxQ", "-", "QmuxA"},
    {"Amux_Q", "11", true, "_AmuxQ", "_Amux_Q", "-", "_QmuxA"},
    {"_AmuxQ", "11", true, "Amux_Q", "AmuxQ", "-", "Qmux_A"},
    {"_Amux_Q", "11", true, "AmuxQ", "Amux_Q", "-", "_Qmux_A"},
    {"QmuxA", "12", true, "_Qmux_A", "Qmux_A", "-", "AmuxQ"},
    {"Qmux_A", "12", true, "_QmuxA", "QmuxA", "-", "_AmuxQ"},
    {"_QmuxA", "12", true, "Qmux_A", "_Qmux_A", "-", "Amux_Q"},
    {"_Qmux_A", "12", true, "QmuxA", "_QmuxA", "-", "_Amux_Q"},
    {"QmuxQ", "13", true, "_Qmux_Q", "QmuxQ", "-", "QmuxQ"},
    {"Qmux_Q", "13", true, "_QmuxQ", "_QmuxQ", "-", "_QmuxQ"},
    {"_QmuxQ", "13", true, "Qmux_Q", "Qmux_Q", "-", "Qmux_Q"},
    {"_Qmux_Q", "13", true, "QmuxQ", "_Qmux_Q", "-", "_Qmux_Q"},
};

// The text the table gives for a transform's result.
std::string resultText(int result) {
  // The two special results are not configurations, so they are turned into text before name() is
  // asked.
  if (result == CombConfig::kUndefined) return "-";
  if (result == CombConfig::kSwapDataInputs) return "swap";
  return CombConfig::name(result);
}

TEST_F(CombConfigTest, EveryRowMatchesTheConfigurationTable) {
  // An assertion that stops the test, because with too few rows the loop below would read past the
  // end of the table.
  ASSERT_EQ(std::size(kRows), static_cast<size_t>(CombConfig::NUM_CONFIGS));
  for (int c = 0; c < CombConfig::NUM_CONFIGS; ++c) {
    const Row& row = kRows[c];
    SCOPED_TRACE(row.name);
    EXPECT_STREQ(CombConfig::name(c), row.name);
    // Starts at a value that no configuration has, so a find that returned true without storing a
    // number would be noticed even for number 0.
    int parsed = -1;
    EXPECT_TRUE(CombConfig::find(String(row.name), parsed));
    EXPECT_EQ(parsed, c);
    // "1P" has to be handled before std::stoi, which would read it as 1 and so be wrong for the
    // protected register.
    if (std::string(row.family) == "1P") {
      EXPECT_EQ(CombConfig::family(c, false), 1);
      EXPECT_EQ(CombConfig::family(c, true), 0);
    } else {
      EXPECT_EQ(CombConfig::family(c, false), std::stoi(row.family));
      // For the other rows the protected flag makes no difference, so both calls give the same
      // family.
      EXPECT_EQ(CombConfig::family(c, true), std::stoi(row.family));
    }
    EXPECT_EQ(CombConfig::readsRegisterOutput(c), row.readsQ);
    // For AmuxB, for example, the four results are _Amux_B, _AmuxB, Amux_B and the marker that
    // resultText writes as "swap".
    EXPECT_EQ(resultText(CombConfig::transformed(c, CombConfig::Complement)), row.complement);
    EXPECT_EQ(resultText(CombConfig::transformed(c, CombConfig::InvertA)), row.invertA);
    EXPECT_EQ(resultText(CombConfig::transformed(c, CombConfig::InvertB)), row.invertB);
    EXPECT_EQ(resultText(CombConfig::transformed(c, CombConfig::InvertSelect)),
              row.invertSelect);
  }
}

TEST_F(CombConfigTest, EveryTransformIsItsOwnInverse) {
  for (int c = 0; c < CombConfig::NUM_CONFIGS; ++c) {
    // Runs through the four transforms by number, 0 to 3; a further transform would need a higher
    // bound to be covered.
    for (int t = 0; t < 4; ++t) {
      auto transform = static_cast<CombConfig::Transform>(t);
      int once = CombConfig::transformed(c, transform);
      // A negative result is a marker, not a configuration, so there is nothing to transform back.
      // This passes over the undefined cases and the exchange of data inputs.
      if (once < 0) continue;
      // For example, Complement takes AorB to _Aand_B, and again to AorB.
      EXPECT_EQ(CombConfig::transformed(once, transform), c)
          << CombConfig::name(c) << " transform " << t;
    }
  }
}

TEST_F(CombConfigTest, NamesOutsideTheTable) {
  // The table has 55 rows, numbered 0 to 54. The end marker 55 still has a printable name, while
  // 56 and -1 get the fallback text.
  EXPECT_STREQ(CombConfig::name(CombConfig::NUM_CONFIGS), "NUM_CONFIGS");
  EXPECT_STREQ(CombConfig::name(56), "(non-enumerated CombConfig)");
  EXPECT_STREQ(CombConfig::name(-1), "(non-enumerated CombConfig)");
  int config = 7;
  // The marker can be printed but not read: find refuses it, so it cannot come in as a
  // configuration.
  EXPECT_FALSE(CombConfig::find(String("NUM_CONFIGS"), config));
  EXPECT_FALSE(CombConfig::find(String("aorb"), config));   // case-sensitive
  // A failed find leaves the caller's variable as it was.
  EXPECT_EQ(config, 7);
}

TEST_F(CombConfigTest, UnknownNameFromAFileIsAnErrorAndReadsAsUndefined) {
  // Stands in for the object being read; its description becomes part of the error message.
  class Context : public Thing {
  public:
    String describe() const override { return String("Block TOP"); }
  } context;
  // The message takes its file name and line from this reader state, so both are set before
  // anything is parsed.
  setReaderFileName(String("top.cfg"));
  setLineNumber(12);
  int status = 0;
  EXPECT_EQ(CombConfig::parse(String("AmuxB"), status, &context), CombConfig::AmuxB);
  EXPECT_EQ(status, 0);
  // The bad name does not stop the reading: the caller gets UndefinedConfig and learns of the
  // error from status, which rises to the severity of the report, 3.
  EXPECT_EQ(CombConfig::parse(String("NUM_CONFIGS"), status, &context),
            CombConfig::UndefinedConfig);
  EXPECT_EQ(status, 3);
  // Exactly one report also shows that the valid name above produced none. The assertion guards
  // the access to element 0 that follows.
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].severity, 3);
  EXPECT_EQ(reports()[0].text,
            "Reader: Block TOP: Unrecognised configuration NUM_CONFIGS at line 12 of top.cfg");
}

TEST_F(CombConfigTest, OutOfRangeConfigurationIsAnInternalError) {
  // Tries the first number past the end and the last one before the start. Unlike name(), which
  // has a fallback text, these two functions treat such a number as fatal.
  EXPECT_THROW(CombConfig::family(CombConfig::NUM_CONFIGS, false), test::ProgramEnded);
  EXPECT_THROW(CombConfig::transformed(-1, CombConfig::Complement), test::ProgramEnded);
}

}  // namespace
}  // namespace tw
