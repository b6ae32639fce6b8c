#pragma once
// Nets and their endpoints, block ports and instance connections: the netlist of a block.
//
// A Net has one source endpoint, sink endpoints in the order added, and a list of inout
// endpoints from which a source can be chosen. An endpoint is a port of the block itself,
// a connection of an instance of another block, or one pin of a logical object. What
// drives what:
// - inside a block, an input port is the net's source, an output port a sink, an inout port
//   a sink and an inout endpoint;
// - in the parent block, a connection whose port (in the instantiated block) is an output
//   is the source of the parent's net, an input connection a sink, an inout connection a
//   sink and an inout endpoint;
// - an output pin of a logical object is a source, an input pin a sink.
// Pins X1..X3 (0..2) of one function unit on one net share a single multi-pin sink whose
// pin field is a mask.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/box.h"
#include "foundation/ptrlist.h"
#include "foundation/thing.h"

namespace tw {

class Instance;
class InstanceConnection;
class Net;
class Port;
class Primitive;
class SObject;

// What an endpoint is attached to.
enum EndpointKind : std::uint8_t { kPortEndpoint = 0, kConnectionEndpoint = 1, kPinEndpoint = 2 };

class NetSource : public Thing {
public:
  explicit NetSource(Port* port);
  explicit NetSource(InstanceConnection* connection);
  NetSource(SObject* object, int pin);

  // Clears the attached object's reference to `net`: a port's or connection's net (when it
  // is `net`), or the object's output pin.
  virtual void disconnect(Net* net);
  String describe() const override;

  int kind() const { return kind_; }
  // The pin index; the pin mask of a multi-pin sink.
  int pin() const { return pin_; }
  bool isMultiPin() const { return multiPin_ != 0; }
  Thing* object() const { return object_; }
  Port* port() const;                      // null unless a port endpoint
  InstanceConnection* connection() const;  // null unless a connection endpoint
  SObject* sobject() const;                // null unless a pin endpoint
  Primitive* primitive() const;            // a pin endpoint on a primitive, else null
  // Same kind, object and pin (mask).
  bool sameEndpoint(const NetSource& other) const;
  // A new endpoint of the same kind on the same object and pin.
  NetSource* clone() const { return new NetSource(object_, kind_, pin_, multiPin_ != 0); }

protected:
  NetSource(Thing* object, int kind, int pin, bool multiPin);

  Thing* object_;
  std::uint8_t pin_;
  std::uint8_t kind_ : 2;
  std::uint8_t multiPin_ : 1;
};

class NetSink : public NetSource {
public:
  explicit NetSink(Port* port) : NetSource(port) {}
  explicit NetSink(InstanceConnection* connection) : NetSource(connection) {}
  // A multi-pin sink starts with the mask of the one pin (0..2).
  NetSink(SObject* object, int pin, bool multiPin);

  void disconnect(Net* net) override;
  String describe() const override;

  // Set or clear a pin (0..2) of a multi-pin sink's mask.
  void addPin(int pin);
  void removePin(int pin);
  // Whether the sink stands for this pin of its object.
  bool covers(int pin) const;
};

// Walks the pins a sink covers:
//   for (int p = it.first(); it.contains(p); p = it.next()) ...
class NetSinkPinIterator {
public:
  explicit NetSinkPinIterator(const NetSink* sink) : sink_(sink) {}

  // The sink's pin, or the lowest pin of a multi-pin sink's mask.
  int first();
  // The next higher pin of the mask, or 3 when there is none; pin + 1 for a single sink.
  int next();
  bool contains(int pin) const;

private:
  const NetSink* sink_;
  int pin_ = 0;
};

class Net : public ConstrainedThing {
public:
  explicit Net(const String& name);
  // Deletes the source, the sinks and the inout endpoints without touching the objects.
  ~Net() override;

  String describe() const override;

  bool isRouteAtTop() const { return routeAtTop_; }
  void setRouteAtTop(bool flag) { routeAtTop_ = flag; }
  int weight() const { return weight_; }
  void setWeight(int weight) { weight_ = static_cast<std::int16_t>(weight); }

  NetSource* source() const { return source_; }
  // A new endpoint on the port (connection) becomes the source, replacing an earlier one
  // (whose object is disconnected); an inout port (a connection to one) joins the inout
  // endpoints instead, once.
  void setSourcePort(Port* port);
  void setSourceConnection(InstanceConnection* connection);
  void setSourcePin(SObject* object, int pin);
  void addSinkPort(Port* port);
  void addSinkConnection(InstanceConnection* connection);
  // Pins 0..2 of a function unit join the unit's multi-pin sink (made on first use); any
  // other pin gets a sink of its own.
  void addSinkPin(SObject* object, int pin);

  // Deletes the source endpoint.
  void clearSource();
  bool dropSourceOf(const Thing* object);
  bool isSourceObject(const Thing* object) const;
  bool hasSinkOn(const Thing* object) const;
  // Deletes every sink on the object; whether there was one.
  bool removeSinksOf(const Thing* object);
  // Removes the object's first sink covering the pin: a multi-pin sink loses the pin and
  // goes when its mask is empty; a single sink goes when its pin is `pin`.
  bool removeSinkPin(const Thing* object, int pin);
  // Deletes every endpoint on the object (sinks, inout endpoints, the source): for an
  // object that goes away.
  bool removeEndpointsOf(const Thing* object);
  // Disconnects and deletes every endpoint: the source, the sinks and the inout endpoints.
  void detachAll();

  bool hasInoutEndpoints() const;
  // The inout endpoints, made empty on first use.
  PtrList& inoutEndpoints();
  // The first inout endpoint (which stays in the inout list) becomes the source as well;
  // false when there is none.
  bool useFirstInoutAsSource();

  // Logical pins the signal reaches below this net, through every level of instances.
  int countPinSinks() const;
  // Groups the sinks by object (each group where its object first appears) and answers the
  // number of objects.
  int countSinkObjects();
  void collectConstraints(PtrList& list) const;

  TypedListIterator<NetSink> sinkIterator() const { return TypedListIterator<NetSink>(sinks_); }
  int sinkCount() const { return sinks_.count(); }

private:
  class SinkIndex;

  void replaceSource(NetSource* endpoint);
  void addInout(NetSource* endpoint);
  void appendSink(NetSink* sink);
  void unlinkSink(ListNode* node);
  NetSink* findMultiPinSink(const Thing* object) const;
  // The list nodes of the object's sinks, in list order.
  std::vector<ListNode*> sinkNodesOn(const Thing* object) const;
  bool isAttachedElsewhere(const Thing* object) const;
  int countPinSinks(std::vector<const Net*>& path) const;

  PtrList sinks_;
  // Sinks by object, built once the net has many sinks, so that removals and membership
  // tests on a high-fanout net do not walk every sink.
  std::unique_ptr<SinkIndex> sinkIndex_;
  PtrList* inouts_ = nullptr;
  NetSource* source_ = nullptr;
  std::int16_t weight_ = 10;
  bool routeAtTop_ = false;
};

// A terminal of a block. Direction 0 in, 1 out, 2 inout, 3 not yet set.
class Port : public ConstrainedThing {
public:
  enum : int { kIn = 0, kOut = 1, kInout = 2, kUnset = 3 };

  Port() = default;
  // Takes every endpoint on this port off its net.
  ~Port() override;

  // The PORT record of the block file (files/srblock): "(PORT IN A NA)". Reading takes the
  // block as its context and joins the port to its net by its direction: an input port
  // becomes the net's source, an output or inout port a sink; an unset one is not joined.
  void readBegin(int& status, std::istream& in, Thing* context) override;
  // A port whose direction is unset has no record: it is reported and not written.
  void writeHeader(int& status, std::ostream& out, int indent) override;
  String describe() const override;

  // "in", "out", "readback" in any case give 0, 1, 2; any other word 3 (unset).
  void setDirectionFromWord(const String& word);

  int direction() const { return direction_; }
  void setDirection(int direction) { direction_ = direction; }
  Net* net() const { return net_; }
  void setNet(Net* net) { net_ = net; }
  const Point& position() const { return position_; }
  void setPosition(const Point& position) { position_ = position; }

private:
  int direction_ = kUnset;
  Net* net_ = nullptr;
  Point position_;
};

// Binds one port of an instantiated block to a net of the parent block.
class InstanceConnection : public Thing {
public:
  explicit InstanceConnection(Instance* instance) : instance_(instance) {}
  // Takes every endpoint on this connection off its net.
  ~InstanceConnection() override;

  // The CONNECT record inside an INSTANCE record (files/srblock): "(CONNECT A N1)". Reading
  // takes the parent block as its context; the connection starts as a sink of its net.
  void readBegin(int& status, std::istream& in, Thing* context) override;
  void writeHeader(int& status, std::ostream& out, int indent) override;
  String describe() const override;

  // For a connection whose port turned out to be an output: the connection becomes its
  // net's source in place of its sink entry. A net that an instance connection or a pin
  // already drives is reported and left as it is; a port's source is replaced silently.
  void makeSource(int& status);

  const String& portName() const { return portName_; }
  void setPortName(const String& name) { portName_ = name; }
  Port* port() const { return port_; }
  void setPort(Port* port) { port_ = port; }
  Instance* instance() const { return instance_; }
  Net* net() const { return net_; }
  void setNet(Net* net) { net_ = net; }
  void clearNet() { net_ = nullptr; }

private:
  String portName_;
  Port* port_ = nullptr;
  Instance* instance_;
  Net* net_ = nullptr;
};

}  // namespace tw
