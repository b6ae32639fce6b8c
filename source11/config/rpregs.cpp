// The RP-register section of the configuration data: the register values of the cells are
// loaded a column at a time through the column's function-unit register word, up to one
// register per bus bit at once, with the map register choosing the rows. Meanwhile the clock
// multiplexers of the register cells select the global clock line, which loads the values;
// they get their own selection back at the end of the column.

#include <array>
#include <vector>

#include "config/adhgen.h"
#include "config/confset.h"
#include "config/layimage.h"
#include "design/globsig.h"
#include "design/phlay.h"
#include "device/edgemxcd.h"
#include "device/hightile.h"
#include "device/mux.h"
#include "device/phfu.h"
#include "device/phglob.h"
#include "device/routmxcd.h"
#include "foundation/util.h"

namespace tw {

namespace {

// Distinct from the values 0 and 1 that registerMap stores for a register.
constexpr uint8_t kNoRegister = 0xFF;

struct RegisterPass {
  explicit RegisterPass(HighTile& image) : image(image) {}

  HighTile& image;
  // One flag per byte of the map register: set when the image's byte may differ from what was last
  // written out, so that writeGroup sends only those.
  std::array<bool, 16> changed{};
  std::vector<PhFu*> units;
  std::vector<PhMux*> clockMuxes;
  // Multiplexers whose words were written with the clock selection and must be written again, with
  // their own, once the column is done.
  std::vector<PhMux*> restore;
  // Bit k is the value of the k-th register cell of the group, counted by rising row and not by
  // row number. Registers in rows 2, 5 and 9 with values 1, 0 and 1 give binary 101.
  uint32_t registerBits = 0;
  int groupCount = 0;
  bool deviceWordWritten = false;
  bool deviceWordWrittenHere = false;

  uint32_t mapFirst() const { return controlRegisterAddress(ControlEntry::MapFirst); }
  uint32_t mapLength() const { return controlRegisterAddress(ControlEntry::MapLength); }
  uint32_t step() const { return static_cast<uint32_t>(busWidthBytes()); }

  // Writes the image's word at the aligned address unless it was the last one written.
  bool writeWordOnce(uint32_t address, uint32_t& last, bool& any) {
    // Only the latest address is remembered, so this merges neighbouring bytes of one bus word but
    // not repeats with another word in between.
    uint32_t aligned = address & ~busWordMask();
    if (any && aligned == last) return false;
    image.writeConfigWord(aligned, image.configWord(aligned));
    last = aligned;
    any = true;
    return true;
  }

  // Loads one group. The order matters: the map register selects the rows, the clock multiplexers
  // are switched, and only then does the register word go out. Needs at least one entry in units.
  void writeGroup() {
    uint32_t last = 0;
    bool any = false;
    for (uint32_t i = 0; i < mapLength() && i < changed.size(); ++i) {
      if (!changed[i]) continue;
      writeWordOnce(mapFirst() + i, last, any);
      changed[i] = false;
    }
    int counted = 0;
    any = false;
    // The byte index is the outer loop, so byte 0 of all multiplexers is written before byte 1.
    // The loop ends at the first index that no multiplexer has.
    for (int byte = 0;; ++byte) {
      bool hadByte = false;
      for (PhMux* mux : clockMuxes) {
        if (selectionOnly()) mux->markUsed(false);
        uint32_t address = 0;
        if (!mux->configAddress(byte, address)) continue;
        hadByte = true;
        if (writeWordOnce(address, last, any)) ++counted;
      }
      if (!hadByte) break;
    }
    // The overriding selection has been written by now, so computeConfig can bring the image back
    // to the multiplexer's own. If that changes the code, the multiplexer is noted for the end of
    // the column. One listed twice for the same group is noted once, because the second
    // computeConfig changes nothing more.
    for (PhMux* mux : clockMuxes) {
      uint8_t before = mux->select();
      mux->computeConfig();
      if (mux->select() != before) restore.push_back(mux);
    }
    clockMuxes.clear();
    image.setRewriteAllowed(false);
    for (PhFu* fu : units) {
      uint32_t address = 0;
      if (fu->configAddress(2, address) && writeWordOnce(address, last, any)) ++counted;
    }
    // Tops up the words written since the map register to the required number of cycles: with 3
    // words counted and 5 padding cycles, two more are written.
    for (int i = counted; i < paddingCycles(); ++i) writeDeviceConfigWord(image, false);
    uint32_t registerWord = 0;
    // All cells of a group lie in one column, so the first one's address with its row set to 0
    // serves for the whole group.
    units.front()->configAddress(3, registerWord);
    setAddressRow(registerWord, 0);
    image.writeConfigWord(registerWord, registerBits);
    units.clear();
    // A shift by 32 would be undefined for a 32-bit value, hence the separate case.
    uint32_t ones = busWidthBits() == 32 ? 0xFFFFFFFFu : (1u << busWidthBits()) - 1;
    // Deselects all rows in the image for the next group. Bytes that were not 0xFF are flagged, so
    // the next writeGroup also sends the rows that were just deselected. A byte of 0xDB (rows 2
    // and 5 selected) becomes 0xFF and is marked changed.
    for (uint32_t a = mapFirst(); a < mapFirst() + mapLength(); a += step()) {
      uint32_t word = image.configWord(a);
      for (uint32_t b = 0; b < step(); ++b)
        if (((word >> (8 * b)) & 0xFFu) != 0xFFu && a - mapFirst() + b < changed.size())
          changed[a - mapFirst() + b] = true;
      image.setConfigWord(a, word | ones);
    }
  }

  void flush() {
    // Needed once per pass, and not at all when the global clock was already enabled on entry.
    if (!deviceWordWritten) {
      writeDeviceConfigWord(image, false);
      deviceWordWritten = true;
      deviceWordWrittenHere = true;
    }
    writeGroup();
    registerBits = 0;
    groupCount = 0;
  }
};

// 0xff where the cell holds no register to load, else whether its value is 1.
std::vector<uint8_t> registerMap(HighTile& image, bool& any) {
  int n = image.cellsPerSide();
  std::vector<uint8_t> map(static_cast<std::size_t>(n * n), kNoRegister);
  Layout* layout = image.layout();
  any = false;
  forEachFunctionUnit(image, [&](PhFu& fu) {
    if (!fu.registerProtect() || !fu.hasRegisterValue()) return;
    // Under selection-only output a cell counts if its instance reference or the object mapped to
    // it is selected.
    if (selectionOnly()) {
      SObject* mapped = nullptr;
      bool selected = (fu.hasInstanceRef() && fu.instanceRef()->isSelected()) ||
                      (layout != nullptr && fu.mappedObject(mapped) && layout->isSelected(mapped));
      if (!selected) return;
    }
    // The comparison stores 0 or 1, so no register value can be mistaken for kNoRegister. Cells
    // are indexed by column first: x * n + y.
    map[static_cast<std::size_t>(fu.point().x * n + fu.point().y)] = fu.registerValue() != 0;
    any = true;
  });
  return map;
}

PhMux* clockMuxOf(HighTile& image, int x, int y) {
  // Four rows share one clock multiplexer. Rows 0 to 3 use the one at the column's edge, later
  // rows the one at the last row of the block before: y = 9 gives group 2 and row 7.
  int group = y / 4;
  if (group == 0)
    return static_cast<PhMux*>(image.objectCreate(
        EdgeMuxCoord::fromDirection(Level::LEVEL1, Direction::N_CLOCK, x)));
  return static_cast<PhMux*>(image.objectCreate(
      RouteMuxCoord(Point(x, 4 * group - 1), Level::LEVEL1, Direction::N_CLOCK)));
}

}  // namespace

void writeRegisterConfiguration(HighTile& image) {
  bool any = false;
  std::vector<uint8_t> map = registerMap(image, any);
  if (!any) return;
  int n = image.cellsPerSide();
  PhOutput* clock = image.siteCreate(GlobalCoord(GlobalSignal(GlobalSignal::GLOBAL_CLK)))
                        ->outputAt(0);
  writeConfigComment(String("\nConfiguration for RP registers\n"));
  // These settings are changed for the duration of the pass and are put back at the end.
  bool zeroData = writeZeroData();
  bool gclk = gclkEnabled();
  bool rewrite = image.rewriteAllowed();
  setWriteZeroData(true);
  setGclkEnabled(true);
  RegisterPass pass(image);
  pass.deviceWordWritten = gclk;
  // A 1 in the map register leaves its row out and a 0 selects it. The pass starts with no row
  // selected and all bytes flagged, so the first group writes the complete register.
  for (uint32_t a = pass.mapFirst(); a < pass.mapFirst() + pass.mapLength(); a += pass.step())
    image.setConfigWord(a, 0xFFFFFFFFu);
  for (uint32_t i = 0; i < pass.mapLength() && i < pass.changed.size(); ++i)
    pass.changed[i] = true;
  int busBits = busWidthBits();
  for (int x = 0; x < n; ++x) {
    pass.groupCount = 0;
    pass.registerBits = 0;
    for (int y = 0; y < n; ++y) {
      // For y = 13 on an 8-bit bus this is the word of byte 1 and bit 5; on a 32-bit bus the same
      // row is bit 13 of its word.
      uint32_t wordAddress =
          (pass.mapFirst() + static_cast<uint32_t>(y / 8)) & ~busWordMask();
      uint32_t bit = 1u << (y % busBits);
      uint32_t word = image.configWord(wordAddress);
      std::size_t byte = static_cast<std::size_t>(y / 8);
      uint8_t cell = map[static_cast<std::size_t>(x * n + y)];
      if (cell == kNoRegister) {
        if ((word & bit) == 0) {
          image.setConfigWord(wordAddress, word | bit);
          if (byte < pass.changed.size()) pass.changed[byte] = true;
        }
        continue;
      }
      pass.units.push_back(functionUnitAt(image, x, y));
      if ((word & bit) != 0) {
        image.setConfigWord(wordAddress, word & ~bit);
        if (byte < pass.changed.size()) pass.changed[byte] = true;
      }
      if (!selectionOnly()) {
        PhMux* mux = clockMuxOf(image, x, y);
        // The select table asks for the input the code selects for.
        PhInput* in = mux->inputAt(0);
        if (in->driver() != clock) {
          // Allows the word to be written a second time with the overriding selection; writeGroup
          // turns this off again after the clock multiplexers.
          image.setRewriteAllowed(true);
          uint8_t code = 0;
          if (!mux->selectCodeFor(code, clock)) TW_FATAL();
          mux->setSelect(code);
        }
        pass.clockMuxes.push_back(mux);
      }
      if (cell == 1) pass.registerBits |= 1u << pass.groupCount;
      // A full bus word is loaded at once; the call after the row loop takes what is left of the
      // column, so groups never span columns.
      if (++pass.groupCount == busBits) pass.flush();
    }
    if (pass.groupCount != 0) pass.flush();
    // The image already holds the multiplexers' own selections again, so writing its words is
    // enough.
    for (PhMux* mux : pass.restore) {
      uint32_t address = 0;
      for (int i = 0; mux->configAddress(i, address); ++i) {
        uint32_t aligned = address & ~busWordMask();
        image.writeConfigWord(aligned, image.configWord(aligned));
      }
    }
    pass.restore.clear();
  }
  setWriteZeroData(zeroData);
  setGclkEnabled(gclk);
  // Written after the caller's clock setting is back, and only if flush wrote this word during the
  // pass.
  if (!gclk && pass.deviceWordWrittenHere) writeDeviceConfigWord(image, false);
  // The map register ends at zero, in the image and in the output.
  for (uint32_t a = pass.mapFirst(); a < pass.mapFirst() + pass.mapLength(); a += pass.step()) {
    if (image.configWord(a) == 0) continue;
    image.setConfigWord(a, 0);
    image.writeConfigWord(a, 0);
  }
  writeConfigComment(String("\nend configuration for RP registers\n"));
  image.setRewriteAllowed(rewrite);
}

}  // namespace tw
