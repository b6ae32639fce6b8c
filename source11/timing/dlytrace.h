#pragma once
// DelayTracer: the largest delay, per edge pair, from chosen start points of the open
// design's default layout to chosen end points, computed on the layout's own device without
// the timing analyser. Attaching wires the pads to their I/O blocks and the global lines to
// the I/O blocks of their pins, and the wiring stays for the next trace. A trace gives each
// output reachable from the start a stored delay (PhOutput::storedDelay), orders those
// outputs so that every one is computed after its inputs, reports combinational loops on
// standard output and propagates the delays with the resources' own delay operations; every
// stored delay is deleted again at the end of the trace.
//
// Points are named by text: a net of the top block ("A" or "net A"), a pad by special pin
// ("GCLK") or by side letter and position ("T12"), or a device coordinate with an optional
// pin word ("PFU 3 4 X1", "PIOB LEFT 2 DATA").
//
// The one tracer is made on first use; a layout that goes away tells it through its timing
// analyser (forgetTracedLayout), so that the tracer never holds a deleted layout.

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/tstring.h"

namespace tw {

class Design;
class Layout;
class PhInput;
class PhOutput;

// The results of DelayTracer::trace.
enum TraceResult : int {
  kTraceDone = 0,
  kTraceNoDesign = 1,
  kTraceNotLaidOut = 2,
  kTraceNoStart = 3,
  kTraceNoEnd = 4,
  kTraceNoPath = 5,
};

class DelayTracer {
public:
  // The one tracer, made on first use.
  static DelayTracer& instance();

  // Makes the layout the traced one: prepared, complete (placed), configured and wired for
  // tracing. Nothing is done for the layout already attached under the same layout and
  // block names. False, nothing attached, for a layout that is not complete.
  bool attach(Layout* layout);
  // Undoes the pad wiring of the attached layout and forgets it; the global-line wiring
  // stays.
  void detach();
  Layout* layout() const { return layout_; }
  // The layout is going away: forgotten without touching it.
  void forget(const Layout* layout);

  // Computes the delays from the start text to the end text on the default layout of the
  // design's top block and reports them (INFO, context "Tracer"); answers the result.
  int trace(Design* design, const String& from, const String& to);
  // One report per word of the text that matches no delay parameter.
  void fit(const String& text);
  // The checked routing delay of every connection of the default layout of the design's
  // top block, a line each.
  void browseDelays(Design* design);

  // ---- the steps of a trace (each on the attached layout) ----
  // Gives the output a new, cleared stored delay and appends it, unless it carries one.
  void registerOutput(PhOutput* output);
  // Start delays, reachability, ordering with the loop report, propagation. The registered
  // outputs so far are the start outputs; `starts` the start inputs.
  void propagate(const std::vector<PhInput*>& starts);
  // The largest delay per pair ("++", "+-", "-+", "--") reaching the end points, each -1
  // when none; true when some end point received a delay.
  bool readResult(const std::vector<PhOutput*>& endOutputs, const std::vector<PhInput*>& endInputs,
                  float result[4]);
  // Deletes every stored delay the trace made and drops the outputs' destination lists.
  void release();
  // The outputs in the order they were propagated (the start outputs first); the outputs on
  // or behind a combinational loop are left out.
  const std::vector<PhOutput*>& registeredOutputs() const { return registered_; }

private:
  DelayTracer() = default;
  // The inputs the output drives (among its destinations, attached to it), computed once
  // per trace.
  const std::vector<PhInput*>& drivenInputs(PhOutput* output);
  // Registers every existing output of the input's owner that the input leads to.
  void registerBehind(PhInput* input);
  void wireForTracing();
  // Resolves both texts around the propagation and reads the result: a TraceResult.
  int resolveAndRead(const String& from, const String& to, float delays[4]);

  Layout* layout_ = nullptr;
  String layoutName_;
  String blockName_;

  // Working data of one trace.
  std::vector<PhOutput*> registered_;
  std::vector<PhOutput*> made_;   // every output given a stored delay
  std::unordered_map<PhOutput*, std::vector<PhInput*>> driven_;
  std::unordered_set<const PhInput*> reached_;   // inputs met as a registered output's drivens
};

// Whether an input of a resource carries the signal to one of its outputs: a function unit
// from CLK and CLR when its register drives the output, else from X1 to X3; an I/O block
// from its data and enable inputs to DTOPAD, from DFORPADB to GSIG and from DFROMPAD to
// DELDATA, DATA and (while DFORPADB is undriven) GSIG; every other resource from every
// input to every output.
bool inputLeadsToOutput(PhInput* input, int outputIndex);

// The layout is going away (called by its timing analyser's destruction).
void forgetTracedLayout(const Layout* layout);
// The program-wide reset: the attached layout is detached and forgotten.
void resetDelayTracer();

}  // namespace tw
