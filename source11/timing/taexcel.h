#pragma once
// The export of a layout's timing report file to the spreadsheet application: it is started
// visibly, loads the report as tab-separated text, names the sheet, fits the columns, adds a
// scatter chart of the delays, sorts the path rows and marks the workbook saved.
//
// The spreadsheet application is reached only through Automation (oleauto.h). This platform
// has no automation partner, so the default automation cannot create anything and the export
// reports plainly that the connection could not be made.

#include "foundation/tstring.h"
#include "timing/oleauto.h"

namespace tw {

class Layout;

class TimingExcelExport {
public:
  // The automation is not owned; null takes the platform's (unavailable) one.
  TimingExcelExport(Layout* owner, const String& fileName,
                    Automation* automation = nullptr);

  // False only when the application cannot be started (ERROR 49433, "Excel - CreateDispatch
  // failed"). A failed call after the start is reported (49433, "Excel - OLE Exception" or
  // "Excel - Dispatch Exception"), ends the export and still answers true.
  bool exportTimingToExcel();

private:
  void run(std::vector<int>& held);

  Layout* owner_;
  String fileName_;
  UnavailableAutomation unavailable_;
  Automation* automation_;
};

}  // namespace tw
