#pragma once
// The window side of the Messenger's reports and questions: every report becomes a Session
// Log line, and one at or above the pop-up level also a modal report box.

#include <functional>
#include <string>

#include "core/services.h"
#include "foundation/tstring.h"

namespace tw::ui {

class ReportDisplay {
public:
  using LogAppend = std::function<void(const std::string& line)>;
  using Hook = std::function<void()>;

  // `restoreCursor` runs after every report (the edit session's wait cursor); may be empty.
  ReportDisplay(MessageBoxService& boxes, LogAppend appendLog, Hook restoreCursor = {});

  // The display callback: logs "%s: %d: %s" and pops up "%s: %s" at or above the pop-up
  // level; a box whose options silenced further boxes raises the level to FATAL only.
  void showMessage(int severity, const String& text, int id);
  // The question callback: 0 Yes, 1 No, 2 Cancel.
  int askQuestion(const String& text, int id);

  // Installs both as the Messenger's display and question callbacks. The display must
  // outlive them (the application object owns it for the whole run).
  void install();

private:
  MessageBoxService& boxes_;
  LogAppend appendLog_;
  Hook restoreCursor_;
};

}  // namespace tw::ui
