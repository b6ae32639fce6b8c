#pragma once
// Thing: the root of every design object, device resource, file record and iterator.
// Its virtual operations read and write the parenthesised keyword records, describe the
// object in messages and release it. Storage of every Thing comes from the object pool.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <vector>

#include "foundation/tstring.h"

namespace tw {

class Constraint;
class Layout;

// The levels of a read/write status word. Reading goes on past each of them; the caller
// decides what a level costs (a design file read with an ERROR is not opened).
enum ReadStatus : int {
  kStatusClean = 0,
  kStatusUnrecognized = 1,   // a record was skipped: unknown when read, formless when written
  kStatusError = 3,          // an ERROR was reported
};

// Raise a read/write status word; it only ever grows.
inline void raiseStatus(int& status, int level) {
  if (status < level) status = level;
}

// After a field is read: true, with the status raised to an error, when the input has ended,
// since the end of the file may have cut the field. Such a field is not judged: the record
// reader reports the end of the file.
bool fieldCutByEnd(int& status, const std::istream& in);

// One free list per object size, refilled a block of max(1, 4096 / size) objects at a time.
// Blocks start on a cache line and are cut from 2 MiB arenas, which the system is asked to
// back with huge pages: the device's resources spread over tens of megabytes and the maze
// search reads them in no order that pages follow, so with small pages most of its reads
// would also miss the address translation cache. Storage is never handed back to the
// system.
class ObjectPool {
public:
  ObjectPool() = default;
  ObjectPool(const ObjectPool&) = delete;
  ObjectPool& operator=(const ObjectPool&) = delete;
  ~ObjectPool();

  void* allocate(std::size_t size);
  void release(void* object, std::size_t size);

  std::size_t blockCount() const { return blockCount_; }
  std::size_t tableLength() const { return heads_.size(); }
  std::size_t freeCount(std::size_t size) const;

private:
  // A block of the given bytes (a whole number of cache lines), line-aligned.
  char* takeBlock(std::size_t bytes);

  std::vector<void*> heads_;
  std::vector<void*> arenas_;   // all storage asked of the system, freed with the pool
  char* arenaNext_ = nullptr;
  std::size_t arenaLeft_ = 0;
  std::size_t blockCount_ = 0;
};

void* allocObject(std::size_t size);
void freeObject(void* object, std::size_t size);

class Thing {
public:
  Thing() = default;
  virtual ~Thing();

  virtual void readBegin(int& status, std::istream& in, Thing* context);
  virtual void readKeyword(int& status, const char* keyword, std::istream& in, Thing* context);
  virtual void readEnd(int& status, Thing* context);
  virtual void writeBody(int& status, std::ostream& out, int indent);
  virtual void writeHeader(int& status, std::ostream& out, int indent);
  virtual String describe() const;
  virtual void mustOverride();
  virtual bool release(int mode);

  // Writes the object as one record: its header, then its body.
  void writeThing(int& status, std::ostream& out, int indent);

  static void* operator new(std::size_t size) { return allocObject(size); }
  static void operator delete(void* p, std::size_t size) { freeObject(p, size); }
};

// Writes a newline and `indent` blanks: the start of every record header.
void writeIndent(std::ostream& out, int indent);

// The default readKeyword of every Thing: warns "Unrecognized input %s" with the context's
// description, raises the status to at least 1 and skips the rest of the sub-record.
void readUnknownKeyword(int& status, const char* keyword, std::istream& in, Thing* context);

class NamedThing : public Thing {
public:
  NamedThing() = default;
  explicit NamedThing(const String& name) : name_(name) {}

  const String& name() const { return name_; }
  void setName(const String& name) { name_ = name; }

protected:
  String name_;
};

class ConstrainedThing : public NamedThing {
public:
  ConstrainedThing() = default;
  explicit ConstrainedThing(const String& name) : NamedThing(name) {}

  Constraint* firstConstraint() const { return firstConstraint_; }
  // Set and cleared only by the block's constraint manager.
  void setFirstConstraint(Constraint* entry) { firstConstraint_ = entry; }

  // The thing's own entries (of `layout`, or of any layout when it is null), walked in the
  // manager's order; defined with the constraints in design/constrnt.cpp.
  Constraint* firstOwnConstraint(const Layout* layout) const;
  Constraint* nextOwnConstraint(const Constraint* entry, const Layout* layout) const;
  Constraint* findOwnConstraint(int type, const Constraint* after, const Layout* layout) const;

private:
  Constraint* firstConstraint_ = nullptr;
};

// The placer's holder of one object (the block it places, say): one field, the object.
struct ThingHolder {
  Thing* thing = nullptr;
};

// The held object's description; the empty text when the holder holds nothing.
String describeThing(const ThingHolder& holder);

// A hook for marking points of interest in a run ("Before APR", ...); does nothing.
void tracePoint(const char* label);

}  // namespace tw
