/*
 * Pins down the small integer-coded types Side, Direction, Level and Transform: their numeric
 * codes, names, parsing, stepping and streaming. Name arrays are indexed by code, so their order
 * fixes the numbering as well as the spelling. The transform tests tie the types together,
 * comparing tables of expected directions and compositions with what Point::transform does to
 * actual points. Lookups by name answer an unknown name with a reserved code, whereas operations
 * that need a usable code end in ProgramEnded.
 */
#include <sstream>
#include <string>

#include "foundation/box.h"
#include "foundation/directn.h"
#include "foundation/side.h"
#include "foundation/transfrm.h"
#include "testsupport.h"

namespace tw {
namespace {

using test::ProgramEnded;

class CodesTest : public test::EngineTest {};

// ---- Side ----------------------------------------------------------------------------------

TEST_F(CodesTest, SideNamesLettersAndParsing) {
  // The position in both arrays is the code itself: BOTTOM 0, TOP 1, LEFT 2, RIGHT 3. Renumbering
  // the sides would break these checks even if each name still parsed.
  const char* names[] = {"BOTTOM", "TOP", "LEFT", "RIGHT"};
  const char* letters[] = {"B", "T", "L", "R"};
  for (int code = 0; code < 4; ++code) {
    Side side(code);
    EXPECT_STREQ(side.name(), names[code]);
    EXPECT_STREQ(side.letter(), letters[code]);
    EXPECT_EQ(Side::fromName(names[code]), code);
    EXPECT_EQ(Side::fromLetter(letters[code][0]), code);
    EXPECT_EQ(side.checkedValue(), code);
  }
  EXPECT_EQ(Side::fromName("top"), Side::NONE);   // names match as they are
  EXPECT_EQ(Side::fromName("T"), Side::NONE);
  EXPECT_EQ(Side::fromLetter('t'), Side::NONE);   // letters too
  EXPECT_EQ(Side::fromLetter('N'), Side::NONE);
  EXPECT_EQ(Side::fromLetter('\0'), Side::NONE);
  EXPECT_STREQ(Side(Side::NONE).name(), "");
  // NONE can be held and asked for its name, but checkedValue() accepts only the four real sides,
  // so code about to use the value as an index can rely on 0 to 3.
  EXPECT_THROW(Side(Side::NONE).checkedValue(), ProgramEnded);
  EXPECT_THROW(Side(-1).checkedValue(), ProgramEnded);

  Side s(Side::LEFT);
  EXPECT_TRUE(s.isLeft() && s.isLeftOrRight() && !s.isTopOrBottom());
  EXPECT_TRUE(Side(Side::TOP).isTopOrBottom() && Side(Side::BOTTOM).isBottom());
  // The postfix form returns the old side and then steps the code, here from 2 to 3.
  EXPECT_EQ(s++, Side::LEFT);
  EXPECT_TRUE(s.isRight());
}

TEST_F(CodesTest, SideReaderUpperCasesAndLeavesTheSideOnNoMatch) {
  struct Case {
    const char* text;
    int start;
    int result;
  };
  // Each matching case starts from a side other than its result, so a reader that did nothing
  // would fail. The reader takes a full name or a single letter, and "TOPS" shows that a longer
  // word is not cut down to a match.
  const Case cases[] = {{"top", Side::BOTTOM, Side::TOP}, {"r", Side::BOTTOM, Side::RIGHT},
                        {"Bottom", Side::LEFT, Side::BOTTOM}, {"X", Side::LEFT, Side::LEFT},
                        {"TOPS", Side::RIGHT, Side::RIGHT}};
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    Side side(c.start);
    in >> side;
    EXPECT_EQ(side, c.result) << c.text;
  }
  std::ostringstream out;
  out << Side(Side::RIGHT);
  EXPECT_EQ(out.str(), "RIGHT");
}

// ---- Direction -----------------------------------------------------------------------------

TEST_F(CodesTest, DirectionNames) {
  const char* names[] = {"NORTH",   "SOUTH",  "EAST",   "WEST",   "MAGIC", "N_CLOCK",
                         "S_CLEAR", "PFU_X1", "PFU_X2", "PFU_X3", "NO_DIR"};
  // Codes 0 to 10 cover NO_DIR too, so its name parses to the same code that an unknown name
  // gives. A caller cannot tell the two apart from the result.
  for (int code = 0; code <= 10; ++code) {
    EXPECT_STREQ(Direction(code).nameText(), names[code]);
    EXPECT_EQ(Direction(code).name(), names[code]);
    EXPECT_EQ(Direction::fromName(names[code]), code);
    EXPECT_EQ(Direction::fromName(String(names[code])), code);
  }
  EXPECT_EQ(Direction::fromName("PFU_X3"), 9);
  EXPECT_EQ(Direction::fromName("north"), Direction::NO_DIR);
  EXPECT_EQ(Direction::fromName(""), Direction::NO_DIR);
  // A code past the last name yields an empty text instead of a fatal error.
  EXPECT_STREQ(Direction(11).nameText(), "");
  std::ostringstream out;
  out << Direction(Direction::N_CLOCK);
  EXPECT_EQ(out.str(), "N_CLOCK");
}

TEST_F(CodesTest, CompassAndOpposite) {
  struct Case {
    int d, compass, opposite;   // -1: fatal
  };
  // N_CLOCK and S_CLEAR reduce to a compass direction but have no opposite of their own, so a
  // caller must take compassDirection() first to turn one round. The remaining special codes have
  // neither.
  const Case cases[] = {{Direction::NORTH, Direction::NORTH, Direction::SOUTH},
                        {Direction::SOUTH, Direction::SOUTH, Direction::NORTH},
                        {Direction::EAST, Direction::EAST, Direction::WEST},
                        {Direction::WEST, Direction::WEST, Direction::EAST},
                        {Direction::N_CLOCK, Direction::NORTH, -1},
                        {Direction::S_CLEAR, Direction::SOUTH, -1},
                        {Direction::MAGIC, -1, -1},
                        {Direction::PFU_X1, -1, -1},
                        {Direction::NO_DIR, -1, -1}};
  for (const Case& c : cases) {
    Direction d(c.d);
    if (c.compass < 0)
      EXPECT_THROW(d.compassDirection(), ProgramEnded) << c.d;
    else
      EXPECT_EQ(d.compassDirection(), c.compass) << c.d;
    if (c.opposite < 0)
      EXPECT_THROW(d.opposite(), ProgramEnded) << c.d;
    else
      EXPECT_EQ(d.opposite(), c.opposite) << c.d;
  }
}

// A compass direction as a unit step: NORTH is increasing y, EAST increasing x.
Point stepOf(Direction d) {
  switch (d) {
    case Direction::NORTH: return Point(0, 1);
    case Direction::SOUTH: return Point(0, -1);
    case Direction::EAST: return Point(1, 0);
    // Every code other than the three above falls here, so a step is meaningful only for a compass
    // direction; MAGIC would also read as WEST.
    default: return Point(-1, 0);
  }
}

TEST_F(CodesTest, DirectionTransformFollowsThePointTransform) {
  // Rows follow the transform codes and columns the direction codes NORTH, SOUTH, EAST, WEST. In
  // the ROT90 row NORTH becomes WEST, because x' = -y, y' = x takes the step (0,1) to (-1,0).
  const int expected[8][4] = {
      {Direction::NORTH, Direction::SOUTH, Direction::EAST, Direction::WEST},
      {Direction::WEST, Direction::EAST, Direction::NORTH, Direction::SOUTH},
      {Direction::SOUTH, Direction::NORTH, Direction::WEST, Direction::EAST},
      {Direction::EAST, Direction::WEST, Direction::SOUTH, Direction::NORTH},
      {Direction::SOUTH, Direction::NORTH, Direction::EAST, Direction::WEST},
      {Direction::EAST, Direction::WEST, Direction::NORTH, Direction::SOUTH},
      {Direction::NORTH, Direction::SOUTH, Direction::WEST, Direction::EAST},
      {Direction::WEST, Direction::EAST, Direction::SOUTH, Direction::NORTH},
  };
  for (int t = 0; t < 8; ++t) {
    for (int d = 0; d < 4; ++d) {
      Direction image = Direction(d).transform(Transform(t));
      EXPECT_EQ(image, expected[t][d]) << Transform(t).name() << " " << Direction(d).nameText();
      // The same image is reached a second way, by transforming the unit step as a point. This
      // keeps Direction and Point in agreement: a change to the convention of one alone fails
      // here.
      Point step = stepOf(Direction(d));
      step.transform(Transform(t));
      EXPECT_EQ(step, stepOf(image)) << Transform(t).name() << " " << Direction(d).nameText();
    }
    for (int d : {Direction::PFU_X1, Direction::PFU_X2, Direction::PFU_X3})
      EXPECT_EQ(Direction(d).transform(Transform(t)), d);
    // These directions have no image under a real rotation or reflection, so only NONE passes them
    // through. The PFU codes above differ in staying the same under all eight transforms.
    for (int d : {Direction::MAGIC, Direction::N_CLOCK, Direction::S_CLEAR, Direction::NO_DIR}) {
      if (t == Transform::NONE)
        EXPECT_EQ(Direction(d).transform(Transform(t)), d);
      else
        EXPECT_THROW(Direction(d).transform(Transform(t)), ProgramEnded) << t << " " << d;
    }
  }
  // An undefined transform leaves a direction as it is, even MAGIC, although the same transform is
  // fatal for a point.
  for (int d = 0; d <= 10; ++d)
    EXPECT_EQ(Direction(d).transform(Transform(Transform::UNDEFINED)), d);
}

// ---- Level ---------------------------------------------------------------------------------

TEST_F(CodesTest, LevelLoopsNamesAndStreams) {
  const char* names[] = {"Local", "Length 4", "Length 16", "Chip Length"};
  int visited = 0;
  // LEVEL_END is one past the last real level and serves only as the loop bound, so four levels
  // are visited. A level added before it would also need an entry in the name array.
  for (Level level = Level::LEVEL0; level < Level::LEVEL_END; level++) {
    EXPECT_STREQ(level.name(), names[visited]);
    ++visited;
  }
  EXPECT_EQ(visited, 4);
  Level level(Level::LEVEL2);
  EXPECT_EQ(level--, Level::LEVEL2);
  EXPECT_EQ(level, Level::LEVEL1);
  EXPECT_TRUE(level > Level(Level::LEVEL0) && level <= Level(1) && level >= 1);
  EXPECT_STREQ(Level(Level::LEVEL_END).name(), "");

  std::stringstream s;
  // A level is streamed as its number, not its name as Side and Direction are, and the reader
  // expects that number back.
  s << Level(Level::LEVEL3);
  EXPECT_EQ(s.str(), "3");
  Level read;
  s >> read;
  EXPECT_EQ(read, Level::LEVEL3);
}

// ---- Transform -----------------------------------------------------------------------------

TEST_F(CodesTest, TransformNamesAndTexts) {
  const char* names[] = {"NONE", "ROT90", "ROT180", "ROT270", "REF0", "REF45", "REF90", "REF135"};
  for (int code = 0; code < 8; ++code) {
    EXPECT_STREQ(Transform(code).name(), names[code]);
    EXPECT_EQ(Transform::fromName(names[code]), Transform(code));
    EXPECT_EQ(Transform::fromIndex(code), Transform(code));
    EXPECT_EQ(transformText(Transform(code)).str(), std::string("TFORM_") + names[code]);
    // Code 0 is left out because constraintText() writes NONE as DEFAULT, while transformText()
    // still gives TFORM_NONE.
    if (code > 0) {
      EXPECT_EQ(Transform(code).constraintText().str(), std::string("TFORM_") + names[code]);
    }
  }
  EXPECT_EQ(Transform(Transform::NONE).constraintText(), "DEFAULT");
  EXPECT_STREQ(Transform(Transform::UNDEFINED).name(), "ANY");
  // The text ANY and any unknown name both give UNDEFINED, so parsing alone does not reveal a
  // misspelling.
  EXPECT_EQ(Transform::fromName("ANY"), Transform(Transform::UNDEFINED));
  EXPECT_EQ(Transform::fromName("rot90"), Transform(Transform::UNDEFINED));
  // fromIndex() turns an index outside 0 to 7 into UNDEFINED; the constructor accepts such a code,
  // and the error appears only when the transform is used.
  EXPECT_EQ(Transform::fromIndex(8), Transform(Transform::UNDEFINED));
  EXPECT_EQ(Transform::fromIndex(-1), Transform(Transform::UNDEFINED));
  EXPECT_THROW(Transform(Transform::UNDEFINED).constraintText(), ProgramEnded);
  Transform t(Transform::REF0);
  t.setUndefined();
  EXPECT_FALSE(t.isDefined());
  EXPECT_EQ(edgePositionText(Side(Side::LEFT), 12), "(side=LEFT, index=12)");
}

TEST_F(CodesTest, CompositionTableMatchesApplyingOneAfterTheOther) {
  using T = Transform;
  // Rows: the transform applied second; columns: the one applied first.
  const T::Code table[8][8] = {
      {T::NONE, T::ROT90, T::ROT180, T::ROT270, T::REF0, T::REF45, T::REF90, T::REF135},
      {T::ROT90, T::ROT180, T::ROT270, T::NONE, T::REF45, T::REF90, T::REF135, T::REF0},
      {T::ROT180, T::ROT270, T::NONE, T::ROT90, T::REF90, T::REF135, T::REF0, T::REF45},
      {T::ROT270, T::NONE, T::ROT90, T::ROT180, T::REF135, T::REF0, T::REF45, T::REF90},
      {T::REF0, T::REF135, T::REF90, T::REF45, T::NONE, T::ROT270, T::ROT180, T::ROT90},
      {T::REF45, T::REF0, T::REF135, T::REF90, T::ROT90, T::NONE, T::ROT270, T::ROT180},
      {T::REF90, T::REF45, T::REF0, T::REF135, T::ROT180, T::ROT90, T::NONE, T::ROT270},
      {T::REF135, T::REF90, T::REF45, T::REF0, T::ROT270, T::ROT180, T::ROT90, T::NONE},
  };
  for (int second = 0; second < 8; ++second) {
    for (int first = 0; first < 8; ++first) {
      // The object holds the transform applied first and compose() adds the later one, hence the
      // index order [second][first].
      Transform composed(first);
      composed.compose(Transform(second));
      EXPECT_EQ(composed, Transform(table[second][first])) << first << " then " << second;
      // The coordinates 2 and 5 differ in size and neither is zero, so the eight transforms give
      // eight different images, and equal points mean equal transforms.
      Point once(2, 5), twice(2, 5);
      once.transform(composed);
      twice.transform(Transform(first)).transform(Transform(second));
      EXPECT_EQ(once, twice) << first << " then " << second;
    }
  }
  EXPECT_EQ(Transform(T::ROT90).compose(T::ROT90), Transform(T::ROT180));
  EXPECT_EQ(Transform(T::REF0).compose(T::ROT90), Transform(T::REF45));
  // Order matters: ROT90 takes (2,5) to (-5,2) and REF0 then gives (-5,-2), which is REF135. The
  // line above, with the two swapped, ends at REF45.
  EXPECT_EQ(Transform(T::ROT90).compose(T::REF0), Transform(T::REF135));
  // Both operands must be real transforms: here the bad one is the object itself, in the next
  // check the argument.
  EXPECT_THROW(Transform(T::UNDEFINED).compose(T::ROT90), ProgramEnded);
  EXPECT_THROW(Transform(T::ROT90).compose(Transform(9)), ProgramEnded);
}

TEST_F(CodesTest, InverseUndoesEveryTransform) {
  for (int code = 0; code < 8; ++code) {
    Transform t(code);
    Transform inv = t.inverse();
    // compose() changes its object, so a copy is composed and t stays intact for the checks that
    // follow.
    EXPECT_EQ(Transform(t).compose(inv), Transform(Transform::NONE)) << t.name();
    // Only the quarter turns differ from their inverse, each being undone by the other; NONE,
    // ROT180 and the reflections undo themselves.
    EXPECT_EQ(inv != t, code == Transform::ROT90 || code == Transform::ROT270) << t.name();
    Transform again = t;
    // invert() works in place and can be chained, unlike inverse(), whose result is a separate
    // value.
    again.invert().invert();
    EXPECT_EQ(again, t);
  }
}

}  // namespace
}  // namespace tw
