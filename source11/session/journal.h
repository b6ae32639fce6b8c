#pragma once
// The command journal: every user action is written to it as a script line, every report
// as a comment line, so a session can be replayed. One file a program run, truncated when it
// is opened; every line is flushed at once.

#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "foundation/tstring.h"

namespace tw {

class Instance;
class InstanceRef;
class Layout;
class Net;
class PhCoord;
class Box;
class Point;
class Side;
class SObject;

// The journal's stream; `open` tells whether it is open and recording (the stream must not
// be written otherwise).
std::ostream& journalStream(bool& open);

// Takes the path literally and stores it (setJournalPath).
void setJournalFileName(const String& path);
// Splits the path into the journal's directory and file name; closes an open journal first.
// False, changing nothing, when the directory cannot be formed.
bool setJournalPath(const String& path);
// Opens (truncating) the journal file named by the path set and writes its first line, a
// comment that marks the file as a journal; true when the journal is open afterwards. The
// file is opened without waiting (a FIFO put there after the check is not waited for) and
// judged again as what was opened. Failures are WARNINGs of module Script, context "Log"; a
// refusal (journalRefused) an ERROR.
bool openJournal();
// True, after an ERROR of module Script, context "Log", when opening the journal at the path
// set would empty a file it must not: a file the run reads or keeps (outputReplacesInput), any
// regular file that is neither empty nor a journal (a design, block, netlist, script or
// settings file named by mistake; only the bytes of the first line compared are read), or
// anything else that is not the null device (a folder, a FIFO, a device: judged by its status,
// never opened). Nothing there, or the null device ("-l /dev/null": nothing kept), is taken.
bool journalRefused();
// True once a write to the open journal file failed (a full disk): said once, a WARNING of
// module Script, context "Log", and nothing more is journaled. The headless driver fails the
// run then.
bool journalWriteFailed();
// The open journal's file; empty when the journal is closed or is a stream of the caller's.
String journalFilePath();
// Opening or attaching a journal also makes it the Messenger's journal sink: every report
// is written to it as a comment line ("// ", the severity name and ": " unless INFO, the text).
// Journals into a stream the caller owns (tests).
void attachJournal(std::ostream* stream);
// Also the journal's reset: nothing is journaled afterwards.
bool closeJournal();
bool journalOpen();
// The journal's directory, "/" and its file name.
String journalPath();
// Closed, and no path (tests, the program-wide reset).
void resetJournal();

// ---- journal lines of the user-level operations ------------------------------------------
// The arguments of one line, in order, each in the print form that reads back as the script
// value it stands for (session/scrform.h).
class JournalLine {
public:
  JournalLine& layout(const Layout* layout);
  JournalLine& primitive(const SObject* primitive);
  JournalLine& instance(const Instance* instance);
  // A net of the layout's block.
  JournalLine& net(const Layout* layout, const Net* net);
  JournalLine& number(int value);
  JournalLine& text(const String& text);
  JournalLine& side(Side side);
  // The arguments' print forms separated by ",".
  std::string arguments() const { return arguments_.str(); }
  // journalCommand with these arguments.
  void write(int id) const;
  // The line as a comment "// name(...);": a command a replay must not repeat.
  void writeAsComment(int id) const;

private:
  std::ostream& next();

  std::ostringstream arguments_;
  int count_ = 0;
};

// One line a command: its name (journalCommandName), "(", the arguments and ");". Nothing is
// written for an id without a name. False when the journal is closed or its stream has
// failed; the stream is flushed in every case.
bool journalCommand(int id, const JournalLine& arguments);

// The recorders: each builds its arguments and writes the line; silent while the journal is
// closed. A layout is written as layout("block","name"), a primitive as primitive("block",
// "name"), an instance as instance("block","name"), a net as net("block","name").
void journalNoArgs(int id);
// The line of journalNoArgs as a comment: "// undo();", a command a replay must not repeat.
void journalNoArgsAsComment(int id);
// A null text gives no argument: save().
void journalString(int id, const String* text);
// The line of journalString as a comment: "// open(\"x.qsc\");".
void journalStringAsComment(int id, const String& text);
// One number: a settings command that changed (or was asked to change) its setting.
void journalInt(int id, int value);
void journalLayout(int id, const Layout* layout);
void journalLayoutInt(int id, const Layout* layout, int value);
void journalLayoutString(int id, const Layout* layout, const String& text);
// The layout, then every member primitive of the object in its order; no line for an object
// without members.
void journalLayoutPrimitives(int id, const Layout* layout, const SObject* object);
// The layout, the object's first member primitive, then x and y of a cell coordinate or the
// side and position of an IOB coordinate; no line for other coordinates or without members.
void journalLayoutPrimitivesPlaced(int id, const Layout* layout, const SObject* object,
                                   const PhCoord& coord);
// The layout and the reference's instance.
void journalLayoutInstanceRef(int id, const Layout* layout, const InstanceRef* reference);
void journalLayoutInstance(int id, const Layout* layout, const Instance* instance);
void journalLayoutInstanceRefPoint(int id, const Layout* layout, const InstanceRef* reference,
                                   const Point& position);
// A comment line "// text": a record of something a replay must not repeat.
void journalComment(const String& text);

// Holds the lines journaled while it lives, for a command made of several journaled edits
// that may still be taken back as a whole: a replay runs each line as its own command, so a
// taken-back command must leave no lines (an "undo();" would undo only its last line).
// `keep` writes the held lines; `drop` writes only the held comment lines (the reports); the
// destructor keeps. Holds nest: an inner hold releases into the outer one.
class JournalHold {
public:
  JournalHold();
  ~JournalHold();
  JournalHold(const JournalHold&) = delete;
  JournalHold& operator=(const JournalHold&) = delete;
  void keep() { release(false); }
  void drop() { release(true); }

private:
  void release(bool commentsOnly);

  std::ostream* outer_ = nullptr;
  std::unique_ptr<std::ostringstream> held_;
};

// The journal ids of the commands (the built-in table's ids).
namespace journal_id {
constexpr int kOpen = 0;
constexpr int kSave = 3;
constexpr int kApr = 4;
constexpr int kRoute = 5;
constexpr int kPlace = 6;
constexpr int kUnplace = 7;
constexpr int kCheckNets = 8;
constexpr int kDeselectAll = 9;
constexpr int kClose = 14;
constexpr int kUnroute = 30;
constexpr int kSelect = 44;
constexpr int kQuit = 54;
constexpr int kIsPlaced = 75;
constexpr int kCleanRouting = 77;
constexpr int kDeselect = 78;
constexpr int kUndo = 80;
constexpr int kRedo = 81;
constexpr int kSimplePlace = 83;
}  // namespace journal_id


// The recorders of the constraint, preference, selection and timing commands.
void journalTwoStrings(int id, const String& first, const String& second);
void journalThreeStrings(int id, const String& first, const String& second, const String& third);
void journalTwoStringsInt(int id, const String& first, const String& second, int value);
// The layout and the net, in the layout's block: select(layout(...),net("B","N")).
void journalLayoutNet(int id, const Layout* layout, const Net* net);
// The constraint recorders: the layout, the constraint kind's name, the object, then its
// pair or its side and index. A primitive line is written for each member primitive of an
// object that has members, else for the object itself.
void journalLayoutStringInstancePoint(int id, const Layout* layout, const String& text,
                                      const Instance* instance, const Point& point);
void journalLayoutStringInstanceSide(int id, const Layout* layout, const String& text,
                                     const Instance* instance, Side side, int index);
void journalLayoutStringPrimitivePoint(int id, const Layout* layout, const String& text,
                                       const SObject* object, const Point& point);
void journalLayoutStringPrimitiveSide(int id, const Layout* layout, const String& text,
                                      const SObject* object, Side side, int index);
void journalLayoutStringSideInt(int id, const Layout* layout, const String& text, Side side,
                                int index);
// The box as x1, y1, x2, y2.
void journalLayoutStringBox(int id, const Layout* layout, const String& text, const Box& box);

// The journal ids of the script's own commands and the commands of constraints,
// preferences, outputs and timing.
namespace journal_id {
constexpr int kWritebits = 1;
constexpr int kBlocklist = 10;
constexpr int kDtb = 29;
constexpr int kConstraint = 48;
constexpr int kTrace = 49;
constexpr int kFit = 51;
constexpr int kBrowseDelays = 52;
constexpr int kChdir = 55;
constexpr int kWriteTA = 74;
constexpr int kWriteSDF = 79;
constexpr int kCreateConstraint = 86;
constexpr int kGetPreference = 87;
constexpr int kSetPreference = 88;
// The configuration-output settings.
constexpr int kWildCards = 65;
constexpr int kEnableRAL = 66;
constexpr int kEnableZero = 67;
constexpr int kEnableGCLK = 68;
constexpr int kEnableSYM = 69;
constexpr int kSerialSpeed = 71;
constexpr int kBusWidth = 72;
constexpr int kUseTTL = 73;
}  // namespace journal_id

// The name a journal id is written under: the script command that replays the line, the
// name of the first record of the built-in command table with that id (the table holds the
// two in step at compile time).
struct JournalCommandName {
  int id;
  std::string_view name;
};
inline constexpr JournalCommandName kJournalCommandNames[] = {
    {journal_id::kOpen, "open"},
    {journal_id::kWritebits, "writebits"},
    {journal_id::kSave, "save"},
    {journal_id::kApr, "apr"},
    {journal_id::kRoute, "route"},
    {journal_id::kPlace, "place"},
    {journal_id::kUnplace, "unplace"},
    {journal_id::kCheckNets, "checknets"},
    {journal_id::kDeselectAll, "deselectall"},
    {journal_id::kBlocklist, "blocklist"},
    {journal_id::kClose, "close"},
    {journal_id::kDtb, "dtb"},
    {journal_id::kUnroute, "unroute"},
    {journal_id::kSelect, "select"},
    {journal_id::kConstraint, "constraint"},
    {journal_id::kTrace, "trace"},
    {journal_id::kFit, "fit"},
    {journal_id::kBrowseDelays, "browseDelays"},
    {journal_id::kQuit, "quit"},
    {journal_id::kChdir, "chdir"},
    {journal_id::kWildCards, "wildCards"},
    {journal_id::kEnableRAL, "enableRAL"},
    {journal_id::kEnableZero, "enableZero"},
    {journal_id::kEnableGCLK, "enableGCLK"},
    {journal_id::kEnableSYM, "enableSYM"},
    {journal_id::kSerialSpeed, "serialSpeed"},
    {journal_id::kBusWidth, "busWidth"},
    {journal_id::kUseTTL, "useTTL"},
    {journal_id::kWriteTA, "writeTA"},
    {journal_id::kIsPlaced, "isPlaced"},
    {journal_id::kCleanRouting, "cleanRouting"},
    {journal_id::kDeselect, "deselect"},
    {journal_id::kWriteSDF, "writeSDF"},
    {journal_id::kUndo, "undo"},
    {journal_id::kRedo, "redo"},
    {journal_id::kSimplePlace, "simplePlace"},
    {journal_id::kCreateConstraint, "createConstraint"},
    {journal_id::kGetPreference, "getPreference"},
    {journal_id::kSetPreference, "setPreference"},
};
// Empty for an id without a name.
constexpr std::string_view journalCommandName(int id) {
  for (const JournalCommandName& command : kJournalCommandNames)
    if (command.id == id) return command.name;
  return {};
}

}  // namespace tw
