// The session's delay-tracer commands: journaled, then run by the one delay tracer.

#include "files/toplay.h"
#include "session/edsess.h"
#include "session/journal.h"
#include "timing/dlytrace.h"

namespace tw {

// The layout only decides the answer: with null the command is still journaled and the trace still
// runs on the session's design, then false comes back.
bool CommandSession::tracerTrace(Layout* layout, const String& from, const String& to) {
  journalTwoStrings(journal_id::kTrace, from, to);
  DelayTracer::instance().trace(design(), from, to);
  return layout != nullptr;
}

bool CommandSession::tracerFit(Layout* layout, const String& text) {
  // Written before the run, so the command precedes anything the tracer adds to the journal.
  journalString(journal_id::kFit, &text);
  DelayTracer::instance().fit(text);
  return layout != nullptr;
}

bool CommandSession::tracerBrowseDelays(Layout* layout) {
  journalLayout(journal_id::kBrowseDelays, layout);
  DelayTracer::instance().browseDelays(design());
  return layout != nullptr;
}

}  // namespace tw
