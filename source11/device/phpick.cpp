// The sites' hit areas and pin points in the layout editor's drawing units: what the
// editor's pick logic and the drawing of connections ask of a site.

#include "device/die.h"
#include "device/dpoint.h"
#include "device/phfu.h"
#include "device/phglob.h"
#include "device/phiob.h"
#include "device/phpad.h"
#include "foundation/util.h"

namespace tw {

bool PhFu::hitTest(const Point& point) {
  return boxHolds(shiftedBox(fuSquare, coord_.drawPoint()), point);
}

Point PhFu::outputPinPoint(PhOutput*) { return fuOutputPin; }

Point PhFu::inputPinPoint(PhInput* input) {
  int k = inputIndex(input);
  if (k < 0 || k >= static_cast<int>(fuInputPin.size())) TW_FATAL();
  return fuInputPin[k];
}

bool PhIob::hitTest(const Point& point) {
  return boxHolds(shiftedBox(iobBox[side().value()], coord_.drawPoint()), point);
}

// The rows cover the pins that routing reaches: inputs ENTOPADA..DFORPADB, outputs
// DELDATA..ENTOPADB.
Point PhIob::outputPinPoint(PhOutput* output) {
  int j = outputIndex(output);
  if (j < 0 || j >= kIobOutputRows) TW_FATAL();
  return iobOutPin[j][side().value()];
}

Point PhIob::inputPinPoint(PhInput* input) {
  int k = inputIndex(input);
  if (k < 0 || k >= kIobInputRows) TW_FATAL();
  return iobInPin[k][side().value()];
}

// The pad's box lies beside the I/O block that serves it, which the die's record of the
// pad's place names; a pad without one is drawn nowhere and so never hit.
bool PhPad::hitTest(const Point& point) {
  int side = coord_.side().value();
  int position = coord_.position();
  if (!isValidDieSide(side) || !isValidDiePosition(position)) return false;
  const DieIobRecord& record = dieIobRecord(Side(side), position);
  if (!record.hasPair()) return false;
  Point iob = sidePoint(record[DieIobRecord::PAIR_SIDE], record[DieIobRecord::PAIR_POSITION]);
  return boxHolds(shiftedBox(padBox[side], iob), point);
}

Point PhGlobal::outputPinPoint(PhOutput*) { return Point(0, 0); }
Point PhGlobal::inputPinPoint(PhInput*) { return Point(0, 0); }

}  // namespace tw
