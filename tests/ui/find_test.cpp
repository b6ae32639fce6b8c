// Find on a layout with an editor on the recording canvas: the sorted list of each kind, the
// list's selection carried into the layout with redraws and cross-probes, Select All.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../router/routertest.h"
#include "core/find.h"
#include "design/instance.h"
#include "design/siob.h"
#include "design/spad.h"
#include "draw/canvas.h"
#include "draw/colors.h"
#include "draw/drawmgr.h"
#include "recview.h"

namespace tw::ui {
namespace {

using test::RecordingProbe;
using test::RecordingView;

TEST(ListOrderTest, LettersIgnoreCaseThenBytesDecide) {
  const struct {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"abc", "ABD", -1},   // case does not count while the letters differ
      {"B", "a", 1},
      {"A", "a", -1},       // equal but for case: bytes
      {"aB", "Ab", 1},
      {"ab", "abc", -1},    // a proper prefix first
      {"", "", 0},
      {"x10", "x9", -1},    // no numeric order
      {"_a", "a", -1},      // '_' (0x5F) before 'a', though after 'A'
      {"\xe9", "z", 1},     // bytes above 0x7F after ASCII
      {"same", "same", 0},
  };
  const auto sign = [](const char* a, const char* b) {
    const int got = compareListTexts(a, b);
    return (got > 0) - (got < 0);
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sign(c.a, c.b), c.sign) << c.a << " / " << c.b;
    EXPECT_EQ(sign(c.b, c.a), -c.sign) << c.b << " / " << c.a;
  }
}

class FindTest : public test::RoutedLayoutTest {
protected:
  void SetUp() override {
    RoutedLayoutTest::SetUp();
    session_.setProbe(&probe);
  }
  void TearDown() override {
    session_.setProbe(nullptr);
    RoutedLayoutTest::TearDown();
  }
  // An editor on the layout drawing on the recording canvas.
  DrawManager& editor() {
    dm = std::make_unique<DrawManager>(layout_, &view);
    dm->fitLayout(Point(952, 952));
    dm->setViewBox(Box(0, 0, 7, 7));
    dm->setCanvas(&canvas);
    return *dm;
  }
  SFu* unit(const char* name, int x, int y) {
    SFu* u = placedUnit(top_, layout_, x, y);
    u->setName(String(name));
    return u;
  }
  static std::vector<std::string> texts(const FindController& find) {
    std::vector<std::string> out;
    for (const FindEntry& e : find.entries()) out.push_back(e.text);
    return out;
  }
  // The layout's selected objects in the order they were selected.
  std::vector<SObject*> selectedOrder() const {
    std::vector<SObject*> out;
    TypedListIterator<SObject> it = selectedItemsOf(layout_);
    for (SObject* o = it.first(); o != nullptr; o = it.next()) out.push_back(o);
    return out;
  }
  static std::vector<bool> flags(std::initializer_list<int> on, std::size_t n) {
    std::vector<bool> out(n, false);
    for (int i : on) out[static_cast<std::size_t>(i)] = true;
    return out;
  }

  RecordingProbe probe;
  RecordingView view;
  RecordingCanvas canvas;
  std::unique_ptr<DrawManager> dm;
};

TEST_F(FindTest, OpensOnUnitsSortedWithTheFirstSelectedOnTop) {
  SFu* u10 = unit("u10", 1, 1);
  unit("U2", 2, 1);
  SFu* a = unit("a7", 3, 1);
  unit("B1", 4, 1);
  layout_->select(u10);
  layout_->select(a);
  FindController find(editor());
  find.kindChanged(0);
  EXPECT_EQ(find.kind(), kFindUnits);
  EXPECT_EQ(texts(find), (std::vector<std::string>{"a7", "B1", "u10", "U2"}));
  std::vector<bool> selected;
  for (const FindEntry& e : find.entries()) selected.push_back(e.selected);
  EXPECT_EQ(selected, (std::vector<bool>{true, false, true, false}));
  EXPECT_EQ(find.topIndex(), 0);
  layout_->deselect(a);
  find.fillList();
  EXPECT_EQ(find.topIndex(), 2);
  // No choice: the kind and the list stay.
  find.kindChanged(-1);
  EXPECT_EQ(find.kind(), kFindUnits);
  EXPECT_EQ(find.entries().size(), 4u);
  EXPECT_TRUE(probe.names.empty());   // filling selects nothing
}

TEST_F(FindTest, PickingEntriesSelectsExactlyThoseAndUnpickingDeselectsAtOnce) {
  std::vector<SFu*> units = {unit("A", 1, 1), unit("B", 2, 1), unit("C", 3, 1), unit("D", 4, 1)};
  SFu* stray = units[3];
  layout_->select(stray);   // selected before Find opened, then not picked
  FindController find(editor());
  find.kindChanged(kFindUnits);
  // A shift pick of A..C after D was listed as selected.
  find.applySelection(flags({0, 1, 2}, 4));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(layout_->isSelected(units[i])) << i;
  EXPECT_FALSE(layout_->isSelected(stray));
  EXPECT_EQ(probe.names, (std::vector<std::string>{"A", "B", "C", ""}));
  EXPECT_EQ(view.opened, 1);   // one drawing context for the change
  EXPECT_EQ(view.released, 1);
  EXPECT_NE(std::find_if(canvas.records().begin(), canvas.records().end(),
                         [](const CanvasRecord& r) {
                           return r.kind == CanvasRecord::PEN && r.x == kColorSelected;
                         }),
            canvas.records().end());
  // A control click takes B out: only B changes.
  probe.names.clear();
  find.applySelection(flags({0, 2}, 4));
  EXPECT_FALSE(layout_->isSelected(units[1]));
  EXPECT_TRUE(layout_->isSelected(units[0]));
  EXPECT_TRUE(layout_->isSelected(units[2]));
  EXPECT_EQ(probe.names, std::vector<std::string>{""});
  EXPECT_TRUE(find.entries()[2].selected);
  EXPECT_FALSE(find.entries()[1].selected);
}

TEST_F(FindTest, EachKindListsItsObjectsAndSelectAllReachesEveryOne) {
  addBlock("CNT4");
  top_->getOrCreateInstance(String("CNT4"), String("U1"));
  top_->getOrCreateInstance(String("CNT4"), String("u0"));
  layout_->syncInstances();
  layout_->linkSubLayouts();
  top_->findOrCreateIob(String("IO_B"));
  top_->findOrCreateIob(String("io_a"));
  top_->findOrCreatePad(String("P9"));
  SFu* a = unit("A", 2, 2);
  SFu* b = unit("B", 2, 4);
  Net* n = netFrom(top_, "N", a);
  n->addSinkPin(b, SFu::X1);
  n->addSinkPin(unit("C", 5, 5), SFu::X2);
  collect(layout_);

  const struct {
    int kind;
    std::vector<std::string> texts;
    int (*selectedCount)(Layout*);
  } kinds[] = {
      {kFindUnits, {"A", "B", "C"}, [](Layout* l) { return l->countSelected(3); }},
      {kFindIobs, {"io_a", "IO_B"}, [](Layout* l) { return l->countSelected(3); }},
      {kFindInstances, {"u0 (CNT4) DEFAULT", "U1 (CNT4) DEFAULT"},
       [](Layout* l) { return l->countSelected(4); }},
      {kFindPads, {"P9"}, [](Layout* l) { return l->countSelected(3); }},
      {kFindNets, {}, [](Layout* l) { return l->countSelected(2); }},
  };
  FindController find(editor());
  for (const auto& k : kinds) {
    find.kindChanged(k.kind);
    if (k.kind == kFindNets) {
      ASSERT_EQ(find.entries().size(), 2u);
      EXPECT_EQ(find.entries()[0].text,
                static_cast<RouteSink*>(find.entries()[0].object)->describe().str());
    } else {
      EXPECT_EQ(texts(find), k.texts) << k.kind;
    }
    const int n = static_cast<int>(find.entries().size());
    probe.names.clear();
    find.selectAll(true);
    EXPECT_EQ(k.selectedCount(layout_), n) << k.kind;
    EXPECT_EQ(static_cast<int>(probe.names.size()), n) << k.kind;
    for (const FindEntry& e : find.entries()) EXPECT_TRUE(e.selected);
    // Select All again calls every object again, without comparing.
    probe.names.clear();
    find.selectAll(true);
    EXPECT_EQ(static_cast<int>(probe.names.size()), n) << k.kind;
    find.selectAll(false);
    EXPECT_EQ(k.selectedCount(layout_), 0) << k.kind;
    for (const FindEntry& e : find.entries()) EXPECT_FALSE(e.selected);
  }
}

// Select All makes the calls that picking every entry one by one makes.
TEST_F(FindTest, SelectAllProbesAsPickingEachEntryDoes) {
  for (const char* name : {"K", "b", "A", "c"}) unit(name, static_cast<int>(*name) % 7, 1);
  FindController find(editor());
  find.kindChanged(kFindUnits);
  const std::size_t n = find.entries().size();
  std::vector<bool> picked(n, false);
  for (std::size_t i = 0; i < n; ++i) {
    picked[i] = true;
    find.applySelection(picked);
  }
  const std::vector<std::string> oneByOne = probe.names;
  const std::vector<SObject*> orderOneByOne = selectedOrder();
  find.selectAll(false);
  probe.names.clear();
  find.selectAll(true);
  EXPECT_EQ(probe.names, oneByOne);
  EXPECT_EQ(selectedOrder(), orderOneByOne);
  EXPECT_EQ(oneByOne, (std::vector<std::string>{"A", "b", "c", "K"}));
}

}  // namespace
}  // namespace tw::ui
