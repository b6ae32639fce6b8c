#pragma once
// Placer groups (sets of items that the annealer moves as one) and the IO ordering of data
// path blocks: IO items whose names end in a digit are laid out in name order, inputs along
// one side and outputs along another, and the core items are then placed against them.

#include <functional>

#include "foundation/array.h"
#include "foundation/tstring.h"
#include "placer/position.h"

namespace tw {

class PlacementModel;
class PlacementNet;
class PlacerRun;

class PlacementGroup : public Thing {
public:
  explicit PlacementGroup(int capacity) : members(capacity) {}
  // Clears every member's link to the group and deletes the net array.
  ~PlacementGroup() override;

  SmallPtrArray members;
  PtrArray* externalNets = nullptr;   // nets leaving the group, each once
  bool fixed = false;
  int movesApplied = 0;
  int movesTried = 0;

  // Appends, without a check for duplicates.
  void addMember(Placeable* item) { members.add(item); }
  Placeable* member(int i) const { return members.item<Placeable>(i); }
  int memberCount() const { return members.count(); }
  void createExternalNets(int capacity);
  // Every terminal of the net belongs to a core item of this group.
  bool isInternalNet(const PlacementNet* net) const;
};

void createGroupArray(PlacementModel& model);
// A one-member group for the item, appended to the model's groups.
PlacementGroup* addItemGroup(PlacementModel& model, Placeable* item);
// Deletes every group and the array; no item keeps a link.
void deleteGroups(PlacementModel& model);
// The external nets of every group that is not fixed.
void buildGroupNets(PlacementModel& model);

// The block is a data path between its IO: only boundary nets, single-item clusters, nothing
// fixed.
bool ioOrderingApplies(const PlacementModel& model);
// orderIo, with "cannot place all IOBs and ports" when it fails and quiet is false.
bool orderIoQuietly(PlacerRun& run, bool quiet);
bool orderIo(PlacementModel& model);
// Places items[first..last] as chains (the initial phase's chain fit, with no anchor).
using ChainFit = std::function<bool(int first, int last)>;
// The core items placed one by one, in name order, where their two-terminal nets to the IO
// cost least; when one finds no place, all of them again by the chain fit. False when that
// fails.
bool placeCoreAfterIoOrder(PlacementModel& model, const ChainFit& chainFit);
bool endsWithDigit(const String& text);

}  // namespace tw
