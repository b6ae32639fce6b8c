/*
 * Holds the state and decisions behind four small dialogs, apart from their controls. Each object
 * gathers its choices when constructed, from a block's layouts, the part list or the probe and
 * profile, and an accept call later turns the user's answer into a stored name, a new layout or
 * saved settings. Selections travel as indices into the lists gathered at construction, so a
 * dialog must show those lists in the same order.
 */
#include "core/ldialogs.h"
#include "core/listord.h"

#include <algorithm>
#include <cctype>

#include "core/winprobe.h"
#include "design/instance.h"
#include "design/phlay.h"
#include "device/ensmngr.h"
#include "foundation/profile.h"
#include "foundation/ptrlist.h"
#include "foundation/transfrm.h"
#include "foundation/util.h"
#include "session/edsess.h"

namespace tw::ui {

// Copies the names out of the block's layouts and sorts them without regard to case, with the
// bytes breaking ties: "beta", "alpha", "Alpha" come back as "Alpha", "alpha", "beta".
std::vector<String> blockLayoutNames(const InstanceRef& reference) {
  std::vector<String> names;
  TypedListIterator<Layout> it = reference.blockLayoutIterator();
  for (Layout* layout = it.first(); layout != nullptr; layout = it.next())
    names.push_back(layout->name());
  std::sort(names.begin(), names.end(),
            [](const String& a, const String& b) { return listTextLess(a.view(), b.view()); });
  return names;
}

// ---- Change Layout -----------------------------------------------------------------------

ChangeLayoutChoice::ChangeLayoutChoice(InstanceRef* reference) {
  // Resolved without a parent layout; when that yields none, the current name stays empty.
  if (Layout* layout = reference->resolveLayout(nullptr)) current_ = layout->name();
  layouts_ = blockLayoutNames(*reference);
}

void ChangeLayoutChoice::accept(int selected) {
  chosen_ = selected >= 0 && selected < static_cast<int>(layouts_.size())
                ? layouts_[static_cast<std::size_t>(selected)]
                : String();
}

// ---- New Layout --------------------------------------------------------------------------

NewLayoutChoice::NewLayoutChoice(InstanceRef* reference)
    : reference_(reference), layouts_(blockLayoutNames(*reference)) {
  // The default of 0 would index an empty list in selectionChanged and accept; -1 makes both skip
  // the lookup.
  if (layouts_.empty()) existing = -1;
}

const std::vector<const char*>& NewLayoutChoice::transformNames() {
  static const std::vector<const char*> names = {"None",      "Rotate 90", "Rotate 180",
                                                 "Rotate 270", "Reflect 0", "Reflect 45",
                                                 "Reflect 90", "Reflect 135"};
  return names;
}

void NewLayoutChoice::basedOnClicked() {
  if (basedOn) saved_ = name;
  else name = saved_;
}

void NewLayoutChoice::selectionChanged() {
  // Starting again from the remembered name keeps an earlier constraint name from sticking. It
  // relies on basedOnClicked having stored that name, since an empty saved_ would clear the field.
  name = saved_;
  if (existing < 0 || transform < 0) return;
  if (layouts_[static_cast<std::size_t>(existing)] == "DEFAULT" && transform != Transform::NONE)
    name = Transform(transform).constraintText();
}

bool NewLayoutChoice::accept(CommandSession& session) {
  if (name.isEmpty()) return false;
  String source;
  Transform turn(Transform::NONE);
  // With the box clear, the list selections are ignored and the session gets a null source and no
  // transform.
  if (basedOn) {
    if (existing >= 0) source = layouts_[static_cast<std::size_t>(existing)];
    turn = Transform::fromIndex(transform);
  }
  session.newLayoutFromInstanceCopy(reference_, name, source.isEmpty() ? nullptr : &source,
                                    turn);
  return true;
}

// ---- Select Part -------------------------------------------------------------------------

PartChoice::PartChoice() : partFile_(partListFileName()) {
  PtrList list;
  loadPartList(list);
  const Part* loaded = currentPart();
  TypedListIterator<Part> it(list);
  for (Part* part = it.first(); part != nullptr; part = it.next()) {
    // Tested before the push, so the size is this part's index: a match on the third part gives 2.
    // The first match wins.
    if (initial_ < 0 && loaded != nullptr && part->sameName(*loaded))
      initial_ = static_cast<int>(parts_.size());
    parts_.push_back(part);
  }
  if (initial_ < 0 && !parts_.empty()) initial_ = 0;
}

void PartChoice::accept(int selected) {
  // An index out of range keeps the earlier choice, whereas ChangeLayoutChoice::accept replaces it
  // with the empty name.
  if (selected >= 0 && selected < static_cast<int>(parts_.size()))
    chosen_ = parts_[static_cast<std::size_t>(selected)]->name();
}

bool PartChoice::selectedPart(String& out) const {
  // Written even when the answer is false, so out is then empty.
  out = chosen_;
  return !chosen_.isEmpty();
}

// ---- Cross Probe Options -----------------------------------------------------------------

CrossProbeOptions::CrossProbeOptions(CrossProbe& probe)
    : workDirectory(profileString("Viewlogic", "WDIR", "C:\\WVOFFICE\\STANDARD")),
      licenseFile(profileString("Viewlogic", "License", "C:\\WVOFFICE\\standard\\license.dat")),
      probe_(probe) {
  // Called only for its range check, so a bad kind fails at construction, before checkedTarget
  // uses it as an index.
  kind();
}

int CrossProbeOptions::kind() const {
  const int kind = probe_.kind();
  if (kind < 0 || kind > 2) TW_FATAL();
  return kind;
}

void CrossProbeOptions::targetClicked(int id) {
  // An id outside the table leaves the probe unchanged; 324 sets kind 1.
  for (int kind = 0; kind < 3; ++kind)
    if (kTargetIds[kind] == id) probe_.setKind(kind);
}

void CrossProbeOptions::accept(const String& directory, const String& license) {
  workDirectory = directory;
  licenseFile = license;
  setProfileString("Viewlogic", "WDIR", directory.c_str());
  setProfileString("Viewlogic", "License", license.c_str());
}

}  // namespace tw::ui
