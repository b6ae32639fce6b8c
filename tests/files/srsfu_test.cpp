// The FUNUNIT record of logical function units, and the pin names of its inputs.

#include "files/srsfu.h"

#include "design/netobj.h"
#include "design/sfu.h"
#include "design/sprim.h"
#include "filestest.h"

namespace tw {
namespace {

class FunctionUnitRecordTest : public test::FilesTest {
protected:
  FunctionUnitRecordTest() { block.setName(String("B")); }

  SFu* lastUnit() {
    TypedListIterator<SFu> it = block.functionUnitIterator();
    SFu* last = nullptr;
    for (SFu* unit = it.first(); unit != nullptr; unit = it.next()) last = unit;
    return last;
  }

  Block block;
};

TEST_F(FunctionUnitRecordTest, RecordsAreWrittenInTheirOneForm) {
  struct Case {
    const char* read;
    const char* written;
  };
  const Case cases[] = {
      // Pins in the order X1, X2, X3, CLK, CLR whatever the order read; no register records
      // without a register.
      {"(FUNUNIT u1 (X3 C) (x2 B) (OUT S) (X1 A) (CONFIG AmuxB))",
       "\n(FUNUNIT U1 (OUT S) (X1 A) (X2 B) (X3 C)\n (CONFIG AmuxB))"},
      // REGVAL alone gives the unit a register: all three flags are written.
      {"(FUNUNIT U2 (CLR R) (CLK K) (X1 A) (OUT Q) (CONFIG AxorQ) (REGVAL 0))",
       "\n(FUNUNIT U2 (OUT Q) (X1 A) (CLK K) (CLR R)\n (CONFIG AxorQ)\n (REGPROTECT 0)"
       "\n (REGONOUT 0)\n (REGVAL 0))"},
      {"(FUNUNIT U3 (OUT Q) (CONFIG Q) (REGPROTECT 1) (REGONOUT 0) (PRIMREF r1))",
       "\n(FUNUNIT U3 (OUT Q)\n (CONFIG Q)\n (REGPROTECT 1)\n (REGONOUT 0)\n (PRIMREF R1))"},
      // A REG member alone sets the register flag too.
      {"(FUNUNIT U4 (CONFIG Q) (PRIMREF R1))",
       "\n(FUNUNIT U4\n (CONFIG Q)\n (REGPROTECT 0)\n (REGONOUT 0)\n (PRIMREF R1))"},
      {"(FUNUNIT U5 (CONFIG Zero) (REGONOUT 0))", "\n(FUNUNIT U5\n (CONFIG Zero))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.read);
    Block first;
    ASSERT_EQ(readRecords(first, "(PRIM REG R1 (D DQ) (Q Q))"), 0);
    ASSERT_EQ(readRecords(first, c.read), 0);
    TypedListIterator<SFu> it = first.functionUnitIterator();
    SFu* unit = it.first();
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(written(*unit), c.written);
    // What was written reads back to the same record.
    Block second;
    ASSERT_EQ(readRecords(second, "(PRIM REG R1 (D DQ) (Q Q))"), 0);
    ASSERT_EQ(readRecords(second, written(*unit, 1)), 0);
    TypedListIterator<SFu> again = second.functionUnitIterator();
    EXPECT_EQ(written(*again.first()), c.written);
  }
  EXPECT_TRUE(reports().empty());
}

TEST_F(FunctionUnitRecordTest, TheUnitTakesItsMembersPlaceOnTheNets) {
  ASSERT_EQ(readRecords(block, "(PRIM REG R1 (D DQ) (CLK K) (Q Q))"
                               "(FUNUNIT U1 (OUT Q) (X1 DQ) (CLK K) (CONFIG A) (PRIMREF R1))"),
            0);
  SFu* unit = lastUnit();
  Net* q = block.findNet(String("Q"));
  Net* dq = block.findNet(String("DQ"));
  ASSERT_TRUE(q && dq);
  EXPECT_TRUE(q->isSourceObject(unit));
  EXPECT_TRUE(dq->hasSinkOn(unit));
  EXPECT_FALSE(dq->hasSinkOn(block.findPrimitive(String("R1"))));
  EXPECT_EQ(block.findPrimitive(String("R1"))->holder(), unit);
}

TEST_F(FunctionUnitRecordTest, MalformedRecordsAreReported) {
  struct Case {
    const char* record;
    int status;
    int id;
    const char* text;
  };
  const Case cases[] = {
      {"(FUNUNIT U1 (PRIMREF nope))", 3, 49253,
       "Reader: Block B: Fn Unit U1: Couldn't find primitive NOPE"},
      {"(FUNUNIT U2 (REGVAL 2))", 3, 49980,
       "Reader: Block B: Value of REGVAL must be 0 or 1 at line 1 of "},
      {"(FUNUNIT U3 (CONFIG Nonsense))", 3, 49920, nullptr},
      {"(FUNUNIT U4 (X1))", 3, 49923, "Reader: Block B: Missing net name after X1 at line 1 of "},
      {"(FUNUNIT U5 (COLOUR RED))", 1, 49251, "Reader: Block B: Unrecognized input COLOUR"},
      // AorB reads X1 and X2 as one operand: different nets are a mapping problem, not a
      // read error.
      {"(FUNUNIT U6 (X1 A) (X2 B) (CONFIG AorB))", 0, 49430,
       "Map: Block B: Problem in mapping for U6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    clearReports();
    EXPECT_EQ(readRecords(block, c.record), c.status);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].id, c.id);
    if (c.text != nullptr) {
      EXPECT_EQ(reports()[0].text, c.text);
    }
  }
  // The records after a bad one are still read.
  EXPECT_EQ(readRecords(block, "(FUNUNIT U7 (REGONOUT x) (OUT N7))"), 3);
  EXPECT_EQ(lastUnit()->firstOutputNet(), block.findNet(String("N7")));
}

TEST_F(FunctionUnitRecordTest, PinNames) {
  std::ostringstream out;
  for (int pin = -1; pin <= 5; ++pin) {
    writeFunctionUnitPinName(out, pin);
    out << ',';
  }
  EXPECT_EQ(out.str(), ",X1,X2,X3,CLK,CLR,,");
  std::istringstream in("clk X9 CLR");
  int pin = -1;
  EXPECT_TRUE(readFunctionUnitPinName(in, pin));
  EXPECT_EQ(pin, 3);
  EXPECT_FALSE(readFunctionUnitPinName(in, pin));
  EXPECT_EQ(pin, 3);
  EXPECT_TRUE(readFunctionUnitPinName(in, pin));
  EXPECT_EQ(pin, 4);
  EXPECT_FALSE(readFunctionUnitPinName(in, pin));
}

}  // namespace
}  // namespace tw
