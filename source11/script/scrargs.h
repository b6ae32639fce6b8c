#pragma once
// Argument extraction for the built-in commands: the call's arguments evaluated once into a
// LIST, and extractors that find the n-th argument of a kind in it by depth-first search
// through nested lists, resolving references to the open design's objects. So
// place(layout, prim, 3, 4) and place(prim, 3, layout, 4) mean the same, and a list of
// objects can stand where one object is expected.
//
// Each extractor answers true when the n-th value of its kind was found and, for the
// reference kinds, resolved; its out parameter is written only then (the side extractor
// writes each SIDE it passes). Once the n-th value has been reached and cannot be resolved,
// no later value is taken in its place.

#include <cstdint>
#include <map>
#include <vector>

#include "foundation/box.h"
#include "foundation/side.h"
#include "foundation/tstring.h"
#include "script/scrarray.h"
#include "script/scrval.h"

namespace tw {

class Block;
class ExprNode;
class Instance;
class Layout;
class Net;
class SObject;

// `list` becomes a new LIST holding each argument's value under the keys 0, 1, 2 and on,
// each evaluated once in order without releasing the value cells. True when at least one
// argument was stored.
bool commandArgs(ExprNode* arguments, ScriptValue& list);

// BLOCK_REF, and the block of a LAYOUT_REF, NET_REF or PRIMITIVE_REF.
bool findFirstBlockArg(const ScriptValue& args, Block*& out);
bool findNthBlockArg(const ScriptValue& args, Block*& out, int n);
// LAYOUT_REF; a layout its block lacks is created (the empty name: the default layout).
bool findFirstLayoutArg(const ScriptValue& args, Layout*& out);
bool findNthLayoutArg(const ScriptValue& args, Layout*& out, int n);
// PRIMITIVE_REF: the block's primitive of that name, else its pad of that name (a pad is
// journaled under its own name in the primitive form).
bool findFirstPrimitiveArg(const ScriptValue& args, SObject*& out);
bool findNthPrimitiveArg(const ScriptValue& args, SObject*& out, int n);
// INSTANCE_REF.
bool findFirstInstanceArg(const ScriptValue& args, Instance*& out);
bool findNthInstanceArg(const ScriptValue& args, Instance*& out, int n);
// NET_REF.
bool findNthNetArg(const ScriptValue& args, Net*& out, int n);
// NUMBER, truncated toward zero.
bool findFirstNumberArg(const ScriptValue& args, std::int32_t& out);
bool findNthNumberArg(const ScriptValue& args, std::int32_t& out, int n);
bool findFirstSideArg(const ScriptValue& args, Side& out);
bool findNthSideArg(const ScriptValue& args, Side& out, int n);
// STRING: a copy of its text.
bool findFirstStringArg(const ScriptValue& args, String& out);
bool findNthStringArg(const ScriptValue& args, String& out, int n);
// Numbers among the direct elements of the list only (nested lists do not count): the n-th
// point is made of the numbers 2n - 1 and 2n.
bool findFirstPointArg(const ScriptValue& args, Point& out);
bool findNthPointArg(const ScriptValue& args, Point& out, int n);
// The points 2n - 1 and 2n, normalised so that x1 <= x2 and y1 <= y2; not empty.
bool findFirstBoxArg(const ScriptValue& args, Box& out);
bool findNthBoxArg(const ScriptValue& args, Box& out, int n);

// The logical object a primitive argument stands for: the function unit or IOB holding it,
// else the object itself (a pad, or a primitive mapped into nothing).
SObject* logicalObjectOf(SObject* object);

// One walk over every value of a kind, with the order and results of calling the n-th
// extractor for n = 1, 2, ... until it answers false: the visitor gets each resolved object
// in depth-first order, and the walk ends at the first that cannot be resolved.
template <class Visitor> void forEachPrimitiveArg(const ScriptValue& args, Visitor visit);
template <class Visitor> void forEachInstanceArg(const ScriptValue& args, Visitor visit);
template <class Visitor> void forEachNetArg(const ScriptValue& args, Visitor visit);
template <class Visitor> void forEachStringArg(const ScriptValue& args, Visitor visit);

// ---- what the templates need ------------------------------------------------------------

namespace argdetail {

// The values of a LIST that are not lists themselves, in depth-first key order. A list
// that holds itself (directly or deeper) is entered once on any one path.
class LeafWalker {
public:
  explicit LeafWalker(const ScriptValue& root);
  LeafWalker(const LeafWalker&) = delete;
  LeafWalker& operator=(const LeafWalker&) = delete;
  // The next value; null at the end. Valid until the next call.
  const ScriptValue* next();

private:
  struct Frame {
    ScriptValue list;   // holds the array while it is walked
    std::map<std::int32_t, ScriptValue>::const_iterator at, end;
  };
  bool enter(const ScriptValue& list);

  std::vector<Frame> frames_;
  ScriptValue scratch_;
};

// Resolution of one value of each reference kind; false when it is of another kind
// (`matched` false) or names nothing in the open design (`matched` true).
bool resolvePrimitive(const ScriptValue& v, bool& matched, SObject*& out);
bool resolveInstance(const ScriptValue& v, bool& matched, Instance*& out);
bool resolveNet(const ScriptValue& v, bool& matched, Net*& out);

template <class Out, class Resolve, class Visitor>
void forEachResolved(const ScriptValue& args, Resolve resolve, Visitor visit) {
  LeafWalker walk(args);
  for (const ScriptValue* v = walk.next(); v; v = walk.next()) {
    bool matched = false;
    Out out{};
    bool ok = resolve(*v, matched, out);
    if (!matched) continue;
    if (!ok) return;
    visit(out);
  }
}

}  // namespace argdetail

template <class Visitor> void forEachPrimitiveArg(const ScriptValue& args, Visitor visit) {
  argdetail::forEachResolved<SObject*>(args, argdetail::resolvePrimitive, visit);
}
template <class Visitor> void forEachInstanceArg(const ScriptValue& args, Visitor visit) {
  argdetail::forEachResolved<Instance*>(args, argdetail::resolveInstance, visit);
}
template <class Visitor> void forEachNetArg(const ScriptValue& args, Visitor visit) {
  argdetail::forEachResolved<Net*>(args, argdetail::resolveNet, visit);
}
template <class Visitor> void forEachStringArg(const ScriptValue& args, Visitor visit) {
  argdetail::LeafWalker walk(args);
  for (const ScriptValue* v = walk.next(); v; v = walk.next())
    if (v->kind() == ScriptValueKind::STRING) visit(String(v->text()));
}

}  // namespace tw
