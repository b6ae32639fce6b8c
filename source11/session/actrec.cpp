/*
 * The runners pass the record's mode, and where the routing call takes it the delay, to the router
 * and write the answer back into the same record. The layout and sink-list runners also bring back
 * three counts. The other three store a status alone, so a record used twice keeps the counts of
 * its earlier run.
 */
#include "session/actrec.h"

#include "router/layacts.h"

namespace tw {

void layoutActionRecordSetStatus(LayoutActionRecord& record, int status) {
  record.status = status;
}

int layoutActionRecordSetResult(LayoutActionRecord& record, int status, int deferred,
                                int failed, int blocked) {
  record.status = status;
  record.deferred = deferred;
  record.failed = failed;
  record.blocked = blocked;
  return failed;
}

int runLayoutAction(Layout* layout, LayoutActionRecord& record) {
  // Zeroed here because they come back as output arguments and are stored in the record whatever
  // the status is.
  int deferred = 0, failed = 0, blocked = 0;
  int status = routeLayoutChecked(layout, record.mode, record.delay, deferred, failed, blocked);
  return layoutActionRecordSetResult(record, status, deferred, failed, blocked);
}

void runInstanceAction(Layout* layout, LayoutActionRecord& record, Instance* instance) {
  layoutActionRecordSetStatus(record, routeInstanceConnections(layout, record.mode, instance));
}

void runPrimitiveAction(Layout* layout, LayoutActionRecord& record, SObject* object) {
  layoutActionRecordSetStatus(record, routePrimitiveConnections(layout, record.mode, object));
}

void runSinkListAction(Layout* layout, LayoutActionRecord& record, PtrList& sinks) {
  int deferred = 0, failed = 0, blocked = 0;
  int status = routeSinkList(layout, sinks, record.mode, record.delay, deferred, failed, blocked);
  layoutActionRecordSetResult(record, status, deferred, failed, blocked);
}

void runSinkAction(Layout* layout, LayoutActionRecord& record, RouteSink* sink) {
  layoutActionRecordSetStatus(record, routeSink(layout, record.mode, sink, record.delay));
}

}  // namespace tw
