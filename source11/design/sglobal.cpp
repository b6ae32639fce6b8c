#include "design/sglobal.h"

#include "design/netobj.h"

namespace tw {

String GlobalBlock::describe() const { return name(); }

void GlobalBlock::clearOutputNet(Net* net, int) {
  if (net != nullptr) outputs_.remove(net);
}

void GlobalBlock::setOutputNet(int, Net* net) {
  if (net != nullptr) outputs_.append(net);
}

Net* GlobalBlock::firstOutputNet() const { return static_cast<Net*>(outputs_.firstItem()); }

Net* GlobalBlock::outputNet(int pin) const {
  int i = 0;
  for (ListNode* node = outputs_.headNode(); node != nullptr; node = node->next, ++i)
    if (i == pin) return static_cast<Net*>(node->item);
  return nullptr;
}

void GlobalBlock::setFirstOutputNet(Net* net) {
  if (net != nullptr && outputs_.findNode(net) == nullptr) outputs_.append(net);
}

}  // namespace tw
