#pragma once
// The layout editor's option dialogs without their windows: each controller fills a form (the
// values of its dialog's controls) from the model and turns it back into the model on OK.
// The toolkit's dialogs in win11/dialogs copy the forms to and from their controls.
//
// Place Options: the layout's editor-made BBOX, the block's editor-made OVERLAP and the
// instances' editor-made TFORM constraints, route after place and simplified placement.
// Route Options and Advanced Routing Options: a layout's RouteOptions. View Options: an
// editor's view-option flags. Set Colors: a working copy of the colour table.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/services.h"
#include "draw/colors.h"

namespace tw {
class CommandSession;
class Constraint;
class ConstrainedThing;
class DrawManager;
class Layout;
class RouteOptions;
}  // namespace tw

namespace tw::ui {

// Whether the text is a whole decimal number of int's range (blanks around it allowed), as
// an integer field takes it.
bool parseFieldInteger(const std::string& text, int& value);

// The first constraint of the kind that the owner holds for the layout and that was made in
// the editor; null when none. (Netlist constraints of the kind come first in the owner's run.)
Constraint* findEditorConstraint(const ConstrainedThing& owner, int kind, const Layout* layout);

// ---- Place Options ----------------------------------------------------------------------------

// Control ids of the Place Options dialog.
enum PlaceOptionsId : int {
  kIdBoxChoice = 312,
  kIdSizeXLabel = 344,
  kIdSizeX = 348,
  kIdSizeYLabel = 345,
  kIdSizeY = 349,
  kIdAllowTransforms = 249,
  kIdPlaceRouteAfterPlace = 159,
  kIdOverlapNo = 347,
  kIdOverlapAuto = 213,
  kIdOverlapYes = 214,
  kIdSimplified = 304,
};

enum class Overlap { No, Auto, Yes };

struct PlaceOptionsForm {
  std::vector<std::string> boxChoices;   // the list's entries
  int boxChoice = -1;                    // the list's selection; -1 none
  std::string sizeX, sizeY;
  bool sizeEnabled = false;              // both edits and their labels
  bool allowTransforms = false;
  bool routeAfterPlace = false;
  Overlap overlap = Overlap::Auto;       // the three radio buttons, one checked
  bool simplified = false;
};

class PlaceOptionsController {
public:
  PlaceOptionsController(CommandSession& session, Layout& layout);

  PlaceOptionsForm& form() { return form_; }
  Layout& layout() const { return layout_; }
  int autoIndex() const { return autoIndex_; }
  int xyIndex() const { return xyIndex_; }
  int initialBoxChoice() const { return initialBoxChoice_; }

  void load();
  void setOverlapAuto() { form_.overlap = Overlap::Auto; }
  void setOverlapNo() { form_.overlap = Overlap::No; }
  void setOverlapYes() { form_.overlap = Overlap::Yes; }
  // The size fields are editable only with "X Y" chosen; no choice at all is a fatal report.
  void updateBoxFields();
  // 0 when the form was applied; else the id of the size edit whose text is not an integer,
  // and nothing was changed.
  int apply();

private:
  void applyBoundingBox(int x, int y);
  void applyTransforms();

  CommandSession& session_;
  Layout& layout_;
  PlaceOptionsForm form_;
  int initialBoxChoice_ = -1;
  int autoIndex_ = -1;
  int xyIndex_ = -1;
};

// ---- Route Options and Advanced Routing Options -----------------------------------------------

enum RouteOptionsId : int {
  kIdRouteAfterPlace = 150,
  kIdMagic = 156,
  kIdClock = 157,
  kIdMaxX = 132,
  kIdMaxY = 133,
  kIdMinX = 135,
  kIdMinY = 163,
  kIdRouteDefaults = 337,
  kIdAdvanced = 251,
  kIdPrerouteColinears = 252,
  kIdPrerouteColinearPorts = 253,
  kIdSingleRouteBox = 254,
  kIdRipUpCount = 255,
  kIdRipUpPercent = 256,
};
// The level boxes of each axis, Local to Chip Length.
constexpr std::array<int, 4> kIdLevelsX = {151, 152, 154, 155};
constexpr std::array<int, 4> kIdLevelsY = {159, 160, 161, 162};

struct RouteOptionsForm {
  bool routeAfterPlace = false;
  std::array<bool, 4> levelsX{};
  std::array<bool, 4> levelsY{};
  bool magic = false;
  bool clock = false;
  std::string maxX, maxY, minX, minY;
};

class RouteOptionsController {
public:
  RouteOptionsController(CommandSession& session, RouteOptions& options);

  RouteOptionsForm& form() { return form_; }
  RouteOptions& options() const { return options_; }

  // Reloads the options (the user's choices stay) and shows them; a route box that is off
  // shows as four zeros.
  void load();
  // Acts at once, whatever the dialog's end: the options recomputed and shown.
  void defaults();
  // 0 when applied; else the id of the route-box edit whose text is not an integer, and
  // nothing was changed. Only a changed option or box marks the options as the user's.
  int apply();

private:
  CommandSession& session_;
  RouteOptions& options_;
  RouteOptionsForm form_;
};

struct RipUpOptionsForm {
  bool prerouteColinears = false;
  bool prerouteColinearPorts = false;
  bool singleRouteBox = false;
  std::string count, percent;
};

class RipUpOptionsController {
public:
  explicit RipUpOptionsController(RouteOptions& options);

  RipUpOptionsForm& form() { return form_; }
  void load();
  // Stores everything that can be stored: a field that is not an integer keeps its last
  // good value (which is stored). 0 when both fields were integers; else the id of the
  // first that was not.
  int apply();

private:
  RouteOptions& options_;
  RipUpOptionsForm form_;
  int count_ = 0;
  int percent_ = 0;
};

// ---- View Options -----------------------------------------------------------------------------

struct ViewOptionRow {
  int id;
  const char* text;
  const char* group;
  int flag;
  bool byDefault;   // the state the "Default" button gives
};
constexpr int kViewOptionRows = 16;   // flag 2 has no box
// In the dialog's order.
const std::array<ViewOptionRow, kViewOptionRows>& viewOptionRows();
constexpr int kIdViewDefault = 3;

class ViewOptionsController {
public:
  explicit ViewOptionsController(DrawManager& editor) : editor_(editor) {}

  // By row of viewOptionRows.
  std::array<bool, kViewOptionRows>& boxes() { return boxes_; }
  void load();
  // The boxes only; nothing is stored.
  void defaults();
  // Into the editor's flags (flag 2 kept), the settings and a redraw of the editor.
  void store();

private:
  DrawManager& editor_;
  std::array<bool, kViewOptionRows> boxes_{};
};

// ---- Set Colors -------------------------------------------------------------------------------

struct SetColorsRow {
  int role;
  const char* label;
  int swatchId;
  int pickId;          // its ">>" button
  const char* title;   // of the colour chooser
};
constexpr int kSetColorsRows = 16;   // role 15 has no row
const std::array<SetColorsRow, kSetColorsRows>& setColorsRows();
// The row of a swatch; an id of no swatch is a fatal report.
const SetColorsRow& swatchRow(int swatchId);
constexpr int kIdColorsDefault = 3;

// The colours as the chooser and the toolkit take them (0x00BBGGRR).
Colour colourOf(std::uint32_t colorRef);
std::uint32_t colorRefOf(Colour colour);

// What a swatch shows: its whole rectangle in the working background colour, crossed at
// half its bottom coordinate by a one-pixel line in its role's working colour.
struct SwatchPicture {
  std::uint32_t fill;
  std::uint32_t line;
  int lineY;
};
SwatchPicture swatchPicture(const ColorTable& colors, int swatchId, int bottom);

// The Set Colors dialog's working copy of the colour table: picks and "Default" change only
// the copy; commit makes it the program's table.
class ColorWorkingCopy {
public:
  const ColorTable& colors() const { return colors_; }
  // From the program's table.
  void load();
  void defaults();
  // The chooser starts on the role's working colour; true when a colour was chosen.
  bool pick(int role, const std::string& title, ColourPicker& picker);
  // The copy becomes the colour table and is saved; the editors are redrawn.
  void commit(CommandSession& session);

private:
  ColorTable colors_{};
};

}  // namespace tw::ui
