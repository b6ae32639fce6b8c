// Every example netlist, imported, opened and placed bottom up, routes: each layout's
// connections check as routed afterwards, except clock and clear loads and connections from
// global lines, which the pre-routing of global signals is to serve.

#include <filesystem>
#include <set>
#include <vector>

#include "design/block.h"
#include "design/phlay.h"
#include "device/phconn.h"
#include "files/edifdes.h"
#include "files/toplay.h"
#include "foundation/paths.h"
#include "placer/pcalls.h"
#include "progressfake.h"
#include "router/edprop.h"
#include "router/layacts.h"
#include "router/laysinks.h"
#include "session/actrec.h"
#include "session/edsess.h"
#include "testsupport.h"

namespace tw {
namespace {

class RouteExampleTest : public test::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    setEditSession(&session_);
  }
  void TearDown() override {
    setEditSession(nullptr);
    EngineTest::TearDown();
  }
  EditSession session_;
};

void bottomUp(Layout* layout, std::set<Layout*>& seen, std::vector<Layout*>& order) {
  if (!seen.insert(layout).second) return;
  TypedListIterator<InstanceRef> refs = layout->instanceIterator();
  for (InstanceRef* r = refs.first(); r != nullptr; r = refs.next())
    if (Layout* sub = r->resolveLayout(layout)) bottomUp(sub, seen, order);
  order.push_back(layout);
}

// A connection that pre-routing serves: from a global line, or into a clock or clear.
bool waitsForPreRouting(RouteSink* sink) {
  PhOutput* source = sink->physicalSource();
  PhInput* pin = sink->physicalSink();
  if (source != nullptr && source->owner()->isOnGlobal()) return true;
  if (pin == nullptr) return false;
  int index = pin->owner()->inputIndex(pin);
  return pin->owner()->isOnPfu() && (index == 3 || index == 4);
}

TEST_F(RouteExampleTest, EveryPlacedExampleRoutes) {
  std::string dir = test::scratchDirectory("router-examples");
  for (const char* name :
       {"adder16", "counter8", "latch4", "lfsr16", "mult4x4", "seqdet", "shiftreg8"}) {
    std::filesystem::copy_file(std::string(TW_TEST_SOURCE_DIR) + "/data/examples/" + name + ".edn",
                               dir + "/" + name + ".edn",
                               std::filesystem::copy_options::overwrite_existing);
    DirectoryGuard back;
    ASSERT_TRUE(changeDirectory(String(dir.c_str())));
    ASSERT_TRUE(importEdifNetlist(String(dir.c_str()), String(name))) << name;
    TopLayout design;
    design.setName(String(name));
    design.setDirectory(String(dir.c_str()));
    ASSERT_TRUE(design.load()) << name;
    Layout* top = design.findLayout(String());
    ASSERT_NE(top, nullptr) << name;
    std::set<Layout*> seen;
    std::vector<Layout*> order;
    bottomUp(top, seen, order);
    test::RecordingProgress progress;
    for (Layout* layout : order) {
      ASSERT_TRUE(placeBlock(layout, true)) << name;
      prepareLayout(layout);
      LayoutActionRecord route(LayoutActionRecord::kRoute);
      runLayoutAction(layout, route);
      LayoutSinkIterator it(layout);
      for (RouteSink* s = it.first(); s != nullptr; s = it.next()) {
        int status = routeSinkByMode(layout, kModeCheck, s);
        if (status == kRouteFailed && waitsForPreRouting(s)) continue;
        EXPECT_TRUE(status == kRouteDone || status == kRouteNothing || status == kRouteSkipped)
            << name << ": " << s->describe().c_str() << " " << status;
      }
    }
  }
}

}  // namespace
}  // namespace tw
