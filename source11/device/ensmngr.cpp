#include "device/ensmngr.h"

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

String dataDirectory() { return pathFromStartup(profileString("Data", "Path", "")); }

String partListFileName() {
  return joinPath(dataDirectory(),
                  normalizeSeparators(profileString("Data", "PartList", "partlist.qn9")));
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

}  // namespace

bool loadPartList(PtrList& list) {
  PartState& s = partState();
  if (!s.loaded) {
    String fileName = partListFileName();
    std::ifstream in(fileName.c_str(), std::ios::binary);
    if (!in) {
      reportMessage(Severity::Error, MessageModule::PackageFile, "Part File", kMsgCannotOpenFile,
                    fileName);
      return false;
    }
    // A list read before without success is read again in full; its records stay alive
    // but leave the list, so no part is listed twice.
    while (Thing* old = s.parts.popHead()) s.retired.append(old);
    ReaderPosition position(fileName);
    s.loaded = readPartList(in, fileName, s.parts);
  }
  appendParts(s.parts, list);
  return s.loaded;
}

Part* currentPart() { return partState().current; }

bool findPart(const String& name) {
  PartState& s = partState();
  PtrList parts;
  if (!loadPartList(parts)) {
    reportMessage(Severity::Error, MessageModule::PackageFile, String(), kMsgNoPartCalled, name);
    return false;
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
    return false;
  }
  if (s.current != nullptr && s.current->sameName(*part)) return true;

  s.current = nullptr;
  bool ok = readDieFile(directory, part);
  if (!ok) {
    reportMessage(Severity::Error, MessageModule::PackageFile, directory, kMsgProblemReading,
                  "die file");
  } else if (!(ok = loadPackagePinMap(directory, part))) {
    reportMessage(Severity::Error, MessageModule::PackageFile, directory, kMsgProblemReading,
                  "package file");
  } else {
    ok = readDelayParameters(directory, part->delayFile());
  }
  if (ok) s.current = part;
  return ok;
}

void resetPartList() {
  PartState& s = partState();
  s.current = nullptr;
  s.loaded = false;
  while (Thing* old = s.parts.popHead()) s.retired.append(old);
}

}  // namespace tw
