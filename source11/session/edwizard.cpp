// The Design Wizard's summary of the open design. It lives with the session's commands
// rather than with TopLayout's files because it asks the router whether the top layout
// checks as routed.

#include <string>

#include "design/block.h"
#include "design/phlay.h"
#include "device/ensmngr.h"
#include "files/toplay.h"
#include "foundation/msgids.h"
#include "foundation/util.h"
#include "router/layapr.h"

namespace tw {

String TopLayout::designWizardSummary(int& a, int& b, int& c, bool* routed) {
  a = b = c = 0;
  if (routed) *routed = false;
  auto* top = dynamic_cast<LayoutBlock*>(topBlock());
  if (top == nullptr) return String();
  Layout* layout = top->findOrCreateLayout(String());
  const bool isRouted = isLayoutRouted(layout);
  if (routed) *routed = isRouted;
  layout->countLayoutStates(a, b, c);

  std::string verdict;
  std::string followUp;
  const bool complete = a == 0 && isRouted;
  if (complete) {
    verdict = "Design is complete.";
    followUp = "There are no Layouts with unplaced items, and no unroutes at the top level.";
  } else if (a == 0) {
    verdict = "All items are placed in the design, but there are some unroutes.";
    followUp = "Do you want Design Wizard to attempt to route them?";
  } else {
    verdict = a == 1 ? std::string("There is one Layout with unplaced items in the design")
                     : "There are " + std::to_string(a) +
                           " instances of Layouts with unplaced items in the design";
    followUp = "Do you want Design Wizard to place and route the whole design?";
  }
  const std::string designLine = std::string("Design ") + top->name().c_str() + " has " +
                                 std::to_string(top->functionUnitTotal()) + " function units.";
  const Part* part = currentPart();
  const std::string partLine = part ? std::string("Part type is set to ") +
                                          part->name().c_str() + "."
                                    : std::string("Part type has not been set.");

  // The question itself is not logged: only a finished design's remark is.
  for (const std::string& line : {designLine, partLine, verdict})
    reportMessage(Severity::Info, MessageModule::DesignWizard, top->name(), kMsgText49504, line);
  if (complete) {
    reportMessage(Severity::Info, MessageModule::DesignWizard, top->name(), kMsgText49504,
                  followUp);
  }
  const std::string summary = designLine + "  " + partLine + "  " + verdict + "  " + followUp;
  return String(summary.c_str());
}

}  // namespace tw
