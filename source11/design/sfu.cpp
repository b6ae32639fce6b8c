#include "design/sfu.h"

namespace tw {

String SFu::describe() const { return String::format("Fn Unit %s", name().c_str()); }

String sfuInputName(int pin) {
  static const char* const kNames[] = {"X1", "X2", "X3", "CLK", "CLR"};
  return String(pin >= 0 && pin < 5 ? kNames[pin] : "");
}

}  // namespace tw
