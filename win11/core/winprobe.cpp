/*
 * Passes selected names, sheets and zoom requests on to an outside schematic tool, by automation
 * calls or by simulated typing. setKind only records the tool; for the schematic editor nothing is
 * sent until connect has stored an application object in application_. The probe methods test
 * kind_ and application_ first and return quietly when they do not apply. A failure sets kind_
 * back to none, which is what silences the later probes.
 */
#include "core/winprobe.h"

#include <string>

#include "design/block.h"
#include "design/phlay.h"
#include "draw/drawmgr.h"
#include "foundation/msgids.h"
#include "foundation/profile.h"
#include "foundation/util.h"

namespace tw::ui {

namespace {

constexpr const char* kCaptureWindowClass = "PROcapture450";
constexpr const char* kSchematicProgId = "ViewDraw.Application";
constexpr const char* kConnectionContext = "Workview Office";
constexpr int kHitTestMessage = 0x84;

// Dispatch ids of the schematic editor's application object and of the two objects it
// hands out (the sheet document and the view).
enum : int {
  // The numbers repeat between the objects: 1 is the document on the application but clears the
  // selection on the view, and 7 opens a sheet or zooms. An id is therefore right only together
  // with the object it belongs to.
  kAppVisible = 2, kAppStart = 19, kAppDocument = 1, kAppView = 8,
  kDocumentOpenSheet = 7,
  kViewSelectName = 17, kViewClearSelection = 1, kViewZoomSelection = 5, kViewZoomDesign = 7,
};

using Kind = Automation::CallKind;
using V = AutomationValue;

// An object handed out by a call, let go of when the use is done.
class Borrowed {
public:
  // Takes over the reference of the call's result, where 0 means that no object came back. Copying
  // is deleted because two holders would release the same object twice.
  Borrowed(Automation& automation, int object) : automation_(automation), object_(object) {}
  ~Borrowed() {
    if (object_ != 0) automation_.release(object_);
  }
  Borrowed(const Borrowed&) = delete;
  Borrowed& operator=(const Borrowed&) = delete;
  int get() const { return object_; }

private:
  Automation& automation_;
  int object_;
};

}  // namespace

// A null partner is replaced by the member that does nothing, so the other methods use both
// pointers without testing them.
CrossProbe::CrossProbe(Automation* automation, KeystrokeTarget* keys)
    : automation_(automation != nullptr ? automation : &noAutomation_),
      keys_(keys != nullptr ? keys : &noKeys_) {}

CrossProbe::~CrossProbe() { release(); }

void CrossProbe::setAutomation(Automation* automation) {
  // The object number in application_ belongs to the old partner, so it has to be released there
  // before the pointer changes.
  release();
  automation_ = automation != nullptr ? automation : &noAutomation_;
}

void CrossProbe::release() {
  if (application_ != 0) automation_->release(application_);
  // Clearing the number makes a second call harmless, such as the destructor's after a failure.
  application_ = 0;
}

void CrossProbe::connect() {
  if (kind_ != kProbeSchematic) {
    release();
    // The capture tool is another program's window: where none can be reached, probing
    // would fail at the first selection, so it is said now.
    if (kind_ == kProbeCapture && !keys_->available()) {
      kind_ = kProbeNone;
      reportMessage(Severity::Info, MessageModule::System, String(kCaptureWindowClass),
                    kMsgCrossProbingFailed);
    }
    return;
  }
  try {
    String classId;
    if (!automation_->classIdOf(String(kSchematicProgId), classId)) {
      failed(String(kConnectionContext), "ViewDraw");
      return;
    }
    // A new command always makes a new connection.
    release();
    // A running instance is tried first; only one created here gets the start call with its two
    // profile settings.
    application_ = automation_->activeObject(classId);
    if (application_ != 0) {
      reportMessage(Severity::Info, MessageModule::Ole, String(kConnectionContext), kMsgText,
                    "Found active Viewdraw");
    } else {
      application_ = automation_->create(classId);
      if (application_ == 0) {
        failed(String(kConnectionContext), "ViewDraw (cannot attach)");
        return;
      }
      reportMessage(Severity::Info, MessageModule::Ole, String(kConnectionContext), kMsgText,
                    "Connected to new Viewdraw instance");
      automation_->invoke(application_, kAppStart, Kind::Method,
                          {V::str(profileString("Viewlogic", "WDIR", "")),
                           V::str(profileString("Viewlogic", "License", ""))});
    }
    automation_->invoke(application_, kAppVisible, Kind::PropertyPut, {V::boolean(true)});
    // The property is read back because the editor may accept the call and still not be visible; 0
    // counts as a failed connection.
    if (automation_->invoke(application_, kAppVisible, Kind::PropertyGet, {}) == 0) {
      failed(String(kConnectionContext), "ViewDraw (cannot make visible)");
      return;
    }
  } catch (const AutomationOleError&) {
    failed(String(kConnectionContext), "ViewDraw (General Exception)");
    return;
  } catch (const AutomationDispatchError&) {
    failed(String(kConnectionContext), "ViewDraw (Dispatch Exception)");
    return;
  }
  if (DrawManager* editor = DrawManager::activeEditor()) probeLayout(editor->layout());
}

// The common way out for automation failures. With application_ at 0 and kind_ at none, the next
// probe ends at its first test.
void CrossProbe::failed(const String& context, const char* what) {
  release();
  kind_ = kProbeNone;
  reportMessage(Severity::Error, MessageModule::Ole, context, kMsgOleConnectionFailed, what);
}

void CrossProbe::probeText(const String& name) {
  if (kind_ == kProbeCapture) {
    sendKeystrokes(name);
    return;
  }
  if (kind_ != kProbeSchematic || application_ == 0) return;
  try {
    Borrowed view(*automation_,
                  automation_->invoke(application_, kAppView, Kind::PropertyGet, {}));
    if (view.get() == 0) return;
    if (name.isEmpty()) {
      automation_->invoke(view.get(), kViewClearSelection, Kind::Method, {V::str(String())});
    } else {
      automation_->invoke(view.get(), kViewSelectName, Kind::Method,
                          {V::str(name), V::boolean(true)});
    }
  } catch (const AutomationOleError&) {
    // The view has already been released by the time this handler runs, since leaving the try
    // block destroys it, so the application object goes last.
    failed(name, "ViewDraw (Exception)");
  } catch (const AutomationDispatchError&) {
    failed(name, "Viewdraw (Dispatch Exception)");
  }
}

void CrossProbe::sendKeystrokes(const String& name) {
  const KeystrokeTarget::Window window = keys_->findWindow(String(kCaptureWindowClass));
  // A tool that is not open is no failure: kind_ stays, and a later selection gets through once
  // the window exists.
  if (window == 0) return;
  // A character below the blank would act as a key of the other program (a line end runs
  // its command line), so a name is sent without them.
  std::string text;
  // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
  // dropped as control characters.
  for (char c : name.str())
    if (static_cast<unsigned char>(c) >= 0x20) text += c;
  // An empty name goes out as "sname 0", so the command has an argument in every case.
  if (text.empty()) text = "0";
  bool refused = false;
  // "U1" is typed as "sname U1". A refusal does not end the loop, but the return that runs the
  // line is sent only when every character was taken.
  for (char c : std::string("sname ") + text)
    if (keys_->sendCharacter(window, static_cast<unsigned char>(c), 1) != 0) refused = true;
  if (!refused) refused = keys_->sendCharacter(window, '\r', 0) != 0;
  if (!refused) {
    keys_->postMessage(window, kHitTestMessage, 0, 0);
    return;
  }
  reportMessage(Severity::Info, MessageModule::System, name, kMsgCrossProbingFailed);
  // Set directly and not through failed, as typing involves no automation object to release.
  kind_ = kProbeNone;
}

void CrossProbe::probeLayout(Layout* layout) {
  if (kind_ != kProbeSchematic || layout == nullptr || application_ == 0) return;
  try {
    Borrowed document(*automation_,
                      automation_->invoke(application_, kAppDocument, Kind::PropertyGet, {}));
    if (document.get() == 0) return;
    // A block named "adder" gives the sheet name "sch\adder.1".
    const String sheet = String::format("sch\\%s.1", layout->block()->name().c_str());
    // The result is held only so that its reference is released at the end of the block.
    Borrowed opened(*automation_, automation_->invoke(document.get(), kDocumentOpenSheet,
                                                      Kind::Method, {V::str(sheet)}));
  } catch (const AutomationOleError&) {
    failed(layout->describe(), "ViewDraw (Exception)");
  } catch (const AutomationDispatchError&) {
    failed(layout->describe(), "Viewdraw (Dispatch Exception)");
  }
}

void CrossProbe::probeZoom(int mode) {
  if (kind_ != kProbeSchematic || application_ == 0) return;
  try {
    Borrowed view(*automation_,
                  automation_->invoke(application_, kAppView, Kind::PropertyGet, {}));
    if (view.get() == 0) return;
    // 0 zooms to the selection, any other mode to the whole design.
    automation_->invoke(view.get(), mode == 0 ? kViewZoomSelection : kViewZoomDesign,
                        Kind::Method, {});
  } catch (const AutomationOleError&) {
    failed(String("Zoom command"), "ViewDraw (Exception)");
  } catch (const AutomationDispatchError&) {
    failed(String("Zoom command"), "ViewDraw (Dispatch Exception)");
  }
}

}  // namespace tw::ui
