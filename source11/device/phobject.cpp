#include "device/phobject.h"

#include "device/aobject.h"
#include "foundation/util.h"

namespace tw {

bool PhObject::release(int mode) {
  bool all = PhConn::release(mode);
  return all && mapped_ == nullptr;
}

bool PhObject::computeConfig() { TW_FATAL(); }
void PhObject::writeConfig() { TW_FATAL(); }

void PhObject::map(SObject* object, InstanceRef* ref) {
  mapped_ = object;
  instanceRef_ = ref;
}

bool PhObject::unmap(SObject*, InstanceRef*) {
  mapped_ = nullptr;
  instanceRef_ = nullptr;
  return false;
}

void PhObject::displayName(String& out, int, const char*) { out = describe(); }

bool PhObject::hitTest(const Point&) { TW_FATAL(); }

bool PhObject::clearMapped(SObject*) {
  mapped_ = nullptr;
  return true;
}

bool PhObject::setMapped(SObject* object) {
  mapped_ = object;
  return true;
}

LayoutBlock* PhObject::layoutBlock() const { return siteTile()->layoutBlock(); }

}  // namespace tw
