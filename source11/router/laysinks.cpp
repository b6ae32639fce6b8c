#include "router/laysinks.h"

#include "design/ensmngr.h"
#include "design/phlay.h"

namespace tw {

RouteSink::RouteSink(Layout* layout, Net* net, NetSource* source, NetSink* sink, int sourceNode,
                     int sinkNode)
    : layout_(layout), net_(net), source_(source), sink_(sink), sourceNode_(sourceNode),
      sinkNode_(sinkNode) {}

void RouteSink::setPhysicalPins(PhOutput* source, PhInput* sink) {
  physicalSource_ = source;
  physicalSink_ = sink;
}

LayoutSinkIterator::LayoutSinkIterator(Layout* layout) {
  if (isSinkCacheStale(layout)) rebuildNetSinks(layout);
  items_ = layout->ensemble()->sinkItems();
}

RouteSink* LayoutSinkIterator::first() {
  index_ = 0;
  return items_ != nullptr ? items_[0] : nullptr;
}

RouteSink* LayoutSinkIterator::next() {
  if (items_ == nullptr || items_[index_] == nullptr) return nullptr;
  return items_[++index_];
}

bool isSinkCacheStale(const Layout* layout) {
  return layout->ensemble() == nullptr || layout->ensemble()->isSinkCountStale();
}

void rebuildNetSinks(Layout* layout) {
  if (layout->ensemble() == nullptr) {
    auto* ensemble = new EnsembleManager(layout);
    layout->adoptEnsemble(ensemble);
    ensemble->build();
  }
  layout->ensemble()->allocateSinks();
}

void invalidateSinkCache(Layout* layout) {
  if (!isSinkCacheStale(layout)) layout->ensemble()->clearSinks();
}

int routeSinkCount(const Layout* layout) {
  return layout->ensemble() != nullptr ? layout->ensemble()->sinkCount() : 0;
}

bool cacheHasNoSinks(const Layout* layout) {
  return layout->ensemble() == nullptr || layout->ensemble()->sinkCount() == 0;
}

}  // namespace tw
