/*
 * Holds the constant table that ties each script command's name to its handler, its numeric id and
 * its help text, and answers lookups on it. A command with several calling forms has several
 * records, which stand next to each other and share handler and id. Lookups by handler or id scan
 * from the top and take the first match, so record order matters. A check at compile time holds
 * the table against the names the journal writes, so that a journaled line finds the same command
 * on replay. Help walks the same table and sends one report for each record it shows.
 */
#include "script/scrbltin.h"

#include <array>

#include "foundation/msgids.h"
#include "foundation/util.h"
#include "script/scrhand.h"
#include "session/journal.h"

namespace tw {

namespace {

// The ids are the journal's numbers and the command session's: not dense, never renumbered.
// A name with several records repeats its handler and id; help describes every calling form.
constexpr std::array<BuiltinCommand, 71> kBuiltinCommands{{
    {builtinOpen, "open", 0, "(\"filename\")", "open a design (.des), a netlist (.edn) or a script (.qsc)"},
    {builtinWritebits, "writebits", 1, "([\"filename\"])", "write out the bitstream for the design, with optional file name"},
    {builtinWritebits, "writebits", 1, "(Layout,[\"filename\"])", "write out the bitstream for particular layout, with optional file name"},
    {builtinPrint, "print", 2, "(value[,value]*)", "write the values to the command journal"},
    {builtinSave, "save", 3, "([\"filename\"])", "save the design, with optional file name"},
    {builtinApr, "apr", 4, "([Layout])", "automatically place and route the layout and the layouts below it"},
    {builtinRoute, "route", 5, "([Layout])", "route all or selected nets the layout"},
    {builtinRoute, "route", 5, "(Layout[,\"route\"]+)", "use route constraint strings for routing"},
    {builtinUnroute, "unroute", 30, "([Layout][,\"connection\"]*)", "unroute all or selected connections, or the named ones"},
    {builtinCleanRouting, "cleanRouting", 77, "([Layout])", "remove dangling and foreign routing from the layout"},
    {builtinPlace, "place", 6, "(Layout)", "place all or selected objects onto the layout"},
    {builtinPlace, "place", 6, "(Layout[,Instance,x,y]+)", "place one or more instances onto the layout"},
    {builtinPlace, "place", 6, "(Layout[,Primitive,x,y]+)", "place one or more primitives onto the layout"},
    {builtinPlace, "place", 6, "(Layout[,Primitive,side,i]+)", "place one or more primitives onto the edge of the layout"},
    {builtinUnplace, "unplace", 7, "(Layout)", "unplace all or selected objects from the layout"},
    {builtinUnplace, "unplace", 7, "(Layout[,Instance]+)", "unplace one or more instances from the layout"},
    {builtinUnplace, "unplace", 7, "(Layout[,Primitive]+)", "unplace one or more primitives from the layout"},
    {builtinIsPlaced, "isPlaced", 75, "(Layout,Instance)", "check to see if instance is placed"},
    {builtinIsPlaced, "isPlaced", 75, "(Layout,Primitive)", "check to see if primitive is placed"},
    {builtinChecknets, "checknets", 8, "([Layout])", "check the routing of the layout's connections"},
    {builtinDeselectall, "deselectall", 9, "([Layout])", "clear the selection of the layout"},
    {builtinDeselect, "deselect", 78, "([Layout,][Primitive|Instance|Net|\"connection\"]+)", "take objects or connections out of the selection"},
    {builtinFiles, "files", 13, "([\"edn\"|\"des\"][,\"directory\"])", "list the netlist or design files of a directory"},
    {builtinClose, "close", 14, "()", "close every open design"},
    {builtinBlocklist, "blocklist", 10, "()", "list the blocks of the design"},
    {builtinPrimlist, "primlist", 15, "(Block)", "list the primitives of a block"},
    {builtinNetlist, "netlist", 16, "(Block)", "list the nets of a block"},
    {builtinInstlist, "instlist", 17, "(Block)", "list the instances of a block"},
    {builtinBlock, "block", 60, "(\"name\")", "find a block by name"},
    {builtinPrimitive, "primitive", 61, "(Block,\"name\")", "find a primitive of a block by name"},
    {builtinInstance, "instance", 63, "(Block,\"name\")", "find an instance of a block by name"},
    {builtinNet, "net", 62, "(Block,\"name\")", "find a net of a block by name"},
    {builtinLayout, "layout", 18, "(Block[,\"name\"])", "find a layout of a block by name, the default layout without one"},
    {builtinSelect, "select", 44, "([Layout,][Primitive|Instance|Net|\"connection\"]+)", "add objects or connections to the selection"},
    {builtinConstraint, "constraint", 48, "([Layout])", "list the constraints of the layout"},
    {builtinCreateConstraint, "createConstraint", 86, "([Layout,]\"type\"[,Instance|Primitive][,x,y|,side,i|,x1,y1,x2,y2])", "add a constraint, or generate BBOX, RLOC and ROUTE constraints from the layout"},
    {builtinTrace, "trace", 49, "(\"from\",\"to\")", "trace the delays between two named points"},
    {builtinDtb, "dtb", 29, "([Layout])", "write the delay table of the layout"},
    {builtinFit, "fit", 51, "(\"name\")", "fit the delay parameters"},
    {builtinBrowseDelays, "browseDelays", 52, "([Layout])", "list the delays of the layout"},
    {builtinHelp, "help", 53, "([command]*)", "show the calling forms of the commands"},
    {builtinQuit, "quit", 54, "()", "save every open design and end the program"},
    {builtinCrunch, "crunch", 50, "(\"path\",n)", "reserved; does nothing"},
    {builtinChdir, "chdir", 55, "(\"directory\")", "change the current directory"},
    {builtinOpenEditor, "openEditor", 56, "([Layout])", "open a layout editor on the layout"},
    {builtinCloseEditor, "closeEditor", 57, "([Layout])", "close the layout editors of the layout"},
    {builtinShowbits, "showbits", 59, "()", "show the configuration data of the selected symbols"},
    {builtinBusWidth, "busWidth", 72, "([8|16|32])", "show or set the configuration bus width in bits"},
    {builtinSerialSpeed, "serialSpeed", 71, "([0-3])", "show or set the serial configuration speed"},
    {builtinUseTTL, "useTTL", 73, "()", "show whether ttl or cmos levels are to be configured"},
    {builtinUseTTL, "useTTL", 73, "(integer)", "set the configuration file to program the device with ttl or cmos levels (1,0)"},
    {builtinEnableGCLK, "enableGCLK", 68, "()", "show whether the global clock is enabled"},
    {builtinEnableGCLK, "enableGCLK", 68, "(integer)", "enable or disable the global clock (1,0)"},
    {builtinEnableSYM, "enableSYM", 69, "()", "show whether the symbol table is written"},
    {builtinEnableSYM, "enableSYM", 69, "(integer)", "write the symbol table or not (1,0)"},
    {builtinEnableRAL, "enableRAL", 66, "()", "show whether the reconfiguration list is written"},
    {builtinEnableRAL, "enableRAL", 66, "(integer)", "write the reconfiguration list or not (1,0)"},
    {builtinEnableZero, "enableZero", 67, "()", "show whether zero configuration data is written"},
    {builtinEnableZero, "enableZero", 67, "(integer)", "write zero configuration data or not (1,0)"},
    {builtinWildCards, "wildCards", 65, "()", "show whether wildcard addressing is used"},
    {builtinWildCards, "wildCards", 65, "(integer)", "use wildcard addressing or not (1,0)"},
    {builtinWriteSDF, "writeSDF", 79, "([Layout,]\"filename\")", "write the SDF file of the layout"},
    {builtinWriteTA, "writeTA", 74, "([Layout,]\"filename\")", "write the timing report of the layout"},
    {builtinUndo, "undo", 80, "()", "undo the last command"},
    {builtinRedo, "redo", 81, "()", "redo the last undone command"},
    {builtinSimplePlace, "simplePlace", 83, "([Layout])", "returns true if simple placement set"},
    {builtinSimplePlace, "simplePlace", 83, "([Layout,]1|0)", "set or reset simple placement"},
    {builtinPlaceOverlap, "placeOverlap", 85, "([Layout])", "return the place overlap option (\"yes\"|\"auto\"|\"no\")"},
    {builtinPlaceOverlap, "placeOverlap", 85, "([Layout,]option)", "set the place overlap option (\"yes\"|\"auto\"|\"no\")"},
    {builtinGetPreference, "getPreference", 87, "(\"section\",\"name\",\"default\")", "find a preference value"},
    // Argument form and help text stand swapped in this record; help prints them so.
    {builtinSetPreference, "setPreference", 88, "([Layout])", "(\"section\",\"name\",\"default\")"},
}};

// The journal writes each id under a name of its own; a replayed line must call the command
// whose record first carries the id.
constexpr bool journalNamesAreTheTables() {
  // Runs at compile time, through the static_assert below, and costs nothing when the program
  // runs. It checks in one direction: each name the journal can write must be in the table, while
  // a command that the journal does not name passes unnoticed.
  for (const JournalCommandName& journaled : kJournalCommandNames) {
    const BuiltinCommand* first = nullptr;
    for (const BuiltinCommand& c : kBuiltinCommands) {
      // Stopping at the first record with the id mirrors builtinCommandById, so the check and the
      // lookup at run time agree on which record stands for an id. For id 6 that is the first of
      // the four place records.
      if (c.id == journaled.id) {
        first = &c;
        break;
      }
    }
    // Both an id without a record and a differing name fail the build. Renaming a command here
    // therefore means renaming it in kJournalCommandNames as well, and journals written under the
    // old name would no longer find it.
    if (first == nullptr || journaled.name != first->name) return false;
  }
  return true;
}
static_assert(journalNamesAreTheTables(),
              "a journal id's name differs from the first built-in record with the id");

const char kHelpContext[] = "Help";

// Sends one record as a single report. The argument form brings its own parentheses, so name and
// form are joined without a blank: the undo record gives "undo(): undo the last command". At
// severity INFO the report gets no severity name in front when journalReport copies it into an
// open journal.
void reportHelpLine(const BuiltinCommand& c) {
  reportMessage(Severity::Info, MessageModule::Script, kHelpContext, kMsgText,
                String::format("%s%s: %s", c.name, c.argumentForm, c.helpText));
}

}  // namespace

// The view refers to a constant with static storage, so it stays valid for the whole run and
// callers may keep pointers to records. The array's size is written out by hand: one record too
// many does not compile, but one too few leaves an empty record at the end, which the loops below
// would visit too. Change the number together with the table.
std::span<const BuiltinCommand> builtinCommands() { return kBuiltinCommands; }

// Counts records, not commands: place alone adds four, and route two.
int builtinCommandCount() { return static_cast<int>(builtinCommands().size()); }

// Maps a handler back to the name scripts call it by. Records that share a handler also share the
// name, so the first match is as good as a later one. When the handler is null or not in the
// table, the answer is false and name keeps its former value.
bool builtinCommandName(BuiltinHandler handler, String& name) {
  if (!handler) return false;
  for (const BuiltinCommand& c : builtinCommands()) {
    if (c.handler == handler) {
      name = String(c.name);
      return true;
    }
  }
  return false;
}

// A linear search, because ids have gaps and do not follow the table's order, so an id cannot
// serve as an index. The result is the first calling form of the command, enough for its name and
// handler but not for its full help. An id without a record, such as 11, gives null, which the
// caller must test for.
const BuiltinCommand* builtinCommandById(int id) {
  for (const BuiltinCommand& c : builtinCommands())
    if (c.id == id) return &c;
  return nullptr;
}

// Reports each calling form of one command in table order, so the handler of route produces two
// lines and that of undo one. The answer is false, with nothing reported, when a handler that is
// not null has no record.
bool showCommandHelp(BuiltinHandler handler) {
  // A null handler stands for no particular command and lists the whole table; this path answers
  // true.
  if (!handler) return showAllCommandHelp();
  bool found = false;
  for (const BuiltinCommand& c : builtinCommands()) {
    // The loop does not stop at the first match, unlike the lookups above, since the other calling
    // forms follow it.
    if (c.handler != handler) continue;
    reportHelpLine(c);
    found = true;
  }
  return found;
}

bool showAllCommandHelp() {
  // Commands with several forms appear once for each form, in the order of the table, with no
  // sorting or grouping beyond the way the records stand.
  for (const BuiltinCommand& c : builtinCommands()) reportHelpLine(c);
  return true;
}

}  // namespace tw
