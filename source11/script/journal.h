#pragma once
// The command journal: every user action is written to it as a script line, every report
// as a comment line, so a session can be replayed. One file a program run, truncated when it
// is opened; every line is flushed at once.

#include <iosfwd>

#include "foundation/tstring.h"

namespace tw {

// The journal's stream; `open` tells whether it is open and recording (the stream must not
// be written otherwise).
std::ostream& journalStream(bool& open);

// Takes the path literally and stores it (setJournalPath).
void setJournalFileName(const String& path);
// Splits the path into the journal's directory and file name; closes an open journal first.
// False, changing nothing, when the directory cannot be formed.
bool setJournalPath(const String& path);
// Opens (truncating) the journal file named by the path set; true when the journal is open
// afterwards. Failures are WARNINGs of module Script, context "Log".
bool openJournal();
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

// The journal's line for an open: a script line that opens the same file again,
// open("path"); nothing when the journal is closed.
void journalOpenFile(const String& path);

}  // namespace tw
