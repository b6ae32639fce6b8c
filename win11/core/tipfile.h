#pragma once
// The tips of the tip-of-the-day dialog: read one at a time from "tarnwell.tip" in the data
// directory (`tipsFileName`, where the part data are read), the place kept in [Tip] "FilePos"
// and restarted when the file's time changes.

#include <cstdio>
#include <string>

namespace tw::ui {


class TipFile {
public:
  // Reads [Tip], opens the tips file and reads the first tip of this showing.
  TipFile();
  // Stores the file position of the next tip in [Tip] "FilePos".
  ~TipFile();
  TipFile(const TipFile&) = delete;
  TipFile& operator=(const TipFile&) = delete;

  // The tip with its line end; string 183 (kMsgTipsFileMissing) without a file; empty when the file holds no
  // tip line.
  const std::string& tip() const { return tip_; }
  bool fileOpen() const { return file_ != nullptr; }
  // A seek or rewind failed (the dialog shows string 184, kMsgTipsFileTrouble).
  bool trouble() const { return trouble_; }

  // The start-up check box: ticked stores [Tip] "StartUp" 0.
  bool showAtStartup() const { return showAtStartup_; }
  void setShowAtStartup(bool show) { showAtStartup_ = show; }

  // Next Tip.
  void nextTip();
  // Close: keeps the check box in [Tip] "StartUp".
  void close();

private:
  std::FILE* file_ = nullptr;
  std::string tip_;
  bool showAtStartup_ = true;
  bool trouble_ = false;
};

}  // namespace tw::ui
