#pragma once
// PhObject: a site, a physical resource onto which a logical object of the netlist can be
// placed: a function unit, an I/O block, a pad or a global line. It records which logical
// object is mapped onto it, or through which instance reference it belongs to a placed
// sub-layout. A site with an instance reference stands for the site at the same relative
// place inside the instance's layout, and its names and nets are found there, through any
// depth of instances.

#include "device/phconn.h"

namespace tw {

class InstanceRef;
class LayoutBlock;
class Net;
class SObject;

class PhObject : public PhConn {
public:
  // The router's maze search (router/transmit): a site never passes a signal on.
  int transmit(PhOutput* output, PhInput* target, Net* net, bool& expand) override;

  PhObject(int inputCount, int outputCount, AObject* siteTile)
      : PhConn(inputCount, outputCount, siteTile) {}

  PhObject* asObject() final { return this; }

  // The release of the connections is carried out; a mapped site then refuses whatever
  // they answered.
  bool release(int mode) override;
  // A site that has no configuration of its own: a fatal report.
  bool computeConfig() override;
  void writeConfig() override;
  // Layout transfer: the mapped object goes to the site at the moved coordinate of the
  // context's target (mapped through the context's reference when instantiating).
  void transfer(TransferContext& context) override;

  // The mapped logical object, created when none is mapped (the kind of site decides its
  // kind and how it is registered).
  virtual SObject* mappedObjectCreate() = 0;
  virtual bool isFree() const { return mapped_ == nullptr; }
  virtual bool hasInstanceRef() const { return instanceRef_ != nullptr; }
  // True only for the site that any number of objects may share (the global line).
  virtual bool isExemptSite() const { return false; }
  virtual void map(SObject* object, InstanceRef* ref);
  // Clears both fields; answers false.
  virtual bool unmap(SObject* object, InstanceRef* ref);
  virtual InstanceRef* instanceRef() const { return instanceRef_; }
  // The name shown for the site in timing and delay output, for a primitive of the given
  // element type; the base answers the site's description.
  virtual void displayName(String& out, int elementType, const char* separator);
  // Whether a point of the drawing hits the site.
  virtual bool hitTest(const Point& point);
  // Clears the mapped object; answers true.
  virtual bool clearMapped(SObject* object);
  // Sets the mapped object; answers true.
  virtual bool setMapped(SObject* object);

  // The mapped object and whether there is one.
  bool mappedObject(SObject*& object) const {
    object = mapped_;
    return mapped_ != nullptr;
  }
  void setInstanceRef(InstanceRef* ref) { instanceRef_ = ref; }
  // The block of the layout that owns the site.
  LayoutBlock* layoutBlock() const;

  // For a site mapped directly, the net at that pin of the mapped object; null for a free
  // site or one that stands for a site inside an instance.
  Net* mappedNet(int pin, bool isInput) const;
  // The net at a pin of the site as seen from the layout of this site, resolved through
  // the instances below it. False when a net inside an instance has no connection at the
  // instance's port: the inner net is answered then.
  bool resolveMappedNet(Net*& net, int pin, bool isInput) const;
  // The instance names from this site down to the site that holds the logical object,
  // each followed by the separator ("U1/U2/"); empty for a site mapped directly. The
  // callers append the object's own name.
  void hierarchicalName(String& out, const char* separator) const;

protected:
  // The site that holds the settings shown by `site`: `site` itself, or, through its
  // instance references, the site at the same relative place inside the instance's layout,
  // down to one without a reference. The sites on the way are created when absent.
  static PhObject* settingsSite(const PhObject& site);

private:
  // The site at this site's place inside the layout of its instance, or null.
  PhObject* siteInInstance() const;

  InstanceRef* instanceRef_ = nullptr;
  SObject* mapped_ = nullptr;
};

}  // namespace tw
