/*
 * Once install() has run, both callbacks are driven by the Messenger and share its popUpLevel:
 * showMessage reads it to decide on a box and raises it when the user silences further ones.
 */
#include "core/reports.h"

#include "foundation/util.h"

namespace tw::ui {

ReportDisplay::ReportDisplay(MessageBoxService& boxes, LogAppend appendLog, Hook restoreCursor)
    : boxes_(boxes), appendLog_(std::move(appendLog)), restoreCursor_(std::move(restoreCursor)) {}

void ReportDisplay::showMessage(int severity, const String& text, int id) {
  // Logged before any box opens, so the line is recorded while the modal box still waits.
  if (appendLog_) appendLog_(sessionLogLine(severity, text, id).c_str());
  Messenger& m = messenger();
  if (severity >= m.popUpLevel) {
    const std::string boxText = std::string(severityName(severity)) + ": " + text.c_str();
    if (boxes_.showReport(boxText, reportIconFor(severity), helpTopicForMessage(id))) {
      m.popUpLevel = static_cast<int>(Severity::Fatal);
    }
  }
  if (restoreCursor_) restoreCursor_();
}

int ReportDisplay::askQuestion(const String& text, int id) {
  const int answer = boxes_.askQuestion(text.c_str(), helpTopicForMessage(id));
  // A value other than Yes or No, say 7, comes back as Cancel, so the Messenger sees only 0, 1 or
  // 2.
  return answer == kAnswerYes || answer == kAnswerNo ? answer : kAnswerCancel;
}

void ReportDisplay::install() {
  Messenger& m = messenger();
  m.display = [this](int severity, const String& text, int id) {
    showMessage(severity, text, id);
  };
  m.question = [this](const String& text, int id) { return askQuestion(text, id); };
}

}  // namespace tw::ui
