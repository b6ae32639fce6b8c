// Physical resources with pins: pins made on first use, found and forgotten, attached to
// their drivers with the use counts kept, released, and the defaults of the contract.

#include <sstream>

#include "device/phfu.h"
#include "device/phwire.h"
#include "device/routmxcd.h"
#include "fakeres.h"

namespace tw {
namespace {

using test::FakeResource;
using test::FakeSite;
using test::FakeTile;
using test::ProgramEnded;

class PhConnTest : public test::DeviceTest {
protected:
  FakeTile tile_;
  RouteMuxCoord here_{Point(5, 6), Level::LEVEL0, Direction::NORTH};
};

TEST_F(PhConnTest, PinsAreMadeOnFirstUse) {
  FakeResource one(here_, 1, 1, &tile_);
  FakeResource many(here_, 3, 2, &tile_);
  FakeResource none(here_, 0, 1, &tile_);
  PhInput* in = reinterpret_cast<PhInput*>(1);
  EXPECT_FALSE(one.peekInput(in, 0));
  EXPECT_EQ(in, nullptr);
  PhInput* single = one.inputAt(0);
  EXPECT_EQ(one.inputAt(0), single);
  // A single slot answers whatever the index.
  EXPECT_TRUE(one.peekInput(in, 5));
  EXPECT_EQ(in, single);
  EXPECT_EQ(single->owner(), &one);

  PhInput* second = many.inputAt(1);
  EXPECT_FALSE(many.peekInput(in, 0));
  EXPECT_FALSE(many.peekInput(in, 2));
  EXPECT_TRUE(many.peekInput(in, 1));
  EXPECT_EQ(in, second);
  EXPECT_EQ(many.inputIndex(second), 1);
  EXPECT_EQ(many.outputIndex(many.outputAt(1)), 1);
  // An index outside the slots would write past them.
  EXPECT_THROW(many.inputAt(3), ProgramEnded);
  EXPECT_THROW(many.outputAt(-1), ProgramEnded);

  EXPECT_FALSE(none.peekInput(in, 0));
  EXPECT_EQ(in, nullptr);
  EXPECT_THROW(none.inputAt(0), ProgramEnded);
}

TEST_F(PhConnTest, FindingPinsOfAnotherResource) {
  FakeResource one(here_, 1, 1, &tile_);
  FakeResource many(here_, 3, 2, &tile_);
  FakeResource other(here_, 3, 1, &tile_);
  PhInput* foreign = other.inputAt(2);
  other.inputAt(0);
  one.inputAt(0);
  many.inputAt(2);
  for (PhConn* r : {static_cast<PhConn*>(&one), static_cast<PhConn*>(&many)}) {
    int index = 7;
    EXPECT_FALSE(r->findInput(foreign, index));
    EXPECT_EQ(index, -1);
    EXPECT_EQ(r->inputIndex(foreign), -1);
  }
  int index = -1;
  EXPECT_TRUE(other.findInput(foreign, index));
  EXPECT_EQ(index, 2);
  // A forgotten pin is no longer found; the caller deletes it.
  other.clearInput(2);
  EXPECT_FALSE(other.findInput(foreign, index));
  delete foreign;
}

TEST_F(PhConnTest, AttachingKeepsTheUseCounts) {
  FakeResource driverA(here_, 2, 1, &tile_);
  FakeResource driverB(here_, 1, 1, &tile_);
  FakeResource sink(here_, 2, 1, &tile_);
  PhOutput* a = driverA.outputAt(0);
  PhOutput* b = driverB.outputAt(0);
  PhInput* in0 = sink.inputAt(0);
  PhInput* in1 = sink.inputAt(1);
  // The inputs of a driver know whether it drives anything, also one made meanwhile.
  PhInput* aIn = driverA.inputAt(0);
  EXPECT_FALSE(aIn->ownerHasLoads());

  EXPECT_EQ(in0->attach(7, a), a);
  in1->attachDriver(a);
  EXPECT_EQ(a->useCount(), 2);
  EXPECT_TRUE(aIn->ownerHasLoads());
  EXPECT_TRUE(driverA.inputAt(1)->ownerHasLoads());
  EXPECT_FALSE(in0->ownerHasLoads());
  EXPECT_TRUE(in0->hasTag());
  EXPECT_EQ(in0->tag(), 7u);
  EXPECT_FALSE(in1->hasTag());

  // detachDriver keeps the tag, detach clears it; each uncounts once.
  EXPECT_EQ(in0->detachDriver(), a);
  EXPECT_EQ(a->useCount(), 1);
  EXPECT_EQ(in0->tag(), 7u);
  EXPECT_FALSE(in0->isDriven());
  EXPECT_EQ(in0->detachDriver(), nullptr);
  EXPECT_EQ(a->useCount(), 1);
  EXPECT_TRUE(aIn->ownerHasLoads());
  in1->detach();
  EXPECT_EQ(a->useCount(), 0);
  EXPECT_FALSE(in1->hasTag());
  EXPECT_FALSE(aIn->ownerHasLoads());
  EXPECT_FALSE(driverA.inputAt(1)->ownerHasLoads());

  // Attaching an attached input moves it: the old driver no longer counts it.
  in0->attach(3, a);
  in0->attach(4, b);
  EXPECT_EQ(a->useCount(), 0);
  EXPECT_EQ(b->useCount(), 1);
  EXPECT_EQ(in0->driver(), b);
  EXPECT_EQ(in0->tag(), 4u);
  in0->detach();
}

TEST_F(PhConnTest, InputFlagsAndMarks) {
  FakeResource r(here_, 1, 1, &tile_);
  FakeResource source(here_, 1, 1, &tile_);
  PhOutput* driver = source.outputAt(0);
  PhInput* in = r.inputAt(0);
  in->select();
  in->mark();
  EXPECT_TRUE(in->isSelected());
  EXPECT_TRUE(in->isMarked());
  EXPECT_EQ(in->flags(), PhInput::kSelected | PhInput::kMarked);
  in->setFlags(0x0130);
  EXPECT_EQ(in->hasFlags(0x10), 0x10);
  EXPECT_EQ(in->hasFlags(0x04), 0);
  EXPECT_EQ(in->hasFlags(0xFF), 0x39);   // the low eight bits only
  in->clearFlags(0x0100 | PhInput::kSelected);
  EXPECT_FALSE(in->isSelected());
  in->unmark();
  in->deselect();
  EXPECT_EQ(in->flags(), 0x30);
  in->setPropagationMark(driver);
  EXPECT_EQ(in->propagationMark(), driver);
  EXPECT_FALSE(in->release(2));   // the router's mark is cleared; the input stays
  EXPECT_EQ(in->propagationMark(), nullptr);
  in->setPropagationMark(driver);
  PhInput::nextSearchStamp();   // the end of a search clears every mark
  EXPECT_EQ(in->propagationMark(), nullptr);
  EXPECT_FALSE(in->release(1));
  EXPECT_TRUE(in->release(0));
}

// Deleting pins raises the resource generation, and nothing else does; attaching raises
// only the wiring generation.
TEST_F(PhConnTest, ReleaseDeletesWhatMayGo) {
  FakeResource driver(here_, 1, 1, &tile_);
  FakeResource r(here_, 3, 2, &tile_);
  const uint64_t made = resourceGeneration();
  for (int i = 0; i < 3; ++i) r.inputAt(i);
  r.outputAt(0);
  r.outputAt(1);
  EXPECT_FALSE(r.release(1));   // inputs refuse every mode but 0
  EXPECT_EQ(resourceGeneration(), made);
  EXPECT_TRUE(r.release(0));
  const uint64_t released = resourceGeneration();
  EXPECT_NE(released, made);
  PhInput* in;
  PhOutput* out;
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(r.peekInput(in, i));
  for (int i = 0; i < 2; ++i) EXPECT_FALSE(r.peekOutput(out, i));

  PhInput* driven = r.inputAt(1);
  r.inputAt(2);
  const uint64_t wiring = wiringGeneration();
  driven->attachDriver(driver.outputAt(0));
  EXPECT_NE(wiringGeneration(), wiring);
  EXPECT_EQ(resourceGeneration(), released);
  EXPECT_FALSE(r.release(0));
  EXPECT_TRUE(r.peekInput(in, 1));
  EXPECT_EQ(in, driven);
  EXPECT_FALSE(r.peekInput(in, 2));
  // The driving output refuses while it drives, and agrees again once free.
  EXPECT_FALSE(driver.release(0));
  EXPECT_TRUE(driver.peekOutput(out, 0));
  EXPECT_FALSE(out->release(2));
  driven->detach();
  EXPECT_TRUE(driver.release(0));
  EXPECT_FALSE(driver.peekOutput(out, 0));
}

TEST_F(PhConnTest, DefaultsOfTheContract) {
  FakeResource r(here_, 1, 1, &tile_);
  PhOutput* driver = r.outputAt(0);
  PhInput* in = r.inputAt(0);
  uint8_t code = 0;
  EXPECT_FALSE(r.isInvertingFrom(driver));
  EXPECT_FALSE(r.selectCodeFor(code, driver));
  EXPECT_EQ(code, 255);
  EXPECT_FALSE(r.invertOutput());
  EXPECT_FALSE(r.throughInputCreate(in, driver));
  EXPECT_FALSE(r.throughOutputCreate(in, driver));
  EXPECT_EQ(r.inputArraySize(), 1);
  EXPECT_TRUE(r.isOnMux());
  EXPECT_FALSE(r.isOnPfu());
  EXPECT_EQ(in->describe(), "in0");
  EXPECT_EQ(driver->describe(), "out0");
  DestinationBuilder reached;
  r.destinations(reached, driver);
  EXPECT_TRUE(reached.isEmpty());
  PtrList list;
  PhOutput* out;
  EXPECT_THROW(r.inputDriver(out), ProgramEnded);
  EXPECT_THROW(r.isUsed(), ProgramEnded);
  EXPECT_THROW(r.sources(list, in), ProgramEnded);
  EXPECT_THROW(r.selectCode(code), ProgramEnded);
  EXPECT_THROW(r.inClass(in), ProgramEnded);
  EXPECT_THROW(r.outClass(in, driver), ProgramEnded);
  EXPECT_THROW(r.unsupportedOperation(0, 0), ProgramEnded);
  bool expand;
  EXPECT_THROW(r.transmit(driver, in, nullptr, expand), ProgramEnded);
  EXPECT_EQ(r.layout(), nullptr);
}

TEST_F(PhConnTest, RemovingFromTheSiteDeletesTheResource) {
  PhConn* site = tile_.siteCreate(PfuCoord(Point(3, 4)));
  EXPECT_EQ(tile_.objectCount(), 1);
  site->inputAt(1);
  site->removeFromSite();
  EXPECT_EQ(tile_.objectCount(), 0);
}

// A site refuses to go while something is mapped onto it, but its free connections go.
TEST_F(PhConnTest, MappedSitesRefuseRelease) {
  FakeSite site(PfuCoord(Point(3, 4)), &tile_);
  EXPECT_TRUE(site.isFree());
  EXPECT_FALSE(site.hasInstanceRef());
  EXPECT_FALSE(site.isExemptSite());
  SObject* object = reinterpret_cast<SObject*>(&tile_);   // only compared, never used
  InstanceRef* ref = reinterpret_cast<InstanceRef*>(&site);
  site.map(object, nullptr);
  EXPECT_FALSE(site.isFree());
  SObject* mapped = nullptr;
  EXPECT_TRUE(site.mappedObject(mapped));
  EXPECT_EQ(mapped, object);
  site.inputAt(0);
  site.outputAt(0);
  EXPECT_FALSE(site.release(0));
  PhInput* in;
  EXPECT_FALSE(site.peekInput(in, 0));
  EXPECT_FALSE(site.unmap(object, nullptr));
  EXPECT_TRUE(site.isFree());
  EXPECT_TRUE(site.release(0));

  site.map(object, ref);
  EXPECT_TRUE(site.hasInstanceRef());
  EXPECT_EQ(site.instanceRef(), ref);
  EXPECT_TRUE(site.clearMapped(object));
  EXPECT_TRUE(site.isFree());
  EXPECT_TRUE(site.hasInstanceRef());
  EXPECT_TRUE(site.setMapped(object));
  EXPECT_FALSE(site.isFree());
  site.setInstanceRef(nullptr);
  EXPECT_FALSE(site.hasInstanceRef());
  EXPECT_THROW(site.computeConfig(), ProgramEnded);
  EXPECT_THROW(site.writeConfig(), ProgramEnded);
  EXPECT_THROW(site.hitTest(Point(0, 0)), ProgramEnded);
}

}  // namespace
}  // namespace tw
