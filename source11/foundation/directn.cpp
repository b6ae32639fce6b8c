/*
 * Translates directions to and from their names and maps them through the placement transforms,
 * using tables indexed directly by the enum codes. A change to the order of the codes therefore
 * needs the same change in the name and image tables. Levels are named in the same way, but
 * streamed as numbers.
 */
#include "foundation/directn.h"

#include <istream>
#include <ostream>

#include "foundation/util.h"

namespace tw {

namespace {
using D = Direction;

constexpr const char* kDirectionNames[] = {"NORTH", "SOUTH", "EAST", "WEST", "MAGIC", "N_CLOCK",
                                           "S_CLEAR", "PFU_X1", "PFU_X2", "PFU_X3", "NO_DIR"};
constexpr int kDirectionCount = 11;

// The image of NORTH, SOUTH, EAST and WEST under each transform, and the line of the fatal
// report for a direction that has none.
constexpr D::Code kDirectionImage[8][4] = {
    {D::NORTH, D::SOUTH, D::EAST, D::WEST},   // NONE
    {D::WEST, D::EAST, D::NORTH, D::SOUTH},   // ROT90
    {D::SOUTH, D::NORTH, D::WEST, D::EAST},   // ROT180
    {D::EAST, D::WEST, D::SOUTH, D::NORTH},   // ROT270
    {D::SOUTH, D::NORTH, D::EAST, D::WEST},   // REF0
    {D::EAST, D::WEST, D::NORTH, D::SOUTH},   // REF45
    {D::NORTH, D::SOUTH, D::WEST, D::EAST},   // REF90
    {D::WEST, D::EAST, D::SOUTH, D::NORTH},   // REF135
};
// Indexed by transform; the 0 for NONE is never reported, because transform returns before using
// it.
constexpr int kNoImageLine[8] = {0, 508, 534, 560, 582, 608, 632, 658};

constexpr const char* kLevelNames[] = {"Local", "Length 4", "Length 16", "Chip Length"};
}  // namespace

Direction Direction::fromName(std::string_view text) {
  // The text "NO_DIR" is not searched for, yet gives the same answer through the fallback.
  for (int code = NORTH; code <= PFU_X3; ++code)
    if (text == kDirectionNames[code]) return Direction(code);
  return Direction(NO_DIR);
}

const char* Direction::nameText() const {
  // The constructor accepts any int, so the code is checked before it indexes the table.
  return (code_ >= 0 && code_ < kDirectionCount) ? kDirectionNames[code_] : "";
}

String Direction::name() const { return String(nameText()); }

Direction Direction::compassDirection() const {
  switch (code_) {
    case NORTH: case SOUTH: case EAST: case WEST: return *this;
    case N_CLOCK: return NORTH;
    case S_CLEAR: return SOUTH;
    default: fatalError("directn", 157);
  }
}

Direction Direction::opposite() const {
  switch (code_) {
    case NORTH: return SOUTH;
    case SOUTH: return NORTH;
    case EAST: return WEST;
    case WEST: return EAST;
    default: fatalError("directn", 473);
  }
}

Direction Direction::transform(Transform transform) const {
  int t = transform.value();
  // From here on t names a real transform and can index both tables.
  if (t <= Transform::NONE || t > Transform::REF135) return *this;
  if (code_ >= PFU_X1 && code_ <= PFU_X3) return *this;
  // Only the four compass codes have a column in the image table. EAST under ROT90 reads NORTH,
  // matching Point::transform, which takes (1, 0) to (0, 1).
  if (code_ < NORTH || code_ > WEST) fatalError("directn", kNoImageLine[t]);
  return kDirectionImage[t][code_];
}

std::ostream& operator<<(std::ostream& out, Direction direction) {
  return out << direction.nameText();
}

const char* Level::name() const {
  return (code_ >= LEVEL0 && code_ <= LEVEL3) ? kLevelNames[code_] : "";
}

std::ostream& operator<<(std::ostream& out, Level level) { return out << level.value(); }

std::istream& operator>>(std::istream& in, Level& level) {
  int code = 0;
  // Reading into a local first leaves the level unchanged when no integer can be read.
  if (in >> code) level = Level(code);
  return in;
}

}  // namespace tw
