/*
 * Forwards progress and wait-cursor calls to whatever the running program has installed. Two
 * variables, a display pointer and a hook, hold that state; each forwarding call tests its own
 * first, so callers need no check.
 */
#include "foundation/progress.h"

#include <utility>

namespace tw {

namespace {
ProgressDisplay* installed = nullptr;
WaitCursorHook waitCursor;
}  // namespace

// The pointer is only borrowed, so a display must be replaced here before it is destroyed; the
// answer lets the caller put the old one back.
ProgressDisplay* setProgressDisplay(ProgressDisplay* display) {
  ProgressDisplay* old = installed;
  installed = display;
  return old;
}

ProgressDisplay* progressDisplay() { return installed; }

void resetProgress() {
  installed = nullptr;
  waitCursor = nullptr;
}

void beginProgress(bool showBar) {
  if (installed != nullptr) installed->begin(showBar);
}

void endProgress() {
  if (installed != nullptr) installed->end();
}

void showProgressText(const String& text, int line) {
  if (installed != nullptr) installed->showText(text, line);
}

void setProgressRange(int low, int high) {
  if (installed != nullptr) installed->setRange(low, high);
}

void setProgressPosition(int position) {
  if (installed != nullptr) installed->setPosition(position);
}

void setWaitCursorHook(WaitCursorHook hook) { waitCursor = std::move(hook); }

void beginWaitCursor() {
  if (waitCursor) waitCursor(true);
}

void endWaitCursor() {
  if (waitCursor) waitCursor(false);
}

}  // namespace tw
