#pragma once
// The program-wide colour tables of the layout drawing (one colour per colour role) and the
// view-option flags of an editor, with their loads and saves in the settings file.

#include <array>
#include <cstdint>

namespace tw {

// A colour is 0x00BBGGRR: red in the low byte.
constexpr int kColorRoles = 17;
using ColorTable = std::array<std::uint32_t, kColorRoles>;

// Colour roles as the drawing uses them.
enum ColorRole : int {
  kColorBackground = 0,
  kColorFlightLine = 1,     // a connection that counts as routed
  kColorUnroutedNet = 2,
  kColorFunctionUnit = 3,
  kColorIob = 4,            // IOBs and pads
  kColorInstanceBounds = 5, // instance outlines and the route bounding box
  kColorSelected = 6,
  kColorResources = 7,      // routing resources and empty sites
  kColorLocalWire = 8,      // 8 to 11: the wire of each level, Local to Chip Length
  kColorMagicWire = 12,
  kColorClockLine = 13,
  kColorClearLine = 14,
  kColorReserve = 16
};

// The colour of the wires of a level code (0 Local .. 3 Chip Length).
constexpr int levelColor(int level) { return kColorLocalWire + level; }

// The current colours, used for every pen and the text.
ColorTable& colorTable();
// The defaults, filled before every load.
ColorTable& defaultColorTable();

void setDefaultColors();
// Defaults, then [User Colors] "MorvelColor<role>" over them.
void loadUserColors();
void saveUserColors();
// Both tables back to the defaults (the program-wide reset).
void resetColorTables();

// The view-option flags of one editor, by index.
constexpr int kViewOptionCount = 17;
using ViewOptions = std::array<std::uint8_t, kViewOptionCount>;

enum ViewOption : int {
  kViewUnits = 0,            // function units, IOBs and pads
  kViewRouting = 1,
  kViewUnusedFlag = 2,       // loaded and saved; nothing draws by it
  kViewUnrouted = 3,
  kViewFlightLines = 4,
  kViewPrimitiveNames = 5,
  kViewUniqueNames = 6,
  kViewDefinitionNames = 7,
  kViewInstanceNames = 8,
  kViewNetNames = 9,
  kViewAllResources = 10,
  kViewUnused = 11,          // the empty sites and the chip-edge multiplexer bars
  kViewRouteBox = 12,
  kViewPadsWithoutPins = 13,
  kViewClockRouting = 14,
  kViewClearRouting = 15,
  kViewPinNames = 16
};

const ViewOptions& defaultViewOptions();
// [View Options] "MorvelViewOption<i>": the low byte of each, the default when missing.
void loadViewOptions(ViewOptions& flags);
void saveViewOptions(const ViewOptions& flags);

}  // namespace tw
