#include "session/actrec.h"

#include "router/layacts.h"

namespace tw {

void runInstanceAction(Layout* layout, LayoutActionRecord& record, Instance* instance) {
  record.status = routeInstanceConnections(layout, record.mode, instance);
}

}  // namespace tw
