#pragma once
// Shared support of the design-database tests: the fixture, and helpers that read lists
// back as names.

#include <string>
#include <vector>

#include "blocktest.h"
#include "design/block.h"
#include "design/sobject.h"
#include "testsupport.h"

namespace tw::test {

class DesignTest : public EngineTest {};

// The names of the items an iterator walks, in order.
template <class It>
std::vector<std::string> namesOf(It it) {
  std::vector<std::string> names;
  for (auto* item = it.first(); item != nullptr; item = it.next()) names.push_back(item->name().str());
  return names;
}

// The objects of a net's sinks, in order.
inline std::vector<const Thing*> sinkObjects(const Net& net) {
  std::vector<const Thing*> objects;
  TypedListIterator<NetSink> it = net.sinkIterator();
  for (NetSink* sink = it.first(); sink != nullptr; sink = it.next()) objects.push_back(sink->object());
  return objects;
}

}  // namespace tw::test
