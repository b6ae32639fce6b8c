// The register symbol table: an "s" line per primitive mapped into a cell and a "c" line
// per group of registers in a column, with the map-register bits that select its rows.

#include "config/symgen.h"

#include <cstring>
#include <ostream>
#include <string>
#include <unordered_map>

#include "config/confset.h"
#include "config/layimage.h"
#include "design/block.h"
#include "design/constrnt.h"
#include "design/contype.h"
#include "design/design.h"
#include "design/globsig.h"
#include "design/instance.h"
#include "design/iomap.h"
#include "design/netobj.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "design/sprim.h"
#include "device/hightile.h"
#include "device/phfu.h"
#include "device/phglob.h"
#include "device/phiob.h"
#include "device/specpin.h"
#include "foundation/hashtab.h"
#include "foundation/msgids.h"
#include "foundation/util.h"

namespace tw {

// ---- MapRegisterBits ---------------------------------------------------------------------

void MapRegisterBits::clear() { std::memset(bytes_, 0, sizeof bytes_); }
// All ones means that no row is selected; clearBit then selects rows one at a time.
void MapRegisterBits::setAll() { std::memset(bytes_, 0xFF, sizeof bytes_); }

// For this entry the address lookup yields a length in bytes, not an address.
int MapRegisterBits::byteCount() {
  return static_cast<int>(controlRegisterAddress(ControlEntry::MapLength));
}

bool MapRegisterBits::wordAt(int i, uint32_t& word) const {
  if (i < 0 || i >= wordCount()) return false;
  word = 0;
  // Bytes FE FD FF FF give the word 0xFFFFFDFE.
  for (int b = 0; b < 4; ++b) word |= uint32_t(bytes_[4 * i + b]) << (8 * b);
  return true;
}

bool MapRegisterBits::clearBit(int n) {
  // Rows outside the current device's map register are refused and leave the bits untouched. Bit
  // 13 lies in byte 1 with mask 0x20, turning 0xFF into 0xDF.
  if (n < 0 || n / 8 >= byteCount()) return false;
  bytes_[n / 8] = static_cast<uint8_t>(bytes_[n / 8] & ~(1u << (n % 8)));
  return true;
}

// ---- lines -------------------------------------------------------------------------------

void writeSymbolHeader(const String& text) {
  if (std::ostream* out = symbolTableStream()) *out << "# " << text.c_str() << '\n';
}

void writeSymbolEntry(const String& name, const String& input0, const String& input1,
                      const String& input2, const String& output, int column, int row,
                      char access, char kind, bool inverted) {
  // For column 3 and row 10, a combinational entry g with inputs a and b, output q, access r and
  // no inversion reads "s g 0x2 a b 0x1 q 0x3 0xa rc=". The stream is set back to decimal at the
  // end, because std::hex would otherwise stay in force.
  std::ostream* out = symbolTableStream();
  if (out == nullptr) return;
  const String* inputs[] = {&input0, &input1, &input2};
  // Empty inputs are neither counted nor listed, so the line does not show which position an input
  // had.
  int present = 0;
  for (const String* input : inputs) present += input->isEmpty() ? 0 : 1;
  *out << std::hex << "s " << name.c_str() << " 0x" << present;
  for (const String* input : inputs)
    if (!input->isEmpty()) *out << ' ' << input->c_str();
  *out << " 0x" << (output.isEmpty() ? 0 : 1);
  if (!output.isEmpty()) *out << ' ' << output.c_str();
  *out << " 0x" << column << " 0x" << row << ' ' << access << kind << (inverted ? '!' : '=')
       << std::dec << '\n';
}

void writeSymbolGroup(const String& name, int column, const MapRegisterBits& bits, char access) {
  // Registers in rows 0 and 9 of column 3, with an 8-byte map register, give the words 0xfffffdfe
  // 0xffffffff after the column: a 0 bit marks a member row.
  std::ostream* out = symbolTableStream();
  if (out == nullptr) return;
  *out << std::hex << "c " << name.c_str() << " 0x" << column;
  uint32_t word = 0;
  for (int i = 0; bits.wordAt(i, word); ++i) *out << " 0x" << word;
  *out << ' ' << access << std::dec << '\n';
}

// ---- the table ---------------------------------------------------------------------------

bool isGlobalClockDriven(HighTile& image, PhInput* clock) {
  // Each round goes from a clock input to its real driver. A global line other than GLOBAL_CLK is
  // followed through its own input 0; the limit of 16 rounds ends the search if such lines form a
  // loop.
  for (int depth = 0; clock != nullptr && depth < 16; ++depth) {
    PtrList path;
    if (!clock->traceDriver(path)) return false;
    // The last input on the traced path is the one attached to the actual source.
    PhOutput* driver = static_cast<PhInput*>(path.lastItem())->driver();
    if (driver == nullptr) return false;
    PhConn* owner = driver->owner();
    if (owner->coord()->isGlobal()) {
      auto* global = static_cast<PhGlobal*>(owner);
      if (global->globalSignal() == GlobalSignal::GLOBAL_CLK) return true;
      clock = nullptr;
      if (!global->peekInput(clock, 0)) return false;
      continue;
    }
    // Beyond global lines only an I/O block qualifies, and it must be at the pin's side and
    // position and drive from output 0 or 1.
    if (!owner->coord()->isIob()) return false;
    SpecialPin pin(SpecialPin::GCLK);
    auto* iob = static_cast<PhIob*>(owner);
    int index = owner->outputIndex(driver);
    return iob->side() == pin.dieSide() && iob->position() == pin.diePosition() &&
           (index == 0 || index == 1);
  }
  (void)image;
  return false;
}

namespace {

// Gives x without a clock. A protected register on the global clock gives b if the unit's register
// is on its output and w if not; all others give r or x by the same test. hasClock tells the
// caller which x means a missing clock.
char registerAccess(HighTile& image, PhFu& fu, bool& hasClock) {
  PhInput* clock = nullptr;
  hasClock = fu.peekInput(clock, PhFu::CLK) && clock->driver() != nullptr;
  if (!hasClock) return 'x';
  if (isGlobalClockDriven(image, clock) && fu.registerProtect())
    return fu.registerOnOutput() ? 'b' : 'w';
  return fu.registerOnOutput() ? 'r' : 'x';
}

// A missing net becomes an empty string, which writeSymbolEntry treats as no connection.
String netName(Net* net) { return net == nullptr ? String() : net->name(); }

String regName(const ConstrainedThing* owner, bool& found) {
  const Constraint* c = owner->findOwnConstraint(ConstraintType::REGNAME, nullptr, nullptr);
  // The flag is separate from the text, so a constraint with an empty value still counts as found.
  found = c != nullptr;
  return found ? c->valueText() : String();
}

String joined(const String& path, const String& name) {
  return path.isEmpty() ? name : path + "\\" + name;
}

// The groups of one column. Two tables keep a REGNAME group apart from a path group that happens
// to have the same name.
struct Groups {
  NameHashTable named;
  NameHashTable paths;

  // Creates the group on its first member. NetIobGroup serves here as a plain named list of
  // function units; writeSymbolTable releases the groups with deleteAll at the end of each column.
  void add(NameHashTable& table, const String& name, PhFu* fu) {
    auto* group = static_cast<NetIobGroup*>(table.find(name));
    if (group == nullptr) {
      group = new NetIobGroup(name);
      table.insert(group);
    }
    group->add(fu);
  }
};

}  // namespace

bool LayoutBlock::writeSymbolTable(Layout* layout) {
  // Without a layout argument the default one is taken, provided the block has a layout. Nothing
  // is written unless the table is enabled and prepareLayout returns 0.
  if (layout == nullptr && layoutIterator().first() != nullptr) layout = defaultLayout();
  if (layout == nullptr || !symEnabled() || prepareLayout(layout) != 0) return false;
  HighTile* image = layout->deviceImage();
  if (image == nullptr) return false;
  String context = describe();
  String designName = design() != nullptr ? design()->name() : String();
  writeSymbolHeader(String::format("Symbol Table for Block %s in Design %s", name().c_str(),
                                   designName.c_str()));
  // Counts over all columns, since the same group name can recur: the first line shows "cnt", the
  // next "cnt_1", then "cnt_2".
  std::unordered_map<std::string, int> used;   // group names of the whole table
  int n = image->cellsPerSide();
  for (int x = 0; x < n; ++x) {
    Groups groups;
    for (int y = 0; y < n; ++y) {
      PhFu* fu = functionUnitAt(*image, x, y);
      SObject* mapped = nullptr;
      if (fu == nullptr || !fu->mappedObject(mapped)) continue;
      auto* unit = dynamic_cast<SFu*>(mapped);
      if (unit == nullptr) continue;
      String prefix;
      fu->hierarchicalName(prefix, "\\");
      Primitive* reg = nullptr;
      TypedListIterator<Primitive> prims = unit->primitiveIterator();
      for (Primitive* p = prims.first(); p != nullptr; p = prims.next()) {
        String inputs[3];
        int count = std::min(p->inputCount(), 3);
        for (int i = 0; i < count; ++i) inputs[i] = netName(p->inputNet(i));
        bool isReg = p->elementType() == ElementType::REG;
        // The access of a combinational member depends only on whether the register is on the
        // unit's output; a register's own access is worked out below.
        char access = fu->registerOnOutput() ? 'x' : 'r';
        if (isReg) {
          reg = p;
          bool hasClock = false;
          access = registerAccess(*image, *fu, hasClock);
          if (!hasClock)
            reportMessage(Severity::Info, MessageModule::Bitweave, context, kMsgText,
                          String::format("Register %s has no clock, design will not work",
                                         p->name().c_str()));
        }
        writeSymbolEntry(prefix + p->name(), inputs[0], inputs[1], inputs[2],
                         netName(p->firstOutputNet()), x, y, access, isReg ? 's' : 'c',
                         fu->outputInverted());
      }
      // Units without a register get their symbol lines but belong to no group.
      if (reg == nullptr) continue;
      PtrList refs;
      layout->instancePathAt(*fu->coord(), refs);
      String path;
      bool named = false;
      String group;
      TypedListIterator<InstanceRef> chain(refs);
      // The first instance in the chain with a REGNAME ends the walk. Its value replaces its name,
      // after the names of the instances before it: A, then B with REGNAME cnt, gives A\cnt.
      // Registers in different instances further along the chain therefore share that group.
      for (InstanceRef* ref = chain.first(); ref != nullptr && !named; ref = chain.next()) {
        Instance* instance = ref->instance();
        if (instance == nullptr) continue;
        String value = regName(instance, named);
        group = named ? joined(path, value) : String();
        if (!named) path = joined(path, instance->name());
      }
      // The primitive's own REGNAME applies only when no instance has one, and follows the full
      // instance path.
      if (!named) {
        String value = regName(reg, named);
        if (named) group = joined(path, value);
      }
      // Registers without any REGNAME are collected under their instance path, or under the
      // design's name when the path is empty.
      if (named)
        groups.add(groups.named, group, fu);
      else
        groups.add(groups.paths, path.isEmpty() ? designName : path, fu);
    }
    // least is the smallest group that gets a line: 1 for named groups, 2 for path groups, so a
    // lone register without a REGNAME gets none.
    auto writeGroups = [&](NameHashTable& table, int least) {
      for (int i = 0; i < table.size(); ++i) {
        auto* group = static_cast<NetIobGroup*>(table.slot(i));
        if (group == nullptr || group->count() < least) continue;
        MapRegisterBits bits;
        bits.setAll();
        char access = 'r';
        TypedListIterator<Thing> members = group->memberIterator();
        // The access letter of the whole group comes from its first member; the other members'
        // clocks are not examined here.
        auto* first = static_cast<PhFu*>(members.first());
        bool hasClock = false;
        access = registerAccess(*image, *first, hasClock);
        if (!hasClock) {
          // Without a clock registerAccess returns x, which is replaced by r for the group line.
          access = 'r';
          reportMessage(Severity::Info, MessageModule::Bitweave, context, kMsgText,
                        String::format("Register at %s has no clock, design will not work",
                                       first->describe().c_str()));
        }
        // first() starts the iteration again, so the member examined above has its row bit cleared
        // too.
        for (Thing* t = members.first(); t != nullptr; t = members.next())
          bits.clearBit(static_cast<PhFu*>(t)->point().y);
        std::string key = group->name().c_str();
        // Only groups that are written count here, so a skipped one leaves no gap in the
        // numbering.
        int seen = used[key]++;
        String shown = seen == 0 ? group->name()
                                 : String::format("%s_%d", group->name().c_str(), seen);
        writeSymbolGroup(shown, x, bits, access);
      }
    };
    // Named groups go first, so within a column they take the unsuffixed name ahead of a path
    // group of the same name.
    writeGroups(groups.named, 1);
    writeGroups(groups.paths, 2);
    groups.named.deleteAll();
    groups.paths.deleteAll();
  }
  return true;
}

}  // namespace tw
