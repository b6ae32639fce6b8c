#pragma once
// Support of the mapping and flattening tests: blocks built from primitive records, typed
// constraints attached through the block's manager, and the mapped objects read back as
// text.

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "design/block.h"
#include "design/conman.h"
#include "design/constrnt.h"
#include "design/design.h"
#include "design/netobj.h"
#include "design/sfu.h"
#include "design/siob.h"
#include "design/sprim.h"
#include "designtest.h"
#include "files/reader.h"
#include "foundation/sexpr.h"

namespace tw::test {

using Names = std::vector<std::string>;

// The members of a mapped object joined by "+".
inline std::string membersText(const SObject* object) {
  std::string text;
  TypedListIterator<Primitive> it = object->primitiveIterator();
  for (Primitive* p = it.first(); p != nullptr; p = it.next()) {
    if (!text.empty()) text += "+";
    text += p->name().str();
  }
  return text;
}

// Each function unit (IOB) of the block by its members, in the block's order.
inline Names unitsOf(const Block& block) {
  Names names;
  TypedListIterator<SFu> it = block.functionUnitIterator();
  for (SFu* u = it.first(); u != nullptr; u = it.next()) names.push_back(membersText(u));
  return names;
}
inline Names iobsOf(const Block& block) {
  Names names;
  TypedListIterator<SIob> it = block.iobIterator();
  for (SIob* iob = it.first(); iob != nullptr; iob = it.next()) names.push_back(membersText(iob));
  return names;
}

class MapTest : public DesignTest {
protected:
  // The block belongs to the design (which does not own it), so that constraints that ask
  // for the design's part find it.
  Design& design() { return design_; }
  Block& block() { return *block_; }
  void freshBlock() { block_ = std::make_unique<Block>(&design_); }

  // A primitive read from its block-file record into the block.
  Primitive* prim(const std::string& record) { return addPrimitives(block(), record); }
  void netlist(const std::vector<std::string>& records) {
    for (const std::string& r : records) prim(r);
  }
  Primitive* find(const char* name) { return block().findPrimitive(String(name)); }
  Net* net(const char* name) { return block().findNet(String(name)); }

  // Attaches a typed constraint made for the block; the manager must take it.
  void attach(Constraint* c) { attachConstraint(block(), c); }
  void preserve(const char* name) {
    attach(new FlagConstraint(find(name), NamedType::PRIM, ConstraintType::PRESERVE));
  }
  void rloc(const char* name, int x, int y) {
    attach(new PairConstraint(find(name), NamedType::PRIM, ConstraintType::RLOC, Point(x, y)));
  }
  void text(const char* name, int kind, const char* value) {
    attach(new StringConstraint(find(name), NamedType::PRIM, ConstraintType(kind), String(value)));
  }

  int status_ = 0;

private:
  Design design_;
  std::unique_ptr<Block> block_ = std::make_unique<Block>(&design_);
};

}  // namespace tw::test
