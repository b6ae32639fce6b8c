#include "timing/dlyparam.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "foundation/msgids.h"
#include "foundation/paths.h"
#include "foundation/util.h"

namespace tw {

namespace {

// A line of the file holds at most this many characters.
constexpr int kMaxLineLength = 255;
// "num_params" only announces how many parameters follow; a count beyond this is not worth
// reserving room for ahead of time (the table still grows as parameters arrive).
constexpr int kMaxReservedCapacity = 1 << 16;
// Past this length the list of unknown names is cut off with "and more".
constexpr std::size_t kUnknownTextLimit = 800;

int foldCase(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

bool isWhite(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isNumberChar(char c) {
  return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+';
}

void warn(const String& context, int id, const MsgArg& arg = {}) {
  reportMessage(Severity::Warning, MessageModule::Timing, context, id, arg);
}

// A cursor over one line of the file.
class LineCursor {
public:
  explicit LineCursor(const std::string& line) : line_(line) {}

  void skipWhite() {
    while (pos_ < line_.size() && isWhite(line_[pos_])) ++pos_;
  }
  bool atEnd() const { return pos_ >= line_.size(); }
  char peek() const { return atEnd() ? '\0' : line_[pos_]; }

  std::string word() {
    skipWhite();
    std::size_t start = pos_;
    while (pos_ < line_.size() && !isWhite(line_[pos_])) ++pos_;
    return line_.substr(start, pos_ - start);
  }

  enum class Number { Ok, Missing, NotNumeric };

  // The float is read by stream extraction, but the cursor only moves past the run of
  // digits, signs and points that starts it: an exponent stays behind for the next read.
  Number number(float& value) {
    skipWhite();
    if (atEnd()) return Number::Missing;
    if (!isNumberChar(line_[pos_])) return Number::NotNumeric;
    std::istringstream in(line_.substr(pos_));
    in >> value;
    if (in.fail() || !std::isfinite(value)) return Number::NotNumeric;
    while (pos_ < line_.size() && isNumberChar(line_[pos_])) ++pos_;
    return Number::Ok;
  }

private:
  const std::string& line_;
  std::size_t pos_ = 0;
};

bool sameName(const std::string& a, const char* b) {
  return DelayParameterTable::compareNames(a.c_str(), b) == 0;
}

}  // namespace

int DelayParameterTable::compareNames(const char* a, const char* b) {
  const auto* p = reinterpret_cast<const unsigned char*>(a);
  const auto* q = reinterpret_cast<const unsigned char*>(b);
  for (;; ++p, ++q) {
    int x = foldCase(*p), y = foldCase(*q);
    if (x != y) return x - y;   // the terminator sorts first, so a prefix comes first
    if (x == 0) return 0;
  }
}

bool DelayParameterTable::search(const std::vector<std::string>& names, const char* name,
                                 int& index) {
  int low = 0, high = static_cast<int>(names.size()) - 1;
  while (high >= low) {
    int middle = low + (high - low) / 2;
    int c = compareNames(names[middle].c_str(), name);
    if (c == 0) {
      index = middle;
      return true;
    }
    if (c < 0) low = middle + 1;
    else high = middle - 1;
  }
  index = low;
  return false;
}

void DelayParameterTable::newStamp() {
  // One sequence for every table, so that a stamp never comes back after a reset.
  static uint64_t last = 0;
  stamp_ = ++last;
}

void DelayParameterTable::clear() {
  newStamp();
  names_.clear();
  names_.shrink_to_fit();
  values_.clear();
  values_.shrink_to_fit();
  capacity_ = 0;
  unknown_.clear();
  unknown_.shrink_to_fit();
}

void DelayParameterTable::reset() {
  clear();
  sourcePath_ = String();
}

void DelayParameterTable::reserve(int capacity) {
  if (capacity < count()) capacity = count();
  capacity_ = capacity;
  std::size_t room = static_cast<std::size_t>(capacity < kMaxReservedCapacity ? capacity
                                                                              : kMaxReservedCapacity);
  names_.reserve(room);
  values_.reserve(room);
}

void DelayParameterTable::addParameter(const char* name, float value, const String& context) {
  int index;
  if (search(names_, name, index)) {
    warn(context, kMsgParameterRepeated, name);
    values_[index] = value;
    newStamp();   // values computed from the old one are stale
    return;
  }
  if (capacity_ == 0) reserve(20);
  else if (capacity_ <= count()) reserve(capacity_ * 3 / 2 + 1);
  newStamp();
  names_.insert(names_.begin() + index, std::string(name));
  values_.insert(values_.begin() + index, value);
}

void DelayParameterTable::noteUnknown(const char* name) {
  int index;
  if (search(unknown_, name, index)) return;
  unknown_.insert(unknown_.begin() + index, std::string(name));
}

int DelayParameterTable::indexOf(const char* name) {
  int index;
  if (search(names_, name, index)) return index;
  noteUnknown(name);
  return -1;
}

int DelayParameterTable::indexOfFrom(const char* name, int hint) {
  if (hint < 0 || hint > lastIndex()) return indexOf(name);
  int c = compareNames(names_[hint].c_str(), name);
  if (c == 0) return hint;
  if (c > 0) {
    for (int i = hint - 1; i >= 0; --i) {
      int d = compareNames(names_[i].c_str(), name);
      if (d == 0) return i;
      if (d < 0) break;
    }
  } else {
    for (int i = hint + 1; i <= lastIndex(); ++i) {
      int d = compareNames(names_[i].c_str(), name);
      if (d == 0) return i;
      if (d > 0) break;
    }
  }
  noteUnknown(name);
  return -1;
}

float DelayParameterTable::valueOf(const char* name) {
  int index = indexOf(name);
  return index < 0 ? 0.0f : values_[index];
}

void DelayParameterTable::loadDelayIndexes(const char* base, int& rise, int& riseLoad,
                                           int& fall, int& fallLoad) {
  // The suffixes sort f < kf < kr < r, so each search starts from the one before.
  std::string b(base);
  fall = indexOf((b + "_F").c_str());
  fallLoad = indexOfFrom((b + "_KF").c_str(), fall);
  riseLoad = indexOfFrom((b + "_KR").c_str(), fallLoad);
  rise = indexOfFrom((b + "_R").c_str(), riseLoad);
}

void DelayParameterTable::delayIndexes(const char* base, int& rise, int& fall) {
  std::string b(base);
  fall = indexOf((b + "_F").c_str());
  rise = indexOfFrom((b + "_R").c_str(), fall);
}

String DelayParameterTable::unknownNamesText() const {
  std::string text;
  for (std::size_t i = 0; i < unknown_.size(); ++i) {
    text += unknown_[i];
    if (i + 1 == unknown_.size()) break;
    text += ", ";
    if (text.size() >= kUnknownTextLimit) {
      text += "and more";
      break;
    }
  }
  return String(std::string_view(text));
}

void DelayParameterTable::parseLine(const std::string& line, const String& where, bool& ended) {
  LineCursor cursor(line);
  cursor.skipWhite();
  if (cursor.atEnd() || cursor.peek() == '#') return;
  std::string first = cursor.word();

  // Every number of a line is read before anything of it is entered.
  auto numbers = [&](float* out, int n) {
    for (int i = 0; i < n; ++i) {
      switch (cursor.number(out[i])) {
        case LineCursor::Number::Ok: break;
        case LineCursor::Number::Missing:
          warn(where, kMsgNoParameterValue, line);
          return false;
        case LineCursor::Number::NotNumeric:
          warn(where, kMsgValueMustBeNumeric, line);
          return false;
      }
    }
    return true;
  };

  if (sameName(first, "end_params")) {
    ended = true;
    return;
  }
  if (sameName(first, "rf") || sameName(first, "rkfk")) {
    bool withLoad = sameName(first, "rkfk");
    std::string base = cursor.word();
    if (base.empty()) {
      warn(where, kMsgNoParameterValue, line);
      return;
    }
    float v[4];
    if (!numbers(v, withLoad ? 4 : 2)) return;
    if (withLoad) {
      // rise, rise load coefficient, fall, fall load coefficient
      addParameter((base + "_f").c_str(), v[2], where);
      addParameter((base + "_kf").c_str(), v[3], where);
      addParameter((base + "_kr").c_str(), v[1], where);
      addParameter((base + "_r").c_str(), v[0], where);
    } else {
      addParameter((base + "_f").c_str(), v[1], where);
      addParameter((base + "_r").c_str(), v[0], where);
    }
    return;
  }
  if (sameName(first, "num_params")) {
    float n;
    if (!numbers(&n, 1)) return;
    double wanted = std::trunc(static_cast<double>(n));
    if (count() < wanted) {
      reserve(wanted > 2147483647.0 ? 2147483647 : static_cast<int>(wanted));
    } else {
      warn(where, kMsgTooManyParameters, line);
    }
    return;
  }
  float v;
  if (!numbers(&v, 1)) return;
  addParameter(first.c_str(), v, where);
}

bool DelayParameterTable::read(const String& directory, const String& fileName) {
  String path = joinPath(normalizeSeparators(directory), normalizeSeparators(fileName));
  std::ifstream in(path.c_str(), std::ios::binary);
  if (!in) {
    reportMessage(Severity::Error, MessageModule::Timing, directory, kMsgCannotOpenFile, fileName);
    return false;
  }
  if (path == sourcePath_) return true;
  clear();
  sourcePath_ = path;

  // Reports name the file and the line: "<path>:<line>".
  auto where = [&path](int lineNumber) { return String::format("%s:%d", path.c_str(), lineNumber); };
  bool ended = false;
  std::string line;
  for (int lineNumber = 1; !ended; ++lineNumber) {
    line.clear();
    bool gotLine = false, tooLong = false;
    int c;
    while ((c = in.get()) != EOF) {
      gotLine = true;
      if (c == '\n') break;
      if (static_cast<int>(line.size()) == kMaxLineLength) {
        tooLong = true;
        break;
      }
      line.push_back(static_cast<char>(c));
    }
    if (!gotLine) {
      warn(where(lineNumber), kMsgMissingEndParams);
      break;
    }
    if (tooLong) {
      // The characters read so far still count as a line; the rest of the file is not read.
      warn(where(lineNumber), kMsgLineTooLong, line);
      parseLine(line, where(lineNumber), ended);
      break;
    }
    parseLine(line, where(lineNumber), ended);
  }
  return true;
}

DelayParameterTable& delayParameters() {
  static DelayParameterTable table;
  return table;
}

bool readDelayParameters(const String& directory, const String& fileName) {
  return delayParameters().read(directory, fileName);
}

}  // namespace tw
