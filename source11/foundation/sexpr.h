#pragma once
// The s-expression tokenizer under every file reader: blanks and ";" comments with line
// counting, upper-case keywords after "(", symbols, names, unsigned integers, quoted
// strings, and the current file name and line for messages.

#include <iosfwd>

#include "foundation/tstring.h"

namespace tw {

constexpr int kKeywordSize = 30;   // 29 characters and the terminator

int skipBlanks(std::istream& in);
bool nextKeyword(std::istream& in, char* keyword);
bool nextKeywordString(std::istream& in, String& keyword);
bool scanKeyword(std::istream& in, char* keyword);
bool readSymbol(std::istream& in, String& out);
bool readName(std::istream& in, String& out);
// A run of decimal digits; a run that does not fit a signed 32-bit integer is refused
// (answers false, the integer untouched, the digits consumed).
bool readInteger(std::istream& in, int& out);
bool readQuotedString(std::istream& in, String& out);
bool readBoolean(std::istream& in, bool& out);
bool writeBoolean(std::ostream& out, bool value);
void skipExpression(std::istream& in);
void skipToListEnd(std::istream& in);
bool moreOnLine(std::istream& in);

// Whether the input has ended: a token read last may have been cut by the end of the file,
// so a reader does not judge it (the record reader reports the end of the file instead).
bool inputEnded(const std::istream& in);

// Whether the file being read ended inside an open record. The record reader sets it when it
// meets that end, and clears it when it starts an object on an input that goes on; the
// completion of an object whose record was cut does not judge what the record left.
bool inputCutShort();
void setInputCutShort(bool cut);

// Skips the UTF-8 byte-order mark (EF BB BF) that some editors write at the start of a text
// file; anything else is left unread. Called once, right after a file is opened.
void skipByteOrderMark(std::istream& in);

int currentLineNumber();
void setLineNumber(int line);
const String& readerFileName();
void setReaderFileName(const String& name);

// Saves the file name, the line and whether the file was cut short on entry and restores them
// on exit: around a nested file.
class ReaderPosition {
public:
  ReaderPosition(const String& fileName);
  ~ReaderPosition();
  ReaderPosition(const ReaderPosition&) = delete;
  ReaderPosition& operator=(const ReaderPosition&) = delete;

private:
  String savedName_;
  int savedLine_;
  bool savedCutShort_;
};

// For tests: the token buffer's size, and a reset of the tokenizer's global state.
int tokenBufferSize();
void resetTokenizer();

}  // namespace tw
