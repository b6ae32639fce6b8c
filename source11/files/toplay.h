#pragma once
// TopLayout: the design that the edit session opens and owns. Its blocks are LayoutBlocks,
// so that every block carries its layouts; it knows the current layout, finds layouts by
// name and by the instance reference they hold, releases the instantiations of prepared
// layouts before a save, and writes the configuration files of a layout.
//
// The design file may hold a TOPLAYOUT record naming the current layout; it is read, never
// written.

#include "design/design.h"

namespace tw {

class InstanceRef;
class Layout;

class TopLayout : public Design {
public:
  TopLayout() = default;

  void readKeyword(int& status, const char* keyword, std::istream& in, Thing* context) override;
  // A LayoutBlock of this design.
  Block* newBlock() override;

  const String& currentLayoutName() const { return currentLayoutName_; }

  // ".des", or the extension as the file opened spells it (".DES"): the design is read from
  // and saved to the file it was opened from.
  const String& fileExtension() const override;
  void setFileExtension(const String& extension) { extension_ = extension; }

  // The top block's layout of that name, made when missing (the empty name: the default
  // layout), which becomes the current layout. Null while there is no top block.
  Layout* findLayout(String name);
  // The layout of another block than the one the reference's instance instantiates that
  // holds the reference; the last such in block and layout order, or null.
  Layout* findLayoutHolding(const InstanceRef* reference) const;
  // Takes the copies of placed sub-layouts out of every prepared layout and clears its
  // prepared flag. False when one of them answered a status above 0.
  bool releasePreparedLayouts();
  // writeConfiguration and writeRalList are defined with the configuration generator
  // (config/adhgen.cpp): they run it under its settings and writers.
  // Writes the configuration files of the layout under the explicit output name of the
  // configuration settings, in that name's directory. Without an output name nothing is
  // written and that is reported. True when the output file was put in place.
  bool writeConfiguration(Layout* layout);
  // Switches inversion compensation off and writes the layout's reconfiguration list under
  // the output name, else the design's name in lower case.
  void writeRalList(Layout* layout);
  // The Design Wizard's verdict on the top block's default layout: four sentences joined by
  // two blanks (the design's function units, the part, how far placing and routing are, and
  // the question or the closing remark). a, b and c are zeroed, then count the layout uses of
  // the hierarchy with their own items unplaced, with items unplaced inside their instances,
  // and placed throughout; `routed` (when given) whether the top layout checks as routed.
  // The first three sentences, and the remark of a complete design, go to the Session Log
  // (INFO, Design Wizard). Empty, and nothing reported, without a top block. Defined with
  // the session's commands (session/edwizard.cpp): it checks the routing.
  String designWizardSummary(int& a, int& b, int& c, bool* routed = nullptr);

private:
  String currentLayoutName_;
  String extension_;
};

}  // namespace tw
