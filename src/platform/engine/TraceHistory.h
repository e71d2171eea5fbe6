#pragma once
// The trace's events kept for reading back, each with its own copy of its
// kind, keys and texts. The copies go into large blocks that are reused once
// their events drop out, so keeping an event allocates nothing in steady
// state: a bounded history gets all its room when it is made and, when full,
// drops its oldest events; an unbounded one grows a block at a time.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/engine/TraceEvent.h"

namespace pc {

class TraceHistory {
 public:
  struct Limits {
    size_t events = 0;  // 0: keep every event
    size_t bytes = 0;   // room for the copies of a bounded history, made at once
  };
  explicit TraceHistory(Limits limits);
  TraceHistory(const TraceHistory&) = delete;
  TraceHistory& operator=(const TraceHistory&) = delete;

  void Add(const TraceEvent& e);
  // Oldest first; each event stays valid until it drops out of the history.
  const std::vector<TraceEvent>& events() const { return m_events; }
  // Events dropped so far to keep within the limits.
  uint64_t dropped() const { return m_dropped; }

  static constexpr size_t kBlockBytes = size_t{64} << 10;

 private:
  struct Block {
    std::unique_ptr<std::byte[]> data;
    size_t capacity = 0;
    size_t used = 0;
    uint64_t end = 0;  // number (counted from the first ever kept) one past the block's last event
  };
  std::byte* Room(size_t bytes);
  void Drop(size_t count);
  void Release(Block&& block);

  Limits m_limits;
  std::vector<TraceEvent> m_events;
  std::vector<Block> m_blocks;  // in use, oldest first; the last one is written
  std::vector<Block> m_spare;   // standard blocks ready for reuse
  uint64_t m_dropped = 0;
  size_t m_outsized = 0;        // blocks in use made for one event larger than a block
};

}  // namespace pc
