#pragma once
// The generic record reader under every file of the system: readThing drives an object's
// readBegin, readKeyword (one call per "(KEYWORD" sub-record) and readEnd. The default
// readKeyword, readUnknownKeyword, is Thing's own (foundation/thing.h).

#include <iosfwd>
#include <string_view>

#include "foundation/thing.h"

namespace tw {

class String;

// Reads one object from the current position up to the ")" that closes its record.
// The outcome is in `status`.
void readThing(Thing* object, int& status, std::istream& in, Thing* context);

// A token as a report quotes it: bytes that are not printable text written as \xHH, and a
// long one cut, so that a binary file read by mistake leaves the session log text.
String printableToken(std::string_view raw);

// A name or path as a report quotes it: of a very long one (a cell name of thousands of
// characters) its first and last hundred bytes or so, cut at the start of a character, with
// "..." between, so that the report's own cut never takes what the report says of it.
String reportedName(const String& text);

// Reads every top-level "(KEYWORD ...)" record of a file as an unknown one (each warned and
// skipped): what the headless driver's --check does. Answers the number of records.
int readKeywordRecords(std::istream& in, int& status);

// The comment lines that open every design and block file: the program, its build number
// and its build date.
void writeFileBanner(std::ostream& out);

// A decimal integer with an optional minus sign, after blanks and comments. False, the value
// untouched, when there is none; what stopped it stays unread. Unlike the stream's own
// extraction it never leaves the stream failed, so the records after it are still read.
bool readSignedInteger(std::istream& in, int& value);

// The two numbers of a VERSION record of a design or block file. Either one missing is an
// ERROR "Unreadable VERSION record" with the line and file, reported for `context`, and false
// with the status raised to kStatusError. The rest of the record is left unread.
bool readVersionRecord(int& status, std::istream& in, const String& context, int& major,
                       int& minor);

}  // namespace tw
