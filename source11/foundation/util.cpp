#include "foundation/util.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <set>

#include "foundation/msgids.h"
#include "foundation/paths.h"

namespace tw {

// ---- names of the enumerations ----------------------------------------------------------------

namespace {
const char* const kSeverityNames[] = {"SILENT", "INFO", "WARNING", "ERROR", "FATAL"};
const char* const kModuleNames[] = {
    "Editor", "EDIF reader", "Reader", "CFG writer", "Optimize", "Optimize constraints", "Map",
    "Map constraints", "Place", "Place constraints", "Route", "Route constraints", "Timing",
    "Timing constraints", "Constraints", "Back annotate", "Bitweave", "Script", "System", "Draw",
    "OLE", "Design Wizard", "Flatten", "Package File"};
}  // namespace

const char* severityName(int severity) {
  if (severity < 0 || severity > 4) fatalError("util", 126);
  return kSeverityNames[severity];
}

const char* moduleName(int module) {
  if (module < 0 || module >= static_cast<int>(std::size(kModuleNames))) fatalError("util", 184);
  return kModuleNames[module];
}

// ---- template formatting -----------------------------------------------------------------------

std::string formatMessage(const char* tmpl, const MsgArg& a1, const MsgArg& a2, const MsgArg& a3) {
  const MsgArg* args[] = {&a1, &a2, &a3};
  int used = 0;
  std::string out;
  if (tmpl == nullptr) return out;
  for (const char* p = tmpl; *p;) {
    if (*p != '%') {
      out.push_back(*p++);
      continue;
    }
    if (p[1] == '%') {
      out.push_back('%');
      p += 2;
      continue;
    }
    // One conversion: flags, width, precision, length modifiers, then the conversion letter.
    const char* start = p++;
    while (*p && std::string_view("-+ #0").find(*p) != std::string_view::npos) ++p;
    while (*p >= '0' && *p <= '9') ++p;
    if (*p == '.') {
      ++p;
      while (*p >= '0' && *p <= '9') ++p;
    }
    while (*p == 'l' || *p == 'h' || *p == 'z' || *p == 'j' || *p == 't' || *p == 'L') ++p;
    char conv = *p;
    if (conv == '\0') {
      out.append(start);
      break;
    }
    ++p;
    std::string conversion(start, p);
    // Strip length modifiers; we supply the argument at a fixed width.
    std::string base;
    for (char c : conversion)
      if (c != 'l' && c != 'h' && c != 'z' && c != 'j' && c != 't' && c != 'L') base.push_back(c);
    static const MsgArg none;
    const MsgArg& arg = used < 3 ? *args[used] : none;
    ++used;
    char buf[512];
    switch (conv) {
      case 'd': case 'i': case 'u': case 'x': case 'X': case 'o': case 'c': {
        long long v = arg.kind() == MsgArg::Kind::Int ? arg.integer()
                      : arg.kind() == MsgArg::Kind::Real ? static_cast<long long>(arg.real())
                                                          : 0;
        std::string f = base.substr(0, base.size() - 1) + "ll" + conv;
        if (conv == 'c') f = base;
        if (conv == 'c') std::snprintf(buf, sizeof buf, f.c_str(), static_cast<int>(v));
        else std::snprintf(buf, sizeof buf, f.c_str(), v);
        out += buf;
        break;
      }
      case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': {
        double v = arg.kind() == MsgArg::Kind::Real  ? arg.real()
                   : arg.kind() == MsgArg::Kind::Int ? static_cast<double>(arg.integer())
                                                     : 0.0;
        std::snprintf(buf, sizeof buf, base.c_str(), v);
        out += buf;
        break;
      }
      case 's': {
        std::string text = arg.kind() == MsgArg::Kind::Text ? arg.text()
                           : arg.kind() == MsgArg::Kind::Int ? std::to_string(arg.integer())
                           : arg.kind() == MsgArg::Kind::Real ? std::to_string(arg.real())
                                                               : std::string();
        if (base == "%s") {
          out += text;
        } else {
          int n = std::snprintf(nullptr, 0, base.c_str(), text.c_str());
          std::string piece(static_cast<std::size_t>(n > 0 ? n : 0) + 1, '\0');
          std::snprintf(piece.data(), piece.size(), base.c_str(), text.c_str());
          piece.resize(n > 0 ? n : 0);
          out += piece;
        }
        break;
      }
      default:
        out.append(conversion);   // not a conversion we know: keep it as text
        --used;
        break;
    }
  }
  return out;
}

// ---- the Messenger --------------------------------------------------------------------------------

namespace {

Messenger& messengerState() {
  static Messenger m;
  return m;
}

JournalSink& journalSink() {
  static JournalSink sink;
  return sink;
}

ProgramEndHandler& endHandler() {
  static ProgramEndHandler handler;
  return handler;
}

void installDefaults(Messenger& m) {
  m = Messenger();
  // No window shows reports until the program installs one. The journal receives every
  // report through the logging step; the journal step as the display too would write each
  // comment line twice.
  m.display = nullptr;
  m.question = [](const String&, int) { return 0; };
  m.abortCheck = [] { return 0; };
}

struct MessengerInit {
  MessengerInit() { installDefaults(messengerState()); }
} gMessengerInit;

String boundedText(const std::string& text) {
  if (text.size() < static_cast<std::size_t>(kMessageBufferSize)) return String(text);
  return String(std::string_view(text).substr(0, kMessageBufferSize - 1));
}

}  // namespace

Messenger& messenger() { return messengerState(); }

void resetMessenger() { installDefaults(messengerState()); }

void setJournalSink(JournalSink sink) { journalSink() = std::move(sink); }

bool Messenger::setAbortEnabled(bool flag) {
  abortEnabledFlag = flag;
  abortPending = false;
  return flag;
}

void setProgramEndHandler(ProgramEndHandler handler) { endHandler() = std::move(handler); }

void endProgram(int exitCode, const String& lastReport) {
  if (endHandler()) endHandler()(exitCode, lastReport);
  std::fflush(nullptr);
  std::exit(exitCode);
}

void reportMessage(Severity severity, MessageModule module, const String& context, int id,
                   const MsgArg& a1, const MsgArg& a2, const MsgArg& a3) {
  Messenger& m = messenger();
  int sev = static_cast<int>(severity);
  if (m.popUpLevel == 0) {
    if (severity == Severity::Fatal) endProgram(1);
    return;
  }
  String tmpl = lookupMessageText(id);
  // The head and the formatted template are joined literally: a "%" in the context is text.
  std::string text = moduleName(static_cast<int>(module));
  text += ": ";
  text += context.c_str();
  text += ": ";
  text += formatMessage(tmpl.c_str(), a1, a2, a3);
  String shown = boundedText(text);
  if (m.display) m.display(sev, shown, id);
  if (m.logging == 1) writeSessionLogMessage(sev, shown, id);
  if (severity == Severity::Fatal) endProgram(1, shown);
}

void writeSessionLogMessage(int severity, const String& text, int id) {
  const JournalSink& sink = journalSink();
  if (!sink || !sink(severity, text)) messenger().logging = 0;
  if (severity == static_cast<int>(Severity::Fatal)) endProgram(1, text);
}

int askUser(int id, const MsgArg& a1, const MsgArg& a2) {
  String tmpl = lookupMessageText(id);
  String text = boundedText(formatMessage(tmpl.c_str(), a1, a2));
  Messenger& m = messenger();
  return m.question ? m.question(text, id) : 0;
}

int checkAbort() {
  Messenger& m = messenger();
  return m.abortCheck ? m.abortCheck() : 0;
}

int fileReferenceCode(const char* fileName) {
  std::uint32_t h = 0;
  for (const char* p = fileName; p && *p; ++p) {
    if (*p == '/' || *p == '\\') {
      h = 0;
    } else {
      h = h * 7u + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(*p)));
    }
  }
  return static_cast<int>(h % 99991u);
}

void fatalError(const char* file, int line) {
  Messenger& m = messenger();
  int code = fileReferenceCode(file);
  std::string text = formatMessage(
      "Tarnwell has detected a serious problem and will now exit. Please contact technical "
      "support quoting reference %d.%d. Click Help for more information. Thank you for your "
      "patience.",
      code, line);
  int saved = m.popUpLevel;
  m.popUpLevel = 3;
  reportMessage(Severity::Error, MessageModule::System, String(), kMsgSeriousProblem, text);
  m.popUpLevel = saved;
  endProgram(1, String(text));
}

// ---- out of memory and the Session Log ------------------------------------------------------------

namespace {
// What the report of the shortage takes from the heap: its texts, the display and the
// journal line. One block, so that once freed it can be cut to the small pieces the report
// asks for: a small block freed serves only requests of its own size again, and a report
// made with nothing to draw on would end in the abort below, unsaid.
constexpr std::size_t kMemoryReserveBytes = 64 * 1024;
char* gMemoryReserve = nullptr;

void outOfMemory() {
  if (gMemoryReserve == nullptr) std::abort();
  delete[] gMemoryReserve;
  gMemoryReserve = nullptr;
  reportMessage(Severity::Fatal, MessageModule::System, String(), kMsgInternalError,
                "insufficient memory");
}
}  // namespace

void installOutOfMemoryHandler() {
  if (gMemoryReserve == nullptr) gMemoryReserve = new char[kMemoryReserveBytes];
  std::set_new_handler(outOfMemory);
}

String sessionLogLine(int severity, const String& text, int id) {
  return String(formatMessage("%s: %d: %s", severityName(severity), id, text));
}

void SessionLog::append(int severity, const String& text, int id) {
  std::string line = sessionLogLine(severity, text, id).str();
  line += '\n';
  if (text_.size() + line.size() >= kLimit) {
    // Drop the older half, at a line boundary.
    std::size_t cut = text_.size() / 2;
    std::size_t eol = text_.find('\n', cut);
    text_.erase(0, eol == std::string::npos ? text_.size() : eol + 1);
    if (line.size() >= kLimit) line = line.substr(line.size() - kLimit / 2);
  }
  text_ += line;
}

// ---- extensions and backups -----------------------------------------------------------------------

String changeExtension(const String& name, const char* extension) {
  std::string_view n = name.view();
  std::size_t dot = n.rfind('.');
  bool hasExtension = dot != std::string_view::npos && !(dot + 1 < n.size() && isPathSeparator(n[dot + 1]));
  // "./top" and "../x/top": the last dot belongs to a directory part.
  if (hasExtension && n.find_first_of("/\\", dot) != std::string_view::npos) hasExtension = false;
  if (!hasExtension) return name + extension;
  if (n.substr(dot) == extension) return name;
  reportMessage(Severity::Fatal, MessageModule::System, String("Fatal"), kMsgWrongFileExtension,
                extension);
  return String();
}

bool stripExtension(const String& name, String& out) {
  std::string_view n = name.view();
  std::size_t dot = n.rfind('.');
  if (dot == std::string_view::npos) return false;
  out = String(n.substr(0, dot));
  return true;
}

namespace {

// The copy goes to a temporary renamed over the backup, so a copy that fails on its way (a
// full disk) leaves the earlier backup whole and no fragment beside it; `out` keeps the
// earlier backup until the write it serves is known to stand. The copy takes the mode of the
// file it copies: the backup of a private file is private too. Only a regular file is copied:
// a directory standing at the name would give an empty backup. Answers why an existing file
// could not be copied; empty when it was, or when there was none.
std::string copyToBackup(const std::string& from, const std::string& to, AtomicFile& out,
                         bool& made) {
  made = false;
  std::error_code error;
  if (!std::filesystem::is_regular_file(from, error)) return std::string();
  auto readFailure = [] { return std::generic_category().message(errno != 0 ? errno : EIO); };
  errno = 0;
  std::ifstream in(from, std::ios::binary);
  if (!in) return readFailure();
  if (!out.open(String(to))) return out.error().message();
  const auto permissions = std::filesystem::status(from, error).permissions();
  if (!error) out.setPermissions(static_cast<unsigned>(permissions) & 0777u);
  char buffer[16384];
  do {
    in.read(buffer, sizeof buffer);
    out.stream().write(buffer, in.gcount());
  } while (in && out.stream());
  if (in.bad()) {
    const std::string failure = readFailure();
    out.discard();
    return failure;
  }
  made = out.commitKeeping() == FileWrite::Written;
  return made ? std::string() : out.error().message();
}

// The backups of the files the run has replaced, absolute: each keeps the file as it was
// before the run.
std::set<std::string>& keptBackups() {
  static std::set<std::string> kept;
  return kept;
}

// The same file by the same text, whatever directory was current and whether it exists yet.
std::string absoluteFileName(const std::string& path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) return path;
  std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, error);
  return (error ? absolute : canonical).string();
}

}  // namespace

FileBackup::FileBackup(const String& file, const String& backup)
    : file_(normalizeSeparators(file).str()), backup_(normalizeSeparators(backup).str()) {
  if (keptBackups().count(absoluteFileName(backup_)) != 0) return;
  std::error_code error;
  existed_ = std::filesystem::is_regular_file(file_, error);
  copy_ = std::make_unique<AtomicFile>();
  failure_ = copyToBackup(file_, backup_, *copy_, made_);
}

FileBackup::~FileBackup() = default;
FileBackup::FileBackup(FileBackup&&) noexcept = default;
FileBackup& FileBackup::operator=(FileBackup&&) noexcept = default;

bool FileBackup::putBack() {
  if (!made_) return true;
  made_ = false;
  return copy_->putBack();
}

void FileBackup::replaced(const String& context) {
  // A file the run made afresh has no earlier contents to keep: its next write backs it up.
  if (existed_) keptBackups().insert(absoluteFileName(backup_));
  if (!failure_.empty())
    reportMessage(Severity::Warning, MessageModule::CfgWriter, context, kMsgBackupNotMade,
                  backup_, failure_, file_);
}

namespace {
std::string blockFileBase(const String& cfgName) {
  std::string_view n = cfgName.view();
  return std::string(n.size() >= 4 && n.substr(n.size() - 4) == ".cfg" ? n.substr(0, n.size() - 4)
                                                                        : n);
}
}  // namespace

String blockBackupName(const String& cfgName) { return String(blockFileBase(cfgName) + ".bak"); }

FileBackup backupDesignFile(const String& cfgName) {
  return FileBackup(String(blockFileBase(cfgName) + ".cfg"), blockBackupName(cfgName));
}

FileBackup backupFileBeside(const String& fileName) {
  return FileBackup(fileName, fileName + ".bak");
}

void resetBackups() { keptBackups().clear(); }

bool designFileName(const String& directory, const String& name, const char* extension,
                    String& out) {
  // A colon is a letter of a file name here: only a separator, "." or ".." leaves the folder.
  std::string_view n = name.view();
  bool bad = n.empty() || n.find_first_of("/\\") != std::string_view::npos || n == "." ||
             n == "..";
  if (bad) {
    reportMessage(Severity::Error, MessageModule::System, directory, kMsgNameLeavesDirectory,
                  String(n) + extension);
    return false;
  }
  out = joinPath(directory, String(n) + extension);
  return true;
}

std::size_t fileNameOverLimit(const String& path, const String& backup, long& limit) {
  // Where a link stands at a name, the write takes names beside the file it names.
  const String written = writtenFileName(path);
  String file, kept;
  baseFileName(written, file);
  baseFileName(writtenFileName(backup), kept);
  // The longest name the write takes is a temporary: the file's, or its backup's.
  const std::size_t longest =
      std::max(AtomicFile::temporaryName(file).view().size(),
               AtomicFile::temporaryName(kept).view().size());
  String directory;
  if (!fullDirectoryName(written, directory)) directory = String(".");
  errno = 0;
  limit = pathconf(directory.c_str(), _PC_NAME_MAX);
  if (limit <= 0) limit = errno == 0 ? -1 : NAME_MAX;   // -1 with errno 0: no limit
  return limit < 0 || longest <= static_cast<std::size_t>(limit) ? 0 : longest;
}

// ---- the files an output must not replace --------------------------------------------------

namespace {

struct RunInputs {
  // Absolute, so that a later change of directory keeps them; not normalised, as a ".."
  // after a link is the link's parent to the system.
  std::vector<std::string> paths;
  InputFileSource source;
};

RunInputs& runInputs() {
  static RunInputs inputs;
  return inputs;
}

std::string absoluteText(const String& path) {
  std::error_code error;
  std::filesystem::path absolute =
      std::filesystem::absolute(std::string(normalizeSeparators(path).view()), error);
  return error ? normalizeSeparators(path).str() : absolute.string();
}

}  // namespace

void addRunInput(const String& path) {
  if (!path.isEmpty()) runInputs().paths.push_back(absoluteText(path));
}

void setInputFileSource(InputFileSource source) { runInputs().source = std::move(source); }

void resetRunInputs() { runInputs() = RunInputs(); }

bool outputReplacesInput(MessageModule module, const String& context, const String& path) {
  namespace fs = std::filesystem;
  const std::string output(normalizeSeparators(path).view());
  std::error_code error;
  if (output.empty() || !fs::exists(output, error)) return false;
  std::vector<std::string> inputs = runInputs().paths;
  if (runInputs().source)
    for (const String& file : runInputs().source())
      inputs.push_back(normalizeSeparators(file).str());
  for (const std::string& input : inputs) {
    // equivalent() fails, answering false, when the input does not exist.
    if (!fs::equivalent(output, input, error)) continue;
    reportMessage(Severity::Error, module, context, kMsgOutputReplacesInput, path, input);
    return true;
  }
  return false;
}

}  // namespace tw
