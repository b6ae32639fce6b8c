#pragma once
// The command journal: every user action is written to it as a script line, every report
// as a comment line, so a session can be replayed.

#include <iosfwd>

#include "foundation/tstring.h"

namespace tw {

// The journal's stream; `open` tells whether it is open and recording (the stream must not
// be written otherwise).
std::ostream& journalStream(bool& open);

bool openJournal(const String& path);
// Journals into a stream the caller owns (tests, the headless driver).
void attachJournal(std::ostream* stream);
void closeJournal();
bool journalOpen();

}  // namespace tw
