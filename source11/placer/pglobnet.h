#pragma once
// The first technology-mapping pass after a design is read: constant primitives become
// members of the block's ZERO and ONE global-net blocks, and every net at a global-net
// block's pins is to be routed from the top layout (an RTTOP constraint of originator
// MAPPING).

namespace tw {

class Block;

// Makes each free ZERO (ONE) primitive without PRESERVE, LOC or RLOC a member of the block's
// GLOBAL_ZERO (GLOBAL_ONE) global-net block, made when missing. Whether any was taken.
bool attachConstantPrimitives(Block* block);

// attachConstantPrimitives, then an RTTOP constraint on every net at an input or output pin
// of the block's global-net blocks that has none. The pass fails on nothing of its own: the
// answer is false when the shared mapping status is already 3.
bool mapGlobalNets(Block* block, int& status);

// An RTTOP constraint (originator MAPPING) on every net at a pin of the block's global-net
// blocks that has none.
void markGlobalNetsRouteAtTop(Block* block);

}  // namespace tw
