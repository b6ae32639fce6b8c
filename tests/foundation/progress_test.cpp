// The progress calls reach the installed display and nothing without one.

#include "foundation/progress.h"
#include "progressfake.h"
#include "testsupport.h"

namespace tw {
namespace {

TEST(ProgressTest, CallsReachTheInstalledDisplayOnly) {
  beginProgress(true);   // nothing installed: nothing happens
  showProgressText(String("lost"), 3);
  {
    test::RecordingProgress progress;
    EXPECT_EQ(progressDisplay(), &progress);
    beginProgress(true);
    setProgressRange(0, 40);
    setProgressPosition(12);
    showProgressText(String("Score = 1.0000"), 3);
    showProgressText(String("Route..."), 2);
    endProgress();
    ASSERT_EQ(progress.events.size(), 6u);
    EXPECT_EQ(progress.events[0].call, "begin");
    EXPECT_EQ(progress.events[0].a, 1);
    EXPECT_EQ(progress.events[1].b, 40);
    EXPECT_EQ(progress.events[2].a, 12);
    EXPECT_EQ(progress.lines[3], "Score = 1.0000");
    EXPECT_EQ(progress.lines[2], "Route...");
    EXPECT_EQ(progress.events[5].call, "end");
  }
  EXPECT_EQ(progressDisplay(), nullptr);   // the recorder put the old one back
}

}  // namespace
}  // namespace tw
