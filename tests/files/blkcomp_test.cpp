// The completion of a block read from its file: what it ties, weighs and accepts. (Its
// refusals are exercised through whole designs in the opening tests.)

#include <vector>

#include "design/conman.h"
#include "design/constrnt.h"
#include "design/design.h"
#include "design/globsig.h"
#include "design/netobj.h"
#include "design/sfu.h"
#include "design/sglobal.h"
#include "design/sprim.h"
#include "filestest.h"

namespace tw {
namespace {

class BlockCompletionTest : public test::FilesTest {
 protected:
  // A block of the design, read from the text as its file; answers the read status.
  int read(const std::string& text) {
    block_ = design_.newBlock();
    design_.addBlock(block_);
    return readBlock(*block_, text, &design_);
  }
  Block& block() { return *block_; }
  Net* net(const char* name) { return block_->findNet(String(name)); }
  int weightOf(const char* name) {
    Net* n = net(name);
    if (n == nullptr) return -1;
    const Constraint* w = n->findOwnConstraint(ConstraintType::W, nullptr, nullptr);
    return w != nullptr && w->value() != nullptr ? *w->value() : 0;
  }

  Design design_;
  Block* block_ = nullptr;
};

TEST_F(BlockCompletionTest, RegisterClearsWithoutNetAreTiedToTheBlocksZero) {
  EXPECT_EQ(read("(BLOCK B (PORT IN K K) (PORT IN D D) (PORT OUT Q1 Q1) (PORT OUT Q2 Q2)"
                 " (PRIM REG R1 (D D) (CLK K) (Q Q1)) (PRIM REG R2 (D D) (CLK K) (Q Q2))"
                 " (FUNUNIT U1 (OUT Q1) (X1 D) (CLK K) (CONFIG A) (PRIMREF R1))"
                 " (FUNUNIT U2 (OUT Q2) (X1 D) (CLK K) (CONFIG A) (PRIMREF R2)))"),
            0);
  EXPECT_TRUE(sawReport(49445));
  GlobalBlock* zero = block().findGlobalBlock(GlobalSignal::GLOBAL_ZERO);
  ASSERT_NE(zero, nullptr);
  Net* low = zero->outputNet(0);
  ASSERT_NE(low, nullptr);
  for (const char* name : {"U1", "U2"}) {
    SFu* unit = block().findFunctionUnit(String(name));
    EXPECT_EQ(unit->inputNet(4), low) << name;
    EXPECT_EQ(unit->findRegister()->inputNet(2), low) << name;
    EXPECT_TRUE(low->hasSinkOn(unit)) << name;
  }
  // The constant's net is light, the register controls heavy.
  EXPECT_EQ(weightOf(low->name().c_str()), 56);
  EXPECT_EQ(weightOf("K"), 56);
}

TEST_F(BlockCompletionTest, AProtectedRegisterNeedsOnlyItsClock) {
  const std::string kProtect = " (CONSTRAINT PHYSICAL SCHEMATICS REQUIRED PROTECT (PRIM R1))";
  EXPECT_EQ(
      read("(BLOCK B (PORT IN K K) (PORT OUT Q Q) (PRIM REG R1 (CLK K) (Q Q))" + kProtect + ")"),
      0);
  EXPECT_TRUE(reports().empty()) << reports().front().text;
  EXPECT_EQ(block().findGlobalBlock(GlobalSignal::GLOBAL_ZERO), nullptr);

  clearReports();
  int status =
      read("(BLOCK C (PORT IN D D) (PORT OUT Q Q) (PRIM REG R1 (D D) (Q Q))" + kProtect + ")");
  EXPECT_EQ(status, 3);
  EXPECT_TRUE(sawReport(49262));

  // Unprotected, the same register is warned of and tied low.
  clearReports();
  EXPECT_EQ(read("(BLOCK U (PORT IN K K) (PORT OUT Q Q) (PRIM REG R1 (CLK K) (Q Q)))"), 0);
  std::vector<std::string> warnings;
  for (const test::Report& r : reports())
    if (r.severity == 2) warnings.push_back(r.text);
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "Reader: Block U: Primitive R1 has no clear, tying low",
                          "Reader: Block U: Missing input D on Primitive R1"}));
  EXPECT_NE(block().findGlobalBlock(GlobalSignal::GLOBAL_ZERO), nullptr);
}

TEST_F(BlockCompletionTest, TheFirstDefaultWeightOfANetStays) {
  // CK clocks a register and also feeds an output buffer: the register's weight comes first.
  EXPECT_EQ(read("(BLOCK B (PAD P1 (PAD PI)) (PAD P2 (PAD PO)) (PAD P3 (PAD PC))"
                 " (PRIM IBUF IB (I PI) (O D)) (PRIM IBUF IK (I PC) (O CK))"
                 " (PRIM REG R (D D) (CLK CK) (CLR CLR0) (Q Q)) (PRIM ZERO Z (GROUND CLR0))"
                 " (PRIM OBUF OB (I CK) (EN Q) (O PO)))"),
            0);
  EXPECT_EQ(weightOf("CK"), 56);
  EXPECT_EQ(weightOf("D"), 53);  // an input buffer's output
  EXPECT_EQ(weightOf("Q"), 53);  // an output buffer's enable
  EXPECT_EQ(weightOf("PI"), 0);  // pad nets are not weighed
}

TEST_F(BlockCompletionTest, GlobalNetBlocksWeighTheirNets) {
  EXPECT_EQ(read("(BLOCK B (PAD P1 (PAD PC)) (PRIM IBUF IK (I PC) (O CKIN))"
                 " (PORT OUT Q Q) (PORT IN D D) (PRIM REG R (D D) (CLK CK) (CLR LOW) (Q Q))"
                 " (GLOBLOCK GC GLOBAL_CLK (IN CKIN) (OUT CK))"
                 " (GLOBLOCK GZ GLOBAL_ZERO (OUT LOW)))"),
            0)
      << (reports().empty() ? "" : reports().front().text);
  EXPECT_EQ(weightOf("CKIN"), 53);  // the input buffer's output comes first
  EXPECT_EQ(weightOf("LOW"), 56);   // so does the register's clear
  clearReports();
  EXPECT_EQ(read("(BLOCK C (PORT IN A A) (PORT OUT Q Q) (PORT OUT Q2 Q2)"
                 " (PRIM BUF G (I G1) (O Q)) (PRIM BUF H (I LOW) (O Q2))"
                 " (GLOBLOCK GG GLOBAL_G1 (OUT G1)) (GLOBLOCK GZ GLOBAL_ZERO (OUT LOW)))"),
            0)
      << (reports().empty() ? "" : reports().front().text);
  EXPECT_EQ(weightOf("G1"), 40);
  EXPECT_EQ(weightOf("LOW"), 20);
}

TEST_F(BlockCompletionTest, WhatTheIoBufferChecksAccept) {
  // A pull-up beside the input buffer of its pad, and a control buffer with a signal
  // constraint.
  EXPECT_EQ(
      read("(BLOCK B (PAD P1 (PAD PA)) (PORT OUT Q Q)"
           " (PRIM IBUF IA (I PA) (O A)) (PRIM PULLUP PU (I PA))"
           " (PRIM CBUF CB (I A) (O Q))"
           " (PORT IN K K) (PORT OUT Q2 Q2) (PRIM REG R1 (D A) (CLK K) (CLR K) (Q Q2))"
           " (CONSTRAINT PHYSICAL SCHEMATICS REQUIRED RSIGNAL (PRIM CB) (STRING \"RDEN:R1\")))"),
      0)
      << (reports().empty() ? "" : reports().front().text);
  EXPECT_FALSE(sawReport(49465));
  EXPECT_FALSE(sawReport(49446));
}

TEST_F(BlockCompletionTest, ABlockReadWithAWarningIsNotCompleted) {
  Block* sub = design_.newBlock();
  sub->setName(String("SUB"));
  design_.addBlock(sub);
  EXPECT_EQ(read("(BLOCK B (WIDGET 1) (INSTANCE SUB S1 (CONNECT X N1))"
                 " (PRIM AND G (I0 NOSRC) (O N2)))"),
            1);
  EXPECT_TRUE(sawReport(49251));
  EXPECT_EQ(block().findInstance(String("S1"))->block(), nullptr);  // not resolved, not read
  EXPECT_FALSE(sawReport(49183));
  EXPECT_FALSE(sawReport(49227));  // nets not checked
  EXPECT_FALSE(sawReport(49262));  // primitives not checked
}

TEST_F(BlockCompletionTest, AGlobalConstraintOnANetMakesItAGlobalNet) {
  EXPECT_EQ(read("(BLOCK B (PORT OUT Q Q) (PORT IN D D) (PORT IN K K)"
                 " (PRIM BUF G (I D) (O N)) (PRIM REG R (D N) (CLK CK) (CLR K) (Q Q))"
                 " (CONSTRAINT PHYSICAL SCHEMATICS REQUIRED GLOBAL (NET CK) (STRING \"GCLK\"))"
                 " (CONSTRAINT PHYSICAL SCHEMATICS REQUIRED GLOBAL (NET N) (STRING \"G1\")))"),
            0)
      << (reports().empty() ? "" : reports().front().text);
  // CK has no driver: the global net enters the block there. N has one: it leaves.
  GlobalBlock* in = block().findGlobalNetBlock(net("CK"));
  ASSERT_NE(in, nullptr);
  EXPECT_TRUE(net("CK")->isDrivenByGlobalBlock());
  EXPECT_EQ(block().findGlobalNetBlock(net("N")), nullptr);
  TypedListIterator<GlobalBlock> it = block().globalNetBlockIterator();
  int feeding = 0;
  for (GlobalBlock* g = it.first(); g != nullptr; g = it.next())
    feeding += g->inputNet(0) == net("N");
  EXPECT_EQ(feeding, 1);
}

}  // namespace
}  // namespace tw
