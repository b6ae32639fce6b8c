// Counting the connections of a layout's hierarchy: the same rules as the collector of the
// sink cache, so that the sink array is sized exactly.

#include "design/block.h"
#include "design/ensmngr.h"
#include "design/instance.h"
#include "design/netobj.h"
#include "design/phlay.h"
#include "design/sglobal.h"
#include "foundation/msgids.h"
#include "foundation/util.h"

namespace tw {

namespace {

// The cast to GlobalBlock is valid only after isGlobalBlock has answered true, so the order of
// these tests matters.
bool isGlobalNetPin(const NetSource* endpoint) {
  SObject* object = endpoint->sobject();
  return object != nullptr && object->isGlobalBlock() &&
         static_cast<GlobalBlock*>(object)->signal() == GlobalBlock::kGlobalNet;
}

}  // namespace

// Counts each connection from the layout where its signal starts, following it down through
// instance ports. If a root net drives one pin and an instance port whose inner net has two pins,
// the count is 1 + 2 = 3. The instance's own pass then adds only the nets that start inside it.
int EnsembleManager::countSinks(Layout* layout) {
  PtrList path;
  int count = 0;
  const bool root = layout == layout_;
  TypedListIterator<Net> nets = layout->netIterator();
  for (Net* net = nets.first(); net != nullptr; net = nets.next()) {
    NetSource* source = net->source();
    if (source == nullptr) continue;
    // Below the root, a net driven by a port was already counted from the parent through
    // countPortSinks; counting it here would add its pins twice.
    if (source->kind() == kPortEndpoint && !root) continue;
    // The loads behind a global net pin are counted from the net that drives the line, in
    // countGlobalNetSinks.
    if (source->kind() == kPinEndpoint && isGlobalNetPin(source)) continue;
    TypedListIterator<NetSink> sinks = net->sinkIterator();
    for (NetSink* sink = sinks.first(); sink != nullptr; sink = sinks.next()) {
      switch (sink->kind()) {
        case kPinEndpoint:
          if (isGlobalNetPin(sink)) {
            // The line reaches the whole chip: its loads are found from the root down.
            PtrList fromRoot;
            count += countGlobalNetSinks(net, fromRoot);
          } else {
            ++count;
          }
          break;
        case kConnectionEndpoint: {
          InstanceConnection* connection = sink->connection();
          InstanceRef* ref = layout->instanceRefOf(connection->instance());
          if (ref == nullptr) break;
          Layout* sub = ref->resolveLayout(layout);
          // The path must hold the reference during the descent, because countGlobalNetSinks takes
          // its starting layout from the last item; popTail restores it for the next sink.
          path.append(ref);
          count += countPortSinks(net, path, sub, connection->port());
          path.popTail();
          break;
        }
        case kPortEndpoint:
          // A port of a sub-block is no end point: the signal goes on in the parent, which counts
          // it there.
          if (root) ++count;
          break;
        default:
          fatalError("enssetup", 88);
      }
    }
  }
  TypedListIterator<InstanceRef> refs = layout->instanceIterator();
  for (InstanceRef* ref = refs.first(); ref != nullptr; ref = refs.next())
    if (ref->layout() != nullptr) count += countSinks(ref->layout());
  return count;
}

// Adds the loads of the global line in the layout at the end of the path, or in the root for an
// empty path, and then in all instances below it.
int EnsembleManager::countGlobalNetSinks(const Net* net, PtrList& path) {
  Layout* here = path.isEmpty() ? layout_ : static_cast<InstanceRef*>(path.lastItem())->layout();
  if (here == nullptr) return 0;
  int count = 0;
  if (GlobalBlock* global = here->block()->findGlobalNetBlock(net))
    if (Net* line = global->firstOutputNet()) count += line->sinkCount();
  TypedListIterator<InstanceRef> refs = here->instanceIterator();
  for (InstanceRef* ref = refs.first(); ref != nullptr; ref = refs.next()) {
    // Resolved before the recursion, which reads the layout back from the reference and answers 0
    // if there is none.
    ref->resolveLayout(here);
    path.append(ref);
    count += countGlobalNetSinks(net, path);
    path.popTail();
  }
  return count;
}

// Counts what a net reaches inside sub through one port, going deeper at each further instance
// connection. A missing port, or a port without a net, adds nothing.
int EnsembleManager::countPortSinks(const Net* net, PtrList& path, Layout* sub, Port* port) {
  Net* inner = port != nullptr ? port->net() : nullptr;
  if (inner == nullptr) return 0;
  int count = 0;
  TypedListIterator<NetSink> sinks = inner->sinkIterator();
  for (NetSink* sink = sinks.first(); sink != nullptr; sink = sinks.next()) {
    switch (sink->kind()) {
      case kPinEndpoint:
        // The search for the line's loads starts at the current sub-block here, not at the root,
        // since the path is not empty.
        count += isGlobalNetPin(sink) ? countGlobalNetSinks(net, path) : 1;
        break;
      case kConnectionEndpoint: {
        InstanceConnection* connection = sink->connection();
        InstanceRef* ref = sub->instanceRefOf(connection->instance());
        if (ref == nullptr) break;
        Layout* deeper = ref->resolveLayout(sub);
        path.append(ref);
        count += countPortSinks(net, path, deeper, connection->port());
        path.popTail();
        break;
      }
      case kPortEndpoint:
        // The netlist passes the signal straight through the sub-block; this connection
        // cannot be routed, the rest can.
        reportMessage(Severity::Error, MessageModule::System, sub->describe(), kMsgInternalError,
                      String::format("Net %s is connected to both input and output ports. "
                                     "Please revise your net list to remove this connection",
                                     net->name().c_str()));
        break;
      default:
        break;
    }
  }
  return count;
}

}  // namespace tw
