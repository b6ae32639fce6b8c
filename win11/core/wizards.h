#pragma once
// The Design Wizard without its window: whether the open design needs the wizard, with the
// summary it shows, and the one-step place and route that "Yes" runs.

#include <optional>
#include <utility>

#include "foundation/tstring.h"

namespace tw::ui {

// The document's Design Wizard command up to the dialog: nothing while the session is not
// interactive or no design is open; otherwise a new undoable command and the design's
// summary, which is answered only when the design still needs placing or routing (a
// complete design leaves only the summary's reports).
std::optional<String> designWizardQuestion();

class DesignWizard {
public:
  explicit DesignWizard(String summary) : summary_(std::move(summary)) {}
  const String& summary() const { return summary_; }
  // "Yes": as one command under the wait cursor, the automatic place and route of the top
  // layout's hierarchy with the progress bar when anything is unplaced or unrouted; the
  // views are refreshed in any case.
  void run();

private:
  String summary_;
};

}  // namespace tw::ui
