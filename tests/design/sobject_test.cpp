// Logical objects: serial numbers, pin slots, nets made through the owner block, member
// descriptions, the extra keyword records of the file record, and NamedType.

#include <sstream>

#include "design/netobj.h"
#include "design/sfu.h"
#include "design/sglobal.h"
#include "design/siob.h"
#include "design/spad.h"
#include "design/sprim.h"
#include "designtest.h"
#include "files/reader.h"

namespace tw {
namespace {

// The block is the owner through which objects create and find nets. Building it uses up no serial
// number, which the test of serial numbers relies on.
class SObjectTest : public test::DesignTest {
protected:
  Block block;
};

// An object with members of its own choosing, for the walks over member primitives.
class Holder : public SObject {
public:
  // Two slots each way, matching the two counts below. The slots are allocated by the base class,
  // while the counts say how many of them are treated as pins.
  explicit Holder(Block* owner) : SObject(2, 2, owner) {}
  int inputCount() const override { return 2; }
  int outputCount() const override { return 2; }
  // Walks the test's own list, so a test decides the members and their order by appending to it.
  TypedListIterator<Primitive> primitiveIterator() const override {
    return TypedListIterator<Primitive>(members);
  }
  PtrList members;
};

// Built without pins at all.
class Bare : public SObject {
public:
  // No slots and no owner, the smallest object for which the lookups still have to give an answer.
  Bare() : SObject(0, 0, nullptr) {}
  int inputCount() const override { return 0; }
  int outputCount() const override { return 0; }
};

// One counter serves all kinds of object, so the numbers follow the order of these declarations.
// Swapping two of them would change the expected values.
TEST_F(SObjectTest, SerialNumbersRiseAcrossKindsFromOne) {
  SFu unit(&block);
  SPad pad(&block);
  Primitive gate(&block, ElementType::AND);
  EXPECT_EQ(unit.serial(), 1u);
  EXPECT_EQ(pad.serial(), 2u);
  EXPECT_EQ(gate.serial(), 3u);
  EXPECT_EQ(currentSerialNumber(), 3u);
}

// A slot can exist without being a counted pin. Lookups search the counted pins only, while the
// setters accept every slot.
TEST_F(SObjectTest, PinSlotsAnswerForCountedPinsOnly) {
  Bare bare;
  Net n(String("N"));
  int pin = -1;
  EXPECT_EQ(bare.inputSlots(), 0);
  EXPECT_FALSE(bare.hasInputNet(&n));
  EXPECT_FALSE(bare.findInputNet(&n, pin));
  // Even a search for an empty pin fails when there are no pins at all.
  EXPECT_FALSE(bare.findOutputNet(nullptr, pin));

  // An IOB has a fourth input slot beyond its three counted pins.
  SIob iob(&block);
  iob.setInputNet(3, &n);
  EXPECT_FALSE(iob.hasInputNet(&n));
  iob.setInputNet(1, &n);
  EXPECT_TRUE(iob.findInputNet(&n, pin));
  EXPECT_EQ(pin, 1);
  // Pins 0 and 2 are empty here, yet a null net must not match them.
  EXPECT_FALSE(iob.hasInputNet(nullptr));
  // Slots 0 to 3 exist, so 4 is the first index out of range, and it ends the program.
  EXPECT_THROW(iob.setInputNet(4, &n), test::ProgramEnded);

  // A null net finds the first output pin without a net; hasOutputNet never matches null.
  iob.setOutputNet(0, &n);
  // Pin 0 has just been given a net, so pin 1 is the first one without.
  EXPECT_TRUE(iob.findOutputNet(nullptr, pin));
  EXPECT_EQ(pin, 1);
  EXPECT_FALSE(iob.hasOutputNet(nullptr));
  EXPECT_TRUE(iob.hasOutputNet(&n));
}

// These calls do two things at once: they fill the slot and put the object on the net as source or
// sink. When the pin already has a net, that net is returned and the name asked for is ignored.
TEST_F(SObjectTest, NetsMadeThroughTheOwnerTakeThePinAsEndpoint) {
  SFu* unit = block.createAutoNamedFunctionUnit();
  Net* out = unit->outputNetOrNew(0);
  EXPECT_EQ(out->name(), "AUTO_SIG1");
  EXPECT_TRUE(out->isSourceObject(unit));
  EXPECT_EQ(unit->outputNetOrNew(0), out);
  EXPECT_EQ(unit->outputNetOrNamed(String("OTHER"), 0), out);   // the pin's net wins
  // The ignored name must not leave an unused net in the block.
  EXPECT_EQ(block.findNet(String("OTHER")), nullptr);

  Net* in = unit->inputNetOrNamed(String("d"), 3);
  EXPECT_EQ(in->name(), "D");
  EXPECT_EQ(unit->inputNet(3), in);
  EXPECT_TRUE(in->hasSinkOn(unit));

  Primitive* gate = block.createAutoNamedPrimitive(ElementType::BUF);
  Net* named = gate->outputNetOrNamed(String("q"), 0);
  EXPECT_EQ(named, block.findNet(String("Q")));
  EXPECT_TRUE(named->isSourceObject(gate));
  EXPECT_EQ(gate->firstOutputNet(), named);
}

// Objects remove their own endpoints only. N starts with three sinks, one from the gate and two
// from the unit on pins 0 and 2.
TEST_F(SObjectTest, DisconnectPinsRemovesOwnEndpointsOnce) {
  Net* n = block.getOrCreateNet(String("N"));
  Net* other = block.getOrCreateNet(String("OTHER"));
  Primitive* gate = block.createAutoNamedPrimitive(ElementType::AND);
  SFu* unit = block.createAutoNamedFunctionUnit();
  for (SObject* object : {static_cast<SObject*>(gate), static_cast<SObject*>(unit)}) {
    // The slot and the endpoint are set in separate steps, because filling a slot this way does
    // not put the object on the net.
    object->setInputNet(0, n);
    n->addSinkPin(object, 0);
  }
  unit->setInputNet(2, n);
  n->addSinkPin(unit, 2);
  unit->setFirstOutputNet(other);
  Primitive* driver = block.createAutoNamedPrimitive(ElementType::BUF);
  other->setSourcePin(driver, 0);   // the unit only claims the net

  unit->disconnectPins();
  // Both of the unit's endpoints are gone, and the gate's stays although it is on the same net
  // with the same pin number.
  EXPECT_EQ(test::sinkObjects(*n), (std::vector<const Thing*>{gate}));
  EXPECT_TRUE(other->isSourceObject(driver));   // another's source stays
  EXPECT_EQ(unit->inputNet(2), n);              // the slots keep their nets
  unit->disconnectPins();
  // The slots still name N after the first call, so a repeated call must find nothing more to
  // remove.
  EXPECT_EQ(n->sinkCount(), 1);

  driver->setFirstOutputNet(other);
  driver->disconnectPins();
  // Here the driver really is the source, unlike the unit above, so the net loses it.
  EXPECT_EQ(other->source(), nullptr);
}

// primitiveDrivingOutput goes from an endpoint to the holder's net on that pin, and from there to
// the member whose first output is the same net.
TEST_F(SObjectTest, MembersDescribeAndDriveThroughTheirOutputs) {
  Holder holder(&block);
  Primitive gate(&block, ElementType::AND);
  Primitive reg(&block, ElementType::REG);
  EXPECT_EQ(holder.describePrimitives(), "");
  holder.members.append(&gate);
  holder.members.append(&reg);
  EXPECT_EQ(holder.describePrimitives(), "AND/REG");

  Net a(String("A")), b(String("B"));
  holder.setOutputNet(1, &b);
  b.setSourcePin(&holder, 1);
  reg.setFirstOutputNet(&b);
  EXPECT_EQ(holder.primitiveDrivingOutput(b.source()), &reg);
  EXPECT_EQ(holder.primitiveDrivingOutput(nullptr), nullptr);
  a.setSourcePin(&holder, 0);
  // The gate has no output net either. Two nulls must not count as a match, or the gate would be
  // named as the driver.
  EXPECT_EQ(holder.primitiveDrivingOutput(a.source()), nullptr);   // pin 0 has no net
  // The primitives are destroyed before the holder, since locals go in reverse order. Emptying the
  // list keeps it from holding dead pointers in between.
  holder.members.clear();
}

// Records with an unknown keyword are stored as pairs of keyword and value. They keep their letter
// case, whereas the object's own name is turned to upper case.
TEST_F(SObjectTest, ExtraRecordsAreKeptAndWrittenBackInOrder) {
  SPad* pad = block.createPad();
  // Starts at the name, because readThing expects the opening keyword to have been read already.
  std::istringstream in("p7 (COLOUR red) (SHAPE) (SIZE 3 4) (LOC x))");
  int status = 0;
  readThing(pad, status, in, &block);
  EXPECT_EQ(status, 3);   // SHAPE has no value
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(pad->name(), "P7");
  EXPECT_EQ(pad->owner(), &block);

  std::ostringstream out;
  pad->writeExtraProperties(status, out, 2);
  // SHAPE is left out for want of a value, and SIZE keeps only its first value, 3. Each pair is
  // followed by a blank, the last one too.
  EXPECT_EQ(out.str(), "(COLOUR red) (SIZE 3) (LOC x) ");

  // Written back inside a record, the pairs read again.
  SPad* copy = block.createPad();
  std::istringstream again("P8 " + out.str() + ")");
  int status2 = 0;
  readThing(copy, status2, again, &block);
  EXPECT_EQ(status2, 0);
  PtrList* extras = nullptr;
  ASSERT_TRUE(copy->extraProperties(extras));
  // Keywords and values are separate entries, so three pairs make six.
  EXPECT_EQ(extras->count(), 6);
  delete pad;
  delete copy;

  SPad plain(&block);
  // A new object has no list until extraPropertyList is called, which creates an empty one. From
  // then on extraProperties answers true even with nothing in it.
  EXPECT_FALSE(plain.extraProperties(extras));
  EXPECT_TRUE(plain.extraPropertyList().isEmpty());
  EXPECT_TRUE(plain.extraProperties(extras));
}

// A primitive has no place on the device by itself, so asking for one ends the program instead of
// returning a null coordinate.
TEST_F(SObjectTest, ObjectsWithoutASiteKindCannotGiveACoordinate) {
  Primitive gate(&block, ElementType::AND);
  PhCoord* coord = nullptr;
  EXPECT_THROW(gate.physicalCoord(Point(1, 1), coord), test::ProgramEnded);
}

TEST_F(SObjectTest, ClassPredicatesAndTypeCodes) {
  SFu unit(&block);
  GlobalBlock global(&block, 3);
  SIob iob(&block);
  SPad pad(&block);
  Primitive gate(&block, ElementType::BUF);
  struct Case {
    SObject* object;
    int type;
    bool single;
    bool buffer;
  };
  for (const Case& c : {Case{&unit, 1, true, false}, Case{&global, 2, false, true},
                        Case{&iob, 3, false, false}, Case{&pad, 4, true, false},
                        Case{&gate, 5, true, true}}) {
    EXPECT_EQ(c.object->sobjectType(), c.type);
    EXPECT_EQ(c.object->isSingleOutputKind(), c.single);
    EXPECT_EQ(c.object->isBufferType(), c.buffer);
    // The predicates add up as 0 or 1 each. A sum of 1 shows that exactly one kind claims the
    // object.
    int predicates = c.object->isSFu() + c.object->isGlobalBlock() + c.object->isSIob() +
                     c.object->isSPad() + c.object->isPrimitive();
    EXPECT_EQ(predicates, 1);
  }
}

TEST_F(SObjectTest, NamedTypeNamesAndValidity) {
  // Indexed by the value of the type, so the order must match the codes: PAD is 5 and NET is 7.
  // The last valid value has an empty name.
  const char* names[] = {"LAYOUT", "PORT", "IOB", "INSTANCE", "PRIM", "PAD", "FUNUNIT", "NET", "BLOCK", ""};
  for (int v = 0; v < NamedType::kCount; ++v) {
    NamedType kind(v);
    EXPECT_TRUE(kind.isValid());
    EXPECT_EQ(kind.value(), v);
    EXPECT_STREQ(kind.name(), names[v]);
  }
  NamedType kind(NamedType::NET);
  EXPECT_TRUE(kind == NamedType::NET);
  // Both set and assign return the value just stored, as the checks with 5 and 7 show.
  EXPECT_EQ(kind.set(NamedType::PAD), NamedType::PAD);
  EXPECT_TRUE(kind.equals(NamedType(5)));
  EXPECT_EQ(kind.assign(NamedType(7)), 7);
  EXPECT_TRUE(kind.notEquals(NamedType(5)));
  EXPECT_FALSE(NamedType(10).isValid());
  EXPECT_FALSE(NamedType(-1).isValid());

  std::ostringstream out;
  printNamedType(out, NamedType(NamedType::FUNUNIT));
  // A value out of range is printed as IGNORE and reported as an internal error. Printing carries
  // on, which is why the two words run together in the output.
  printNamedType(out, NamedType(12));
  EXPECT_EQ(out.str(), "FUNUNITIGNORE");
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].text, "Constraints: NamedType: Internal Error: Value 12");
}

}  // namespace
}  // namespace tw
