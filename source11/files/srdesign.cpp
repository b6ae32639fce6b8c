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

// "PATH: REASON" for the report of a file that could not be written: the full path (a long
// one shortened as every reported name) and the system's reason.
String failedFileText(const String& path, const std::error_code& error) {
  const String text = reportedName(failedWriteText(path, std::error_code()));
  return error ? text + ": " + error.message().c_str() : text;
}

// A file of the design about to be written: refused, with an ERROR of `context`, when a
// folder stands at its name or a name its write takes (a temporary, its backup) is too
// long for the file system. Checked for every file before any is written, so that a refused
// write changes no file. Where a link stands at the file's or the backup's name, the names
// the write takes are beside the file the link names.
bool nameWritable(const String& context, const String& path, const String& backup) {
  // The running journal is never written to or through: not as the file, its backup or
  // the temporary of either.
  for (const String& reached : {path, AtomicFile::temporaryName(writtenFileName(path)), backup,
                                AtomicFile::temporaryName(writtenFileName(backup))})
    if (isRunningJournalFile(reached)) {
      reportMessage(Severity::Error, MessageModule::CfgWriter, reportedName(context),
                    kMsgOpenWouldReachJournal, reportedName(path), reportedName(reached));
      return false;
    }
  std::error_code error;
  if (std::filesystem::is_directory(std::string(normalizeSeparators(path).view()), error)) {
    reportMessage(Severity::Error, MessageModule::CfgWriter, reportedName(context),
                  kMsgCouldntWrite,
                  failedFileText(path, std::make_error_code(std::errc::is_a_directory)));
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
  std::vector<FileToWrite> files(1);
  if (!designFileToWrite(design, extension, files.front())) {
    raiseStatus(status, kStatusError);
    return false;
  }
  return writeFilesTogether(files, status);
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

bool designFileToWrite(Design* design, const char* extension, FileToWrite& out) {
  if (!designFileName(String(), design->name(), extension, out.path)) return false;
  out.context = design->name();
  out.backup = out.path + ".bak";
  out.write = [design](int& status, std::ostream& text) { design->writeThing(status, text, 0); };
  out.written = [] {};
  return true;
}

bool writeFilesTogether(std::vector<FileToWrite>& files, int& status) {
  // Every name first: a refused one is said once, and nothing is written.
  for (const FileToWrite& f : files)
    if (!nameWritable(f.context, f.path, f.backup)) {
      raiseStatus(status, kStatusError);
      return false;
    }
  // Then every file under its temporary name; a failure removes the temporaries.
  std::vector<std::unique_ptr<AtomicFile>> temporaries;
  int written = kStatusClean;
  for (FileToWrite& f : files) {
    std::ostringstream text;
    f.write(written, text);
    auto file = std::make_unique<AtomicFile>();
    FileWrite made = FileWrite::NotOpened;
    if (file->open(f.path)) {
      const std::string contents = text.str();
      file->stream().write(contents.data(), static_cast<std::streamsize>(contents.size()));
      made = file->finish();
    }
    if (made != FileWrite::Written) {
      raiseStatus(status, kStatusError);
      reportMessage(Severity::Error, MessageModule::CfgWriter, reportedName(f.context),
                    made == FileWrite::NotOpened ? kMsgCouldntWrite : kMsgErrorWriting,
                    failedFileText(f.path, file->error()));
      return false;
    }
    temporaries.push_back(std::move(file));
  }
  // A text that could not be written whole replaces no earlier file.
  raiseStatus(status, written);
  if (written != kStatusClean) return false;
  // All are whole: each goes in place after the copy of the file it replaces. Each keeps the
  // file it replaced, and the copy the earlier backup, until every file is in place: a file
  // that cannot be put in place brings every one back as it stood (the very file, its mode
  // and its links with it). The signals that end the program wait until then.
  TerminationHold hold;
  std::vector<FileBackup> backups;
  backups.reserve(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    const FileToWrite& f = files[i];
    backups.emplace_back(f.path, f.backup);
    if (temporaries[i]->commitKeeping() == FileWrite::Written) continue;
    const std::error_code failure = temporaries[i]->error();
    // Every file of the write as it stood before: the backup just copied, then each file
    // already replaced, with its backup.
    backups[i].putBack();
    for (std::size_t j = i; j-- > 0;) {
      temporaries[j]->putBack();
      backups[j].putBack();
    }
    raiseStatus(status, kStatusError);
    reportMessage(Severity::Error, MessageModule::CfgWriter, reportedName(f.context),
                  kMsgCouldntWrite, failedFileText(f.path, failure));
    return false;
  }
  // Every file stands: what they replaced goes.
  for (auto& file : temporaries) file->discard();
  // A status raised before the write (a record the read skipped) claims no success.
  for (std::size_t i = 0; i < files.size(); ++i) {
    backups[i].replaced(files[i].context);
    if (status != kStatusClean) continue;
    reportMessage(Severity::Info, MessageModule::CfgWriter, files[i].context, kMsgFileWritten,
                  files[i].path);
    files[i].written();
  }
  return true;
}

bool writeDesignFilesTogether(Design* design, int& status, const std::vector<Block*>& blocks,
                              const char* extension) {
  DesignDirectory directory(design);
  if (blockDirectoryFailed(design, directory, status)) return false;
  std::vector<FileToWrite> files(blocks.size() + 1);
  for (std::size_t i = 0; i < blocks.size(); ++i)
    if (!blockFileToWrite(blocks[i], files[i])) {
      raiseStatus(status, kStatusError);
      return false;
    }
  // The design file last.
  if (extension == nullptr) files.pop_back();
  else if (!designFileToWrite(design, extension, files.back())) {
    raiseStatus(status, kStatusError);
    return false;
  } else {
    files.back().written = [design] { design->clearModified(); };
  }
  return writeFilesTogether(files, status);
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

// The design file (when modified) and the modified block files go in place as one write:
// a save that fails changes no file.
bool saveDesign(Design* design, bool force) {
  releaseInstanceCopies(design);
  std::vector<Block*> blocks;
  TypedListIterator<Block> it = design->blockIterator();
  for (Block* block = it.first(); block != nullptr; block = it.next())
    if (block->isModified() || force) blocks.push_back(block);
  const bool designFile = design->isModified() || force;
  int status = kStatusClean;
  return writeDesignFilesTogether(design, status, blocks,
                                  designFile ? design->fileExtension().c_str() : nullptr) &&
         status == kStatusClean;
}

bool saveDesignAs(Design* design) {
  // The design file's name is checked with the rest before any file is written: a refused
  // save changes no file.
  if (design->filePath().isEmpty()) return false;   // a name that would leave the directory
  releaseInstanceCopies(design);
  // Every block file and the design file go in place as one write. On failure the blocks
  // are still unsaved where the design stays.
  std::vector<Block*> blocks;
  TypedListIterator<Block> it = design->blockIterator();
  for (Block* block = it.first(); block != nullptr; block = it.next()) blocks.push_back(block);
  std::vector<bool> modified;
  for (Block* block : blocks) modified.push_back(block->isModified());
  int status = kStatusClean;
  if (writeDesignFilesTogether(design, status, blocks, design->fileExtension().c_str()) &&
      status == kStatusClean)
    return true;
  for (std::size_t i = 0; i < blocks.size(); ++i)
    if (modified[i]) blocks[i]->setModified();
  return false;
}

bool saveDesignBlocks(Design* design, const PtrList& entries, bool force) {
  releaseInstanceCopies(design);
  int status = kStatusClean;
  std::vector<Block*> blocks;
  if (!chosenBlocks(design, status, entries, force, blocks)) return false;
  const bool designFile = design->isModified() || force;
  return writeDesignFilesTogether(design, status, blocks,
                                  designFile ? design->fileExtension().c_str() : nullptr) &&
         status == kStatusClean;
}

}  // namespace tw
