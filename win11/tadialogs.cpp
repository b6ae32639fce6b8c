/*
 * Runs a timing analysis from first question to exported result. The command at the top takes the
 * user through modal dialogs for options, path starts and path ends, preparing the layout on the
 * way, then asks a holder to open the modeless report. The dialogs are thin: they copy values
 * between controls and controllers, and the analysis, texts and path data come from the
 * controllers and timing functions they call. The report and its holder point at each other, so
 * whichever goes first has to clear the other's pointer. The report's paths can become invalid
 * while it is open, so its handlers check them before use.
 */
#include "tadialogs.h"

#include "bwdialogs.h"
#include "design/phlay.h"
#include "session/edsess.h"
#include "timing/supersnk.h"
#include "timing/tanalyse.h"

namespace {

using namespace tw::ui;

constexpr int kIdLayoutLabel = 308;
constexpr int kIdLimit = 321;
constexpr int kIdRemoveDuplicates = 303;
// Ids are unique within one dialog, not across the file: 304 is this check box in the options and
// the export button in the report. Lookups start from the dialog concerned, so the two don't meet.
constexpr int kIdSimpleAlgorithm = 304;
constexpr int kIdAll = 306;
constexpr int kIdSelected = 307;
constexpr int kIdEndpointsList = 300;
constexpr int kIdReportList = 305;
constexpr int kIdDetailsLabel = 312;
constexpr int kIdExpand = 313;
constexpr int kIdExport = 304;
constexpr int kIdDetailsList = 314;
constexpr const char* kSelectAPath = "Select a path to see more information about that path";

// The buttons belong to the parent window, the returned sizer to the caller, who must add it to
// another sizer. Cancel needs no handler of its own: wxDialog ends the modal loop for that id.
wxSizer* buttons(wxWindow* parent, std::initializer_list<std::pair<int, const char*>> list) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  for (const auto& [id, text] : list) row->Add(new wxButton(parent, id, text), 0, wxALL, 4);
  return row;
}

// The search goes down through nested windows, so controls inside a static box are found from the
// dialog. The cast is unchecked and callers use the result directly: the id must exist and belong
// to a T.
template <class T>
T* child(const wxWindow* parent, int id) {
  return static_cast<T*>(parent->FindWindow(id));
}

}  // namespace

namespace tw::ui {

// When given, data must hold at least one pointer for each text, in the same order; the list keeps
// the pointers but does not own what they point to. A text that is not valid UTF-8 becomes an
// empty row, so row numbers still match the vector's indexes.
void fillList(wxListBox* list, const std::vector<std::string>& texts, void** data) {
  wxArrayString items;
  items.reserve(texts.size());
  for (const std::string& text : texts) items.push_back(wxString::FromUTF8(text));
  list->Freeze();
  if (data != nullptr) list->Set(items, data);
  else list->Set(items);
  list->Thaw();
}

// The constructor already runs the analysis, so the status can be read right after it. A report
// left hidden is still held: report() returns it, and the next open or close destroys it.
TimingReportDialog* TimingReportHolder::open(Layout* layout) {
  close();
  report_ = new TimingReportDialog(*this, layout);
  if (report_->status() != kTimingNoImage) report_->Show();
  return report_;
}

void TimingReportHolder::close() {
  if (report_ == nullptr) return;
  TimingReportDialog* report = report_;
  // Cleared before the window is touched, so a repeated close finds nothing to do.
  report_ = nullptr;
  // The toolkit deletes the window later, perhaps after this holder has gone.
  report->detachHolder();
  report->Destroy();
}

// Cancelling any dialog ends the command without opening a report, and an earlier report then
// stays as it was. What was done before the cancel remains: options confirmed with OK are stored,
// and the layout stays prepared. Each block destroys its dialog before the next step starts.
void timingAnalyzerCommand(wxWindow* parent, Layout* current, TimingReportHolder& reports) {
  if (current == nullptr) return;
  {
    TimingAnalyzerDialog options(parent, current);
    if (options.ShowModal() != wxID_OK) return;
  }
  if (!current->isPrepared()) {
    // The session serves just the wait cursor; without one the layout is prepared all the same.
    CommandSession* session = getEditSession();
    if (session != nullptr) session->beginWaitCursor();
    prepareLayout(current);
    if (session != nullptr) session->endWaitCursor();
  }
  {
    TimingEndpointsDialog sources(parent, current, true);
    if (sources.ShowModal() != wxID_OK) return;
  }
  {
    TimingEndpointsDialog destinations(parent, current, false);
    if (destinations.ShowModal() != wxID_OK) return;
  }
  reports.open(current);
}

}  // namespace tw::ui

// ---- options -----------------------------------------------------------------------------------

TimingAnalyzerDialog::TimingAnalyzerDialog(wxWindow* parent, tw::Layout* layout)
    : wxDialog(parent, kTimingAnalyzerDialogId, "Timing Analyzer"), layout_(layout) {
  const TimingOptionsValues values = loadTimingOptions(layout);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxStaticText(this, kIdLayoutLabel, wxString::FromUTF8(values.layoutText)), 0,
           wxALL, 6);
  auto* types = new wxStaticBoxSizer(wxVERTICAL, this, "Delay Types to Analyze");
  const char* names[] = {"Clock to Setup", "Clock to Pad", "Pad to Setup", "Pad to Pad",
                         "Clock Input"};
  // One index ties together the label, the control id and the stored flag: type 1 is "Clock to
  // Pad", kTimingTypeBoxes[1] and values.types[1]. onOk reads back by the same index, so a change
  // of order must be made in all of them.
  for (int type = 0; type < 5; ++type) {
    auto* box = new wxCheckBox(types->GetStaticBox(), kTimingTypeBoxes[type], names[type]);
    box->SetValue(values.types[type]);
    types->Add(box, 0, wxALL, 3);
  }
  top->Add(types, 0, wxEXPAND | wxALL, 6);
  auto* limitRow = new wxBoxSizer(wxHORIZONTAL);
  limitRow->Add(new wxStaticText(this, wxID_ANY, "Path Explosion Limit:"), 0,
                wxALIGN_CENTER_VERTICAL | wxALL, 4);
  auto* limit = new wxTextCtrl(this, kIdLimit, wxString::FromUTF8(values.limit));
  bindDigitFilter(limit, -1);
  limitRow->Add(limit, 1, wxALL, 4);
  top->Add(limitRow, 0, wxEXPAND | wxALL, 2);
  auto* duplicates = new wxCheckBox(this, kIdRemoveDuplicates, "Remove Duplicate Paths");
  duplicates->SetValue(values.removeDuplicates);
  auto* simple = new wxCheckBox(this, kIdSimpleAlgorithm, "Use Simplified Algorithm");
  simple->SetValue(values.useSimpleAlgorithm);
  top->Add(duplicates, 0, wxALL, 6);
  top->Add(simple, 0, wxALL, 6);
  top->Add(buttons(this, {{wxID_OK, "OK"}, {wxID_CANCEL, "Cancel"}, {wxID_HELP, "&Help"}}), 0,
           wxALIGN_RIGHT | wxALL, 4);
  SetSizerAndFit(top);
  Bind(wxEVT_BUTTON, &TimingAnalyzerDialog::onOk, this, wxID_OK);
  Bind(wxEVT_BUTTON, [](wxCommandEvent&) { showDialogHelp(kTimingAnalyzerDialogId); },
       wxID_HELP);
  Centre();
}

// The controls are read here and nowhere else, so Cancel stores nothing. The limit is handed on as
// text. This handler replaces the toolkit's own treatment of OK, so it has to end the modal loop
// itself.
void TimingAnalyzerDialog::onOk(wxCommandEvent&) {
  TimingOptionsValues values;
  for (int type = 0; type < 5; ++type)
    values.types[type] = child<wxCheckBox>(this, kTimingTypeBoxes[type])->GetValue();
  values.limit = child<wxTextCtrl>(this, kIdLimit)->GetValue().utf8_string();
  values.removeDuplicates = child<wxCheckBox>(this, kIdRemoveDuplicates)->GetValue();
  values.useSimpleAlgorithm = child<wxCheckBox>(this, kIdSimpleAlgorithm)->GetValue();
  storeTimingOptions(layout_, values);
  EndModal(wxID_OK);
}

// ---- path starts and ends ----------------------------------------------------------------------

TimingEndpointsDialog::TimingEndpointsDialog(wxWindow* parent, tw::Layout* layout, bool sources)
    : wxDialog(parent, kTimingEndpointsDialogId, ""), controller_(layout, sources) {
  SetTitle(wxString::FromUTF8(controller_.title()));
  auto* box = new wxStaticBoxSizer(wxVERTICAL, this, wxString::FromUTF8(controller_.prompt()));
  box->GetStaticBox()->SetId(303);
  wxWindow* inside = box->GetStaticBox();
  box->Add(plainRadio(inside, kIdAll, wxString::FromUTF8(controller_.allText())), 0, wxALL, 3);
  box->Add(plainRadio(inside, kIdSelected, "Use only selected.."), 0, wxALL, 3);
  auto* list = new wxListBox(inside, kIdEndpointsList, wxDefaultPosition, wxSize(320, 200), 0,
                             nullptr, wxLB_EXTENDED | wxLB_HSCROLL);
  box->Add(list, 1, wxEXPAND | wxALL, 3);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(box, 1, wxEXPAND | wxALL, 6);
  top->Add(buttons(this, {{wxID_OK, "OK"}, {wxID_CANCEL, "Cancel"}, {wxID_HELP, "&Help"}}), 0,
           wxALIGN_RIGHT | wxALL, 4);
  SetSizerAndFit(top);

  // Entries exist only after load(). They are added in the controller's order, so row i is entry
  // i, which onOk relies on when it returns row numbers.
  controller_.load();
  std::vector<std::string> texts;
  texts.reserve(controller_.entries().size());
  for (const auto& entry : controller_.entries()) texts.push_back(entry.text);
  fillList(list, texts);
  for (std::size_t i = 0; i < controller_.entries().size(); ++i)
    if (controller_.entries()[i].selected) list->SetSelection(static_cast<int>(i));
  // Called after the rows are preselected and outside the event handlers, so setting the initial
  // state does not count as a change by the user.
  chooseAll(controller_.startsWithAll());

  Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent& e) {
    chooseAll(e.GetId() == kIdAll);
    controller_.markChanged();
  });
  Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { controller_.markChanged(); }, kIdEndpointsList);
  Bind(wxEVT_BUTTON, &TimingEndpointsDialog::onOk, this, wxID_OK);
  Bind(wxEVT_BUTTON, [](wxCommandEvent&) { showDialogHelp(kTimingEndpointsDialogId); },
       wxID_HELP);
  Centre();
}

wxListBox* TimingEndpointsDialog::list() const { return child<wxListBox>(this, kIdEndpointsList); }

// Sets both radio buttons explicitly, so exactly one is on. Disabling the list leaves its
// selection in place, and switching back to "Use only selected.." brings the earlier choice back.
void TimingEndpointsDialog::chooseAll(bool all) {
  setPlainRadio(child<wxRadioButton>(this, kIdAll), all);
  setPlainRadio(child<wxRadioButton>(this, kIdSelected), !all);
  list()->Enable(!all);
}

void TimingEndpointsDialog::onOk(wxCommandEvent&) {
  wxArrayInt selections;
  list()->GetSelections(selections);
  // The selected rows are passed even when "all" is chosen: with rows 0 and 3 selected and the
  // list disabled, the controller gets true and {0, 3}.
  controller_.ok(child<wxRadioButton>(this, kIdAll)->GetValue(),
                 std::vector<int>(selections.begin(), selections.end()));
  EndModal(wxID_OK);
}

// ---- the report --------------------------------------------------------------------------------

TimingReportDialog::TimingReportDialog(TimingReportHolder& holder, tw::Layout* layout)
    : wxDialog(nullptr, kTimingReportDialogId, "Timing Analyzer Report", wxDefaultPosition,
               wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      holder_(&holder),
      controller_(layout) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* heads = new wxBoxSizer(wxHORIZONTAL);
  heads->Add(new wxStaticText(this, wxID_ANY, "Delay:"), 0, wxRIGHT, 30);
  heads->Add(new wxStaticText(this, wxID_ANY, "Path:"), 0);
  top->Add(heads, 0, wxLEFT | wxTOP, 8);
  auto* list = new wxListBox(this, kIdReportList, wxDefaultPosition, wxSize(420, 240), 0,
                             nullptr, wxLB_SINGLE | wxLB_HSCROLL);
  top->Add(list, 1, wxEXPAND | wxALL, 6);
  auto* details = new wxStaticBoxSizer(wxVERTICAL, this, "Path Details");
  details->Add(new wxStaticText(details->GetStaticBox(), kIdDetailsLabel, ""), 0,
               wxEXPAND | wxALL, 4);
  top->Add(details, 0, wxEXPAND | wxALL, 6);
  top->Add(buttons(this, {{wxID_OK, "Close"}, {kIdExpand, "Expand.."}, {kIdExport, "Export.."},
                          {wxID_HELP, "&Help"}}),
           0, wxALIGN_RIGHT | wxALL, 4);
  SetSizerAndFit(top);
  child<wxButton>(this, wxID_OK)->SetDefault();

  // Runs during construction so that the holder can decide whether to show the window. With
  // kTimingNoImage the list and the details label stay empty.
  status_ = controller_.analyse();
  if (status_ != tw::kTimingNoImage) {
    child<wxStaticText>(this, kIdDetailsLabel)->SetLabel(kSelectAPath);
    // Items and paths must correspond one to one, as each row carries its path's pointer. The list
    // takes the pointers during the call, so this vector may end with the block.
    std::vector<void*> data(controller_.paths().begin(), controller_.paths().end());
    fillList(list, controller_.items(), data.empty() ? nullptr : data.data());
  }
  // Stays disabled until onSelect has chosen a path.
  child<wxButton>(this, kIdExpand)->Disable();

  Bind(wxEVT_LISTBOX, &TimingReportDialog::onSelect, this, kIdReportList);
  // These handlers run before the list acts on the press, so the flag is set by the time the
  // resulting selection reaches onSelect. Skip() lets the list go on to handle the press; without
  // it no row could be picked.
  for (const wxEventTypeTag<wxMouseEvent>& press : {wxEVT_LEFT_DOWN, wxEVT_RIGHT_DOWN}) {
    list->Bind(press, [this](wxMouseEvent& e) {
      userPicks_ = true;
      e.Skip();
    });
  }
  list->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
    userPicks_ = true;
    e.Skip();
  });
  Bind(wxEVT_BUTTON, &TimingReportDialog::onExpand, this, kIdExpand);
  Bind(wxEVT_BUTTON, &TimingReportDialog::onExport, this, kIdExport);
  // Bound explicitly because the toolkit's own OK would just hide a modeless dialog, leaving it in
  // the holder.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { closeWindow(); }, wxID_OK);
  Bind(wxEVT_BUTTON, [](wxCommandEvent&) { showDialogHelp(kTimingReportDialogId); }, wxID_HELP);
  // Escape and the close box only hide the window; the design closes it.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    if (e.GetKeyCode() == WXK_ESCAPE) Hide();
    else e.Skip();
  });
  // A close that cannot be vetoed is passed on to the toolkit. A hidden report keeps its paths and
  // remains the holder's report.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
    if (e.CanVeto()) Hide();
    else e.Skip();
  });
  Centre();
}

// Covers a window destroyed without going through the holder, which would otherwise keep a
// dangling pointer. After detachHolder() there is nothing to tell.
TimingReportDialog::~TimingReportDialog() {
  if (holder_ != nullptr) holder_->forget(this);
}

void TimingReportDialog::closeWindow() {
  if (holder_ != nullptr) holder_->close();
  else Destroy();
}

wxListBox* TimingReportDialog::list() const { return child<wxListBox>(this, kIdReportList); }

// Handlers that use the paths call this first and return on false. The controller drops its paths
// at once, while the window itself goes later.
bool TimingReportDialog::pathsStillValid() {
  if (controller_.pathsValid()) return true;
  controller_.forget();
  // The list may be in the middle of its own click: it is emptied and the window closed once
  // the toolkit has finished with the event, never under its feet.
  if (!closing_) {
    // Never reset: further events may arrive before the deferred call runs, and they must not
    // queue a second close.
    closing_ = true;
    CallAfter([this] {
      list()->Clear();
      closeWindow();
    });
  }
  return false;
}

void TimingReportDialog::onSelect(wxCommandEvent&) {
  if (!pathsStillValid()) return;
  const int index = list()->GetSelection();
  if (index == wxNOT_FOUND) return;
  // Undoes a selection the toolkit made by itself, so that no details appear and Expand stays
  // disabled.
  if (!userPicks_) {
    list()->SetSelection(wxNOT_FOUND);
    return;
  }
  const std::string text = controller_.choose(index);
  child<wxStaticText>(this, kIdDetailsLabel)->SetLabel(wxString::FromUTF8(text));
  child<wxButton>(this, kIdExpand)->Enable();
}

void TimingReportDialog::onExpand(wxCommandEvent&) {
  // The order matters: current() is not consulted once the paths are found to be gone.
  if (!pathsStillValid() || controller_.current() == nullptr) return;
  TimingPathDetailsDialog details(controller_.layout(), controller_.current(), this);
  details.ShowModal();
}

void TimingReportDialog::onExport(wxCommandEvent&) {
  if (!pathsStillValid()) return;
  WxSaveFileChooser files;
  // No value means no file was chosen, and nothing is written. The whole report is exported, so no
  // row needs to be selected.
  const std::optional<std::string> name =
      files.chooseSaveFile(timingExportRequest("Export Timing Analyzer Data"));
  if (name) controller_.exportReport(*name);
}

// ---- the path details --------------------------------------------------------------------------

TimingPathDetailsDialog::TimingPathDetailsDialog(tw::Layout* layout, tw::SuperSink* path,
                                                 wxWindow* parent)
    : wxDialog(parent, kTimingDetailsDialogId, "Timing Analyzer Path Details", wxDefaultPosition,
               wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      layout_(layout),
      path_(path) {
  // The texts are taken once, here. The layout and path are borrowed, not owned, and must outlive
  // the dialog because the export uses them again.
  const TimingPathDetails details = timingPathDetails(layout, path);
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* heads = new wxBoxSizer(wxHORIZONTAL);
  heads->Add(new wxStaticText(this, wxID_ANY, "Delay:"), 0, wxRIGHT, 24);
  heads->Add(new wxStaticText(this, wxID_ANY, "Total:"), 0, wxRIGHT, 24);
  heads->Add(new wxStaticText(this, wxID_ANY, "Path Component:"), 0);
  top->Add(heads, 0, wxLEFT | wxTOP, 8);
  auto* list = new wxListBox(this, kIdDetailsList, wxDefaultPosition, wxSize(420, 240), 0,
                             nullptr, wxLB_MULTIPLE | wxLB_HSCROLL);
  fillList(list, details.steps);
  top->Add(list, 1, wxEXPAND | wxALL, 6);
  auto* summary = new wxStaticBoxSizer(wxVERTICAL, this, "Summary");
  summary->Add(new wxStaticText(summary->GetStaticBox(), kIdDetailsLabel,
                                wxString::FromUTF8(details.summary)),
               0, wxEXPAND | wxALL, 4);
  top->Add(summary, 0, wxEXPAND | wxALL, 6);
  top->Add(buttons(this, {{wxID_OK, "Close"}, {kIdExport, "Export.."}, {wxID_HELP, "&Help"}}),
           0, wxALIGN_RIGHT | wxALL, 4);
  SetSizerAndFit(top);
  // Clears each selection as it is made; deselecting from code sends no new event, so this does
  // not repeat itself. Close has no handler here because the toolkit's own OK ends a modal dialog.
  Bind(wxEVT_LISTBOX, [list](wxCommandEvent&) { list->DeselectAll(); }, kIdDetailsList);
  Bind(wxEVT_BUTTON, &TimingPathDetailsDialog::onExport, this, kIdExport);
  Bind(wxEVT_BUTTON, [](wxCommandEvent&) { showDialogHelp(kTimingReportDialogId); }, wxID_HELP);
  Centre();
}

// Exports from the layout and path, not from the rows shown in the list.
void TimingPathDetailsDialog::onExport(wxCommandEvent&) {
  WxSaveFileChooser files;
  const std::optional<std::string> name =
      files.chooseSaveFile(timingExportRequest("Export Timing Analyzer Path Details"));
  if (name) exportTimingPathDetails(layout_, path_, *name);
}
