// Expressions and statements as scripts run them: operators and precedence, assignment,
// increments, conditions, loops, break, and the check of a parsed script.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "script/scrarray.h"
#include "script/screval.h"
#include "script/scrparse.h"
#include "script/scrstmt.h"
#include "script/scrsym.h"
#include "script/scrtoken.h"
#include "scripttest.h"

namespace tw::test {
namespace {

// Feeds small scripts to the interpreter and checks a printed value, the variables left behind or
// the result of the run. The session lives through a whole test, so variables set by one script
// are still there for the next, and several checks rely on that. Operands that an operator cannot
// use yield UNDEF, printed as (undef), and a condition with that value runs neither branch. The
// last two tests look below the language, at the statement chain and at an expression tree built
// node by node.
class EvalTest : public ScriptTest {
protected:
  // The print form of an expression's value.
  std::string eval(const std::string& expression) {
    // Assignment binds looser than the operators tried here, ?: included, so r gets the whole
    // value. An undefined result must overwrite r too, or the value of the case before would show.
    run("r = " + expression + ";");
    return var("r").printText();
  }

  void SetUp() override {
    ScriptTest::SetUp();
    run(";");   // the session exists from here on
  }
};

// Division is done in floating point, so 5 / 0 is infinite, while 5 % 0 is undefined. The bit
// operators need integers: infinity and 1e20, which is past 64 bits, give UNDEF, but 1e18 still
// fits.
TEST_F(EvalTest, OperatorsAndPrecedence) {
  struct Case {
    const char* expression;
    const char* value;
  };
  // Shift counts wrap at 32, so 1 << 33 is 1 << 1. 2 == 1 < 3 is 2 == 1, or 0, as the comparison
  // goes first. 6 & 3 | 8 ^ 1 is 2 | 9, or 11. && cuts 0.5 to 0. -2147483648 % -1 would overflow
  // as a plain 32-bit operation in C++.
  const Case cases[] = {
      {"7 % 3", "1"},
      {"-7 % 3", "-1"},
      {"-2147483648 % -1", "0"},
      {"5 % 0", "(undef)"},
      {"1 << 33", "2"},
      {"-8 >> 1", "-4"},
      {"5 / 0", "inf"},
      {"1 - 2 - 3", "-4"},
      {"2 + 3 * 4", "14"},
      {"1 << 2 + 1", "8"},
      {"2 == 1 < 3", "0"},
      {"6 & 3 | 8 ^ 1", "11"},
      {"\"a\" == \"a\"", "(undef)"},
      {"1 == 1.0", "1"},
      {"0.5 && 1", "0"},
      {"0 || 2", "1"},
      {"1 > 2 || 3 >= 3", "1"},
      {"+1", "(undef)"},
      {"&x", "(undef)"},
      {"-(2)", "-2"},
      {"- \"x\"", "(undef)"},
      {"!0", "1"},
      {"!\"x\"", "(undef)"},
      {"~0", "-1"},
      {"~(1/0)", "(undef)"},
      {"(1/0) | 1", "(undef)"},
      {"1e18 & 1", "0"},
      {"1e20 & 1", "(undef)"},
      {"sizeof \"abc\"", "3"},
      {"sizeof 5", "1"},
      {"1 ? \"a\" : \"b\"", "\"a\""},
      {"0 ? 1 : 0 ? 2 : 3", "3"},
      {"\"x\" ? 1 : 2", "(undef)"},
      {"(1/0) ? 1 : 2", "(undef)"},
      {"north", "north"},
      {"clock", "n_clock"},
      {"left", "left"},
      {"north + 1", "(undef)"},
      {"5.e3 + 010 + 0x10", "5010"},
      {"1234567", "1234567"},
      {"undefinedName + 1", "(undef)"},
      {"(1, 2)", "1"},
  };
  for (const Case& c : cases) EXPECT_EQ(eval(c.expression), c.value) << c.expression;
}

TEST_F(EvalTest, AssignmentsAndIncrements) {
  run("a = b = 3;");
  EXPECT_EQ(number("a"), 3.0f);
  EXPECT_EQ(number("b"), 3.0f);
  runAll("x = 5; y = x; x = 6;");
  EXPECT_EQ(number("y"), 5.0f);
  runAll("x = 1; y = x++;");
  EXPECT_EQ(number("y"), 1.0f);
  EXPECT_EQ(number("x"), 2.0f);
  run("z = ++x;");
  EXPECT_EQ(number("z"), 3.0f);
  // Starts from the 3 left by ++x and passes 2, 1, 4, 3, 6 and 7 before 7 % 5 leaves 2.
  runAll("z--; --z; z *= 4; z -= 1; z <<= 1; z |= 1; z %= 5;");
  EXPECT_EQ(number("z"), 2.0f);   // (((3-1-1)*4-1)<<1|1) % 5
  runAll("u += 1; s = \"t\"; s++;");
  EXPECT_FALSE(var("u").isDefined());
  EXPECT_EQ(var("s").printText(), "\"t\"");
  runAll("5 = 1; -w = 1;");   // accepted; the second writes w through the negation
  EXPECT_EQ(number("w"), 1.0f);
}

TEST_F(EvalTest, StatementResults) {
  struct Case {
    const char* script;
    const char* value;
  };
  const Case cases[] = {
      {"{ a = 1; b = undefinedName; }", "0"},
      {"{ }", "1"},
      {"if (0) x = 1;", "0"},
      {"if (undefinedName) x = 1; else x = 2;", "(undef)"},
      {"if (1/0) x = 1; else x = 2;", "(undef)"},
      {"n = 0; for (i = 0; i < 3; i++) n = n + 1;", "0"},
      {"y = 1; // a comment keeps the result\n", "1"},
      {"break;", "297"},
      {"switch (1) { x = 1; }", "(undef)"},
  };
  for (const Case& c : cases) EXPECT_EQ(runAll(c.script), c.value) << c.script;
  // Four of the cases hold an assignment to x, and one check covers them all because they share
  // the session.
  EXPECT_FALSE(var("x").isDefined());
  EXPECT_EQ(number("n"), 3.0f);
}

TEST_F(EvalTest, BreakEndsOnlyTheChainBeingRun) {
  // break ends the current pass through the block, not the while, so i still reaches 10.
  runAll("i = 0; n = 0; while (i < 10) { i++; break; n++; }");
  EXPECT_EQ(number("i"), 10.0f);
  EXPECT_EQ(number("n"), 0.0f);
  // Here break ends only the chain under the if, so the block goes on to n++ for either x.
  for (const char* x : {"0", "1"}) {
    runAll(std::string("x = ") + x + "; n = 0; { if (x) break; n++; }");
    EXPECT_EQ(number("n"), 1.0f) << x;
  }
  runAll("a = 1; break; a = 2;");
  EXPECT_EQ(number("a"), 1.0f);
  // continue ends its block as break does, while goto is passed over and g = 2 still runs.
  runAll("{ c = 1; continue; c = 2; } g = 1; goto L; g = 2;");
  EXPECT_EQ(number("c"), 1.0f);
  EXPECT_EQ(number("g"), 2.0f);
}

TEST_F(EvalTest, LoopsOfEveryForm) {
  runAll("k = 0; do k++; while (k < 0);");
  EXPECT_EQ(number("k"), 1.0f);
  runAll("k = 0; do k++; while (k < 5);");
  EXPECT_EQ(number("k"), 5.0f);
  runAll("s = 0; for (i = 0; i < 4;) { s += i; i++; }");
  EXPECT_EQ(number("s"), 6.0f);
  // The else belongs to the inner if. Tied to the outer one, it would leave e undefined.
  run("if (1) if (0) e = 1; else e = 2;");
  EXPECT_EQ(number("e"), 2.0f);
  run("while (1/0) q = 1;");
  EXPECT_FALSE(var("q").isDefined());
}

TEST_F(EvalTest, StopOrCancelEndsALoopAndTheRun) {
  for (int answer : {1, 2}) {
    int polls = 0;
    // Three polls answer 0 and the fourth answers 1 or 2, which ends a loop that has no condition
    // of its own.
    messenger().abortCheck = [&] { return ++polls > 3 ? answer : 0; };
    std::istringstream script("n = 0; for (;;) n++; after = 1;");
    EXPECT_FALSE(runScriptStream(script));
    EXPECT_EQ(number("n"), 3.0f);
    EXPECT_FALSE(var("after").isDefined());
  }
}

TEST_F(EvalTest, SerialNumbersRiseInCreationOrder) {
  runAll("a = 1; b = 2;");
  Statement* first = scriptSession()->firstStatement();
  ASSERT_NE(first, nullptr);
  // Comparing neighbours is enough, since a rise at each step makes the whole chain rise.
  for (Statement* s = first; s->next(); s = s->next()) EXPECT_LT(s->serial(), s->next()->serial());
}

// Every identifier of an expression, left operand first and through the argument list, one
// element each behind what the list holds: the symbol's words, the kind left UNDEF.
TEST_F(EvalTest, CollectedSymbolsNameEveryIdentifierInOrder) {
  namespace T = ScriptToken;
  // a + f(b, c[a] ? -d : 1), followed by e, which is another expression.
  ExprNode* arguments = new IdentifierExpr("b");
  // append() chains the second argument behind b, and the collection has to follow that chain.
  arguments->append(new ConditionalExpr(
      new IndexExpr(new IdentifierExpr("c"), new IdentifierExpr("a")),
      new PrefixExpr(T::MINUS, new IdentifierExpr("d")), new ConstantExpr(ScriptValue(1.0f))));
  std::unique_ptr<ExprNode> expression(new BinaryExpr(
      new IdentifierExpr("a"), T::PLUS, new CallExpr(new IdentifierExpr("f"), arguments)));
  // e hangs on the root as the second argument hangs on b, so this catches a walk that runs on
  // past its own expression.
  expression->append(new IdentifierExpr("e"));
  ScriptArray list;
  // Key 0 is taken beforehand, so the six names must land at 1 to 6.
  list.insertOrFind(0) = ScriptValue(7.0f);
  expression->collectSymbols(list);
  // a is listed twice because it occurs twice, and the constant adds nothing.
  const std::vector<const char*> names{"a", "f", "b", "c", "a", "d"};
  ASSERT_EQ(list.count(), 1 + static_cast<int>(names.size()));
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    ScriptValue symbol;
    ASSERT_TRUE(globalSymbolTable()->find(names[i], symbol));
    const ScriptValue& element = list.find(static_cast<std::int32_t>(i + 1));
    EXPECT_FALSE(element.isDefined());
    EXPECT_EQ(element.bucket(), symbol.bucket());
    EXPECT_EQ(element.depth(), symbol.depth());
  }
  ConstantExpr(ScriptValue(2.0f)).collectSymbols(list);
  EXPECT_EQ(list.count(), 1 + static_cast<int>(names.size()));
}

}  // namespace
}  // namespace tw::test
