/*
 * Turns a command's argument expressions into one LIST and picks typed values out of it by kind
 * and position. Most extractors share findNth, which draws leaves from a LeafWalker and hands each
 * to a resolve function; that function says whether the kind matched and, separately, whether the
 * object was found. References carry names, which are looked up in the design open at that moment.
 * Sides and points have loops of their own: sides because each one passed is written out, points
 * because they count numbers in the top list alone.
 */
#include "script/scrargs.h"

#include <algorithm>

#include "design/block.h"
#include "design/design.h"
#include "design/instance.h"
#include "design/netobj.h"
#include "design/phlay.h"
#include "design/sobject.h"
#include "design/spad.h"
#include "design/sprim.h"
#include "files/toplay.h"
#include "script/screval.h"
#include "session/edsess.h"

namespace tw {

using Kind = ScriptValueKind;

// With no arguments the list is still a valid, empty LIST and the answer is false. The result of
// evaluateTop is not tested: an argument takes its key whatever came of its evaluation, so later
// arguments keep their positions.
bool commandArgs(ExprNode* arguments, ScriptValue& list) {
  ScriptArray* array = new ScriptArray;
  list = ScriptValue(array);   // the value holds the one reference
  std::int32_t key = 0;
  for (ExprNode* a = arguments; a; a = a->next()) {
    ScriptValue v;
    evaluateTop(a, v, false);
    array->insertOrFind(key++) = v;
  }
  return key > 0;
}

SObject* logicalObjectOf(SObject* object) {
  // The isPrimitive test is what permits the static_cast. A null object falls through and is
  // returned as null.
  if (object && object->isPrimitive()) {
    SObject* holder = static_cast<Primitive*>(object)->holder();
    if (holder) return holder;
  }
  return object;
}

namespace argdetail {

LeafWalker::LeafWalker(const ScriptValue& root) {
  if (!enter(root)) {
    // Not a list: the value itself is the one leaf.
    scratch_ = root;
    // A marker frame whose list is not a LIST: next() recognises it by that kind, returns scratch_
    // once and does not touch the iterators, which are unset here.
    Frame single;
    frames_.push_back(std::move(single));
    frames_.back().list = ScriptValue();
  }
}

// True means the value was a list, even if no frame was pushed because it was empty or already
// being walked. False leaves the stack as it was.
bool LeafWalker::enter(const ScriptValue& value) {
  ScriptValue list = value.kind() == Kind::SYMBOL ? value.deref() : value;
  if (list.kind() != Kind::LIST) return false;
  ScriptArray* array = list.list();
  if (!array) return true;   // an empty list value: nothing in it
  // The comparison is by array identity and covers the open frames alone. A list holding itself
  // and 5 therefore yields 5 once, while a list that appears twice side by side is walked twice.
  for (const Frame& f : frames_)
    if (f.list.list() == array) return true;   // already on this path: a cycle
  Frame frame;
  frame.list = list;
  frame.at = array->elements().begin();
  frame.end = array->elements().end();
  frames_.push_back(std::move(frame));
  return true;
}

// Works with an explicit stack instead of recursion, so the walk can stop after each leaf and
// resume. The top frame is the innermost open list; when it runs out, the walk goes on in the list
// around it.
const ScriptValue* LeafWalker::next() {
  while (!frames_.empty()) {
    Frame& top = frames_.back();
    if (top.list.kind() != Kind::LIST) {
      // The root that was no list: given once.
      frames_.pop_back();
      return &scratch_;
    }
    if (top.at == top.end) {
      frames_.pop_back();
      continue;
    }
    const ScriptValue& v = top.at->second;
    ++top.at;   // before entering: `top` may move when the stack grows
    if (v.kind() == Kind::LIST || (v.kind() == Kind::SYMBOL && v.deref().kind() == Kind::LIST)) {
      // The result can be ignored: an empty or cyclic list pushes nothing, and the loop simply
      // goes on with the next element.
      enter(v);
      continue;
    }
    if (v.kind() == Kind::SYMBOL) {
      // The dereferenced value is copied into scratch_ so that the returned pointer outlives this
      // call; the next symbol overwrites it.
      scratch_ = v.deref();
      return &scratch_;
    }
    return &v;
  }
  return nullptr;
}

namespace {

Design* openDesignForArgs() {
  CommandSession* s = getEditSession();
  return s ? s->design() : nullptr;
}

// Null when no design is open, so each kind of reference then fails to resolve. The lookup is
// repeated at each use, so a value kept in a script is judged against the design open now.
Block* blockNamed(const char* name) {
  Design* design = openDesignForArgs();
  if (!design || !name) return nullptr;
  return design->findBlock(String(name));
}

}  // namespace

// References are counted, not distinct blocks: in (block A, a net of A, block B) the second block
// argument is A again, and B is the third.
bool resolveBlock(const ScriptValue& v, bool& matched, Block*& out) {
  switch (v.kind()) {
    case Kind::BLOCK_REF: case Kind::LAYOUT_REF: case Kind::NET_REF: case Kind::PRIMITIVE_REF:
      break;
    default:
      matched = false;
      return false;
  }
  matched = true;
  Block* block = blockNamed(v.text());
  if (!block) return false;
  out = block;
  return true;
}

bool resolveLayout(const ScriptValue& v, bool& matched, Layout*& out) {
  matched = v.kind() == Kind::LAYOUT_REF;
  if (!matched) return false;
  // dynamic_cast passes null through, so the one test below covers both an unknown block and a
  // block that is no LayoutBlock.
  auto* block = dynamic_cast<LayoutBlock*>(blockNamed(v.text()));
  if (!block) return false;
  Layout* layout = block->findOrCreateLayout(String(v.secondText()));
  if (!layout) return false;
  out = layout;
  return true;
}

bool resolvePrimitive(const ScriptValue& v, bool& matched, SObject*& out) {
  matched = v.kind() == Kind::PRIMITIVE_REF;
  if (!matched) return false;
  Block* block = blockNamed(v.text());
  if (!block) return false;
  String name(v.secondText());
  // Primitives are searched before pads, so a primitive hides a pad of the same name.
  SObject* object = block->findPrimitive(name);
  if (!object) object = block->findPad(name);
  if (!object) return false;
  out = object;
  return true;
}

bool resolveInstance(const ScriptValue& v, bool& matched, Instance*& out) {
  matched = v.kind() == Kind::INSTANCE_REF;
  if (!matched) return false;
  Block* block = blockNamed(v.text());
  if (!block) return false;
  Instance* instance = block->findInstance(String(v.secondText()));
  if (!instance) return false;
  out = instance;
  return true;
}

bool resolveNet(const ScriptValue& v, bool& matched, Net*& out) {
  matched = v.kind() == Kind::NET_REF;
  if (!matched) return false;
  Block* block = blockNamed(v.text());
  if (!block) return false;
  Net* net = block->findNet(String(v.secondText()));
  if (!net) return false;
  out = net;
  return true;
}

bool resolveNumber(const ScriptValue& v, bool& matched, std::int32_t& out) {
  matched = v.kind() == Kind::NUMBER;
  if (!matched) return false;
  out = v.asInt();
  return true;
}

bool resolveString(const ScriptValue& v, bool& matched, String& out) {
  matched = v.kind() == Kind::STRING;
  if (!matched) return false;
  out = String(v.text());
  return true;
}

// The n-th value that `resolve` matches, resolved.
template <class Out, class Resolve>
bool findNth(const ScriptValue& args, Out& out, int n, Resolve resolve) {
  // Positions count from 1. The resolve function runs on each leaf up to the n-th, so looking for
  // the second layout also creates the first one if its block lacks it.
  if (n < 1) return false;
  LeafWalker walk(args);
  for (const ScriptValue* v = walk.next(); v; v = walk.next()) {
    bool matched = false;
    Out found{};
    bool ok = resolve(*v, matched, found);
    // The count drops for matching kinds alone, thanks to the short circuit. For n = 2 in (7, net,
    // 9), 7 lowers n to 1, the net leaves it, and 9 lowers it to 0 and is taken.
    if (!matched || --n > 0) continue;
    if (ok) out = found;
    return ok;
  }
  return false;
}

}  // namespace argdetail

using namespace argdetail;

bool findNthBlockArg(const ScriptValue& args, Block*& out, int n) {
  return findNth(args, out, n, resolveBlock);
}
bool findFirstBlockArg(const ScriptValue& args, Block*& out) { return findNthBlockArg(args, out, 1); }

bool findNthLayoutArg(const ScriptValue& args, Layout*& out, int n) {
  return findNth(args, out, n, resolveLayout);
}
bool findFirstLayoutArg(const ScriptValue& args, Layout*& out) {
  return findNthLayoutArg(args, out, 1);
}

bool findNthPrimitiveArg(const ScriptValue& args, SObject*& out, int n) {
  return findNth(args, out, n, resolvePrimitive);
}
bool findFirstPrimitiveArg(const ScriptValue& args, SObject*& out) {
  return findNthPrimitiveArg(args, out, 1);
}

bool findNthInstanceArg(const ScriptValue& args, Instance*& out, int n) {
  return findNth(args, out, n, resolveInstance);
}
bool findFirstInstanceArg(const ScriptValue& args, Instance*& out) {
  return findNthInstanceArg(args, out, 1);
}

bool findNthNetArg(const ScriptValue& args, Net*& out, int n) {
  return findNth(args, out, n, resolveNet);
}

bool findNthNumberArg(const ScriptValue& args, std::int32_t& out, int n) {
  return findNth(args, out, n, resolveNumber);
}
bool findFirstNumberArg(const ScriptValue& args, std::int32_t& out) {
  return findNthNumberArg(args, out, 1);
}

bool findNthSideArg(const ScriptValue& args, Side& out, int n) {
  if (n < 1) return false;
  LeafWalker walk(args);
  for (const ScriptValue* v = walk.next(); v; v = walk.next()) {
    if (v->kind() != Kind::SIDE) continue;
    // With n = 2 and a single side in the list, the answer is false but out holds that side.
    out = Side(v->asInt());   // every side passed is written
    if (--n == 0) return true;
  }
  return false;
}
bool findFirstSideArg(const ScriptValue& args, Side& out) { return findNthSideArg(args, out, 1); }

bool findNthStringArg(const ScriptValue& args, String& out, int n) {
  return findNth(args, out, n, resolveString);
}
bool findFirstStringArg(const ScriptValue& args, String& out) {
  return findNthStringArg(args, out, 1);
}

bool findNthPointArg(const ScriptValue& args, Point& out, int n) {
  if (n < 1) return false;
  ScriptValue list = args.asList();
  if (!list.isDefined() || !list.list()) return false;
  // Counts down from 2n: the number at 1 is x, the number at 0 is y.
  long k = 2L * n;
  int x = kUndefinedCoord;
  for (const auto& [key, element] : list.list()->elements()) {
    const ScriptValue& v = element;
    // Other kinds are skipped without breaking a pair: in (prim, 3, layout, 4) with n = 1, k
    // starts at 2, 3 brings it to 1 and becomes x, and 4 brings it to 0 and completes the point
    // (3, 4).
    if (v.kind() != Kind::NUMBER) continue;
    --k;
    if (k == 1) {
      x = v.asInt();
    } else if (k == 0) {
      out = Point(x, v.asInt());
      return true;
    }
  }
  return false;
}
bool findFirstPointArg(const ScriptValue& args, Point& out) { return findNthPointArg(args, out, 1); }

bool findNthBoxArg(const ScriptValue& args, Box& out, int n) {
  Point a, b;
  // Box 1 uses numbers 1 to 4, box 2 numbers 5 to 8. Both corners go into locals first, so out is
  // unchanged if the second is absent.
  if (!findNthPointArg(args, a, 2 * n - 1) || !findNthPointArg(args, b, 2 * n)) return false;
  // The corners may come in any order: (5, 1, 2, 7) gives the box 2, 1, 5, 7.
  out = Box(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
  return true;
}
bool findFirstBoxArg(const ScriptValue& args, Box& out) { return findNthBoxArg(args, out, 1); }

}  // namespace tw
