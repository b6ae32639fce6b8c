#pragma once
// The small enumerations every constraint carries: Domain, Originator, Gravity and
// ConstraintType, and the AspectType of a bounding box. Each is a value holding a 32-bit
// index into its name table; names are upper case and are written and read by name.
// An index outside the table is kept as it is: the writers report it and write "IGNORE".

#include <iosfwd>

#include "foundation/tstring.h"

// The C library names a clone flag CSIGNAL; this program never uses it, and the kind of
// constraint needs the name. Taking the header in first keeps it from coming back.
#if __has_include(<sched.h>)
#include <sched.h>
#endif
#undef CSIGNAL

namespace tw {

class Domain {
public:
  enum : int { STRUCTURAL = 0, PHYSICAL, BEHAVIORAL, GENERAL };
  static constexpr int kCount = 4;

  constexpr Domain(int value = STRUCTURAL) : index_(value) {}
  constexpr int value() const { return index_; }
  int postIncrement() { return index_++; }
  int set(int value) { index_ = value; return index_; }
  int assign(Domain other) { index_ = other.index_; return index_; }
  bool operator<(int value) const { return index_ < value; }
  bool nameEquals(const char* text) const;
  bool isValid() const { return index_ >= 0 && index_ < kCount; }
  const char* name() const;   // "" outside the table

private:
  int index_;
};

class Originator {
public:
  enum : int {
    SCHEMATICS = 0, SYNTHESIS, OPTIMIZATION, MAPPING, PLACEMENT, ROUTING, WORKBENCH,
    UNSPECIFIED
  };
  static constexpr int kCount = 8;

  constexpr Originator(int value = UNSPECIFIED) : index_(value) {}
  constexpr int value() const { return index_; }
  int postIncrement() { return index_++; }
  int set(int value) { index_ = value; return index_; }
  int assign(Originator other) { index_ = other.index_; return index_; }
  bool operator==(int value) const { return index_ == value; }
  bool operator<(int value) const { return index_ < value; }
  bool operator>(int value) const { return index_ > value; }
  bool nameEquals(const char* text) const;
  bool isValid() const { return index_ >= 0 && index_ < kCount; }
  const char* name() const;

private:
  int index_;
};

class Gravity {
public:
  enum : int { INFORMATION = 0, HINT, PREFERRED, REQUIRED };
  static constexpr int kCount = 4;

  constexpr Gravity(int value = INFORMATION) : index_(value) {}
  constexpr int value() const { return index_; }
  int postIncrement() { return index_++; }
  int set(int value) { index_ = value; return index_; }
  int assign(Gravity other) { index_ = other.index_; return index_; }
  bool operator<(int value) const { return index_ < value; }
  bool nameEquals(const char* text) const;
  bool isValid() const { return index_ >= 0 && index_ < kCount; }
  const char* name() const;

private:
  int index_;
};

// The 33 kinds of constraint. UNKNOWN (33) is a record without a kind; NONE (34) is what
// parsing a word that names no kind gives. Both are invalid and read "UNKNOWN constraint
// type".
class ConstraintType {
public:
  enum : int {
    BBOX = 0, RLOC, LOC, ALIGN, GLOBAL, RTMAX, RTDEFER, W, ROUTE, RTTOP, PART, REGNAME,
    REGBIT, PROTECT, INIT, ADDRESS, CMOS, TTL, CSIGNAL, RSIGNAL, TFORM, NODELAY, MIDDELAY,
    FAST, FASTPIN, PRESERVE, GROUP, MAPGROUP, FLATTEN, RESERVE, REPLACE, OVERLAP, RECONFIG,
    UNKNOWN = 33,
    NONE = 34
  };
  static constexpr int kCount = 33;       // the valid kinds
  static constexpr int kNameCount = 35;   // the kinds, then "UNKNOWN constraint type" twice

  constexpr ConstraintType(int value = UNKNOWN) : index_(value) {}
  constexpr int value() const { return index_; }
  int set(int value) { index_ = value; return index_; }
  int assign(ConstraintType other) { index_ = other.index_; return index_; }
  bool operator==(int value) const { return index_ == value; }
  bool operator!=(int value) const { return index_ != value; }
  bool equals(ConstraintType other) const { return index_ == other.index_; }
  bool notEquals(ConstraintType other) const { return index_ != other.index_; }
  bool isValid() const { return index_ >= 0 && index_ < kCount; }

  // The kind's name; "UNKNOWN constraint type" for 33, 34 and anything outside.
  const char* name() const;
  // The string-table id that reports a constraint of this kind as not applied ("Cannot
  // apply %s"); 49509 ("Cannot interpret %s") for an invalid kind.
  int messageId() const;
  // The first of the 33 names, then "UNKNOWN constraint type", that equals the text (case
  // matters); NONE when none does. Readers upper-case the text first.
  static ConstraintType parse(const char* text);
  static ConstraintType parse(const String& text) { return parse(text.c_str()); }

private:
  int index_;
};

// The aspect a bounding box is grown to; NONE (3) is no aspect.
class AspectType {
public:
  enum : int { TALL = 0, WIDE, SQUARE, NONE };
  static constexpr int kCount = 3;

  constexpr AspectType(int value = NONE) : index_(value) {}
  constexpr int value() const { return index_; }
  int postIncrement() { return index_++; }
  int set(int value) { index_ = value; return index_; }
  int assign(AspectType other) { index_ = other.index_; return index_; }
  bool operator==(int value) const { return index_ == value; }
  bool operator!=(int value) const { return index_ != value; }
  bool lessThan(int value) const { return index_ < value; }
  bool isValid() const { return index_ >= 0 && index_ < kCount; }
  const char* name() const;   // "" outside the table
  // The value whose name equals the text (case matters); NONE when none does.
  static AspectType parse(const char* text);
  static AspectType parse(const String& text) { return parse(text.c_str()); }

private:
  int index_;
};

// The enumeration writers of the constraint records: the value's name, or, for a value
// outside the name table, a WARNING "Internal Error: %s" (context the enumeration's name)
// and the word "IGNORE".
void writeDomain(Domain value, std::ostream& out);
void writeOriginator(Originator value, std::ostream& out);
void writeGravity(Gravity value, std::ostream& out);
void writeConstraintType(ConstraintType value, std::ostream& out);
void writeAspectType(AspectType value, std::ostream& out);

std::ostream& printDomain(std::ostream& out, Domain value);
std::ostream& printOriginator(std::ostream& out, Originator value);
std::ostream& printGravity(std::ostream& out, Gravity value);
std::ostream& printConstraintType(std::ostream& out, ConstraintType value);
std::ostream& writeAspectTypeTo(std::ostream& out, AspectType value);

inline std::ostream& operator<<(std::ostream& out, Domain v) { return printDomain(out, v); }
inline std::ostream& operator<<(std::ostream& out, Originator v) {
  return printOriginator(out, v);
}
inline std::ostream& operator<<(std::ostream& out, Gravity v) { return printGravity(out, v); }
inline std::ostream& operator<<(std::ostream& out, ConstraintType v) {
  return printConstraintType(out, v);
}
inline std::ostream& operator<<(std::ostream& out, AspectType v) {
  return writeAspectTypeTo(out, v);
}

}  // namespace tw
