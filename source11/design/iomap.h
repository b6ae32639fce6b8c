#pragma once
// IO mapping: the IO-buffer primitives of a block (IBUF, OBUF, CBUF, PULLUP, PULLDOWN) are
// grouped into logical IOBs, one for each pad position the block uses:
//   - an IBUF or OBUF with a LOC (else RLOC) constraint goes to the IOB of that position;
//     an IBUF and an OBUF at one position share it;
//   - a CBUF with CSIGNAL goes to the IOB of that special pin, together with the IBUF or
//     OBUF at the same position that feeds or reads it; one with RSIGNAL joins the
//     global-net block of its signal;
//   - the other IBUFs and OBUFs join the IOB already on their pad net, else get one;
//   - a pull element joins the IOB of the buffer on its net;
//   - an IBUF driving the global-net block of G1, G2, GCLK or GCLR is fixed to that
//     signal's dedicated input pin by a LOC constraint.
// A location given by a constraint or a package pin must be a position of the die; one that
// is not is reported and the buffer is mapped as if it had none.
//
// NetIobGroup: the IOBs that have one net on a pin (or as their pad net), filed under the
// net's name; IO mapping joins buffers through it and the symbol-table writer builds its own.

#include <unordered_set>

#include "foundation/hashtab.h"
#include "foundation/ptrlist.h"
#include "foundation/side.h"
#include "foundation/thing.h"

namespace tw {

class Block;
class Constraint;
class SIob;

class NetIobGroup : public NamedThing {
public:
  explicit NetIobGroup(const String& netName) : NamedThing(netName) {}
  ~NetIobGroup() override;

  // Appends the object unless the group holds it already.
  void add(Thing* iob);
  bool contains(const Thing* iob) const { return members_.count(iob) != 0; }
  int count() const { return iobs_.count(); }
  TypedListIterator<SIob> iobIterator() const;
  // The members as filed, whatever their kind (the symbol table files function units).
  TypedListIterator<Thing> memberIterator() const { return TypedListIterator<Thing>(iobs_); }

private:
  PtrList iobs_;   // not owned, in the order filed
  std::unordered_set<const Thing*> members_;
};

// Maps every IO-buffer primitive of the block that has no holder, then settles the
// direction of every IOB of the block. False, with the status set to 3, when a primitive
// stays unmapped: a CBUF without CSIGNAL or RSIGNAL, or one its IOB refuses; an OBUF whose
// RLOC names a pad that only takes input; a pull element with no IOB on its net. A block
// whose IO-buffer primitives are all mapped is left untouched.
bool mapBlockIobs(Block* block, int& status);

// The side and position a LOC or RLOC constraint gives: its edge value, else the pad of the
// package pin its text names. False when it gives neither (nothing is checked against the
// die).
bool iobLocation(const Constraint* constraint, Side& side, int& position);

// Files the IOB in the group of the net of each of its input pins, output pins and its pad
// net, making groups as needed.
void addIobToNetGroups(NameHashTable& groups, SIob* iob);

}  // namespace tw
