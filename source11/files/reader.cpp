#include "files/reader.h"

#include <cctype>
#include <istream>
#include <ostream>

#include "foundation/msgids.h"
#include "foundation/sexpr.h"
#include "foundation/thing.h"
#include "foundation/util.h"

namespace tw {

namespace {

// What stands where a record was expected: a quoted text, a name, or one character.
String takeStrayToken(std::istream& in) {
  String token;
  if (readQuotedString(in, token)) return String("\"") + token + "\"";
  if (readName(in, token)) return token;
  int c = in.get();
  char text[2] = {static_cast<char>(c), '\0'};
  return String(text);
}

}  // namespace

void readThing(Thing* object, int& status, std::istream& in, Thing* context) {
  object->readBegin(status, in, context);
  for (;;) {
    int c = skipBlanks(in);   // a blank only at the end of the input
    if (c == ')' || c == ' ') break;
    if (c == '(') {
      char keyword[kKeywordSize];
      if (scanKeyword(in, keyword)) {
        object->readKeyword(status, keyword, in, context);
        continue;
      }
      // "(" without a keyword: the record cannot be read; skip it whole.
      int line = currentLineNumber();
      skipExpression(in);
      raiseStatus(status, kStatusError);
      reportMessage(Severity::Error, MessageModule::Reader,
                    context ? context->describe() : String(), kMsgUnexpectedToken, "(", line,
                    readerFileName());
      continue;
    }
    // A token where a record was expected: reading on would silently drop the rest of the
    // object, so it is an error, and the token is skipped.
    in.putback(static_cast<char>(c));
    int line = currentLineNumber();
    String token = takeStrayToken(in);
    raiseStatus(status, kStatusError);
    reportMessage(Severity::Error, MessageModule::Reader, context ? context->describe() : String(),
                  kMsgUnexpectedToken, token, line, readerFileName());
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
  if (readSignedInteger(in, major) && readSignedInteger(in, minor)) return true;
  raiseStatus(status, kStatusError);
  reportMessage(Severity::Error, MessageModule::Reader, context, kMsgUnreadableVersion, line,
                readerFileName());
  return false;
}

}  // namespace tw
