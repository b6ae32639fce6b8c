/*
 * Toolkit-independent helpers behind the dialogs: filter texts are split into pairs and rejoined,
 * names get extensions, severities get icons, and a failed help request becomes a report.
 */
#include "core/services.h"

#include "foundation/msgids.h"
#include "foundation/util.h"

namespace tw::ui {

void showHelpTopic(HelpService& help, int topic) {
  if (!help.showTopic(topic)) {
    reportMessage(Severity::Info, MessageModule::System, String("Help"),
                  kMsgHelpTopicNotAvailable, topic);
  }
}

std::vector<FileFilter> parseFileFilter(const std::string& filter) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  // The test includes the end of the text, so a closing bar still yields an empty last field:
  // "a|b||" gives "a", "b", "" and "".
  while (start <= filter.size()) {
    const std::size_t bar = filter.find('|', start);
    if (bar == std::string::npos) {
      fields.push_back(filter.substr(start));
      break;
    }
    fields.push_back(filter.substr(start, bar - start));
    start = bar + 1;
  }
  std::vector<FileFilter> pairs;
  // A last field without a partner is ignored, and the first wholly empty pair ends the list even
  // if more text follows.
  for (std::size_t i = 0; i + 1 < fields.size(); i += 2) {
    if (fields[i].empty() && fields[i + 1].empty()) break;
    pairs.push_back({fields[i], fields[i + 1]});
  }
  return pairs;
}

std::string fileFilterWildcard(const std::string& filter) {
  std::string wildcard;
  for (const FileFilter& pair : parseFileFilter(filter)) {
    if (!wildcard.empty()) wildcard += '|';
    wildcard += pair.description + '|' + pair.patterns;
  }
  return wildcard;
}

std::string withDefaultExtension(const std::string& path, const std::string& extension) {
  if (extension.empty()) return path;
  // Only the part after the last separator is searched, so "dir.v1/out" with "txt" becomes
  // "dir.v1/out.txt", while a dot anywhere in the name itself leaves the path unchanged.
  const std::size_t slash = path.find_last_of("/\\");
  const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
  if (path.find('.', name) != std::string::npos) return path;
  return path + '.' + extension;
}

ReportIcon reportIconFor(int severity) {
  switch (static_cast<Severity>(severity)) {
    case Severity::Warning: return ReportIcon::Exclamation;
    case Severity::Error:
    case Severity::Fatal: return ReportIcon::Stop;
    default: return ReportIcon::Information;
  }
}

}  // namespace tw::ui
