#pragma once
// TimingSink: one hop of a timing path. Either one physical pin of one connection
// (RouteSink), re-found in the layout's device image so that the delays come from the
// configured resources, or the plain link from an IOB into the global line it drives.
// SuperSink: one found timing path with its type, its hops in order and its delay; the
// texts that name its ends and the detail lines of its steps.
//
// The layout's timing working set owns both (Layout::timingArray, Layout::timingItems); a
// path does not own its hops.

#include "foundation/ptrlist.h"
#include "foundation/thing.h"
#include "foundation/tstring.h"
#include "timing/elemdly.h"

namespace tw {

class DetailLineArray;
class HighTile;
class PhConn;
class PhInput;
class PhObject;
class PhOutput;
class RouteSink;

class TimingSink : public Thing {
public:
  // The hop of one physical pin of the connection (a pin of the layout's own tile); to and
  // from are the image's pins at the same places. An X input that the image moved to make
  // up for inversions is found again by its driver.
  TimingSink(HighTile* image, RouteSink* sink, PhInput* pin);
  // A hop between two sites: no connection, not routed, no valid delay.
  TimingSink(PhObject* from, PhObject* to);

  // The connection's description; else "TimingSink from <site> to <site>".
  String describe() const override;

  bool hasNoRouteSink() const { return routeSink_ == nullptr; }
  RouteSink* routeSink() const { return routeSink_; }
  // Whether the connection was routed when the hop was made.
  bool isRouted() const { return routed_; }
  // The output driving the connection in the layout's own tile.
  PhOutput* routeSource() const { return routeSource_; }
  // The image's input pin reached and driving output pin (null for a hop between sites).
  PhInput* toPin() const { return toPin_; }
  PhOutput* fromPin() const { return fromPin_; }
  // The source end of the hop: its output pin, or for a hop between sites the driving site.
  const Thing* from() const;
  // The owner of the to pin, or the destination site; the owner of the from pin, or the
  // driving site.
  PhObject* sinkSite() const;
  PhObject* sourceSite() const;

  // With a connection the routing delay of the to pin from the delay at its driver;
  // without, the delay passes as it is. Stored and given back.
  void delay(ElemDelay& out, const ElemDelay& in);
  // For a hop between sites: the delay through the destination site.
  void throughDelay(ElemDelay& out, const ElemDelay& in) const;
  const ElemDelay& storedDelay() const { return delay_; }

private:
  PhInput* toPin_ = nullptr;
  PhOutput* fromPin_ = nullptr;
  PhObject* toSite_ = nullptr;     // a hop between sites only
  PhObject* fromSite_ = nullptr;   // a hop between sites only
  PhOutput* routeSource_ = nullptr;
  RouteSink* routeSink_ = nullptr;
  ElemDelay delay_;
  bool routed_ = false;
};

class SuperSink : public Thing {
public:
  // The hops are the search path's TimingSinks in order (none for a null path).
  SuperSink(int type, const PtrList* searchPath);
  ~SuperSink() override;

  // "<short source> -> <short destination>"
  String describe() const override;
  // "<type name> <long source> -> <long destination>"
  String typedDescription() const;

  TypedListIterator<TimingSink> elementIterator() const {
    return TypedListIterator<TimingSink>(hops_);
  }
  int elementCount() const { return hops_.count(); }
  TimingSink* firstHop() const { return static_cast<TimingSink*>(hops_.firstItem()); }
  TimingSink* lastHop() const { return static_cast<TimingSink*>(hops_.lastItem()); }
  int type() const { return type_; }
  String typeName() const;
  void setSelected() { selected_ = true; }
  void clearSelected() { selected_ = false; }
  bool isSelected() const { return selected_; }

  // The larger of the rise and fall delays of the stored delay; -1 when no pair is valid.
  float delay() const;
  const ElemDelay& storedDelay() const { return delay_; }
  // Evaluates the path along its hops, stores the result and answers delay().
  float computeDelay();

  // "<name> <place>": a register's or unit's name and the cell; an IOB's buffer and
  // "(<side letter>, <position>)"; "??" for what cannot be named.
  String sourceName() const;
  String destinationName() const;
  // The same with hierarchical names (and a register's display name before them).
  String sourceLongName() const;
  String destinationLongName() const;

  // 2 x hops + 3: the capacity of the detail-line arrays.
  int detailLineCount() const { return 2 * elementCount() + 3; }
  // Fills both arrays, appending from the path's end back to its start, then the summary
  // and the total line.
  bool buildDetailLines(DetailLineArray& physical, DetailLineArray& logical, int capacity);

private:
  PtrList hops_;
  ElemDelay delay_;
  int type_;
  bool selected_ = false;
};

// One step of the walk back over the cumulative step delays: the edge pair p becomes that
// of step s - 1; cumulative is pair p of step s. Answers the increment.
float stepDelay(const ElemDelay* steps, int s, int& pair, float& cumulative);

}  // namespace tw
