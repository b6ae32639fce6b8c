#pragma once
// The Bitweave dialogs: the options (its buttons kept by BitweaveOptionsController), the
// advanced options, and the conversion of an ADH file; the save-file chooser of the output
// dialogs; the Bitweave and Convert ADH commands.

#include <wx/wx.h>

#include "core/bwdialogs.h"
#include "core/savefile.h"

namespace tw {
class Layout;
}

namespace tw::ui {

// The toolkit's save dialog: opens in the current directory with the initial name and asks
// before an existing file is replaced.
class WxSaveFileChooser : public SaveFileChooser {
public:
  std::optional<std::string> chooseSaveFile(const SaveFileRequest& request) override;
};

// The dialog's Help button: the topic of its template.
void showDialogHelp(int templateId);

// A plain radio button: alone in its group and checked or unchecked only by the program.
// A toolkit group always keeps one member checked, so each button carries a hidden partner
// in its group that holds the check while the button shows none.
wxRadioButton* plainRadio(wxWindow* parent, int id, const wxString& label);
void setPlainRadio(wxRadioButton* radio, bool checked);

// Digits only in a number edit, at most `upperBound` when one is given (-1: none).
void bindDigitFilter(wxTextCtrl* edit, int upperBound);

}  // namespace tw::ui

// Template 159. Its radio buttons are plain: the controller alone checks them.
class BitweaveDialog : public wxDialog, public tw::ui::BitweaveButtons {
public:
  BitweaveDialog(wxWindow* parent, tw::ui::BitweaveOptionsController& controller,
                 tw::ui::SaveFileChooser& files);
  void setChecked(int id, bool checked) override;
  bool isChecked(int id) const override;
  void setEnabled(int id, bool enabled) override;

private:
  void onOk(wxCommandEvent& event);
  void onAdvanced(wxCommandEvent& event);

  tw::ui::BitweaveOptionsController& controller_;
  tw::ui::SaveFileChooser& files_;
};

// Template 207: the global-clock options, "Configure from &Reset" and the padding cycles,
// stored in the settings on OK.
class BitweaveAdvancedDialog : public wxDialog {
public:
  // The padding edit is greyed unless the format chosen in the Bitweave dialog is ADH.
  BitweaveAdvancedDialog(wxWindow* parent, int chosenFormat);

private:
  void onOk(wxCommandEvent& event);
};

// Template 208: converts the ADH file to raw bits (the default) or Intel MCS on OK.
class ConvertAdhDialog : public wxDialog {
public:
  ConvertAdhDialog(wxWindow* parent, const wxString& path);

private:
  void choose(int id);
  void onOk(wxCommandEvent& event);
  wxString path_;
};

namespace tw::ui {

// The options dialog for the layout (null: the current one); OK applies it, asking for the
// output file through `files`. The dialog's answer.
int runBitweaveDialog(wxWindow* parent, Layout* layout, SaveFileChooser& files);
// The design's Bitweave command on its current layout (null when none).
void bitweaveCommand(wxWindow* parent, Layout* current);
// File / Convert ADH File: asks for the ADH file, then runs the conversion dialog.
void convertAdhCommand(wxWindow* parent);

}  // namespace tw::ui
