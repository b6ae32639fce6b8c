#include "session/edtrans.h"

namespace tw {

Point transferLayout(Layout*, Layout*, Transform, bool) { return Point(); }
Point transferLayoutOffset(Layout*, Transform) { return Point(); }

}  // namespace tw
