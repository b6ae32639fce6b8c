#pragma once
// Typed constraints: the entries of a block's constraint chain.

#include <cstdint>

#include "foundation/thing.h"

namespace tw {

class Layout;

class Constraint : public Thing {
public:
  Constraint* next() const { return next_; }
  Layout* layout() const { return layout_; }
  ConstrainedThing* owner() const { return owner_; }
  int kindCode() const { return kind_; }

  // The chain is kept by the block's constraint manager.
  void setNext(Constraint* next) { next_ = next; }
  void setLayout(Layout* layout) { layout_ = layout; }
  void setOwner(ConstrainedThing* owner) { owner_ = owner; }
  void setKindCode(int kind) { kind_ = static_cast<std::uint8_t>(kind); }

protected:
  Constraint* next_ = nullptr;
  Layout* layout_ = nullptr;
  ConstrainedThing* owner_ = nullptr;
  std::uint8_t ownerKind_ = 0;
  std::uint8_t kind_ = 0;
  std::uint8_t originator_ = 0;
  std::uint8_t gravity_ = 0;
};

}  // namespace tw
