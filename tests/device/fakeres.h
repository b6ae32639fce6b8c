#pragma once
// Stand-ins for the tile tree and the physical resources in the tests of the coordinate,
// connection and site classes: a tile that makes simple resources by coordinate and keeps
// them, a resource with pins and an embedded coordinate, and a site.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "device/aobject.h"
#include "device/phconn.h"
#include "device/phcoord.h"
#include "device/phobject.h"
#include "blocktest.h"
#include "devicetest.h"

namespace tw::test {

// The tagged text of a coordinate: the key by which the tests name coordinates.
inline std::string taggedText(const PhCoord& coord) {
  std::ostringstream out;
  coord.writeTagged(out);
  return out.str();
}

class FakeResource : public PhConn {
public:
  FakeResource(const PhCoord& coord, int inputs, int outputs, AObject* tile)
      : PhConn(inputs, outputs, tile), coord_(coord.clone()), inputs_(inputs), outputs_(outputs) {}

  bool computeConfig() override { return true; }
  void writeConfig() override {}
  bool copyStateFrom(const PhConn&) override { return true; }
  void writeInputRef(int&, std::ostream&, PhInput*) override {}
  void writeOutputRef(int&, std::ostream&, PhOutput*) override {}
  int inputCount() const override { return inputs_; }
  int outputCount() const override { return outputs_; }
  PhCoord* coord() override { return coord_.get(); }
  const PhCoord* constCoord() const override { return coord_.get(); }
  bool inputIndexByName(const char*, int&) override { return false; }
  bool outputIndexByName(const char*, int&) override { return false; }
  void inputName(String& out, int i) override { out = String::format("in%d", i); }
  void outputName(String& out, int i) override { out = String::format("out%d", i); }

private:
  CoordPtr coord_;
  int inputs_;
  int outputs_;
};

class FakeSite : public PhObject {
public:
  FakeSite(const PhCoord& coord, AObject* tile) : PhObject(2, 1, tile), coord_(coord.clone()) {}

  SObject* mappedObjectCreate() override { return nullptr; }
  bool copyStateFrom(const PhConn&) override { return true; }
  void writeInputRef(int&, std::ostream&, PhInput*) override {}
  void writeOutputRef(int&, std::ostream&, PhOutput*) override {}
  int inputCount() const override { return 2; }
  int outputCount() const override { return 1; }
  PhCoord* coord() override { return coord_.get(); }
  const PhCoord* constCoord() const override { return coord_.get(); }
  bool inputIndexByName(const char*, int&) override { return false; }
  bool outputIndexByName(const char*, int&) override { return false; }

private:
  CoordPtr coord_;
};

// Makes a resource the first time a coordinate is asked for and keeps it, keyed by the
// coordinate's tagged text.
class FakeTile : public AObject {
public:
  ~FakeTile() override {
    for (auto& entry : objects_) delete entry.second;
  }

  HighTile* top() override { return nullptr; }
  LowTile* asLowTile() override { return nullptr; }
  int transfer(TransferContext&) override { return 0; }
  PhConn* objectCreate(const PhCoord& coord) override {
    return coord.isMux() ? muxObjectCreate(coord) : siteCreate(coord);
  }
  PhConn* muxObjectCreate(const PhCoord& coord) override {
    PhConn*& entry = objects_[taggedText(coord)];
    if (entry == nullptr) entry = new FakeResource(coord, 1, 1, this);
    created_.push_back(taggedText(coord));
    return entry;
  }
  PhObject* siteCreate(const PhCoord& coord) override {
    PhConn*& entry = objects_[taggedText(coord)];
    if (entry == nullptr) entry = new FakeSite(coord, this);
    return static_cast<PhObject*>(entry);
  }
  PhObject* siteAt(const PhCoord& coord) override {
    auto it = objects_.find(taggedText(coord));
    return it == objects_.end() ? nullptr : static_cast<PhObject*>(it->second);
  }
  bool deleteObjectAt(const PhCoord& coord) override {
    auto it = objects_.find(taggedText(coord));
    if (it == objects_.end()) return false;
    PhConn* object = it->second;
    objects_.erase(it);
    delete object;
    return true;
  }
  PhIob* pairedIobCreate(const PhCoord&) override { return nullptr; }
  LayoutBlock* layoutBlock() override { return nullptr; }
  Layout* layout() override { return layout_; }

  void setLayout(Layout* layout) { layout_ = layout; }
  // The coordinates asked of muxObjectCreate, in order.
  const std::vector<std::string>& created() const { return created_; }
  int objectCount() const { return static_cast<int>(objects_.size()); }

private:
  std::map<std::string, PhConn*> objects_;
  std::vector<std::string> created_;
  Layout* layout_ = nullptr;
};

}  // namespace tw::test
