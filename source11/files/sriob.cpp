#include "files/sriob.h"

#include <ostream>

#include "design/siob.h"

namespace tw {

namespace {

// The pins that IOB records name; the pin-name tables hold more.
constexpr int kRecordInputs = 3;
constexpr int kRecordOutputs = 4;

}  // namespace

void writeIobInputPinName(std::ostream& out, int pin) {
  if (pin >= 0 && pin < kRecordInputs) out << iobInputPinName(pin);
}

void writeIobOutputPinName(std::ostream& out, int pin) {
  if (pin >= 0 && pin < kRecordOutputs) out << iobOutputPinName(pin);
}

}  // namespace tw
