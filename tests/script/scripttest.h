#pragma once
// Script tests: a fresh script state per test (the one reset), the Script window's output captured, and
// helpers to run text and read variables.

#include <sstream>
#include <string>
#include <vector>

#include "script/scrparse.h"
#include "script/scrsess.h"
#include "script/scrstmt.h"
#include "script/scrsym.h"
#include "script/scrval.h"
#include "testsupport.h"

namespace tw::test {

class ScriptTest : public EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    setScriptOutputSink([this](int channel, const String& text, bool lineBreak) {
      std::string& out = channel == kScriptMessageChannel ? messages_ : echo_;
      out += text.c_str();
      if (lineBreak) out += '\n';
    });
  }

  // Runs a typed line: only its last statement runs (a tab is not added).
  bool run(const std::string& text) { return runScriptText(String(text)); }

  // Parses a text into the session (made when missing) and runs all its statements, as a
  // script's runner does; the print form of the last result given.
  std::string runAll(const std::string& text) {
    if (!scriptSession()) runScriptText(String(";"));
    ScriptSession& session = *scriptSession();
    Statement* before = nullptr;
    for (Statement* s = session.firstStatement(); s; s = s->next()) before = s;
    std::istringstream in(text);
    if (parseScript(session, in, ScannerModes()) != 0) return "parse failed";
    Statement* first = before ? before->next() : session.firstStatement();
    ScriptValue value;
    bool allDefined = true;
    setGlobalSymbolTable(session.symbolTable());
    runStatementChain(first, value, allDefined);
    return value.printText();
  }

  // A variable's current value (UNDEF when the name was never used).
  ScriptValue var(const char* name) const {
    SymbolTable* table = globalSymbolTable();
    ScriptValue symbol;
    if (!table || !table->find(name, symbol)) return ScriptValue();
    return symbol.deref();
  }
  float number(const char* name) const { return var(name).number(); }

  // Gives a name a value directly, as a built-in command's result would.
  void setVar(const char* name, const ScriptValue& value) {
    runScriptText(String(";"));   // makes the session
    SymbolTable* table = globalSymbolTable();
    ScriptValue symbol;
    if (!table->find(name, symbol)) table->define(name, symbol);
    *table->valueOf(symbol) = value;
  }

  const std::string& messages() const { return messages_; }
  const std::string& echo() const { return echo_; }
  void clearOutput() {
    messages_.clear();
    echo_.clear();
  }

private:
  std::string messages_;
  std::string echo_;
};

}  // namespace tw::test
