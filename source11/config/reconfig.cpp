// The records of the reconfiguration list. A record's code gives the number of distinct
// signals on the unit's inputs and whether a register takes part; the code fixes the
// record's length. The variant blocks follow in a fixed order, each a series of byte pairs
// (configuration bytes 1 and 2) for its assignments and selector pairs.

#include "config/reconfig.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "config/confset.h"
#include "config/layimage.h"
#include "design/contype.h"
#include "design/netobj.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "design/sprim.h"
#include "device/hightile.h"
#include "device/phfu.h"
#include "device/phfumux.h"
#include "device/routmxcd.h"
#include "foundation/msgids.h"
#include "foundation/util.h"

namespace tw {

namespace {

// One signal of a record. The register signal has no driver and is never rewired.
struct Entry {
  Net* net = nullptr;
  PhOutput* driver = nullptr;
  bool inverted = false;
  bool registerSignal = false;

  // An entry without a net has an empty name. writeReconfigRecord relies on this: its sort moves
  // unused slots to the front of the array and the named signals to the back.
  std::string name() const { return net == nullptr ? std::string() : net->name().c_str(); }
};

// String order: by signed characters, a proper prefix first.
bool nameBefore(const Entry& a, const Entry& b) {
  // The cast to signed char fixes the order whatever the platform's plain char is: a byte of 0xE9
  // counts as -23 and sorts before 'A' (65). The order decides the sequence of the blocks in the
  // record, so changing it changes the output.
  std::string x = a.name();
  std::string y = b.name();
  std::size_t n = std::min(x.size(), y.size());
  for (std::size_t i = 0; i < n; ++i) {
    auto cx = static_cast<signed char>(x[i]);
    auto cy = static_cast<signed char>(y[i]);
    if (cx != cy) return cx < cy;
  }
  return x.size() < y.size();
}

// An X input's part in one assignment: the entry it takes, or none.
using Assignment = std::array<const Entry*, 3>;

class RecordWriter {
public:
  explicit RecordWriter(PhFu& fu) : fu_(fu) {
    // The index k is the same one that writeReconfigRecord uses for inputNet(k), so mux_[k] stands
    // for one X input throughout the record.
    for (int k = 0; k < 3; ++k) mux_[k] = fu.siteTile()->top()->objectCreate(PfuMuxCoord(fu.point(), k));
  }

  // The block for a function of no signal, 4 bytes long. All three multiplexers still get a
  // driver. It runs inside framed, because remembered_ is only filled there.
  void none() {
    framed([&] {
      PhOutput* source = nullptr;
      // The first driver that the cell had before the block serves as the common source.
      for (PhOutput* d : remembered_)
        if (source == nullptr) source = d;
      if (source == nullptr) {
        // A cell whose multiplexers had no driver at all takes output 0 of whatever lies at the
        // other end of its northern level-0 routing multiplexer.
        CoordPtr far = RouteMuxCoord(fu_.point(), Level::LEVEL0, Direction::NORTH).otherEnd();
        source = fu_.siteTile()->top()->objectCreate(*far)->outputAt(0);
      }
      for (PhConn* mux : mux_) mux->inputAt(0)->attachDriver(source);
      Assignment nothing{};
      variant(nothing, 0, 1);
      variant(nothing, 2, 0);
    });
  }

  // One signal on all three inputs: two variants, 4 bytes.
  void one(const Entry& a) {
    framed([&] {
      assign({&a, &a, &a});
      variant({&a, &a, &a}, 0, 0);
      variant({&a, &a, &a}, 2, 1);
    });
  }

  // Two signals: 2 assignments with 4 selector pairs each, then one with 2, which makes 10
  // variants or 20 bytes. The arguments are not interchangeable: a is on two inputs in each
  // assignment and b on one.
  void two(const Entry& a, const Entry& b) {
    framed([&] {
      for (Assignment as : {Assignment{&a, &a, &b}, Assignment{&a, &b, &a}}) {
        assign(as);
        for (auto [low, high] : {std::pair{0, 0}, {0, 1}, {2, 0}, {2, 1}}) variant(as, low, high);
      }
      Assignment last{&b, &a, &a};
      assign(last);
      variant(last, 0, 1);
      variant(last, 2, 0);
    });
  }

  // All 6 orders of three signals with 4 selector pairs each: 24 variants, 48 bytes.
  void three(const Entry& a, const Entry& b, const Entry& c) {
    framed([&] {
      for (Assignment as : {Assignment{&a, &b, &c}, Assignment{&a, &c, &b}, Assignment{&b, &a, &c},
                            Assignment{&b, &c, &a}, Assignment{&c, &a, &b}, Assignment{&c, &b, &a}}) {
        assign(as);
        for (auto [low, high] : {std::pair{0, 0}, {0, 1}, {2, 0}, {2, 1}}) variant(as, low, high);
      }
    });
  }

  // Both branches write 4 bytes, so the record's length does not depend on where the register
  // signal falls in the name order. The register's own block needs no wiring and leaves the
  // multiplexers as they are.
  void registerOne(const Entry& e) {
    if (!e.registerSignal) return one(e);
    Assignment nothing{};
    variant(nothing, 3, 2);
    variant(nothing, 1, 3);
  }

  // With one register signal in the pair this writes 10 variants, 20 bytes, just as two does, so
  // that the code alone still fixes the length.
  void registerTwo(const Entry& a, const Entry& b) {
    if (!a.registerSignal && !b.registerSignal) return two(a, b);
    framed([&] {
      const Entry* pair[] = {&a, &b};
      for (const Entry* x1 : pair) {
        // The register signal is never placed on X1, only on X2 and X3.
        if (x1->registerSignal) continue;
        for (const Entry* x2 : pair)
          for (const Entry* x3 : pair) {
            if (!x2->registerSignal && !x3->registerSignal) continue;
            Assignment as{x1, x2, x3};
            assign(as);
            // Indexes 0 and 1 are the selector values for an ordinary signal, 2 and 3 those for
            // the register signal. With the register on X2 and X3, i and j run over 2 and 3, and
            // leaving out i == j gives (3,3) and (1,2); the omitted pairs (3,2) and (1,3) are the
            // ones registerOne writes. With the register on X2 alone the pairs are (3,0), (3,1),
            // (1,0) and (1,1).
            static const int lows[] = {0, 2, 3, 1};
            static const int highs[] = {0, 1, 2, 3};
            for (int i = 0; i < 4; ++i) {
              if ((i >= 2) != x2->registerSignal) continue;
              for (int j = 0; j < 4; ++j)
                if ((j >= 2) == x3->registerSignal && i != j) variant(as, lows[i], highs[j]);
            }
          }
      }
    });
  }

  // Expects exactly one register signal among the three. Of the 6 orders the 2 with it on X1 are
  // skipped, so 4 orders with 4 selector pairs each give 16 variants, 32 bytes.
  void registerThree(const Entry& a, const Entry& b, const Entry& c) {
    framed([&] {
      const Entry* all[] = {&a, &b, &c};
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
          for (int k = 0; k < 3; ++k) {
            if (i == j || j == k || i == k || all[i]->registerSignal) continue;
            Assignment as{all[i], all[j], all[k]};
            assign(as);
            bool r2 = all[j]->registerSignal;
            bool r3 = all[k]->registerSignal;
            for (int low : {r2 ? 3 : 0, r2 ? 1 : 2})
              for (int high : {r3 ? 2 : 0, r3 ? 3 : 1}) variant(as, low, high);
          }
    });
  }

private:
  // Every block but the register signal's own starts from the cell's multiplexers without
  // drivers and gives them back their drivers afterwards.
  template <class Body>
  void framed(Body body) {
    // The drivers are saved before the body runs and put back after it, so each block starts from
    // the cell's own wiring, and none can find a source there. The Y selectors are not saved.
    for (int k = 0; k < 3; ++k) {
      PhInput* in = mux_[k]->inputAt(0);
      remembered_[k] = in->driver();
      if (in->driver() != nullptr) in->detachDriver();
    }
    body();
    for (int k = 0; k < 3; ++k) {
      PhInput* in = mux_[k]->inputAt(0);
      if (in->driver() != nullptr) in->detachDriver();
      if (remembered_[k] != nullptr) in->attachDriver(remembered_[k]);
    }
  }

  // An X input that takes the register signal stays without a driver.
  void assign(const Assignment& as) {
    // The inputs are set one by one, and an input without a usable driver is detached explicitly;
    // otherwise it would keep the driver of the previous assignment.
    for (int k = 0; k < 3; ++k) {
      PhInput* in = mux_[k]->inputAt(0);
      if (as[k] == nullptr || as[k]->registerSignal || as[k]->driver == nullptr) {
        if (in->driver() != nullptr) in->detachDriver();
      } else {
        in->attachDriver(as[k]->driver);
      }
    }
  }

  // Computes and writes one byte pair. Inversions are folded into the cell's function instead of
  // the wiring: an inverted X2 or X3 toggles its own selector, an inverted X1 swaps X2 and X3.
  void variant(const Assignment& as, int low, int high) {
    // Empty places and the register signal count as not inverted.
    auto flag = [&](int k) {
      return as[k] != nullptr && !as[k]->registerSignal && as[k]->inverted;
    };
    fu_.setY2Select(static_cast<uint8_t>(low));
    fu_.setY3Select(static_cast<uint8_t>(high));
    if (flag(1)) fu_.toggleY2Select();
    if (flag(2)) fu_.toggleY3Select();
    if (flag(0)) fu_.swapX2X3();
    if (fu_.registerOnOutput()) fu_.toggleSelectors();
    fu_.computeConfig();
    // The swap and the toggles are repeated in reverse order, so that the swap does not carry over
    // into the next variant. toggleSelectors needs no second call, because the next variant begins
    // by setting both selectors again.
    if (flag(0)) fu_.swapX2X3();
    if (flag(2)) fu_.toggleY3Select();
    if (flag(1)) fu_.toggleY2Select();
    ralPutByte(fu_.configByte(1));
    ralPutByte(fu_.configByte(2));
  }

  PhFu& fu_;
  PhConn* mux_[3] = {};
  PhOutput* remembered_[3] = {};
};

// Whether the unit has a logic primitive that decides its function: the second
// combinational member unless it is a BUF, else the first unless it is one, else the
// first combinational member that drives neither the unit's clock nor its clear net.
bool hasLogicPrimitive(const SFu& unit) {
  Primitive* first = unit.findLogicPrimitive(nullptr);
  // A unit without a combinational member gets no record. One with a single such member always
  // does, even if that member is a BUF.
  if (first == nullptr) return false;
  Primitive* second = unit.findLogicPrimitive(first);
  if (second == nullptr || second->elementType() != ElementType::BUF ||
      first->elementType() != ElementType::BUF)
    return true;
  // Reached only when the first two members are both BUFs. Such a unit still counts if one of its
  // members has an output net other than the clock and clear nets.
  for (Primitive* p = first; p != nullptr; p = unit.findLogicPrimitive(p)) {
    Net* out = p->firstOutputNet();
    if (out != nullptr && out != unit.inputNet(PhFu::CLK) && out != unit.inputNet(PhFu::CLR))
      return true;
  }
  return false;
}

bool hasReconfigMember(const SFu& unit) {
  // This looks at all primitives of the unit, registers included, and only at constraints attached
  // to the primitive itself.
  TypedListIterator<Primitive> prims = unit.primitiveIterator();
  for (Primitive* p = prims.first(); p != nullptr; p = prims.next())
    if (p->findOwnConstraint(ConstraintType::RECONFIG, nullptr, nullptr) != nullptr) return true;
  return false;
}

void warnNoRecord(PhFu& fu, const char* reason) {
  reportMessage(Severity::Warning, MessageModule::Bitweave, fu.describe(), kMsgText,
                String::format("No reconfiguration record: %s", reason));
}

}  // namespace

void writeReconfigRecord(PhFu& fu) {
  // All checks that can refuse the unit come before the first output byte, so a refused unit
  // leaves no partial record behind.
  SObject* mapped = nullptr;
  auto* unit = fu.mappedObject(mapped) ? dynamic_cast<SFu*>(mapped) : nullptr;
  if (unit == nullptr || !hasLogicPrimitive(*unit)) return;
  std::array<Entry, 3> entries{};
  int count = 0;
  for (int k = 0; k < 3; ++k) {
    Net* net = unit->inputNet(k);
    if (net == nullptr) continue;
    bool known = false;
    // Inputs on the same net share one entry, whose driver and inversion come from the lowest such
    // input. Nets n, m, n on X1 to X3 give two entries and a count of 2.
    for (int i = 0; i < count; ++i) known = known || entries[i].net == net;
    if (known) continue;
    PhConn* mux = fu.siteTile()->top()->objectAt(PfuMuxCoord(fu.point(), k));
    PhInput* in = nullptr;
    if (mux == nullptr || !mux->peekInput(in, 0) || in->driver() == nullptr) {
      warnNoRecord(fu, "an input multiplexer has no driver");
      return;
    }
    PhInput* x = nullptr;
    entries[count].net = net;
    entries[count].driver = in->driver();
    entries[count].inverted = fu.peekInput(x, k) && x->isInverted();
    ++count;
  }
  bool registerPath = unit->usesRegisterOutput() ||
                      (unit->isRegisterOnOutput() && unit->isRegisterProtected());
  int code = 0;
  bool registerFlag = false;
  if (registerPath) {
    // The array has three slots, and the register signal needs one of them.
    if (count == 3) {
      warnNoRecord(fu, "the register path has three other signals");
      return;
    }
    // The register signal is counted, so a register path with two other nets has a count of 3.
    Entry& reg = entries[count++];
    reg.registerSignal = true;
    if (unit->isRegisterOnOutput()) {
      reg.net = unit->firstOutputNet();
    } else {
      Primitive* r = unit->findRegister();
      reg.net = r != nullptr ? r->firstOutputNet() : nullptr;
      registerFlag = true;
    }
  }
  // The whole array is sorted, unused slots included. With two named signals they end up in
  // entries[1] and entries[2], which is why the smaller cases below use e1 and e2.
  std::stable_sort(entries.begin(), entries.end(), nameBefore);
  // The ranges do not overlap: 0x0A to 0x0D without a register, 0x0E to 0x11 with a register off
  // the path, 0x13 to 0x15 and 0x17 to 0x19 for register paths. Three signals on a register path
  // with registerFlag set give 0x16 + 3 = 0x19.
  if (registerPath)
    code = (registerFlag ? 0x16 : 0x12) + count;
  else
    code = (unit->hasRegister() ? 0x0E : 0x0A) + count;
  ralPutByte(static_cast<uint8_t>(code));
  // Only the low byte of each coordinate is stored.
  ralPutByte(static_cast<uint8_t>(fu.point().x & 0xFF));
  ralPutByte(static_cast<uint8_t>(fu.point().y & 0xFF));
  RecordWriter w(fu);
  const Entry& e0 = entries[0];
  const Entry& e1 = entries[1];
  const Entry& e2 = entries[2];
  // The blocks run from the most signals to none. Including the 3 header bytes, a record without a
  // register path takes 127 bytes for three signals (3 + 48 + 60 + 12 + 4), 35 for two, 11 for one
  // and 7 for none.
  if (!registerPath) {
    switch (count) {
      case 3:
        w.three(e0, e1, e2);
        w.two(e0, e1);
        w.two(e0, e2);
        w.two(e1, e2);
        w.one(e0);
        w.one(e1);
        w.one(e2);
        break;
      case 2:
        w.two(e1, e2);
        w.one(e1);
        w.one(e2);
        break;
      case 1: w.one(e2); break;
      default: break;
    }
    w.none();
    return;
  }
  // Here three signals take 111 bytes (3 + 32 + 60 + 12 + 4); two and one take 35 and 11 as above.
  // The count is at least 1, since the register signal is in it.
  switch (count) {
    case 3:
      w.registerThree(e0, e1, e2);
      w.registerTwo(e0, e1);
      w.registerTwo(e0, e2);
      w.registerTwo(e1, e2);
      w.registerOne(e0);
      w.registerOne(e1);
      w.registerOne(e2);
      break;
    case 2:
      w.registerTwo(e1, e2);
      w.registerOne(e1);
      w.registerOne(e2);
      break;
    default: w.registerOne(e2); break;
  }
  w.none();
}

void writeReconfigList(Layout* layout, const String&) {
  if (!ralEnabled() || layout == nullptr) return;
  HighTile* image = layout->deviceImage();
  // The leading zero is written even when there is no image to walk.
  ralPut32(0);
  if (image == nullptr) return;
  forEachFunctionUnit(*image, [](PhFu& fu) {
    SObject* mapped = nullptr;
    auto* unit = fu.mappedObject(mapped) ? dynamic_cast<SFu*>(mapped) : nullptr;
    if (unit != nullptr && hasReconfigMember(*unit)) writeReconfigRecord(fu);
  });
  // The recorded cells keep their last variant's wiring and selectors.
  layout->markImageStale();
}

}  // namespace tw
