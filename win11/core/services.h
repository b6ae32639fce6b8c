#pragma once
// The platform services the desktop program asks of its toolkit, as interfaces: help, the
// open-file chooser, the colour chooser and the report and question boxes. The program
// installs the toolkit's forms; tests give fakes, so the logic around them runs without a
// display.

#include <optional>
#include <string>
#include <vector>

namespace tw::ui {

// Help topics of messages are numbered message id + 0x30000.
constexpr int kMessageHelpBase = 0x30000;
constexpr int helpTopicForMessage(int messageId) { return messageId + kMessageHelpBase; }

class HelpService {
public:
  virtual ~HelpService() = default;
  // Shows the topic; false when it cannot be shown.
  virtual bool showTopic(int topic) = 0;
};

// Shows a help topic; one that cannot be shown is reported (INFO, System, "Help").
void showHelpTopic(HelpService& help, int topic);

// One pair of a filter text in the "description|patterns|...||" form.
struct FileFilter {
  std::string description;
  std::string patterns;   // "*.edn;*.des"
};

// The pairs of a filter text; the empty pairs that end it are dropped.
std::vector<FileFilter> parseFileFilter(const std::string& filter);
// The same pairs as one "description|patterns|..." text without the empty end.
std::string fileFilterWildcard(const std::string& filter);
// A chosen name without an extension gets the default one (given without its dot).
std::string withDefaultExtension(const std::string& path, const std::string& extension);

struct OpenFileRequest {
  std::string title;
  std::string filter;            // "description|patterns|...||"
  std::string defaultExtension;  // without its dot
  int helpTopic = 0;             // 0: no help button
};

class FileChooser {
public:
  virtual ~FileChooser() = default;
  // The chosen path, or nothing when the user cancelled.
  virtual std::optional<std::string> chooseOpenFile(const OpenFileRequest& request) = 0;
};

struct Colour {
  unsigned char red = 0, green = 0, blue = 0;
  bool operator==(const Colour&) const = default;
};

class ColourPicker {
public:
  virtual ~ColourPicker() = default;
  // The chosen colour, or nothing when the user cancelled; the title names what is coloured.
  virtual std::optional<Colour> chooseColour(Colour initial, const std::string& title = "") = 0;
};

// The severity icon of a report box.
enum class ReportIcon { Information, Exclamation, Stop };
ReportIcon reportIconFor(int severity);

// Answers of a question: 0 Yes, 1 No, 2 Cancel (also Escape and the close box).
enum QuestionAnswer : int { kAnswerYes = 0, kAnswerNo = 1, kAnswerCancel = 2 };

class MessageBoxService {
public:
  virtual ~MessageBoxService() = default;
  // Runs the modal report box; true when the user asked (through its options) to show no
  // further report boxes for the rest of the command.
  virtual bool showReport(const std::string& text, ReportIcon icon, int helpTopic) = 0;
  // Runs the modal Yes/No/Cancel question box; a QuestionAnswer.
  virtual int askQuestion(const std::string& text, int helpTopic) = 0;
};

}  // namespace tw::ui
