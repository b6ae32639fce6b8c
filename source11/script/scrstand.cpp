#include "script/scrstand.h"

#include "script/journal.h"

namespace tw::standin {

bool tracerTrace(const String& from, const String& to) {
  journalTwoStrings(journal_id::kTrace, from, to);
  return false;
}
bool tracerFit(const String& name) {
  journalString(journal_id::kFit, &name);
  return false;
}
bool tracerBrowseDelays(Layout* layout) {
  journalLayout(journal_id::kBrowseDelays, layout);
  return false;
}

}  // namespace tw::standin
