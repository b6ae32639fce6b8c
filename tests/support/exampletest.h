#pragma once
// Support for the tests that run the example netlists of data/examples: a fixture with an
// edit session installed, the names of the examples, opening one as the headless driver
// does, and the layouts of a design bottom up.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "design/instance.h"
#include "design/phlay.h"
#include "files/edifdes.h"
#include "files/toplay.h"
#include "session/edsess.h"
#include "testsupport.h"

namespace tw::test {

class ExampleTest : public EngineTest {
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

inline std::vector<const char*> exampleNames() {
  return {"adder16", "counter8", "latch4", "lfsr16", "mult4x4", "seqdet", "shiftreg8"};
}

// Copies the example's netlist into dir, imports it there and loads the design written.
// The caller has made dir the current directory.
inline ::testing::AssertionResult openExample(const std::string& dir, const char* name,
                                              TopLayout& design) {
  std::filesystem::copy_file(std::string(TW_TEST_SOURCE_DIR) + "/data/examples/" + name + ".edn",
                             dir + "/" + name + ".edn",
                             std::filesystem::copy_options::overwrite_existing);
  if (!importEdifNetlist(String(dir.c_str()), String(name)))
    return ::testing::AssertionFailure() << name << " does not import";
  design.setName(String(name));
  design.setDirectory(String(dir.c_str()));
  if (!design.load()) return ::testing::AssertionFailure() << name << " does not load";
  return ::testing::AssertionSuccess();
}

// The layouts below the layout first (each once), then the layout.
inline void layoutsBottomUp(Layout* layout, std::set<Layout*>& seen, std::vector<Layout*>& order) {
  if (!seen.insert(layout).second) return;
  TypedListIterator<InstanceRef> refs = layout->instanceIterator();
  for (InstanceRef* r = refs.first(); r != nullptr; r = refs.next())
    if (Layout* sub = r->resolveLayout(layout)) layoutsBottomUp(sub, seen, order);
  order.push_back(layout);
}

}  // namespace tw::test
