// Special device pins: names, the enable-pin pairing and the kind tests.

#include <sstream>

#include "devicetest.h"

namespace tw {
namespace {

// Codes are turned into names and back, so two pins sharing a name would fail the round trip for
// one of them.
TEST(SpecialPinTest, NamesRoundTripAndOnlyWholeNamesMatch) {
  for (int code = 0; code < SpecialPin::kCount; ++code) {
    SpecialPin pin(code);
    EXPECT_TRUE(pin.isValid());
    EXPECT_EQ(SpecialPin::fromName(pin.name()), code) << pin.nameText();
  }
  // Data pins take codes 17 to 48, their enables 49 to 80 and address pins 81 to 98. Code 99
  // answers for no match: a wrong case, an index past the end, a trailing space or an empty name.
  const struct {
    const char* name;
    int code;
  } cases[] = {{"RDWR_", 0},   {"CONFIGOK", 16}, {"D0", 17},  {"D31", 48}, {"D0EN_", 49},
               {"D31EN_", 80}, {"A0", 81},       {"A17", 98}, {"d0", 99},  {"D32", 99},
               {"D0 ", 99},    {"", 99},         {"NUM_BIT_TYPES", 99}};
  for (const auto& c : cases) EXPECT_EQ(SpecialPin::fromName(c.name), c.code) << c.name;

  // A default-constructed pin is invalid yet still has a printable name, so streaming it works.
  SpecialPin none;
  EXPECT_FALSE(none.isValid());
  EXPECT_EQ(none.name(), "NUM_BIT_TYPES");
  std::ostringstream out;
  out << SpecialPin(SpecialPin::SECLKEN_) << ' ' << none;
  EXPECT_EQ(out.str(), "SECLKEN_ NUM_BIT_TYPES");
  // The setter returns the code it was given, and the same object then holds it.
  EXPECT_EQ(none.set(SpecialPin::WAIT), SpecialPin::WAIT);
  EXPECT_EQ(none.value(), 5);
}

TEST(SpecialPinTest, EnableAndDataPinsPairUp) {
  // An enable lies 32 codes above its data pin: D0 + 5 is 22, and its enable is 54. Each lookup
  // goes one way only, so asking an enable pin for its own enable gives 99, as does a pin without
  // a partner.
  const struct {
    int pin, enable, data;
    bool isEnable;
  } cases[] = {
      {SpecialPin::SECLK, SpecialPin::SECLKEN_, 99, false},
      {SpecialPin::SECLKEN_, 99, SpecialPin::SECLK, true},
      {SpecialPin::D0, SpecialPin::D0EN_, 99, false},
      {SpecialPin::D0 + 5, 54, 99, false},
      {SpecialPin::D31, SpecialPin::D31EN_, 99, false},
      {SpecialPin::D31EN_, 99, SpecialPin::D31, true},
      {SpecialPin::CONFIGOK, 99, 99, false},
      {SpecialPin::A0, 99, 99, false},
      {SpecialPin::NUM_BIT_TYPES, 99, 99, false},
  };
  for (const auto& c : cases) {
    SpecialPin pin(c.pin);
    SCOPED_TRACE(pin.nameText());
    EXPECT_EQ(pin.enablePinOf(), c.enable);
    EXPECT_EQ(pin.dataPinOf(), c.data);
    EXPECT_EQ(pin.isEnablePin(), c.isEnable);
  }
}

class SpecialPinKindTest : public test::DeviceTest {};

TEST_F(SpecialPinKindTest, KindTestsReadTheDieRecord) {
  std::string dir = test::scratchDirectory("pinkinds");
  std::vector<std::string> lines = test::completeDieLines(3);
  const char* kinds[] = {"BI", "IN", "OUT", "INT", "INW"};
  // Pin code k gets kinds[k], so the order here must match the rows of expect below.
  for (int k = 0; k < 5; ++k)
    test::replaceLine(lines, SpecialPin(k).nameText(),
                      std::string(SpecialPin(k).nameText()) + " B" + std::to_string(k) + " " + kinds[k]);
  test::writeTextFile(dir + "/k.die", test::joinLines(lines));
  Part part(String("d"), String("k.die"), String("p"), String("*"), String("1"), String("x"));
  ASSERT_TRUE(readDieFile(String(dir), &part));
  // INW counts as an input too, so it sets both the first and last flags, while BI sets none.
  const struct {
    bool in1or4, out, internal, inw;
  } expect[] = {{false, false, false, false},   // BI
                {true, false, false, false},    // IN
                {false, true, false, false},    // OUT
                {false, false, true, false},    // INT
                {true, false, false, true}};    // INW
  // These pins are built from a bare code, so their kinds can only come from the die just read.
  for (int k = 0; k < 5; ++k) {
    SpecialPin pin(k);
    SCOPED_TRACE(kinds[k]);
    EXPECT_EQ(pin.isKind1or4(), expect[k].in1or4);
    EXPECT_EQ(pin.isKind2(), expect[k].out);
    EXPECT_EQ(pin.isKind3(), expect[k].internal);
    EXPECT_EQ(pin.isKind4(), expect[k].inw);
  }
}

}  // namespace
}  // namespace tw
