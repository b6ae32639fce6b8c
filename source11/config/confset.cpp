#include "config/confset.h"

#include "config/cfgroute.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <istream>
#include <memory>
#include <ostream>
#include <system_error>
#include <vector>

#include "foundation/directn.h"
#include "foundation/msgids.h"
#include "foundation/paths.h"
#include "foundation/side.h"
#include "foundation/util.h"

namespace tw {

namespace {

// The settings with their defaults; a fresh value is the state of a fresh start.
struct Settings {
  bool gclkOnDuringConfig = false;
  bool gclkOnAfterConfig = true;
  bool writeZero = false;
  bool wildcards = false;
  bool selectionOnly = false;
  int format = static_cast<int>(ConfigOutputFormat::Adh);
  bool adh = true;
  bool mcs = false;
  bool rbt = false;
  bool sym = true;
  bool ral = false;
  int paddingCycles = 5;
  bool prologue = true;
  int endState = static_cast<int>(ConfigEndState::None);
  bool compensationOff = false;
  bool nameSet = false;
  String name;
  String nameAsGiven;
  bool patchSet = false;
  uint32_t patchAddress = 0;
  uint32_t patchValue = 0;
};

Settings& settings() {
  static Settings values;
  return values;
}

// The files of one output: the writer words go to (owned, or a caller's through
// setCurrentConfigWriter), the reconfiguration list and the symbol table.
struct OutputFiles {
  std::unique_ptr<ConfigFileWriter> owned;
  std::unique_ptr<RalFileWriter> ral;
  AtomicFile sym;
};

OutputFiles& files() {
  static OutputFiles open;
  return open;
}

ConfigFileWriter* gWriter = nullptr;

}  // namespace

void resetConfigSettings() {
  discardConfigFiles();
  resetConfigAddressing();
  gWriter = nullptr;
  settings() = Settings();
  resetConfigRouting();
}

// ---- control registers -------------------------------------------------------------------

void fillIdentificationArea() {
  // Maker, a blank, family, two blanks; its terminating zero lands on the last byte, which
  // then takes the device-size code.
  static const char kIdentification[] = "Morvel Sarnac  ";
  static const uint8_t kSizeCode[4] = {2, 1, 4, 3};
  uint32_t first = controlRegisterAddress(ControlEntry::DeviceConfig);
  int offset = static_cast<int>(controlRegisterAddress(ControlEntry::IdFirst) - first);
  int length = static_cast<int>(controlRegisterAddress(ControlEntry::IdLength));
  for (int i = 1; i < 64; ++i) {
    int k = i - offset;
    setControlRegisterByte(first + static_cast<uint32_t>(i),
                           k < 0 ? 0
                           : k < static_cast<int>(sizeof kIdentification)
                               ? static_cast<uint8_t>(kIdentification[k])
                               : 0);
  }
  int size = deviceSize();
  if (size < 0 || size > 3) TW_FATAL();
  setControlRegisterByte(first + static_cast<uint32_t>(offset + length - 1), kSizeCode[size]);
}

// ---- address kinds -----------------------------------------------------------------------

bool isAlwaysWrittenAddress(uint32_t a) {
  if (isMuxConfigAddress(a) && muxAddressDirection(a) == Direction::NORTH &&
      addressColumnOffset(a) == 0)
    return true;
  return isIobEdgeAddress(a) && iobAddressSide(a) == Side::BOTTOM && addressColumnOffset(a) <= 1;
}

namespace {

// Whether describeConfigAddress has a text for the address.
bool hasConfigAddressKind(uint32_t a) {
  return isMuxConfigAddress(a) || isCellAddress(a) || isIobEdgeAddress(a) ||
         isControlAddress(a) || isInBetweenAddress(a);
}

}  // namespace

void describeConfigAddress(std::ostream& out, uint32_t a) {
  out << std::hex << "# ";
  if (isMuxConfigAddress(a)) {
    out << "mux " << muxAddressDirection(a) << " at 0x" << addressColumn(a)
        << " 0x" << addressRow(a) << ", byte 0x" << addressColumnOffset(a);
  } else if (isCellAddress(a) && addressColumnOffset(a) == 3) {
    out << "fu registers in column 0x" << addressColumn(a);
  } else if (isCellAddress(a)) {
    out << "fu 0x" << addressColumn(a) << ",0x" << addressRow(a) << ", byte 0x"
        << addressColumnOffset(a);
  } else if (isIobEdgeAddress(a)) {
    out << "iob " << iobAddressSide(a) << " 0x" << iobAddressIndex(a) << ", byte 0x"
        << addressColumnOffset(a);
  } else if (isControlAddress(a)) {
    out << "control";
    uint32_t n = a & 0xfffu;
    if (n >= 48 && n <= 63)
      out << " id byte 0x" << (n - 48);
    else if (n >= 16 && n <= 31)
      out << " map byte 0x" << (n - 16);
    else if (n >= 8 && n <= 11)
      out << " mask byte 0x" << (n - 8);
    else if (n == 5)
      out << " column wildcard";
    else if (n == 4)
      out << " row wildcard";
    else if (n == 0)
      out << " device config";
  } else if (isInBetweenAddress(a)) {
    out << "inbetween address - wildcarding in use";
  } else {
    TW_FATAL();
  }
  out << '\n';
}

// ---- settings ----------------------------------------------------------------------------

bool gclkOffDuringConfig() { return !settings().gclkOnDuringConfig; }
void setGclkOffDuringConfig(bool off) { settings().gclkOnDuringConfig = !off; }
bool gclkOffAfterConfig() { return !settings().gclkOnAfterConfig; }
void setGclkOffAfterConfig(bool off) { settings().gclkOnAfterConfig = !off; }
bool writeZeroData() { return settings().writeZero; }
void setWriteZeroData(bool enabled) { settings().writeZero = enabled; }
bool wildcardsEnabled() { return settings().wildcards; }
void setWildcardsEnabled(bool enabled) { settings().wildcards = enabled; }
bool selectionOnly() { return settings().selectionOnly; }
void setSelectionOnly(bool enabled) { settings().selectionOnly = enabled; }

int outputFormat() { return settings().format; }

void setOutputFormat(int code) {
  if (code < 0 || code > 2) TW_FATAL();
  Settings& set = settings();
  set.format = code;
  set.mcs = code == static_cast<int>(ConfigOutputFormat::Mcs);
  set.rbt = code == static_cast<int>(ConfigOutputFormat::RawBits);
  set.adh = code == static_cast<int>(ConfigOutputFormat::Adh);
}

bool adhSelected() { return settings().adh; }
void setAdhSelected(bool selected) { settings().adh = selected; }
bool mcsSelected() { return settings().mcs; }
void setMcsSelected(bool selected) { settings().mcs = selected; }
bool rbtSelected() { return settings().rbt; }
void setRbtSelected(bool selected) { settings().rbt = selected; }

bool currentFormatExtension(String& extension) {
  const Settings& set = settings();
  if (set.adh) extension = "adh";
  else if (set.mcs) extension = "mcs";
  else if (set.rbt) extension = "rbt";
  else TW_FATAL();
  return true;
}

bool symEnabled() { return settings().sym; }
void setSymEnabled(bool enabled) { settings().sym = enabled; }
bool ralEnabled() { return settings().ral; }
void setRalEnabled(bool enabled) { settings().ral = enabled; }

int paddingCycles() { return settings().adh ? settings().paddingCycles : 0; }
void setPaddingCycles(int cycles) { settings().paddingCycles = cycles; }
int storedPaddingCycles() { return settings().paddingCycles; }
bool prologueEnabled() { return settings().prologue; }
int endState() { return settings().endState; }
void setEndState(int state) { settings().endState = state; }

void disableInversionCompensation() { settings().compensationOff = true; }
void enableInversionCompensation() { settings().compensationOff = false; }
bool isInversionCompensationDisabled() { return settings().compensationOff; }

bool endStatePatch(uint32_t& address, uint32_t& value) {
  const Settings& set = settings();
  address = set.patchAddress;
  value = set.patchValue;
  return set.patchSet;
}

void setEndStatePatch(uint32_t address, uint32_t value) {
  Settings& set = settings();
  set.patchAddress = address;
  set.patchValue = value;
  set.patchSet = true;
}

void clearEndStatePatch() { settings().patchSet = false; }

bool bitweaveOutputName(String& name) {
  if (!settings().nameSet) return false;
  name = settings().name;
  return true;
}

bool setBitweaveOutputName(const String& path) {
  Settings& set = settings();
  String directory, file;
  if (path.isEmpty() || !fullDirectoryName(path, directory) || !baseFileName(path, file) ||
      file.isEmpty()) {
    set.nameSet = false;
    return false;
  }
  String extension, name;
  if (!splitFileName(file, extension, name)) name = file;
  currentFormatExtension(extension);
  set.name = joinPath(directory, name + "." + extension);
  set.nameAsGiven = path;
  set.nameSet = true;
  return true;
}

bool bitweaveOutputNameAsGiven(String& path) {
  if (!settings().nameSet) return false;
  path = settings().nameAsGiven;
  return true;
}

void clearBitweaveOutputName() { settings().nameSet = false; }

// ---- output writers ----------------------------------------------------------------------

ConfigFileWriter::~ConfigFileWriter() = default;

bool ConfigFileWriter::open() {
  String name;
  buildFileName(*this, name, false);
  return file_.open(name);
}

bool ConfigFileWriter::finish() {
  return file_.isOpen() && file_.finish() == FileWrite::Written;
}

bool ConfigFileWriter::close() { return finish() && file_.commit(); }

void ConfigFileWriter::putByte(uint8_t byte) {
  if (file_.isOpen()) file_.stream().put(static_cast<char>(byte));
}

void ConfigFileWriter::writeComment(const String&) {}

String ConfigFileWriter::extension() const { return String(); }

void ConfigFileWriter::discard() { file_.discard(); }

namespace {

// "<prefix>" before every line of the text, a line feed after the last.
void writePrefixedLines(std::ostream& out, const char* prefix, const String& text) {
  out << prefix;
  for (char c : text.view()) {
    out << c;
    if (c == '\n') out << prefix;
  }
  out << '\n';
}

std::string hexText(const char* format, uint32_t a, uint32_t b) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, format, static_cast<unsigned>(a), static_cast<unsigned>(b));
  return buffer;
}

// The width code a device-configuration word names; 12 names none and keeps the old.
int takenBusWidthCode(uint32_t data) {
  int code = static_cast<int>(data & 12u);
  return code == 12 ? busWidthCode() : code;
}

bool isDeviceConfigAddress(uint32_t address) {
  return address == controlRegisterAddress(ControlEntry::DeviceConfig);
}

}  // namespace

void AdhFileWriter::writeWord(uint32_t address, uint32_t data) {
  if (!isOpen()) return;
  describeConfigAddress(out(), address);
  out() << hexText("0x%04x  0x%x\n", address, data);
}

void AdhFileWriter::writeComment(const String& text) {
  if (isOpen()) writePrefixedLines(out(), "# ", text);
}

// ---- Intel MCS ----

void McsFileWriter::appendBits(uint32_t value, int count) {
  for (int i = count - 1; i >= 0; --i) pending_ += ((value >> i) & 1u) ? '1' : '0';
}

void McsFileWriter::writeRecord(const uint8_t* bytes, int count) {
  // Above 64 KB the record addresses need their upper half first (an extended-address
  // record): with 16-bit addresses alone the later data would wrap over the first 64 KB.
  // A record that starts below a boundary stays whole and is read on across it.
  uint32_t upper = recordAddress_ >> 16;
  if (upper != upperAddress_) {
    uint8_t sum = static_cast<uint8_t>(2 + 4 + (upper >> 8) + (upper & 0xff));
    out() << hexText(":02000004%04X%02X\n", upper, static_cast<uint8_t>(-sum));
    upperAddress_ = upper;
  }
  uint8_t sum = static_cast<uint8_t>(count + ((recordAddress_ >> 8) & 0xff) + (recordAddress_ & 0xff));
  out() << hexText(":%02X%04X00", static_cast<uint32_t>(count), recordAddress_ & 0xffff);
  for (int i = 0; i < count; ++i) {
    out() << hexText("%02X", bytes[i], 0);
    sum = static_cast<uint8_t>(sum + bytes[i]);
  }
  out() << hexText("%02X\n", static_cast<uint8_t>(-sum), 0);
  recordAddress_ += static_cast<uint32_t>(count);
}

namespace {

// Eight serial bits, earliest first, as one record byte: the earliest in bit 0.
uint8_t serialByte(const char* bits) {
  uint8_t byte = 0;
  for (int i = 0; i < 8; ++i)
    if (bits[i] == '1') byte = static_cast<uint8_t>(byte | (1u << i));
  return byte;
}

}  // namespace

bool McsFileWriter::open() {
  if (!ConfigFileWriter::open()) return false;
  // The opening record: all ones but the lowest bit of one bus word.
  int bits = busWidthBits();
  appendBits(0xfffffffeu, bits);
  uint8_t bytes[4];
  for (int i = 0; i < bits / 8; ++i) bytes[i] = serialByte(pending_.data() + 8 * i);
  pending_.clear();
  writeRecord(bytes, bits / 8);
  return true;
}

void McsFileWriter::writeWord(uint32_t address, uint32_t data) {
  if (!isOpen()) return;
  int bits = busWidthBits();
  appendBits(data, bits);
  appendBits(address, addressWidth());
  std::size_t recordBits = static_cast<std::size_t>(bits + 16);
  while (pending_.size() >= recordBits) {
    uint8_t bytes[6];
    int count = static_cast<int>(recordBits / 8);
    for (int i = 0; i < count; ++i) bytes[i] = serialByte(pending_.data() + 8 * i);
    pending_.erase(0, recordBits);
    writeRecord(bytes, count);
  }
}

bool McsFileWriter::finish() {
  if (!isOpen()) return false;
  uint32_t closing = controlRegisterAddress(ControlEntry::Closing);
  while (!pending_.empty()) writeWord(closing, 0);
  out() << ":00000001ff\n";
  return ConfigFileWriter::finish();
}

// ---- raw bits ----

void RawBitsFileWriter::writeDataBits(uint32_t value, int bits) {
  for (int i = bits - 1; i >= 0; --i) out() << std::string(repeat_, ((value >> i) & 1u) ? '1' : '0');
}

void RawBitsFileWriter::writeAddressBits(uint32_t address, int extra) {
  for (int i = addressWidth() - 1; i >= 0; --i)
    out() << std::string(repeat_ + (i == 0 ? extra : 0), ((address >> i) & 1u) ? '1' : '0');
}

bool RawBitsFileWriter::open() {
  if (!ConfigFileWriter::open()) return false;
  writeComment(String("Sarnac2 Programming Data"));
  // The header goes out on the 8-bit bus the device starts with; its device-configuration
  // word announces the chosen width.
  int code = busWidthCode();
  writeDataBits(0xff, 8);
  out() << '\n';
  writeDataBits(0xfe, 8);
  out() << '\n';
  writeDataBits((buildControlByte() & ~12u) | static_cast<uint32_t>(code) | 3u, 8);
  writeAddressBits(controlRegisterAddress(ControlEntry::DeviceConfig), -2);
  out() << '\n';
  repeat_ = 2;
  return true;
}

void RawBitsFileWriter::writeWord(uint32_t address, uint32_t data) {
  if (!isOpen()) return;
  bool deviceConfig = isDeviceConfigAddress(address);
  if (deviceConfig) data |= 3u;
  writeDataBits(data, busWidthBits());
  writeAddressBits(address, 0);
  out() << '\n';
  if (deviceConfig) setBusWidthCode(takenBusWidthCode(data));
}

void RawBitsFileWriter::writeComment(const String& text) {
  if (isOpen()) writePrefixedLines(out(), "X ", text);
}

bool RawBitsFileWriter::finish() {
  if (!isOpen()) return false;
  out() << "11\n";
  return ConfigFileWriter::finish();
}

// ---- reconfiguration list ----

void RalFileWriter::writeWord(uint32_t address, uint32_t data) {
  for (uint32_t value : {address, data})
    for (int shift = 0; shift < 32; shift += 8) putByte(static_cast<uint8_t>(value >> shift));
}

// ---- opening and closing -------------------------------------------------------------------

bool buildFileName(const ConfigFileWriter& writer, String& name, bool inCurrentDirectory) {
  String file = writer.baseName() + "." + writer.extension();
  if (!inCurrentDirectory) {
    name = file;
    return true;
  }
  String directory;
  if (!currentDirectory(directory)) return false;
  name = joinPath(directory, file);
  return true;
}

namespace {

const String kConvertContext("Convert ADH");

// Names the file by its full path, with the system's reason where one is known.
void warnCouldNotWrite(const String& baseName, const String& file,
                       const std::error_code& error = std::error_code()) {
  reportMessage(Severity::Warning, MessageModule::Bitweave, baseName, kMsgCouldntWrite,
                failedWriteText(file, error));
}

// The name a file that could not be made is reported by: in the current directory when
// that can be read, else as given.
String reportedFileName(const ConfigFileWriter& writer) {
  String name;
  if (!buildFileName(writer, name, true)) buildFileName(writer, name, false);
  return name;
}

// Every output is checked before any is opened: one that would replace a file the run reads,
// or whose name a folder takes, refuses the whole run of the writer, said once.
bool cannotTake(const String& baseName, const String& name) {
  if (outputReplacesInput(MessageModule::Bitweave, baseName, name)) return true;
  std::error_code error;
  if (!std::filesystem::is_directory(std::string(normalizeSeparators(name).view()), error))
    return false;
  warnCouldNotWrite(baseName, name, std::make_error_code(std::errc::is_a_directory));
  return true;
}

bool cannotTake(const ConfigFileWriter& writer) {
  String name;
  buildFileName(writer, name, false);
  return cannotTake(writer.baseName(), name);
}

std::unique_ptr<ConfigFileWriter> newOutputWriter(const String& baseName) {
  const Settings& set = settings();
  if (set.adh) return std::make_unique<AdhFileWriter>(baseName);
  if (set.mcs) return std::make_unique<McsFileWriter>(baseName);
  if (set.rbt) return std::make_unique<RawBitsFileWriter>(baseName);
  return nullptr;
}

}  // namespace

bool writeConfigFiles(const String& baseName) {
  discardConfigFiles();
  OutputFiles& open = files();
  std::unique_ptr<ConfigFileWriter> writer = newOutputWriter(baseName);
  if (writer == nullptr) return false;
  if (cannotTake(*writer) || (ralEnabled() && cannotTake(RalFileWriter(baseName))) ||
      (symEnabled() && cannotTake(baseName, baseName + ".sym")))
    return false;
  if (!writer->open()) {
    warnCouldNotWrite(baseName, reportedFileName(*writer), writer->file().error());
    return false;
  }
  open.owned = std::move(writer);
  gWriter = open.owned.get();
  // The files go in place together or not at all: one that cannot be made fails them all,
  // before a word is written.
  if (ralEnabled()) {
    open.ral = std::make_unique<RalFileWriter>(baseName);
    if (!open.ral->open()) {
      warnCouldNotWrite(baseName, reportedFileName(*open.ral), open.ral->file().error());
      discardConfigFiles();
      return false;
    }
  }
  if (symEnabled()) {
    String name = baseName + ".sym";
    if (!open.sym.open(name)) {
      warnCouldNotWrite(baseName, name, open.sym.error());
      discardConfigFiles();
      return false;
    }
  }
  return true;
}

bool closeConfigFiles() {
  OutputFiles& open = files();
  if (open.owned == nullptr) {
    discardConfigFiles();
    return false;
  }
  // In the order they go in place: the configuration, the symbol table, the list.
  std::vector<AtomicFile*> written{&open.owned->file()};
  if (open.sym.isOpen()) written.push_back(&open.sym);
  if (open.ral != nullptr && open.ral->isOpen()) written.push_back(&open.ral->file());
  const String baseName = open.owned->baseName();
  if (gWriter == open.owned.get()) gWriter = nullptr;
  // Every file whole before any is put in place.
  bool whole = open.owned->finish();
  for (std::size_t i = 1; whole && i < written.size(); ++i)
    whole = written[i]->finish() == FileWrite::Written;
  AtomicFile* failed = nullptr;
  if (!whole) {
    failed = written.front();
    for (AtomicFile* file : written)
      if (file->error()) {
        failed = file;
        break;
      }
  } else {
    TerminationHold hold;
    for (std::size_t i = 0; i < written.size() && failed == nullptr; ++i) {
      if (written[i]->commitKeeping() == FileWrite::Written) continue;
      failed = written[i];
      for (std::size_t j = i; j-- > 0;) written[j]->putBack();
    }
    // Every file stands, or every one is back: what was kept goes.
    for (AtomicFile* file : written) file->discard();
  }
  if (failed != nullptr) warnCouldNotWrite(baseName, failed->path(), failed->error());
  discardConfigFiles();
  return failed == nullptr;
}

void discardConfigFiles() {
  OutputFiles& open = files();
  if (open.owned != nullptr) {
    open.owned->discard();
    if (gWriter == open.owned.get()) gWriter = nullptr;
    open.owned.reset();
  }
  open.sym.discard();
  if (open.ral != nullptr) {
    open.ral->discard();
    open.ral.reset();
  }
}

void setCurrentConfigWriter(ConfigFileWriter* writer) { gWriter = writer; }
ConfigFileWriter* currentConfigWriter() { return gWriter; }

void emitConfigWord(uint32_t address, uint32_t data) {
  if (gWriter != nullptr) gWriter->writeWord(address, data);
  if (isDeviceConfigAddress(address)) {
    setConfigSerialSpeed(static_cast<int>(data & 3u));
    setBusWidthCode(takenBusWidthCode(data));
  }
}

void writeConfigComment(const String& text) {
  if (gWriter != nullptr) gWriter->writeComment(text);
}

void ralPutByte(uint8_t byte) {
  if (files().ral != nullptr) files().ral->putByte(byte);
}

void ralPut32(uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) ralPutByte(static_cast<uint8_t>(value >> shift));
}

std::ostream* symbolTableStream() {
  return files().sym.isOpen() ? &files().sym.stream() : nullptr;
}

// ---- ADH conversion ------------------------------------------------------------------------

bool readAdhToken(std::istream& in, std::string& token, int& line) {
  token.clear();
  int c;
  for (;;) {
    c = in.get();
    if (c == std::char_traits<char>::eof()) return false;
    if (c >= '0' && c <= '9') break;
    if (c == '\n') {
      ++line;
    } else if (c == '#') {
      // The comment's line feed is left to be counted.
      while ((c = in.peek()) != std::char_traits<char>::eof() && c != '\n') in.get();
    }
  }
  do {
    token += static_cast<char>(c);
    c = in.get();
  } while (c != std::char_traits<char>::eof() && std::isalnum(static_cast<unsigned char>(c)));
  if (c != std::char_traits<char>::eof()) in.unget();
  else in.clear(in.rdstate() & ~std::ios::failbit);
  return true;
}

namespace {

// A longer run of letters and digits is no token of an ADH file.
constexpr std::size_t kAdhTokenLimit = 127;

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "0x" and hexadecimal digits, else decimal digits, each read up to the first character
// that is none; false when the value does not fit 32 bits.
bool parseAdhNumber(const std::string& token, uint32_t& value) {
  std::size_t i = 0;
  int base = 10;
  if (token.size() > 2 && token[0] == '0' && token[1] == 'x' && hexDigit(token[2]) >= 0) {
    base = 16;
    i = 2;
  }
  uint64_t v = 0;
  for (; i < token.size(); ++i) {
    int d = hexDigit(token[i]);
    if (d < 0 || d >= base) break;
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    if (v > 0xffffffffu) return false;
  }
  value = static_cast<uint32_t>(v);
  return true;
}

// Copies the words of an open ADH file to the output; false when it stopped on bad input
// (reported).
bool copyAdhWords(std::istream& in, const String& path) {
  std::string token;
  int line = 1;
  bool expectAddress = true;
  uint32_t address = 0;
  while (readAdhToken(in, token, line)) {
    uint32_t value = 0;
    bool bad = token.size() > kAdhTokenLimit || !parseAdhNumber(token, value);
    // A device-configuration word whose width bits name no bus width; an address the ADH
    // writer could not describe.
    if (!bad && !expectAddress && isDeviceConfigAddress(address)) bad = (value & 12u) == 12u;
    if (!bad && expectAddress && adhSelected()) bad = !hasConfigAddressKind(value);
    if (bad) {
      reportMessage(Severity::Warning, MessageModule::Bitweave, kConvertContext,
                    kMsgErrorInConfigurationFile, path + " line " + String::format("%d", line));
      return false;
    }
    if (expectAddress) address = value;
    else emitConfigWord(address, value);
    expectAddress = !expectAddress;
  }
  return true;
}

}  // namespace

void convertAdhFile(const String& path) {
  // The conversion writes neither a symbol table nor a reconfiguration list; an existing
  // one beside the output must survive it.
  bool sym = symEnabled();
  bool ral = ralEnabled();
  setSymEnabled(false);
  setRalEnabled(false);
  // The extension is looked for in the file's own name: a period in a directory is none.
  String file, extension, name;
  baseFileName(path, file);
  if (!splitFileName(file, extension, name) || !fileExists(path)) {
    reportMessage(Severity::Warning, MessageModule::Bitweave, kConvertContext,
                  kMsgCannotOpenFile, path);
  } else if (writeConfigFiles(name)) {
    reportMessage(Severity::Info, MessageModule::Bitweave, kConvertContext, kMsgReading,
                  name + "." + extension);
    std::ifstream in(normalizeSeparators(path).c_str(), std::ios::binary);
    String written = name + "." + files().owned->extension();
    if (!in) {
      reportMessage(Severity::Warning, MessageModule::Bitweave, kConvertContext,
                    kMsgCannotOpenFile, path);
      discardConfigFiles();
    } else if (!copyAdhWords(in, path)) {
      // A file cut short at the bad word would program part of the device: none is left.
      discardConfigFiles();
    } else if (closeConfigFiles()) {
      reportMessage(Severity::Info, MessageModule::Bitweave, kConvertContext, kMsgFileWritten,
                    written);
    }
  }
  setSymEnabled(sym);
  setRalEnabled(ral);
}

}  // namespace tw
