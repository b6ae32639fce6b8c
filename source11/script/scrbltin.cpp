#include "script/scrbltin.h"

namespace tw {

namespace {

// In table order. The records of the session's commands name their journal lines; their
// handlers come with the script commands (a call of one yields UNDEF until then).
constexpr BuiltinCommand kBuiltinCommandTable[] = {
    {nullptr, "open", 0, "(\"filename\")", "open a design, netlist or script file"},
    {nullptr, "save", 3, "([\"filename\"])", "save the design, with optional new file name"},
    {nullptr, "apr", 4, "(Layout)", "automatically place and route the layout and its hierarchy"},
    {nullptr, "route", 5, "([Layout])", "route all or selected nets the layout"},
    {nullptr, "unroute", 30, "([Layout])", "unroute all or selected nets of the layout"},
    {nullptr, "cleanRouting", 77, "([Layout])", "remove dangling and wrong routing from the layout"},
    {nullptr, "place", 6, "(Layout)", "place all or selected objects onto the layout"},
    {nullptr, "unplace", 7, "(Layout)", "unplace all or selected objects from the layout"},
    {nullptr, "isPlaced", 75, "(Layout,Instance)", "check to see if instance is placed"},
    {nullptr, "checknets", 8, "([Layout])", "check the routing of the layout"},
    {nullptr, "deselectall", 9, "([Layout])", "deselect everything in the layout"},
    {nullptr, "deselect", 78, "(Layout[,Primitive|Instance]+)", "deselect objects of the layout"},
    {nullptr, "close", 14, "()", "close the design"},
    {nullptr, "select", 44, "(Layout[,Primitive|Instance]+)", "select objects of the layout"},
    {nullptr, "quit", 54, "()", "save and close the design and end the program"},
    {nullptr, "undo", 80, "()", "undo the last command"},
    {nullptr, "redo", 81, "()", "redo the last undone command"},
    {nullptr, "simplePlace", 83, "([Layout])", "returns true if simple placement set"},
};
constexpr std::span<const BuiltinCommand> kBuiltinCommands{kBuiltinCommandTable};

}  // namespace

std::span<const BuiltinCommand> builtinCommands() { return kBuiltinCommands; }

int builtinCommandCount() { return static_cast<int>(builtinCommands().size()); }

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

const BuiltinCommand* builtinCommandById(int id) {
  for (const BuiltinCommand& c : builtinCommands())
    if (c.id == id) return &c;
  return nullptr;
}

}  // namespace tw
