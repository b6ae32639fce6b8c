// Designator records and their texts: the output and input form of every coordinate kind,
// the text of a connection path, and copies that own their coordinates.

#include <algorithm>
#include <memory>
#include <string>

#include "device/edgemxcd.h"
#include "device/magicmux.h"
#include "device/phfu.h"
#include "device/phfumux.h"
#include "device/phglob.h"
#include "device/phiob.h"
#include "device/phpad.h"
#include "device/routmxcd.h"
#include "device/sdstring.h"
#include "fakeres.h"
#include "testsupport.h"

namespace tw {
namespace {

using DesignatorTextTest = test::EngineTest;

// Allocates a designator around the given coordinate. The caller must delete it, through a
// unique_ptr or through deleteAll on the list that holds it.
Designator* designator(PhCoord* coord, int input = 0, int output = 0) {
  auto* d = new Designator(CoordPtr(coord));
  d->setInputIndex(input);
  d->setOutputIndex(output);
  return d;
}

// The coordinate is a raw pointer that goes into exactly one Designator when the case runs, so a
// case cannot be used twice.
struct TextCase {
  PhCoord* coord;
  int input;
  int output;
  const char* outputText;
  const char* inputText;
};

TEST_F(DesignatorTextTest, EachKindHasItsForms) {
  const Point p(3, 4);
  // Only the function unit and the I/O block have two forms. The unit's output text ignores the
  // index, while its input 2 becomes i2. An I/O block picks a suffix by index on both sides:
  // output 1 is dt and input 1 is da. A wire reads the same both ways, and an edge wire is named
  // by its side, position and inward direction, as in l7e16.
  const TextCase cases[] = {
      {new PfuCoord(p), 2, 0, "x3y4f", "x3y4i2"},
      {new IobCoord(Side::BOTTOM, 5), 1, 1, "b5dt", "b5da"},
      {new IobCoord(Side::RIGHT, 0), 0, 3, "r0eb", "r0ea"},
      {new RouteMuxCoord(p, Level::LEVEL1, Direction::NORTH), 0, 0, "x3y4n4", "x3y4n4"},
      {new RouteMuxCoord(p, Level::LEVEL3, Direction::NORTH), 0, 0, "x3y4n0", "x3y4n0"},
      {new RouteMuxCoord(p, Level::LEVEL0, Direction::WEST), 0, 0, "x3y4w1", "x3y4w1"},
      {new RouteMuxCoord(p, Level::LEVEL1, Direction::N_CLOCK), 0, 0, "x3y4k", "x3y4k"},
      {new RouteMuxCoord(p, Level::LEVEL2, Direction::S_CLEAR), 0, 0, "x3y4r", "x3y4r"},
      {new FarMuxCoord(p, Direction::SOUTH), 0, 0, "x3y4sf", "x3y4sf"},
      {new NearMuxCoord(p, Direction::EAST), 0, 0, "x3y4en", "x3y4en"},
      {new OutMuxCoord(p, Direction::NORTH), 0, 0, "x3y4no", "x3y4no"},
      {new MagicMuxCoord(p), 0, 0, "x3y4m", "x3y4m"},
      {new PfuMuxCoord(p, 1), 0, 0, "x3y4i1", "x3y4i1"},
      {new EdgeMuxCoord(Level::LEVEL2, Side::LEFT, 7), 0, 0, "l7e16", "l7e16"},
      {new GlobalCoord(GlobalSignal(3)), 0, 0, "gk", "gk"},
  };
  for (const TextCase& c : cases) {
    std::unique_ptr<Designator> d(designator(c.coord, c.input, c.output));
    EXPECT_EQ(outputDesignatorText(*d), c.outputText);
    EXPECT_EQ(inputDesignatorText(*d), c.inputText);
  }
}

TEST_F(DesignatorTextTest, KindsWithoutAFormAreFatal) {
  std::unique_ptr<Designator> pad(designator(new PadCoord(Side::TOP, 2)));
  EXPECT_THROW(outputDesignatorText(*pad), test::ProgramEnded);
  EXPECT_THROW(inputDesignatorText(*pad), test::ProgramEnded);
  // Both indices are one past the end: an I/O block has suffixes for inputs 0 to 2 and outputs 0
  // to 3. In the tests the end of the program arrives as a ProgramEnded exception.
  std::unique_ptr<Designator> iob(designator(new IobCoord(Side::TOP, 2), 3, 4));
  EXPECT_THROW(inputDesignatorText(*iob), test::ProgramEnded);
  EXPECT_THROW(outputDesignatorText(*iob), test::ProgramEnded);
}

TEST_F(DesignatorTextTest, PathTextEndsInTheInputForm) {
  // An empty path returns false and must not touch the text, so a caller can keep its earlier
  // value.
  PtrList path;
  String text("untouched");
  EXPECT_FALSE(designatorListText(text, path));
  EXPECT_EQ(text, "untouched");

  // A path of one designator is written in the output form, even though input 1 is set here. The
  // same designator at the end of a longer path below becomes x5y4i1.
  path.append(designator(new PfuCoord(Point(5, 4)), 1));
  ASSERT_TRUE(designatorListText(text, path));
  EXPECT_EQ(text, "x5y4f");

  // Deletes the designators and empties the list, which is then filled again.
  path.deleteAll();
  path.append(designator(new OutMuxCoord(Point(3, 4), Direction::NORTH)));
  path.append(designator(new RouteMuxCoord(Point(3, 4), Level::LEVEL1, Direction::NORTH)));
  path.append(designator(new PfuCoord(Point(5, 4)), 1));
  ASSERT_TRUE(designatorListText(text, path));
  EXPECT_EQ(text, "x3y4no,x3y4n4,x5y4i1");
  path.deleteAll();
}

// The path text is what files and journals store: a long path keeps every designator.
TEST_F(DesignatorTextTest, LongPathsAreWrittenWhole) {
  PtrList path;
  // The loop makes 10 texts of 5 characters and 35 of 6, which with 44 commas is 304 characters.
  // The last text must start at 298, the size less 6, so a cut at a fixed buffer length would
  // show.
  for (int i = 0; i < 45; ++i) path.append(designator(new MagicMuxCoord(Point(i, 0))));
  String text;
  ASSERT_TRUE(designatorListText(text, path));
  std::string all = text.str();
  EXPECT_EQ(all.rfind("x44y0m"), all.size() - 6);
  EXPECT_EQ(std::count(all.begin(), all.end(), ','), 44);
  path.deleteAll();
}

TEST_F(DesignatorTextTest, CopiesOwnTheirCoordinates) {
  auto* original = designator(new RouteMuxCoord(Point(1, 2), Level::LEVEL2, Direction::EAST), 0, 0);
  original->setInputIndex(1);
  original->setOutputIndex(2);
  // The copy must have a coordinate of its own with the same kind and both indices.
  std::unique_ptr<Designator> copy(makeDesignator(*original));
  EXPECT_NE(copy->coord(), original->coord());
  EXPECT_TRUE(copy->isSameKind(*original));
  EXPECT_EQ(copy->inputIndex(), 1);
  EXPECT_EQ(copy->outputIndex(), 2);
  // The source goes first, so the text that follows can only come from the copy's own coordinate.
  // It also shows that the indices 1 and 2 do not appear in a wire's text.
  delete original;
  EXPECT_EQ(outputDesignatorText(*copy), "x1y2e16");

  // Replacing the coordinate changes the kind of the designator, so its text turns from a wire
  // into a function unit.
  copy->setCoord(CoordPtr(new PfuCoord(Point(0, 0))));
  EXPECT_EQ(outputDesignatorText(*copy), "x0y0f");
  EXPECT_FALSE(copy->isSameKind(*std::unique_ptr<Designator>(designator(new GlobalCoord()))));
}

TEST_F(DesignatorTextTest, AConnectionNamesTheDriverThenTheInput) {
  // The two units and the multiplexer lend their pins to the calls below, so they must outlive
  // them.
  test::FakeResource source(PfuCoord(Point(3, 4)), 5, 1, nullptr);
  test::FakeResource sink(PfuCoord(Point(5, 4)), 5, 1, nullptr);
  test::FakeResource mux(RouteMuxCoord(Point(4, 4), Level::LEVEL1, Direction::EAST), 3, 1,
                         nullptr);
  String text;
  // The arguments run input first and driver second, the reverse of the order in the text.
  connectionDesignatorText(text, sink.inputAt(2), source.outputAt(0));
  EXPECT_EQ(text, "x3y4f,x5y4i2");
  // The text is replaced, not extended. A wire multiplexer has no separate input form, so input 1
  // leaves no trace in x4y4e4.
  connectionDesignatorText(text, mux.inputAt(1), source.outputAt(0));
  EXPECT_EQ(text, "x3y4f,x4y4e4");
}

}  // namespace
}  // namespace tw
