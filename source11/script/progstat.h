#pragma once
// The one reset of every piece of program-wide state: after it the engine is as a freshly
// started program has it (no session, no journal, no part, die, package or delay table,
// default configuration settings and Messenger, every counter at its start). Tests call it
// before and after each test.

namespace tw {

void resetProgramState();

}  // namespace tw
