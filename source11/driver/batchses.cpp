#include "driver/batchses.h"

#include <ostream>

#include "files/edifdes.h"
#include "files/toplay.h"
#include "foundation/paths.h"
#include "foundation/util.h"
#include "script/journal.h"
#include "script/scrsess.h"

namespace tw {

namespace {

const char kOpenFile[] = "Open File";

}  // namespace

BatchSession::BatchSession() = default;
BatchSession::~BatchSession() = default;

void BatchSession::closeDesign() { design_.reset(); }

namespace {

// The journal's line for an open: a script line that opens the same file again. The path
// is written as a quoted script text, so a quote or backslash in it cannot end the text.
void journalOpen(const String& path) {
  bool open = false;
  std::ostream& out = journalStream(open);
  if (!open) return;
  out << "open(\"";
  for (char c : path.view()) {
    if (c == '\n') {
      out << "\\n";
      continue;
    }
    if (c == '"' || c == '\\') out << '\\';
    out << c;
  }
  out << "\");\n";
  out.flush();
}

}  // namespace

bool BatchSession::openFile(const String& path) {
  journalOpen(path);
  return openFileUnjournaled(path);
}

bool BatchSession::openFileUnjournaled(const String& path) {
  String directory;
  if (!fullDirectoryName(normalizeSeparators(path), directory)) {
    reportMessage(Severity::Warning, MessageModule::System, kOpenFile, 49346, path);
    return false;
  }
  String file;
  baseFileName(path, file);
  DirectoryGuard back;
  if (!changeDirectory(directory)) {
    reportMessage(Severity::Warning, MessageModule::System, kOpenFile, 49230, directory);
    return false;
  }
  String extension, name;
  if (!splitFileName(file, extension, name) || !fileExists(file)) {
    reportMessage(Severity::Warning, MessageModule::System, kOpenFile, 49347, file, directory);
    return false;
  }
  if (extension == "edn" || extension == "des") {
    if (design_) {
      reportMessage(Severity::Error, MessageModule::System, kOpenFile, 49348, design_->name());
      return false;
    }
  }
  if (extension == "edn") {
    if (!importEdif(directory, name)) return false;
    // The design written is opened as part of this request: a replayed journal imports and
    // opens once.
    return openFileUnjournaled(joinPath(directory, name + ".des"));
  }
  if (extension == "des") return openDesignFile(directory, name);
  if (extension == "qsc") return runScriptFile(directory, file);
  reportMessage(Severity::Error, MessageModule::System, kOpenFile, 49349, extension);
  return false;
}

bool BatchSession::importEdif(const String& directory, const String& name) {
  return importEdifNetlist(directory, name);
}

bool BatchSession::openDesignFile(const String& directory, const String& name) {
  design_ = std::make_unique<TopLayout>();
  design_->setName(name);
  design_->setDirectory(directory);
  bool ok = design_->load();
  if (!ok) design_.reset();
  return ok;
}

}  // namespace tw
