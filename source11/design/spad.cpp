/*
 * Reads and writes the pad records of a block and checks how the pads are wired once the block is
 * complete. Reading a PAD field only ties the pad to a net of its owner block. checkBlockPads()
 * then walks the pads, and padIsWired() judges each by the source and sinks of that net, dropping
 * port endpoints on the way, so the check also changes nets. It needs the block's endpoints and
 * constraints to be in place already.
 */
#include "design/spad.h"

#include <ostream>
#include <vector>

#include "design/block.h"
#include "design/conrawcm.h"
#include "design/contype.h"
#include "design/netobj.h"
#include "design/sglobal.h"
#include "design/sprim.h"
#include "device/pkgmap.h"
#include "foundation/msgids.h"
#include "foundation/sexpr.h"
#include "foundation/util.h"

namespace tw {

String SPad::describe() const { return String::format("Pad %s", name().c_str()); }

void SPad::readKeyword(int& status, const char* keyword, std::istream& in, Thing* context) {
  if (String(keyword) != "PAD") {
    SObject::readKeyword(status, keyword, in, context);
    return;
  }
  TW_CHECK(owner() != nullptr);
  String netName;
  int line = currentLineNumber();
  bool named = readPadNetName(in, netName);
  // Tested before the name is used, so that a name cut by the end of the file does not create a
  // net.
  if (fieldCutByEnd(status, in)) return;
  if (named) {
    // The net goes into net_, not into the base class's slots, so inputNet(0) does not report it.
    net_ = owner()->getOrCreateNet(netName);
  } else {
    reportMessage(Severity::Error, MessageModule::Reader, owner()->describe(), kMsgMissingNetName,
                  keyword, line, readerFileName());
    raiseStatus(status, kStatusError);
  }
}

// Leaves the record open; writeBody() has to follow to add the extra pairs and close it.
void SPad::writeHeader(int&, std::ostream& out, int indent) {
  writePadRecordStart(out, indent, name(), net_ != nullptr ? net_->name() : String());
}

void SPad::writeBody(int& status, std::ostream& out, int indent) {
  writeExtraProperties(status, out, indent);
  writePadRecordEnd(out);
}

const char* padDirectionName(int direction) { return direction == 0 ? "DTOPAD" : "DFROMPAD"; }

// ---- the pad check ---------------------------------------------------------------------------

namespace {

bool isFlattenedBlock(const Block* block) {
  const RawConstraintList& raw = block->rawConstraints();
  ConstraintType flatten(ConstraintType::FLATTEN);
  // A FLATTEN constraint may have another target than the block, so the search goes on until one
  // names the block or none is left.
  for (const RawConstraint* r = raw.findByType(flatten); r != nullptr;
       r = raw.findByType(flatten, r))
    if (r->targetIsBlock()) return true;
  return false;
}

bool isPrimitiveOf(const SObject* object, int type) {
  return object != nullptr && object->isPrimitive() &&
         static_cast<const Primitive*>(object)->elementType() == type;
}

// Whether the pad's wiring is legal; the ports that read the pad's net are dropped from it
// once the pad passes, a port that drives it at once.
bool padIsWired(const SPad* pad) {
  Net* net = pad->net();
  if (net == nullptr) return false;
  if (NetSource* source = net->source()) {
    switch (source->kind()) {
      case kPortEndpoint:
        net->clearSource();
        break;
      case kConnectionEndpoint:
        return false;
      default: {
        const SObject* object = source->sobject();
        // The last test rejects an OBUF whose output net is also one of its own inputs.
        if (isGlobalNetTerminal(source) || !isPrimitiveOf(object, ElementType::OBUF) ||
            object->hasInputNet(net))
          return false;
      }
    }
  }
  // Ports are collected during the walk and removed after it, so the sink list does not change
  // under the iterator.
  std::vector<Port*> ports;
  int ibufs = 0;
  int pullups = 0;
  int pulldowns = 0;
  TypedListIterator<NetSink> it = net->sinkIterator();
  for (NetSink* sink = it.first(); sink != nullptr; sink = it.next()) {
    if (sink->kind() == kPortEndpoint) {
      ports.push_back(sink->port());
      continue;
    }
    if (sink->kind() == kConnectionEndpoint || isGlobalNetTerminal(sink)) return false;
    const SObject* object = sink->sobject();
    // IOBs and pads may share the net in any number and do not count towards the limits below.
    if (object->isSIob() || object->isSPad()) continue;
    if (!object->isPrimitive() || object->firstOutputNet() == net) return false;
    int type = static_cast<const Primitive*>(object)->elementType().value();
    if (type == ElementType::IBUF)
      ++ibufs;
    else if (type == ElementType::PULLUP)
      ++pullups;
    else if (type == ElementType::PULLDOWN)
      ++pulldowns;
    else
      return false;
  }
  for (Port* port : ports) net->removeSinksOf(port);
  // Two IBUFs with one PULLUP pass; a third IBUF or a second PULLUP fails.
  return ibufs <= 2 && pullups <= 1 && pulldowns <= 1;
}

}  // namespace

bool checkBlockPads(Block* block, int& status) {
  if (isFlattenedBlock(block)) return true;
  TypedListIterator<SPad> it = block->padIterator();
  for (SPad* pad = it.first(); pad != nullptr; pad = it.next()) {
    if (padIsWired(pad)) continue;
    String context = pad->net() == nullptr ? block->name() : block->describe();
    reportMessage(Severity::Error, MessageModule::Reader, context, kMsgPadNeedsBuffer, pad->name());
    status = kStatusError;
  }
  // The answer comes from the status, so an error already present on entry gives false even when
  // no pad fails.
  return status != kStatusError;
}

}  // namespace tw
