#include "session/edsess.h"

#include "config/confset.h"
#include "design/block.h"
#include "design/design.h"
#include "design/iomap.h"
#include "design/sfumap.h"
#include "design/undo.h"
#include "device/ensmngr.h"
#include "files/edifdes.h"
#include "files/toplay.h"
#include "foundation/msgids.h"
#include "foundation/paths.h"
#include "foundation/profile.h"
#include "foundation/ptrlist.h"
#include "foundation/util.h"
#include "placer/pfinish.h"
#include "placer/pglobnet.h"
#include "script/journal.h"
#include "script/scrsess.h"
#include "session/edtrans.h"

namespace tw {

namespace {
EditSession* theSession = nullptr;
int commandCount = 0;

const char kOpenFile[] = "Open File";
}  // namespace

EditSession* getEditSession() { return theSession; }

void setEditSession(EditSession* session) {
  theSession = session;
  setUndoRecorder(session);
  // The placer's turned instances are filled by the layout transfer, routed when there is
  // no session or its Route After Place setting is on.
  setLayoutTransferHook([](Layout* dest, Layout* source, Transform t) {
    const bool route =
        getEditSession() == nullptr || profileInt("Place and Route", "RouteAfterPlace", 1) != 0;
    return transferLayout(dest, source, t, route).x != kUndefinedCoord;
  });
  if (session == nullptr) {
    setPartQuestion(nullptr);
  } else {
    setPartQuestion([session](String& out) { return session->partName(out); });
  }
}

bool CommandSession::partName(String& out) {
  out = profileString("Data", "Part", "");
  return !out.isEmpty();
}

CommandSession::CommandSession() = default;

// The records refer to the design's layouts: they go first.
CommandSession::~CommandSession() { undoRecords_.deleteAll(); }

// ---- opening and closing -----------------------------------------------------------------

bool CommandSession::closeDesign() {
  design_.reset();
  return true;
}

bool CommandSession::openFile(const String& path) {
  journalOpenFile(path);
  return openFileUnjournaled(path);
}

bool CommandSession::openFileUnjournaled(const String& path) {
  String directory;
  if (!fullDirectoryName(normalizeSeparators(path), directory)) {
    reportMessage(Severity::Warning, MessageModule::System, kOpenFile, kMsgNoDirectoryInPath, path);
    return false;
  }
  String file;
  baseFileName(path, file);
  DirectoryGuard back;
  if (!changeDirectory(directory)) {
    reportMessage(Severity::Warning, MessageModule::System, kOpenFile, kMsgErrorOpeningDirectory, directory);
    return false;
  }
  String extension, name;
  if (!splitFileName(file, extension, name) || !fileExists(file)) {
    reportMessage(Severity::Warning, MessageModule::System, kOpenFile, kMsgCouldntOpenIn, file, directory);
    return false;
  }
  if (extension == "edn" || extension == "des") {
    if (design_) {
      reportMessage(Severity::Error, MessageModule::System, kOpenFile, kMsgOnlyOneDesignOpen, design_->name());
      return false;
    }
  }
  if (extension == "edn") {
    if (!importEdif(directory, name)) return false;
    // The design written is opened as part of this request: a replayed journal imports and
    // opens once.
    return openFileUnjournaled(joinPath(directory, name + ".des"));
  }
  if (extension == "des") return openDesignFile(directory, name);
  if (extension == "qsc") return runScriptFile(directory, file);
  reportMessage(Severity::Error, MessageModule::System, kOpenFile, kMsgUnknownFileType, extension);
  return false;
}

bool CommandSession::importEdif(const String& directory, const String& name) {
  return importEdifNetlist(directory, name);
}

bool CommandSession::openDesignFile(const String& directory, const String& name) {
  design_ = std::make_unique<TopLayout>();
  design_->setName(name);
  design_->setDirectory(directory);
  bool ok = design_->load();
  if (!ok) design_.reset();
  return ok;
}

// ---- undoable commands -------------------------------------------------------------------

void CommandSession::beginCommand(const String& name) {
  undoRecords_.deleteAll();
  commandName_ = name;
  undoDone_ = true;
  ++commandCount;
}

TypedListIterator<UndoPlaceRecord> CommandSession::undoRecords() const {
  return TypedListIterator<UndoPlaceRecord>(undoRecords_);
}

void CommandSession::appendUndoRecord(UndoPlaceRecord* record) { undoRecords_.append(record); }

// The records of the command as they stand: whatever applying them may append belongs to
// no replay of this one.
std::vector<UndoPlaceRecord*> CommandSession::recordsSnapshot() const {
  std::vector<UndoPlaceRecord*> records;
  TypedListIterator<UndoPlaceRecord> it = undoRecords();
  for (UndoPlaceRecord* record = it.first(); record != nullptr; record = it.next())
    records.push_back(record);
  return records;
}

bool CommandSession::undo() {
  if (!canUndo()) return false;
  undoDone_ = false;
  std::vector<UndoPlaceRecord*> records = recordsSnapshot();
  for (auto it = records.rbegin(); it != records.rend(); ++it) (*it)->apply(true);
  return true;
}

bool CommandSession::redo() {
  if (!canRedo()) return false;
  undoDone_ = true;
  for (UndoPlaceRecord* record : recordsSnapshot()) record->apply(false);
  return true;
}

int CommandSession::commandCounter() { return commandCount; }
void CommandSession::resetCommandCounter() { commandCount = 0; }

bool EditSession::partName(String& out) {
  if (CommandSession::partName(out)) {
    reportMessage(Severity::Info, MessageModule::PackageFile, String(), kMsgText,
                  String::format("Part %s taken from INI or .rc file", out.c_str()));
    return true;
  }
  PtrList parts;
  loadPartList(parts);
  TypedListIterator<Part> it(parts);
  for (Part* part = it.first(); part != nullptr; part = it.next()) {
    int answer = askUser(kMsgUsePart, part->name());
    if (answer == 0) {
      out = part->name();
      return true;
    }
    if (answer != 1) break;
  }
  out = String();
  return false;
}

bool mapDesignBlocks(Design* design, int& status) {
  bool ok = true;
  TypedListIterator<Block> it = design->blockIterator();
  for (Block* block = it.first(); block != nullptr; block = it.next()) {
    // Not short-circuited: a block that fails still gets the later passes, so that every
    // fault of every block is reported at once.
    ok = mapGlobalNets(block, status) && ok;
    ok = mapBlockIobs(block, status) && ok;
    ok = mapSfuGroups(block, status) && ok;
  }
  return ok;
}

int CommandSession::bitweaveBusWidth() const { return busWidthCode(); }
int CommandSession::bitweaveSerialSpeed() const { return configSerialSpeed(); }
bool CommandSession::bitweaveUseTtl() const { return tw::bitweaveUseTtl(); }
bool CommandSession::bitweaveGclkEnabled() const { return !gclkEnabled(); }
bool CommandSession::bitweaveWriteZero() const { return writeZeroData(); }
bool CommandSession::bitweaveWildcards() const { return wildcardsEnabled(); }
bool CommandSession::bitweaveSymEnabled() const { return symEnabled(); }
bool CommandSession::bitweaveRalEnabled() const { return ralEnabled(); }
void CommandSession::bitweaveSetBusWidth(int code) { setBusWidthCode(code); }
void CommandSession::bitweaveSetSerialSpeed(int speed) { setConfigSerialSpeed(speed); }
void CommandSession::bitweaveSetUseTtl(bool useTtl) { tw::bitweaveSetUseTtl(useTtl); }
void CommandSession::bitweaveSetGclkEnabled(bool disabled) { setGclkEnabled(!disabled); }
void CommandSession::bitweaveSetWriteZero(bool enabled) { setWriteZeroData(enabled); }
void CommandSession::bitweaveSetWildcards(bool enabled) { setWildcardsEnabled(enabled); }
void CommandSession::bitweaveSetSymEnabled(bool enabled) { setSymEnabled(enabled); }
void CommandSession::bitweaveSetRalEnabled(bool enabled) { setRalEnabled(enabled); }
bool CommandSession::queryBitweaveOutputName(String& name) const { return bitweaveOutputName(name); }
bool CommandSession::assignBitweaveOutputName(const String& path) {
  return setBitweaveOutputName(path);
}

}  // namespace tw
