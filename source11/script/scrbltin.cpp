#include "script/scrbltin.h"

namespace tw {

namespace {

// Filled with the commands' handlers; empty until they exist.
constexpr std::span<const BuiltinCommand> kBuiltinCommands{};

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

}  // namespace tw
