#include "design/siob.h"

namespace tw {

String SIob::describe() const { return String::format("IOB %s", name().c_str()); }

const char* iobInputPinName(int pin) {
  static const char* const kNames[] = {"ENTOPADA", "DTOPADA", "DFORPADB", "DFROMPAD"};
  return pin >= 0 && pin < 4 ? kNames[pin] : "";
}

const char* iobOutputPinName(int pin) {
  static const char* const kNames[] = {"DELDATA", "DATA", "DTOPADB", "ENTOPADB", "DTOPAD", "GSIG"};
  return pin >= 0 && pin < 6 ? kNames[pin] : "";
}

}  // namespace tw
