#pragma once
// Support for the tests of layouts: a fixture that reads an authored die of 48 x 48 cells
// (every perimeter site is its own IOB and pad, except where a test edits the lines), starts
// with a fresh edit session installed, and builds blocks of a design.

#include <string>
#include <utility>
#include <vector>

#include "blocktest.h"
#include "design/block.h"
#include "design/design.h"
#include "design/instance.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "design/sobject.h"
#include "device/die.h"
#include "device/ensmngr.h"
#include "device/hightile.h"
#include "device/pkgmap.h"
#include "device/specpin.h"
#include "dielines.h"
#include "session/edsess.h"
#include "testsupport.h"
#include "timing/dlyparam.h"

namespace tw::test {

class LayoutTest : public EngineTest {
protected:
  static constexpr int kDieSize = 3;   // tiles of 16 x 16 cells

  void SetUp() override {
    EngineTest::SetUp();
    setEditSession(&session_);
  }

  // The lines of the die: every site its own IOB and pad, the special pins along the sides.
  static std::vector<std::string> dieLines() { return completeDieLines(kDieSize); }
  // Replaces the IOB line of a site.
  static void setIobLine(std::vector<std::string>& lines, const std::string& at,
                         const std::string& line) {
    replaceLine(lines, "IOB " + at, line);
  }
  // Reads the lines as the die.
  static void readDie(const std::vector<std::string>& lines) { readDieLines(lines); }

  // A function unit whose configuration its site takes without remark (a plain register).
  static SFu* unitOf(Block* block) {
    SFu* unit = block->createAutoNamedFunctionUnit();
    unit->setConfiguration(CombConfig::Q);
    unit->setRegisterOnOutput(false);
    unit->setRegisterProtected(false);
    return unit;
  }

  LayoutBlock* addBlock(const char* name) { return test::addBlock(design, name); }
  // The layout's references, unplaced, to instances "I1" and "I2" of a new empty block "SUB"
  // of the parent.
  std::pair<InstanceRef*, InstanceRef*> twoEmptyInstances(LayoutBlock* parent, Layout* layout) {
    addBlock("SUB");
    parent->getOrCreateInstance(String("SUB"), String("I1"));
    parent->getOrCreateInstance(String("SUB"), String("I2"));
    layout->syncInstances();
    layout->linkSubLayouts();
    TypedListIterator<InstanceRef> refs = layout->instanceIterator();
    InstanceRef* first = refs.first();
    return {first, refs.next()};
  }

  EditSession session_;   // outlives the design: its records refer to the layouts
  Design design;
};

}  // namespace tw::test
