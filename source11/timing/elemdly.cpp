/*
 * Carries a path delay through successive timing steps as four edge-pair values with a validity
 * mask. The adders that take a source turn parameter names into table indexes and end in addPath,
 * which adds the parameter values to a source pair and keeps the maximum in the destination.
 * Destinations therefore collect alternatives across calls and must be cleared before an unrelated
 * result is built. An index of -1 stands for an absent parameter and adds nothing. Loads are
 * summed beforehand in a DelayAccumulator, with the multiplexer helpers at the end choosing which
 * named load applies. The text writers reduce two pairs to the larger one.
 */
#include "timing/elemdly.h"

#include <ostream>

#include "foundation/util.h"
#include "timing/dlyparam.h"

namespace tw {

namespace {

// Each constant names the current edge first and the start edge second, so kFallUp is "+-". The
// value is also the pair's bit in `valid_`: bit 0 of the index is set when the current edge falls,
// bit 1 when the start edge falls.
constexpr int kRiseUp = 0, kFallUp = 1, kRiseDown = 2, kFallDown = 3;   // ++ +- -+ --

DelayParameterTable& table() { return delayParameters(); }

// The stream's notation and precision, put back when the writer is done.
class StreamFormatGuard {
public:
  // The writers switch the caller's stream to fixed notation with three decimals; without this
  // guard, whatever the caller prints next would keep that format.
  explicit StreamFormatGuard(std::ostream& out)
      : out_(out), flags_(out.flags()), precision_(out.precision()) {}
  ~StreamFormatGuard() {
    out_.flags(flags_);
    out_.precision(precision_);
  }

private:
  std::ostream& out_;
  std::ios::fmtflags flags_;
  std::streamsize precision_;
};

}  // namespace

// ---- ParameterName ----------------------------------------------------------------------------

int ParameterName::index() const {
  // A changed stamp means that the stored index may no longer fit the table, so it is looked up
  // again. A miss is stored as -1 in the same way and is not retried until the stamp changes. Only
  // indexes are kept; values are read from the table at each use.
  if (plainStamp_ != table().stamp()) {
    plain_ = table().indexOf(name_.c_str());
    plainStamp_ = table().stamp();
  }
  return plain_;
}

void ParameterName::loadDelayIndexes(int& rise, int& riseLoad, int& fall, int& fallLoad) const {
  // Each of the three lookups has its own stamp, so asking for one form of the name does not look
  // up the others, whose misses would be noted as unknown names.
  if (loadStamp_ != table().stamp()) {
    table().loadDelayIndexes(name_.c_str(), load_[0], load_[1], load_[2], load_[3]);
    loadStamp_ = table().stamp();
  }
  rise = load_[0];
  riseLoad = load_[1];
  fall = load_[2];
  fallLoad = load_[3];
}

void ParameterName::delayIndexes(int& rise, int& fall) const {
  if (delayStamp_ != table().stamp()) {
    table().delayIndexes(name_.c_str(), delay_[0], delay_[1]);
    delayStamp_ = table().stamp();
  }
  rise = delay_[0];
  fall = delay_[1];
}

// ---- ElemDelay: basic operations --------------------------------------------------------------

ElemDelay& ElemDelay::operator=(const ElemDelay& other) {
  if (this == &other) return *this;
  for (int i = 0; i < kPairs; ++i) delays_[i] = other.delays_[i];
  valid_ = other.valid_;
  return *this;
}

// The pending count is left as it is; it belongs to the tracer and not to the delay.
void ElemDelay::clear() {
  for (float& d : delays_) d = 0.0f;
  valid_ = 0;
}

void ElemDelay::setZeroNonInverting() {
  clear();
  // "+-" and "-+" stay invalid, so they appear only once a later step inverts the edge.
  valid_ = (1u << kRiseUp) | (1u << kFallDown);
}

void ElemDelay::setInverted(const ElemDelay& source) {
  // Swaps the pairs that differ in the current edge only. A source with "++" 1.2 and "--" 1.5
  // gives "+-" 1.2 and "-+" 1.5; the start edge is kept.
  static constexpr int kOther[kPairs] = {1, 0, 3, 2};
  ElemDelay s(source);   // the source may be this object
  valid_ = 0;
  for (int i = 0; i < kPairs; ++i) {
    delays_[i] = s.delays_[kOther[i]];
    if (s.isValid(kOther[i])) valid_ |= 1u << i;
  }
}

void ElemDelay::setMax(int pair, float value) {
  // The validity test comes first, so the first value for a pair is taken whatever number its slot
  // still holds.
  if (isValid(pair) && delays_[pair] >= value) return;
  delays_[pair] = value;
  valid_ |= 1u << pair;
}

void ElemDelay::merge(const ElemDelay& source) {
  for (int i = 0; i < kPairs; ++i)
    if (source.isValid(i) && (!isValid(i) || delays_[i] < source.delays_[i]))
      setMax(i, source.delays_[i]);
}

// The array is not initialised here: the caller's numbers act as a floor. Starting from -1 lets a
// valid delay of 0 be told from no delay. The answer is true when some pair is valid, even if no
// entry was raised.
bool ElemDelay::maxInto(float values[kPairs]) const {
  for (int i = kPairs - 1; i >= 0; --i)
    if (isValid(i) && delays_[i] > values[i]) values[i] = delays_[i];
  return anyValid();
}

bool ElemDelay::riseFallMax(float& rise, float& fall) const {
  for (int i = 0; i < kPairs; ++i) {
    if (!isValid(i)) continue;
    // Pairs 0 and 2 end rising and the other two falling. `rise` and `fall` must be set by the
    // caller, as they are only ever raised.
    float& edge = (i == kRiseUp || i == kRiseDown) ? rise : fall;
    if (delays_[i] > edge) edge = delays_[i];
  }
  return anyValid();
}

const char* edgePairName(int pair) {
  static const char* const kNames[ElemDelay::kPairs] = {"++", "+-", "-+", "--"};
  if (pair < 0 || pair >= ElemDelay::kPairs) TW_FATAL();
  return kNames[pair];
}

// ---- ElemDelay: adding delay -------------------------------------------------------------------

void ElemDelay::addPath(int pair, const ElemDelay& source, int sourcePair, int a, int b,
                        float load) {
  // With a source pair of 2.0, value(a) 0.5, value(b) 0.1 and a load of 3, the candidate is 2.0 +
  // 0.5 + 0.3 = 2.8. A destination pair already at 3.0 keeps its 3.0.
  if (!source.isValid(sourcePair)) return;
  float candidate = source.delays_[sourcePair];
  if (a != -1) candidate += table().value(a);
  if (b != -1) candidate += loadTerm(table().value(b), load);
  setMax(pair, candidate);
}

void ElemDelay::addPath(int pair, const ElemDelay& source, int sourcePair, int a, int b,
                        const DelayAccumulator& load) {
  addPath(pair, source, sourcePair, a, b, load.value());
}

void ElemDelay::addLoadDelayIndexes(bool inverting, int rise, int riseLoad, int fall,
                                    int fallLoad, float load, const ElemDelay& source) {
  // Parameters follow the edge at the output: when inverting, a source "++" of 1.0 with a fall
  // value of 0.4 gives "+-" 1.4. The source must be another object than this one, because the
  // second step reads the pair that the first may just have raised.
  if (inverting) {
    addPath(kRiseUp, source, kFallUp, rise, riseLoad, load);
    addPath(kFallUp, source, kRiseUp, fall, fallLoad, load);
    addPath(kRiseDown, source, kFallDown, rise, riseLoad, load);
    addPath(kFallDown, source, kRiseDown, fall, fallLoad, load);
  } else {
    addPath(kRiseUp, source, kRiseUp, rise, riseLoad, load);
    addPath(kFallUp, source, kFallUp, fall, fallLoad, load);
    addPath(kRiseDown, source, kRiseDown, rise, riseLoad, load);
    addPath(kFallDown, source, kFallDown, fall, fallLoad, load);
  }
}

void ElemDelay::addBothEdgesIndexes(int rise, int fall, const ElemDelay& source) {
  // The source pairs that end rising give both edges of the output.
  addPath(kRiseUp, source, kRiseUp, rise, -1, 0.0f);
  addPath(kFallDown, source, kRiseUp, fall, -1, 0.0f);
  addPath(kRiseUp, source, kRiseDown, rise, -1, 0.0f);
  addPath(kFallDown, source, kRiseDown, fall, -1, 0.0f);
}

void ElemDelay::addInvertingLoadDelay(const ParameterName& base, const DelayAccumulator& load,
                                      const ElemDelay& source) {
  addLoadDelay(base, true, load, source);
}

void ElemDelay::addNonInvertingLoadDelay(const ParameterName& base, const DelayAccumulator& load,
                                         const ElemDelay& source) {
  addLoadDelay(base, false, load, source);
}

void ElemDelay::addLoadDelay(const ParameterName& base, bool inverting,
                             const DelayAccumulator& load, const ElemDelay& source) {
  int r, kr, f, kf;
  base.loadDelayIndexes(r, kr, f, kf);
  addLoadDelayIndexes(inverting, r, kr, f, kf, load.value(), source);
}

void ElemDelay::addInvertingDelay(const ParameterName& base, const ElemDelay& source) {
  int r, f;
  base.delayIndexes(r, f);
  // The load indexes of -1 switch the load term off, so the load of 0 has no effect.
  addLoadDelayIndexes(true, r, -1, f, -1, 0.0f, source);
}

void ElemDelay::addNonInvertingDelay(const ParameterName& base, const ElemDelay& source) {
  int r, f;
  base.delayIndexes(r, f);
  addLoadDelayIndexes(false, r, -1, f, -1, 0.0f, source);
}

void ElemDelay::addBothEdgesDelay(const ParameterName& base, const ElemDelay& source) {
  int r, f;
  base.delayIndexes(r, f);
  addBothEdgesIndexes(r, f, source);
}

// One parameter serves both start edges: "+-" comes from the source's "++" and "--" from its "-+".
// Pairs that end rising are not touched. An unknown name still passes the source on, with no delay
// added.
void ElemDelay::addFallingFromRisingDelay(const ParameterName& name, const ElemDelay& source) {
  int a = name.index();
  addPath(kFallUp, source, kRiseUp, a, -1, 0.0f);
  addPath(kFallDown, source, kRiseDown, a, -1, 0.0f);
}

void ElemDelay::addInvertingLoadDelay(const char* base, const DelayAccumulator& load,
                                      const ElemDelay& source) {
  int r, kr, f, kf;
  // The overloads taking plain text ask the table on every call, while the ParameterName ones
  // reuse their indexes until the stamp changes. The arithmetic is the same.
  table().loadDelayIndexes(base, r, kr, f, kf);
  addLoadDelayIndexes(true, r, kr, f, kf, load.value(), source);
}

void ElemDelay::addNonInvertingLoadDelay(const char* base, const DelayAccumulator& load,
                                         const ElemDelay& source) {
  int r, kr, f, kf;
  table().loadDelayIndexes(base, r, kr, f, kf);
  addLoadDelayIndexes(false, r, kr, f, kf, load.value(), source);
}

void ElemDelay::addInvertingDelay(const char* base, const ElemDelay& source) {
  int r, f;
  table().delayIndexes(base, r, f);
  addLoadDelayIndexes(true, r, -1, f, -1, 0.0f, source);
}

void ElemDelay::addNonInvertingDelay(const char* base, const ElemDelay& source) {
  int r, f;
  table().delayIndexes(base, r, f);
  addLoadDelayIndexes(false, r, -1, f, -1, 0.0f, source);
}

void ElemDelay::addBothEdgesDelay(const char* base, const ElemDelay& source) {
  int r, f;
  table().delayIndexes(base, r, f);
  addBothEdgesIndexes(r, f, source);
}

void ElemDelay::addFallingFromRisingDelay(const char* name, const ElemDelay& source) {
  int a = table().indexOf(name);
  addPath(kFallUp, source, kRiseUp, a, -1, 0.0f);
  addPath(kFallDown, source, kRiseDown, a, -1, 0.0f);
}

// Works in place and without a maximum, so a second call adds the value a second time.
void ElemDelay::addNamedDelay(const char* name) {
  int index = table().indexOf(name);
  if (index == -1) return;
  float v = table().value(index);
  for (int i = 0; i < kPairs; ++i)
    if (isValid(i)) delays_[i] += v;
}

void ElemDelay::addLoadTerm(int pair, float load, int index) {
  if (index == -1 || !isValid(pair)) return;
  delays_[pair] += loadTerm(table().value(index), load);
}

// Raises this delay in place, unlike the overloads with a source. With a base_r value of 0.2 and a
// load of 2.5, each valid pair that ends rising grows by 0.5.
void ElemDelay::addLoadDelay(const char* base, float load) {
  std::string b(base);
  // The fall index is found first because the rise lookup takes it as an argument.
  int fall = table().indexOf((b + "_f").c_str());
  int rise = table().indexOfFrom((b + "_r").c_str(), fall);
  addLoadTerm(kRiseUp, load, rise);
  addLoadTerm(kFallUp, load, fall);
  addLoadTerm(kRiseDown, load, rise);
  addLoadTerm(kFallDown, load, fall);
}

void ElemDelay::addLoadDelay(const ParameterName& base, float load) {
  // The same two names as the rise and fall delays of an "rf" group.
  int rise, fall;
  base.delayIndexes(rise, fall);
  addLoadTerm(kRiseUp, load, rise);
  addLoadTerm(kFallUp, load, fall);
  addLoadTerm(kRiseDown, load, rise);
  addLoadTerm(kFallDown, load, fall);
}

// ---- ElemDelay: text --------------------------------------------------------------------------

bool ElemDelay::largerOf(int a, int b, float& v) const {
  bool any = false;
  v = 0.0f;
  for (int pair : {a, b}) {
    if (!isValid(pair)) continue;
    // `any` lets the first valid pair replace the initial 0 even when its delay is negative.
    if (!any || delays_[pair] > v) v = delays_[pair];
    any = true;
  }
  return any;
}

void ElemDelay::writeText(std::ostream& out, const char* name, int a, int b) const {
  float v;
  if (!largerOf(a, b, v)) return;
  StreamFormatGuard guard(out);
  out << "A @" << name << "=";
  // A delay of 1.23456 is written as "1.235ns"; zero and negative delays become a bare "0" without
  // a unit.
  if (v > 0.0f) {
    out.setf(std::ios::fixed, std::ios::floatfield);
    out.precision(3);
    out << v << "ns";
  } else {
    out << "0";
  }
  out << "\n";
}

bool ElemDelay::writeSdfTriple(std::ostream& out, const char*, int a, int b) const {
  float v;
  // The answer separates a valid delay of 0 from no delay at all, which the text cannot do, as
  // both are written as zeros. A delay of 1.5 fills all three places with 1.500.
  bool any = largerOf(a, b, v);
  StreamFormatGuard guard(out);
  if (any && v > 0.0f) {
    out.setf(std::ios::fixed, std::ios::floatfield);
    out.precision(3);
    out << " (" << v << ":" << v << ":" << v << ")";
  } else {
    out << " (0:0:0)";
  }
  return any;
}

// ---- loads ------------------------------------------------------------------------------------

int DelayAccumulator::addNamedDelay(const char* name) {
  int index = table().indexOf(name);
  if (index == -1) return -1;
  value_ += table().value(index);
  return 0;
}

int DelayAccumulator::addNamedDelay(const ParameterName& name) {
  int index = name.index();
  if (index == -1) return -1;
  value_ += table().value(index);
  return 0;
}

// `k` must lie in 0 to 9, since it is turned into a single character.
std::string muxDelayName(const char* base, int k) {
  std::string name(base);
  name += '_';
  name += static_cast<char>('0' + k);
  return name;
}

namespace {

// The level of the multiplexer tree at which two codes part: 0 when they are equal, -1 when
// the load does not reach through (they differ in bit 0, the tree is too shallow, or they
// agree on every level counted).
int partingLevel(int a, int b, int levels) {
  if (a == b) return 0;
  // Codes 5 and 4 differ in bit 0 and give -1 for any number of levels.
  if (((a ^ b) & 1) != 0 || levels < 2) return -1;
  // For codes 5 (101) and 1 (001) with 3 levels, bit 1 agrees and bit 2 differs, so the result is
  // 2. With 2 levels only bit 1 is looked at and the result is -1.
  for (int k = 1; k < levels; ++k)
    if ((((a ^ b) >> k) & 1) != 0) return k;
  return -1;
}

}  // namespace

// A result of -1 adds no load. A name the table lacks adds none either, and the caller is not
// told.
void addMuxDelay(DelayAccumulator& load, int a, int b, int levels, const char* base) {
  int k = partingLevel(a, b, levels);
  if (k == 0) load.addNamedDelay(base);
  else if (k > 0) load.addNamedDelay(muxDelayName(base, k).c_str());
}

// The level limits keep the names inside the fixed array. Slot 0 holds the whole load and slot k
// the partial one, matching the results of partingLevel. Only names are composed here; the table
// is first asked when a load is added.
MuxLoadName::MuxLoadName(const char* base, int levels) : levels_(levels) {
  if (levels < 1 || levels > kMaxLevels) TW_FATAL();
  names_[0] = ParameterName(base);
  for (int k = 1; k < levels; ++k) names_[k] = ParameterName(muxDelayName(base, k));
}

void MuxLoadName::add(DelayAccumulator& load, int a, int b) const {
  // The result is below `levels_`, so it can only pick a slot that the constructor filled.
  int k = partingLevel(a, b, levels_);
  if (k >= 0) load.addNamedDelay(names_[k]);
}

}  // namespace tw
