#include "session/edsess.h"

#include "device/ensmngr.h"
#include "foundation/profile.h"
#include "foundation/ptrlist.h"
#include "foundation/util.h"

namespace tw {

namespace {
EditSession* theSession = nullptr;
}  // namespace

EditSession* getEditSession() { return theSession; }
void setEditSession(EditSession* session) { theSession = session; }

bool CommandSession::partName(String& out) {
  out = profileString("Data", "Part", "");
  return !out.isEmpty();
}

bool EditSession::partName(String& out) {
  if (CommandSession::partName(out)) {
    reportMessage(Severity::Info, MessageModule::PackageFile, String(), 49411,
                  String::format("Part %s taken from INI or .rc file", out.c_str()));
    return true;
  }
  PtrList parts;
  loadPartList(parts);
  TypedListIterator<Part> it(parts);
  for (Part* part = it.first(); part != nullptr; part = it.next()) {
    int answer = askUser(49945, part->name());
    if (answer == 0) {
      out = part->name();
      return true;
    }
    if (answer != 1) break;
  }
  out = String();
  return false;
}

}  // namespace tw
