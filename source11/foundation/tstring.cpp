/*
 * Implements a text type whose copies share one counted, NUL-terminated buffer. Copying a String
 * only raises the count; release lowers it and frees the buffer with its last holder. Changes in
 * place go through makeUnique, which gives this string its own buffer first, while assignment and
 * joining switch to another buffer. Empty literals and default strings share one static buffer
 * that is never freed. Formatting, comparison, stream access and generated names are built on top.
 */
#include "foundation/tstring.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <istream>
#include <ostream>
#include <vector>

namespace tw {
namespace {

char gEmptyText[1] = {'\0'};
// Shared by every empty String; its count is never allowed to free it.
StringRep gEmptyRep = {1, gEmptyText};

// The caller receives one reference already counted, for the shared empty text as for a new
// buffer, and must balance it with one release. The text need not be terminated, since the copy
// adds its own NUL.
StringRep* newRep(const char* text, std::size_t length) {
  if (length == 0) {
    ++gEmptyRep.count;
    return &gEmptyRep;
  }
  auto* rep = new StringRep;
  rep->count = 1;
  rep->text = new char[length + 1];
  std::memcpy(rep->text, text, length);
  rep->text[length] = '\0';
  return rep;
}

void freeRep(StringRep* rep) {
  if (rep == &gEmptyRep) return;
  delete[] rep->text;
  delete rep;
}

std::string vformatToStd(const char* fmt, va_list args) {
  va_list copy;
  // Formatting uses up an argument list, so the first attempt works on a copy and leaves args for
  // a second pass.
  va_copy(copy, args);
  char small[256];
  int n = std::vsnprintf(small, sizeof small, fmt, copy);
  va_end(copy);
  if (n < 0) return std::string();
  // vsnprintf returns the full length without the terminator: 255 characters still fit in the 256
  // bytes, while 256 need the second pass into a 257-byte string, then trimmed back to 256.
  if (static_cast<std::size_t>(n) < sizeof small) return std::string(small, n);
  std::string big(static_cast<std::size_t>(n) + 1, '\0');
  std::vsnprintf(big.data(), big.size(), fmt, args);
  big.resize(n);
  return big;
}

}  // namespace

String::String() : rep_(&gEmptyRep) { ++gEmptyRep.count; }

String::String(const char* text)
    : rep_(newRep(text ? text : "", text ? std::strlen(text) : 0)) {}

String::String(std::string_view text) : rep_(newRep(text.data(), text.size())) {}

String::String(const String& other) : rep_(other.rep_) { ++rep_->count; }

String::String(String&& other) noexcept : rep_(other.rep_) {
  // The source moves to the shared empty text, so it stays usable and its destructor has a
  // reference to give back.
  other.rep_ = &gEmptyRep;
  ++gEmptyRep.count;
}

String::~String() { release(); }

void String::release() {
  if (--rep_->count < 1) freeRep(rep_);
}

// Formatted texts are never cut: names built by formatting are stored and written to files.
// The bound of a shown text belongs to the message system.
String String::format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  String result = vformat(fmt, args);
  va_end(args);
  return result;
}

String String::vformat(const char* fmt, va_list args) {
  if (fmt == nullptr || *fmt == '\0') return String();
  std::string text = vformatToStd(fmt, args);
  return String(std::string_view(text));
}

String& String::operator=(const String& other) {
  if (rep_ == other.rep_) return *this;
  // Counts the new holder before dropping the old text, so the incoming buffer cannot be freed in
  // between.
  ++other.rep_->count;
  release();
  rep_ = other.rep_;
  return *this;
}

String& String::operator=(String&& other) noexcept {
  if (this != &other) {
    // Swapping leaves both counts right without touching them; the source takes over this string's
    // old text and releases it later.
    std::swap(rep_, other.rep_);
  }
  return *this;
}

String& String::operator=(const char* text) {
  // The copy is made before the release because text may point into this string's own buffer.
  StringRep* fresh = newRep(text ? text : "", text ? std::strlen(text) : 0);
  release();
  rep_ = fresh;
  return *this;
}

std::string_view String::view() const { return std::string_view(rep_->text); }

// Measured up to the first NUL on every call, so a text built from a view with a NUL inside counts
// only the part before it.
int String::length() const { return static_cast<int>(std::strlen(rep_->text)); }

int String::find(char c) const {
  const char* p = std::strchr(rep_->text, c);
  return p ? static_cast<int>(p - rep_->text) : -1;
}

char& String::at(int index) {
  makeUnique();
  return rep_->text[index];
}

void String::makeUnique() {
  if (rep_->count > 1 || rep_ == &gEmptyRep) {
    if (rep_ == &gEmptyRep) return;   // nothing to write into an empty text
    // The count was above 1, so other holders keep the old buffer alive while it is copied.
    --rep_->count;
    rep_ = newRep(rep_->text, std::strlen(rep_->text));
  }
}

// Changes the letters from..from+25 by `delta`; copies only when one needs changing.
int String::changeCase(char from, int delta) {
  int n = length();
  auto isTarget = [from](char c) { return c >= from && c <= from + 25; };
  bool any = false;
  // Looks for a letter to change first, so a text already in the right case goes on sharing its
  // buffer. The length is returned either way.
  for (int i = 0; i < n && !any; ++i) any = isTarget(rep_->text[i]);
  if (any) {
    makeUnique();
    for (int i = 0; i < n; ++i)
      if (isTarget(rep_->text[i])) rep_->text[i] = static_cast<char>(rep_->text[i] + delta);
  }
  return n;
}

int String::toLower() { return changeCase('A', 'a' - 'A'); }

int String::toUpper() { return changeCase('a', 'A' - 'a'); }

bool String::split(String& left, char separator, String& right) const {
  int at = find(separator);
  // find('\0') would give the position of the terminator, and the substring after it would start
  // beyond the end. On false both outputs are untouched; otherwise the first separator counts, so
  // "a/b/c" splits at '/' into "a" and "b/c".
  if (at < 0 || separator == '\0') return false;
  std::string_view all = view();
  // Copy first: left or right may be this very string.
  String l(all.substr(0, at));
  String r(all.substr(at + 1));
  left = l;
  right = r;
  return true;
}

// The joined text is complete before the assignment, so appending a string to itself works and
// other holders of the old buffer see no change.
String& String::operator+=(const String& other) { return *this = *this + other; }

String& String::operator+=(const char* other) { return *this = *this + other; }

// Compares bytes as signed on every platform, so a byte of 0x80 or above sorts before all ASCII
// characters, unlike with strcmp. When one text begins the other, the shorter comes first.
bool String::operator<(const String& other) const {
  std::size_t la = std::strlen(rep_->text), lb = std::strlen(other.rep_->text);
  std::size_t n = la < lb ? la : lb;
  for (std::size_t i = 0; i < n; ++i) {
    auto a = static_cast<signed char>(rep_->text[i]);
    auto b = static_cast<signed char>(other.rep_->text[i]);
    if (a != b) return a < b;
  }
  return la < lb;
}

bool operator==(const String& a, const String& b) {
  return a.sharesWith(b) || std::strcmp(a.c_str(), b.c_str()) == 0;
}

// A null pointer compares equal to an empty text.
bool operator==(const String& a, const char* b) { return std::strcmp(a.c_str(), b ? b : "") == 0; }

String operator+(const String& a, const String& b) {
  std::string s(a.view());
  s += b.view();
  return String(std::string_view(s));
}

String operator+(const String& a, const char* b) {
  std::string s(a.view());
  if (b) s += b;
  return String(std::string_view(s));
}

std::ostream& operator<<(std::ostream& out, const String& s) { return out << s.c_str(); }

// Reads one word, ended by white space, a NUL or the end of the input. The target is emptied
// first, so it stays empty when no word is found.
std::istream& operator>>(std::istream& in, String& s) {
  s = String();
  std::string word;
  int c;
  while ((c = in.get()) != EOF && std::isspace(static_cast<unsigned char>(c))) {
  }
  while (c != EOF && c != '\0' && !std::isspace(static_cast<unsigned char>(c))) {
    word.push_back(static_cast<char>(c));
    c = in.get();
  }
  // The ending character goes back for the next reader. At the end of the input, get has set
  // failbit although a word may have been read, so that bit is cleared and set again below only
  // for an empty word; eofbit stays.
  if (c != EOF) in.unget();
  else in.clear(in.rdstate() & ~std::ios::failbit);
  if (word.empty()) {
    in.setstate(std::ios::failbit);
  } else {
    s = String(std::string_view(word));
  }
  return in;
}

String NameGenerator::next() { return String::format("%s%d", prefix_, counter_++); }

// Built on the first call and shared by all callers, so they draw their numbers from one sequence.
NameGenerator& symbolNameGenerator() {
  static NameGenerator generator("AUTO_SYM");
  return generator;
}

NameGenerator& signalNameGenerator() {
  static NameGenerator generator("AUTO_SIG");
  return generator;
}

const char* buildVersion() { return "Version 1.1.7"; }
const char* buildDate() { return "Dec 10 1997"; }
const char* buildNumber() { return "7"; }

String integerText(int value) { return String::format("%d", value); }

String sizeText(int width, int height) {
  return String::format("(width=%d, height=%d)", width, height);
}

}  // namespace tw
