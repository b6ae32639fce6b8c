#pragma once
// The export of a layout's timing report file to the spreadsheet application: it is started
// visibly, loads the report as tab-separated text, names the sheet, fits the columns, adds a
// scatter chart of the delays, sorts the path rows and marks the workbook saved.
//
// The spreadsheet application is reached only through SpreadsheetAutomation: objects are
// created by programmatic identifier and called by dispatch id with typed arguments. This
// platform has no automation partner, so the default automation cannot create anything and
// the export reports plainly that the connection could not be made.

#include <stdexcept>
#include <vector>

#include "foundation/tstring.h"

namespace tw {

class Layout;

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

class SpreadsheetAutomation {
public:
  enum class CallKind { Method, PropertyGet, PropertyPut, MethodOrGet };

  virtual ~SpreadsheetAutomation() = default;
  // Creates the object of the programmatic identifier; its handle (non-zero) or 0 when it
  // cannot be created.
  virtual int create(const String& progId) = 0;
  // Calls the object by dispatch id. An object result answers its handle, anything else 0.
  // May throw AutomationOleError or AutomationDispatchError.
  virtual int invoke(int object, int dispatchId, CallKind kind,
                     const std::vector<AutomationValue>& arguments) = 0;
  // Lets go of an object handed out by create or invoke.
  virtual void release(int object) = 0;
};

// The automation of this platform: there is no partner to create.
class UnavailableAutomation : public SpreadsheetAutomation {
public:
  int create(const String&) override { return 0; }
  int invoke(int, int, CallKind, const std::vector<AutomationValue>&) override { return 0; }
  void release(int) override {}
};

class TimingExcelExport {
public:
  // The automation is not owned; null takes the platform's (unavailable) one.
  TimingExcelExport(Layout* owner, const String& fileName,
                    SpreadsheetAutomation* automation = nullptr);

  // False only when the application cannot be started (ERROR 49433, "Excel - CreateDispatch
  // failed"). A failed call after the start is reported (49433, "Excel - OLE Exception" or
  // "Excel - Dispatch Exception"), ends the export and still answers true.
  bool exportTimingToExcel();

private:
  void run(std::vector<int>& held);

  Layout* owner_;
  String fileName_;
  UnavailableAutomation unavailable_;
  SpreadsheetAutomation* automation_;
};

}  // namespace tw
