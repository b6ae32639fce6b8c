#pragma once
// The short-lived EDIF records: constructs that only carry names, references or values.
// Each is read into a temporary, hands its result to the object being built and goes.

#include <iosfwd>

#include "files/edifdes.h"

namespace tw {

class RawConstraint;

// PROPERTY: a raw constraint when the name is a constraint keyword, PARAM or LEVEL.
class EdifProperty : public Thing, public EdifPropertyHolder {
public:
  explicit EdifProperty(int line) : EdifPropertyHolder(line) {}
  ~EdifProperty() override;
  void readBegin(int& status, std::istream& in, Thing* context) override;
  void readKeyword(int& status, const char* keyword, std::istream& in, Thing* context) override;
  void readEnd(int& status, Thing* context) override;
  String describe() const override { return String(); }
  // The raw constraint yielded, handed over; null when none.
  RawConstraint* takeConstraint();

private:
  RawConstraint* constraint_ = nullptr;
  String name_;
  bool accepted_ = false;
};

// USERDATA: only its last PROPERTY counts.
class EdifUserData : public Thing, public EdifPropertyHolder {
public:
  explicit EdifUserData(int line) : EdifPropertyHolder(line) {}
  ~EdifUserData() override;
  void readBegin(int& status, std::istream& in, Thing* context) override;
  void readKeyword(int& status, const char* keyword, std::istream& in, Thing* context) override;
  String describe() const override { return String(); }
  RawConstraint* takeConstraint();

private:
  EdifProperty* lastProperty_ = nullptr;
  String name_;
};

// CELLREF: a cell name and, from LIBRARYREF, a library name.
class EdifCellRef : public Thing, public EdifPropertyHolder {
public:
  explicit EdifCellRef(int line) : EdifPropertyHolder(line) {}
  void readBegin(int& status, std::istream& in, Thing* context) override;
  void readKeyword(int& status, const char* keyword, std::istream& in, Thing* context) override;
  String describe() const override { return String(); }
  const String& cellName() const { return cellName_; }
  const String& cellIdentifier() const { return cellIdentifier_; }
  const String& libraryName() const { return libraryName_; }

private:
  String cellName_;
  String cellIdentifier_;   // as written
  String libraryName_;
};

// VIEWREF and DESIGN: their own reference name is passed over; the cell name of their
// CELLREF (the last one, when several) is kept.
class EdifCellRefRecord : public Thing, public EdifPropertyHolder {
public:
  explicit EdifCellRefRecord(int line) : EdifPropertyHolder(line) {}
  void readBegin(int& status, std::istream& in, Thing* context) override;
  void readKeyword(int& status, const char* keyword, std::istream& in, Thing* context) override;
  String describe() const override { return String(); }
  bool hasCellRef() const { return hasCellRef_; }
  const String& cellName() const { return cellName_; }
  const String& cellIdentifier() const { return cellIdentifier_; }
  const String& libraryName() const { return libraryName_; }

private:
  String cellName_;
  String cellIdentifier_;   // as written
  String libraryName_;
  bool hasCellRef_ = false;
};

}  // namespace tw
