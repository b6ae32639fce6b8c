/*
 * Hands a tab-delimited timing file to the spreadsheet application and has it build a named data
 * sheet, a scatter chart and a sorted table. The export creates the application, then run issues
 * the calls in order, each working on objects answered by earlier ones. Both share one list of
 * object handles: run adds to it through Held, and the export releases what is left in it, also
 * after an automation error. The application itself stays open.
 */
#include "timing/taexcel.h"

#include "design/phlay.h"
#include "foundation/msgids.h"
#include "foundation/util.h"

namespace tw {

namespace {

// Dispatch ids of the spreadsheet application's automation interface.
enum : int {
  kName = 110, kCharts = 121, kAdd = 181, kChartWizard = 196, kRange = 197, kAutoFit = 237,
  kColumns = 241, kSaved = 298, kActiveWorkbook = 308, kWorksheets = 494, kVisible = 558,
  kWorkbooks = 572, kOpenText = 683, kSort = 880,
};

// Negative, but within the range of the 16-bit argument it is passed as.
constexpr int kXlXYScatter = -4169;

using Kind = Automation::CallKind;
using V = AutomationValue;

// An object held by the export: released when replaced and when the export ends.
class Held {
public:
  // Both references must outlive the holder. There is no destructor: a handle still held when run
  // ends or throws is released from the shared list.
  Held(Automation& automation, std::vector<int>& all)
      : automation_(automation), all_(all) {}
  // The replaced handle is zeroed in the list so that the export does not release it a second
  // time. With 7 and 12 listed and 12 held, attaching 15 releases 12 and leaves 7, 0, 15. A 0 is
  // held but not listed.
  void attach(int object) {
    if (object_ != 0) {
      automation_.release(object_);
      for (int& h : all_)
        if (h == object_) h = 0;
    }
    object_ = object;
    if (object != 0) all_.push_back(object);
  }
  int get() const { return object_; }

private:
  Automation& automation_;
  std::vector<int>& all_;
  int object_ = 0;
};

}  // namespace

// A null automation selects the built-in unavailable one, whose create answers 0, so the export
// then reports a failed connection and answers false.
TimingExcelExport::TimingExcelExport(Layout* owner, const String& fileName,
                                     Automation* automation)
    : owner_(owner),
      fileName_(fileName),
      automation_(automation != nullptr ? automation : &unavailable_) {}

bool TimingExcelExport::exportTimingToExcel() {
  Automation& automation = *automation_;
  const String context = owner_->describe();
  std::vector<int> held;
  int application = automation.create(String("Excel.Application"));
  if (application == 0) {
    reportMessage(Severity::Error, MessageModule::Ole, context, kMsgOleConnectionFailed,
                  String("Excel - CreateDispatch failed"));
    return false;
  }
  // The application has to be the first entry, because run takes it from the front of the list.
  held.push_back(application);
  try {
    run(held);
  } catch (const AutomationOleError&) {
    reportMessage(Severity::Error, MessageModule::Ole, context, kMsgOleConnectionFailed,
                  String("Excel - OLE Exception"));
  } catch (const AutomationDispatchError&) {
    reportMessage(Severity::Error, MessageModule::Ole, context, kMsgOleConnectionFailed,
                  String("Excel - Dispatch Exception"));
  }
  // The application stays open and visible for the user; only the handles go.
  for (auto it = held.rbegin(); it != held.rend(); ++it)
    if (*it != 0) automation.release(*it);
  // True means that the application was created; a failure during run has been reported but does
  // not change the answer.
  return true;
}

void TimingExcelExport::run(std::vector<int>& held) {
  Automation& a = *automation_;
  const int application = held.front();
  Held books(a, held), book(a, held), sheet(a, held), current(a, held), charts(a, held),
      chart(a, held), key1(a, held), key2(a, held);

  a.invoke(application, kVisible, Kind::PropertyPut, {V::boolean(true)});
  books.attach(a.invoke(application, kWorkbooks, Kind::PropertyGet, {}));
  // Delimited text split at tabs only.
  a.invoke(books.get(), kOpenText, Kind::Method,
           {V::str(fileName_), V::i2(2), V::i2(1), V::i2(1), V::i2(1), V::boolean(false),
            V::boolean(true), V::boolean(false), V::boolean(false), V::boolean(false),
            V::boolean(false), V::omitted(), V::omitted()});
  // The workbook is fetched as the active one, so this has to follow the opening of the text
  // directly.
  book.attach(a.invoke(application, kActiveWorkbook, Kind::PropertyGet, {}));
  sheet.attach(a.invoke(book.get(), kWorksheets, Kind::MethodOrGet, {V::i2(1)}));
  a.invoke(sheet.get(), kName, Kind::PropertyPut, {V::str(String("Timing Analyzer Data"))});
  // Columns 1 to 4 are A to D, the same ones the sort covers. Each attach releases the column
  // before it, after the new one has been fetched.
  for (int column = 1; column <= 4; ++column) {
    current.attach(a.invoke(sheet.get(), kColumns, Kind::MethodOrGet, {V::i2(column)}));
    a.invoke(current.get(), kAutoFit, Kind::Method, {});
  }
  current.attach(a.invoke(sheet.get(), kRange, Kind::MethodOrGet, {V::str(String("A:A"))}));
  charts.attach(a.invoke(book.get(), kCharts, Kind::MethodOrGet, {}));
  chart.attach(
      a.invoke(charts.get(), kAdd, Kind::Method, {V::omitted(), V::omitted(), V::omitted()}));
  a.invoke(chart.get(), kName, Kind::PropertyPut, {V::str(String("Timing Analyzer Chart"))});
  // The chart's source is column A, still held in `current`, so this call must come before
  // `current` is replaced by the sort range.
  a.invoke(chart.get(), kChartWizard, Kind::Method,
           {V::dispatch(current.get()), V::i2(kXlXYScatter), V::i2(1), V::i2(2), V::i2(0),
            V::i2(1), V::i2(2),
            V::str(String::format("Morvel Tarnwell Timing Analysis\n%s",
                                  owner_->describe().c_str())),
            V::str(String("Path Number")), V::str(String("Delay (ns)")), V::omitted()});
  key1.attach(a.invoke(sheet.get(), kRange, Kind::MethodOrGet, {V::str(String("D1"))}));
  key2.attach(a.invoke(sheet.get(), kRange, Kind::MethodOrGet, {V::str(String("A1"))}));
  // The path rows below the header: by destination, then by delay, both ascending.
  current.attach(a.invoke(sheet.get(), kRange, Kind::MethodOrGet,
                          {V::str(String::format("A2:D%d", owner_->timingPathCount() + 1))}));
  // Arguments count by position, so the omitted ones keep the later ones in place, such as the
  // second key's order after the omitted fourth. Ten paths give the range A2:D11, which leaves the
  // header row out.
  a.invoke(current.get(), kSort, Kind::Method,
           {V::dispatch(key1.get()), V::i2(1), V::dispatch(key2.get()), V::omitted(), V::i2(1),
            V::omitted(), V::omitted(), V::omitted(), V::omitted(), V::omitted(), V::omitted()});
  // Marks the workbook as unchanged, so that closing it raises no question about saving. It has to
  // come last, since a later edit would set the mark back.
  a.invoke(book.get(), kSaved, Kind::PropertyPut, {V::boolean(true)});
}

}  // namespace tw
