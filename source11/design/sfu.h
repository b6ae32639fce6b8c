#pragma once
// SFu: the logical function unit, what one cell of the device computes. It stands for the
// primitives that mapping put into it (at most one gate or multiplexer with one register,
// plus buffers) and describes their joint function by one CombConfig with the register
// flags. Inputs X1, X2, X3, CLK, CLR (pins 0-4) and one output; once its primitives are
// inside, the unit's pins replace theirs on the nets.
//
// Absorption (technology mapping offers primitives one at a time):
//   absorbPrimitive      the main path; up to two members (a register and the gate or
//                        multiplexer feeding it, or a gate and the buffers around it), plus
//                        the plain buffers in front of the register's clock and clear;
//   absorbFastPrimitive  one primitive with a FASTPIN constraint, giving an "f" form.
// A refused primitive leaves the unit as it was.

#include <cstdint>

#include "design/combcfg.h"
#include "design/sobject.h"
#include "foundation/ptrlist.h"

namespace tw {

class Primitive;

// How an input pin of an offered primitive is fed, relative to the unit's register output.
enum class InputClass : int {
  RegisterOutput = 0,          // the register output net, not inverted
  InvertedRegisterOutput = 1,  // the register output net, inverted
  Other = 2,                   // another net, or none, not inverted
  InvertedOther = 3,           // another net, or none, inverted
};

class SFu : public SObject {
public:
  enum : int { X1 = 0, X2 = 1, X3 = 2, CLK = 3, CLR = 4 };

  explicit SFu(Block* owner);
  // Lets go of the members (their holder is cleared); the block owns them.
  ~SFu() override;

  // The FUNUNIT record of the block file (files/srsfu). Reading takes the block as its
  // context: pin records name nets of the block (made when missing) without making
  // endpoints, PRIMREF names a member; the endpoints are made when the record ends.
  void readBegin(int& status, std::istream& in, Thing* context) override;
  void readKeyword(int& status, const char* keyword, std::istream& in, Thing* context) override;
  void readEnd(int& status, Thing* context) override;
  void writeHeader(int& status, std::ostream& out, int indent) override;
  void writeBody(int& status, std::ostream& out, int indent) override;
  String describe() const override;   // "Fn Unit %s"
  int inputCount() const override;
  bool isSingleOutputKind() const override;
  // Replaces the output net: the unit becomes its source in place of a member, and the
  // members' sinks leave it.
  void setOutputNet(int pin, Net* net) override;
  // The members' endpoints leave the nets and the unit's own take their place.
  void connectPins(Block* owner) override;
  // The unit's endpoints leave the nets and the members' own come back.
  void disconnectPins() override;
  bool isSFu() const override;
  // The members' own constraints, then the unit's.
  void collectConstraints(PtrList& list) const override;
  TypedListIterator<Primitive> primitiveIterator() const override;
  bool hasPrimitives() const override;
  // The site of this kind at a point of the grid (defined with the mapping sites).
  bool physicalCoord(const Point& point, PhCoord*& coord) const override;
  int sobjectType() const override;

  // Replaces the net of input pin i, keeping the endpoints right: the unit's sink moves to
  // the new net, whose sinks on members go.
  void setInputNet(int pin, Net* net);
  // Whether the net reaches anything outside the unit: a port, an instance connection, a
  // pin of another object, or a primitive that is not a member.
  bool hasOutsideSink(const Net* net) const;

  // ---- members --------------------------------------------------------------------------
  const PtrList& members() const { return members_; }
  // Appends a member and becomes its holder (the unit-file reader); a REG sets the
  // register-present flag. Nets are not touched.
  void addMember(Primitive* primitive);
  int memberCount() const { return memberCount_; }
  // With null, the first member of a combinational type (MUX, AND, BUF, ONE, OR, XOR,
  // ZERO); with a member, the next such member after it, so that a caller can walk them
  // all; with a primitive that is no member, the first such member other than it.
  Primitive* findLogicPrimitive(const Primitive* after) const;
  Primitive* findRegister() const;
  bool hasRegister() const { return findRegister() != nullptr; }

  // ---- configuration and register flags ---------------------------------------------------
  int configuration() const { return config_; }
  void setConfiguration(int config);
  int previousConfiguration() const { return previousConfig_; }
  int family() const { return CombConfig::family(*this, config_); }
  // The configuration reads the register output.
  bool usesRegisterOutput() const;
  bool isRegisterOutputUsed() const;
  bool isRegisterOutputUnused() const;
  bool hasUnprotectedRegister() const;
  bool isRegisterProtected() const { return regProtect_ != 0; }
  void setRegisterProtected(bool flag) { regProtect_ = flag; }
  bool isRegisterOnOutput() const { return regOnOut_ != 0; }
  void setRegisterOnOutput(bool flag) { regOnOut_ = flag; }
  bool registerPresent() const { return registerPresent_ != 0; }
  void setRegisterPresent(bool flag) { registerPresent_ = flag; }
  // The register's initial value: false when none is given.
  bool regVal(std::uint8_t& value) const;
  void setRegVal(std::uint8_t value);
  Net* registerOutputNet() const { return registerOutputNet_; }
  Net* fastPinNet() const { return fastPinNet_; }

  // ---- inversions ---------------------------------------------------------------------------
  // Replace the configuration by the transform; one the configuration does not define is a
  // failed internal check. Inverting the select of an A/B multiplexer exchanges X2 and X3.
  void invertOutput();
  void invertOperandA();
  void invertOperandB();
  void invertSelect();
  // X2 gets the old X3 net, then X3 the old X2 net.
  void swapDataInputs();
  // Sets X1-X3 from the operands by the family of the configuration.
  void assignInputs(Net* select, Net* a, Net* b);
  // The inputs the family ties together carry the same net (two without a net are equal).
  bool checkConfigInputs() const;

  // ---- absorption -------------------------------------------------------------------------
  bool absorbPrimitive(Primitive* primitive);
  bool absorbFastPrimitive(Primitive* primitive, Net* fastNet);
  bool canAbsorb(const Primitive* primitive) const;
  bool isConnectedTo(const Primitive* primitive) const;
  InputClass classifyInput(const Primitive* primitive, int pin) const;
  // Updates the configuration for one input net whose value arrives inverted; false when
  // the family has no operand on that net.
  bool invertNet(const Net* net);
  // Moves the unit's pins and output onto the just absorbed primitive's nets.
  void wirePrimitive(Primitive* primitive);
  // Sets the CLK or CLR input.
  void connectClockOrClear(int pin, Net* net);

private:
  // A transform's result, or kUndefined; swaps the data inputs itself.
  bool applyTransform(CombConfig::Transform transform);
  int gateConfiguration(const Primitive* primitive) const;
  int registerConfiguration(const Primitive* primitive);
  int bufferConfiguration(const Primitive* primitive);
  int fastConfiguration(const Primitive* primitive);
  void wireBuffer(Primitive* primitive);
  void wireGate(Primitive* primitive);
  void absorbClockAndClearBuffers(const Primitive* reg);
  void appendMember(Primitive* primitive);
  void removeMemberSinks(Net* net) const;

  PtrList members_;
  Net* registerOutputNet_ = nullptr;
  Net* fastPinNet_ = nullptr;
  int config_ = CombConfig::UndefinedConfig;
  int previousConfig_ = CombConfig::UndefinedConfig;
  std::uint8_t memberCount_ = 0;
  std::uint8_t regProtect_ = 0;
  std::uint8_t regOnOut_ = 0;
  std::uint8_t registerPresent_ = 0;
  std::uint8_t regValSet_ = 0;
  std::uint8_t regValue_ = 0;
};

// "X1", "X2", "X3", "CLK", "CLR" for pins 0-4.
String sfuInputName(int pin);

}  // namespace tw
