// The constraint enumerations: their name tables, the kinds' message ids, parsing by whole
// case-sensitive name, and the writers' answer to a value outside the table.

#include <sstream>
#include <string>

#include "design/contype.h"
#include "testsupport.h"

namespace tw {
namespace {

using ConstraintEnumTest = test::EngineTest;

// Checks the enumeration classes for constraint kinds, domains, originators, gravities and
// aspects, each a small wrapper around an integer. Names are compared with literal tables indexed
// by value, then parsed back, so the numbering is fixed along with the spelling. Values outside a
// table are tested on their own: they are invalid, and writing one to a stream gives a placeholder
// and a report.
TEST_F(ConstraintEnumTest, EveryKindHasItsNameAndMessage) {
  // Order matters: the index is the kind's value, here and in the ids below. A new kind needs an
  // entry at the same place in both, or the loop reads past their ends.
  const char* names[] = {"BBOX",     "RLOC",    "LOC",     "ALIGN",   "GLOBAL",   "RTMAX",
                         "RTDEFER",  "W",       "ROUTE",   "RTTOP",   "PART",     "REGNAME",
                         "REGBIT",   "PROTECT", "INIT",    "ADDRESS", "CMOS",     "TTL",
                         "CSIGNAL",  "RSIGNAL", "TFORM",   "NODELAY", "MIDDELAY", "FAST",
                         "FASTPIN",  "PRESERVE", "GROUP",  "MAPGROUP", "FLATTEN", "RESERVE",
                         "REPLACE",  "OVERLAP", "RECONFIG"};
  // The ids can't be computed from the kind: 49519 is skipped, and CSIGNAL (49472) and REPLACE
  // (49444) lie outside the run.
  const int ids[] = {49510, 49511, 49512, 49513, 49514, 49515, 49516, 49517, 49518, 49520, 49521,
                     49522, 49523, 49524, 49525, 49526, 49527, 49528, 49472, 49529, 49530, 49531,
                     49532, 49533, 49534, 49535, 49536, 49537, 49538, 49539, 49444, 49540, 49541};
  for (int kind = 0; kind < ConstraintType::kCount; ++kind) {
    ConstraintType type(kind);
    EXPECT_STREQ(type.name(), names[kind]);
    EXPECT_EQ(type.messageId(), ids[kind]) << names[kind];
    EXPECT_TRUE(type.isValid());
    EXPECT_EQ(ConstraintType::parse(names[kind]).value(), kind);
    // Every kind's message reads "Cannot apply %s": only the help topic differs.
    EXPECT_EQ(lookupMessageText(type.messageId()), "Cannot apply %s") << names[kind];
  }
}

TEST_F(ConstraintEnumTest, KindsWithoutAName) {
  // Values just past the last kind, and one below zero, share a single fallback name and message
  // id.
  for (int value : {33, 34, 35, -1}) {
    ConstraintType type(value);
    EXPECT_FALSE(type.isValid());
    EXPECT_STREQ(type.name(), "UNKNOWN constraint type");
    EXPECT_EQ(type.messageId(), 49509);
  }
  // Text that matches no name, the empty string included, parses to NONE. The fallback name is
  // itself recognised and gives UNKNOWN, so the two results must be kept apart.
  EXPECT_EQ(ConstraintType::parse("loc").value(), ConstraintType::NONE);
  EXPECT_EQ(ConstraintType::parse("").value(), ConstraintType::NONE);
  EXPECT_EQ(ConstraintType::parse("UNKNOWN constraint type").value(), ConstraintType::UNKNOWN);
  EXPECT_TRUE(ConstraintType(ConstraintType::LOC).notEquals(ConstraintType(ConstraintType::RLOC)));
}

TEST_F(ConstraintEnumTest, SmallEnumerationsByName) {
  // These objects are default-constructed, so the checks also fix the defaults: STRUCTURAL,
  // UNSPECIFIED and INFORMATION.
  Domain domain;
  EXPECT_TRUE(domain.nameEquals("STRUCTURAL"));
  EXPECT_FALSE(domain.nameEquals("structural"));
  Originator originator;
  EXPECT_TRUE(originator.nameEquals("UNSPECIFIED"));
  Gravity gravity;
  EXPECT_TRUE(gravity.nameEquals("INFORMATION"));

  // The readers walk the names by stepping the value.
  const char* originators[] = {"SCHEMATICS", "SYNTHESIS", "OPTIMIZATION", "MAPPING",
                               "PLACEMENT",  "ROUTING",   "WORKBENCH",    "UNSPECIFIED"};
  // Starts at a value no originator has, so a walk that finds no match fails the check.
  int found = -1;
  for (Originator o(0); o < Originator::kCount; o.postIncrement())
    if (o.nameEquals("WORKBENCH")) found = o.value();
  EXPECT_EQ(found, Originator::WORKBENCH);
  for (int i = 0; i < Originator::kCount; ++i) EXPECT_STREQ(Originator(i).name(), originators[i]);

  // Each number is tested just past its table; the eight originators, for instance, end at 7.
  EXPECT_FALSE(Domain(4).isValid());
  EXPECT_FALSE(Originator(8).isValid());
  EXPECT_FALSE(Gravity(4).isValid());
  // An invalid value has no name to match, not even an empty one.
  EXPECT_FALSE(Domain(4).nameEquals(""));
}

TEST_F(ConstraintEnumTest, AspectsParseByExactName) {
  EXPECT_EQ(AspectType::parse("TALL").value(), AspectType::TALL);
  EXPECT_EQ(AspectType::parse("SQUARE").value(), AspectType::SQUARE);
  EXPECT_EQ(AspectType::parse("tall").value(), AspectType::NONE);
  EXPECT_FALSE(AspectType::parse("LONG").isValid());
  EXPECT_STREQ(AspectType(AspectType::WIDE).name(), "WIDE");
}

TEST_F(ConstraintEnumTest, WritersNameValuesAndIgnoreTheRest) {
  std::ostringstream out;
  out << Domain(Domain::GENERAL) << ' ' << Originator(Originator::WORKBENCH) << ' '
      << Gravity(Gravity::REQUIRED) << ' ' << ConstraintType(ConstraintType::RECONFIG) << ' '
      << ConstraintType(ConstraintType::UNKNOWN) << ' ' << AspectType(AspectType::WIDE);
  EXPECT_EQ(out.str(), "GENERAL WORKBENCH REQUIRED RECONFIG UNKNOWN constraint type WIDE");
  // Checked before the bad writes below, because reports add up within a test.
  EXPECT_TRUE(reports().empty());

  // The writes happen while this table is initialised, and a braced list is evaluated from left to
  // right, so report i belongs to case i.
  const struct {
    // Holds its own copy of the text, since the stream that produced it is gone once the entry is
    // built.
    std::string written;
    const char* context;
    const char* argument;
  } cases[] = {
      {(std::ostringstream() << Domain(4)).str(), "Domain", "Value 4"},
      {(std::ostringstream() << Originator(9)).str(), "Originator", "Value 9"},
      {(std::ostringstream() << Gravity(-1)).str(), "Gravity", "Value -1"},
      {(std::ostringstream() << ConstraintType(34)).str(), "ConstraintType", "Value 34"},
      {(std::ostringstream() << AspectType(AspectType::NONE)).str(), "AspectType", "Value 3"},
  };
  // The size must be certain before the loop indexes the reports.
  ASSERT_EQ(reports().size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    // The placeholder takes the value's place in the output; the number itself appears in the
    // report, such as "Value -1" for Gravity(-1).
    EXPECT_EQ(cases[i].written, "IGNORE");
    EXPECT_EQ(reports()[i].id, 49250);
    EXPECT_EQ(reports()[i].severity, 2);
    EXPECT_NE(reports()[i].text.find(cases[i].context), std::string::npos) << reports()[i].text;
    EXPECT_NE(reports()[i].text.find(cases[i].argument), std::string::npos) << reports()[i].text;
  }
}

}  // namespace
}  // namespace tw
