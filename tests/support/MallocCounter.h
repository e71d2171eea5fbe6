#pragma once
// Counts the calls of the malloc family (malloc, calloc, realloc,
// reallocarray and the aligned forms), which every allocation of the process
// goes through: operator new, the C library, SQLite and Bullet alike. Linked
// into a program, it replaces those functions with counting forwarders to the
// C library's own allocator, and hooks Bullet's allocator so that what the
// physics library asks for can be told apart from the rest.

#include <cstdint>

namespace pc::testing {

class MallocCounter {
 public:
  // From now on, the calls of the calling thread are counted apart (one thread at a time).
  static void WatchThisThread();
  // Calls made by the watched thread.
  static uint64_t watched();
  // Calls made by every thread.
  static uint64_t all();
  // The watched thread's calls that came through Bullet's allocator (part of watched()).
  static uint64_t watchedBullet();
};

}  // namespace pc::testing
