#include "foundation/thing.h"

#include <cstdlib>
#if defined(__linux__)
#include <sys/mman.h>
#endif
#include <new>
#include <ostream>

#include "foundation/msgids.h"
#include "foundation/sexpr.h"
#include "foundation/util.h"

namespace tw {

// ---- object pool -------------------------------------------------------------------------

ObjectPool::~ObjectPool() {
  for (void* arena : arenas_) std::free(arena);
}

namespace {
constexpr std::size_t kLineBytes = 64;
constexpr std::size_t kArenaBytes = std::size_t{2} << 20;

// Asks the system to back the range with huge pages. Only a hint: where there are none, or
// the advice is refused, the range stays as it was.
void adviseHugePages([[maybe_unused]] void* p, [[maybe_unused]] std::size_t bytes) {
#if defined(MADV_HUGEPAGE)
  madvise(p, bytes, MADV_HUGEPAGE);
#endif
}

// Objects lie in a block at a pointer-aligned stride: the free link in each needs it.
std::size_t strideOf(std::size_t size) {
  constexpr std::size_t a = alignof(void*);
  return size < a ? a : (size + a - 1) / a * a;
}
}  // namespace

void* ObjectPool::allocate(std::size_t size) {
  if (size >= heads_.size()) heads_.resize(size + 1, nullptr);
  if (heads_[size] == nullptr) {
    std::size_t stride = strideOf(size);
    std::size_t n = 4096 / stride;
    if (n == 0) n = 1;
    // On a cache line, an object of a line's size occupies exactly one line: the routing
    // resources, read at every step of the maze search, are such objects.
    char* block = takeBlock((n * stride + kLineBytes - 1) / kLineBytes * kLineBytes);
    ++blockCount_;
    // Thread the block's objects into a free list in address order.
    for (std::size_t i = 0; i < n; ++i) {
      void* next = (i + 1 < n) ? block + (i + 1) * stride : nullptr;
      *reinterpret_cast<void**>(block + i * stride) = next;
    }
    heads_[size] = block;
  }
  void* object = heads_[size];
  heads_[size] = *static_cast<void**>(object);
  return object;
}

char* ObjectPool::takeBlock(std::size_t bytes) {
  // A block of one large object stands alone rather than waste most of an arena's end.
  if (bytes > kArenaBytes / 8) {
    auto* block = takeSystemStorage(
        [bytes] { return static_cast<char*>(std::aligned_alloc(kLineBytes, bytes)); });
    arenas_.push_back(block);
    return block;
  }
  if (arenaLeft_ < bytes) {
    auto* arena = takeSystemStorage(
        [] { return static_cast<char*>(std::aligned_alloc(kArenaBytes, kArenaBytes)); });
    adviseHugePages(arena, kArenaBytes);
    arenas_.push_back(arena);
    arenaNext_ = arena;
    arenaLeft_ = kArenaBytes;
  }
  char* block = arenaNext_;
  arenaNext_ += bytes;
  arenaLeft_ -= bytes;
  return block;
}

void ObjectPool::release(void* object, std::size_t size) {
  if (object == nullptr) return;
  if (size >= heads_.size()) heads_.resize(size + 1, nullptr);
  *static_cast<void**>(object) = heads_[size];
  heads_[size] = object;
}

std::size_t ObjectPool::freeCount(std::size_t size) const {
  if (size >= heads_.size()) return 0;
  std::size_t n = 0;
  for (void* p = heads_[size]; p != nullptr; p = *static_cast<void**>(p)) ++n;
  return n;
}

namespace {
[[maybe_unused]] ObjectPool& globalPool() {
  // Lives for the whole process: objects may be freed during static destruction.
  static ObjectPool* pool = new ObjectPool;
  return *pool;
}
}  // namespace

void* allocObject(std::size_t size) {
#if defined(TW_POOL_PASSTHROUGH)
  return ::operator new(size);
#else
  return globalPool().allocate(size);
#endif
}

void freeObject(void* object, std::size_t size) {
#if defined(TW_POOL_PASSTHROUGH)
  ::operator delete(object);
  (void)size;
#else
  globalPool().release(object, size);
#endif
}

// ---- Thing ---------------------------------------------------------------------------------

Thing::~Thing() = default;

void Thing::readBegin(int&, std::istream&, Thing*) {}

void Thing::readKeyword(int& status, const char* keyword, std::istream& in, Thing* context) {
  readUnknownKeyword(status, keyword, in, context);
}

void Thing::readEnd(int&, Thing*) {}

bool fieldCutByEnd(int& status, const std::istream& in) {
  if (!inputEnded(in)) return false;
  raiseStatus(status, kStatusError);
  return true;
}

void readUnknownKeyword(int& status, const char* keyword, std::istream& in, Thing* context) {
  raiseStatus(status, kStatusUnrecognized);
  // A keyword cut by the end of the file is no keyword: the end is what gets reported.
  if (!inputEnded(in))
    reportMessage(Severity::Warning, MessageModule::Reader,
                  context ? context->describe() : String(), kMsgUnrecognizedInput, keyword);
  skipExpression(in);
}

void Thing::writeBody(int&, std::ostream&, int) {}

void Thing::writeHeader(int& status, std::ostream& out, int indent) {
  raiseStatus(status, kStatusUnrecognized);
  writeIndent(out, indent);
  out << "(THING\n";
}

String Thing::describe() const { return String(); }

void Thing::mustOverride() { fatalError("thing", 34); }

bool Thing::release(int) { return false; }

void Thing::writeThing(int& status, std::ostream& out, int indent) {
  writeHeader(status, out, indent);
  writeBody(status, out, indent);
}

void writeIndent(std::ostream& out, int indent) {
  out << '\n';
  for (int i = 0; i < indent; ++i) out << ' ';
}

String describeThing(const ThingHolder& holder) {
  return holder.thing != nullptr ? holder.thing->describe() : String();
}

void tracePoint(const char*) {}

}  // namespace tw
