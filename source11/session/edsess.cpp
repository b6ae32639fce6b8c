#include "session/edsess.h"

#include <algorithm>
#include <filesystem>

#include "config/confset.h"
#include "design/block.h"
#include "design/design.h"
#include "design/iomap.h"
#include "design/sfumap.h"
#include "design/instance.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "design/siob.h"
#include "design/spad.h"
#include "design/undo.h"
#include "device/ensmngr.h"
#include "device/phconn.h"
#include "device/sdstring.h"
#include "draw/drawmgr.h"
#include "files/blkcomp.h"
#include "files/edifdes.h"
#include "files/reader.h"
#include "files/srdesign.h"
#include "files/toplay.h"
#include "foundation/msgids.h"
#include "foundation/paths.h"
#include "foundation/profile.h"
#include "foundation/progress.h"
#include "foundation/ptrlist.h"
#include "foundation/util.h"
#include "placer/pfinish.h"
#include "placer/pglobnet.h"
#include "router/laysinks.h"
#include "router/layserv.h"
#include "script/scrsess.h"
#include "session/edtrans.h"
#include "session/journal.h"

namespace tw {

namespace {
CommandSession* theSession = nullptr;
int commandCount = 0;
// The pop-up level to restore after a script file.
int savedPopUpLevel = 2;

const char kOpenFile[] = "Open File";

// What no output may replace besides the files named on the command line: the open design's
// files with their backups, the settings in use, the data files and the running journal. All
// are absolute, so a script's folder changes none of them. The data files are those the run
// opened, not the data folder as it is named now: an empty [Data] Path follows the current
// directory, which a script's chdir moves.
std::vector<String> filesOutputsKeep(const CommandSession& session) {
  std::vector<String> files = session.designFiles();
  files.push_back(profileFileName());
  const std::vector<String> data = dataFilesRead();
  files.insert(files.end(), data.begin(), data.end());
  const String journal = journalFilePath();
  if (!journal.isEmpty()) files.push_back(journal);
  return files;
}

// The block files the design file at `path` lists, read from it without a report; none when
// it cannot be read. A file that fails to read still names the blocks it listed before its
// fault.
std::vector<String> listedBlockFiles(const String& path) {
  std::vector<String> files;
  String directory, file, extension, name;
  const String normal = normalizeSeparators(path);
  if (!fullDirectoryName(normal, directory) || !baseFileName(normal, file) ||
      !splitFileName(file, extension, name) || !fileExists(normal))
    return files;
  TopLayout design;
  design.setDirectory(directory);
  design.setName(name);
  design.setFileExtension(String(file.view().substr(name.view().size())));
  Messenger& m = messenger();
  const int popUpLevel = m.popUpLevel;
  m.popUpLevel = 0;
  readDesignFile(&design);
  m.popUpLevel = popUpLevel;
  TypedListIterator<Block> it = design.blockIterator();
  for (Block* block = it.first(); block != nullptr; block = it.next())
    files.push_back(block->blockFilePath());
  return files;
}

// True, after an ERROR, when the file that opening `opened` reads or writes, `reached`, is
// the running journal. The journal was opened, and so emptied, before; reading it as a design
// or writing a design over it would lose both.
bool isRunningJournal(const String& opened, const String& reached) {
  if (!isRunningJournalFile(reached)) return false;
  reportMessage(Severity::Error, MessageModule::System, kOpenFile, kMsgOpenWouldReachJournal,
                opened, reached);
  return true;
}

// True, after an ERROR, when opening `file` in `directory` would read or write the running
// journal: the file itself, the design file that a design file is or that a netlist's import
// writes, or a block file that design file lists. (The block files a netlist brings are
// checked by the import once it has read them.)
bool openReachesJournal(const String& directory, const String& file, const String& extension,
                        const String& name) {
  if (journalFilePath().isEmpty()) return false;
  const String opened = joinPath(directory, file);
  auto isJournal = [&](const String& reached) { return isRunningJournal(opened, reached); };
  if (isJournal(opened)) return true;
  if (extension != "edn" && extension != "des") return false;
  // The design file is read for its blocks only when it is not the journal itself.
  const String design = extension == "edn" ? joinPath(directory, name + ".des") : opened;
  if (extension == "edn" && isJournal(design)) return true;
  for (const String& block : listedBlockFiles(design))
    if (isJournal(block)) return true;
  return false;
}
}  // namespace

CommandSession* getEditSession() { return theSession; }

void setEditSession(CommandSession* session) {
  theSession = session;
  setUndoRecorder(session);
  // The layouts' routing and timing state is the router's and the timing analysis's.
  installLayoutServices();
  // The placer's turned instances are filled by the layout transfer, routed when there is
  // no session or its Route After Place setting is on.
  setLayoutTransferHook([](Layout* dest, Layout* source, Transform t) {
    const bool route = getEditSession() == nullptr || getEditSession()->routeAfterPlace();
    return transferLayout(dest, source, t, route).x != kUndefinedCoord;
  });
  if (session == nullptr) {
    setPartQuestion(nullptr);
    setWaitCursorHook(nullptr);
    setInputFileSource(nullptr);
  } else {
    setInputFileSource([session] { return filesOutputsKeep(*session); });
    setPartQuestion([session](String& out) { return session->partName(out); });
    // The layers below the session (the router's check of a layout) take its wait cursor.
    setWaitCursorHook([session](bool on) {
      if (on)
        session->beginWaitCursor();
      else
        session->endWaitCursor();
    });
  }
  installEditorServices(session);
}

// The layout editors reach the session's cross-probing, Manual Place and journaled
// RESERVE constraints through these; without a session they are the stand-ins.
void installEditorServices(CommandSession* session) {
  EditorServices& services = editorServices();
  services = EditorServices();
  if (session == nullptr) return;
  if (auto* desktop = dynamic_cast<EditSession*>(session)) {
    services.probeSchematic = [desktop](int code, Thing* item) {
      desktop->probeSchematic(code, item);
    };
  }
  services.manualPlace = [session](Layout* layout, int dx, int dy) {
    return session->manualPlace(layout, dx, dy);
  };
  services.addSideConstraint = [session](Layout* layout, int type, Side side, int index) {
    return session->addSideConstraint(layout, ConstraintType(type), side, index);
  };
  services.addBoxConstraint = [session](Layout* layout, int type, const Box& box) {
    return session->addBoxConstraint(layout, ConstraintType(type), box);
  };
}

CommandSession::CommandSession()
    : routeAfterPlace_(profileInt("Place and Route", "RouteAfterPlace", 1) != 0) {
  setInteractiveMode();
}

// The records refer to the design's layouts: they go first.
CommandSession::~CommandSession() {
  undoRecords_.deleteAll();
  design_.reset();
}

// ---- hooks -------------------------------------------------------------------------------

bool CommandSession::partName(String& out) {
  out = profileString("Data", "Part", "");
  return !out.isEmpty();
}

Layout* CommandSession::currentLayout() {
  if (!design_ || design_->topBlock() == nullptr) return nullptr;
  return static_cast<LayoutBlock*>(design_->topBlock())->defaultLayout();
}

bool CommandSession::constraintKindsToGenerate(Layout*, bool& bbox, bool& rloc, bool& route) {
  bbox = rloc = route = true;
  return true;
}

bool CommandSession::chooseImportScope(PtrList& entries) {
  TypedListIterator<DesignEntry> it(entries);
  for (DesignEntry* entry = it.first(); entry != nullptr; entry = it.next()) entry->setState(0);
  return true;
}

void CommandSession::clearScriptSession() { tw::clearScriptSession(); }

Layout* CommandSession::findLayout(const String& name) {
  return design_ ? design_->findLayout(name) : nullptr;
}

// ---- opening -----------------------------------------------------------------------------

bool CommandSession::openFile(const String& path) {
  beginWaitCursor();
  beginCommand(String());
  clearBitweaveOutputName();
  // A script's commands journal themselves: its open stays a comment, so that a replay runs
  // them once.
  String extension, name, file;
  if (baseFileName(normalizeSeparators(path), file) && splitFileName(file, extension, name) &&
      extension == "qsc") {
    journalStringAsComment(journal_id::kOpen, path);
  } else {
    journalString(journal_id::kOpen, &path);
    markReplayedAsOne();
  }
  bool ok = openFileUnjournaled(path);
  // A script that ran has said and counted its own failures; any other open that failed,
  // a script that is missing among them, fails the run.
  if (!ok && !(extension == "qsc" && fileExists(normalizeSeparators(path)))) ++failedOpens_;
  endWaitCursor();
  return ok;
}

bool CommandSession::openFileUnjournaled(const String& path) {
  String directory;
  if (!fullDirectoryName(normalizeSeparators(path), directory)) {
    reportMessage(Severity::Warning, MessageModule::System, kOpenFile, kMsgNoDirectoryInPath, path);
    return false;
  }
  String file;
  baseFileName(normalizeSeparators(path), file);
  DirectoryGuard back;
  if (!changeDirectory(directory)) {
    reportMessage(Severity::Warning, MessageModule::System, kOpenFile, kMsgErrorOpeningDirectory, directory);
    return false;
  }
  // A folder opens for reading as a file does and then reads as nothing at all: it is said
  // to be one, whatever its name's extension.
  std::error_code error;
  if (std::filesystem::is_directory(std::string(file.view()), error)) {
    reportMessage(Severity::Error, MessageModule::System, kOpenFile, kMsgOpenFolder,
                  joinPath(directory, file));
    return false;
  }
  String extension, name;
  if (!splitFileName(file, extension, name) || !fileExists(file)) {
    reportMessage(Severity::Warning, MessageModule::System, kOpenFile, kMsgCouldntOpenIn, file, directory);
    return false;
  }
  if (openReachesJournal(directory, file, extension, name)) return false;
  if ((extension == "edn" || extension == "des") && design_) {
    reportMessage(Severity::Error, MessageModule::System, kOpenFile, kMsgOnlyOneDesignOpen, design_->name());
    return false;
  }
  if (extension == "edn") {
    design_ = std::make_unique<TopLayout>();
    design_->setName(name);
    design_->setDirectory(directory);
    bool imported = importEdif(directory, name);
    String written = imported ? design_->filePath() : String();
    dropDesign();
    if (!imported) return false;
    // The design written is opened as part of this request: a replayed journal imports and
    // opens once.
    if (!openFileUnjournaled(written)) return false;
    designNetlist_ = joinPath(directory, file);
    return true;
  }
  if (extension == "des") {
    design_ = std::make_unique<TopLayout>();
    design_->setFileExtension(String(file.view().substr(name.view().size())));
    return openDesignFile(directory, name);
  }
  if (extension == "qsc") return runScriptFile(directory, file);
  reportMessage(Severity::Error, MessageModule::System, kOpenFile, kMsgUnknownFileType, extension);
  return false;
}

namespace {

// A design takes its name from its file's name before the extension: "", ".", ".." and the
// like name a folder or only an extension (".des", ".edn"), never a design.
bool namesADesign(const String& name) {
  return name.view().find_first_not_of('.') != std::string_view::npos;
}

}  // namespace

bool namedFile(const String& path, String& name) {
  String file, extension;
  baseFileName(normalizeSeparators(path), file);
  if (!splitFileName(file, extension, name)) name = file;
  return namesADesign(name);
}

bool CommandSession::importEdif(const String& directory, const String& name) {
  if (!namesADesign(name)) {
    reportMessage(Severity::Error, MessageModule::System, kOpenFile, kMsgImportNoDesignName,
                  name + ".edn");
    return false;
  }
  EdifDesign netlist(1);
  netlist.setDirectory(directory);
  netlist.setName(name);
  // The settings' part, never a question: the opening asks for a part only after the import.
  String part;
  if (CommandSession::partName(part)) netlist.setFallbackPart(part);
  if (!netlist.readEdifFile()) return false;
  PtrList blocks;
  netlist.collectBlocks(blocks);
  const String netlistPath = joinPath(directory, name + ".edn");
  TypedListIterator<Block> written(blocks);
  for (Block* block = written.first(); block != nullptr; block = written.next())
    if (isRunningJournal(netlistPath, block->blockFilePath())) return false;
  // The design written before from this netlist, read through the session's new design.
  TopLayout scratch;
  Design* earlier = design_ ? static_cast<Design*>(design_.get()) : &scratch;
  earlier->setName(name);
  earlier->setDirectory(directory);
  PtrList earlierBlocks;
  // A folder standing at the design file's name holds no earlier design: the write refuses
  // that name, and says so once.
  std::error_code folder;
  bool existing =
      !std::filesystem::is_directory(std::string(normalizeSeparators(earlier->filePath()).view()),
                                     folder) &&
      earlier->loadBlocks(earlierBlocks);
  PtrList entries;
  TypedListIterator<Block> it(blocks);
  for (Block* block = it.first(); block != nullptr; block = it.next()) {
    Block* old = existing ? earlier->findBlock(block->name()) : nullptr;
    int kind = old == nullptr ? 0 : old->hasWorkbenchConstraints() ? 2 : 1;
    entries.append(new DesignEntry(block, kind));
  }
  bool ok = false;
  int status = kStatusClean;
  if (!existing) {
    ok = writeImportedDesign(&netlist, entries, true, status);
  } else if (chooseImportScope(entries)) {
    netlist.carryOverWorkbenchConstraints(entries, earlierBlocks);
    ok = writeImportedDesign(&netlist, entries, false, status);
  }
  entries.deleteAll();
  return ok;
}

bool CommandSession::openDesignFile(const String& directory, const String& name) {
  if (!design_) design_ = std::make_unique<TopLayout>();
  design_->setName(name);
  design_->setDirectory(directory);
  bool ok = design_->load();
  if (!ok) dropDesign();
  return ok;
}

// The records of the last command refer to the design's layouts: they go with it.
void CommandSession::dropDesign() {
  undoRecords_.deleteAll();
  undoDone_ = true;
  design_.reset();
  designNetlist_ = String();
}

std::vector<String> CommandSession::designFiles() const {
  std::vector<String> files;
  if (!design_) return files;
  // Each with the backup its save keeps: the design file's "NAME.des.bak" (backupFileBeside),
  // a block file's ".bak" in place of ".cfg".
  files.push_back(design_->filePath());
  files.push_back(design_->filePath() + ".bak");
  TypedListIterator<Block> it = design_->blockIterator();
  for (Block* block = it.first(); block != nullptr; block = it.next()) {
    files.push_back(block->blockFilePath());
    files.push_back(blockBackupName(block->blockFilePath()));
  }
  if (!designNetlist_.isEmpty()) files.push_back(designNetlist_);
  // The netlist beside it, which a re-import reads, whether or not this session imported it.
  files.push_back(joinPath(design_->directory(), design_->name() + ".edn"));
  return files;
}

void addRunInputFile(const String& path) {
  addRunInput(path);
  String file, extension, name;
  // Read again, with its reports, when it is opened.
  if (baseFileName(normalizeSeparators(path), file) && splitFileName(file, extension, name) &&
      extension == "des")
    for (const String& block : listedBlockFiles(path)) addRunInput(block);
}

// ---- saving and closing ------------------------------------------------------------------

bool CommandSession::isDesignModified() const { return design_ && design_->isAnythingModified(); }

bool CommandSession::save(bool, const String* fileName) {
  beginWaitCursor();
  beginCommand(String());
  journalString(journal_id::kSave, fileName);
  markReplayedAsOne();
  bool ok = false;
  if (!design_) {
    reportMessage(Severity::Error, MessageModule::System, "Save", kMsgNoDesignLoaded);
  } else if (fileName == nullptr) {
    ok = saveDesign(design_.get(), false);
  } else {
    String oldName = design_->name();
    String oldDirectory = design_->directory();
    String path = normalizeSeparators(*fileName);
    String directory, file, name;
    // The name is checked whole before anything is written: a refused save changes no file.
    String target;
    if (!fullDirectoryName(path, directory) || !baseFileName(path, file)) {
      reportMessage(Severity::Error, MessageModule::System, "Save", kMsgNoDirectoryInPath, *fileName);
    } else if (!namedFile(path, name)) {
      reportMessage(Severity::Error, MessageModule::System, "Save", kMsgSaveAsNoFileName, *fileName);
    } else if (designFileName(directory, name, ".des", target)) {
      String oldExtension = design_->fileExtension();
      design_->setDirectory(directory);
      design_->setName(name);
      design_->setFileExtension(String());   // the design file is written as ".des"
      ok = saveDesignAs(design_.get());
      if (!ok) {
        design_->setName(oldName);
        design_->setDirectory(oldDirectory);
        design_->setFileExtension(oldExtension);
      }
    }
  }
  endWaitCursor();
  return ok;
}

bool CommandSession::closeDesign() {
  // The save journals itself first, so the journal reads save(); close(); and replays.
  if (isDesignModified() && !save(false, nullptr)) return false;
  journalNoArgs(journal_id::kClose);
  dropDesign();
  return true;
}

bool CommandSession::closeAll() { return closeDesign(); }

bool CommandSession::quit() {
  if (!closeAll()) return false;
  journalNoArgs(journal_id::kQuit);
  closeJournal();
  endProgram(0);
}

// ---- undoable commands -------------------------------------------------------------------

void CommandSession::beginCommand(const String& name) {
  closeToolWindows();
  undoRecords_.deleteAll();
  commandName_ = name;
  undoDone_ = true;
  undoReplays_ = false;
  ++commandCount;
  if (interactive_) messenger().popUpLevel = 3;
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

namespace {

// The journal line of the single edit that applying the record does, in the layout: a replay
// repeats the record's change with it.
void journalAppliedEdit(const Layout* layout, const UndoPlaceRecord& record, bool backwards) {
  const bool placing = record.isPlaced() != backwards;
  switch (record.kind()) {
    case UndoPlaceRecord::kObject: {
      auto* object = static_cast<SObject*>(record.object());
      if (placing)
        journalLayoutPrimitivesPlaced(journal_id::kPlace, layout, object, *record.coordinate());
      else
        journalLayoutPrimitives(journal_id::kUnplace, layout, object);
      break;
    }
    case UndoPlaceRecord::kInstance: {
      auto* reference = static_cast<InstanceRef*>(record.object());
      if (placing)
        journalLayoutInstanceRefPoint(journal_id::kPlace, layout, reference, record.position());
      else
        journalLayoutInstanceRef(journal_id::kUnplace, layout, reference);
      break;
    }
    case UndoPlaceRecord::kConnection: {
      String text;
      connectionDesignatorText(text, record.input(), record.driver());
      journalLayoutString(placing ? journal_id::kRoute : journal_id::kUnroute, layout, text);
      break;
    }
    default:
      break;   // applying it is the fatal report
  }
}

}  // namespace

// The router's connection edits reach the journal through here; a replay makes them through
// route texts, which record nothing for undo.
void CommandSession::journalConnectionEdits(Layout* layout, int mark) {
  markReplayDiverged();
  const int extra = undoRecords_.count() - mark;
  if (!journalOpen() || extra <= 0) return;
  TypedListIterator<UndoPlaceRecord> it(undoRecords_);
  UndoPlaceRecord* record = it.last();
  for (int i = 1; i < extra; ++i) record = it.prev();
  for (; record != nullptr; record = it.next())
    if (record->kind() == UndoPlaceRecord::kConnection) journalAppliedEdit(layout, *record, false);
}

void CommandSession::journalCommandEdits() {
  markReplayDiverged();
  if (!journalOpen()) return;
  for (UndoPlaceRecord* record : recordsSnapshot())
    journalAppliedEdit(record->layout(), *record, false);
}

bool CommandSession::undo() { return applyRecords(true); }

bool CommandSession::redo() { return applyRecords(false); }

bool CommandSession::applyRecords(bool backwards) {
  const int id = backwards ? journal_id::kUndo : journal_id::kRedo;
  const bool possible = backwards ? canUndo() : canRedo();
  // "undo();" is journaled only where a replay holds the same records. After an edit whose
  // line replays with other records or none, it would take back something else in the
  // replay and the files written would differ: the edits it applies are journaled instead.
  const bool asEdits = !undoReplays_;
  if (!asEdits) journalNoArgs(id);
  else if (!possible) journalNoArgsAsComment(id);
  if (!possible) return false;
  undoDone_ = !backwards;
  std::vector<UndoPlaceRecord*> records = recordsSnapshot();
  if (backwards) std::reverse(records.begin(), records.end());
  for (UndoPlaceRecord* record : records) {
    if (asEdits && journalOpen()) journalAppliedEdit(record->layout(), *record, backwards);
    record->apply(backwards);
  }
  refreshViews();
  return true;
}

void CommandSession::setScriptMode() {
  interactive_ = false;
  savedPopUpLevel = messenger().popUpLevel;
  messenger().popUpLevel = 4;
}

void CommandSession::setInteractiveMode() {
  interactive_ = true;
  messenger().popUpLevel = savedPopUpLevel;
}

void CommandSession::setRouteAfterPlace(bool flag) {
  routeAfterPlace_ = flag;
  setProfileInt("Place and Route", "RouteAfterPlace", flag ? 1 : 0);
}

int CommandSession::commandCounter() { return commandCount; }
void CommandSession::resetCommandCounter() {
  commandCount = 0;
  savedPopUpLevel = 2;
}

// ---- selection ---------------------------------------------------------------------------

bool CommandSession::deselectAll(Layout* layout) {
  journalLayout(journal_id::kDeselectAll, layout);
  beginWaitCursor();
  LayoutBlock* block = layout->block();
  TypedListIterator<SFu> units = block->functionUnitIterator();
  for (SFu* unit = units.first(); unit != nullptr; unit = units.next()) layout->deselect(unit);
  TypedListIterator<InstanceRef> references = layout->instanceIterator();
  for (InstanceRef* reference = references.first(); reference != nullptr; reference = references.next())
    layout->deselectInstance(reference);
  TypedListIterator<SIob> iobs = block->iobIterator();
  for (SIob* iob = iobs.first(); iob != nullptr; iob = iobs.next()) layout->deselect(iob);
  TypedListIterator<SPad> pads = block->padIterator();
  for (SPad* pad = pads.first(); pad != nullptr; pad = pads.next()) layout->deselect(pad);
  if (!isSinkCacheStale(layout)) {
    LayoutSinkIterator sinks(layout);
    for (RouteSink* sink = sinks.first(); sink != nullptr; sink = sinks.next())
      layout->deselectSink(sink);
  }
  refreshViews();
  endWaitCursor();
  return true;
}

bool CommandSession::selectPrimitive(Layout* layout, SObject* object) {
  layout->select(object);
  journalLayoutPrimitives(journal_id::kSelect, layout, object);
  return layout->isSelected(object);
}

bool CommandSession::deselectPrimitive(Layout* layout, SObject* object) {
  layout->deselect(object);
  journalLayoutPrimitives(journal_id::kDeselect, layout, object);
  return !layout->isSelected(object);
}

bool CommandSession::selectInstance(Layout* layout, InstanceRef* reference) {
  layout->selectInstance(reference);
  journalLayoutInstanceRef(journal_id::kSelect, layout, reference);
  return layout->isInstanceSelected(reference);
}

bool CommandSession::deselectInstance(Layout* layout, InstanceRef* reference) {
  layout->deselectInstance(reference);
  journalLayoutInstanceRef(journal_id::kDeselect, layout, reference);
  return !layout->isInstanceSelected(reference);
}

bool sinkPinDesignator(const RouteSink* sink, String& text) {
  PhInput* input = sink->physicalSink();
  if (input == nullptr) return false;
  PhConn* owner = input->owner();
  Designator pin(owner->constCoord()->clone());
  pin.setInputIndex(owner->inputIndex(input));
  text = inputDesignatorText(pin);
  return true;
}

namespace {

// A connection selected by hand is journaled by its sink pin, so that a replay selects it
// again (and a later Route acts on the same connections).
void journalSinkSelection(int id, Layout* layout, const RouteSink* sink) {
  String designator;
  if (journalOpen() && sinkPinDesignator(sink, designator))
    journalLayoutString(id, layout, designator);
}

}  // namespace

bool CommandSession::selectSink(Layout* layout, RouteSink* sink) {
  journalSinkSelection(journal_id::kSelect, layout, sink);
  layout->selectSink(sink);
  return layout->isSinkSelected(sink);
}

bool CommandSession::deselectSink(Layout* layout, RouteSink* sink) {
  journalSinkSelection(journal_id::kDeselect, layout, sink);
  layout->deselectSink(sink);
  return !layout->isSinkSelected(sink);
}

bool mapDesignBlocks(Design* design, int& status) {
  bool ok = true;
  TypedListIterator<Block> it = design->blockIterator();
  for (Block* block = it.first(); block != nullptr; block = it.next()) {
    // Not short-circuited: a block that fails still gets the later passes, so that every
    // fault of every block is reported at once.
    ok = mapGlobalNets(block, status) && ok;
    ok = mapBlockIobs(block, status) && ok;
    // The IO mapping may have made the constant net of the output enables: it gets the
    // weight and route-at-top mark that reading it back from the block file gives it, so a
    // saved design opens as it was.
    addGlobalBlockWeights(block);
    markGlobalNetsRouteAtTop(block);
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
