/*
 * Cuts a character stream into the tokens of a parenthesised text: keywords, symbols, names,
 * integers and quoted strings. Each token reader first skips blanks and ';' comments, then gathers
 * characters; one that may belong to the next token goes back to the stream. Line number, file
 * name, cut-short flag and token buffer form one process-wide state, and ReaderPosition sets the
 * first three aside while another input is read.
 */
#include "foundation/sexpr.h"

#include <cctype>
#include <cstring>
#include <istream>
#include <ostream>
#include <vector>

namespace tw {
namespace {

struct TokenizerState {
  int line = 1;
  String fileName;
  bool cutShort = false;
  std::vector<char> token = std::vector<char>(32);
};

TokenizerState& state() {
  static TokenizerState s;
  return s;
}

bool isBlank(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool isKeywordChar(int c) { return c >= 0 && c < 256 && (std::isalnum(c) || c == '_'); }

bool isSymbolChar(int c) {
  if (c < 0 || c >= 256) return false;
  if (std::isalnum(c)) return true;
  // strchr also finds the terminating null of its list, so a null character has to be ruled out.
  return std::strchr("$&*/[\\]_~", c) != nullptr && c != 0;
}

bool isNameChar(int c) { return isSymbolChar(c) || c == '.' || c == '-'; }

int skipBlanksRaw(std::istream& in);

// Callers store at 0, 1, 2 and so on, so one doubling is enough: index 32 grows the first 32
// characters to 64.
void store(int index, char c) {
  std::vector<char>& t = state().token;
  if (index >= static_cast<int>(t.size())) t.resize(t.size() * 2);
  t[index] = c;
}

// A newline that ends the run is not counted here; it goes back and is counted when blanks are
// next skipped.
template <typename Pred>
int readRun(std::istream& in, Pred belongs) {
  int c = skipBlanksRaw(in);
  int n = 0;
  while (c != EOF && belongs(c)) {
    store(n++, static_cast<char>(c));
    c = in.get();
  }
  store(n, '\0');
  // The character that ended the run goes back, even a blank.
  if (c != EOF) {
    in.clear(in.rdstate() & ~std::ios::failbit);
    in.putback(static_cast<char>(c));
  }
  return n;
}

// As skipBlanks, but answers EOF at the end of the input instead of a blank.
int skipBlanksRaw(std::istream& in) {
  for (;;) {
    if (!in.good()) return EOF;
    int c = in.get();
    if (c == EOF) return EOF;
    if (c == ';') {
      while ((c = in.get()) != EOF && c != '\n') {
      }
      if (c == '\n') ++state().line;
      continue;
    }
    if (isBlank(c)) {
      if (c == '\n') ++state().line;
      continue;
    }
    return c;
  }
}

}  // namespace

// Blanks are skipped, so a space as the answer can only mean that no more input could be read.
int skipBlanks(std::istream& in) {
  int c = skipBlanksRaw(in);
  return c == EOF ? ' ' : c;
}

bool scanKeyword(std::istream& in, char* keyword) {
  int c = skipBlanksRaw(in);
  int n = 0;
  bool any = false;
  while (c != EOF && isKeywordChar(c)) {
    any = true;
    if (n < kKeywordSize - 1) {
      keyword[n++] = static_cast<char>(std::toupper(c));
    } else {
      // An overlong keyword is read to its end but cut: the dots take the last three places before
      // the terminator.
      std::memcpy(keyword + kKeywordSize - 4, "...", 3);
    }
    c = in.get();
  }
  keyword[n] = '\0';
  if (c != ' ' && c != EOF) {
    in.clear(in.rdstate() & ~std::ios::failbit);
    in.putback(static_cast<char>(c));
  }
  return any;
}

// A ')' is taken from the stream, so a loop over a list's sub-lists ends just past that list.
// Another character goes back for the caller to read as a value.
bool nextKeyword(std::istream& in, char* keyword) {
  keyword[0] = '\0';
  int c = skipBlanksRaw(in);
  if (c == '(') return scanKeyword(in, keyword);
  if (c == ')' || c == EOF) return false;
  in.putback(static_cast<char>(c));
  return false;
}

bool nextKeywordString(std::istream& in, String& keyword) {
  char buffer[kKeywordSize];
  bool found = nextKeyword(in, buffer);
  keyword = buffer;
  return found;
}

bool readSymbol(std::istream& in, String& out) {
  int n = readRun(in, isSymbolChar);
  out = state().token.data();
  return n > 0;
}

bool readName(std::istream& in, String& out) {
  int n = readRun(in, isNameChar);
  out = state().token.data();
  return n > 0;
}

// Takes digits only, so a sign ends the run before it starts. With 2147483648 the last digit
// passes the limit: the answer is false, out is unchanged, and the digits stay consumed.
bool readInteger(std::istream& in, int& out) {
  int n = readRun(in, [](int c) { return c >= '0' && c <= '9'; });
  if (n == 0) return false;
  long long value = 0;
  for (int i = 0; i < n; ++i) {
    value = value * 10 + (state().token[i] - '0');
    if (value > 2147483647LL) return false;   // does not fit: an error, not a wrapped value
  }
  out = static_cast<int>(value);
  return true;
}

bool readQuotedString(std::istream& in, String& out) {
  int c = skipBlanksRaw(in);
  if (c != '"') {
    if (c != EOF) in.putback(static_cast<char>(c));
    return false;
  }
  int n = 0;
  while ((c = in.get()) != EOF && c != '"') {
    if (c == '(') c = '[';
    else if (c == ')') c = ']';
    store(n++, static_cast<char>(c));
  }
  store(n, '\0');
  out = state().token.data();
  return true;
}

bool readBoolean(std::istream& in, bool& out) {
  String symbol;
  readSymbol(in, symbol);
  if (symbol == "0") {
    out = false;
    return true;
  }
  if (symbol == "1") {
    out = true;
    return true;
  }
  return false;
}

bool writeBoolean(std::ostream& out, bool value) {
  unsigned char raw;
  // The byte is looked at directly, since a bool whose byte is neither 0 nor 1 is refused, not
  // written.
  std::memcpy(&raw, &value, 1);
  if (raw > 1) return false;
  out << (raw ? '1' : '0');
  return true;
}

// Starts with the opening parenthesis already taken: on "a (b) c) d" the depth goes 1, 2, 1, 0 and
// " d" remains.
void skipExpression(std::istream& in) {
  int depth = 1;
  while (depth > 0) {
    int c = in.get();
    if (c == EOF) break;
    if (c == '(') ++depth;
    else if (c == ')') --depth;
    else if (c == '\n') ++state().line;
  }
}

void skipToListEnd(std::istream& in) { skipExpression(in); }

bool moreOnLine(std::istream& in) {
  for (;;) {
    if (in.bad()) return false;
    int c = in.peek();
    // Tested before isBlank, which would take it; the newline stays for blank skipping to count.
    if (c == '\n') return false;
    if (c != EOF && isBlank(c)) {
      in.get();
      continue;
    }
    return true;
  }
}

bool inputEnded(const std::istream& in) { return in.eof(); }

bool inputCutShort() { return state().cutShort; }
void setInputCutShort(bool cut) { state().cutShort = cut; }

void skipByteOrderMark(std::istream& in) {
  static const char kMark[] = "\xEF\xBB\xBF";
  std::istream::pos_type start = in.tellg();
  for (int i = 0; i < 3; ++i) {
    if (in.peek() == static_cast<unsigned char>(kMark[i])) {
      in.get();
      continue;
    }
    // Not the mark: what was taken of it goes back.
    in.clear(in.rdstate() & ~(std::ios::failbit | std::ios::eofbit));
    if (i > 0) in.seekg(start);
    return;
  }
}

int currentLineNumber() { return state().line; }
void setLineNumber(int line) { state().line = line; }
const String& readerFileName() { return state().fileName; }
void setReaderFileName(const String& name) { state().fileName = name; }

ReaderPosition::ReaderPosition(const String& fileName)
    : savedName_(state().fileName), savedLine_(state().line), savedCutShort_(state().cutShort) {
  state().fileName = fileName;
  state().line = 1;
  state().cutShort = false;
}

ReaderPosition::~ReaderPosition() {
  state().fileName = savedName_;
  state().line = savedLine_;
  state().cutShort = savedCutShort_;
}

int tokenBufferSize() { return static_cast<int>(state().token.size()); }

void resetTokenizer() { state() = TokenizerState(); }

}  // namespace tw
