#pragma once
// Building blocks in tests: a block added to a design, primitives read from their
// block-file records, and typed constraints attached through the block's manager.

#include <sstream>
#include <string>

#include "design/block.h"
#include "design/conman.h"
#include "design/constrnt.h"
#include "design/design.h"
#include "design/netobj.h"
#include "design/phlay.h"
#include "design/siob.h"
#include "design/spad.h"
#include "design/sprim.h"
#include "files/reader.h"
#include "foundation/sexpr.h"
#include "testsupport.h"

namespace tw::test {

// A block of the kind (a LayoutBlock unless asked otherwise) named and added to the design,
// which owns it.
template <class B = LayoutBlock>
B* addBlock(Design& design, const char* name) {
  auto* block = new B(&design);
  block->setName(String(name));
  design.addBlock(block);
  return block;
}

// Reads "(PRIM" records into the block the way the block-file reader files them: IO buffers
// in the block's list of IO-buffer primitives, the others in its primitive list; their pins
// are on the block's nets. Answers the last primitive read.
inline Primitive* addPrimitives(Block& block, const std::string& text) {
  std::istringstream in(text);
  char keyword[kKeywordSize];
  Primitive* last = nullptr;
  while (nextKeyword(in, keyword)) {
    auto* p = new Primitive(&block, ElementType::Undef);
    int status = 0;
    readThing(p, status, in, &block);
    EXPECT_EQ(status, 0) << text;
    if (p->elementType().isIoBuffer())
      block.addIoBufferPrimitive(p);
    else
      block.addPrimitive(p);
    last = p;
  }
  return last;
}

// An IOB fed by its own pad: the net "PADNET" from the pad's output to the IOB's pad input.
struct PadFedIob {
  SIob* iob;
  SPad* pad;
};
inline PadFedIob addPadFedIob(LayoutBlock& block) {
  SIob* iob = block.createAutoNamedIob();
  SPad* pad = block.createAutoNamedPad();
  Net* net = block.getOrCreateNet(String("PADNET"));
  net->setSourcePin(pad, 0);
  pad->setOutputNet(0, net);
  net->addSinkPin(iob, 2);
  iob->setInputNet(2, net);
  iob->setPadNet(net);
  pad->setNet(net);
  return {iob, pad};
}

// Attaches a typed constraint made for the block; the manager must take it.
inline void attachConstraint(Block& block, Constraint* c) {
  ConstraintManager& manager = block.constraints();
  ASSERT_TRUE(manager.canAttach(c)) << c->describe().str();
  manager.attach(c);
}

// Attaches the constraint when the manager takes it, else destroys it; answers whether it
// was attached.
inline bool attachIfTaken(Block& block, Constraint* c) {
  ConstraintManager& manager = block.constraints();
  if (!manager.canAttach(c)) {
    delete c;
    return false;
  }
  manager.attach(c);
  return true;
}

}  // namespace tw::test
