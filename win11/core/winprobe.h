#pragma once
// Cross-probing: the netlist name of what was just selected in a layout editor goes to the
// designer's schematic tool, which highlights it. Two tools are served, by the cross-probe
// kind: 1 a capture tool that takes the name as typed keystrokes sent to its main window,
// 2 a schematic editor driven by automation. Any failure switches probing off (kind 0) with
// a report; nothing more is sent until the user chooses a tool again.

#include <cstdint>

#include "foundation/tstring.h"
#include "session/edhooks.h"
#include "timing/oleauto.h"

namespace tw {
class Layout;
}

namespace tw::ui {

// Another program's top-level window reached by window messages.
class KeystrokeTarget {
public:
  using Window = std::intptr_t;

  virtual ~KeystrokeTarget() = default;
  // Whether this platform can reach other programs' windows at all.
  virtual bool available() const { return true; }
  // The top-level window of the window class; 0 when none is open.
  virtual Window findWindow(const String& windowClass) = 0;
  // Sends one character message (its flags: 1 a single key press, 0 plain) and waits until
  // the window has taken it; the window's answer, non-zero when it refused the character.
  virtual long sendCharacter(Window window, int character, long flags) = 0;
  // Posts a message to the window without waiting.
  virtual void postMessage(Window window, int message, long wParam, long lParam) = 0;
};

// This platform's form: no other program's window can be reached.
class UnavailableKeystrokes : public KeystrokeTarget {
public:
  bool available() const override { return false; }
  Window findWindow(const String&) override { return 0; }
  long sendCharacter(Window, int, long) override { return 1; }
  void postMessage(Window, int, long, long) override {}
};

enum CrossProbeKind : int { kProbeNone = 0, kProbeCapture = 1, kProbeSchematic = 2 };

// The desktop's probe hook: the cross-probe kind, the connection to the schematic editor and
// the four probe operations. The session turns each selection into names (probeName).
class CrossProbe : public SchematicProbe {
public:
  // Neither partner is owned; null takes this platform's (unavailable) one.
  explicit CrossProbe(Automation* automation = nullptr, KeystrokeTarget* keys = nullptr);
  ~CrossProbe() override;
  CrossProbe(const CrossProbe&) = delete;
  CrossProbe& operator=(const CrossProbe&) = delete;

  // Another automation partner (null: this platform's); the connection goes first.
  void setAutomation(Automation* automation);

  // 0 none, 1 the capture tool, 2 the schematic editor; set at once by the options dialog.
  int kind() const { return kind_; }
  void setKind(int kind) { kind_ = kind; }
  // The schematic editor's application object; 0 when not connected.
  int connection() const { return application_; }

  // After OK in the options dialog: with kind 2 a new connection to the schematic editor
  // (a running one, else a new one started with the [Viewlogic] paths), made visible and
  // shown the active editor's sheet; with any other kind the connection goes.
  void connect();
  // Lets go of the connection.
  void release();

  // One name by the current kind; the empty name clears the selection in the tool.
  void probeText(const String& name);
  // With kind 2: shows the schematic sheet of the layout's block.
  void probeLayout(Layout* layout);
  // With kind 2: zooms to the selection (0) or to the whole design (1).
  void probeZoom(int mode) override;
  void probeName(const String& name) override { probeText(name); }

private:
  void sendKeystrokes(const String& name);
  // Connecting or a call on the connection failed: the connection goes, probing stops and
  // the failure is reported.
  void failed(const String& context, const char* what);

  UnavailableAutomation noAutomation_;
  UnavailableKeystrokes noKeys_;
  Automation* automation_;
  KeystrokeTarget* keys_;
  int kind_ = kProbeNone;
  int application_ = 0;
};

}  // namespace tw::ui
