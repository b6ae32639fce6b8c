#include "session/edsess.h"

namespace tw {

bool CommandSession::generateRouteConstraint(Layout*, ConstraintType, const PtrList&) {
  return false;
}

}  // namespace tw
