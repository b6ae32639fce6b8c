#pragma once
// LayoutActionRecord: the request and the answer of one routing action on a layout (route,
// unroute, check, remove wrong partial routes, check and time), and the runners that hand
// it to the routing actions.
//
// Only the runner on one instance's connections so far; the other runners come with the
// routing actions.

#include <cstdint>

#include "device/phconn.h"

namespace tw {

class Instance;
class Layout;

struct LayoutActionRecord {
  enum : int32_t { kRoute = 0, kUnroute = 1, kCheck = 2, kRemoveWrongPartial = 3, kCheckAndTime = 4 };

  explicit LayoutActionRecord(int32_t actionMode) : mode(actionMode) {}

  RiseFallPair delay;   // the rise/fall path delay of a check-and-time action
  int32_t mode;
  // 0 routed or ok, 1 skipped, 2 nothing to route, 3 failed, 4 deferred, 5 blocked; set by
  // the runner, not by the constructor.
  int32_t status = 0;
  int32_t failed = 0;
  int32_t blocked = 0;
  int32_t deferred = 0;
};

// Runs the record's action on the connections of one instance and stores the status.
void runInstanceAction(Layout* layout, LayoutActionRecord& record, Instance* instance);

}  // namespace tw
