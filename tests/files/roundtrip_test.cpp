// A whole design saved and read back: every record kind of the block and design files,
// typed constraints and a replaced copy come back as the same files. (Layouts have records
// of their own.)

#include <filesystem>
#include <fstream>

#include "design/conman.h"
#include "design/constrnt.h"
#include "design/globsig.h"
#include "design/netobj.h"
#include "design/sprim.h"
#include "blocktest.h"
#include "filestest.h"
#include "files/srdesign.h"
#include "files/toplay.h"
#include "foundation/paths.h"

namespace tw {
namespace {

// Builds a two-block design in memory, saves it to one directory, reads those files into a second
// design and saves that to another directory, then compares the two sets of files. The design file
// has to be read first, because it supplies the blocks whose own files readBlockFiles then opens.
// Comparing text finds what reading or the second save loses, but a record that the first save
// left out would be absent from both sides. The test therefore also searches the first files for
// chosen records.
class RoundTripTest : public test::FilesTest {
protected:
  static void attach(Block& block, Constraint* constraint) {
    test::attachConstraint(block, constraint);
  }

  // Reads every block's file into the design as the files hold them (the checks and
  // defaults of a completed block would add to what is written back).
  static void readBlockFiles(Design& design) {
    TypedListIterator<Block> it = design.blockIterator();
    for (Block* block = it.first(); block != nullptr; block = it.next()) {
      std::string path = std::string(design.directory().c_str()) + "/" + block->fileName().c_str();
      std::ifstream in(path);
      // ASSERT_TRUE needs a function returning void and returns from this function, not from the
      // test, which goes on with the remaining blocks unread.
      ASSERT_TRUE(in) << path;
      // The braces are needed: with parentheses this line would declare a function named position
      // that takes a String called path.
      ReaderPosition position{String(path)};
      EXPECT_EQ(readBlockRecords(*block, in, &design), 0) << path;
    }
  }

  static std::string upper(std::string text) {
    // toupper is undefined for a negative char, hence the cast to unsigned char first.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
  }

  static std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
      names.push_back(entry.path().filename().string());
    // directory_iterator gives the files in no fixed order; sorted, they can be compared with a
    // literal list.
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(RoundTripTest, ASavedDesignReadsBackToTheSameFiles) {
  std::string first = test::scratchDirectory("roundtrip1");
  std::string second = test::scratchDirectory("roundtrip2");

  TopLayout design;
  design.setName(String("chip"));
  design.setDirectory(String(first));
  Block* half = design.newBlock();
  half->setName(String("HALF"));
  design.addBlock(half);
  Block* chip = design.newBlock();
  chip->setName(String("CHIP"));
  design.addBlock(chip);
  design.setTopBlockName(String("CHIP"));
  design.setTopBlock(chip);
  design.setScriptName(String("go.qsc"));
  design.setPartName(String("8410-4"));

  ASSERT_EQ(readRecords(*half, "(PORT IN X NX) (PORT OUT Y NY) (PRIM BUF B (I NX) (O NY))"), 0);
  // IB and R1 stand before the IOB and FUNUNIT records that refer to them, since a PRIMREF is
  // looked up while its record is read and a name not yet known is an error.
  ASSERT_EQ(readRecords(*chip,
                        "(PORT IN A A) (PORT OUT S S) (PORT READBACK D D)"
                        "(PAD P1 (PAD PADNET) (COLOUR RED))"
                        "(PRIM AND G1 (I0 A) (I1_B B) (O N1) (ETYPE AND2B1))"
                        "(PRIM REG R1 (D N1) (CLK CK) (Q S))"
                        "(PRIM IBUF IB (I PADNET) (O B))"
                        "(IOB IO1 (DATA B) (DIO PADNET) (PRIMREF IB))"
                        "(GLOBLOCK GC GLOBAL_CLK (OUT CK))"
                        "(FUNUNIT U1 (OUT S) (X1 N1) (CLK CK) (CONFIG A) (REGVAL 1) (PRIMREF R1))"
                        "(INSTANCE HALF H1 (CONNECT X A) (CONNECT Y N5))"),
            0);
  ASSERT_EQ(readRecords(*chip->replacedCopy(), "(PORT IN Z NZ) (PRIM BUF OLD (I NZ) (O NO))"), 0);

  const NamedType kPrim(NamedType::PRIM), kNet(NamedType::NET), kBlock(NamedType::BLOCK);
  // The constraints come after the records because they point to primitives and nets that the
  // records created. This one is later looked for in chip.cfg as (PRIM G1) (PAIR 1 2).
  auto* rloc = new PairConstraint(chip->findPrimitive(String("G1")), kPrim,
                                  ConstraintType(ConstraintType::RLOC), Point(1, 2));
  attach(*chip, rloc);
  attach(*chip, new IntConstraint(chip->findNet(String("CK")), kNet,
                                  ConstraintType(ConstraintType::GLOBAL),
                                  GlobalSignal::GLOBAL_CLK));
  attach(*chip, new ValueConstraint(chip->findPrimitive(String("R1")), kPrim,
                                    ConstraintType(ConstraintType::INIT), 1));
  attach(*chip, new IntConstraint(chip, kBlock, ConstraintType(ConstraintType::BBOX),
                                  AspectType::TALL));
  auto* route = new ListConstraint(chip->findNet(String("N1")), kNet,
                                   ConstraintType(ConstraintType::ROUTE));
  // The semicolon separates two path entries; the second is looked for below as its own STRING
  // value.
  route->parseRouteEntries(String("x1y2f;x3y4f"), chip);
  attach(*chip, route);
  auto* edited = new PairConstraint(half->findPrimitive(String("B")), kPrim,
                                    ConstraintType(ConstraintType::RLOC), Point(0, 0));
  // Marks the constraint that must go to chip.des instead of its block's file, half.cfg.
  edited->setOriginator(Originator(Originator::WORKBENCH));
  attach(*half, edited);
  // The message is evaluated only when the assertion fails, so front() is not called on an empty
  // list.
  ASSERT_TRUE(reports().empty()) << reports().front().text;

  ASSERT_TRUE(saveDesign(&design, true));
  // The exact list also shows that saving left no temporary file behind.
  EXPECT_EQ(filesIn(first), (std::vector<std::string>{"chip.cfg", "chip.des", "half.cfg"}));

  TopLayout again;
  again.setName(String("chip"));
  again.setDirectory(String(first));
  ASSERT_TRUE(readDesignFile(&again));
  readBlockFiles(again);
  // The directory changes only after the block files are read, because their paths are built from
  // it.
  again.setDirectory(String(second));
  ASSERT_TRUE(saveDesign(&again, true));
  EXPECT_EQ(fileText(second + "/chip.des"), fileText(first + "/chip.des"));
  // STRING values are read in upper case: the designators of the ROUTE paths, written in
  // lower case, come back in upper case, which names the same resources.
  for (const char* file : {"chip.cfg", "half.cfg"}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(upper(fileText(second + "/" + file)), upper(fileText(first + "/" + file)));
  }
  // The block file holds what the design file does not.
  std::string chipFile = fileText(first + "/chip.cfg");
  for (const char* part : {"(PAD P1 (PAD PADNET)", "(COLOUR RED)", "(IOB IO1", "(GLOBLOCK GC",
                           "(FUNUNIT U1", "(REGVAL 1)", "(INSTANCE HALF H1", "(REPLACED CHIP",
                           "(PRIM G1) (PAIR 1 2)", "(STRING \"x3y4f\")"})
    EXPECT_NE(chipFile.find(part), std::string::npos) << part;
  EXPECT_NE(fileText(first + "/chip.des").find("WORKBENCH"), std::string::npos);
  EXPECT_EQ(fileText(first + "/half.cfg").find("WORKBENCH"), std::string::npos);
}

}  // namespace
}  // namespace tw
