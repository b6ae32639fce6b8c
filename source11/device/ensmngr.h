#pragma once
// The parts of the device family and the choice of one. A part is a die in a package at a
// speed grade; the part list "partlist.qn9" in the data directory names every part with
// its die file, package file and delay-parameter file. Choosing a part loads all three.

#include <vector>

#include "foundation/thing.h"
#include "foundation/tstring.h"

namespace tw {

class PtrList;

// One entry of the part list.
class Part : public Thing {
public:
  Part() = default;
  Part(const String& device, const String& dieFile, const String& package,
       const String& packageFile, const String& speedGrade, const String& delayFile);

  // Reads the six tokens of an entry; a missing one raises the status to 3.
  void readBegin(int& status, std::istream& in, Thing* context) override;
  void readKeyword(int& status, const char* keyword, std::istream& in, Thing* context) override;
  void readEnd(int& status, Thing* context) override;
  String describe() const override;

  const String& device() const { return device_; }
  const String& dieFile() const { return dieFile_; }
  const String& package() const { return package_; }
  const String& packageFile() const { return packageFile_; }   // "*": no package file
  const String& speedGrade() const { return speedGrade_; }
  const String& delayFile() const { return delayFile_; }
  // device, package and speed grade: "8410PQ208-2".
  const String& name() const { return name_; }
  bool sameName(const Part& other) const { return name_ == other.name_; }

private:
  void buildName();

  String device_;
  String dieFile_;
  String package_;
  String packageFile_;
  String speedGrade_;
  String delayFile_;
  String name_;
};

// [Data] "Path" joined with [Data] "PartList" (default "partlist.qn9").
String partListFileName();
// The data directory: [Data] "Path" (default empty), read at each call, absolute. A relative
// path is taken from the directory the program started in (`pathFromStartup`); an empty one
// is the current directory, so that a run working in a design's folder reads the data kept
// beside the design.
String dataDirectory();

// The data files of this run, each absolute as it was when it was opened, so that no output
// replaces one whatever name the output takes: the part list, the die, package and delay files
// of every part it lists and the tips file, all in the folder the list was read from, and every
// data file opened since (an empty [Data] "Path" follows the current directory, so a later
// choice of a part may read another folder's). None before the part list is read.
std::vector<String> dataFilesRead();
// Adds a data file opened outside the choice of a part (the tips).
void noteDataFileRead(const String& path);
// The tips file "tarnwell.tip", in the data directory as the part data are.
String tipsFileName();

// Reads the part list unless it has been read already, then appends every known part to
// the list (the records stay owned by the program). False when the file was not read
// completely.
bool loadPartList(PtrList& list);

// How a choice of a part ended. Unreadable: the part list could not be opened, or the part's
// die, package or delay file could not be read; each has said so, and nothing follows from it.
// Unknown: no such part (or a part list with an incomplete entry), said as "No part called".
enum class PartLoad { Loaded, Unknown, Unreadable };

// Selects the part of that name (the first of the list for an empty name) and loads its
// die, package and delay-parameter files. Selecting the current part again loads nothing.
PartLoad loadPart(const String& name);
bool findPart(const String& name);
// The part selected last; null before any and after a failed selection.
Part* currentPart();

// For tests: forget the part list and the selection.
void resetPartList();

}  // namespace tw
