/*
 * Holds two colour tables and copies the current one, and an editor's view flags, to and from the
 * settings file. A colour load first refills the default table from the constants, then reads each
 * role with that default as fallback, so missing keys still leave a full table. Both tables are
 * shared state handed out by reference, so a change through an accessor reaches later callers.
 */
#include "draw/colors.h"

#include <cstdio>

#include "foundation/profile.h"

namespace tw {

namespace {

constexpr ColorTable kDefaultColors = {
    0x000000,   // background: black
    0x0000ff,   // flight lines: red
    0x0000ff,   // unrouted nets
    0x0000ff,   // function units
    0x0000ff,   // IOBs
    0xff0000,   // instance bounds: blue
    0x00e0e0,   // selected: yellow
    0x828282,   // routing resources: grey
    0x00ff00, 0x00ff00, 0x00ff00, 0x00ff00, 0x00ff00,   // wires of every level, magic: green
    0x0000ff,   // clock lines
    0x0000ff,   // clear lines
    0x00e0e0,   // role 15, which nothing draws with
    0x0000ff};  // RESERVE constraints

constexpr ViewOptions kDefaultViewOptions = {1, 1, 1, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 1, 1};

ColorTable currentColors = kDefaultColors;
ColorTable defaultColors = kDefaultColors;

// Joins prefix and index, as in MorvelColor16. The text lives inside the object, so a temporary
// Key serves only until the end of the call it is passed to.
struct Key {
  char text[32];
  Key(const char* prefix, int index) { std::snprintf(text, sizeof text, "%s%d", prefix, index); }
};

constexpr const char* kColorsSection = "User Colors";
constexpr const char* kViewSection = "View Options";

}  // namespace

ColorTable& colorTable() { return currentColors; }
ColorTable& defaultColorTable() { return defaultColors; }

void setDefaultColors() { defaultColors = kDefaultColors; }

void loadUserColors() {
  setDefaultColors();
  for (int r = 0; r < kColorRoles; ++r)
    currentColors[r] = static_cast<std::uint32_t>(profileInt(
        kColorsSection, Key("MorvelColor", r).text, static_cast<int>(defaultColors[r])));
}

void saveUserColors() {
  for (int r = 0; r < kColorRoles; ++r)
    setProfileInt(kColorsSection, Key("MorvelColor", r).text, static_cast<int>(currentColors[r]));
}

void resetColorTables() {
  currentColors = kDefaultColors;
  defaultColors = kDefaultColors;
}

const ViewOptions& defaultViewOptions() { return kDefaultViewOptions; }

void loadViewOptions(ViewOptions& flags) {
  for (int i = 0; i < kViewOptionCount; ++i)
    flags[i] = static_cast<std::uint8_t>(
        profileInt(kViewSection, Key("MorvelViewOption", i).text, kDefaultViewOptions[i]) & 0xff);
}

// Flags go out as signed bytes: 200 is written as -56, and the mask with 0xff in loadViewOptions
// turns -56 back into 200.
void saveViewOptions(const ViewOptions& flags) {
  for (int i = 0; i < kViewOptionCount; ++i)
    setProfileInt(kViewSection, Key("MorvelViewOption", i).text,
                  static_cast<int>(static_cast<std::int8_t>(flags[i])));
}

}  // namespace tw
