// The pin names that IOB records use.

#include "files/sriob.h"

#include <sstream>

#include <gtest/gtest.h>

namespace tw {
namespace {

TEST(IobPinNames, OnlyThePinsOfTheRecords) {
  std::ostringstream inputs, outputs;
  for (int pin = -1; pin <= 4; ++pin) {
    writeIobInputPinName(inputs, pin);
    inputs << ',';
    writeIobOutputPinName(outputs, pin);
    outputs << ',';
  }
  EXPECT_EQ(inputs.str(), ",ENTOPADA,DTOPADA,DFORPADB,,,");
  EXPECT_EQ(outputs.str(), ",DELDATA,DATA,DTOPADB,ENTOPADB,,");
}

}  // namespace
}  // namespace tw
