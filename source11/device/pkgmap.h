#pragma once
// The package pin map of the chosen part: for each side of the die and each position
// along it, the name of the package pin bonded there. Loaded from the part's package file
// when the part is chosen. Beside it, the writing and reading of the pad's block-file record.

#include <iosfwd>
#include <vector>

#include "foundation/side.h"
#include "foundation/tstring.h"

namespace tw {

class Part;

class PackagePinMap {
public:
  // The pin at a side and position: false (and a null name) when no map is loaded or no
  // pin lies there. The name is owned by the map.
  static bool pinAt(Side side, int position, const String*& name);
  // The first pin of that name, letter case ignored, searching BOTTOM, TOP, LEFT, RIGHT
  // and each side's positions upwards.
  static bool findPin(const char* name, Side& side, int& position);
  // The part whose map was loaded last; null before the first load.
  static Part* currentPart();
  // The positions per side of the loaded map: the die's cells per side when it was loaded.
  static int positionsPerSide();
};

// Makes an empty map for the current die and, unless the part's package file is "*",
// reads directory/<package file> into it.
bool loadPackagePinMap(const String& directory, Part* part);
// Reads a package file into the map made by loadPackagePinMap. Errors are ERROR reports of
// module Package File with the file and line; the pins read before an error stay.
bool readPackageFile(const char* path);

// For tests: no map loaded.
void resetPackagePinMap();

// The output reference of a pad site in connection records: "OUT".
bool writePadOutputRef(std::ostream& out);

// The pad's record in a block file, on a line of its own: "(PAD " name, " (PAD " net ")"
// when the pad is on a net, then the pad's extra properties, then ")". These write the
// parts before and after the extra properties.
void writePadRecordStart(std::ostream& out, int indent, const String& padName,
                         const String& netName);
void writePadRecordEnd(std::ostream& out);
// Reads the net name of a pad record's "(PAD" field, upper-cased as net names are, and
// skips the rest of the field up to its closing parenthesis.
bool readPadNetName(std::istream& in, String& netName);

}  // namespace tw
