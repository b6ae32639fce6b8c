// The design file:
//
//   ;
//   ; Written by Tarnwell Version 1.1.7
//   ; Build Number 7
//   ; Build Date Dec 10 1997
//   ;
//   (DESIGN ADDER
//
//   (VERSION 1 2)
//   (BLOCK ADDER)
//   (BLOCK HALF
//    (CONSTRAINT PHYSICAL WORKBENCH REQUIRED LOC
//    (PRIM G1) (PAIR 3 4)))(TOPBLOCK ADDER)
//   (SCRIPT start.qsc)
//   (PARTNAME 8410-4)
//
//   )
//
// A BLOCK record here holds only the constraints made in the editor; the block's contents
// are in its own file.

#include "files/srdesign.h"

#include <filesystem>
#include <fstream>
#include <istream>
#include <memory>
#include <ostream>
#include <sstream>
#include <vector>

#include "design/block.h"
#include "files/conwrite.h"
#include "files/reader.h"
#include "files/toplay.h"
#include "foundation/msgids.h"
#include "foundation/paths.h"
#include "foundation/sexpr.h"
#include "foundation/util.h"

namespace tw {

namespace {

// Makes the design's directory current until the end of the scope; an empty directory is
// the current one.
class DesignDirectory {
public:
  explicit DesignDirectory(const Design* design)
      : ok_(design->directory().isEmpty() || changeDirectory(design->directory())) {}
  bool ok() const { return ok_; }

private:
  DirectoryGuard guard_;
  bool ok_;
};

// The block files go to the design's directory; one that cannot be entered fails the write
// and is said, so that a save never passes for done with nothing written.
bool blockDirectoryFailed(const Design* design, const DesignDirectory& directory, int& status) {
  if (directory.ok()) return false;
  reportMessage(Severity::Error, MessageModule::CfgWriter, design->name(), kMsgNoDirectoryInPath,
                design->directory());
  raiseStatus(status, kStatusError);
  return true;
}

// A file of the design about to be written: refused, with an ERROR of `context`, when a
// folder stands at its name or a name its write takes (a temporary, its backup) is too
// long for the file system. Checked for every file before any is written, so that a refused
// write changes no file.
bool nameWritable(const String& context, const String& path, const String& backup) {
  std::error_code error;
  if (std::filesystem::is_directory(std::string(normalizeSeparators(path).view()), error)) {
    reportMessage(Severity::Error, MessageModule::CfgWriter, reportedName(context),
                  kMsgCouldntWrite, reportedName(path));
    return false;
  }
  long limit = 0;
  const std::size_t longest = fileNameOverLimit(path, backup, limit);
  if (longest == 0) return true;
  reportMessage(Severity::Error, MessageModule::CfgWriter, reportedName(context),
                kMsgFileNameTooLong, reportedName(path), longest, limit);
  return false;
}

// The design's name is its file's name, which may hold what a symbol cannot: a blank, a
// dot, a non-ASCII letter, a parenthesis, a quote. Such a name is written as a quoted text
// in which a quote, a backslash, a parenthesis and a control character are written as "\HH"
// (two hex digits), so that it reads back exactly and a record's parentheses still count
// alone. A name that is a symbol is written as it is.
bool isPlainName(const String& name) {
  if (name.isEmpty()) return false;
  String symbol;
  std::istringstream in(name.str());
  return readSymbol(in, symbol) && symbol == name;
}

void writeDesignName(std::ostream& out, const String& name) {
  if (isPlainName(name)) {
    out << name;
    return;
  }
  static const char kHex[] = "0123456789ABCDEF";
  out << '"';
  for (char ch : name.str()) {
    auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7f || c == '"' || c == '\\' || c == '(' || c == ')')
      out << '\\' << kHex[c >> 4] << kHex[c & 15];
    else
      out << ch;
  }
  out << '"';
}

int hexDigit(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The name as writeDesignName writes it. False when there is none, or when the end of the
// file cuts it: a name cut short is not the design's.
bool readDesignName(std::istream& in, String& name) {
  int c = skipBlanks(in);
  if (c != '"') {
    if (c != ' ') in.putback(static_cast<char>(c));
    return readSymbol(in, name) && !inputEnded(in);
  }
  std::string text;
  while ((c = in.get()) != EOF && c != '"') {
    if (c == '\\' && hexDigit(in.peek()) >= 0) {
      int first = in.get();
      if (hexDigit(in.peek()) >= 0) {
        text += static_cast<char>(hexDigit(first) * 16 + hexDigit(in.get()));
        continue;
      }
      text += '\\';   // not an escape: the text as it stands
      c = first;
    }
    text += static_cast<char>(c);
  }
  if (c == EOF) return false;
  name = String(text.c_str());
  return true;
}

}  // namespace

// ---- the DESIGN record -----------------------------------------------------------------------

void Design::readBegin(int& status, std::istream& in, Thing*) {
  // The record's keyword is not compared: any opening record is the design's.
  String keyword;
  if (!nextKeywordString(in, keyword)) {
    raiseStatus(status, kStatusError);
    return;
  }
  String name;
  if (readDesignName(in, name)) setName(name);
}

void Design::readKeyword(int& status, const char* keyword, std::istream& in, Thing* context) {
  String key(keyword);
  if (key == "BLOCK") {
    Block* block = newBlock();
    readThing(block, status, in, this);
    addBlock(block);
    return;
  }
  String word;
  if (key == "TOPBLOCK") {
    readSymbol(in, word);
    word.toUpper();
    setTopBlockName(word);
  } else if (key == "SCRIPT") {
    // A name, so that a script file's extension is kept.
    readName(in, word);
    setScriptName(word);
  } else if (key == "VERSION") {
    int major, minor;
    if (readVersionRecord(status, in, name(), major, minor)) setVersion(major, minor);
  } else if (key == "PARTNAME") {
    readName(in, word);
    setPartName(word);
  } else {
    readUnknownKeyword(status, keyword, in, this);
    return;
  }
  skipToListEnd(in);
}

void Design::readEnd(int& status, Thing*) {
  if (status >= kStatusError) return;
  if (Block* top = findBlock(topBlockName())) {
    setTopBlock(top);
    top->setTop();
    return;
  }
  raiseStatus(status, kStatusError);
  reportMessage(Severity::Error, MessageModule::Reader, name(), kMsgNoTopLevelBlock,
                topBlockName());
}

void Design::writeHeader(int&, std::ostream& out, int indent) {
  writeFileBanner(out);
  for (int i = 0; i < indent; ++i) out << ' ';
  out << "(DESIGN ";
  writeDesignName(out, name());
  out << '\n';
}

void Design::writeBody(int& status, std::ostream& out, int indent) {
  // The blocks held, not loadBlocks: writing must never start a read of the file it is
  // about to replace.
  writeBodyWith(status, out, indent, blockIterator());
}

void Design::writeBodyWith(int& status, std::ostream& out, int indent,
                           TypedListIterator<Block> it) {
  writeIndent(out, indent);
  out << "(VERSION " << static_cast<std::int16_t>(versionMajor()) << ' '
      << static_cast<std::int16_t>(versionMinor()) << ')';
  for (Block* block = it.first(); block != nullptr; block = it.next()) {
    writeIndent(out, indent);
    out << "(BLOCK " << block->name();
    writeWorkbenchConstraints(*block, status, out, indent + 1);
    out << ')';
  }
  if (!topBlockName().isEmpty()) out << "(TOPBLOCK " << topBlockName() << ")\n";
  if (!scriptName().isEmpty()) out << "(SCRIPT " << scriptName() << ")\n";
  String part;
  if (partName(part) && !part.isEmpty()) out << "(PARTNAME " << part << ")\n";
  out << "\n)\n";
}

// ---- reading and writing the file ------------------------------------------------------------

bool readDesignFile(Design* design) {
  if (design->isLoaded()) return true;
  DesignDirectory directory(design);
  if (!directory.ok()) {
    reportMessage(Severity::Error, MessageModule::Reader, design->name(), kMsgNoDirectoryInPath,
                  design->directory());
    return false;
  }
  String file;
  if (!designFileName(String(), design->name(), design->fileExtension().c_str(), file))
    return false;
  if (!fileExists(file)) return false;
  std::ifstream in(file.c_str());
  skipByteOrderMark(in);
  int status = kStatusClean;
  const String openedName = design->name();
  {
    ReaderPosition position(file);
    reportMessage(Severity::Info, MessageModule::Reader, design->name(), kMsgReading, file);
    readThing(design, status, in, design);
  }
  // The record's name decides the file a save writes. Where it differs from the file's name
  // only in case, keep the file's: on a case-sensitive file system the record's spelling
  // would save into a second file beside the one the user opened.
  String recordName = design->name();
  String openedUpper = openedName;
  recordName.toUpper();
  openedUpper.toUpper();
  if (recordName == openedUpper && !openedName.isEmpty()) design->setName(openedName);
  if (status != kStatusClean) {
    reportMessage(Severity::Error, MessageModule::Reader, design->name(), kMsgProblemReading, file);
    return false;
  }
  design->setLoaded();
  design->clearModified();
  return true;
}

bool writeDesignFile(Design* design, int& status, bool force) {
  if (!design->isModified() && !force) return true;
  if (!writeDesignFileAs(design, status, design->fileExtension().c_str())) return false;
  if (status != kStatusClean) return false;
  design->clearModified();
  return true;
}

bool writeDesignFileAs(Design* design, int& status, const char* extension) {
  DesignDirectory directory(design);
  if (!directory.ok()) {
    reportMessage(Severity::Error, MessageModule::CfgWriter, design->name(), kMsgNoDirectoryInPath,
                  design->directory());
    return false;
  }
  String file;
  if (!designFileName(String(), design->name(), extension, file)) {
    raiseStatus(status, kStatusError);
    return false;
  }
  FileBackup backup = backupFileBeside(file);   // one that cannot be made does not stop the save
  std::ostringstream text;
  design->writeThing(status, text, 0);
  if (!writeFileAtomically(file, text.str())) {
    raiseStatus(status, kStatusError);
    reportMessage(Severity::Error, MessageModule::CfgWriter, design->name(), kMsgCouldntWrite,
                  file);
    return false;
  }
  backup.replaced(design->name());
  reportMessage(Severity::Info, MessageModule::CfgWriter, design->name(), kMsgFileWritten, file);
  return true;
}

bool writeModifiedBlockFiles(Design* design, int& status, bool force) {
  DesignDirectory directory(design);
  if (blockDirectoryFailed(design, directory, status)) return false;
  TypedListIterator<Block> it = design->blockIterator();
  for (Block* block = it.first(); block != nullptr; block = it.next())
    if (block->isModified() || force) block->writeFile(status);
  return status == kStatusClean;
}

bool writeBlockFiles(Design* design, int& status, const PtrList& blocks) {
  DesignDirectory directory(design);
  if (blockDirectoryFailed(design, directory, status)) return false;
  TypedListIterator<Block> it(blocks);
  for (Block* block = it.first(); block != nullptr; block = it.next()) block->writeFile(status);
  return status == kStatusClean;
}

bool chosenBlocks(Design* design, int& status, const PtrList& entries, bool force,
                  std::vector<Block*>& out) {
  TypedListIterator<DesignEntry> it(entries);
  for (DesignEntry* entry = it.first(); entry != nullptr; entry = it.next()) {
    Block* block = design->findBlock(entry->object()->name());
    if (block == nullptr) {
      reportMessage(Severity::Error, MessageModule::CfgWriter, design->name(), kMsgInternalError,
                    String::format("Couldn't find block %s", entry->object()->name().c_str()));
      raiseStatus(status, kStatusError);
      return false;
    }
    if (entry->state() != 2 || force) out.push_back(block);
  }
  return true;
}

bool writeChosenBlockFiles(Design* design, int& status, const PtrList& entries, bool force) {
  DesignDirectory directory(design);
  if (blockDirectoryFailed(design, directory, status)) return false;
  std::vector<Block*> blocks;
  if (!chosenBlocks(design, status, entries, force, blocks)) return false;
  for (Block* block : blocks) block->writeFile(status);
  return status == kStatusClean;
}

namespace {

// A file written with the others of its design: its name, its text and the temporary that
// holds the text until every file is whole.
struct FileOfDesign {
  Block* block = nullptr;   // null: the design file
  String context;
  String path;
  AtomicFile file;
};

}  // namespace

bool writeDesignFilesTogether(Design* design, int& status, const std::vector<Block*>& blocks,
                              const char* extension) {
  DesignDirectory directory(design);
  if (blockDirectoryFailed(design, directory, status)) return false;
  std::vector<std::unique_ptr<FileOfDesign>> files;
  for (Block* block : blocks) {
    files.push_back(std::make_unique<FileOfDesign>());
    files.back()->block = block;
    files.back()->context = block->describe();
  }
  files.push_back(std::make_unique<FileOfDesign>());   // the design file, last
  files.back()->context = design->name();
  // Every name first: a refused one is said once, and nothing is written.
  for (auto& f : files) {
    String lower = f->block != nullptr ? f->block->name() : String();
    lower.toLower();
    const bool named = f->block != nullptr
                           ? designFileName(String(), lower, ".cfg", f->path)
                           : designFileName(String(), design->name(), extension, f->path);
    const String backup = f->block != nullptr ? blockBackupName(f->path)
                                              : f->path + ".bak";
    if (!named || !nameWritable(f->context, f->path, backup)) {
      raiseStatus(status, kStatusError);
      return false;
    }
  }
  // Then every file under its temporary name; a failure removes the temporaries.
  for (auto& f : files) {
    std::ostringstream text;
    if (f->block != nullptr) f->block->writeThing(status, text, 0);
    else design->writeThing(status, text, 0);
    FileWrite written = FileWrite::NotOpened;
    if (f->file.open(f->path)) {
      f->file.stream() << text.str();
      written = f->file.finish();
    }
    if (written != FileWrite::Written) {
      raiseStatus(status, kStatusError);
      reportMessage(Severity::Error, MessageModule::CfgWriter, reportedName(f->context),
                    written == FileWrite::NotOpened ? kMsgCouldntWrite : kMsgErrorWriting,
                    reportedName(f->path));
      return false;
    }
  }
  if (status != kStatusClean) return false;
  // All are whole: each goes in place after the copy of the file it replaces.
  for (auto& f : files) {
    FileBackup backup =
        f->block != nullptr ? backupDesignFile(f->path) : backupFileBeside(f->path);
    if (!f->file.commit()) {
      raiseStatus(status, kStatusError);
      reportMessage(Severity::Error, MessageModule::CfgWriter, reportedName(f->context),
                    kMsgCouldntWrite, reportedName(f->path));
      return false;
    }
    backup.replaced(f->context);
    reportMessage(Severity::Info, MessageModule::CfgWriter, f->context, kMsgFileWritten, f->path);
    if (f->block != nullptr) f->block->clearModified();
  }
  return true;
}

namespace {

// A prepared layout's tiles hold copies of its placed instances' contents, which name
// objects of other blocks: written into its block file they could never be read back. The
// copies go before any block file is written; the next command that needs them prepares
// the layout again.
void releaseInstanceCopies(Design* design) {
  if (auto* top = dynamic_cast<TopLayout*>(design)) top->releasePreparedLayouts();
}

}  // namespace

bool saveDesign(Design* design, bool force) {
  releaseInstanceCopies(design);
  int status = kStatusClean;
  if (!writeDesignFile(design, status, force)) return false;
  return writeModifiedBlockFiles(design, status, force);
}

bool saveDesignAs(Design* design) {
  // The design file's name is checked before any block file is written: a refused save
  // changes no file. A folder standing at the name would refuse the design file last.
  const String file = design->filePath();   // a name that would leave the directory is said
  if (file.isEmpty() || !nameWritable(design->name(), file, file + ".bak")) return false;
  releaseInstanceCopies(design);
  // A block written under the new name before the save failed is still unsaved where the
  // design stays. (The design file comes last: a failure leaves its flag alone.)
  std::vector<Block*> modified;
  TypedListIterator<Block> it = design->blockIterator();
  for (Block* block = it.first(); block != nullptr; block = it.next())
    if (block->isModified()) modified.push_back(block);
  int status = kStatusClean;
  if (writeModifiedBlockFiles(design, status, true) && writeDesignFile(design, status, true))
    return true;
  for (Block* block : modified) block->setModified();
  return false;
}

bool saveDesignBlocks(Design* design, const PtrList& entries, bool force) {
  releaseInstanceCopies(design);
  int status = kStatusClean;
  if (!writeDesignFile(design, status, force)) return false;
  return writeChosenBlockFiles(design, status, entries, force);
}

}  // namespace tw
