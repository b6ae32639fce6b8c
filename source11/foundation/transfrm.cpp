/*
 * Composes, inverts and names the eight orientations of a layout. Composition is a table lookup on
 * the two codes, and inversion must agree with that table. The name table serves both parsing and
 * output, and transformText builds on it for the names of transformed copies and for constraint
 * texts.
 */
#include "foundation/transfrm.h"

#include "foundation/util.h"

namespace tw {

namespace {
using T = Transform;

// Indexed by the code, so the order must match Transform::Code; "ANY" stands at 8, the value of
// UNDEFINED.
constexpr const char* kTransformNames[] = {"NONE", "ROT90", "ROT180", "ROT270", "REF0",
                                           "REF45", "REF90", "REF135", "ANY"};

// kCompose[other][this]: the single transform equal to `this` followed by `other`.
constexpr T::Code kCompose[8][8] = {
    {T::NONE, T::ROT90, T::ROT180, T::ROT270, T::REF0, T::REF45, T::REF90, T::REF135},
    {T::ROT90, T::ROT180, T::ROT270, T::NONE, T::REF45, T::REF90, T::REF135, T::REF0},
    {T::ROT180, T::ROT270, T::NONE, T::ROT90, T::REF90, T::REF135, T::REF0, T::REF45},
    {T::ROT270, T::NONE, T::ROT90, T::ROT180, T::REF135, T::REF0, T::REF45, T::REF90},
    {T::REF0, T::REF135, T::REF90, T::REF45, T::NONE, T::ROT270, T::ROT180, T::ROT90},
    {T::REF45, T::REF0, T::REF135, T::REF90, T::ROT90, T::NONE, T::ROT270, T::ROT180},
    {T::REF90, T::REF45, T::REF0, T::REF135, T::ROT180, T::ROT90, T::NONE, T::ROT270},
    {T::REF135, T::REF90, T::REF45, T::REF0, T::ROT270, T::ROT180, T::ROT90, T::NONE},
};
}  // namespace

Transform Transform::fromIndex(int code) {
  return (code >= NONE && code <= REF135) ? Transform(code) : Transform(UNDEFINED);
}

Transform Transform::fromName(std::string_view text) {
  // The loop stops at REF135, so "ANY" is never matched by its own entry and reaches UNDEFINED
  // through the fallback.
  for (int code = NONE; code <= REF135; ++code)
    if (text == kTransformNames[code]) return Transform(code);
  return Transform(UNDEFINED);
}

const char* Transform::name() const {
  return (code_ >= NONE && code_ <= UNDEFINED) ? kTransformNames[code_] : "";
}

String Transform::constraintText() const {
  if (code_ == NONE) return String("DEFAULT");
  if (!isDefined()) {
    fatalError("transfrm", 163);
    return String("UNDEFINED");
  }
  return transformText(*this);
}

bool Transform::swapsAxes() const {
  // These are the odd codes; composing two of them gives an even one, as ROT90 followed by REF45
  // gives REF0.
  return code_ == ROT90 || code_ == ROT270 || code_ == REF45 || code_ == REF135;
}

Transform& Transform::compose(Transform other) {
  TW_CHECK(isDefined() && other.isDefined());
  // Order matters: ROT90 followed by REF0 is kCompose[4][1], REF135, while REF0 followed by ROT90
  // is kCompose[1][4], REF45. The check above keeps UNDEFINED, 8, from indexing past the table.
  code_ = kCompose[other.code_][code_];
  return *this;
}

Transform& Transform::invert() {
  // Only the quarter turns need exchanging. NONE, ROT180 and the four reflections undo themselves,
  // as the NONE entries on the diagonal of kCompose show, and UNDEFINED stays undefined.
  if (code_ == ROT90)
    code_ = ROT270;
  else if (code_ == ROT270)
    code_ = ROT90;
  return *this;
}

Transform Transform::inverse() const {
  Transform t = *this;
  return t.invert();
}

String transformText(Transform transform) { return String::format("TFORM_%s", transform.name()); }

String edgePositionText(Side side, int index) {
  return String::format("(side=%s, index=%d)", side.name(), index);
}

}  // namespace tw
