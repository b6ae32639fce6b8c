#pragma once
// The routing clean-up of a layout: removes dangling and wrongly driven routing.
//
// Only the entry so far; the clean-up comes with the router.

namespace tw {

class Layout;

void cleanUpLayoutRouting(Layout* layout);

}  // namespace tw
