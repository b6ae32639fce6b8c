// The mapping of a freshly read design: the global-net pass on its own, then the three
// passes over every block of a design.

#include <sstream>
#include <string>

#include "design/block.h"
#include "design/conman.h"
#include "design/constrnt.h"
#include "design/design.h"
#include "design/globsig.h"
#include "design/netobj.h"
#include "design/sglobal.h"
#include "design/sprim.h"
#include "files/reader.h"
#include "foundation/sexpr.h"
#include "placer/pglobnet.h"
#include "session/edsess.h"
#include "testsupport.h"

namespace tw {
namespace {

class MapDesignTest : public test::EngineTest {
 protected:
  // A block of the design holding the records, read as records only (no completion).
  Block* block(const std::string& name, const std::string& records) {
    Block* b = design_.newBlock();
    b->setName(String(name));
    design_.addBlock(b);
    std::istringstream in(records);
    // The reader's line number lives outside the stream, so it is set back for each block's text.
    setLineNumber(1);
    int status = 0;
    char keyword[kKeywordSize];
    while (nextKeyword(in, keyword)) b->readKeyword(status, keyword, in, b);
    EXPECT_EQ(status, 0) << records;
    // Constraints are read in a raw form and converted once the loop has read every record, so the
    // primitives they name are already in the block.
    EXPECT_TRUE(b->convertRawConstraints());
    return b;
  }
  // Counts the net's own route-at-top constraints, handing each one found back to the search as
  // the place to go on from. Each must also carry the mapping as its originator.
  static int routeAtTopCount(const Net* net) {
    int n = 0;
    for (const Constraint* c = net->findOwnConstraint(ConstraintType::RTTOP, nullptr, nullptr);
         c != nullptr; c = net->findOwnConstraint(ConstraintType::RTTOP, c, nullptr)) {
      EXPECT_EQ(c->originator().value(), Originator::MAPPING);
      ++n;
    }
    return n;
  }

  Design design_;
};

TEST_F(MapDesignTest, ConstantsJoinTheGlobalLinesUnlessFixed) {
  // Z and V are free constants whose nets also feed G. ZL is fixed by a relative location and VP
  // by PRESERVE, so these two must stay out of the global blocks.
  Block* b = block("B",
                   "(PRIM ZERO Z (GROUND N0)) (PRIM ONE V (VCC N1))"
                   " (PRIM ZERO ZL (GROUND NL)) (PRIM ONE VP (VCC NP))"
                   " (PRIM AND G (I0 N0) (I1 N1) (O Q))"
                   " (CONSTRAINT PHYSICAL SCHEMATICS REQUIRED RLOC (PRIM ZL) (PAIR 1 1))"
                   " (CONSTRAINT PHYSICAL SCHEMATICS REQUIRED PRESERVE (PRIM VP))");
  int status = 0;
  EXPECT_TRUE(mapGlobalNets(b, status));
  EXPECT_EQ(status, 0);
  GlobalBlock* zero = b->findGlobalBlock(GlobalSignal::GLOBAL_ZERO);
  GlobalBlock* one = b->findGlobalBlock(GlobalSignal::GLOBAL_ONE);
  ASSERT_NE(zero, nullptr);
  ASSERT_NE(one, nullptr);
  EXPECT_TRUE(zero->hasMember(b->findPrimitive(String("Z"))));
  EXPECT_TRUE(one->hasMember(b->findPrimitive(String("V"))));
  // No holder means the pass put the primitive into no block at all.
  EXPECT_EQ(b->findPrimitive(String("ZL"))->holder(), nullptr);
  EXPECT_EQ(b->findPrimitive(String("VP"))->holder(), nullptr);
  // The nets at the lines are routed from the top; the fixed constants' nets are not.
  EXPECT_EQ(routeAtTopCount(b->findNet(String("N0"))), 1);
  EXPECT_EQ(routeAtTopCount(b->findNet(String("N1"))), 1);
  EXPECT_EQ(routeAtTopCount(b->findNet(String("NL"))), 0);
  EXPECT_EQ(routeAtTopCount(b->findNet(String("NP"))), 0);

  // Again: nothing new.
  EXPECT_FALSE(attachConstantPrimitives(b));
  // The pass answers true for success, not for change, so it does so even when nothing is left to
  // attach.
  EXPECT_TRUE(mapGlobalNets(b, status));
  // Still 1, not 2: a repeated pass must not add a second constraint to a net that has one.
  EXPECT_EQ(routeAtTopCount(b->findNet(String("N0"))), 1);
}

TEST_F(MapDesignTest, ThePassFailsOnlyOnAnEarlierFailure) {
  // With no constant primitives, the pass must succeed without creating a global block or a
  // constraint.
  Block* b = block("B", "(PRIM AND G (I0 A) (I1 C) (O Q))");
  int status = 0;
  EXPECT_TRUE(mapGlobalNets(b, status));
  EXPECT_EQ(b->findGlobalBlock(GlobalSignal::GLOBAL_ZERO), nullptr);
  EXPECT_TRUE(b->constraints().isEmpty());
  // The status is an input as well as a result: a non-zero value brought in makes the pass answer
  // false, on the same block that has just succeeded with 0.
  status = 3;
  EXPECT_FALSE(mapGlobalNets(b, status));
}

TEST_F(MapDesignTest, EveryBlockIsMappedEvenAfterAFailure) {
  // The control buffer has no signal constraint: its block's IOB pass fails.
  Block* bad = block("BAD", "(PRIM CBUF CB (I A) (O B)) (PRIM AND G (I0 A) (I1 B) (O Q))");
  // Added after BAD, so its mapping shows that the loop goes on past a failed block.
  Block* good = block("GOOD", "(PRIM ONE V (VCC N1)) (PRIM AND G (I0 N1) (I1 A) (O Q))");
  int status = 0;
  EXPECT_FALSE(mapDesignBlocks(&design_, status));
  EXPECT_EQ(status, 3);
  // G is held even in BAD, so the failed IOB pass does not keep that block's logic from being
  // mapped.
  EXPECT_NE(bad->findPrimitive(String("G"))->holder(), nullptr);
  EXPECT_NE(good->findPrimitive(String("G"))->holder(), nullptr);
  // V's holder shows that the global-net pass ran on GOOD as well, although BAD had already
  // failed.
  EXPECT_NE(good->findPrimitive(String("V"))->holder(), nullptr);

  // A design without blocks maps successfully. The status is cleared first, as it still holds the
  // 3 from the failure above.
  Design clean;
  status = 0;
  EXPECT_TRUE(mapDesignBlocks(&clean, status));
}

}  // namespace
}  // namespace tw
