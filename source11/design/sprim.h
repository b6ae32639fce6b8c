#pragma once
// Primitive: one element of a block's netlist (multiplexer, gate, buffer, register,
// constant, IO buffer or pull element), built with three input slots and one output slot.
// ElementType: the fourteen element types.
//
// Only what the block and the nets need so far; the pin table, the library cells and the
// PRIM record come with the primitives themselves.

#include <cstdint>

#include "design/sobject.h"

namespace tw {

class ElementType {
public:
  enum : int {
    Undef = 0, MUX, AND, BUF, ONE, OR, REG, XOR, ZERO, IBUF, OBUF, CBUF, PULLUP, PULLDOWN
  };
  static constexpr int kCount = 14;

  constexpr ElementType(int value = Undef) : value_(static_cast<std::uint8_t>(value)) {}
  constexpr int value() const { return value_; }
  bool operator==(int v) const { return value_ == v; }
  bool operator!=(int v) const { return value_ != v; }
  // "Undef", "MUX", ... ; "Undef" for a value out of range.
  const char* name() const;
  // IBUF, OBUF, CBUF, PULLUP, PULLDOWN: filed in the block's IO-buffer list.
  bool isIoBuffer() const { return value_ >= IBUF && value_ <= PULLDOWN; }

private:
  std::uint8_t value_;
};

class Primitive : public SObject {
public:
  Primitive(Block* owner, ElementType type) : SObject(3, 1, owner), type_(type) {}

  String describe() const override;   // "Primitive %s"
  int inputCount() const override;
  bool isBufferType() const override;
  bool isSingleOutputKind() const override { return true; }
  bool isPrimitive() const override { return true; }

  ElementType elementType() const { return type_; }
  void setElementType(ElementType type) { type_ = type; }
  // Index into the library-cell table; 0 when the primitive records none.
  int libraryCell() const { return libraryCell_; }
  String libraryCellName() const;

private:
  ElementType type_;
  std::uint8_t libraryCell_ = 0;
};

}  // namespace tw
