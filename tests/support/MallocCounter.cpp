/*
 * Stands in for the public allocation functions and counts each request before passing it to the C
 * library's own entry points. Every request passes through Count(), which adds to the process
 * total and, if the calling thread is the watched one, to a second counter. Bullet's requests
 * arrive through a hook installed during static initialisation and are counted a third time on the
 * watched thread. Frees are forwarded uncounted. WatchThisThread() has to be called before the
 * watched counters move, and as they are never reset, callers compare readings taken before and
 * after.
 */
#include "support/MallocCounter.h"

#include <errno.h>
#include <pthread.h>
#include <stddef.h>
#include <stdint.h>

#include <LinearMath/btAlignedAllocator.h>

#include <atomic>

// The C library's allocator under its own names, which stay reachable when
// the public names are replaced.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* p);
}

namespace {

// Constant initialisers put these in place before any code runs, so allocations made during early
// start-up are counted correctly.
std::atomic<uint64_t> g_all{0};
std::atomic<uint64_t> g_watched{0};
std::atomic<bool> g_watching{false};
std::atomic<uint64_t> g_watchedBullet{0};
pthread_t g_thread;

// The acquire load pairs with the release store in WatchThisThread(): a thread that sees true also
// sees the g_thread written before it.
inline bool OnWatchedThread() {
  return g_watching.load(std::memory_order_acquire) && pthread_equal(pthread_self(), g_thread);
}

inline void Count() {
  g_all.fetch_add(1, std::memory_order_relaxed);
  if (OnWatchedThread()) g_watched.fetch_add(1, std::memory_order_relaxed);
}

// Counted in the totals as well: a Bullet block is an allocation like any other.
void* BulletAlloc(size_t size, int alignment) {
  Count();
  if (OnWatchedThread()) g_watchedBullet.fetch_add(1, std::memory_order_relaxed);
  // Alignments below 16 are raised to 16, and a request for 0 bytes becomes 1 so that it still
  // asks for a real block.
  return __libc_memalign(alignment < 16 ? 16 : static_cast<size_t>(alignment), size ? size : 1);
}

void BulletFree(void* p) { __libc_free(p); }

// Before main, so no block Bullet's default allocator made ever reaches BulletFree.
const bool g_bulletHooked = [] {
  btAlignedAllocSetCustomAligned(BulletAlloc, BulletFree);
  return true;
}();

}  // namespace

extern "C" {

void* malloc(size_t size) {
  Count();
  return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
  Count();
  return __libc_calloc(count, size);
}

void* realloc(void* p, size_t size) {
  Count();
  return __libc_realloc(p, size);
}

void* reallocarray(void* p, size_t count, size_t size) {
  size_t bytes = 0;
  // A product that does not fit, such as 2^33 items of 2^31 bytes, fails here and leaves p
  // untouched. Otherwise realloc() does the counting, so counting here as well would double it.
  if (__builtin_mul_overflow(count, size, &bytes)) {
    errno = ENOMEM;
    return nullptr;
  }
  return realloc(p, bytes);
}

void free(void* p) { __libc_free(p); }

void* memalign(size_t alignment, size_t size) {
  Count();
  return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }

int posix_memalign(void** out, size_t alignment, size_t size) {
  // The alignment must be a power of two no smaller than a pointer: 24 fails because 24 & 23 is
  // 16. Errors are returned, not put in errno, and *out is written only on success.
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* p = memalign(alignment, size);
  if (!p && size) return ENOMEM;
  *out = p;
  return 0;
}

}  // extern "C"

namespace pc::testing {

void MallocCounter::WatchThisThread() {
  // Watching is switched off while g_thread changes, so that a thread calling malloc in between
  // does not compare itself with a half-changed id.
  g_watching.store(false, std::memory_order_release);
  g_thread = pthread_self();
  g_watching.store(true, std::memory_order_release);
}

uint64_t MallocCounter::watched() { return g_watched.load(std::memory_order_relaxed); }

uint64_t MallocCounter::all() { return g_all.load(std::memory_order_relaxed); }

uint64_t MallocCounter::watchedBullet() { return g_watchedBullet.load(std::memory_order_relaxed); }

}  // namespace pc::testing
