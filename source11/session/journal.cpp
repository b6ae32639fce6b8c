#include "session/journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string_view>

#include "design/block.h"
#include "design/instance.h"
#include "design/netobj.h"
#include "design/phlay.h"
#include "design/sobject.h"
#include "design/sprim.h"
#include "device/phcoord.h"
#include "foundation/box.h"
#include "foundation/msgids.h"
#include "foundation/paths.h"
#include "foundation/side.h"
#include "foundation/util.h"
#include "session/scrform.h"

namespace tw {
namespace {

// The journal file's stream over the descriptor that was opened and checked, so that what
// was checked is what is written. Lines are buffered and written at each flush; a write that
// fails (a full disk) makes the stream bad, and what it held is dropped.
class DescriptorBuffer : public std::streambuf {
public:
  explicit DescriptorBuffer(int descriptor) : descriptor_(descriptor) { restart(); }
  ~DescriptorBuffer() override {
    drain();
    ::close(descriptor_);
  }
  DescriptorBuffer(const DescriptorBuffer&) = delete;
  DescriptorBuffer& operator=(const DescriptorBuffer&) = delete;

protected:
  int_type overflow(int_type c) override {
    if (!drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return drain() ? 0 : -1; }

private:
  void restart() { setp(buffer_, buffer_ + sizeof buffer_); }
  bool drain() {
    const char* at = pbase();
    bool written = true;
    while (at < pptr()) {
      const ssize_t count = ::write(descriptor_, at, static_cast<std::size_t>(pptr() - at));
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) {
        written = false;
        break;
      }
      at += count;
    }
    restart();
    return written;
  }

  int descriptor_;
  char buffer_[4096];
};

class JournalFile : public std::ostream {
public:
  explicit JournalFile(int descriptor) : std::ostream(nullptr), buffer_(descriptor) {
    rdbuf(&buffer_);
  }

private:
  DescriptorBuffer buffer_;
};

struct JournalState {
  std::unique_ptr<JournalFile> file;
  std::ostream* stream = nullptr;
  String directory;
  String fileName;
  bool writeFailed = false;   // said once, see journalWriteFailed
};

JournalState& journal() {
  static JournalState j;
  return j;
}

std::ostream& nullStream() {
  static std::ofstream sink;   // never opened: writes are dropped
  return sink;
}

// The Messenger's journal step: a report as a comment line, so the journal stays a script.
bool journalReport(int severity, const String& text) {
  if (!journalOpen()) return false;
  if (severity == static_cast<int>(Severity::Info)) journalComment(text);
  else journalComment(String(severityName(severity)) + ": " + text);
  return true;
}

const char kLogContext[] = "Log";

// The line every journal starts with: a file that starts so may be emptied by the next run's
// journal, any other file may not.
const char kJournalFirstLine[] = "// Tarnwell command journal";

// What the journal may do with what stands at its path: empty it (nothing stands there, an
// empty file, or an earlier journal of ours), write to it leaving it as it is (the null
// device: no journal kept), or nothing (any other file, a folder, a FIFO, a device).
// kRefused: a plain file that is no journal; kNotPlain: anything else but the null device.
enum class JournalTarget { kEmpty, kNullDevice, kRefused, kNotPlain };

// Why a refused journal's file may not be written, for the report.
String refusalReason(JournalTarget target, const struct stat& status) {
  if (target != JournalTarget::kNotPlain)
    return String("the file there is no journal of this program and would be emptied");
  const char* what = S_ISDIR(status.st_mode)                               ? "a folder"
                     : S_ISFIFO(status.st_mode)                            ? "a FIFO"
                     : S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode) ? "a device"
                     : S_ISSOCK(status.st_mode)                            ? "a socket"
                                                                           : "no file";
  return String("it is ") + what + ", not a plain file";
}

bool isNullDevice(const struct stat& status) {
  struct stat null {};
  return S_ISCHR(status.st_mode) && ::stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) &&
         status.st_rdev == null.st_rdev;
}

// Whether the open regular file is empty or starts with the journal's first line, ended by
// a line end or by the file's end. Only the bytes compared are read.
bool startsAsJournal(int descriptor) {
  constexpr std::size_t length = sizeof kJournalFirstLine - 1;
  char head[length + 2];
  std::size_t got = 0;
  while (got < sizeof head) {
    const ssize_t count = ::pread(descriptor, head + got, sizeof head - got,
                                  static_cast<off_t>(got));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return false;
    if (count == 0) break;
    got += static_cast<std::size_t>(count);
  }
  if (got == 0) return true;
  if (got < length || std::memcmp(head, kJournalFirstLine, length) != 0) return false;
  const std::string_view rest(head + length, got - length);
  return rest.empty() || rest.front() == '\n' || rest == "\r" || rest == "\r\n";
}

// What the open file is to the journal.
JournalTarget targetOf(int descriptor, String& why) {
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) {
    why = refusalReason(JournalTarget::kRefused, status);
    return JournalTarget::kRefused;
  }
  JournalTarget target = JournalTarget::kNotPlain;
  if (S_ISREG(status.st_mode))
    target = startsAsJournal(descriptor) ? JournalTarget::kEmpty : JournalTarget::kRefused;
  else if (isNullDevice(status))
    target = JournalTarget::kNullDevice;
  why = refusalReason(target, status);
  return target;
}

// What stands at the path, judged by its status before anything is opened: opening a FIFO
// waits for its other end. Only a regular file is opened, without waiting, to read the bytes
// compared; one that cannot be read is not known to be a journal. A path whose status cannot
// be had (nothing there, or a folder of it that cannot be searched) is left to the open,
// which creates the file or says why it cannot.
JournalTarget targetAt(const String& path, String& why) {
  const std::string name(normalizeSeparators(path).view());
  struct stat status {};
  if (::stat(name.c_str(), &status) != 0) return JournalTarget::kEmpty;
  if (!S_ISREG(status.st_mode)) {
    const JournalTarget target =
        isNullDevice(status) ? JournalTarget::kNullDevice : JournalTarget::kNotPlain;
    why = refusalReason(target, status);
    return target;
  }
  const int descriptor = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) {
    why = refusalReason(JournalTarget::kRefused, status);
    return JournalTarget::kRefused;
  }
  const JournalTarget target = targetOf(descriptor, why);
  ::close(descriptor);
  return target;
}

bool refused(JournalTarget target) {
  return target == JournalTarget::kRefused || target == JournalTarget::kNotPlain;
}

void refuse(const String& path, const String& why) {
  reportMessage(Severity::Error, MessageModule::Script, kLogContext, kMsgJournalWouldEmptyFile, path,
                why);
}

// Flushes the journal's stream; a write to the journal file that failed is said once, and
// the journal is written no more (its stream stays bad).
void flushJournal(std::ostream& out) {
  out.flush();
  JournalState& j = journal();
  if (j.file == nullptr || j.file->good() || j.writeFailed) return;
  j.writeFailed = true;
  reportMessage(Severity::Warning, MessageModule::Script, kLogContext, kMsgErrorWriting, journalPath());
}

}  // namespace

bool journalRefused() {
  const String path = journalPath();
  if (outputReplacesInput(MessageModule::Script, kLogContext, path)) return true;
  String why;
  if (!refused(targetAt(path, why))) return false;
  refuse(path, why);
  return true;
}

bool journalWriteFailed() { return journal().writeFailed; }

String journalFilePath() { return journal().file != nullptr ? journalPath() : String(); }

std::ostream& journalStream(bool& open) {
  JournalState& j = journal();
  open = j.stream != nullptr && j.stream->good();
  return j.stream ? *j.stream : nullStream();
}

void setJournalFileName(const String& path) { setJournalPath(path); }

bool setJournalPath(const String& path) {
  String directory, name;
  String normal = normalizeSeparators(path);
  if (!fullDirectoryName(normal, directory) || !baseFileName(normal, name)) return false;
  closeJournal();
  JournalState& j = journal();
  j.directory = directory;
  j.fileName = name;
  return true;
}

bool openJournal() {
  JournalState& j = journal();
  if (j.stream) return true;
  if (j.fileName.isEmpty()) return false;
  // Opening truncates: only an earlier journal may be emptied.
  if (journalRefused()) return false;
  DirectoryGuard back;
  if (!changeDirectory(j.directory)) {
    reportMessage(Severity::Warning, MessageModule::Script, kLogContext, kMsgErrorOpeningDirectory, j.directory);
    return false;
  }
  // Opened without waiting and without emptying it, then judged again as what it is: what
  // stands at the path may have changed since the check.
  const int descriptor =
      ::open(j.fileName.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (descriptor < 0) {
    reportMessage(Severity::Warning, MessageModule::Script, kLogContext, kMsgCannotOpenFile, journalPath());
    return false;
  }
  String why;
  const JournalTarget target = targetOf(descriptor, why);
  if (refused(target)) {
    ::close(descriptor);
    refuse(journalPath(), why);
    return false;
  }
  if (target == JournalTarget::kEmpty && ::ftruncate(descriptor, 0) != 0) {
    ::close(descriptor);
    reportMessage(Severity::Warning, MessageModule::Script, kLogContext, kMsgCannotOpenFile, journalPath());
    return false;
  }
  j.file = std::make_unique<JournalFile>(descriptor);
  j.stream = j.file.get();
  setJournalSink(journalReport);
  setRunningJournalFile(journalPath());   // no file of ours is ever written through it
  *j.stream << kJournalFirstLine << '\n';
  flushJournal(*j.stream);
  return journalOpen();
}

void attachJournal(std::ostream* stream) {
  closeJournal();
  journal().stream = stream;
  if (stream != nullptr) setJournalSink(journalReport);
}

bool closeJournal() {
  JournalState& j = journal();
  setJournalSink(nullptr);
  setRunningJournalFile(String());
  j.stream = nullptr;
  j.file.reset();
  return true;
}

bool journalOpen() {
  bool open;
  journalStream(open);
  return open;
}

std::ostream& JournalLine::next() {
  if (count_++ > 0) arguments_ << ',';
  return arguments_;
}

JournalLine& JournalLine::layout(const Layout* layout) {
  printReference(next(), "layout", layout->block()->name().c_str(), layout->name().c_str(),
                 true);
  return *this;
}

JournalLine& JournalLine::primitive(const SObject* primitive) {
  printReference(next(), "primitive", primitive->owner()->name().c_str(),
                 primitive->name().c_str(), true);
  return *this;
}

JournalLine& JournalLine::instance(const Instance* instance) {
  printReference(next(), "instance", instance->parent()->name().c_str(),
                 instance->name().c_str(), true);
  return *this;
}

JournalLine& JournalLine::net(const Layout* layout, const Net* net) {
  printReference(next(), "net", layout->block()->name().c_str(), net->name().c_str(), true);
  return *this;
}

JournalLine& JournalLine::number(int value) {
  next() << scriptNumberText(static_cast<float>(value));
  return *this;
}

JournalLine& JournalLine::text(const String& text) {
  writeQuotedText(next(), text.c_str());
  return *this;
}

JournalLine& JournalLine::side(Side side) {
  printSide(next(), side);
  return *this;
}

namespace {

// The line of a command: its name, its arguments and ");"; false for an id without a name.
bool commandLine(int id, const JournalLine& arguments, std::ostream& out) {
  std::string_view name = journalCommandName(id);
  if (name.empty()) return false;
  out << name << '(' << arguments.arguments() << ");";
  return true;
}

}  // namespace

void JournalLine::write(int id) const { journalCommand(id, *this); }

void JournalLine::writeAsComment(int id) const {
  std::ostringstream text;
  if (commandLine(id, *this, text)) journalComment(String(text.str()));
}

bool journalCommand(int id, const JournalLine& arguments) {
  bool open = false;
  std::ostream& out = journalStream(open);
  if (!open) return false;
  if (commandLine(id, arguments, out)) out << '\n';
  flushJournal(out);
  return true;
}

namespace {

// The object's first member primitive; null for an object without members.
const SObject* firstMember(const SObject* object) {
  // A pad holds no primitives and stands for itself: its manual moves must replay too.
  if (object->isSPad()) return object;
  if (!object->hasPrimitives()) return nullptr;
  return object->primitiveIterator().first();
}

// The primitives a line is written for: each member primitive of an object that has them,
// else the object itself (a primitive, or a pad under its own name).
template <class Write>
void forEachJournaledPrimitive(const SObject* object, Write write) {
  if (!object->hasPrimitives()) {
    write(object);
    return;
  }
  TypedListIterator<Primitive> it = object->primitiveIterator();
  for (const Primitive* primitive = it.first(); primitive != nullptr; primitive = it.next())
    write(primitive);
}

}  // namespace

void journalNoArgs(int id) {
  if (!journalOpen()) return;
  JournalLine().write(id);
}

void journalNoArgsAsComment(int id) {
  if (!journalOpen()) return;
  JournalLine().writeAsComment(id);
}

void journalString(int id, const String* text) {
  if (!journalOpen()) return;
  JournalLine line;
  if (text != nullptr) line.text(*text);
  line.write(id);
}

void journalStringAsComment(int id, const String& text) {
  if (!journalOpen()) return;
  JournalLine().text(text).writeAsComment(id);
}

void journalInt(int id, int value) {
  if (!journalOpen()) return;
  JournalLine().number(value).write(id);
}

void journalLayout(int id, const Layout* layout) {
  if (!journalOpen()) return;
  JournalLine().layout(layout).write(id);
}

void journalLayoutInt(int id, const Layout* layout, int value) {
  if (!journalOpen()) return;
  JournalLine().layout(layout).number(value).write(id);
}

void journalLayoutString(int id, const Layout* layout, const String& text) {
  if (!journalOpen()) return;
  JournalLine().layout(layout).text(text).write(id);
}

void journalLayoutPrimitives(int id, const Layout* layout, const SObject* object) {
  if (!journalOpen() || firstMember(object) == nullptr) return;
  JournalLine line;
  line.layout(layout);
  forEachJournaledPrimitive(object, [&](const SObject* primitive) { line.primitive(primitive); });
  line.write(id);
}

void journalLayoutPrimitivesPlaced(int id, const Layout* layout, const SObject* object,
                                   const PhCoord& coord) {
  if (!journalOpen()) return;
  const SObject* primitive = firstMember(object);
  if (primitive == nullptr) return;
  JournalLine line;
  line.layout(layout).primitive(primitive);
  if (coord.isPfu()) {
    Point point = coord.point();
    line.number(point.x).number(point.y);
  } else if (coord.isIob() || coord.isPad()) {
    line.side(coord.side()).number(coord.position());
  } else {
    return;
  }
  line.write(id);
}

void journalLayoutInstanceRef(int id, const Layout* layout, const InstanceRef* reference) {
  journalLayoutInstance(id, layout, reference->instance());
}

void journalLayoutInstance(int id, const Layout* layout, const Instance* instance) {
  if (!journalOpen()) return;
  JournalLine().layout(layout).instance(instance).write(id);
}

void journalLayoutInstanceRefPoint(int id, const Layout* layout, const InstanceRef* reference,
                                   const Point& position) {
  if (!journalOpen()) return;
  JournalLine().layout(layout).instance(reference->instance()).number(position.x).number(position.y).write(id);
}

void journalComment(const String& text) {
  bool open = false;
  std::ostream& out = journalStream(open);
  if (!open) return;
  out << "// ";
  // A comment line carries no line end of its own: a line break in the text would leave its
  // rest uncommented in a journal that is replayed.
  for (char c : text.view()) out << (c == '\n' || c == '\r' ? ' ' : c);
  out << '\n';
  flushJournal(out);
}

JournalHold::JournalHold() {
  JournalState& j = journal();
  if (j.stream == nullptr) return;
  outer_ = j.stream;
  held_ = std::make_unique<std::ostringstream>();
  j.stream = held_.get();
}

JournalHold::~JournalHold() { keep(); }

void JournalHold::release(bool commentsOnly) {
  if (!held_) return;
  JournalState& j = journal();
  // A journal closed or replaced meanwhile gets nothing of the held lines.
  if (j.stream == held_.get()) {
    j.stream = outer_;
    const std::string text = held_->str();
    std::size_t at = 0;
    while (at < text.size()) {
      std::size_t end = text.find('\n', at);
      end = end == std::string::npos ? text.size() : end + 1;
      if (!commentsOnly || text.compare(at, 3, "// ") == 0) outer_->write(text.data() + at, end - at);
      at = end;
    }
    flushJournal(*outer_);
  }
  held_.reset();
  outer_ = nullptr;
}

String journalPath() {
  JournalState& j = journal();
  return joinPath(j.directory, j.fileName);
}

void resetJournal() {
  closeJournal();
  JournalState& j = journal();
  j.directory = String();
  j.fileName = String();
  j.writeFailed = false;
}


// ---- the recorders of the constraint, preference and timing commands ------------------------

void journalTwoStrings(int id, const String& first, const String& second) {
  if (!journalOpen()) return;
  JournalLine().text(first).text(second).write(id);
}

void journalThreeStrings(int id, const String& first, const String& second, const String& third) {
  if (!journalOpen()) return;
  JournalLine().text(first).text(second).text(third).write(id);
}

void journalTwoStringsInt(int id, const String& first, const String& second, int value) {
  if (!journalOpen()) return;
  JournalLine().text(first).text(second).number(value).write(id);
}

void journalLayoutNet(int id, const Layout* layout, const Net* net) {
  if (!journalOpen()) return;
  JournalLine()
      .layout(layout)
      .net(layout, net)
      .write(id);
}

void journalLayoutStringInstancePoint(int id, const Layout* layout, const String& text,
                                      const Instance* instance, const Point& point) {
  if (!journalOpen()) return;
  JournalLine().layout(layout).text(text).instance(instance).number(point.x).number(point.y).write(id);
}

void journalLayoutStringInstanceSide(int id, const Layout* layout, const String& text,
                                     const Instance* instance, Side side, int index) {
  if (!journalOpen()) return;
  JournalLine().layout(layout).text(text).instance(instance).side(side).number(index).write(id);
}

void journalLayoutStringPrimitivePoint(int id, const Layout* layout, const String& text,
                                       const SObject* object, const Point& point) {
  if (!journalOpen()) return;
  forEachJournaledPrimitive(object, [&](const SObject* primitive) {
    JournalLine().layout(layout).text(text).primitive(primitive).number(point.x).number(point.y).write(id);
  });
}

void journalLayoutStringPrimitiveSide(int id, const Layout* layout, const String& text,
                                      const SObject* object, Side side, int index) {
  if (!journalOpen()) return;
  forEachJournaledPrimitive(object, [&](const SObject* primitive) {
    JournalLine().layout(layout).text(text).primitive(primitive).side(side).number(index).write(id);
  });
}

void journalLayoutStringSideInt(int id, const Layout* layout, const String& text, Side side,
                                int index) {
  if (!journalOpen()) return;
  JournalLine().layout(layout).text(text).side(side).number(index).write(id);
}

void journalLayoutStringBox(int id, const Layout* layout, const String& text, const Box& box) {
  if (!journalOpen()) return;
  JournalLine()
      .layout(layout)
      .text(text)
      .number(box.x1)
      .number(box.y1)
      .number(box.x2)
      .number(box.y2)
      .write(id);
}

}  // namespace tw
