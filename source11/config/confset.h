#pragma once
// The configuration-output settings of the Bitweave command; the identification area of the
// control registers; the writers of the output files (ADH address/data text, Intel MCS, raw
// bits, the reconfiguration list and the symbol table), through which every configuration
// word leaves the program; the conversion of an ADH file into another format; and what only
// the output asks of an address (always written, its comment line).
//
// The device size, the bus width, the device configuration register's settings, the
// control-register image and the packing of addresses are the device's (device/cfgaddr.h);
// the Bitweave dialogs, the session and the script set those beside the output's own
// settings, so this header includes it.

#include <cstdint>
#include <iosfwd>
#include <string>

#include "device/cfgaddr.h"
#include "foundation/paths.h"
#include "foundation/tstring.h"

namespace tw {

// Every setting, the control-register image and the output files back to a fresh start:
// the device's configuration addressing (resetConfigAddressing), the defaults below, no
// output writer (an open one is discarded), no output name. For tests.
void resetConfigSettings();

// ---- settings ----------------------------------------------------------------------------
// Module-level values that live for the whole run and are never saved; the Bitweave
// dialogs, the session and the script set them, the writers and the generator read them.

// The stored options are "GClk on during configuration" (default off) and "GClk on after
// configuration" (default on); these accessors speak of "off" and so answer and take the
// negation.
bool gclkOffDuringConfig();
void setGclkOffDuringConfig(bool off);
bool gclkOffAfterConfig();
void setGclkOffAfterConfig(bool off);
// Zero configuration words are written too.
bool writeZeroData();
void setWriteZeroData(bool enabled);
bool wildcardsEnabled();
void setWildcardsEnabled(bool enabled);
// Configuration data for the selected items of the current layout only.
bool selectionOnly();
void setSelectionOnly(bool enabled);

enum class ConfigOutputFormat : int { Mcs = 0, RawBits = 1, Adh = 2 };
int outputFormat();
// Sets the format's flag and clears the other two; a code outside 0-2 is a fatal report.
void setOutputFormat(int code);
// The three format flags are independent (the Convert ADH dialog sets them one by one);
// where a writer is chosen the first one set in the order ADH, MCS, raw bits wins.
bool adhSelected();
void setAdhSelected(bool selected);
bool mcsSelected();
void setMcsSelected(bool selected);
bool rbtSelected();
void setRbtSelected(bool selected);
// "adh", "mcs" or "rbt" after the first format flag set; with none it is a fatal report.
bool currentFormatExtension(String& extension);

// The register symbol table ".sym" is written (default on).
bool symEnabled();
void setSymEnabled(bool enabled);
// The reconfiguration list ".ral" is written (default off).
bool ralEnabled();
void setRalEnabled(bool enabled);

// Minimum map-register padding cycles (default 5); only ADH output pads, so the count
// answered is 0 unless the ADH flag is set.
int paddingCycles();
void setPaddingCycles(int cycles);
// The stored count itself, whatever the format.
int storedPaddingCycles();
// The prologue and the RP-register configuration are generated; nothing switches it off.
bool prologueEnabled();

enum class ConfigEndState : int { None = 0, WaitState = 1, ParallelState = 2 };
int endState();
void setEndState(int state);

// Inversion compensation stays off until the generator's next run sets it from the
// settings.
void disableInversionCompensation();
void enableInversionCompensation();
bool isInversionCompensationDisabled();

// One configuration nibble to be rewritten at the end of the data: false when none is set,
// else the address and value are copied out.
bool endStatePatch(uint32_t& address, uint32_t& value);
void setEndStatePatch(uint32_t address, uint32_t value);
void clearEndStatePatch();

// The explicit output file name: false when none is set; else it is copied out.
bool bitweaveOutputName(String& name);
// Takes the path's absolute directory and file name, with the extension of the chosen
// format in place of its own (added when it has none). False, and no name set, when the
// path cannot be resolved; with no format flag set it is a fatal report.
bool setBitweaveOutputName(const String& path);
// The explicit output name as it was given (relative or not, with its own extension), so
// that a journal line names it as the user did; false when none is set.
bool bitweaveOutputNameAsGiven(String& path);
// Forgets the name (the text is kept but no longer answered).
void clearBitweaveOutputName();

// ---- control registers -------------------------------------------------------------------

// Bytes 1-63 of the control-register image: zero below the identification area, then the
// identification text, with the device-size code in its last byte.
void fillIdentificationArea();

// ---- output ------------------------------------------------------------------------------

// The writer of one configuration output file. The file is written under a temporary name
// beside its target and takes the target's place when it is closed.
class ConfigFileWriter {
public:
  ConfigFileWriter() = default;
  // The base name is the target's path without its extension.
  explicit ConfigFileWriter(const String& baseName) : baseName_(baseName) {}
  virtual ~ConfigFileWriter();
  ConfigFileWriter(const ConfigFileWriter&) = delete;
  ConfigFileWriter& operator=(const ConfigFileWriter&) = delete;

  // Opens the file "<base name>.<extension>"; false when it cannot be made.
  virtual bool open();
  // Writes what ends the file and makes it whole under its temporary name, to be put in
  // place later; false (the temporary removed) when nothing is open or a write failed.
  virtual bool finish();
  // finish(), then puts the file in place of its target; false when nothing is open or it
  // failed.
  bool close();
  virtual void writeWord(uint32_t address, uint32_t data) = 0;
  // One byte to the file when it is open.
  virtual void putByte(uint8_t byte);
  virtual void writeComment(const String& text);
  virtual String extension() const;

  // Removes the file written so far; the target stays as it was.
  void discard();
  bool isOpen() const { return file_.isOpen(); }
  // The file written, for a write that puts it in place together with others.
  AtomicFile& file() { return file_; }
  const String& baseName() const { return baseName_; }

protected:
  std::ostream& out() { return file_.stream(); }

private:
  AtomicFile file_;
  String baseName_;
};

// "# " description and "0x%04x  0x%x" lines.
class AdhFileWriter : public ConfigFileWriter {
public:
  using ConfigFileWriter::ConfigFileWriter;
  void writeWord(uint32_t address, uint32_t data) override;
  void writeComment(const String& text) override;
  String extension() const override { return String("adh"); }
};

// Intel hexadecimal records over the serial bit stream of the words: each record byte
// holds eight consecutive bits of the stream, the earliest in its lowest bit.
class McsFileWriter : public ConfigFileWriter {
public:
  using ConfigFileWriter::ConfigFileWriter;
  bool open() override;
  // Pads the stream with closing-register words until no bit is pending.
  bool finish() override;
  void writeWord(uint32_t address, uint32_t data) override;
  String extension() const override { return String("mcs"); }

private:
  void appendBits(uint32_t value, int count);
  void writeRecord(const uint8_t* bytes, int count);

  std::string pending_;          // bits not yet in a record, "0" and "1", earliest first
  uint32_t recordAddress_ = 0;   // the running record address
  uint32_t upperAddress_ = 0;    // upper 16 bits of the last extended-address record
};

// Lines of "0" and "1" for the download cable.
class RawBitsFileWriter : public ConfigFileWriter {
public:
  using ConfigFileWriter::ConfigFileWriter;
  // Writes the banner and the three header lines.
  bool open() override;
  // Writes the closing "11" line.
  bool finish() override;
  void writeWord(uint32_t address, uint32_t data) override;
  void writeComment(const String& text) override;
  String extension() const override { return String("rbt"); }

private:
  void writeDataBits(uint32_t value, int bits);
  void writeAddressBits(uint32_t address, int extra);

  int repeat_ = 16;   // characters per bit: 16 in the header, 2 afterwards
};

// The binary reconfiguration list: address and data as four little-endian bytes each.
class RalFileWriter : public ConfigFileWriter {
public:
  using ConfigFileWriter::ConfigFileWriter;
  void writeWord(uint32_t address, uint32_t data) override;
  String extension() const override { return String("ral"); }
};

// "<base>.<extension>", or with the current directory in front; false when the current
// directory cannot be read.
bool buildFileName(const ConfigFileWriter& writer, String& name, bool inCurrentDirectory);

// Opens the output writer of the chosen format for the base name, and beside it the RAL
// writer and the symbol table when they are enabled. Every name is checked before anything is
// opened: one that would replace a file the run reads (ERROR 50231) or where a folder stands
// (WARNING 49351) refuses them all, said once. False, with nothing open, when no format is
// chosen, a name is refused or any of the files cannot be made (WARNING 49351 with its path
// and the system's reason); every failure but the first is said.
bool writeConfigFiles(const String& baseName);
// Puts every file opened by writeConfigFiles in place of its target, all or none, and
// deletes the writers; answers whether all were put in place. Each is made whole first; only
// then are they put in place, the signals that end the program held, and one that cannot be
// puts back those already replaced. A failure is said once (WARNING 49351).
bool closeConfigFiles();
// Deletes the writers after a failed run: their files are removed and every earlier
// output stays as it was.
void discardConfigFiles();

// The writer that emitConfigWord hands words to; null for none. Not owned.
void setCurrentConfigWriter(ConfigFileWriter* writer);
ConfigFileWriter* currentConfigWriter();
// The one exit of configuration words: hands the word to the current writer, if any. A
// word at the device configuration register then sets the serial speed and the bus width
// for the words after it (a width code of 12 names no width and keeps the old one).
void emitConfigWord(uint32_t address, uint32_t data);
void writeConfigComment(const String& text);
// Bytes of the reconfiguration list; nothing is written while no RAL writer is open.
void ralPutByte(uint8_t byte);
// Four bytes, least significant first.
void ralPut32(uint32_t value);
// The symbol-table file while it is open, else null.
std::ostream* symbolTableStream();

// Writes the address/data pairs of an ADH file, in file order, through the output writer of
// the chosen format, opened on the file's name in the current directory. Reports progress
// and failures (module Bitweave, context "Convert ADH"); a conversion that stops on bad
// input leaves no output behind. No symbol table or RAL list is written.
void convertAdhFile(const String& path);
// The next number token of an ADH file (a digit, then letters and digits) after skipping
// everything else, "#" comments included; counts line feeds into line. False at the end.
bool readAdhToken(std::istream& in, std::string& token, int& line);

// ---- address kinds -----------------------------------------------------------------------

// Written even when its data is zero.
bool isAlwaysWrittenAddress(uint32_t address);

// Writes the comment line that describes an address ("# ..." and a line feed, numbers in
// lower-case hexadecimal; the stream is left in hexadecimal mode). An address of no known
// kind is a fatal report.
void describeConfigAddress(std::ostream& out, uint32_t address);

}  // namespace tw
