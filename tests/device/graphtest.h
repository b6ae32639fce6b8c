#pragma once
// Support for the tests of the routing graph: the lists of sources and destinations as
// texts, one pin a line ("ROUTEMUX 5 7 NORTH 1", "PFU 3 4 #3" for input 3 of a unit).

#include <string>
#include <vector>

#include "device/phconn.h"
#include "fakeres.h"

namespace tw::test {

// The tagged text of a coordinate, with the pin index when it is not 0.
inline std::string pinText(const PhCoord& coord, int index = 0) {
  std::string text = taggedText(coord);
  if (index != 0) text += " #" + std::to_string(index);
  return text;
}

inline std::vector<std::string> inputTexts(std::span<PhInput* const> list) {
  std::vector<std::string> texts;
  for (PhInput* input : list) {
    texts.push_back(pinText(*input->owner()->constCoord(), input->owner()->inputIndex(input)));
  }
  return texts;
}

inline std::vector<std::string> outputTexts(const PtrList& list) {
  std::vector<std::string> texts;
  for (ListNode* node = list.headNode(); node != nullptr; node = node->next) {
    auto* output = static_cast<PhOutput*>(node->item);
    texts.push_back(pinText(*output->owner()->constCoord(), output->owner()->outputIndex(output)));
  }
  return texts;
}

// A site with room for every pin the graph names: five inputs (a function unit's) and an
// output per position along a side (a register-access line's).
class GraphSite : public PhObject {
public:
  static constexpr int kInputs = 5;
  static constexpr int kOutputs = 256;

  GraphSite(const PhCoord& coord, AObject* tile)
      : PhObject(kInputs, kOutputs, tile), coord_(coord.clone()) {}

  SObject* mappedObjectCreate() override { return nullptr; }
  bool copyStateFrom(const PhConn&) override { return true; }
  void writeInputRef(int&, std::ostream&, PhInput*) override {}
  void writeOutputRef(int&, std::ostream&, PhOutput*) override {}
  int inputCount() const override { return kInputs; }
  int outputCount() const override { return kOutputs; }
  PhCoord* coord() override { return coord_.get(); }
  const PhCoord* constCoord() const override { return coord_.get(); }
  bool inputIndexByName(const char*, int&) override { return false; }
  bool outputIndexByName(const char*, int&) override { return false; }

private:
  CoordPtr coord_;
};

// A tile that makes a stand-in for every coordinate asked (one pin of each kind for a
// multiplexer, a GraphSite for a site) and keeps it, with a block of the tester's choice.
class GraphTile : public FakeTile {
public:
  ~GraphTile() override {
    for (auto& entry : sites_) delete entry.second;
  }
  PhObject* siteCreate(const PhCoord& coord) override {
    PhObject*& entry = sites_[taggedText(coord)];
    if (entry == nullptr) entry = new GraphSite(coord, this);
    return entry;
  }
  LayoutBlock* layoutBlock() override { return block_; }
  void setBlock(LayoutBlock* block) { block_ = block; }

private:
  std::map<std::string, PhObject*> sites_;
  LayoutBlock* block_ = nullptr;
};

}  // namespace tw::test
