#pragma once
// Support for the tests of the placement phases: small netlists shaped as synthesis gives
// them (a shift register on a clock, a counter-like cone, IO ports) in a block of their own,
// and the placement that a layout holds afterwards as text.

#include <sstream>
#include <string>

#include "design/instance.h"
#include "design/phlay.h"
#include "device/phcoord.h"
#include "device/phobject.h"
#include "wiretest.h"

namespace tw::test {

// The placement a layout holds: units, IOBs, instances and (the placer's own record, which
// no file keeps) ports, one line each.
inline std::string placementText(Layout* layout, bool withPorts = true) {
  std::ostringstream out;
  TypedListIterator<SFu> units = layout->functionUnitIterator();
  for (SFu* u = units.first(); u != nullptr; u = units.next()) {
    PhObject* site = nullptr;
    out << u->name() << " ";
    if (layout->findPlacement(u, site)) out << site->constCoord()->gridPoint() << "\n";
    else out << "unplaced\n";
  }
  TypedListIterator<SIob> iobs = layout->iobIterator();
  for (SIob* io = iobs.first(); io != nullptr; io = iobs.next()) {
    PhObject* site = nullptr;
    out << io->name() << " ";
    if (layout->findPlacement(io, site)) out << site->constCoord()->gridPoint() << "\n";
    else out << "unplaced\n";
  }
  TypedListIterator<InstanceRef> refs = layout->instanceIterator();
  for (InstanceRef* r = refs.first(); r != nullptr; r = refs.next())
    out << r->instanceName().c_str() << " " << r->position() << "\n";
  TypedListIterator<Port> ports = layout->portIterator();
  for (Port* p = withPorts ? ports.first() : nullptr; p != nullptr; p = ports.next())
    out << p->name().c_str() << " " << p->position() << "\n";
  return out.str();
}

class PhaseTest : public WiringTest {
protected:
  void SetUp() override {
    WiringTest::SetUp();
    useDie();
  }

  // A unit whose configuration every site takes without remark.
  static SFu* plain(SFu* unit) {
    unit->setConfiguration(CombConfig::Q);
    unit->setRegisterOnOutput(false);
    unit->setRegisterProtected(false);
    return unit;
  }

  // In the block: ports D, CLK and Q; units S0..S(n-1) in a chain from D to Q, all on CLK;
  // and `extra` units C0.. each fed by two chain stages and driving an output port O<k>.
  static void shiftRegister(LayoutBlock* block, int n, int extra = 0) {
    Net* clk = block->getOrCreateNet(String("CLK"));
    block->getOrCreatePort(Port::kIn, String("CLK"), clk);
    Net* previous = block->getOrCreateNet(String("D"));
    block->getOrCreatePort(Port::kIn, String("D"), previous);
    for (int i = 0; i < n; ++i) {
      SFu* u = plain(block->findOrCreateFunctionUnit(String(("S" + std::to_string(i)).c_str())));
      u->setInputNet(SFu::X1, previous);
      u->setInputNet(SFu::CLK, clk);
      previous = block->getOrCreateNet(String(("N" + std::to_string(i)).c_str()));
      u->setOutputNet(0, previous);
    }
    block->getOrCreatePort(Port::kOut, String("Q"), previous);
    for (int k = 0; k < extra; ++k) {
      SFu* c = plain(block->findOrCreateFunctionUnit(String(("C" + std::to_string(k)).c_str())));
      c->setInputNet(SFu::X1, block->getOrCreateNet(String(("N" + std::to_string(k % n)).c_str())));
      c->setInputNet(SFu::X2,
                     block->getOrCreateNet(String(("N" + std::to_string((k + 3) % n)).c_str())));
      Net* out = block->getOrCreateNet(String(("O" + std::to_string(k)).c_str()));
      c->setOutputNet(0, out);
      block->getOrCreatePort(Port::kOut, String(("O" + std::to_string(k)).c_str()), out);
    }
  }

  static int unplacedUnits(Layout* layout) {
    int n = 0;
    TypedListIterator<SFu> units = layout->functionUnitIterator();
    for (SFu* u = units.first(); u != nullptr; u = units.next()) n += layout->isPlaced(u) ? 0 : 1;
    return n;
  }

  int count(int id) const {
    int n = 0;
    for (const Report& r : reports()) n += r.id == id ? 1 : 0;
    return n;
  }
};

}  // namespace tw::test
