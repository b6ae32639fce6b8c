#pragma once
// The fixture of the configuration-output tests: fresh settings before and after each test,
// a scratch directory that is the current directory for the test's duration, and readers of
// the files the writers leave there.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "config/confset.h"
#include "foundation/paths.h"
#include "testsupport.h"

namespace tw::test {

using Words = std::vector<std::pair<uint32_t, uint32_t>>;

class ConfigTest : public EngineTest {
protected:
  void TearDown() override {
    if (guard_ != nullptr) delete guard_;
    EngineTest::TearDown();
  }

  // Makes a fresh scratch directory the current one until the test ends.
  std::string enterScratch(const std::string& name) {
    dir_ = scratchDirectory(name);
    if (guard_ == nullptr) guard_ = new DirectoryGuard;
    changeDirectory(String(dir_));
    return dir_;
  }

  static std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  static void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
  }

  static std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }

  // The names of the scratch directory's files that are temporaries.
  std::vector<std::string> temporaries() const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      std::string name = entry.path().filename().string();
      if (name.size() > 5 && name.substr(name.size() - 5) == ".tmp~") found.push_back(name);
    }
    return found;
  }

  // Opens the chosen format's writer on the base name, emits the words and closes.
  static bool writeWords(const std::string& base, const Words& words) {
    if (!writeConfigFiles(String(base))) return false;
    for (const auto& [address, data] : words) emitConfigWord(address, data);
    return closeConfigFiles();
  }

  std::string dir_;

private:
  DirectoryGuard* guard_ = nullptr;
};

// Reads the words back out of a serial configuration stream given as bytes whose earliest
// bit is bit 0: bus-width data bits, then address-width address bits, most significant
// first, the bus width switching after every device-configuration word as the device does.
inline Words decodeSerialStream(const std::string& bytes, int busCode) {
  std::vector<int> bits;
  for (unsigned char byte : bytes)
    for (int i = 0; i < 8; ++i) bits.push_back((byte >> i) & 1);
  auto take = [&](std::size_t& at, int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = (value << 1) | static_cast<uint32_t>(bits[at++]);
    return value;
  };
  Words words;
  std::size_t at = 0;
  int width = addressWidth();
  for (;;) {
    int data = busCode == 0 ? 8 : busCode == 4 ? 16 : 32;
    if (at + static_cast<std::size_t>(data + width) > bits.size()) break;
    uint32_t value = take(at, data);
    uint32_t address = take(at, width);
    words.emplace_back(address, value);
    if (address == controlRegisterAddress(ControlEntry::DeviceConfig) && (value & 12u) != 12u)
      busCode = static_cast<int>(value & 12u);
  }
  return words;
}

}  // namespace tw::test
