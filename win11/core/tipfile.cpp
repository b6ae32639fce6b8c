#include "core/tipfile.h"

#include <sys/stat.h>

#include <cctype>
#include <ctime>

#include "device/ensmngr.h"
#include "foundation/msgids.h"
#include "foundation/profile.h"
#include "foundation/util.h"

namespace tw::ui {

namespace {

// The file's modification time as ctime text without its trailing white space.
std::string timeStamp(std::FILE* file) {
  struct stat info {};
  if (fstat(fileno(file), &info) != 0) return std::string();
  char text[64] = {};
  const std::tm* local = std::localtime(&info.st_mtime);
  if (!local || !std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", local)) return {};
  std::string stamp = text;
  while (!stamp.empty() && std::isspace(static_cast<unsigned char>(stamp.back()))) stamp.pop_back();
  return stamp;
}

bool isTipLine(const char* line) {
  const char c = line[0];
  return c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != ';' && c != '\0';
}

}  // namespace

TipFile::TipFile() {
  showAtStartup_ = profileInt("Tip", "StartUp", 0) == 0;
  long position = profileInt("Tip", "FilePos", 0);
  // In the folder the part data are read from: the setting joined as a folder, whether or not
  // it ends in a separator, and a relative one taken from where the program started.
  const String path = tipsFileName();
  file_ = std::fopen(path.c_str(), "r");
  if (!file_) {
    tip_ = lookupMessageText(kMsgTipsFileMissing).c_str();
    return;
  }
  noteDataFileRead(path);
  const std::string stamp = timeStamp(file_);
  if (stamp != profileString("Tip", "TimeStamp", "").c_str()) {
    position = 0;
    setProfileString("Tip", "TimeStamp", stamp.c_str());
  }
  if (position < 0 || std::fseek(file_, position, SEEK_SET) != 0) {
    trouble_ = true;
    return;
  }
  nextTip();
}

TipFile::~TipFile() {
  if (file_) {
    const long position = std::ftell(file_);
    if (position >= 0) setProfileInt("Tip", "FilePos", static_cast<int>(position));
    std::fclose(file_);
  }
}

void TipFile::nextTip() {
  if (!file_) return;
  char line[1000];
  // At most one wrap: a file without a tip line gives an empty tip after one pass.
  int wraps = 0;
  while (true) {
    if (!std::fgets(line, sizeof line, file_)) {
      if (++wraps > 1) {
        tip_.clear();
        return;
      }
      std::clearerr(file_);
      if (std::fseek(file_, 0, SEEK_SET) != 0) {
        trouble_ = true;
        tip_.clear();
        return;
      }
      continue;
    }
    if (isTipLine(line)) {
      tip_ = line;
      return;
    }
  }
}

void TipFile::close() { setProfileInt("Tip", "StartUp", showAtStartup_ ? 0 : 1); }

}  // namespace tw::ui
