#include "files/conwrite.h"

#include <istream>

#include "design/block.h"
#include "files/reader.h"
#include "foundation/sexpr.h"

namespace tw {

void writeRawConstraintList(const RawConstraintList&, int&, std::ostream&, int) {}
void writeConstraintManager(const ConstraintManager&, int&, std::ostream&, int) {}

void readBlockConstraint(Block* block, int& status, std::istream& in) {
  readUnknownKeyword(status, "CONSTRAINT", in, block);
}

}  // namespace tw
