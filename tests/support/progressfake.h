#pragma once
// A progress display for tests: installed for its lifetime, it records every call and keeps
// the last text of each line.

#include <string>
#include <vector>

#include "foundation/progress.h"

namespace tw::test {

class RecordingProgress : public ProgressDisplay {
public:
  struct Event {
    std::string call;   // "begin", "end", "text", "range", "position"
    std::string text;
    int a = 0;          // showBar, line, low or position
    int b = 0;          // high
  };

  RecordingProgress() : previous_(setProgressDisplay(this)) {}
  ~RecordingProgress() override { setProgressDisplay(previous_); }
  RecordingProgress(const RecordingProgress&) = delete;
  RecordingProgress& operator=(const RecordingProgress&) = delete;

  void begin(bool showBar) override { events.push_back({"begin", "", showBar ? 1 : 0, 0}); }
  void end() override { events.push_back({"end", "", 0, 0}); }
  void showText(const String& text, int line) override {
    events.push_back({"text", text.c_str(), line, 0});
    if (line >= 1 && line <= 4) lines[line] = text.c_str();
  }
  void setRange(int low, int high) override { events.push_back({"range", "", low, high}); }
  void setPosition(int position) override { events.push_back({"position", "", position, 0}); }

  std::vector<Event> events;
  std::string lines[5];   // lines[1..4]: the last text shown on each

private:
  ProgressDisplay* previous_;
};

}  // namespace tw::test
