/*
 * Finds out whether the open design still needs placing or routing and, if so, runs both in one
 * step. designWizardQuestion yields the text to ask with, and run does the work after a yes,
 * testing the layout afresh instead of relying on the earlier answer.
 */
#include "core/wizards.h"

#include "design/phlay.h"
#include "files/toplay.h"
#include "foundation/progress.h"
#include "foundation/thing.h"
#include "router/layapr.h"
#include "session/edsess.h"

namespace tw::ui {

std::optional<String> designWizardQuestion() {
  CommandSession* session = getEditSession();
  if (session == nullptr || !session->isInteractive() || session->design() == nullptr)
    return std::nullopt;
  session->beginCommand(String());
  int a = 0, b = 0, c = 0;
  bool routed = false;
  String summary = session->design()->designWizardSummary(a, b, c, &routed);
  // With a and b both 0 and routed true there is nothing to ask; a sum of 2, or routed false, lets
  // the summary through.
  if (summary.isEmpty() || (a + b == 0 && routed)) return std::nullopt;
  return summary;
}

void DesignWizard::run() {
  // The session is used untested here, so one must exist.
  CommandSession* session = getEditSession();
  Layout* layout = session->findLayout(String());
  session->beginCommand(String());
  session->beginWaitCursor();
  if (layout != nullptr) {
    int a = 0, b = 0, c = 0;
    layout->countLayoutStates(a, b, c);
    if (a + b > 0 || !isLayoutRouted(layout)) {
      beginProgress(true);
      tracePoint("Before APR");
      int status = 0;
      session->apr(layout, status);
      tracePoint("After APR");
      endProgress();
    }
  }
  session->endWaitCursor();
  session->refreshViews();
}

}  // namespace tw::ui
