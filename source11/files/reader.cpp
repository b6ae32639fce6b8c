#include "files/reader.h"

#include <cctype>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

#include "foundation/msgids.h"
#include "foundation/sexpr.h"
#include "foundation/thing.h"
#include "foundation/util.h"

namespace tw {

namespace {
constexpr std::size_t kLongestReportedToken = 40;
}  // namespace

String printableToken(std::string_view raw) {
  std::string text;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (i == kLongestReportedToken) {
      text += "...";
      break;
    }
    auto c = static_cast<unsigned char>(raw[i]);
    if (c >= 0x20 && c < 0x7f) {
      text += static_cast<char>(c);
    } else {
      static const char kHex[] = "0123456789ABCDEF";
      text += "\\x";
      text += kHex[c >> 4];
      text += kHex[c & 15];
    }
  }
  return String(text.c_str());
}

String reportedName(const String& text) {
  constexpr std::size_t kKeptAtEachEnd = 100;
  std::string_view whole = text.view();
  if (whole.size() <= 2 * kKeptAtEachEnd + 3) return text;
  // Cuts at the start of a character, not inside a UTF-8 sequence.
  auto characterStart = [&](std::size_t at) {
    while (at > 0 && (static_cast<unsigned char>(whole[at]) & 0xC0) == 0x80) --at;
    return at;
  };
  std::size_t head = characterStart(kKeptAtEachEnd);
  std::size_t tail = characterStart(whole.size() - kKeptAtEachEnd);
  return String((std::string(whole.substr(0, head)) + "..." + std::string(whole.substr(tail)))
                    .c_str());
}

namespace {

// What stands where a record was expected: a quoted text, a name, or one character.
String takeStrayToken(std::istream& in) {
  String token;
  if (readQuotedString(in, token)) return printableToken("\"" + std::string(token.c_str()) + "\"");
  if (readName(in, token)) return printableToken(token.c_str());
  char c = static_cast<char>(in.get());
  return printableToken(std::string_view(&c, 1));
}

// Marks a stream whose end has been met after a reported fault, so that the objects around
// the one that met it do not each report the end of the file again.
int endReportedIndex() {
  static const int index = std::ios_base::xalloc();
  return index;
}

// The context of a reader's fault: the object being read, else the file.
String faultContext(const Thing* object) {
  String context = object->describe();
  return context.isEmpty() ? readerFileName() : context;
}

// A token where a record belongs: the records of this object no longer hold (a text, a
// program or a stray word read as a design file). One ERROR for the object, and the rest of
// its record is skipped unread: every later word or byte would only be a report of its own.
// The object around it reads on from its next record.
void endAtStrayToken(Thing* object, int& status, std::istream& in, const String& token,
                     int line) {
  raiseStatus(status, kStatusError);
  reportMessage(Severity::Error, MessageModule::Reader, faultContext(object), kMsgUnexpectedToken,
                token, line, readerFileName());
  skipExpression(in);
  if (in.eof()) in.iword(endReportedIndex()) = 1;
}

// The input ended inside the object's record: the file was cut short. Said once, by the
// innermost record; what was read is not a whole design.
void endOfInputInRecord(Thing* object, int& status, std::istream& in) {
  raiseStatus(status, kStatusError);
  setInputCutShort(true);
  long& reported = in.iword(endReportedIndex());
  if (reported != 0) return;
  reported = 1;
  reportMessage(Severity::Error, MessageModule::Reader, faultContext(object), kMsgUnexpectedToken,
                "end of file", currentLineNumber(), readerFileName());
}

}  // namespace

void readThing(Thing* object, int& status, std::istream& in, Thing* context) {
  if (!inputEnded(in)) setInputCutShort(false);
  object->readBegin(status, in, context);
  for (;;) {
    int c = skipBlanks(in);   // a blank only at the end of the input
    if (c == ')') break;
    if (c == ' ') {
      endOfInputInRecord(object, status, in);
      break;
    }
    int line = currentLineNumber();
    if (c == '(') {
      char keyword[kKeywordSize];
      if (scanKeyword(in, keyword)) {
        object->readKeyword(status, keyword, in, context);
        continue;
      }
      if (inputEnded(in)) {   // the file ends after the "("
        endOfInputInRecord(object, status, in);
        break;
      }
      skipExpression(in);   // the record without a keyword, then the rest of the object's
      // A file cut just after a "(" ends inside that record: the end is what is wrong.
      if (in.eof())
        endOfInputInRecord(object, status, in);
      else
        endAtStrayToken(object, status, in, "(", line);
      break;
    }
    in.putback(static_cast<char>(c));
    endAtStrayToken(object, status, in, takeStrayToken(in), line);
    break;
  }
  object->readEnd(status, context);
}

int readKeywordRecords(std::istream& in, int& status) {
  Thing file;
  char keyword[kKeywordSize];
  int records = 0;
  while (nextKeyword(in, keyword)) {
    readUnknownKeyword(status, keyword, in, &file);
    ++records;
  }
  return records;
}

void writeFileBanner(std::ostream& out) {
  out << ";\n; Written by Tarnwell " << buildVersion() << "\n; Build Number " << buildNumber()
      << "\n; Build Date " << buildDate() << "\n;\n";
}

bool readSignedInteger(std::istream& in, int& value) {
  int c = skipBlanks(in);
  bool negative = c == '-';
  if (!negative && c != ' ') in.putback(static_cast<char>(c));
  if (!std::isdigit(in.peek())) {
    if (negative) in.putback('-');
    return false;
  }
  int magnitude;
  if (!readInteger(in, magnitude)) return false;
  value = negative ? -magnitude : magnitude;
  return true;
}

bool readVersionRecord(int& status, std::istream& in, const String& context, int& major,
                       int& minor) {
  int line = currentLineNumber();
  if (readSignedInteger(in, major) && readSignedInteger(in, minor) && !inputEnded(in))
    return true;
  raiseStatus(status, kStatusError);
  // Numbers that the end of the file cut are not judged: the record reader reports the end.
  if (!inputEnded(in))
    reportMessage(Severity::Error, MessageModule::Reader, context, kMsgUnreadableVersion, line,
                  readerFileName());
  return false;
}

}  // namespace tw
