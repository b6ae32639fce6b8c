#pragma once
// The Bitweave command's dialogs without their windows: the options controller that keeps
// the Bitweave dialog's buttons consistent and applies them (settings, output file, the
// session's writebits), the Advanced Bitweave values, the ADH conversion with its format
// restored, and the design's Bitweave command around them.

#include <string>

#include "core/savefile.h"
#include "foundation/tstring.h"

namespace tw {
class CommandSession;
class Layout;
}

namespace tw::ui {

// Control ids of the Bitweave dialog (template 159).
enum BitweaveControl : int {
  kBwTtl = 278,
  kBwCmos = 279,
  kBwBus8 = 248,
  kBwBus16 = 249,
  kBwBus32 = 250,
  kBwGclk2 = 251,
  kBwGclk4 = 252,
  kBwGclk8 = 253,
  kBwGclk16 = 254,
  kBwRbt = 1010,
  kBwMcs = 1009,
  kBwAdh = 1007,
  kBwAdvanced = 332,
  kBwSymbols = 1008,
  kBwRal = 338,
  kBwWaitState = 1004,
  kBwParallel = 1005,
  kBwRemain = 1006,
};
constexpr int kBitweaveDialogId = 159;
constexpr int kBitweaveAdvancedDialogId = 207;
constexpr int kConvertAdhDialogId = 208;

// What the controller asks of the Bitweave dialog's buttons.
class BitweaveButtons {
public:
  virtual ~BitweaveButtons() = default;
  virtual void setChecked(int id, bool checked) = 0;
  virtual bool isChecked(int id) const = 0;
  virtual void setEnabled(int id, bool enabled) = 0;
};

class BitweaveOptionsController {
public:
  // A null layout means the current layout, resolved when the options are applied.
  explicit BitweaveOptionsController(Layout* layout) : layout_(layout) {}

  void attach(BitweaveButtons* buttons) { buttons_ = buttons; }
  // The working copy from the configuration settings, the two check boxes, then the buttons.
  void load();
  // Every radio button from the fields; the serial speed group follows the format and the
  // end-state group the selection-only setting; RAL is enabled only beside the symbol table.
  void updateControls();
  // A click on a control: a radio button stores its value; every click updates the buttons.
  void click(int id);
  // OK: the settings, then the output file chosen through `files` (failures reported, the
  // explicit name forgotten), then the session's writebits. True when writebits ran.
  bool apply(SaveFileChooser& files);

  int inputLevel() const { return inputLevel_; }
  int busWidth() const { return busWidth_; }
  int serialSpeed() const { return serialSpeed_; }
  int outputFormat() const { return outputFormat_; }
  int endState() const { return endState_; }
  Layout* layout() const { return layout_; }

private:
  void check(int on, std::initializer_list<int> group);

  BitweaveButtons* buttons_ = nullptr;
  int inputLevel_ = 1;
  int busWidth_ = 0;
  int serialSpeed_ = 0;
  int outputFormat_ = 2;
  int endState_ = 0;
  Layout* layout_;
};

// The Advanced Bitweave dialog's values (check boxes 330, 331, 332, edit 333).
struct AdvancedBitweaveValues {
  bool onDuringConfig = false;
  bool onAfterConfig = true;
  bool configureFromReset = true;
  std::string padding;
  bool paddingEnabled = true;
};
// From the settings; the padding edit is enabled only when the chosen format is ADH.
AdvancedBitweaveValues loadAdvancedBitweave(int chosenFormat);
// Into the settings at once; the padding count is read saturating at 100.
void storeAdvancedBitweave(const AdvancedBitweaveValues& values);
constexpr int kMaxPaddingCycles = 100;

// Converts an ADH file to MCS (else raw bits) under the wait cursor; the three format flags
// are put back as they were, so the Bitweave format never changes.
void convertAdhTo(const String& path, bool toMcs);

// The design's Bitweave command before the dialog: nothing while a script runs; a current
// layout that is not the top one asks whether to generate for it alone (No: the top layout,
// Cancel: nothing); then the selection scope. False when the command ends; else `layout` is
// the one to generate (null: the current one) and `zeroData` the setting to put back.
bool beginBitweaveCommand(CommandSession& session, Layout*& layout, bool& zeroData);
// After the dialog: a selection-only run gives the zero-data setting back and ends.
void endBitweaveCommand(bool zeroData);

}  // namespace tw::ui
