#pragma once
// The benchmarks' die: one of the shipped dies of data/ by its device name (8404: 64 x 64
// cells, 8410: 128 x 128).

#include <cstdlib>
#include <string>

#include "device/die.h"
#include "device/ensmngr.h"
#include "foundation/tstring.h"
#include "router/layserv.h"

namespace tw::bench {

inline void useDie(const char* device) {
  // The layouts made on it reach their routing and timing state through these.
  installLayoutServices();
  Part part{String(device), String((std::string(device) + ".die").c_str()), String("P"),
            String("p.pkg"), String("2"), String("x.dly")};
  if (!readDieFile(String(TW_SOURCE_DIR "/data"), &part)) std::abort();
}

}  // namespace tw::bench
