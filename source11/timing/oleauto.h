#pragma once
// The automation of outside applications, the one channel to both automation partners (the
// spreadsheet application of the timing export and the schematic editor of cross-probing):
// a class is looked up by its programmatic identifier, a running instance found or a new one
// created, and objects are called by dispatch id with typed arguments.
//
// Objects are plain handles (non-zero) that the caller lets go of with release. This platform
// has no automation partner: UnavailableAutomation knows no class and creates nothing.

#include <stdexcept>
#include <vector>

#include "foundation/tstring.h"

namespace tw {

// A typed argument of an automation call.
struct AutomationValue {
  enum class Kind { I2, Bool, Str, Dispatch, Omitted };
  Kind kind = Kind::Omitted;
  int number = 0;       // I2, Bool (1 for true), Dispatch (the object's handle)
  String text;          // Str

  static AutomationValue i2(int v) { return {Kind::I2, v, String()}; }
  static AutomationValue boolean(bool v) { return {Kind::Bool, v ? 1 : 0, String()}; }
  static AutomationValue str(const String& s) { return {Kind::Str, 0, s}; }
  static AutomationValue dispatch(int handle) { return {Kind::Dispatch, handle, String()}; }
  static AutomationValue omitted() { return {}; }
};

// The two failures an automation call may raise: one of the automation layer, and one
// raised by the called application (a dispatch exception).
class AutomationOleError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};
class AutomationDispatchError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class Automation {
public:
  enum class CallKind { Method, PropertyGet, PropertyPut, MethodOrGet };

  virtual ~Automation() = default;
  // The class id registered for the programmatic identifier; false when none is.
  virtual bool classIdOf(const String& /*progId*/, String& /*classId*/) { return false; }
  // The running instance of the class that the system knows of, when it answers the dispatch
  // interface: its handle; 0 when there is none.
  virtual int activeObject(const String& /*classId*/) { return 0; }
  // Creates an object of the programmatic identifier or class id; its handle, or 0 when it
  // cannot be created.
  virtual int create(const String& id) = 0;
  // Calls the object by dispatch id. An object result answers its handle (0 for none), a
  // boolean 1 or 0, an integer its value; anything else 0.
  // May throw AutomationOleError or AutomationDispatchError.
  virtual int invoke(int object, int dispatchId, CallKind kind,
                     const std::vector<AutomationValue>& arguments) = 0;
  // Lets go of an object handed out by activeObject, create or invoke.
  virtual void release(int object) = 0;
};

// The automation of this platform: there is no partner to find or create.
class UnavailableAutomation : public Automation {
public:
  int create(const String&) override { return 0; }
  int invoke(int, int, CallKind, const std::vector<AutomationValue>&) override { return 0; }
  void release(int) override {}
};

}  // namespace tw
