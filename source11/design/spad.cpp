#include "design/spad.h"

namespace tw {

String SPad::describe() const { return String::format("Pad %s", name().c_str()); }

}  // namespace tw
