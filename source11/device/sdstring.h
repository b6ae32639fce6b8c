#pragma once
// Designator: one pin of one device resource, named by the resource's coordinate and an
// input and an output index. Its texts ("x3y4f", "b5da", "x3y4n4", "gk", ...) name device
// pins in ROUTE constraints, route strings and the journal lines of the route commands; a
// list of designators is one connection path, from the driving output through the
// multiplexers passed to the input reached.

#include <cstdint>

#include "device/phcoord.h"
#include "foundation/ptrlist.h"
#include "foundation/thing.h"

namespace tw {

class PhInput;
class PhOutput;

class Designator : public Thing {
public:
  // Takes the coordinate; both indices 0.
  explicit Designator(CoordPtr coord);
  ~Designator() override;

  PhCoord* coord() const { return coord_.get(); }
  int inputIndex() const { return inputIndex_; }
  int outputIndex() const { return outputIndex_; }
  void setInputIndex(int index) { inputIndex_ = static_cast<std::int16_t>(index); }
  void setOutputIndex(int index) { outputIndex_ = static_cast<std::int16_t>(index); }
  // Gives the old coordinate back to the pool and takes the new one.
  void setCoord(CoordPtr coord);
  bool isSameKind(const Designator& other) const;

private:
  CoordPtr coord_;
  std::int16_t inputIndex_ = 0;
  std::int16_t outputIndex_ = 0;
};

// A copy with its own clone of the coordinate.
Designator* makeDesignator(const Designator& designator);

// The pin as a driver and as a driven input. Multiplexers and global lines have one text
// for both. A coordinate kind without a text is a fatal report.
String outputDesignatorText(const Designator& designator);
String inputDesignatorText(const Designator& designator);

// The text of a connection path: every designator, separated by ",", the last in its input
// form and the others in their output form (a path of one gives its output form). False,
// with the text left alone, for an empty list. The whole path is written: this text is what
// files and journals store, so it is never cut short.
bool designatorListText(String& text, const PtrList& designators);

// The driver's output designator, ",", then the input's designator.
void connectionDesignatorText(String& text, PhInput* input, PhOutput* driver);

}  // namespace tw
