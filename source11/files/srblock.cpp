// The block file: one ".cfg" file per block, holding its BLOCK record.
//
//   ;
//   ; Written by Tarnwell Version 1.1.7
//   ; Build Number 7
//   ; Build Date Dec 10 1997
//   ;
//   (BLOCK ADDER
//    (VERSION 1 2)
//    (PORT IN A A)
//    (PRIM AND G1 (I0 A) (I1 B) (O S))
//    (INSTANCE HALF U1
//     (CONNECT X A))
//
//    (CONSTRAINT PHYSICAL PLACEMENT REQUIRED LOC
//     (PRIM G1) (PAIR 3 4))
//
//    (REPLACED ADDER
//     (VERSION 1 2)
//   ...
//
// Records of the netlist (PORT, INSTANCE, CONNECT) are written and read here; every other
// record by the class of its object.

#include <istream>
#include <ostream>
#include <sstream>

#include "design/block.h"
#include "design/design.h"
#include "design/netobj.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "design/sglobal.h"
#include "design/siob.h"
#include "design/spad.h"
#include "design/sprim.h"
#include "files/conwrite.h"
#include "files/reader.h"
#include "files/srdesign.h"
#include "foundation/msgids.h"
#include "foundation/paths.h"
#include "foundation/sexpr.h"
#include "foundation/util.h"

namespace tw {

namespace {

// The direction words of the PORT record, by direction; the unset direction has none.
const char* const kDirectionNames[3] = {"IN", "OUT", "READBACK"};

Block* blockOf(Thing* context) {
  auto* block = dynamic_cast<Block*>(context);
  TW_CHECK(block != nullptr);
  return block;
}

template <class T, class It>
void writeAll(It it, int& status, std::ostream& out, int depth) {
  for (T* item = it.first(); item != nullptr; item = it.next()) item->writeThing(status, out, depth);
}

}  // namespace

// ---- PORT ------------------------------------------------------------------------------------

void Port::setDirectionFromWord(const String& word) {
  String lower = word;
  lower.toLower();
  if (lower == "in")
    direction_ = kIn;
  else if (lower == "out")
    direction_ = kOut;
  else if (lower == "readback")
    direction_ = kInout;
  else
    direction_ = kUnset;
}

void Port::readBegin(int& status, std::istream& in, Thing* context) {
  Block* block = blockOf(context);
  String word;
  readSymbol(in, word);
  word.toUpper();
  String name;
  readSymbol(in, name);
  name.toUpper();
  setName(name);
  setDirectionFromWord(word);
  String netName;
  bool hasNet = readSymbol(in, netName);
  if (fieldCutByEnd(status, in)) return;   // any of the three may be cut
  if (direction_ == kUnset) {
    raiseStatus(status, kStatusError);
    reportMessage(Severity::Error, MessageModule::Reader, block->describe(),
                  kMsgUnrecognisedPortType, word, describe());
  }
  if (!hasNet) {
    raiseStatus(status, kStatusError);
    reportMessage(Severity::Error, MessageModule::Reader, block->describe(), kMsgNoNet, describe());
    return;
  }
  Net* net = block->getOrCreateNet(netName);
  switch (direction_) {
    case kIn:
      if (NetSource* source = net->source()) {
        // A pad's driving is what a port replaces; any other object's is a conflict.
        if (source->kind() == kPinEndpoint && !source->sobject()->isSPad()) {
          raiseStatus(status, kStatusError);
          reportMessage(Severity::Error, MessageModule::Reader, block->describe(),
                        kMsgCannotRespecifySource, describe(), net->describe());
        }
        net->clearSource();
      }
      block->connectSourceByName(netName, this);
      net_ = net;
      break;
    case kOut:
    case kInout:
      block->connectPortAsSink(netName, this);
      net_ = net;
      break;
    default: break;
  }
}

void Port::writeHeader(int&, std::ostream& out, int indent) {
  if (direction_ < kIn || direction_ > kInout) {
    reportMessage(Severity::Warning, MessageModule::CfgWriter, String(), kMsgNoDirectionNotWritten,
                  describe());
    return;
  }
  writeIndent(out, indent);
  out << "(PORT " << kDirectionNames[direction_] << ' ' << name() << ' ';
  if (net_ != nullptr) out << net_->name();
  out << ')';
}

// ---- INSTANCE and CONNECT --------------------------------------------------------------------

void Instance::readBegin(int&, std::istream& in, Thing*) {
  String blockName;
  readName(in, blockName);
  blockName.toUpper();
  setBlockName(blockName);
  String name;
  readSymbol(in, name);
  name.toUpper();
  setName(name);
}

void Instance::readKeyword(int& status, const char* keyword, std::istream& in, Thing* context) {
  if (String(keyword) == "CONNECT") {
    readThing(newConnection(), status, in, context);
    return;
  }
  readUnknownKeyword(status, keyword, in, context);
}

void Instance::writeHeader(int&, std::ostream& out, int indent) {
  writeIndent(out, indent);
  out << "(INSTANCE " << blockName_ << ' ' << name();
}

void Instance::writeBody(int& status, std::ostream& out, int indent) {
  writeAll<InstanceConnection>(connectionIterator(), status, out, indent + 1);
  out << ')';
}

void InstanceConnection::readBegin(int& status, std::istream& in, Thing* context) {
  Block* block = blockOf(context);
  String portName;
  readSymbol(in, portName);
  portName.toUpper();
  portName_ = portName;
  String netName;
  // A connection without a net could not be written back.
  if (!readRecordName(status, "CONNECT", in, block->describe(), netName)) return;
  net_ = block->connectSinkByName(netName, this);
}

void InstanceConnection::writeHeader(int&, std::ostream& out, int indent) {
  // A connection whose net went away ties nothing: it has no record.
  if (net_ == nullptr) return;
  writeIndent(out, indent);
  out << "(CONNECT " << portName_ << ' ' << net_->name() << ')';
}

void InstanceConnection::makeSource(int& status) {
  if (net_ == nullptr) return;
  bool found = false;
  TypedListIterator<NetSink> it = net_->sinkIterator();
  for (NetSink* sink = it.first(); sink != nullptr && !found; sink = it.next())
    found = sink->connection() == this;
  if (!found) {
    String port = port_ != nullptr ? port_->describe() : String::format("Port %s", portName_.c_str());
    raiseStatus(status, kStatusError);
    reportMessage(Severity::Error, MessageModule::System, net_->describe(), kMsgConnectHasNoSink,
                  port);
    return;
  }
  if (NetSource* source = net_->source()) {
    if (source->kind() == kConnectionEndpoint || source->kind() == kPinEndpoint) {
      Block* parent = instance_ != nullptr ? instance_->parent() : nullptr;
      raiseStatus(status, kStatusError);
      reportMessage(Severity::Error, MessageModule::System,
                    parent != nullptr ? parent->describe() : describe(),
                    kMsgAttemptToRespecifySource, net_->name());
      return;
    }
    net_->clearSource();   // a port of the parent block: the instance output takes over
  }
  Net* net = net_;
  net->setSourceConnection(this);
  net->removeSinksOf(this);
}

// ---- the BLOCK record ------------------------------------------------------------------------

String Block::fileName() const {
  String file = name() + ".cfg";
  file.toLower();
  return file;
}

String Block::blockFilePath() const {
  return joinPath(design_ != nullptr ? design_->directory() : String(), fileName());
}

Block* Block::replacedCopy() {
  if (replacedCopy_ == nullptr) {
    // The design's block class; a block outside a design copies its own class.
    if (design_ != nullptr)
      replacedCopy_ = design_->newBlock();
    else if (hasLayouts())
      replacedCopy_ = new LayoutBlock;
    else
      replacedCopy_ = new Block;
    replacedCopy_->setName(name());
    replacedCopy_->isReplacedCopy_ = true;
  }
  return replacedCopy_;
}

void Block::readBegin(int& status, std::istream& in, Thing*) {
  // A block file opens with "(BLOCK"; a REPLACED record and the design file's BLOCK record
  // have the name right after their keyword.
  int c = skipBlanks(in);
  if (c == '(') {
    char keyword[kKeywordSize];
    scanKeyword(in, keyword);
    setLoaded();
  } else if (c != ' ') {
    in.putback(static_cast<char>(c));
  }
  int line = currentLineNumber();
  String name;
  if (!readName(in, name)) {
    raiseStatus(status, kStatusError);
    // Where a record or its end follows, the name is what is missing. Anything else (a text
    // or a program read as a block file, or the end of the file) is the record reader's
    // stray token, said there once.
    int next = in.peek();
    if (next == '(' || next == ')')
      reportMessage(Severity::Error, MessageModule::Reader, describe(), kMsgMissingBlockName,
                    line, readerFileName());
    return;
  }
  name.toUpper();
  setName(name);
}

void Block::readKeyword(int& status, const char* keyword, std::istream& in, Thing* context) {
  String key(keyword);
  if (key == "PORT") {
    Port* port = createPort();
    readThing(port, status, in, this);
    addPort(port);
  } else if (key == "IOB") {
    SIob* iob = createIob();
    readThing(iob, status, in, this);
    addIob(iob);
  } else if (key == "GLOBLOCK") {
    GlobalBlock* global = createGlobalBlock();
    readThing(global, status, in, this);
    addGlobalBlock(global);
  } else if (key == "PRIM") {
    auto* primitive = new Primitive(this, ElementType::Undef);
    readThing(primitive, status, in, this);
    if (primitive->elementType().isIoBuffer())
      addIoBufferPrimitive(primitive);
    else
      addPrimitive(primitive);
  } else if (key == "INSTANCE") {
    Instance* instance = createInstance();
    readThing(instance, status, in, this);
    addInstance(instance);
  } else if (key == "FUNUNIT") {
    // Filed first: its PRIMREF records look up primitives and its pins nets of this block.
    SFu* unit = newFunctionUnit();
    addFunctionUnit(unit);
    readThing(unit, status, in, this);
  } else if (key == "CONSTRAINT") {
    readBlockConstraint(this, status, in);
  } else if (key == "PAD") {
    SPad* pad = createPad();
    readThing(pad, status, in, this);
    addPad(pad);
  } else if (key == "VERSION") {
    int major, minor;
    if (readVersionRecord(status, in, describe(), major, minor)) setVersion(major, minor);
    skipToListEnd(in);
  } else if (key == "REPLACED") {
    readThing(replacedCopy(), status, in, this);
  } else {
    readUnknownKeyword(status, keyword, in, this);
  }
}

void Block::writeHeader(int&, std::ostream& out, int indent) {
  if (!isReplacedCopy_) {
    writeFileBanner(out);
    for (int i = 0; i < indent; ++i) out << ' ';
    out << "(BLOCK ";
  }
  out << name();
}

void Block::writeBody(int& status, std::ostream& out, int indent) {
  writeBodyRecords(status, out, indent + 1);
  out << "\n)";
  out.flush();
}

void Block::writeBodyRecords(int& status, std::ostream& out, int depth) {
  writeIndent(out, depth);
  // Signed, as the reader takes them.
  out << "(VERSION " << static_cast<std::int16_t>(versionMajor_) << ' '
      << static_cast<std::int16_t>(versionMinor_) << ')';
  writeAll<Port>(portIterator(), status, out, depth);
  writeAll<SPad>(padIterator(), status, out, depth);
  writeAll<Primitive>(primitiveIterator(), status, out, depth);
  writeAll<Primitive>(ioBufferIterator(), status, out, depth);
  writeAll<SIob>(iobIterator(), status, out, depth);
  writeAll<GlobalBlock>(globalBlockIterator(), status, out, depth);
  writeAll<SFu>(functionUnitIterator(), status, out, depth);
  writeAll<Instance>(instanceIterator(), status, out, depth);
  writeRawConstraintList(*rawConstraints_, status, out, depth);
  writeConstraintManager(*constraints_, status, out, depth);
  if (replacedCopy_ != nullptr) {
    writeIndent(out, depth);
    writeIndent(out, depth);
    out << "(REPLACED ";
    replacedCopy_->writeThing(status, out, depth);
  }
}

bool blockFileToWrite(Block* block, FileToWrite& out) {
  String lowerName = block->name();
  lowerName.toLower();
  if (!designFileName(String(), lowerName, ".cfg", out.path)) return false;
  out.context = block->describe();
  out.backup = blockBackupName(out.path);
  out.write = [block](int& status, std::ostream& text) {
    block->releaseBeforeWriting();
    block->writeThing(status, text, 0);
  };
  out.written = [block] { block->clearModified(); };
  return true;
}

void Block::writeFile(int& status) {
  // A file that cannot be opened (or replaced) is one thing, a write that fails on its way
  // (a full disk) another; neither leaves the old file or its backup changed. A failure is
  // said whatever the status: the user must learn that the block was not saved.
  std::vector<FileToWrite> files(1);
  if (!blockFileToWrite(this, files.front())) {
    raiseStatus(status, kStatusError);
    return;
  }
  writeFilesTogether(files, status);
}

void LayoutBlock::writeBody(int& status, std::ostream& out, int indent) {
  writeBodyRecords(status, out, indent + 1);
  out << '\n';
  writeAll<Layout>(layoutIterator(), status, out, indent + 1);
  out << "\n)\n";
  out.flush();
}

}  // namespace tw
