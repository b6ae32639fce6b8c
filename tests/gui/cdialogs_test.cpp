// The Constraint Manager, Generate Editor Constraints, the import choices and the Design
// Wizard shown by the program and driven with real clicks.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cdialogs.h"
#include "design/block.h"
#include "design/conman.h"
#include "design/constrnt.h"
#include "design/design.h"
#include "design/phlay.h"
#include "files/toplay.h"
#include "guitest.h"
#include "router/layapr.h"
#include "session/edsess.h"
#include "wizards.h"

namespace {

using tw::guitest::clickOn;
using tw::guitest::saveScreenshot;

class DialogTest : public tw::guitest::GuiTest {
protected:
  void openCounter() {
    ASSERT_TRUE(start(settingsWithPart(), {exampleNetlist("counter8")}));
    ASSERT_TRUE(app_->designLoaded());
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  }
  tw::CommandSession& session() { return *tw::getEditSession(); }
  tw::Layout* topLayout() { return session().findLayout(tw::String()); }
  template <class W>
  W* control(wxWindow* dialog, int id) {
    auto* window = dynamic_cast<W*>(dialog->FindWindow(id));
    EXPECT_NE(window, nullptr) << id;
    return window;
  }
  // A real click on the first row of a list.
  static void clickFirstRow(wxWindow* list) {
    wxUIActionSimulator sim;
    sim.MouseMove(list->GetScreenRect().GetPosition() + wxPoint(30, 8));
    tw::guitest::settleEvents(50);
    sim.MouseClick();
    tw::guitest::settleEvents(100);
  }
  // A static text as shown, its line breaks and runs of blanks made single blanks.
  static std::string shownText(wxWindow* window) {
    std::string out;
    for (char ch : static_cast<wxStaticText*>(window)->GetLabel().utf8_string()) {
      if (ch == '\n') ch = ' ';
      if (ch != ' ' || out.empty() || out.back() != ' ') out += ch;
    }
    return out;
  }
  int logCount(const std::string& fragment) {
    const std::vector<std::string> all = logLines();
    return static_cast<int>(std::count_if(all.begin(), all.end(), [&](const std::string& line) {
      return line.find(fragment) != std::string::npos;
    }));
  }
};

TEST_F(DialogTest, TheConstraintManagerDeletesGeneratesAndOffersTheSummary) {
  openCounter();
  tw::Layout* layout = topLayout();
  tw::Block* top = session().design()->topBlock();
  // The netlist's own constraints go, so the list shows the one made here.
  while (tw::Constraint* c = top->constraints().first(layout)) {
    ASSERT_TRUE(session().removeConstraint(layout, c));
  }
  ASSERT_TRUE(session().addStringConstraint(top, tw::ConstraintType(tw::ConstraintType::OVERLAP), 2));

  ConstraintManagerDialog dialog(app_->mainFrame(), layout);
  dialogs_.expect("Constraint Manager", [&](wxDialog* d) {
    auto* list = control<wxListBox>(d, ConstraintManagerDialog::kList);
    ASSERT_EQ(list->GetCount(), 1u);
    EXPECT_EQ(list->GetString(0), "Editor: OVERLAP of \"YES\"");
    EXPECT_EQ(control<wxStaticText>(d, ConstraintManagerDialog::kHeading)->GetLabel(),
              "All Constraints on Layout:");
    EXPECT_TRUE(d->FindWindow(ConstraintManagerDialog::kExport)->IsEnabled());
    EXPECT_FALSE(d->FindWindow(ConstraintManagerDialog::kDelete)->IsEnabled());
    auto* layouts = control<wxChoice>(d, ConstraintManagerDialog::kLayouts);
    EXPECT_EQ(layouts->GetStringSelection().utf8_string(), layout->describe().str());
    saveScreenshot(d, "constraint-manager");

    // The summary's file dialog; cancelled, nothing is written.
    dialogs_.expect("Summary of Editor Constraints", wxID_CANCEL);
    clickOn(d->FindWindow(ConstraintManagerDialog::kExport));

    // Generate: its dialog (answered at once here), then the list filled again.
    dialogs_.expect("Generate Editor Constraints", wxID_CANCEL);
    clickOn(d->FindWindow(ConstraintManagerDialog::kGenerate));

    // Select the editor constraint and delete it: no question for the editor's own.
    list = control<wxListBox>(d, ConstraintManagerDialog::kList);
    ASSERT_EQ(list->GetCount(), 1u);
    clickFirstRow(list);
    EXPECT_TRUE(d->FindWindow(ConstraintManagerDialog::kDelete)->IsEnabled());
    clickOn(d->FindWindow(ConstraintManagerDialog::kDelete));
    EXPECT_EQ(list->GetCount(), 0u);
    EXPECT_FALSE(d->FindWindow(ConstraintManagerDialog::kExport)->IsEnabled());
    clickOn(d->FindWindow(wxID_OK));
  });
  EXPECT_EQ(dialog.ShowModal(), wxID_OK);
  EXPECT_TRUE(dialogs_.done());
  EXPECT_EQ(top->constraints().findKind(tw::ConstraintType(tw::ConstraintType::OVERLAP), nullptr,
                                        nullptr),
            nullptr);

  // Generate Editor Constraints: the scope by clicks (each button its own group, one checked).
  GenerateConstraintsDialog generate(app_->mainFrame(), layout);
  bool generateShown = false;
  dialogs_.expect("Generate Editor Constraints", [&](wxDialog* g) {
    generateShown = true;
    auto* mine = control<wxRadioButton>(g, GenerateConstraintsDialog::kThisLayout);
    auto* all = control<wxRadioButton>(g, GenerateConstraintsDialog::kAllLayouts);
    EXPECT_EQ(mine->GetLabelText(), wxString::FromUTF8(layout->describe().str()));
    EXPECT_TRUE(mine->GetValue());
    EXPECT_FALSE(all->GetValue());
    for (int id : {GenerateConstraintsDialog::kRloc, GenerateConstraintsDialog::kRoute,
                   GenerateConstraintsDialog::kBbox})
      EXPECT_TRUE(control<wxCheckBox>(g, id)->GetValue()) << id;
    saveScreenshot(g, "generate-editor-constraints");
    clickOn(all);
    EXPECT_TRUE(all->GetValue());
    EXPECT_FALSE(mine->GetValue());
    EXPECT_FALSE(generate.controller().thisLayout());
    clickOn(mine);
    EXPECT_TRUE(mine->GetValue());
    EXPECT_FALSE(all->GetValue());
    clickOn(g->FindWindow(wxID_OK));
  });
  EXPECT_EQ(generate.ShowModal(), wxID_OK);
  EXPECT_TRUE(generateShown);
  EXPECT_TRUE(generate.controller().thisLayout());
  EXPECT_TRUE(dialogs_.done());
}

TEST_F(DialogTest, TheImportChoicesDecideWhatAReimportKeeps) {
  openCounter();
  // Closed unsaved, the design file written by the import stays.
  dialogs_.expect("Quillon Series Nine", wxID_NO);
  ASSERT_TRUE(app_->closeDesign());
  settle();
  std::vector<std::filesystem::path> blockFiles;
  for (const auto& entry : std::filesystem::directory_iterator(dir_))
    if (entry.path().extension() == ".cfg") blockFiles.push_back(entry.path());
  ASSERT_FALSE(blockFiles.empty());
  const std::string marker = "; kept by the user\n";
  for (const auto& path : blockFiles) std::ofstream(path, std::ios::app) << marker;
  auto markerKept = [&] {
    return std::all_of(blockFiles.begin(), blockFiles.end(), [&](const auto& path) {
      return tw::guitest::readFile(path).find(marker) != std::string::npos;
    });
  };
  const std::string netlist = (dir_ / "counter8.edn").string();

  // Every block exists already (kind 1): keeping layouts is offered, keeping constraints not.
  auto keepLayouts = [&](wxDialog* d, int close) {
    auto* all = control<wxRadioButton>(d, ImportChoicesDialog::kAllBlocks);
    auto* selected = control<wxRadioButton>(d, ImportChoicesDialog::kSelected);
    auto* list = control<wxWindow>(d, ImportChoicesDialog::kList);
    auto* overwrite = control<wxRadioButton>(d, ImportChoicesDialog::kOverwrite);
    auto* layouts = control<wxRadioButton>(d, ImportChoicesDialog::kKeepLayouts);
    auto* constraints = control<wxRadioButton>(d, ImportChoicesDialog::kKeepConstraints);
    EXPECT_TRUE(all->GetValue());
    EXPECT_FALSE(selected->GetValue());
    EXPECT_FALSE(list->IsEnabled());
    EXPECT_TRUE(overwrite->GetValue());
    EXPECT_FALSE(layouts->GetValue());
    EXPECT_FALSE(constraints->GetValue());
    EXPECT_EQ(control<wxStaticText>(d, ImportChoicesDialog::kDetails)->GetLabel().utf8_string().substr(0, 30),
              "New Blocks will be generated f");
    clickOn(layouts);
    EXPECT_TRUE(layouts->GetValue());
    EXPECT_FALSE(overwrite->GetValue());
    // The selected block shows its own state: kept layouts, and no editor constraints.
    clickOn(selected);
    EXPECT_TRUE(selected->GetValue());
    EXPECT_FALSE(all->GetValue());
    EXPECT_TRUE(list->IsEnabled());
    EXPECT_TRUE(layouts->GetValue());
    EXPECT_TRUE(overwrite->IsEnabled());
    EXPECT_FALSE(constraints->IsEnabled());
    saveScreenshot(d, "import-choices");
    clickOn(d->FindWindow(close));
  };

  // Cancel: the import answers false and writes nothing.
  dialogs_.expect("Design Wizard", [&](wxDialog* d) { keepLayouts(d, wxID_CANCEL); });
  EXPECT_FALSE(app_->openDocument(netlist));
  EXPECT_FALSE(app_->designLoaded());
  EXPECT_TRUE(markerKept());

  // OK: the design opens with its earlier block files.
  dialogs_.expect("Design Wizard", [&](wxDialog* d) { keepLayouts(d, wxID_OK); });
  EXPECT_TRUE(app_->openDocument(netlist));
  EXPECT_TRUE(app_->designLoaded());
  EXPECT_TRUE(markerKept());
  EXPECT_TRUE(dialogs_.done());
}

TEST_F(DialogTest, TheDesignWizardAsksAndPlacesAndRoutes) {
  openCounter();
  const int before = logCount("49504: Design Wizard:");
  // "&No": nothing changes; the summary is in the Session Log.
  dialogs_.expect("Design Wizard", [&](wxDialog* d) {
    const std::string text = shownText(d->FindWindow(DesignWizardDialog::kText));
    EXPECT_NE(text.find("There is one Layout with unplaced items in the design"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Part type is set to 8410BG576-2."), std::string::npos) << text;
    saveScreenshot(d, "design-wizard");
    clickOn(d->FindWindow(wxID_CANCEL));
  });
  runDesignWizard(app_->mainFrame());
  EXPECT_EQ(logCount("49504: Design Wizard:"), before + 3);
  EXPECT_GT(topLayout()->unplacedCount(), 0);

  // "Yes": the whole design placed and routed in one step (one connection of this example
  // stays unrouted).
  dialogs_.expect("Design Wizard", [&](wxDialog* d) { clickOn(d->FindWindow(wxID_OK)); });
  // The router's question after a failed connection: no rip-up this time.
  dialogs_.expect("Quillon Series Nine", wxID_NO);
  runDesignWizard(app_->mainFrame());
  settle();
  EXPECT_EQ(topLayout()->unplacedCount(), 0);
  EXPECT_EQ(logCount("49504: Design Wizard:"), before + 6);

  // Placed with unroutes: the wizard offers routing them.
  dialogs_.expect("Design Wizard", [&](wxDialog* d) {
    const std::string text = shownText(d->FindWindow(DesignWizardDialog::kText));
    EXPECT_NE(text.find("All items are placed in the design, but there are some unroutes. Do "
                        "you want Design Wizard to attempt to route them?"),
              std::string::npos)
        << text;
    clickOn(d->FindWindow(wxID_CANCEL));
  });
  runDesignWizard(app_->mainFrame());
  EXPECT_EQ(logCount("49504: Design Wizard:"), before + 9);
  EXPECT_TRUE(dialogs_.done());
}

}  // namespace
