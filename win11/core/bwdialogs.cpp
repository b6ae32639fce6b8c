/*
 * Holds the logic behind the bitweave dialogs: option state, stored settings and the steps that
 * end in writing the file. In BitweaveOptionsController, load copies the settings into fields,
 * click changes one field, and updateControls derives the buttons from the fields; apply then
 * stores the options, settles an output name and starts the write. The advanced options travel
 * separately as a plain value struct. beginBitweaveCommand and endBitweaveCommand bracket a run
 * and share the selection-only and zero-data settings, with the caller carrying the old zero-data
 * value between them.
 */
#include "core/bwdialogs.h"

#include "config/confset.h"
#include "design/block.h"
#include "design/phlay.h"
#include "files/toplay.h"
#include "foundation/msgids.h"
#include "foundation/paths.h"
#include "foundation/util.h"
#include "session/edsess.h"

namespace tw::ui {

namespace {

// The radio buttons of each group with the value each stands for, in the dialog's order.
struct RadioValue {
  int id;
  int value;
};
// The values are the codes the settings use, not positions in the dialog: GCLK/2 is the first
// speed button but has code 3.
constexpr RadioValue kInputLevels[] = {{kBwTtl, 1}, {kBwCmos, 0}};
constexpr RadioValue kBusWidths[] = {{kBwBus8, 0}, {kBwBus16, 4}, {kBwBus32, 8}};
constexpr RadioValue kSerialSpeeds[] = {
    {kBwGclk2, 3}, {kBwGclk4, 2}, {kBwGclk8, 1}, {kBwGclk16, 0}};
constexpr RadioValue kFormats[] = {{kBwMcs, 0}, {kBwRbt, 1}, {kBwAdh, 2}};
constexpr RadioValue kEndStates[] = {{kBwRemain, 0}, {kBwWaitState, 1}, {kBwParallel, 2}};

// Returns null for an id outside the group, which lets click() try one group after another.
template <std::size_t N>
const RadioValue* findById(const RadioValue (&group)[N], int id) {
  for (const RadioValue& r : group)
    if (r.id == id) return &r;
  return nullptr;
}

// The button of a value; a value outside the group is a failed internal check.
template <std::size_t N>
int buttonOf(const RadioValue (&group)[N], int value) {
  for (const RadioValue& r : group)
    if (r.value == value) return r.id;
  TW_FATAL();
}

}  // namespace

// Sets every button of the group, so the previous choice is cleared too. Passing 0, which matches
// none of the ids, leaves the whole group unchecked.
void BitweaveOptionsController::check(int on, std::initializer_list<int> group) {
  for (int id : group) buttons_->setChecked(id, id == on);
}

void BitweaveOptionsController::load() {
  inputLevel_ = bitweaveUseTtl() ? 1 : 0;
  busWidth_ = busWidthCode();
  serialSpeed_ = configSerialSpeed();
  outputFormat_ = tw::outputFormat();
  // The two check boxes have no field behind them; the buttons themselves hold their state. They
  // must be set before updateControls, which reads the symbols box to decide whether the other is
  // enabled.
  buttons_->setChecked(kBwRal, ralEnabled());
  buttons_->setChecked(kBwSymbols, symEnabled());
  endState_ = tw::endState();
  updateControls();
}

void BitweaveOptionsController::updateControls() {
  check(inputLevel_ == 1 ? kBwTtl : kBwCmos, {kBwTtl, kBwCmos});
  check(buttonOf(kBusWidths, busWidth_), {kBwBus8, kBwBus16, kBwBus32});
  check(buttonOf(kFormats, outputFormat_), {kBwMcs, kBwRbt, kBwAdh});
  const bool rawBits = outputFormat_ == static_cast<int>(ConfigOutputFormat::RawBits);
  // Raw bits always run at GCLK/2; the field keeps the speed chosen for the other formats.
  const int speedButton = rawBits ? kBwGclk2 : buttonOf(kSerialSpeeds, serialSpeed_);
  for (const RadioValue& r : kSerialSpeeds) buttons_->setEnabled(r.id, !rawBits);
  check(speedButton, {kBwGclk2, kBwGclk4, kBwGclk8, kBwGclk16});
  // A selection-only run shows no end state and disables that group, but endState_ keeps its
  // value.
  const bool selection = selectionOnly();
  for (const RadioValue& r : kEndStates) buttons_->setEnabled(r.id, !selection);
  check(selection ? 0 : buttonOf(kEndStates, endState_), {kBwRemain, kBwWaitState, kBwParallel});
  buttons_->setEnabled(kBwRal, buttons_->isChecked(kBwSymbols));
}

// A radio id belongs to one group and changes one field. The symbols box changes none, yet passes
// through to updateControls because kBwRal depends on it. Any other id returns with nothing
// updated.
void BitweaveOptionsController::click(int id) {
  if (const RadioValue* r = findById(kInputLevels, id)) inputLevel_ = r->value;
  else if (const RadioValue* r = findById(kBusWidths, id)) busWidth_ = r->value;
  else if (const RadioValue* r = findById(kSerialSpeeds, id)) serialSpeed_ = r->value;
  else if (const RadioValue* r = findById(kFormats, id)) outputFormat_ = r->value;
  else if (const RadioValue* r = findById(kEndStates, id)) endState_ = r->value;
  else if (id != kBwSymbols) return;
  updateControls();
}

// Returns true only once writeBits has been called. The options are stored before the file name is
// asked for, so they stay stored even if the chooser is cancelled.
bool BitweaveOptionsController::apply(SaveFileChooser& files) {
  CommandSession* session = getEditSession();
  if (session == nullptr) return false;
  session->bitweaveSetUseTtl(inputLevel_ == 1);
  session->bitweaveSetBusWidth(busWidth_);
  const bool rawBits = outputFormat_ == static_cast<int>(ConfigOutputFormat::RawBits);
  // Code 3 is GCLK/2, the speed shown for raw bits. The field itself is not changed.
  session->bitweaveSetSerialSpeed(rawBits ? 3 : serialSpeed_);
  setOutputFormat(outputFormat_);
  // With symbols off, only that setting is written and the stored kBwRal setting is left as it
  // was.
  if (buttons_->isChecked(kBwSymbols)) {
    session->bitweaveSetSymEnabled(true);
    session->bitweaveSetRalEnabled(buttons_->isChecked(kBwRal));
  } else {
    session->bitweaveSetSymEnabled(false);
  }
  setEndState(endState_);

  String path;
  // A selection-only run that already has an output name keeps it. Otherwise a name is assigned
  // from the block file's path, which needs a layout.
  const bool keepName = selectionOnly() && session->queryBitweaveOutputName(path);
  if (!keepName && layout_ == nullptr) layout_ = session->findLayout(String());
  const String context = layout_ != nullptr ? layout_->describe() : String();
  // Clears the output name as well as reporting, so a failed attempt leaves no name behind. It
  // returns false so that a caller can return its result directly.
  auto fail = [&](int id, const String& argument) {
    clearBitweaveOutputName();
    reportMessage(Severity::Error, MessageModule::Bitweave, context, id, argument);
    return false;
  };
  if (!keepName) {
    if (layout_ == nullptr) return false;
    // A block file path that cannot be resolved (its directory gone) sets no name.
    const String blockFile = layout_->block()->blockFilePath();
    if (!session->assignBitweaveOutputName(blockFile) || !session->queryBitweaveOutputName(path))
      return fail(kMsgCannotOpenFile, blockFile);
  }
  String directory;
  if (!fullDirectoryName(path, directory)) return fail(kMsgCannotOpenFile, path);
  String previous;
  // The current directory belongs to the whole process, so it is saved before the change and must
  // be restored on each way out after it.
  if (!currentDirectory(previous)) return fail(kMsgErrorOpeningDirectory, String("."));
  if (!changeDirectory(directory)) return fail(kMsgErrorOpeningDirectory, directory);
  String file;
  if (!baseFileName(path, file)) {
    // The error is reported first and the directory restored after, which is why the result of
    // fail is not returned directly here.
    fail(kMsgCannotOpenFile, path);
    changeDirectory(previous);
    return false;
  }
  String extension, name;
  splitFileName(path, extension, name);
  SaveFileRequest request;
  request.title = "Save Bitweave File";
  // The extension comes from the output name: "abc" gives the filter "Bitweave File
  // (*.abc)|*.abc||||".
  request.filter = formatMessage("Bitweave File (*.%s)|*.%s||||", extension, extension);
  request.initialName = file.c_str();
  request.helpTopic = kBitweaveDialogId;
  const std::optional<std::string> chosen = files.chooseSaveFile(request);
  if (chosen) session->assignBitweaveOutputName(String(chosen->c_str()));
  // Restored before the cancel test, so both outcomes leave the process in its earlier directory.
  changeDirectory(previous);
  if (!chosen) return false;
  session->writeBits(layout_);
  return true;
}

// The settings say what is switched off while the dialog's boxes say what is on, so three flags
// are inverted here and inverted back in storeAdvancedBitweave. Padding can be edited only for the
// Adh format passed in, which may be a choice not yet stored.
AdvancedBitweaveValues loadAdvancedBitweave(int chosenFormat) {
  AdvancedBitweaveValues values;
  values.onDuringConfig = !gclkOffDuringConfig();
  values.onAfterConfig = !gclkOffAfterConfig();
  values.configureFromReset = !writeZeroData();
  values.padding = std::to_string(storedPaddingCycles());
  values.paddingEnabled = chosenFormat == static_cast<int>(ConfigOutputFormat::Adh);
  return values;
}

void storeAdvancedBitweave(const AdvancedBitweaveValues& values) {
  setGclkOffDuringConfig(!values.onDuringConfig);
  setGclkOffAfterConfig(!values.onAfterConfig);
  setWriteZeroData(!values.configureFromReset);
  setPaddingCycles(saturatingValue(values.padding, kMaxPaddingCycles));
}

// The conversion call receives only the path, so the target format is set through the shared
// format flags. All three are read before the first is changed and put back afterwards, leaving
// the user's own choice in place. The wait cursor is skipped without a session.
void convertAdhTo(const String& path, bool toMcs) {
  const bool mcs = mcsSelected();
  const bool rbt = rbtSelected();
  const bool adh = adhSelected();
  setMcsSelected(toMcs);
  setRbtSelected(!toMcs);
  setAdhSelected(false);
  CommandSession* session = getEditSession();
  if (session != nullptr) session->beginWaitCursor();
  convertAdhFile(path);
  if (session != nullptr) session->endWaitCursor();
  setMcsSelected(mcs);
  setRbtSelected(rbt);
  setAdhSelected(adh);
}

// May replace the caller's layout: answer 1 switches to the top layout, 2 abandons the command,
// and any other keeps the block's layout. zeroData is assigned only once the early returns are
// passed, and before chooseBitstreamScope is called.
bool beginBitweaveCommand(CommandSession& session, Layout*& layout, bool& zeroData) {
  if (!session.isInteractive()) return false;
  if (layout != nullptr) {
    Layout* top = session.findLayout(String());
    if (layout != top) {
      const int answer = askUser(kMsgBitstreamForBlockOnly, layout->describe());
      if (answer == 2) return false;
      if (answer == 1) layout = top;
    }
  }
  zeroData = writeZeroData();
  return session.chooseBitstreamScope(layout);
}

// Does nothing after a run that was not selection-only. Otherwise it restores the zero-data
// setting saved at the start and clears the selection-only mark, so the next run begins as a
// normal one.
void endBitweaveCommand(bool zeroData) {
  if (!selectionOnly()) return;
  setWriteZeroData(zeroData);
  setSelectionOnly(false);
}

}  // namespace tw::ui
