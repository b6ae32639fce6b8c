// Timing sinks and found timing paths: the hops, the delay of a path along its hops, the
// texts of its ends and its detail lines.

#include "timing/supersnk.h"

#include <vector>

#include "design/block.h"
#include "design/netobj.h"
#include "design/sfu.h"
#include "design/siob.h"
#include "design/sprim.h"
#include "device/hightile.h"
#include "device/phconn.h"
#include "device/phcoord.h"
#include "device/phfu.h"
#include "device/phiob.h"
#include "device/phobject.h"
#include "device/ymux.h"
#include "foundation/side.h"
#include "foundation/util.h"
#include "router/laysinks.h"
#include "timing/dlywrite.h"
#include "timing/tanalyse.h"

namespace tw {

namespace {

// An unchecked downcast: it holds only for a pin whose owner is a site object. The callers pass
// the owner of a hop's pin, which was found through a site of the image.
PhObject* siteOf(PhConn* owner) { return static_cast<PhObject*>(owner); }

// Whether the path type starts from a register's clock (its clock-to-output step counts).
bool startsAtClock(int type) { return type == 0 || type == 1 || type == 4; }
// A type outside 0 to 4 passes neither test, so its path gets no source step.
bool startsAtPad(int type) { return type == 2 || type == 3; }

// The source step of a path, from the zero start delay: the clock to the output of a
// clocked, unprotected register, or the pad to the first hop's output of an IOB. False when
// the path has none.
bool sourceStep(const SuperSink& path, const ElemDelay& start, ElemDelay& out) {
  TimingSink* first = path.firstHop();
  if (first == nullptr) return false;
  PhObject* site = first->sourceSite();
  if (site == nullptr) return false;
  const PhCoord* coord = site->constCoord();
  if (coord->isPfu() && startsAtClock(path.type())) {
    auto* fu = static_cast<PhFu*>(site);
    if (!fu->registerPresent() || fu->registerProtect()) return false;
    // `out` is cleared before `start` is read, so the two must be different objects.
    out.clear();
    fu->addInputToOutputDelay(out, start, 0, PhFu::CLK);
    return true;
  }
  // The pad step needs the first hop's output pin. A hop between sites has none, so it yields no
  // source step even when it leaves an IOB.
  if (coord->isIob() && startsAtPad(path.type()) && first->fromPin() != nullptr) {
    out.clear();
    static_cast<PhIob*>(site)->pathDelayValue(out, site->outputIndex(first->fromPin()));
    return true;
  }
  return false;
}

// The delay at a cell's data input X1..X3 becomes the delay through the cell's Y
// multiplexer; false (d unchanged) for CLK and CLR, which have no setup.
bool registerInputDelay(const TimingSink& hop, ElemDelay& d) {
  PhInput* pin = hop.toPin();
  if (pin == nullptr) return false;
  // The cast relies on the caller having found a cell at the hop's sink; it is not tested here.
  auto* fu = static_cast<PhFu*>(siteOf(pin->owner()));
  int i = fu->inputIndex(pin);
  // The index also addresses the array of three below, so X1 to X3 have to be 0 to 2.
  if (i < PhFu::X1 || i > PhFu::X3) return false;
  ElemDelay inputs[3];
  inputs[i] = d;
  d.clear();
  PhYMux ymux(fu->siteTile(), fu->point().x, fu->point().y);
  ElemDelay q;
  ymux.yMuxDelay(d, inputs, q);
  return true;
}

// The last hop's end, from the delay `routed` at its pin: into a cell, `routed` becomes the
// delay through the cell's Y multiplexer (for X1..X3) and `out` adds "regSetUp" to it; out
// to the pad of an IOB. Answers the destination's kind: 1 a cell, 2 an IOB, 0 another.
int finishAtDestination(TimingSink& hop, ElemDelay& routed, ElemDelay& out) {
  PhObject* site = hop.sinkSite();
  const PhCoord* coord = site != nullptr ? site->constCoord() : nullptr;
  if (coord != nullptr && coord->isPfu()) {
    // `routed` is changed before it is copied, so the multiplexer's share is in both delays and
    // only "regSetUp" separates them. With 5.0 at the pin, 0.4 through the multiplexer and 0.3 of
    // setup, `routed` ends at 5.4 and `out` at 5.7.
    bool setup = registerInputDelay(hop, routed);
    out = routed;
    if (setup) out.addNamedDelay("regSetUp");
    return 1;
  }
  // An IOB reached without a pin, as by a hop between sites, takes the fallback below: the delay
  // passes on unchanged and the kind is 0.
  if (coord != nullptr && coord->isIob() && hop.toPin() != nullptr) {
    out.clear();
    static_cast<PhIob*>(site)->pathDelay(out, routed, site->inputIndex(hop.toPin()));
    return 2;
  }
  out = routed;
  return 0;
}

// The delay from h's destination pin through the site between h and next to next's source
// pin; answers that site.
PhObject* propagateThroughSite(ElemDelay& acc, const ElemDelay& d, TimingSink& h,
                               const TimingSink& next) {
  // Ahead of a plain link nothing is added. The linked site's delay is charged on the following
  // call, where the link is h and throughDelay runs.
  if (next.hasNoRouteSink()) {
    acc = d;
    return next.sourceSite();
  }
  // Both hops have connections: the site is crossed from the pin that h reaches to the pin that
  // next leaves, or to output 0 when next has no source pin.
  if (!h.hasNoRouteSink()) {
    PhObject* site = h.sinkSite();
    int i = site->inputIndex(h.toPin());
    int o = next.fromPin() != nullptr ? site->outputIndex(next.fromPin()) : 0;
    acc.clear();
    site->addInputToOutputDelay(acc, d, o, i);
    return site;
  }
  h.throughDelay(acc, d);
  return h.sinkSite();
}

// Null stands both for a missing site and for a site with nothing mapped on it, so callers need
// one test.
SObject* mappedOf(const PhObject* site) {
  SObject* object = nullptr;
  return site != nullptr && site->mappedObject(object) ? object : nullptr;
}

// The blank is there even when a part is empty: the text of an unmapped site starts with a blank.
String endText(const String& name, const String& place) {
  return String::format("%s %s", name.c_str(), place.c_str());
}

// The short text of a path end; `source` picks the IBUF or the OBUF of an IOB.
String shortName(PhObject* site, bool source) {
  String name("??"), place("??");
  const PhCoord* coord = site->constCoord();
  SObject* object = mappedOf(site);
  if (object == nullptr) {
    name = String();
    place = coord->text();
  } else if (coord->isPfu() && object->isSFu()) {
    auto* unit = static_cast<SFu*>(object);
    Primitive* reg = unit->findRegister();
    name = reg != nullptr ? reg->name() : unit->name();
    place = coord->text();
  } else if (coord->isIob() && object->isSIob()) {
    auto* iob = static_cast<SIob*>(object);
    if (Primitive* buffer = iob->findPrimitive(source ? ElementType::IBUF : ElementType::OBUF))
      name = buffer->name();
    place = String::format("(%s, %d)", coord->side().letter(), coord->position());
  } else if (source && coord->isGlobal()) {
    // A mapped global line can be named only as a source. As a destination it ends in the fatal
    // error below, while an unmapped one was already answered by the first branch.
    name = String();
    place = coord->text();
  } else {
    fatalError("supersnk", source ? 337 : 393);
  }
  return endText(name, place);
}

// Takes the same branches as shortName, but the names come from displayName, and an IOB's place is
// its coordinate text in parentheses instead of side letter and position.
String longName(PhObject* site, bool source) {
  String name("??"), place("??");
  const PhCoord* coord = site->constCoord();
  SObject* object = mappedOf(site);
  if (object == nullptr) {
    name = String();
    place = coord->text();
  } else if (coord->isPfu() && object->isSFu()) {
    auto* unit = static_cast<SFu*>(object);
    if (Primitive* reg = unit->findRegister()) {
      String shown = registerDisplayName(reg);
      // The display name goes in front only when it differs from the register's own: "cnt" shown
      // for a register named "r5" gives "cnt:" and then the hierarchical name, equal names give
      // the hierarchical name alone.
      name = shown == reg->name() ? String() : shown + ":";
      String hierarchical;
      site->displayName(hierarchical, ElementType::REG, "\\");
      name += hierarchical;
    } else {
      name = unit->name();
    }
    place = coord->text();
  } else if (coord->isIob() && object->isSIob()) {
    auto* iob = static_cast<SIob*>(object);
    ElementType type = source ? ElementType::IBUF : ElementType::OBUF;
    if (source || iob->findPrimitive(type) != nullptr) site->displayName(name, type.value(), "\\");
    place = String::format("(%s)", coord->text().c_str());
  } else if (source && coord->isGlobal()) {
    name = String();
    place = coord->text();
  } else {
    fatalError("supersnk", source ? 459 : 525);
  }
  return endText(name, place);
}

}  // namespace

// ---- TimingSink ----------------------------------------------------------------------------

TimingSink::TimingSink(HighTile* image, RouteSink* sink, PhInput* pin)
    : routeSource_(sink->physicalSource()), routeSink_(sink), routed_(sink->isRouted()) {
  // The pin lies in the layout's tile, so its place and index are taken there and looked up in the
  // image. If the image has no site at that place, toPin_ stays null and delay() gives a cleared
  // delay.
  if (pin != nullptr) {
    PhConn* owner = pin->owner();
    int i = owner->inputIndex(pin);
    const PhCoord* coord = owner->constCoord();
    if (PhObject* site = image->siteAt(*coord)) {
      // Inputs below CLK go through imageInput, since the image may have moved them and the index
      // alone could find another pin. CLK and the inputs after it keep their index.
      if (coord->isPfu() && i < PhFu::CLK) {
        int index = i;
        toPin_ = imageInput(*static_cast<PhFu*>(site), i, index);
      } else {
        toPin_ = site->inputAt(i);
      }
    }
  }
  // Outputs are matched by index alone. Without a driver, or without its site in the image,
  // fromPin_ stays null, and from() and sourceSite() then answer null too.
  if (routeSource_ != nullptr) {
    PhConn* owner = routeSource_->owner();
    if (PhObject* site = image->siteAt(*owner->constCoord()))
      fromPin_ = site->outputAt(owner->outputIndex(routeSource_));
  }
}

// The pins and the connection stay null by their defaults; the null routeSink_ is what
// hasNoRouteSink() tests to tell this kind of hop.
TimingSink::TimingSink(PhObject* from, PhObject* to) : toSite_(to), fromSite_(from) {}

String TimingSink::describe() const {
  if (routeSink_ != nullptr) return routeSink_->describe();
  return String::format("TimingSink from %s to %s",
                        fromSite_ != nullptr ? fromSite_->describe().c_str() : "",
                        toSite_ != nullptr ? toSite_->describe().c_str() : "");
}

const Thing* TimingSink::from() const {
  return fromPin_ != nullptr ? static_cast<const Thing*>(fromPin_) : fromSite_;
}

// Each constructor fills either pins or sites, so for a hop with a connection the fallback is
// null.
PhObject* TimingSink::sinkSite() const {
  return toPin_ != nullptr ? siteOf(toPin_->owner()) : toSite_;
}

PhObject* TimingSink::sourceSite() const {
  return fromPin_ != nullptr ? siteOf(fromPin_->owner()) : fromSite_;
}

void TimingSink::delay(ElemDelay& out, const ElemDelay& in) {
  if (routeSink_ != nullptr) {
    // The stored delay is cumulative: it starts from `in` and is not this hop's share alone. As
    // delay_ is cleared before `in` is read, `in` must not be this hop's storedDelay(). `out` may
    // be the same object as `in`, because it is written last.
    delay_.clear();
    if (toPin_ != nullptr) toPin_->routingDelay(delay_, in);
  } else {
    delay_ = in;
  }
  out = delay_;
}

void TimingSink::throughDelay(ElemDelay& out, const ElemDelay& in) const {
  // Only a hop between sites has toSite_, so any other hop gets just the cleared delay. `out` and
  // `in` must be different objects.
  out.clear();
  if (toSite_ != nullptr) toSite_->addDelay(out, in);
}

// ---- SuperSink -----------------------------------------------------------------------------

SuperSink::SuperSink(int type, const PtrList* searchPath) : type_(type) {
  // The list is copied entry by entry, so the search may go on changing its own path. The
  // TimingSinks are shared and have to outlive the use of this path.
  if (searchPath == nullptr) return;
  ListIterator it(*searchPath);
  for (Thing* hop = it.first(); hop != nullptr; hop = it.next()) hops_.append(hop);
}

SuperSink::~SuperSink() { hops_.clear(); }

String SuperSink::typeName() const { return String(timingPathTypeName(type_)); }

float SuperSink::delay() const {
  // The negative value sets a path without a valid pair apart from one whose delay is 0.
  if (!delay_.anyValid()) return -1.0f;
  float rise = 0.0f, fall = 0.0f;
  delay_.riseFallMax(rise, fall);
  return rise > fall ? rise : fall;
}

// Carries one cumulative delay along the path: acc is the delay at a hop's driver, d the delay at
// its destination pin. With a clock step of 1.0, routing 2.0, a cell 1.5, routing 0.5 and a final
// step of 0.3, acc runs 1.0, 4.5, 5.3 and d runs 3.0, 5.0. It also overwrites the stored delay of
// each hop.
float SuperSink::computeDelay() {
  ElemDelay acc;
  acc.setZeroNonInverting();
  ElemDelay step;
  // The result needs its own variable, as sourceStep clears it before reading the start. When
  // there is no source step, acc keeps the zero start.
  if (sourceStep(*this, acc, step)) acc = step;
  for (ListNode* node = hops_.headNode(); node != nullptr; node = node->next) {
    auto* h = static_cast<TimingSink*>(node->item);
    ElemDelay d;
    h->delay(d, acc);
    if (node->next == nullptr) {
      finishAtDestination(*h, d, acc);
    } else {
      propagateThroughSite(acc, d, *h, *static_cast<TimingSink*>(node->next->item));
    }
  }
  delay_ = acc;
  return delay();
}

String SuperSink::sourceName() const {
  TimingSink* first = firstHop();
  // from() is null when the driver was not found in the image; the test keeps a null site from
  // shortName, which uses it unchecked.
  if (first == nullptr || first->from() == nullptr) return endText(String("??"), String("??"));
  return shortName(first->sourceSite(), true);
}

String SuperSink::destinationName() const {
  TimingSink* last = lastHop();
  if (last == nullptr || last->sinkSite() == nullptr) return endText(String("??"), String("??"));
  return shortName(last->sinkSite(), false);
}

String SuperSink::sourceLongName() const {
  TimingSink* first = firstHop();
  if (first == nullptr || first->from() == nullptr) return endText(String("??"), String("??"));
  return longName(first->sourceSite(), true);
}

String SuperSink::destinationLongName() const {
  TimingSink* last = lastHop();
  if (last == nullptr || last->sinkSite() == nullptr) return endText(String("??"), String("??"));
  return longName(last->sinkSite(), false);
}

String SuperSink::describe() const {
  return String::format("%s -> %s", sourceName().c_str(), destinationName().c_str());
}

String SuperSink::typedDescription() const {
  return String::format("%s %s -> %s", typeName().c_str(), sourceLongName().c_str(),
                        destinationLongName().c_str());
}

// ---- detail lines --------------------------------------------------------------------------

float stepDelay(const ElemDelay* steps, int s, int& pair, float& cumulative) {
  // Needs s of at least 1, since step s - 1 is read. The cumulative value is taken before `pair`
  // is moved to the earlier step.
  cumulative = steps[s].get(pair);
  const ElemDelay& before = steps[s - 1];
  int previous;
  // The pair stays within its half, 0 and 1 or 2 and 3, and moves to the larger earlier value; a
  // tie goes to 1 or to 2. From pair 1 at 5.4, with 4.1 and 3.9 before it in pairs 0 and 1, the
  // pair becomes 0 and the increment is 1.3.
  if (pair == 0 || pair == 1) previous = before.get(1) >= before.get(0) ? 1 : 0;
  else if (pair == 2 || pair == 3) previous = before.get(3) > before.get(2) ? 3 : 2;
  else fatalError("supersnk", 779);
  pair = previous;
  return cumulative - before.get(previous);
}

bool SuperSink::buildDetailLines(DetailLineArray& physical, DetailLineArray& logical,
                                 int capacity) {
  // Two hops with a source step fill steps 0 to 5, without one steps 0 to 4. The lines are one for
  // each step after the start plus two closing ones, at most 2 x hops + 3.
  const int n = elementCount();
  // Steps: the start, a source step, then a routing and a logic step per hop.
  std::vector<ElemDelay> steps(static_cast<std::size_t>(2 * n + 2));
  // One site is kept for each logic step, the source step included, and one net for each routing
  // step, so the walk back can count both down in parallel with the steps.
  std::vector<PhObject*> sites;
  std::vector<Net*> nets;
  steps[0].setZeroNonInverting();
  int k = 0, sourceStepIndex = 0;
  bool destinationIsCell = false;
  if (sourceStep(*this, steps[0], steps[1])) {
    k = 1;
    sites.push_back(firstHop()->sourceSite());
    sourceStepIndex = 1;
  }
  for (ListNode* node = hops_.headNode(); node != nullptr; node = node->next) {
    auto* h = static_cast<TimingSink*>(node->item);
    h->delay(steps[k + 1], steps[k]);
    // A hop between sites has no net of its own and repeats the net before it; as the first hop it
    // gets null and its line says just "routing".
    nets.push_back(h->routeSink() != nullptr ? h->routeSink()->net()
                                             : (nets.empty() ? nullptr : nets.back()));
    ++k;
    if (node->next != nullptr) {
      sites.push_back(propagateThroughSite(steps[k + 1], steps[k], *h,
                                           *static_cast<TimingSink*>(node->next->item)));
      ++k;
    } else {
      // The Y multiplexer counts in the routing step; the setup step holds "regSetUp".
      destinationIsCell = finishAtDestination(*h, steps[k], steps[k + 1]) == 1;
      sites.push_back(h->sinkSite());
      ++k;
    }
  }
  // The worst edge pair at the end: pair 0 wins every tie, then the highest index.
  int p = 0;
  // With 4.0, 5.0, 5.0 and 3.0 in pairs 0 to 3, the downward scan with a strict comparison settles
  // on pair 2.
  float best = steps[k].get(0);
  for (int i = 3; i >= 1; --i) {
    if (steps[k].get(i) > best) {
      p = i;
      best = steps[k].get(i);
    }
  }
  // The walk back moves its own pair from step to step; the total stays with the pair chosen.
  int walk = p;
  // The source and destination sites count as levels too: one hop from register to register makes
  // two.
  const int levels = static_cast<int>(sites.size());
  float logicTotal = 0.0f, routingTotal = 0.0f;
  int site = levels - 1, net = static_cast<int>(nets.size()) - 1;
  auto add = [&](const String& physicalText, const String& logicalText) {
    // A line is dropped from both arrays as soon as either is full, so that equal positions keep
    // describing the same step.
    if (physical.count() >= capacity || logical.count() >= capacity) return;
    physical.add(new DetailLine(physicalText));
    logical.add(new DetailLine(logicalText));
  };
  auto logicLine = [&](const String& text, PhObject* at) {
    SObject* object = mappedOf(at);
    add(text, object != nullptr
                  ? String::format("%s %s", text.c_str(), object->describe().c_str())
                  : text);
  };
  for (int s = k; s > sourceStepIndex; --s) {
    float cumulative = 0.0f;
    float increment = stepDelay(steps.data(), s, walk, cumulative);
    // The parity tells the kinds apart: after a source step, routing is at 2, 4 and logic at 3, 5;
    // without one, routing is at 1, 3 and logic at 2, 4.
    if (s % 2 == sourceStepIndex) {
      PhObject* at = site >= 0 ? sites[static_cast<std::size_t>(site)] : nullptr;
      String description = at != nullptr ? at->describe() : String();
      const char* form = s < k                ? "%5.2f\t%5.2f\t%s"
                         : destinationIsCell ? "%5.2f\t%5.2f\tsetup %s"
                                              : "%5.2f\t%5.2f\tout to pad %s";
      logicLine(String::format(form, double(increment), double(cumulative), description.c_str()),
                at);
      logicTotal += increment;
      --site;
    } else {
      String text = String::format("%5.2f\t%5.2f\trouting", double(increment), double(cumulative));
      Net* on = net >= 0 ? nets[static_cast<std::size_t>(net)] : nullptr;
      add(text, on != nullptr ? String::format("%5.2f\t%5.2f\trouting %s", double(increment),
                                               double(cumulative), on->describe().c_str())
                              : text);
      routingTotal += increment;
      --net;
    }
  }
  // The loop stops above step 1 because the source line has its own wording; its site is the first
  // one stored.
  if (sourceStepIndex == 1) {
    float cumulative = 0.0f;
    float increment = stepDelay(steps.data(), 1, walk, cumulative);
    PhObject* source = sites.front();
    const char* form = source->constCoord()->isIob() ? "%5.2f\t%5.2f\tin from pad %s"
                                                     : "%5.2f\t%5.2f\tclock to F %s";
    logicLine(String::format(form, double(increment), double(cumulative),
                             source->describe().c_str()),
              source);
    logicTotal += increment;
  }
  float whole = routingTotal + logicTotal;
  // The shares refer to the sum of the increments: 3.0 routing and 1.0 logic give 75 and 25
  // percent. A sum of 0 gives 0 for both instead of a division by zero.
  float logicPercent = whole != 0.0f ? logicTotal * 100.0f / whole : 0.0f;
  float routingPercent = whole != 0.0f ? routingTotal * 100.0f / whole : 0.0f;
  String summary =
      levels == 1
          ? String::format("Path contains one level of logic, %2.1f percent logic delay, %2.1f "
                           "percent routing delay",
                           double(logicPercent), double(routingPercent))
          : String::format("Path contains %d levels of logic, %2.1f percent logic delay, %2.1f "
                           "percent routing delay",
                           levels, double(logicPercent), double(routingPercent));
  add(summary, summary);
  // The total is read from the stored delay_, not from the steps built here, so computeDelay has
  // to have run before on the same path.
  String total = String::format("%s %5.2fns", typedDescription().c_str(), double(delay_.get(p)));
  add(total, total);
  return true;
}

}  // namespace tw
