#pragma once
// Support of the constraint tests: a layout block holding one object of each kind a
// constraint can name, and builders of raw records and designator paths.

#include <memory>

#include "design/block.h"
#include "design/conman.h"
#include "design/conrawcm.h"
#include "design/constrnt.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "design/siob.h"
#include "design/spad.h"
#include "design/sprim.h"
#include "designtest.h"

namespace tw::test {

class ConstraintTest : public DesignTest {
protected:
  void SetUp() override {
    DesignTest::SetUp();
    block = std::make_unique<LayoutBlock>();
    block->setName(String("TOP"));
    n1 = block->getOrCreateNet(String("N1"));
    n2 = block->getOrCreateNet(String("N2"));
    andGate = block->findOrCreatePrimitive(String("AND1"), ElementType::AND);
    reg = block->findOrCreatePrimitive(String("REG1"), ElementType::REG);
    ibuf = ioBuffer("IB1", ElementType::IBUF);
    obuf = ioBuffer("OB1", ElementType::OBUF);
    cbuf = ioBuffer("CB1", ElementType::CBUF);
    instance = block->getOrCreateInstance(String("SUB"), String("I1"));
    pad = block->findOrCreatePad(String("PAD1"));
    iob = block->findOrCreateIob(String("IOB1"));
    unit = block->findOrCreateFunctionUnit(String("FU1"));
    port = block->getOrCreatePort(0, String("IN1"), n1);
    layoutA = block->findOrCreateLayout(String("A"));
    layoutB = block->findOrCreateLayout(String("B"));
  }
  void TearDown() override {
    block.reset();
    DesignTest::TearDown();
  }

  Primitive* ioBuffer(const char* name, int type) {
    auto* p = new Primitive(block.get(), ElementType(type));
    p->setName(String(name));
    block->addIoBufferPrimitive(p);
    return p;
  }

  ConstraintManager& manager() { return block->constraints(); }
  RawConstraintList& raw() { return block->rawConstraints(); }

  // A raw record of the kind for the target (none when kind is NONE), from SCHEMATICS.
  RawConstraint* rawRecord(int type, int kind = NamedType::NONE, const char* name = "") {
    auto* r = new RawConstraint(Domain(Domain::PHYSICAL), Originator(Originator::SCHEMATICS),
                                Gravity(Gravity::REQUIRED), ConstraintType(type));
    if (kind != NamedType::NONE) r->setTarget(NamedType(kind), String(name));
    return r;
  }
  // The record, added to the block's list.
  RawConstraint* addRaw(RawConstraint* r) {
    EXPECT_TRUE(raw().canAdd(r));
    raw().add(r);
    return r;
  }

  // Attaches when the manager takes it; else destroys it. Answers whether it was attached.
  bool attach(Constraint* c) { return attachIfTaken(*block, c); }

  std::unique_ptr<LayoutBlock> block;
  Net* n1 = nullptr;
  Net* n2 = nullptr;
  Primitive* andGate = nullptr;
  Primitive* reg = nullptr;
  Primitive* ibuf = nullptr;
  Primitive* obuf = nullptr;
  Primitive* cbuf = nullptr;
  Instance* instance = nullptr;
  SPad* pad = nullptr;
  SIob* iob = nullptr;
  SFu* unit = nullptr;
  Port* port = nullptr;
  Layout* layoutA = nullptr;
  Layout* layoutB = nullptr;
};

}  // namespace tw::test
