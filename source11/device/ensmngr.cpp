#include "device/ensmngr.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <istream>

#include "device/die.h"
#include "device/pkgmap.h"
#include "foundation/msgids.h"
#include "foundation/paths.h"
#include "foundation/profile.h"
#include "foundation/ptrlist.h"
#include "foundation/sexpr.h"
#include "foundation/util.h"
#include "timing/dlyparam.h"

namespace tw {

namespace {

struct PartState {
  PtrList parts;        // the records of the last read of the part list
  PtrList retired;      // records of failed reads, kept because callers may hold them
  bool loaded = false;
  Part* current = nullptr;
  // The data directory the list was last read from, absolute; empty before.
  String listDirectory;
  // Every data file opened, absolute as it was at its opening.
  std::vector<String> opened;
};

// Never destroyed: the records are handed out for the life of the program.
PartState& partState() {
  static PartState* state = new PartState;
  return *state;
}

int nextNonBlank(std::istream& in) {
  int c = skipBlanks(in);   // a blank only at the end of the input
  return c == ' ' ? EOF : c;
}

}  // namespace

// ---- Part -----------------------------------------------------------------------------------

Part::Part(const String& device, const String& dieFile, const String& package,
           const String& packageFile, const String& speedGrade, const String& delayFile)
    : device_(device), dieFile_(dieFile), package_(package), packageFile_(packageFile),
      speedGrade_(speedGrade), delayFile_(delayFile) {
  buildName();
}

void Part::buildName() {
  name_ = String::format("%s%s-%s", device_.c_str(), package_.c_str(), speedGrade_.c_str());
}

void Part::readBegin(int& status, std::istream& in, Thing*) {
  // Symbols for the names, file names (which hold "." and "-") for the files.
  if (!readSymbol(in, device_)) raiseStatus(status, kStatusError);
  if (!readName(in, dieFile_)) raiseStatus(status, kStatusError);
  if (!readSymbol(in, package_)) raiseStatus(status, kStatusError);
  if (!readName(in, packageFile_)) raiseStatus(status, kStatusError);
  if (!readSymbol(in, speedGrade_)) raiseStatus(status, kStatusError);
  if (!readName(in, delayFile_)) raiseStatus(status, kStatusError);
  buildName();
}

void Part::readKeyword(int&, const char*, std::istream&, Thing*) {}
void Part::readEnd(int&, Thing*) {}

String Part::describe() const { return name_; }

// ---- the part list --------------------------------------------------------------------------

String dataDirectory() {
  const String path = profileString("Data", "Path", "");
  if (!path.isEmpty()) return pathFromStartup(path);
  // Where a bare file name is read now: the design's folder while the driver works in it.
  std::error_code error;
  const std::filesystem::path here = std::filesystem::current_path(error);
  return error ? String() : String(here.string());
}

namespace {

// A file of the data directory as its reader opens it.
String dataFile(const String& directory, const String& name) {
  return joinPath(normalizeSeparators(directory), normalizeSeparators(name));
}

String partListFileIn(const String& directory) {
  return dataFile(directory, profileString("Data", "PartList", "partlist.qn9"));
}

}  // namespace

String partListFileName() { return partListFileIn(dataDirectory()); }

void noteDataFileRead(const String& path) {
  if (path.isEmpty()) return;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path.str(), error);
  const String file = error ? path : String(absolute.string());
  std::vector<String>& opened = partState().opened;
  if (std::find(opened.begin(), opened.end(), file) == opened.end()) opened.push_back(file);
}

std::vector<String> dataFilesRead() {
  const PartState& s = partState();
  std::vector<String> files = s.opened;
  if (s.listDirectory.isEmpty()) return files;
  // Any part of the list may be chosen later, and the tips read, from the same folder.
  files.push_back(dataFile(s.listDirectory, String("tarnwell.tip")));
  TypedListIterator<Part> it(s.parts);
  for (const Part* part = it.first(); part != nullptr; part = it.next()) {
    files.push_back(dataFile(s.listDirectory, part->dieFile()));
    if (part->packageFile() != "*") files.push_back(dataFile(s.listDirectory, part->packageFile()));
    files.push_back(dataFile(s.listDirectory, part->delayFile()));
  }
  return files;
}

namespace {

void appendParts(const PtrList& from, PtrList& to) {
  ListIterator it(from);
  for (Thing* item = it.first(); item != nullptr; item = it.next()) to.append(item);
}

// Reads every entry of the part list; false when one of them was incomplete.
bool readPartList(std::istream& in, const String& fileName, PtrList& parts) {
  int status = kStatusClean;
  while (nextNonBlank(in) != EOF) {
    in.unget();
    auto* part = new Part;
    int partStatus = kStatusClean;
    part->readBegin(partStatus, in, nullptr);
    part->readEnd(partStatus, nullptr);
    parts.append(part);
    if (partStatus != kStatusClean) {
      raiseStatus(status, partStatus);
      reportMessage(Severity::Error, MessageModule::PackageFile, fileName, kMsgInternalError,
                    String::format("Line %d: Incomplete part; expected a device, a die file, a "
                                   "package, a package file, a speed grade and a delay file",
                                   currentLineNumber()));
      // Resume at the next line; a character no token takes must not stop the reading.
      if (in.peek() != '\n') in.get();
      while (in.peek() != EOF && in.peek() != '\n') in.get();
      in.clear(in.rdstate() & ~std::ios::failbit);
    }
    int c = nextNonBlank(in);
    if (c == EOF) break;
    if (c != ')') in.unget();
  }
  return status == kStatusClean;
}

enum class ListRead { Read, Incomplete, Unopened };

ListRead readPartListOnce(PtrList& list) {
  PartState& s = partState();
  if (!s.loaded) {
    const String directory = dataDirectory();
    const String fileName = partListFileIn(directory);
    std::ifstream in(fileName.c_str(), std::ios::binary);
    if (!in) {
      reportMessage(Severity::Error, MessageModule::PackageFile, "Part File", kMsgCannotOpenFile,
                    fileName);
      return ListRead::Unopened;
    }
    // A list read before without success is read again in full; its records stay alive
    // but leave the list, so no part is listed twice.
    while (Thing* old = s.parts.popHead()) s.retired.append(old);
    s.listDirectory = directory;
    noteDataFileRead(fileName);
    ReaderPosition position(fileName);
    s.loaded = readPartList(in, fileName, s.parts);
  }
  appendParts(s.parts, list);
  return s.loaded ? ListRead::Read : ListRead::Incomplete;
}

}  // namespace

bool loadPartList(PtrList& list) { return readPartListOnce(list) == ListRead::Read; }

Part* currentPart() { return partState().current; }

bool findPart(const String& name) { return loadPart(name) == PartLoad::Loaded; }

PartLoad loadPart(const String& name) {
  PartState& s = partState();
  PtrList parts;
  switch (readPartListOnce(parts)) {
    case ListRead::Read: break;
    // The list has said it cannot be opened; whether it holds the part is not known.
    case ListRead::Unopened: return PartLoad::Unreadable;
    case ListRead::Incomplete:
      reportMessage(Severity::Error, MessageModule::PackageFile, String(), kMsgNoPartCalled, name);
      return PartLoad::Unknown;
  }
  String directory = dataDirectory();
  Part* part = nullptr;
  ListIterator it(parts);
  for (Thing* item = it.first(); item != nullptr; item = it.next()) {
    auto* candidate = static_cast<Part*>(item);
    if (name.isEmpty() || candidate->name() == name) {
      part = candidate;
      break;
    }
  }
  if (part == nullptr) {
    reportMessage(Severity::Error, MessageModule::PackageFile, String(), kMsgNoPartCalled, name);
    return PartLoad::Unknown;
  }
  if (s.current != nullptr && s.current->sameName(*part)) return PartLoad::Loaded;

  s.current = nullptr;
  noteDataFileRead(dataFile(directory, part->dieFile()));
  bool ok = readDieFile(directory, part);
  if (!ok) {
    reportMessage(Severity::Error, MessageModule::PackageFile, directory, kMsgProblemReading,
                  "die file");
  } else {
    if (part->packageFile() != "*") noteDataFileRead(dataFile(directory, part->packageFile()));
    if (!(ok = loadPackagePinMap(directory, part))) {
      reportMessage(Severity::Error, MessageModule::PackageFile, directory, kMsgProblemReading,
                    "package file");
    } else {
      noteDataFileRead(dataFile(directory, part->delayFile()));
      ok = readDelayParameters(directory, part->delayFile());
    }
  }
  if (!ok) return PartLoad::Unreadable;
  s.current = part;
  return PartLoad::Loaded;
}

String tipsFileName() { return dataFile(dataDirectory(), String("tarnwell.tip")); }

void resetPartList() {
  PartState& s = partState();
  s.current = nullptr;
  s.loaded = false;
  s.listDirectory = String();
  s.opened.clear();
  while (Thing* old = s.parts.popHead()) s.retired.append(old);
}

}  // namespace tw
