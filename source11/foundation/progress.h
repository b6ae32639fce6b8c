#pragma once
// The progress display of long operations. The engine reports through the five calls below;
// the program that runs it installs the display (a dialog on the desktop, standard error in
// the headless driver, a recorder in tests). Without one installed every call does nothing.
// Opening and closing pair up on the same path and do not nest.

#include <functional>

#include "foundation/tstring.h"

namespace tw {

class ProgressDisplay {
public:
  virtual ~ProgressDisplay() = default;
  // showBar: placement, the design wizard and timing show the bar; routing does not.
  virtual void begin(bool showBar) = 0;
  virtual void end() = 0;
  // line: 1 to 4; the algorithms write their running state on line 3.
  virtual void showText(const String& text, int line) = 0;
  virtual void setRange(int low, int high) = 0;
  virtual void setPosition(int position) = 0;
};

// Installs the display (not owned); null removes it. Answers the one it replaces.
ProgressDisplay* setProgressDisplay(ProgressDisplay* display);
ProgressDisplay* progressDisplay();
// No display and no wait cursor installed: the state of a fresh start. For tests.
void resetProgress();

void beginProgress(bool showBar);
void endProgress();
void showProgressText(const String& text, int line);
void setProgressRange(int low, int high);
void setProgressPosition(int position);

// The wait cursor over work that opens no progress display. The program's session installs
// its own (setEditSession), so that the layers below the session take the session's cursor;
// without one installed both calls do nothing. They pair up and may nest.
using WaitCursorHook = std::function<void(bool on)>;
// Installs the hook; an empty one removes it.
void setWaitCursorHook(WaitCursorHook hook);
void beginWaitCursor();
void endWaitCursor();

// The wait cursor for the length of a scope.
class WaitCursorScope {
public:
  WaitCursorScope() { beginWaitCursor(); }
  ~WaitCursorScope() { endWaitCursor(); }
  WaitCursorScope(const WaitCursorScope&) = delete;
  WaitCursorScope& operator=(const WaitCursorScope&) = delete;
};

}  // namespace tw
