#pragma once
// The program's handlers of the commands whose dialogs live outside the design document.

// Fills the optional-command table of the design document once, at start-up.
void installOptionalCommands();
