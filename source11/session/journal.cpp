#include "session/journal.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>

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

struct JournalState {
  std::unique_ptr<std::ofstream> file;
  std::ostream* stream = nullptr;
  String directory;
  String fileName;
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

// Nothing stands at the path, or an empty file, or a journal of ours. Anything that is not a
// file (a folder) is left to the open, which fails on it and says so.
bool mayEmpty(const String& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path file(std::string(normalizeSeparators(path).view()));
  if (!fs::exists(file, error) || !fs::is_regular_file(file, error)) return true;
  std::ifstream in(file, std::ios::binary);
  std::string line;
  if (!std::getline(in, line)) return in.eof();
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line == kJournalFirstLine;
}

}  // namespace

bool journalRefused() {
  const String path = journalPath();
  if (outputReplacesInput(MessageModule::Script, kLogContext, path)) return true;
  if (mayEmpty(path)) return false;
  reportMessage(Severity::Error, MessageModule::Script, kLogContext, kMsgJournalWouldEmptyFile, path);
  return true;
}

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
  auto file = std::make_unique<std::ofstream>(j.fileName.c_str(), std::ios::trunc);
  if (!*file) {
    reportMessage(Severity::Warning, MessageModule::Script, kLogContext, kMsgCannotOpenFile, journalPath());
    return false;
  }
  *file << kJournalFirstLine << '\n';
  file->flush();
  j.file = std::move(file);
  j.stream = j.file.get();
  setJournalSink(journalReport);
  setRunningJournalFile(journalPath());   // no file of ours is ever written through it
  return true;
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
  out.flush();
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
  out.flush();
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
    outer_->flush();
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
