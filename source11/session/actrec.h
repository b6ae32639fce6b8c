#pragma once
// LayoutActionRecord: the request and the answer of one routing action on a layout (route,
// unroute, check, remove wrong partial routes, check and time), and the five runners that
// hand it to the routing actions (router/layacts) and store what comes back.

#include <cstdint>

#include "device/phconn.h"

namespace tw {

class Instance;
class Layout;
class PtrList;
class RouteSink;
class SObject;

struct LayoutActionRecord {
  enum : int32_t { kRoute = 0, kUnroute = 1, kCheck = 2, kRemoveWrongPartial = 3, kCheckAndTime = 4 };

  explicit LayoutActionRecord(int32_t actionMode) : mode(actionMode) {}

  RiseFallPair delay;   // the rise/fall path delay of a check-and-time action
  int32_t mode;
  // 0 routed or ok, 1 skipped, 2 nothing to route, 3 failed, 4 stopped, 5 blocked.
  int32_t status = 0;
  int32_t failed = 0;
  int32_t blocked = 0;
  int32_t deferred = 0;   // skipped connections: deferred, or routed at the top
};

void layoutActionRecordSetStatus(LayoutActionRecord& record, int status);
// Stores the four values; answers failed.
int layoutActionRecordSetResult(LayoutActionRecord& record, int status, int deferred,
                                int failed, int blocked);

// The record's action on every connection of the layout (a stale cache rebuilt first);
// stores the status and the three counts and answers failed.
int runLayoutAction(Layout* layout, LayoutActionRecord& record);
// On the connections of one design instance; stores the status.
void runInstanceAction(Layout* layout, LayoutActionRecord& record, Instance* instance);
// On the connections of a placed logical object; stores the status.
void runPrimitiveAction(Layout* layout, LayoutActionRecord& record, SObject* object);
// On a list of RouteSink; stores the status and the three counts.
void runSinkListAction(Layout* layout, LayoutActionRecord& record, PtrList& sinks);
// On one connection; stores the status.
void runSinkAction(Layout* layout, LayoutActionRecord& record, RouteSink* sink);

}  // namespace tw
