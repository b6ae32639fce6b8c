#pragma once
// A recording automation partner: every call kept as a line, the objects let go of, a chosen
// call failing with either automation failure.

#include <sstream>
#include <string>
#include <vector>

#include "timing/oleauto.h"

namespace tw::test {

// Records "create <id>" and "object:dispatch id:kind(arguments)" (I2 as the number, Bool as
// b0/b1, Str quoted, Dispatch as @handle, Omitted as -); throws at the throwAt-th line. A
// call answers answer(), by default a new handle each time, counting from the first handle.
class RecordingAutomation : public Automation {
public:
  explicit RecordingAutomation(int firstHandle = 1) : next_(firstHandle) {}

  int create(const String& id) override {
    calls.push_back(std::string("create ") + id.c_str());
    return canCreate ? next_++ : 0;
  }
  int invoke(int object, int dispatchId, CallKind kind,
             const std::vector<AutomationValue>& arguments) override {
    std::ostringstream line;
    line << object << ":" << dispatchId << ":" << static_cast<int>(kind) << "(";
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      const AutomationValue& v = arguments[i];
      if (i > 0) line << ",";
      switch (v.kind) {
        case AutomationValue::Kind::I2: line << v.number; break;
        case AutomationValue::Kind::Bool: line << "b" << v.number; break;
        case AutomationValue::Kind::Str: line << "'" << v.text.c_str() << "'"; break;
        case AutomationValue::Kind::Dispatch: line << "@" << v.number; break;
        case AutomationValue::Kind::Omitted: line << "-"; break;
      }
    }
    line << ")";
    calls.push_back(line.str());
    failAt(static_cast<int>(calls.size()));
    return answer(dispatchId, kind);
  }
  void release(int object) override { released.push_back(object); }

  std::vector<std::string> calls;
  std::vector<int> released;
  bool canCreate = true;
  int throwAt = 0;
  bool dispatchError = false;

protected:
  virtual int answer(int /*dispatchId*/, CallKind /*kind*/) { return newHandle(); }
  int newHandle() { return next_++; }
  // Throws when the line just recorded is the throwAt-th.
  void failAt(int line) const {
    if (line != throwAt) return;
    if (dispatchError) throw AutomationDispatchError("refused");
    throw AutomationOleError("failed");
  }

private:
  int next_;
};

}  // namespace tw::test
