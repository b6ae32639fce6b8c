// The session's routing clipboard: a top tile of the chip without a layout, which the layout
// editor fills with the routing it copies and pastes from.

#include "device/hightile.h"
#include "session/edsess.h"

namespace tw {

void CommandSession::ClipboardDeleter::operator()(HighTile* tile) const { delete tile; }

void CommandSession::setClipboard(const HighTile& tile) {
  clipboard_.reset();
  clipboard_.reset(new HighTile(tile));
}

}  // namespace tw
