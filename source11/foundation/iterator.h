#pragma once
// Iterator: the abstract cursor of the system. first, last, next and prev move the cursor
// and answer the item under it, null when there is none. The idiom everywhere:
//   for (Thing* item = it.first(); item != nullptr; item = it.next()) ...

#include "foundation/thing.h"

namespace tw {

class Iterator : public Thing {
public:
  virtual Thing* first() = 0;
  virtual Thing* last() = 0;
  virtual Thing* next() = 0;
  virtual Thing* prev() = 0;
  virtual bool contains(const Thing* item) = 0;
};

}  // namespace tw
