/*
 * Builds the option windows for placing, routing, viewing and colours, and moves values between
 * their controls and a controller or working copy that holds the actual state. A dialog is filled
 * from its controller once its controls exist, and OK copies the controls back before anything is
 * applied. Controls are found again by id, so the ids used when creating them must match those in
 * the bindings and row tables. The run functions create the state object before the dialog, which
 * keeps a reference to it, so it is destroyed after the dialog.
 */
#include "dialogs.h"

#include <wx/dcclient.h>
#include <wx/statbox.h>

#include "draw/drawmgr.h"
#include "foundation/msgids.h"
#include "router/routeopt.h"
#include "session/edsess.h"
#include "toolapp.h"
#include "wxserv.h"

using namespace tw::ui;

namespace {

wxColour toolkitColour(std::uint32_t colorRef) {
  const Colour c = colourOf(colorRef);
  return wxColour(c.red, c.green, c.blue);
}

// A group box whose controls are made as its children.
wxStaticBoxSizer* group(wxWindow* parent, const wxString& title, int orientation) {
  return new wxStaticBoxSizer(orientation, parent, title);
}

}  // namespace

// ---- FieldCheckingDialog ----------------------------------------------------------------------

FieldCheckingDialog::FieldCheckingDialog(wxWindow* parent, const wxString& title)
    : wxDialog(parent, wxID_ANY, title) {
  // This handler replaces the toolkit's own OK handling, which would close the dialog even when a
  // field is refused. Cancel has no handler here: the toolkit closes the dialog and the controls
  // are never read back.
  Bind(wxEVT_BUTTON, &FieldCheckingDialog::onOk, this, wxID_OK);
  Bind(wxEVT_BUTTON, [](wxCommandEvent&) { showHelpTopic(wxGetApp().help(), 0); }, wxID_HELP);
}

// The buttons belong to the dialog at once, but the returned sizer belongs to nobody until the
// caller adds it to another. Route Options appends two more buttons to it first.
wxSizer* FieldCheckingDialog::makeButtons(const wxString& helpText, int orientation) {
  auto* buttons = new wxBoxSizer(orientation);
  auto* ok = new wxButton(this, wxID_OK, "OK");
  ok->SetDefault();
  buttons->Add(ok, 0, wxALL | wxEXPAND, 4);
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL | wxEXPAND, 4);
  buttons->Add(new wxButton(this, wxID_HELP, helpText), 0, wxALL | wxEXPAND, 4);
  return buttons;
}

wxCheckBox* FieldCheckingDialog::checkBox(wxWindow* parent, int id, const wxString& text) {
  return new wxCheckBox(parent, id, text);
}

wxTextCtrl* FieldCheckingDialog::numberEdit(wxWindow* parent, int id, int width) {
  // The width is given in dialog units, which follow the font, and turned into pixels; the height
  // of -1 leaves the toolkit's default.
  return new wxTextCtrl(parent, id, "", wxDefaultPosition,
                        wxSize(ConvertDialogToPixels(wxSize(width, 0)).x, -1));
}

// Copies the bound values in one direction, into the controls or out of them. A binding with a
// flag is a check box, any other is a text field and needs its text pointer. The casts are
// unchecked, so each id must already exist as a control of that kind.
void FieldCheckingDialog::transfer(const std::vector<Binding>& bindings, bool toWindow) {
  for (const Binding& b : bindings) {
    if (b.flag != nullptr) {
      auto* box = static_cast<wxCheckBox*>(FindWindow(b.id));
      if (toWindow) box->SetValue(*b.flag);
      else *b.flag = box->GetValue();
    } else {
      auto* edit = static_cast<wxTextCtrl*>(FindWindow(b.id));
      // ChangeValue sets the text without sending a text event, which SetValue would do.
      if (toWindow) edit->ChangeValue(wxString::FromUTF8(*b.text));
      else *b.text = edit->GetValue().utf8_string();
    }
  }
}

// The controls are read into the form first, because applyForm works from the form. It answers 0
// when all was accepted, otherwise the id of the field it refused; the dialog then stays open with
// the user's entries untouched.
void FieldCheckingDialog::onOk(wxCommandEvent&) {
  readControls();
  const int refused = applyForm();
  if (refused == 0) {
    EndModal(wxID_OK);
    return;
  }
  wxMessageBox(uiText(tw::kMsgEnterInteger), uiText(tw::kMsgApplicationTitle),
               wxOK | wxICON_EXCLAMATION, this);
  // An id that is not a text field fails the cast, and only the message is shown. Otherwise the
  // whole text is selected, so that typing replaces the bad value.
  if (auto* field = dynamic_cast<wxTextCtrl*>(FindWindow(refused))) {
    field->SetFocus();
    field->SelectAll();
  }
}

// ---- Place Options ----------------------------------------------------------------------------

PlaceOptionsDialog::PlaceOptionsDialog(wxWindow* parent, PlaceOptionsController& controller)
    : FieldCheckingDialog(parent, "Place Options"), controller_(controller) {
  auto* left = new wxBoxSizer(wxVERTICAL);

  wxStaticBoxSizer* box = group(this, "Bounding Box", wxVERTICAL);
  // The controls are children of the box, not of the dialog. FindWindow searches nested children
  // too, so the bindings still reach them.
  wxWindow* boxParent = box->GetStaticBox();
  auto* choiceRow = new wxBoxSizer(wxHORIZONTAL);
  choiceRow->Add(new wxStaticText(boxParent, wxID_ANY, "BBOX = "), 0, wxALIGN_CENTER_VERTICAL);
  boxChoice_ = new wxChoice(boxParent, kIdBoxChoice);
  choiceRow->Add(boxChoice_, 1);
  box->Add(choiceRow, 0, wxALL | wxEXPAND, 4);
  auto* sizeRow = new wxBoxSizer(wxHORIZONTAL);
  // The labels have ids of their own because showForm enables and disables them together with
  // their fields.
  sizeRow->Add(new wxStaticText(boxParent, kIdSizeXLabel, "&X"), 0,
               wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
  sizeRow->Add(numberEdit(boxParent, kIdSizeX, 20), 0, wxRIGHT, 12);
  sizeRow->Add(new wxStaticText(boxParent, kIdSizeYLabel, "&Y"), 0,
               wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
  sizeRow->Add(numberEdit(boxParent, kIdSizeY, 20));
  box->Add(sizeRow, 0, wxALL, 4);
  left->Add(box, 0, wxALL | wxEXPAND, 6);

  left->Add(checkBox(this, kIdAllowTransforms, "Allow T&ransforms"), 0, wxALL, 6);
  left->Add(checkBox(this, kIdPlaceRouteAfterPlace, "R&oute after Place"), 0, wxALL, 6);

  wxStaticBoxSizer* overlaps = group(this, "Allow Overlaps", wxHORIZONTAL);
  wxWindow* overlapParent = overlaps->GetStaticBox();
  // One group: the toolkit cannot clear a radio button alone in its group; choosing one
  // clears the other two either way.
  overlaps->Add(new wxRadioButton(overlapParent, kIdOverlapNo, "&No", wxDefaultPosition,
                                  wxDefaultSize, wxRB_GROUP),
                0, wxALL, 4);
  overlaps->Add(new wxRadioButton(overlapParent, kIdOverlapAuto, "&Auto"), 0, wxALL, 4);
  overlaps->Add(new wxRadioButton(overlapParent, kIdOverlapYes, "&Yes"), 0, wxALL, 4);
  left->Add(overlaps, 0, wxALL | wxEXPAND, 6);

  left->Add(checkBox(this, kIdSimplified, "Use Simplified Algorithm"), 0, wxALL, 6);

  auto* top = new wxBoxSizer(wxHORIZONTAL);
  top->Add(left, 1, wxEXPAND);
  top->Add(makeButtons("Help", wxVERTICAL), 0, wxALL, 6);
  SetSizer(top);

  Bind(wxEVT_RADIOBUTTON, &PlaceOptionsDialog::onOverlap, this, kIdOverlapAuto);
  Bind(wxEVT_RADIOBUTTON, &PlaceOptionsDialog::onOverlap, this, kIdOverlapNo);
  Bind(wxEVT_RADIOBUTTON, &PlaceOptionsDialog::onOverlap, this, kIdOverlapYes);
  Bind(wxEVT_CHOICE, &PlaceOptionsDialog::onBoxChoice, this, kIdBoxChoice);

  // Loading waits until all controls exist, as showForm looks them up by id. Fit follows, so the
  // size allows for the entries showForm puts into the choice.
  controller_.load();
  showForm();
  Fit();
  CentreOnParent();
}

// The pointers lead straight into the controller's form, so transfer reads and writes it without a
// copy in between. The list is built anew for each transfer.
std::vector<FieldCheckingDialog::Binding> PlaceOptionsDialog::bindings() {
  PlaceOptionsForm& form = controller_.form();
  return {{kIdSizeX, nullptr, &form.sizeX},
          {kIdSizeY, nullptr, &form.sizeY},
          {kIdAllowTransforms, &form.allowTransforms, nullptr},
          {kIdPlaceRouteAfterPlace, &form.routeAfterPlace, nullptr},
          {kIdSimplified, &form.simplified, nullptr}};
}

void PlaceOptionsDialog::showForm() {
  const PlaceOptionsForm& form = controller_.form();
  // The handlers below call this repeatedly, so the old entries go first or the list would grow
  // each time. SetSelection sends no choice event, so this does not lead back into onBoxChoice.
  boxChoice_->Clear();
  for (const std::string& entry : form.boxChoices) boxChoice_->Append(wxString::FromUTF8(entry));
  boxChoice_->SetSelection(form.boxChoice);
  transfer(bindings(), true);
  for (int id : {kIdSizeXLabel, kIdSizeX, kIdSizeYLabel, kIdSizeY})
    FindWindow(id)->Enable(form.sizeEnabled);
  // Any value other than No and Yes shows as Auto. Setting one button clears the others of its
  // group and sends no event.
  const int overlapId = form.overlap == Overlap::No    ? kIdOverlapNo
                        : form.overlap == Overlap::Yes ? kIdOverlapYes
                                                       : kIdOverlapAuto;
  static_cast<wxRadioButton*>(FindWindow(overlapId))->SetValue(true);
}

// The overlap buttons are not read here: onOverlap has already passed each choice to the
// controller.
void PlaceOptionsDialog::readControls() {
  controller_.form().boxChoice = boxChoice_->GetSelection();
  transfer(bindings(), false);
}

void PlaceOptionsDialog::onOverlap(wxCommandEvent& event) {
  // What the user has typed must reach the form before the controller changes it. Otherwise
  // showForm would write the older form values back over the unsaved entries.
  readControls();
  if (event.GetId() == kIdOverlapNo) controller_.setOverlapNo();
  else if (event.GetId() == kIdOverlapYes) controller_.setOverlapYes();
  else controller_.setOverlapAuto();
  showForm();
}

void PlaceOptionsDialog::onBoxChoice(wxCommandEvent&) {
  // Also puts the newly chosen index into the form, where updateBoxFields can find it.
  readControls();
  controller_.updateBoxFields();
  showForm();
}

bool runPlaceOptions(wxWindow* parent, tw::Layout& layout) {
  // Controller and dialog live only for this call; after Cancel the edited form is simply dropped.
  PlaceOptionsController controller(*tw::getEditSession(), layout);
  PlaceOptionsDialog dialog(parent, controller);
  return dialog.ShowModal() == wxID_OK;
}

// ---- Route Options ----------------------------------------------------------------------------

RouteOptionsDialog::RouteOptionsDialog(wxWindow* parent, RouteOptionsController& controller)
    : FieldCheckingDialog(parent, "Route Options"), controller_(controller) {
  auto* left = new wxBoxSizer(wxVERTICAL);
  left->Add(checkBox(this, kIdRouteAfterPlace, "&Route after Place"), 0, wxALL, 6);

  wxStaticBoxSizer* resources = group(this, "Use Routing Resources", wxVERTICAL);
  wxWindow* resourceParent = resources->GetStaticBox();
  auto* directions = new wxBoxSizer(wxHORIZONTAL);
  // The position in this list is the level index used for the ids and the form as well: "Length
  // 16" is index 2, hence kIdLevelsX[2] and form.levelsX[2]. Reordering the names alone would
  // attach them to the wrong settings.
  const char* const levelNames[] = {"Local", "Length 4", "Length 16", "Chip Length"};
  for (const auto& [title, ids] : {std::pair{"X Direction", kIdLevelsX},
                                   std::pair{"Y Direction", kIdLevelsY}}) {
    wxStaticBoxSizer* axis = group(resourceParent, title, wxVERTICAL);
    for (int l = 0; l < 4; ++l)
      axis->Add(checkBox(axis->GetStaticBox(), ids[l], levelNames[l]), 0, wxALL, 2);
    directions->Add(axis, 1, wxALL | wxEXPAND, 4);
  }
  resources->Add(directions, 0, wxEXPAND);
  auto* special = new wxBoxSizer(wxHORIZONTAL);
  special->Add(checkBox(resourceParent, kIdMagic, "&Magic"), 0, wxALL, 4);
  special->Add(checkBox(resourceParent, kIdClock, "&Clock"), 0, wxALL, 4);
  resources->Add(special);
  left->Add(resources, 0, wxALL | wxEXPAND, 6);

  wxStaticBoxSizer* box = group(this, "Bounding Box", wxVERTICAL);
  wxWindow* boxParent = box->GetStaticBox();
  // Two rows of four cells, each edge taking a label and a field. The order of the edges thus puts
  // both maxima in the first row and both minima in the second.
  auto* grid = new wxFlexGridSizer(2, 4, 4, 6);
  const struct {
    int id;
    const char* label;
  } edges[] = {{kIdMaxX, "Max &X:"}, {kIdMaxY, "Max &Y:"}, {kIdMinX, "Min X:"},
               {kIdMinY, "Min Y:"}};
  for (const auto& edge : edges) {
    grid->Add(new wxStaticText(boxParent, wxID_ANY, edge.label), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(numberEdit(boxParent, edge.id, 28));
  }
  box->Add(grid, 0, wxALL, 4);
  left->Add(box, 0, wxALL | wxEXPAND, 6);

  wxSizer* buttons = makeButtons("&Help", wxVERTICAL);
  buttons->Add(new wxButton(this, kIdRouteDefaults, "Defaults"), 0, wxALL | wxEXPAND, 4);
  buttons->Add(new wxButton(this, kIdAdvanced, "Advanced..."), 0, wxALL | wxEXPAND, 4);
  auto* top = new wxBoxSizer(wxHORIZONTAL);
  top->Add(left, 1, wxEXPAND);
  top->Add(buttons, 0, wxALL, 6);
  SetSizer(top);

  // The controls are deliberately not read first, since the defaults are to replace whatever was
  // typed.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    controller_.defaults();
    showForm();
  }, kIdRouteDefaults);
  // The inner dialog gets the same options object as this controller but fills a separate form, so
  // its values do not pass through the fields here.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { runAdvancedRouting(this, controller_.options()); },
       kIdAdvanced);

  Fit();
  CentreOnParent();
  controller_.load();
  showForm();
}

std::vector<FieldCheckingDialog::Binding> RouteOptionsDialog::bindings() {
  RouteOptionsForm& form = controller_.form();
  std::vector<Binding> all = {{kIdRouteAfterPlace, &form.routeAfterPlace, nullptr},
                              {kIdMagic, &form.magic, nullptr},
                              {kIdClock, &form.clock, nullptr},
                              {kIdMaxX, nullptr, &form.maxX},
                              {kIdMaxY, nullptr, &form.maxY},
                              {kIdMinX, nullptr, &form.minX},
                              {kIdMinY, nullptr, &form.minY}};
  // Adds one check box per direction for each of the four levels, eight in all. The ids and the
  // form arrays share the index and must keep the same order.
  for (int l = 0; l < 4; ++l) {
    all.push_back({kIdLevelsX[l], &form.levelsX[l], nullptr});
    all.push_back({kIdLevelsY[l], &form.levelsY[l], nullptr});
  }
  return all;
}

bool runRouteOptions(wxWindow* parent, tw::Layout& layout) {
  // The result of routeOptionsOf is dereferenced at once, so the layout must have route options.
  RouteOptionsController controller(*tw::getEditSession(), *tw::routeOptionsOf(&layout));
  RouteOptionsDialog dialog(parent, controller);
  return dialog.ShowModal() == wxID_OK;
}

// ---- Advanced Routing Options -----------------------------------------------------------------

AdvancedRoutingDialog::AdvancedRoutingDialog(wxWindow* parent,
                                             RipUpOptionsController& controller)
    : FieldCheckingDialog(parent, "Advanced Routing Options"), controller_(controller) {
  auto* left = new wxBoxSizer(wxVERTICAL);
  left->Add(checkBox(this, kIdPrerouteColinears, "Preroute &Colinears"), 0, wxALL, 4);
  left->Add(checkBox(this, kIdPrerouteColinearPorts, "Preroute Colinear &Ports"), 0, wxALL, 4);
  left->Add(checkBox(this, kIdSingleRouteBox, "Use &Single Route Box"), 0, wxALL, 4);
  auto* grid = new wxFlexGridSizer(2, 2, 4, 6);
  grid->Add(new wxStaticText(this, wxID_ANY, "Rip Up Count:"), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(numberEdit(this, kIdRipUpCount, 28));
  grid->Add(new wxStaticText(this, wxID_ANY, "Rip Up Percent:"), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(numberEdit(this, kIdRipUpPercent, 28));
  left->Add(grid, 0, wxALL, 4);
  auto* top = new wxBoxSizer(wxHORIZONTAL);
  top->Add(left, 1, wxALL | wxEXPAND, 6);
  top->Add(makeButtons("&Help", wxVERTICAL), 0, wxALL, 6);
  SetSizer(top);
  Fit();
  CentreOnParent();
  // As in the other field dialogs, loading comes after the controls are made, because showForm
  // needs to find them.
  controller_.load();
  showForm();
}

std::vector<FieldCheckingDialog::Binding> AdvancedRoutingDialog::bindings() {
  RipUpOptionsForm& form = controller_.form();
  return {{kIdPrerouteColinears, &form.prerouteColinears, nullptr},
          {kIdPrerouteColinearPorts, &form.prerouteColinearPorts, nullptr},
          {kIdSingleRouteBox, &form.singleRouteBox, nullptr},
          {kIdRipUpCount, nullptr, &form.count},
          {kIdRipUpPercent, nullptr, &form.percent}};
}

// Route Options calls this with itself as parent, so the dialog runs modally on top of that one.
// Changes to its form stay in this controller until OK applies them.
bool runAdvancedRouting(wxWindow* parent, tw::RouteOptions& options) {
  RipUpOptionsController controller(options);
  AdvancedRoutingDialog dialog(parent, controller);
  return dialog.ShowModal() == wxID_OK;
}

// ---- View Options -----------------------------------------------------------------------------

ViewOptionsDialog::ViewOptionsDialog(wxWindow* parent, ViewOptionsController& controller)
    : wxDialog(parent, wxID_ANY, "View Options"), controller_(controller) {
  auto* columns = new wxBoxSizer(wxHORIZONTAL);
  auto* left = new wxBoxSizer(wxVERTICAL);
  wxStaticBoxSizer* current = nullptr;
  std::string currentGroup;
  for (const ViewOptionRow& row : viewOptionRows()) {
    // A new box starts whenever the group differs from the previous row's, so the rows of one
    // group must stand together or the group gets two boxes. The left column joins the window only
    // when "Nets and Routing" begins, so the table must have that group, in one run.
    if (current == nullptr || currentGroup != row.group) {
      currentGroup = row.group;
      current = group(this, wxString::FromUTF8(row.group), wxVERTICAL);
      // The routing group stands on its own on the right.
      if (currentGroup == "Nets and Routing") columns->Add(left, 0, wxEXPAND);
      (currentGroup == "Nets and Routing" ? columns : left)->Add(current, 0, wxALL | wxEXPAND, 6);
    }
    current->Add(new wxCheckBox(current->GetStaticBox(), row.id, wxString::FromUTF8(row.text)), 0,
                 wxALL, 2);
  }
  auto* buttons = new wxBoxSizer(wxVERTICAL);
  auto* ok = new wxButton(this, wxID_OK, "OK");
  ok->SetDefault();
  buttons->Add(ok, 0, wxALL | wxEXPAND, 4);
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL | wxEXPAND, 4);
  buttons->Add(new wxButton(this, kIdViewDefault, "Default"), 0, wxALL | wxEXPAND, 4);
  buttons->Add(new wxButton(this, wxID_HELP, "&Help"), 0, wxALL | wxEXPAND, 4);
  columns->Add(buttons, 0, wxALL, 6);
  SetSizerAndFit(columns);

  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    controller_.defaults();
    showBoxes();
  }, kIdViewDefault);
  // EndModal only asks the modal loop to end. The rest of the handler still runs, so the settings
  // are stored before runViewOptions gets its answer.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    readBoxes();
    EndModal(wxID_OK);
    controller_.store();
  }, wxID_OK);
  Bind(wxEVT_BUTTON, [](wxCommandEvent&) { showHelpTopic(wxGetApp().help(), 0); }, wxID_HELP);

  controller_.load();
  showBoxes();
}

void ViewOptionsDialog::showBoxes() {
  // Box r of the controller belongs to row r of the table; both sides rely on this shared order,
  // here and in readBoxes. The cast is unchecked, so each row needs its check box.
  for (int r = 0; r < kViewOptionRows; ++r)
    static_cast<wxCheckBox*>(FindWindow(viewOptionRows()[r].id))->SetValue(controller_.boxes()[r]);
}

void ViewOptionsDialog::readBoxes() {
  for (int r = 0; r < kViewOptionRows; ++r)
    controller_.boxes()[r] = static_cast<wxCheckBox*>(FindWindow(viewOptionRows()[r].id))->GetValue();
}

// Answers whether OK was chosen; by then the controller has already stored the boxes, so the
// caller has nothing left to apply.
bool runViewOptions(wxWindow* parent, tw::DrawManager& editor) {
  ViewOptionsController controller(editor);
  ViewOptionsDialog dialog(parent, controller);
  return dialog.ShowModal() == wxID_OK;
}

// ---- Set Colors -------------------------------------------------------------------------------

ColorSwatchButton::ColorSwatchButton(wxWindow* parent, int id, const ColorWorkingCopy& colors)
    : wxWindow(parent, id, wxDefaultPosition, parent->ConvertDialogToPixels(wxSize(30, 10)),
               wxBORDER_SUNKEN),
      colors_(colors) {
  // Tells the toolkit not to erase the background before painting. onPaint covers the whole area
  // itself, which avoids flicker.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &ColorSwatchButton::onPaint, this);
}

void ColorSwatchButton::onPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  const wxSize size = GetClientSize();
  // The swatch's own id selects its colour, and the working copy is read at each paint. A changed
  // colour therefore needs no more than a refresh to appear.
  const SwatchPicture picture = swatchPicture(colors_.colors(), GetId(), size.y);
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(toolkitColour(picture.fill)));
  dc.DrawRectangle(0, 0, size.x, size.y);
  dc.SetPen(wxPen(toolkitColour(picture.line), 1));
  dc.DrawLine(0, picture.lineY, size.x, picture.lineY);
}

SetColorsDialog::SetColorsDialog(wxWindow* parent, ColorWorkingCopy& colors,
                                 ColourPicker& picker)
    : wxDialog(parent, wxID_ANY, "Set Colors"), colors_(colors), picker_(picker) {
  // The dialog loads the working copy itself, so callers can pass a fresh one.
  colors_.load();
  // Each colour fills three cells, label, swatch and button, so six columns put two colours on a
  // line. A row count of 0 lets the grid grow with the table.
  auto* grid = new wxFlexGridSizer(0, 6, 4, 6);
  for (const SetColorsRow& row : setColorsRows()) {
    grid->Add(new wxStaticText(this, wxID_ANY, row.label), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(new ColorSwatchButton(this, row.swatchId, colors_), 0, wxALIGN_CENTER_VERTICAL);
    auto* pick = new wxButton(this, row.pickId, ">>", wxDefaultPosition, wxDefaultSize,
                              wxBU_EXACTFIT);
    grid->Add(pick, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
    // Role and title are captured by value, since the reference to the row ends with each turn of
    // the loop while the handler lives as long as the dialog.
    Bind(wxEVT_BUTTON, [this, role = row.role, title = row.title](wxCommandEvent&) {
      pickColor(role, title);
    }, row.pickId);
  }
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(new wxButton(this, kIdColorsDefault, "Default"), 0, wxALL, 4);
  auto* ok = new wxButton(this, wxID_OK, "OK");
  ok->SetDefault();
  buttons->Add(ok, 0, wxALL, 4);
  buttons->Add(new wxButton(this, wxID_HELP, "&Help"), 0, wxALL, 4);
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL, 4);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(grid, 0, wxALL, 10);
  top->Add(buttons, 0, wxALL | wxALIGN_CENTER, 6);
  SetSizerAndFit(top);
  CentreOnParent();

  // Changes only the working copy, so Cancel still discards the defaults. OK needs no handler: the
  // toolkit closes the dialog, and runSetColors commits afterwards.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    colors_.defaults();
    redrawSwatches();
  }, kIdColorsDefault);
  Bind(wxEVT_BUTTON, [](wxCommandEvent&) { showHelpTopic(wxGetApp().help(), 0); }, wxID_HELP);
}

void SetColorsDialog::pickColor(int role, const char* title) {
  // When pick answers false, nothing is redrawn.
  if (colors_.pick(role, title, picker_)) redrawSwatches();
}

void SetColorsDialog::redrawSwatches() {
  // Redraws all swatches, not just the picked one, which also serves the Default button. The false
  // leaves out the erase that onPaint makes needless.
  for (const SetColorsRow& row : setColorsRows()) FindWindow(row.swatchId)->Refresh(false);
}

// Colours reach the session only through commit, after OK; any other way of closing drops the
// working copy and answers false. The picker is passed in, so the same dialog can run with another
// one.
bool runSetColors(wxWindow* parent, ColourPicker& picker) {
  ColorWorkingCopy colors;
  SetColorsDialog dialog(parent, colors, picker);
  if (dialog.ShowModal() != wxID_OK) return false;
  colors.commit(*tw::getEditSession());
  return true;
}

// The usual entry, with the toolkit's own colour picker, which lives until the dialog has closed.
bool runSetColors(wxWindow* parent) {
  WxColourPicker picker;
  return runSetColors(parent, picker);
}
