#include "support/MallocCounter.h"

#include <errno.h>
#include <pthread.h>
#include <stddef.h>
#include <stdint.h>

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

std::atomic<uint64_t> g_all{0};
std::atomic<uint64_t> g_watched{0};
std::atomic<bool> g_watching{false};
pthread_t g_thread;

inline void Count() {
  g_all.fetch_add(1, std::memory_order_relaxed);
  if (g_watching.load(std::memory_order_acquire) && pthread_equal(pthread_self(), g_thread)) {
    g_watched.fetch_add(1, std::memory_order_relaxed);
  }
}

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
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* p = memalign(alignment, size);
  if (!p && size) return ENOMEM;
  *out = p;
  return 0;
}

}  // extern "C"

namespace pc::testing {

void MallocCounter::WatchThisThread() {
  g_watching.store(false, std::memory_order_release);
  g_thread = pthread_self();
  g_watching.store(true, std::memory_order_release);
}

uint64_t MallocCounter::watched() { return g_watched.load(std::memory_order_relaxed); }

uint64_t MallocCounter::all() { return g_all.load(std::memory_order_relaxed); }

}  // namespace pc::testing
