#pragma once
// ElemDelay: the delay of a path from its start to the current point, kept for the four
// combinations of the edge at the start and the edge at the current point. Every delay
// model turns an incoming ElemDelay into an outgoing one by adding named parameters of the
// delay-parameter table; alternatives merge by their maximum, so a filled destination ends
// as the latest arrival. DelayAccumulator sums the loads an output drives before a load
// coefficient turns them into delay.
//
// Delays are nanoseconds in 32-bit floats. Pairs by index: 0 "++", 1 "+-", 2 "-+", 3 "--"
// (start edge, current edge); pairs 0 and 2 end rising and take rise parameters, 1 and 3
// end falling and take fall parameters.

#include <cstdint>
#include <iosfwd>
#include <string>

namespace tw {

class DelayAccumulator;

// A parameter name that a model asks for on every call: composed once, with its indexes in
// the delay-parameter table looked up once for each state of the table's names (a lookup
// that misses notes the name as unknown, as an uncached one does).
class ParameterName {
public:
  ParameterName() = default;
  explicit ParameterName(std::string name) : name_(std::move(name)) {}

  const std::string& text() const { return name_; }
  const char* c_str() const { return name_.c_str(); }

  // indexOf of the name itself.
  int index() const;
  // The indexes of name_R, name_KR, name_F, name_KF (each -1 when absent).
  void loadDelayIndexes(int& rise, int& riseLoad, int& fall, int& fallLoad) const;
  // The indexes of name_R and name_F.
  void delayIndexes(int& rise, int& fall) const;

private:
  std::string name_;
  mutable uint64_t plainStamp_ = 0, loadStamp_ = 0, delayStamp_ = 0;   // 0: never looked up
  mutable int plain_ = -1;
  mutable int load_[4] = {-1, -1, -1, -1};   // rise, rise load, fall, fall load
  mutable int delay_[2] = {-1, -1};          // rise, fall
};

class ElemDelay {
public:
  static constexpr int kPairs = 4;

  ElemDelay() = default;
  // Copies carry the delays and the mask; the tracer's pending count stays with the object.
  ElemDelay(const ElemDelay& other) : valid_(other.valid_) {
    for (int i = 0; i < kPairs; ++i) delays_[i] = other.delays_[i];
  }
  ElemDelay& operator=(const ElemDelay& other);

  void clear();
  // Pairs "++" and "--" valid at 0: the delay at the start of a path.
  void setZeroNonInverting();
  // This becomes the source with the current edge inverted (no delay added).
  void setInverted(const ElemDelay& source);

  bool isValid(int pair) const { return (valid_ & (1u << pair)) != 0; }
  bool anyValid() const { return valid_ != 0; }
  uint32_t validMask() const { return valid_; }
  // The pair's delay, 0 when the pair is not valid.
  float get(int pair) const { return isValid(pair) ? delays_[pair] : 0.0f; }
  // Raises the pair to the value (making it valid) unless it already holds at least that.
  void setMax(int pair, float value);
  // Takes every valid pair of the source that is larger or not yet valid here.
  void merge(const ElemDelay& source);
  // Raises the entries of the array to the valid pairs (3 down to 0); whether any is valid.
  bool maxInto(float values[kPairs]) const;
  // Raises rise to the valid rising pairs and fall to the valid falling ones.
  bool riseFallMax(float& rise, float& fall) const;

  int pending() const { return pending_; }
  void setPending(int count) { pending_ = count; }

  // ---- adding delay ----
  // The core step: pair i = max(pair i, source pair j + value(a) + value(b) x load); an
  // index of -1 adds nothing, an invalid source pair changes nothing.
  void addPath(int pair, const ElemDelay& source, int sourcePair, int a, int b,
               const DelayAccumulator& load);
  void addPath(int pair, const ElemDelay& source, int sourcePair, int a, int b, float load);

  // By base name: R, KR, F, KF are base_R, base_KR, base_F, base_KF.
  void addInvertingLoadDelay(const char* base, const DelayAccumulator& load,
                             const ElemDelay& source);
  void addNonInvertingLoadDelay(const char* base, const DelayAccumulator& load,
                                const ElemDelay& source);
  void addInvertingDelay(const char* base, const ElemDelay& source);
  void addNonInvertingDelay(const char* base, const ElemDelay& source);
  void addBothEdgesDelay(const char* base, const ElemDelay& source);
  // A rising edge at the input makes the output fall; the name is used as it is.
  void addFallingFromRisingDelay(const char* name, const ElemDelay& source);
  // The same with names composed once.
  void addInvertingLoadDelay(const ParameterName& base, const DelayAccumulator& load,
                             const ElemDelay& source);
  void addNonInvertingLoadDelay(const ParameterName& base, const DelayAccumulator& load,
                                const ElemDelay& source);
  void addInvertingDelay(const ParameterName& base, const ElemDelay& source);
  void addNonInvertingDelay(const ParameterName& base, const ElemDelay& source);
  void addBothEdgesDelay(const ParameterName& base, const ElemDelay& source);
  void addFallingFromRisingDelay(const ParameterName& name, const ElemDelay& source);
  // Either form of a load delay, chosen by whether it inverts.
  void addLoadDelay(const ParameterName& base, bool inverting, const DelayAccumulator& load,
                    const ElemDelay& source);

  // Adds the named parameter's value to every valid pair; an unknown name changes nothing.
  void addNamedDelay(const char* name);
  // Adds value(index) x load to the pair when the index is not -1 and the pair is valid.
  void addLoadTerm(int pair, float load, int index);
  // Adds value(base_r) x load to the rising pairs and value(base_f) x load to the falling
  // ones (valid pairs only).
  void addLoadDelay(const char* base, float load);
  void addLoadDelay(const ParameterName& base, float load);

  // ---- text ----
  // "A @<name>=<v>ns" (3 decimals) or "A @<name>=0" for the larger valid pair of a and b;
  // nothing when neither is valid.
  void writeText(std::ostream& out, const char* name, int a, int b) const;
  // " (v:v:v)", or " (0:0:0)" when neither pair is valid or v is not above 0; whether either
  // pair is valid.
  bool writeSdfTriple(std::ostream& out, const char* name, int a, int b) const;

private:
  // The larger delay of the valid ones among pairs a and b; false when neither is valid.
  bool largerOf(int a, int b, float& v) const;
  void addLoadDelayIndexes(bool inverting, int rise, int riseLoad, int fall, int fallLoad,
                           float load, const ElemDelay& source);
  void addBothEdgesIndexes(int rise, int fall, const ElemDelay& source);

  float delays_[kPairs] = {0.0f, 0.0f, 0.0f, 0.0f};
  uint32_t valid_ = 0;
  int32_t pending_ = 0;
};

// The name of a pair: "++", "+-", "-+", "--"; another index is a fatal report.
const char* edgePairName(int pair);

// A summed load in units of one neighbour-wire input.
class DelayAccumulator {
public:
  DelayAccumulator() = default;

  float value() const { return value_; }
  void add(float load) { value_ += load; }
  // A known name adds its value and answers 0; an unknown one answers -1.
  int addNamedDelay(const char* name);
  int addNamedDelay(const ParameterName& name);

private:
  float value_ = 0.0f;
};

// value x load.
inline float loadTerm(float value, const DelayAccumulator& load) { return value * load.value(); }
inline float loadTerm(float value, float load) { return value * load; }

// base + "_" + the digit k. The name is built fresh for every call.
std::string muxDelayName(const char* base, int k);

// The load seen through a multiplexer tree: the whole named load when the codes are
// equal; otherwise, when they agree in bit 0 and the tree has at least two levels, the
// partial load base_k of the first level k (1 .. levels - 1) at which their bits differ.
void addMuxDelay(DelayAccumulator& load, int a, int b, int levels, const char* base);

// A load name of a multiplexer tree with its partial names base_1 .. base_(levels - 1),
// composed once.
class MuxLoadName {
public:
  MuxLoadName(const char* base, int levels);
  void add(DelayAccumulator& load, int a, int b) const;
  const ParameterName& base() const { return names_[0]; }

private:
  static constexpr int kMaxLevels = 8;
  ParameterName names_[kMaxLevels];
  int levels_;
};

}  // namespace tw
