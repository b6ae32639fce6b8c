#pragma once
// What completing a block read from its file gives the block, for the passes that make the
// same objects later (the technology mapping).

namespace tw {

class Block;

// The default weights of the nets at the pins of the block's global-net blocks, as reading
// the block gives them; a net that has a weight keeps it.
void addGlobalBlockWeights(Block* block);

}  // namespace tw
