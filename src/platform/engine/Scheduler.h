#pragma once
// Delayed calls by name: a min-heap on due time, so that a frame costs what
// is due, not what is pending. Cancelled entries are dropped when they reach
// the top of the heap.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Object.h"

namespace pc {

class Scheduler {
 public:
  Scheduler();
  // A repeating call fires at most once a frame: when it falls behind (a rate
  // shorter than a frame, or a long frame), its next due time moves to now.
  uint64_t Schedule(Behaviour* owner, std::string_view name, double due, double rate,
                    std::function<void()> fn);
  // The same for a method of `owner`, called on it when due.
  uint64_t Schedule(Behaviour* owner, std::string_view name, double due, double rate, Behaviour::Method method);
  void Cancel(Behaviour* owner, std::string_view name);
  void CancelAll(Behaviour* owner);
  // CancelAll for a behaviour going away; its list of calls is kept for the next behaviour's first one.
  void Forget(Behaviour* owner);
  bool IsInvoking(const Behaviour* owner, std::string_view name) const;
  // Runs what is due at `now`; calls scheduled while it runs wait for the next frame.
  void RunDue(double now);
  size_t pending() const { return m_live; }

 private:
  struct Entry {
    std::function<void()> fn;
    Behaviour::Method method = nullptr;  // called on ownerRaw in place of fn when set
    std::string name;  // its room kept when the slot is reused
    std::shared_ptr<Object::Cell> owner;  // null for engine-owned calls
    Behaviour* ownerRaw = nullptr;
    double rate = -1;  // < 0: once
    uint64_t id = 0;  // tells a reused slot from the call its owner scheduled
    bool cancelled = false;
    bool used = false;
  };
  bool Holds(const Behaviour::InvokeRef& ref) const;
  struct HeapItem {
    double due;
    uint64_t seq;
    uint32_t slot;
  };
  static bool Later(const HeapItem& a, const HeapItem& b) {
    return a.due != b.due ? a.due > b.due : a.seq > b.seq;
  }
  Entry& Take(Behaviour* owner, std::string_view name, double due, double rate);
  void Release(uint32_t slot);
  void Uncount(Entry& e);

  std::deque<Entry> m_slots;
  std::vector<uint32_t> m_free;
  std::vector<HeapItem> m_heap;
  std::vector<HeapItem> m_batch;
  // Lists of calls left by destroyed behaviours, so a behaviour's first call
  // takes one instead of allocating in the middle of a level.
  std::vector<std::vector<Behaviour::InvokeRef>> m_spareRefs;
  static constexpr size_t kSpareRefs = 64;
  // Slots, names and heap room made up front, so the calls a level keeps pending find them.
  static constexpr size_t kSpareSlots = 64;
  static constexpr size_t kNameRoom = 32;
  uint64_t m_seq = 0;
  size_t m_live = 0;
};

}  // namespace pc
