#pragma once
// String: the text value of the whole system. A handle on a shared, reference-counted
// representation that is copied by sharing and made unique before a write.

#include <cstdarg>
#include <iosfwd>
#include <string>
#include <string_view>

namespace tw {

struct StringRep {
  int count;
  char* text;
};

class String {
public:
  String();
  String(const char* text);                 // plain text: a "%" is an ordinary character
  explicit String(std::string_view text);
  String(const String& other);
  String(String&& other) noexcept;
  ~String();

  // printf-style formatting. Only the system's own templates are formats: outside text
  // (names, file contents) goes in as an argument, never as the format.
  static String format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
  static String vformat(const char* fmt, va_list args);

  String& operator=(const String& other);
  String& operator=(String&& other) noexcept;
  String& operator=(const char* text);

  const char* c_str() const { return rep_->text; }
  std::string_view view() const;
  std::string str() const { return std::string(view()); }
  int length() const;
  bool isEmpty() const { return rep_->text[0] == '\0'; }
  int find(char c) const;

  char& at(int index);
  void makeUnique();
  int toLower();
  int toUpper();
  bool split(String& left, char separator, String& right) const;

  String& operator+=(const String& other);
  String& operator+=(const char* other);

  bool operator<(const String& other) const;

  // For tests of sharing: whether two strings hold one representation.
  bool sharesWith(const String& other) const { return rep_ == other.rep_; }

private:
  void release();
  int changeCase(char from, int delta);
  StringRep* rep_;
};

bool operator==(const String& a, const String& b);
bool operator==(const String& a, const char* b);
inline bool operator==(const char* a, const String& b) { return b == a; }
inline bool operator==(const String& a, const std::string& b) { return a == b.c_str(); }
inline bool operator!=(const String& a, const String& b) { return !(a == b); }
inline bool operator!=(const String& a, const char* b) { return !(a == b); }
String operator+(const String& a, const String& b);
String operator+(const String& a, const char* b);
std::ostream& operator<<(std::ostream& out, const String& s);
std::istream& operator>>(std::istream& in, String& s);

// Numbered automatic names ("AUTO_SYM1", "AUTO_SIG1", ...).
class NameGenerator {
public:
  explicit NameGenerator(const char* prefix) : prefix_(prefix) {}
  String next();
  void reset() { counter_ = 1; }
  int counter() const { return counter_; }

private:
  const char* prefix_;
  int counter_ = 1;
};

NameGenerator& symbolNameGenerator();   // "AUTO_SYM"
NameGenerator& signalNameGenerator();   // "AUTO_SIG"

const char* buildVersion();   // "Version 1.1.7"
const char* buildDate();      // "Dec 10 1997"
const char* buildNumber();    // "7"

String integerText(int value);
String sizeText(int width, int height);

}  // namespace tw
