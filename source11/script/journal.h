#pragma once
// The command journal: every user action is written to it as a script line, every report
// as a comment line, so a session can be replayed.

#include <iosfwd>

#include "foundation/tstring.h"

namespace tw {

// The journal's stream; `open` tells whether it is open and recording (the stream must not
// be written otherwise).
std::ostream& journalStream(bool& open);

// Opening or attaching a journal also makes it the Messenger's journal sink: every report
// is written to it as a comment line ("// ", the severity name and ": " unless INFO, the text).
bool openJournal(const String& path);
// Journals into a stream the caller owns (tests, the headless driver).
void attachJournal(std::ostream* stream);
// Also the journal's reset: nothing is journaled afterwards.
void closeJournal();
bool journalOpen();

// The journal's line for an open: a script line that opens the same file again,
// open("path"); nothing when the journal is closed.
void journalOpenFile(const String& path);

}  // namespace tw
