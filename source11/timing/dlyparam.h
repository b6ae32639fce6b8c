#pragma once
// The device delay parameters of the chosen part: named 32-bit float values (nanoseconds,
// load contributions and load coefficients), read from the part's delay-parameter file and
// looked up by name without regard to letter case. Names that a lookup fails to find are
// collected so that the delay-table and SDF writers can list them.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/tstring.h"

namespace tw {

class DelayParameterTable {
public:
  DelayParameterTable() { newStamp(); }
  DelayParameterTable(const DelayParameterTable&) = delete;
  DelayParameterTable& operator=(const DelayParameterTable&) = delete;

  // Reads directory/fileName unless that file is the one read last. A file that cannot be
  // opened leaves the table as it was and answers false. Warnings about the file's lines
  // name the file and the line ("<path>:<line>") as their context.
  bool read(const String& directory, const String& fileName);

  // Empties the table, the unknown names included. The source path stays: a later read of
  // the same file answers at once.
  void clear();
  // For tests: empty, and no file read yet.
  void reset();

  void reserve(int capacity);
  // A name already present keeps its place and takes the new value (warning 49280).
  void addParameter(const char* name, float value, const String& context);

  // The index of the name, or -1, in which case the name is noted as unknown.
  int indexOf(const char* name);
  // As indexOf, searching outward from an index where the name is expected to be near.
  int indexOfFrom(const char* name, int hint);
  // The caller passes an index that came from a lookup and is not -1.
  float value(int index) const { return values_[index]; }
  // 0 for a name that is not in the table (it is then noted as unknown).
  float valueOf(const char* name);

  // Indexes of base_R, base_KR, base_F and base_KF (each -1 when absent).
  void loadDelayIndexes(const char* base, int& rise, int& riseLoad, int& fall, int& fallLoad);
  // Indexes of base_R and base_F (each -1 when absent).
  void delayIndexes(const char* base, int& rise, int& fall);

  // The unknown names separated by ", ", cut off with "and more" past 800 characters.
  String unknownNamesText() const;
  int matchParameters(const char*) const { return 0; }

  int count() const { return static_cast<int>(names_.size()); }
  int capacity() const { return capacity_; }
  int lastIndex() const { return count() - 1; }
  const std::string& nameAt(int index) const { return names_[index]; }
  int unknownCount() const { return static_cast<int>(unknown_.size()); }
  const String& sourcePath() const { return sourcePath_; }

  // The order of names: bytes compared after folding A-Z to lower case.
  static int compareNames(const char* a, const char* b);

  // A value that changes whenever an index or value handed out before may no longer hold
  // (names entered, a value replaced, the table cleared) and never repeats; lookups cached
  // under one stamp stay valid while the stamp is the same. Never 0.
  uint64_t stamp() const { return stamp_; }
  // Makes every cached lookup stale without changing the table.
  void invalidateLookups() { newStamp(); }

private:
  // Binary search: true and the index when found, else false and the insertion point.
  static bool search(const std::vector<std::string>& names, const char* name, int& index);
  void noteUnknown(const char* name);
  void newStamp();
  void parseLine(const std::string& line, const String& where, bool& ended);

  // Names and values are parallel and kept in name order; capacity_ mirrors the number of
  // slots the table has promised to hold before it must grow (it follows "num_params").
  std::vector<std::string> names_;
  std::vector<float> values_;
  int capacity_ = 0;
  String sourcePath_;
  std::vector<std::string> unknown_;
  uint64_t stamp_ = 0;
};

// The one table of the program.
DelayParameterTable& delayParameters();

// Loads the table from directory/fileName when a part is chosen; reports its own failures.
bool readDelayParameters(const String& directory, const String& fileName);

}  // namespace tw
