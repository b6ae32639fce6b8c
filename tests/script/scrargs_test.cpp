// Argument extraction: the argument list, the n-th value of a kind through nested lists,
// points and boxes from direct numbers, and references resolved in the open design.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "design/block.h"
#include "design/phlay.h"
#include "design/sprim.h"
#include "designtest.h"
#include "script/scrargs.h"
#include "script/scrarray.h"

namespace tw::test {
namespace {

// The last argument list a script's capture() call made.
ScriptValue gArgs;
bool gAny = false;
ScriptValue* captureArgs(ExprNode* arguments) {
  gAny = commandArgs(arguments, gArgs);
  return allocateValueCell(ScriptValue(1.0f));
}

class ArgumentTest : public DesignScriptTest {
protected:
  void SetUp() override {
    DesignScriptTest::SetUp();
    gArgs = ScriptValue();
    gAny = true;
    setVar("capture", ScriptValue(captureArgs));
  }
  void TearDown() override {
    gArgs = ScriptValue();
    DesignScriptTest::TearDown();
  }
  void call(const std::string& text) { ASSERT_EQ(script(text), "1") << text; }
  // Names a new LIST of the values in the script.
  void setList(const char* name, const std::vector<ScriptValue>& values) {
    auto* array = new ScriptArray;
    ScriptValue list(array);
    for (std::size_t i = 0; i < values.size(); ++i)
      array->insertOrFind(static_cast<std::int32_t>(i)) = values[i];
    setVar(name, list);
  }

  // The top block's first primitives, named p0, p1, ... in the script.
  std::vector<Primitive*> namePrimitives(int count) {
    std::vector<Primitive*> list;
    Block* top = design()->topBlock();
    TypedListIterator<Primitive> it = top->primitiveIterator();
    for (Primitive* p = it.first(); p && static_cast<int>(list.size()) < count; p = it.next()) {
      setVar(("p" + std::to_string(list.size())).c_str(),
             ScriptValue::makePrimitive(top->name(), p->name()));
      list.push_back(p);
    }
    return list;
  }
};

TEST_F(ArgumentTest, NoArgumentsGiveAnEmptyList) {
  call("capture();");
  EXPECT_FALSE(gAny);
  ASSERT_EQ(gArgs.kind(), ScriptValueKind::LIST);
  EXPECT_EQ(gArgs.list()->count(), 0);
  std::int32_t n = 7;
  EXPECT_FALSE(findFirstNumberArg(gArgs, n));
  EXPECT_EQ(n, 7);   // written only when found
}

TEST_F(ArgumentTest, NumbersPointsAndBoxes) {
  struct Case {
    const char* call;
    int nth;            // the number extractor's n
    int number;         // its answer (when found)
    bool hasPoint;      // the first point
    Point point;
  };
  const Case cases[] = {
      {"capture(2.7);", 1, 2, false, {}},
      {"capture(-2.7);", 1, -2, false, {}},
      // Nested numbers count for the number extractor, not for points.
      {"capture(\"x\", 3, l, 6);", 2, 4, true, {3, 6}},
      {"capture(5, 1, 2, 7);", 4, 7, true, {5, 1}},
  };
  setList("l", {ScriptValue(4.0f), ScriptValue(5.0f)});
  for (const Case& c : cases) {
    call(c.call);
    std::int32_t n = 0;
    EXPECT_TRUE(findNthNumberArg(gArgs, n, c.nth)) << c.call;
    EXPECT_EQ(n, c.number) << c.call;
    Point p;
    EXPECT_EQ(findFirstPointArg(gArgs, p), c.hasPoint) << c.call;
    if (c.hasPoint) {
      EXPECT_EQ(p, c.point) << c.call;
    }
  }
  Box box;
  ASSERT_TRUE(findFirstBoxArg(gArgs, box));   // 5, 1, 2, 7
  EXPECT_EQ(box, Box(2, 1, 5, 7));
  EXPECT_FALSE(findNthBoxArg(gArgs, box, 2));
  call("capture(1, 2, 3);");
  EXPECT_FALSE(findFirstBoxArg(gArgs, box));
}

TEST_F(ArgumentTest, StringsAndSidesInDepthFirstOrder) {
  setList("a", {ScriptValue("b"), ScriptValue::makeSide(Side::LEFT)});
  call("capture(\"a\", a, top, \"c\");");
  std::vector<std::string> strings;
  forEachStringArg(gArgs, [&](const String& s) { strings.push_back(s.str()); });
  EXPECT_EQ(strings, (std::vector<std::string>{"a", "b", "c"}));
  String s;
  ASSERT_TRUE(findNthStringArg(gArgs, s, 3));
  EXPECT_EQ(s, "c");
  EXPECT_FALSE(findNthStringArg(gArgs, s, 4));
  Side side;
  ASSERT_TRUE(findNthSideArg(gArgs, side, 2));
  EXPECT_EQ(side, Side::TOP);
  // A list that holds itself is walked once.
  setList("r", {ScriptValue(1.0f), ScriptValue(), ScriptValue(2.0f)});
  ScriptValue r = var("r");
  r.list()->insertOrFind(1) = r;   // the list now holds itself
  call("capture(r);");
  std::int32_t n = 0;
  EXPECT_TRUE(findNthNumberArg(gArgs, n, 2));
  EXPECT_EQ(n, 2);
  EXPECT_FALSE(findNthNumberArg(gArgs, n, 3));
  gArgs = ScriptValue();
  r.list()->insertOrFind(1) = ScriptValue();   // the cycle broken, so the list can go
}

TEST_F(ArgumentTest, ReferencesResolveInTheOpenDesign) {
  ASSERT_TRUE(openExample("counter8"));
  std::vector<Primitive*> p = namePrimitives(3);
  ASSERT_EQ(p.size(), 3u);
  // The second primitive is the inner list's second element, the third the outer one.
  setList("l", {var("p0"), var("p1")});
  call("capture(l, p2);");
  std::vector<SObject*> walked;
  forEachPrimitiveArg(gArgs, [&](SObject* o) { walked.push_back(o); });
  EXPECT_EQ(walked, (std::vector<SObject*>{p[0], p[1], p[2]}));
  for (int n = 1; n <= 3; ++n) {
    SObject* o = nullptr;
    ASSERT_TRUE(findNthPrimitiveArg(gArgs, o, n));
    EXPECT_EQ(o, p[n - 1]);
  }
  Block* block = nullptr;
  ASSERT_TRUE(findNthBlockArg(gArgs, block, 3));   // a primitive's block counts as a block
  EXPECT_EQ(block, design()->topBlock());

  // A layout the block lacks is created; a primitive of an unknown block is not found, and
  // no later primitive stands in for it.
  std::string top = design()->topBlock()->name().str();
  setVar("q", ScriptValue::makePrimitive(String("NOSUCH"), p[0]->name()));
  setVar("lay", ScriptValue::makeLayout(String(top), String("FRESH")));
  call("capture(lay, q, p1);");
  auto* lb = static_cast<LayoutBlock*>(design()->topBlock());
  EXPECT_EQ(lb->findLayout(String("FRESH")), nullptr);
  Layout* layout = nullptr;
  ASSERT_TRUE(findFirstLayoutArg(gArgs, layout));
  EXPECT_EQ(layout, lb->findLayout(String("FRESH")));
  EXPECT_EQ(layout->name(), "FRESH");
  SObject* o = nullptr;
  EXPECT_FALSE(findFirstPrimitiveArg(gArgs, o));
  EXPECT_EQ(o, nullptr);
  walked.clear();
  forEachPrimitiveArg(gArgs, [&](SObject* x) { walked.push_back(x); });
  EXPECT_TRUE(walked.empty());
  EXPECT_TRUE(findNthPrimitiveArg(gArgs, o, 2));
}

TEST_F(ArgumentTest, WithoutADesignNothingResolves) {
  setVar("b", ScriptValue::makeBlock(String("ANY")));
  call("capture(b);");
  Block* block = nullptr;
  EXPECT_FALSE(findFirstBlockArg(gArgs, block));
}

}  // namespace
}  // namespace tw::test
