#pragma once
// Transform: one of the eight rotations and reflections of a placed layout, or undefined.
// The images of a point are those of Point::transform; composition and inversion follow
// them exactly.

#include <string_view>

#include "foundation/side.h"
#include "foundation/tstring.h"

namespace tw {

class Transform {
public:
  enum Code : int {
    NONE = 0, ROT90 = 1, ROT180 = 2, ROT270 = 3,
    REF0 = 4, REF45 = 5, REF90 = 6, REF135 = 7,
    UNDEFINED = 8   // named "ANY"
  };

  constexpr Transform() : code_(NONE) {}
  constexpr Transform(Code code) : code_(code) {}
  // Stores the code as it is; use fromIndex to map an outside number onto UNDEFINED.
  constexpr explicit Transform(int code) : code_(code) {}

  static Transform fromIndex(int code);
  // Whole, case-sensitive name NONE..REF135; UNDEFINED when nothing matches ("ANY" too).
  static Transform fromName(std::string_view text);

  constexpr int value() const { return code_; }
  constexpr bool isDefined() const { return code_ >= NONE && code_ <= REF135; }
  void setUndefined() { code_ = UNDEFINED; }

  const char* name() const;       // "ANY" for UNDEFINED, "" for a code outside the table
  String constraintText() const;  // "DEFAULT", "TFORM_ROT90", ...; other codes: fatal report
  bool swapsAxes() const;

  // This transform followed by `other`. Both must be defined (an internal check).
  Transform& compose(Transform other);
  Transform& invert();
  Transform inverse() const;

  constexpr bool operator==(Transform other) const { return code_ == other.code_; }
  constexpr bool operator!=(Transform other) const { return code_ != other.code_; }

private:
  int code_;
};

// "TFORM_%s" with the transform's name: the name of a transformed copy of a layout.
String transformText(Transform transform);
// "(side=%s, index=%d)": a position on an edge, in messages.
String edgePositionText(Side side, int index);

}  // namespace tw
