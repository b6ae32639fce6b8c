#pragma once
// The benchmarks' real circuits: a netlist of the benchmark folder (/work/shared/edif-bench,
// or the folder that TW_EDIF_BENCH names) imported and opened as the headless driver does, in a
// scratch folder of the program, on the part named for it, with an edit session installed.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "design/instance.h"
#include "design/phlay.h"
#include "files/edifdes.h"
#include "files/srdesign.h"
#include "files/toplay.h"
#include "foundation/util.h"
#include "placer/pcalls.h"
#include "session/edsess.h"

namespace tw::bench {

class RealCircuit {
public:
  // The layouts below the top are placed. With `placeAll`, the top is placed too, and the
  // placed design is saved in the scratch folder: a later run opens it there instead of
  // importing and placing again (placing a large circuit takes minutes).
  RealCircuit(const char* name, const char* part, const char* program, bool placeAll = false) {
    namespace fs = std::filesystem;
    const char* folder = std::getenv("TW_EDIF_BENCH");
    const std::string source =
        std::string(folder != nullptr ? folder : "/work/shared/edif-bench") + "/" + name + ".edn.gz";
    dir_ = (fs::temp_directory_path() / (std::string("tw-bench-") + program + "-" + name)).string();
    const std::string placed = dir_ + "/placed";
    const bool reopen = placeAll && fs::exists(placed);
    fs::create_directories(dir_);
    const std::string netlist = dir_ + "/" + name + ".edn";
    if (!reopen && (!fs::exists(source) ||
                    std::system(("gzip -dc '" + source + "' > '" + netlist + "'").c_str()) != 0)) {
      std::fprintf(stderr, "%s: cannot read %s\n", name, source.c_str());
      return;
    }
    const std::string ini = dir_ + "/tarnwell.ini";
    std::ofstream(ini) << "[Data]\nPath=" << TW_SOURCE_DIR << "/data/\nPartList=partlist.qn9\n"
                       << "Part=" << part << "\n";
    setenv("TARNWELL_INI", ini.c_str(), 1);
    messenger().display = [](int, const String&, int) {};
    setEditSession(&session_);
    if (!reopen && !importEdifNetlist(String(dir_.c_str()), String(name))) return;
    design_.setName(String(name));
    design_.setDirectory(String(dir_.c_str()));
    if (!design_.load()) return;
    std::set<Layout*> seen;
    bottomUp(design_.findLayout(String()), seen, layouts_);
    if (layouts_.empty()) return;
    if (!reopen) {
      for (std::size_t i = 0; i + 1 < layouts_.size(); ++i) placeBlock(layouts_[i], false);
      if (placeAll) {
        // What the placer cannot place (an I/O block the package lacks room for) stays
        // unplaced, and its connections unrouted.
        placeBlock(layouts_.back(), false);
        if (!saveDesign(&design_, true)) return;
        std::ofstream(placed) << "placed\n";
      }
    }
    top_ = layouts_.back();
  }
  RealCircuit(const RealCircuit&) = delete;
  RealCircuit& operator=(const RealCircuit&) = delete;
  ~RealCircuit() {
    setEditSession(nullptr);
    resetMessenger();
  }
  // The top layout, or null when the netlist could not be read (or the placed design saved).
  Layout* top() const { return top_; }
  // Every layout of the design, those below first: the top is the last.
  const std::vector<Layout*>& layoutsBottomUp() const { return layouts_; }

private:
  static void bottomUp(Layout* layout, std::set<Layout*>& seen, std::vector<Layout*>& order) {
    if (layout == nullptr || !seen.insert(layout).second) return;
    TypedListIterator<InstanceRef> refs = layout->instanceIterator();
    for (InstanceRef* r = refs.first(); r != nullptr; r = refs.next())
      if (Layout* sub = r->resolveLayout(layout)) bottomUp(sub, seen, order);
    order.push_back(layout);
  }
  std::string dir_;
  EditSession session_;
  TopLayout design_;
  std::vector<Layout*> layouts_;
  Layout* top_ = nullptr;
};

}  // namespace tw::bench
