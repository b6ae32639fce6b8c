#include "router/layclean.h"

namespace tw {

void cleanUpLayoutRouting(Layout*) {}

}  // namespace tw
