#include "config/reconfig.h"

namespace tw {

void writeReconfigList(Layout*, const String&) {}

}  // namespace tw
