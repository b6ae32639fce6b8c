#pragma once
// The save-file chooser the output dialogs ask for a file name, as an interface: the program
// installs the toolkit's, tests answer from a script.

#include <optional>
#include <string>

namespace tw::ui {

struct SaveFileRequest {
  std::string title;
  std::string filter;            // "description|patterns|...||"
  std::string initialName;       // the file name shown first; may be empty
  std::string defaultExtension;  // without its dot; empty for none
  int helpTopic = 0;
};

class SaveFileChooser {
public:
  virtual ~SaveFileChooser() = default;
  // The chosen full path (asking before an existing file is replaced), or nothing when the
  // user cancelled. The chooser opens in the current directory.
  virtual std::optional<std::string> chooseSaveFile(const SaveFileRequest& request) = 0;
};

// Digits typed into a number edit: every other character is dropped at once and the
// selection moves left by the characters dropped before each of its ends. With an upper
// bound, a larger value becomes the bound itself with the caret after it.
struct DigitEdit {
  std::string text;
  long from = 0;
  long to = 0;
  bool changed = false;   // the edit's text must be replaced
};
DigitEdit filterDigits(const std::string& text, long from, long to, int upperBound = -1);

// The decimal value of a text of digits (anything else ends it), saturating at `limit`; an
// empty text is 0. Long digit strings never wrap round to negative counts.
int saturatingValue(const std::string& text, int limit);

}  // namespace tw::ui
