/*
 * Moves settings between the program and the forms of the place, route, rip-up, view and colour
 * dialogs. Each load() fills a form or working copy from the session, the routing options, the
 * layout's constraints or the live tables; the dialog edits that copy, and apply(), store() or
 * commit() writes it back. The apply() methods return 0, or the control id of a number field that
 * could not be read, so the dialog can stay open on it. Constraints made outside the editor are
 * passed over, so only the editor's own are replaced.
 */
#include "core/dialogs.h"

#include <cctype>
#include <charconv>
#include <cstdio>

#include "design/block.h"
#include "design/constrnt.h"
#include "design/contype.h"
#include "design/instance.h"
#include "design/phlay.h"
#include "draw/drawmgr.h"
#include "foundation/box.h"
#include "foundation/transfrm.h"
#include "foundation/util.h"
#include "router/routeopt.h"
#include "session/edsess.h"

namespace tw::ui {

namespace {

std::string decimal(int value) {
  // Sixteen characters are enough for a 32-bit int: "-2147483648" takes eleven and the terminator
  // one.
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return text;
}

}  // namespace

// A text that is not a whole number is refused (the dialog then says "Please enter an
// integer."), never read as its leading digits or as 0: "12x" or "abc" would place or box
// with a value the user did not type.
bool parseFieldInteger(const std::string& text, int& value) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  // std::from_chars does not accept a leading plus sign, so it is stepped over here: " +12 " is
  // read as 12.
  if (begin < end && text[begin] == '+') ++begin;
  // Empty text, blanks alone and a single "+" end here.
  if (begin == end) return false;
  int parsed = 0;
  const auto [stop, error] = std::from_chars(text.data() + begin, text.data() + end, parsed);
  // The whole text must be used up: for "12x" the parse stops at the "x", short of the end, and is
  // refused. A number too large for an int is refused through the error code.
  if (error != std::errc() || stop != text.data() + end) return false;
  // Written only on success, so a caller's earlier value survives a refused text; the rip-up
  // options depend on this.
  value = parsed;
  return true;
}

Constraint* findEditorConstraint(const ConstrainedThing& owner, int kind, const Layout* layout) {
  // Passing the last hit back in continues the search after it, so constraints from elsewhere are
  // stepped over until an editor one or null turns up.
  Constraint* c = owner.findOwnConstraint(kind, nullptr, layout);
  while (c != nullptr && !c->isFromWorkbench()) c = owner.findOwnConstraint(kind, c, layout);
  return c;
}

// ---- Place Options ----------------------------------------------------------------------------

namespace {

// The transform the "Allow Transforms" box stands for: any, chosen by the placer.
bool isAnyTransform(const Constraint* tform) {
  const int* value = tform != nullptr ? tform->transform() : nullptr;
  // A constraint without a transform value doesn't count, and neither does one that names a
  // definite transform.
  return value != nullptr && !Transform(*value).isDefined();
}

// The instance's editor-made TFORM that leaves the transform to the placer; null when none.
Constraint* editorAnyTransform(const Instance& instance) {
  // Goes through all the instance's TFORMs, since an earlier one may come from elsewhere or name a
  // definite transform.
  for (Constraint* c = instance.findOwnConstraint(ConstraintType::TFORM, nullptr, nullptr);
       c != nullptr; c = instance.findOwnConstraint(ConstraintType::TFORM, c, nullptr)) {
    if (c->isFromWorkbench() && isAnyTransform(c)) return c;
  }
  return nullptr;
}

}  // namespace

PlaceOptionsController::PlaceOptionsController(CommandSession& session, Layout& layout)
    : session_(session), layout_(layout) {}

void PlaceOptionsController::load() {
  // Starting from a fresh form also empties boxChoices; without that, a second load() would append
  // the choices again and shift the indexes.
  form_ = PlaceOptionsForm();
  form_.simplified = session_.simplePlace(&layout_);
  form_.routeAfterPlace = session_.routeAfterPlace();

  // Auto means that the block has no overlap constraint from the editor. One that exists must read
  // "YES" or "NO"; any other text is fatal.
  form_.overlap = Overlap::Auto;
  if (const Constraint* c =
          findEditorConstraint(*layout_.block(), ConstraintType::OVERLAP, nullptr)) {
    const String* text = c->text();
    if (text != nullptr && *text == "YES") form_.overlap = Overlap::Yes;
    else if (text != nullptr && *text == "NO") form_.overlap = Overlap::No;
    else TW_FATAL();
  }

  // The aspects go in first because an index below autoIndex_ is used directly as the aspect's
  // value, both further down and in applyBoundingBox(). New choices therefore belong after them.
  for (AspectType a(AspectType::TALL); a.lessThan(AspectType::kCount); a.postIncrement())
    form_.boxChoices.emplace_back(a.name());
  autoIndex_ = static_cast<int>(form_.boxChoices.size());
  form_.boxChoices.emplace_back("Auto");
  xyIndex_ = static_cast<int>(form_.boxChoices.size());
  form_.boxChoices.emplace_back("X Y");
  form_.boxChoice = autoIndex_;

  if (const Constraint* c = findEditorConstraint(layout_, ConstraintType::BBOX, &layout_)) {
    // A box constraint holds either a pair of sizes, shown as "X Y" with both fields filled, or an
    // aspect, shown as its list entry. Without an editor constraint the choice stays "Auto".
    if (const Point* pair = c->pair()) {
      form_.sizeX = decimal(pair->x);
      form_.sizeY = decimal(pair->y);
      form_.boxChoice = xyIndex_;
    } else if (const int* aspect = c->bboxAspect()) {
      form_.boxChoice = *aspect;
    }
  }
  // Kept so that applyBoundingBox() can tell a new choice from an untouched one.
  initialBoxChoice_ = form_.boxChoice;
  updateBoxFields();

  TypedListIterator<InstanceRef> refs = layout_.instanceIterator();
  // One instance with such a constraint is enough to tick the box for the whole layout. References
  // without an instance are skipped.
  for (InstanceRef* ref = refs.first(); ref != nullptr; ref = refs.next()) {
    if (ref->instance() != nullptr && editorAnyTransform(*ref->instance()) != nullptr)
      form_.allowTransforms = true;
  }
}

void PlaceOptionsController::updateBoxFields() {
  // A negative index would mean that no box choice is selected, which the form does not allow.
  if (form_.boxChoice < 0) TW_FATAL();
  form_.sizeEnabled = form_.boxChoice == xyIndex_;
}

int PlaceOptionsController::apply() {
  // Sizes are checked before anything changes: a refused OK leaves the dialog open on the
  // same state.
  int x = 0;
  // The sizes stay 0 unless "X Y" is chosen, and applyBoundingBox() reads them only in that case.
  int y = 0;
  if (form_.boxChoice == xyIndex_) {
    if (!parseFieldInteger(form_.sizeX, x)) return kIdSizeX;
    if (!parseFieldInteger(form_.sizeY, y)) return kIdSizeY;
  }
  session_.setRouteAfterPlace(form_.routeAfterPlace);
  session_.setSimplePlace(&layout_, form_.simplified);

  Block* block = layout_.block();
  // The old constraint goes even if the choice is the same, and Yes or No then adds it anew. Auto
  // adds nothing, which is how the next load() recognises it.
  if (Constraint* c = findEditorConstraint(*block, ConstraintType::OVERLAP, nullptr))
    session_.removeConstraint(&layout_, c);
  if (form_.overlap == Overlap::No)
    session_.addStringConstraint(block, ConstraintType::OVERLAP, 0);
  else if (form_.overlap == Overlap::Yes)
    session_.addStringConstraint(block, ConstraintType::OVERLAP, 2);

  applyBoundingBox(x, y);
  applyTransforms();
  return 0;
}

void PlaceOptionsController::applyBoundingBox(int x, int y) {
  Constraint* old = findEditorConstraint(layout_, ConstraintType::BBOX, &layout_);
  // A changed choice always counts. For example, going from "Auto" to "X Y" needs no look at the
  // sizes.
  bool changed = form_.boxChoice != initialBoxChoice_;
  // Sizes edited under an unchanged "X Y" replace the pair box too.
  if (!changed && form_.boxChoice == xyIndex_) {
    const Point* pair = old != nullptr ? old->pair() : nullptr;
    // With a stored pair of 10 and 20, fields reading 10 and 30 count as a change, while 10 and 20
    // leave the constraint alone.
    changed = pair == nullptr || pair->x != x || pair->y != y;
  }
  // Leaving here keeps an untouched constraint in place instead of removing it and adding an equal
  // one.
  if (!changed) return;
  // Removed before the new one is added, so the two never stand side by side. For "Auto" this
  // removal is all that happens.
  if (old != nullptr) session_.removeConstraint(&layout_, old);
  if (form_.boxChoice == xyIndex_)
    session_.addPairConstraint(&layout_, ConstraintType::BBOX, Point(x, y));
  else if (form_.boxChoice != autoIndex_)
    session_.addAspectConstraint(&layout_, ConstraintType::BBOX, AspectType(form_.boxChoice));
}

void PlaceOptionsController::applyTransforms() {
  TypedListIterator<InstanceRef> refs = layout_.instanceIterator();
  for (InstanceRef* ref = refs.first(); ref != nullptr; ref = refs.next()) {
    Instance* instance = ref->instance();
    if (instance == nullptr) continue;
    // Only the box's own kind of TFORM is replaced: an editor TFORM naming a transform
    // stays, and the instance then takes no second one.
    if (Constraint* c = editorAnyTransform(*instance))
      session_.removeConstraintAlt(&layout_, c);
    // With the box off, the removal above is the whole job.
    if (!form_.allowTransforms) continue;
    if (findEditorConstraint(*instance, ConstraintType::TFORM, nullptr) != nullptr) continue;
    // UNDEFINED is what isAnyTransform() looks for, so the next load() finds the box ticked.
    session_.addIntConstraint(instance, ConstraintType::TFORM, Transform::UNDEFINED);
  }
}

// ---- Route Options and Advanced Routing Options -----------------------------------------------

namespace {

// The route box as the dialog shows it: four zeros while it is off.
Box shownRouteBox(const RouteOptions& options) {
  // A box that is off may still have coordinates of its own; showing zeros keeps these out of the
  // form and out of the comparison in apply().
  return options.routeBoxDisabled() ? Box(0, 0, 0, 0) : options.routeBox();
}

}  // namespace

RouteOptionsController::RouteOptionsController(CommandSession& session, RouteOptions& options)
    : session_(session), options_(options) {}

void RouteOptionsController::load() {
  form_.routeAfterPlace = session_.routeAfterPlace();
  // The options are loaded first because everything read below comes from them.
  options_.load();
  for (int l = Level::LEVEL0; l < Level::LEVEL_END; ++l) {
    form_.levelsX[l] = options_.allowsX(Level(l));
    form_.levelsY[l] = options_.allowsY(Level(l));
  }
  form_.magic = options_.allowsMagic();
  form_.clock = options_.allowsClock();
  const Box box = shownRouteBox(options_);
  form_.minX = decimal(box.x1);
  form_.minY = decimal(box.y1);
  form_.maxX = decimal(box.x2);
  form_.maxY = decimal(box.y2);
}

void RouteOptionsController::defaults() {
  // Works on the options themselves and not just on the form, so the reset doesn't wait for
  // apply(). The user mark is cleared before load() reads the options again, and the form is then
  // filled from the result, including the route-after-place tick from the session.
  options_.clearUserSet();
  clampRouteBox(&options_, Point(0, 0), Point(0, 0));
  load();
}

int RouteOptionsController::apply() {
  // All four numbers are read before anything is stored, so a refused field leaves session and
  // options as they were. If several are bad, the first in the order max X, max Y, min X, min Y is
  // reported.
  int maxX = 0, maxY = 0, minX = 0, minY = 0;
  if (!parseFieldInteger(form_.maxX, maxX)) return kIdMaxX;
  if (!parseFieldInteger(form_.maxY, maxY)) return kIdMaxY;
  if (!parseFieldInteger(form_.minX, minX)) return kIdMinX;
  if (!parseFieldInteger(form_.minY, minY)) return kIdMinY;

  session_.setRouteAfterPlace(form_.routeAfterPlace);
  // Collects whether any routing option differs from the form. The route-after-place setting
  // belongs to the session and does not count.
  bool changed = false;
  for (int l = Level::LEVEL0; l < Level::LEVEL_END; ++l) {
    if (form_.levelsX[l] != options_.allowsX(Level(l))) {
      options_.setAllowsX(Level(l), form_.levelsX[l]);
      changed = true;
    }
  }
  for (int l = Level::LEVEL0; l < Level::LEVEL_END; ++l) {
    if (form_.levelsY[l] != options_.allowsY(Level(l))) {
      options_.setAllowsY(Level(l), form_.levelsY[l]);
      changed = true;
    }
  }
  if (form_.magic != options_.allowsMagic()) {
    options_.setAllowsMagic(form_.magic);
    changed = true;
  }
  if (form_.clock != options_.allowsClock()) {
    options_.setAllowsClock(form_.clock);
    changed = true;
  }
  // Compared with the box as shown, not as stored: if the box is off and the four zeros are
  // untouched, nothing is clamped and no change is recorded.
  const Box box = shownRouteBox(options_);
  if (maxX != box.x2 || maxY != box.y2 || minX != box.x1 || minY != box.y1) {
    clampRouteBox(&options_, Point(minX, minY), Point(maxX, maxY));
    changed = true;
  }
  // Pressing OK on an unchanged form must not mark the options as set by the user.
  if (changed) options_.markUserSet();
  session_.refreshViews();
  return 0;
}

RipUpOptionsController::RipUpOptionsController(RouteOptions& options) : options_(options) {}

void RipUpOptionsController::load() {
  form_.prerouteColinears = options_.prerouteColinears();
  form_.prerouteColinearPorts = options_.prerouteColinearPorts();
  form_.singleRouteBox = options_.useSingleRouteBox();
  // These members hold the last good numbers, which apply() falls back on when a field can't be
  // read.
  count_ = options_.maxRipCount();
  percent_ = options_.ripUpPercent();
  form_.count = decimal(count_);
  form_.percent = decimal(percent_);
}

int RipUpOptionsController::apply() {
  // Nothing is checked beforehand here: the check boxes are stored even if a number is refused
  // afterwards.
  options_.setPrerouteColinears(form_.prerouteColinears);
  options_.setPrerouteColinearPorts(form_.prerouteColinearPorts);
  options_.setUseSingleRouteBox(form_.singleRouteBox);
  int refused = 0;
  // With 5 loaded and "abc" typed, count_ stays 5, so 5 is stored again and the field's id is
  // returned at the end. The percentage is still read and stored.
  if (!parseFieldInteger(form_.count, count_)) refused = kIdRipUpCount;
  options_.setMaxRipCount(count_);
  // The parse must stand first in this condition. With the operands swapped, a refused count would
  // skip reading the percentage. If both are refused, the count's id is the one returned.
  if (!parseFieldInteger(form_.percent, percent_) && refused == 0) refused = kIdRipUpPercent;
  options_.setRipUpPercent(percent_);
  // Set on each call, without comparing old and new values as the route options do.
  options_.markUserSet();
  return refused;
}

// ---- View Options -----------------------------------------------------------------------------

const std::array<ViewOptionRow, kViewOptionRows>& viewOptionRows() {
  static const char* const units = "Function Units and IOBs";
  static const char* const instances = "Instances";
  static const char* const nets = "Nets and Routing";
  // Each row gives a control id, its caption, its group, the view flag and the default. A row's
  // position is also its index in boxes_, which load(), defaults() and store() share. The table is
  // static, so references to it stay valid.
  static const std::array<ViewOptionRow, kViewOptionRows> rows = {{
      {116, "&Function Units and IOBs", units, kViewUnits, true},
      {117, "Primiti&ve Names (and, xor, ..)", units, kViewPrimitiveNames, false},
      {110, "Unique Name&s (u1, $I23, ..)", units, kViewUniqueNames, false},
      {118, "&Unused", units, kViewUnused, true},
      {107, "&Definition Names (ACC16, ..)", instances, kViewDefinitionNames, false},
      {104, "&Instance Names ($I43, ..)", instances, kViewInstanceNames, true},
      {103, "&Net Names", nets, kViewNetNames, false},
      {105, "Unrout&ed Connections", nets, kViewUnrouted, true},
      {109, "&Routing", nets, kViewRouting, true},
      {112, "Fligh&t Lines", nets, kViewFlightLines, false},
      {111, "&All Routing Resources", nets, kViewAllResources, false},
      {113, "Route Bounding Bo&x", nets, kViewRouteBox, false},
      {115, "Cl&ock Routing", nets, kViewClockRouting, true},
      {119, "&Clear Routing", nets, kViewClearRouting, true},
      {114, "&Pads with no Pins", nets, kViewPadsWithoutPins, false},
      {120, "Pin Na&mes", nets, kViewPinNames, true},
  }};
  return rows;
}

void ViewOptionsController::load() {
  for (int r = 0; r < kViewOptionRows; ++r)
    boxes_[r] = editor_.option(viewOptionRows()[r].flag);
}

void ViewOptionsController::defaults() {
  // Changes only the boxes; the editor's flags keep their values until store().
  for (int r = 0; r < kViewOptionRows; ++r) boxes_[r] = viewOptionRows()[r].byDefault;
}

void ViewOptionsController::store() {
  // A reference to the editor's own flags, so the loop changes them in place. They are saved and
  // the view invalidated only after all rows are written, so both work with the complete set.
  ViewOptions& flags = editor_.viewOptions();
  for (int r = 0; r < kViewOptionRows; ++r) flags[viewOptionRows()[r].flag] = boxes_[r] ? 1 : 0;
  saveViewOptions(flags);
  editor_.invalidateView();
}

// ---- Set Colors -------------------------------------------------------------------------------

const std::array<SetColorsRow, kSetColorsRows>& setColorsRows() {
  // Each row ties a colour role to its label, two control ids and a title. swatchRow() returns the
  // first row with a matching swatch id, so a swatch id must not occur twice.
  static const std::array<SetColorsRow, kSetColorsRows> rows = {{
      {kColorFunctionUnit, "Function Units", 196, 165, "Function Unit Color"},
      {kColorIob, "IOBs and Pads", 197, 166, "IOB Color"},
      {kColorInstanceBounds, "Instance Bounds", 198, 167, "Instance Bounds Color"},
      {kColorResources, "Routing Resources", 199, 168, "Routing Resources Color"},
      {levelColor(0), "Local Wires", 200, 169, "Length 1 Wire Color"},
      {levelColor(1), "Length 4 Wires", 201, 170, "Length 4 Wire Color"},
      {levelColor(2), "Length 16 Wires", 202, 172, "Length 16 Wire Color"},
      {levelColor(3), "Chip Length Wires", 203, 173, "Chip Length Wire Color"},
      {kColorMagicWire, "Magic Wires", 156, 174, "Magic Wire Color"},
      {kColorClockLine, "Clock Lines", 157, 175, "Clock Line Color"},
      {kColorClearLine, "Clear Lines", 158, 176, "Clear Line Color"},
      {kColorUnroutedNet, "Unrouted Nets", 207, 188, "Unrouted Net Color"},
      {kColorFlightLine, "Flight Lines", 208, 192, "Flight Line Color"},
      {kColorReserve, "RESERVEs", 211, 195, "RESERVE Constraint Color"},
      {kColorSelected, "Selected Items", 209, 193, "Selected Item Color"},
      {kColorBackground, "Background", 210, 194, "Background Color"},
  }};
  return rows;
}

const SetColorsRow& swatchRow(int swatchId) {
  for (const SetColorsRow& row : setColorsRows())
    if (row.swatchId == swatchId) return row;
  // An id outside the table has no row to return, so callers must pass one of the listed swatches.
  TW_FATAL();
}

Colour colourOf(std::uint32_t colorRef) {
  // Red sits in the lowest byte, as in a Windows COLORREF: 0x00804020 gives red 32, green 64 and
  // blue 128. The top byte is dropped.
  return Colour{static_cast<unsigned char>(colorRef & 0xff),
                static_cast<unsigned char>((colorRef >> 8) & 0xff),
                static_cast<unsigned char>((colorRef >> 16) & 0xff)};
}

std::uint32_t colorRefOf(Colour colour) {
  // The reverse of colourOf(), with the top byte left at zero. The casts keep the shifts in
  // unsigned 32-bit arithmetic.
  return colour.red | (static_cast<std::uint32_t>(colour.green) << 8) |
         (static_cast<std::uint32_t>(colour.blue) << 16);
}

SwatchPicture swatchPicture(const ColorTable& colors, int swatchId, int bottom) {
  const SetColorsRow& row = swatchRow(swatchId);
  // Both colours come from the table passed in, so a working copy can be previewed before it is
  // committed. For the Background row the two are the same. Half of an odd bottom rounds down: 21
  // gives 10.
  return SwatchPicture{colors[kColorBackground], colors[row.role], bottom / 2};
}

// Taken from the live table, which picks and defaults then leave alone until commit().
void ColorWorkingCopy::load() { colors_ = colorTable(); }

void ColorWorkingCopy::defaults() { colors_ = defaultColorTable(); }

bool ColorWorkingCopy::pick(int role, const std::string& title, ColourPicker& picker) {
  // The picker opens on the colour in the working copy, so a second pick starts from the first
  // one's result.
  const std::optional<Colour> chosen = picker.chooseColour(colourOf(colors_[role]), title);
  // A cancelled picker leaves the copy as it was, and false tells the caller so.
  if (!chosen) return false;
  colors_[role] = colorRefOf(*chosen);
  return true;
}

void ColorWorkingCopy::commit(CommandSession& session) {
  // The live table is replaced first because saveUserColors() is given no colours of its own; the
  // views are refreshed last so that they draw with the new ones.
  colorTable() = colors_;
  saveUserColors();
  session.refreshViews();
}

}  // namespace tw::ui
