#include "router/ednet.h"

#include "design/constrnt.h"
#include "design/instance.h"
#include "design/netobj.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "design/sglobal.h"
#include "design/sprim.h"
#include "device/aobject.h"
#include "device/phcoord.h"
#include "device/phobject.h"
#include "foundation/util.h"

namespace tw {

namespace {

// The buffer whose RSIGNAL names the register: the endpoint's own primitive, or, for a pin
// of a global-net block, the member that drove that pin's net.
const Primitive* registerSignalBuffer(const NetSource* endpoint) {
  if (const Primitive* buffer = endpoint->primitive()) return buffer;
  SObject* object = endpoint->sobject();
  if (object == nullptr || !object->isGlobalBlock()) return nullptr;
  auto* global = static_cast<GlobalBlock*>(object);
  Net* net = global->outputNet(endpoint->pin());
  if (net == nullptr) return nullptr;
  TypedListIterator<Primitive> members = global->primitiveIterator();
  for (Primitive* p = members.first(); p != nullptr; p = members.next())
    if (p->firstOutputNet() == net) return p;
  return nullptr;
}

// The output index on a register-access line: one output per row (per column for
// REGWORD), so the register's cell moved into the owning layout picks it.
bool registerLineOutput(const Layout* layout, const NetSource* endpoint, GlobalSignal signal,
                        const Point& offset, int& index) {
  Point p;
  if (!rsignalPosition(layout, endpoint, p)) return false;
  switch (signal.value()) {
    case GlobalSignal::GLOBAL_REGWORD: index = offset.x + p.x; return true;
    case GlobalSignal::GLOBAL_RDEN:
    case GlobalSignal::GLOBAL_WREN:
    case GlobalSignal::GLOBAL_REGDATA: index = offset.y + p.y; return true;
    default: fatalError("ednet", 83);
  }
}

}  // namespace

bool rsignalPosition(const Layout* layout, const NetSource* endpoint, Point& point) {
  if (endpoint == nullptr || endpoint->kind() != kPinEndpoint) return false;
  const Primitive* buffer = registerSignalBuffer(endpoint);
  if (buffer == nullptr) return false;
  const Constraint* rsignal = buffer->findOwnConstraint(ConstraintType::RSIGNAL, nullptr, nullptr);
  if (rsignal == nullptr) return false;
  auto* reg = dynamic_cast<Primitive*>(rsignal->signalObject());
  SFu* unit = reg != nullptr ? reg->functionUnit() : nullptr;
  PhObject* site = nullptr;
  if (unit == nullptr || !layout->findPlacement(unit, site)) return false;
  point = site->constCoord()->point();
  return true;
}

bool endpointPhysicalOutput(Layout* owner, const NetSource* endpoint, Layout* layout,
                            Point& offset, PhOutput*& output) {
  output = nullptr;
  const NetSource* at = endpoint;
  while (at != nullptr && layout != nullptr) {
    switch (at->kind()) {
      case kPortEndpoint: return false;
      case kConnectionEndpoint: {
        // Down into the instance: its output port's net is driven inside.
        InstanceConnection* connection = at->connection();
        InstanceRef* ref = layout->instanceRefOf(connection->instance());
        if (ref == nullptr || !ref->isPlaced()) return false;
        offset = offset + ref->position();
        layout = ref->resolveLayout(layout);
        Net* inner = connection->port() != nullptr ? connection->port()->net() : nullptr;
        at = inner != nullptr ? inner->source() : nullptr;
        break;
      }
      case kPinEndpoint: {
        PhObject* site = nullptr;
        if (!layout->findPlacement(at->sobject(), site)) return false;
        bool ok = false;
        CoordPtr moved = site->constCoord()->translated(offset, true, ok);
        if (!ok) return false;
        PhConn* object = owner->topTileObject()->objectCreate(*moved);
        int index = at->pin();
        if (moved->isGlobal()) {
          GlobalSignal signal = moved->globalSignal();
          index = 0;
          if (signal.isRegisterAccess() &&
              !registerLineOutput(layout, at, signal, offset, index))
            return false;
        }
        // A register outside the line's reach (placed off its rows) has no output.
        if (index < 0 || index >= object->outputArraySize()) return false;
        output = object->outputAt(index);
        return true;
      }
      default: fatalError("ednet", 109);
    }
  }
  return false;
}

bool netPhysicalSource(Layout* layout, const Net* net, PhOutput*& output) {
  Point offset(0, 0);
  return endpointPhysicalOutput(layout, net->source(), layout, offset, output);
}

}  // namespace tw
