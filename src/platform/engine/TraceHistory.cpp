/*
 * Copies each added event into one contiguous run of bytes: first the array of fields, then the
 * texts of kind, keys and string values back to back. Add measures the event, asks Room for that
 * many bytes, fills them and lists the event. Room and Add call Drop to forget the oldest events,
 * and Drop hands emptied blocks to Release. Block ends and m_dropped share one running count of
 * events, so dropping never renumbers a block.
 */
#include "platform/engine/TraceHistory.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>

namespace pc {
namespace {

// Kept copies are raw bytes in a block: nothing to destroy when a block is reused.
static_assert(std::is_trivially_copyable_v<TraceField> && std::is_trivially_destructible_v<TraceField>);
static_assert(std::is_trivially_copyable_v<TraceEvent>);

// A bounded history keeps at most this many blocks made for one outsized event.
constexpr size_t kMaxOutsized = 4;

size_t TextBytes(const TraceEvent& e) {
  size_t n = e.kind.size();
  for (const TraceField& f : e.fields) {
    n += f.key.size();
    if (const auto* s = std::get_if<std::string_view>(&f.value)) n += s->size();
  }
  return n;
}

// Rounds up to the next multiple of the field alignment, a power of two: with an alignment of 8,
// 13 becomes (13 + 7) & ~7 = 16.
size_t AlignUp(size_t n) { return (n + alignof(TraceField) - 1) & ~(alignof(TraceField) - 1); }

}  // namespace

TraceHistory::TraceHistory(Limits limits) : m_limits(limits) {
  if (m_limits.events == 0) return;
  // At least two blocks, because the one being written is not released: the other can be emptied
  // and reused.
  const size_t blocks = std::max<size_t>(2, m_limits.bytes / kBlockBytes);
  m_events.reserve(m_limits.events);
  m_blocks.reserve(blocks + kMaxOutsized + 1);
  m_spare.reserve(blocks);
  for (size_t i = 0; i < blocks; ++i) {
    m_spare.push_back(Block{std::make_unique_for_overwrite<std::byte[]>(kBlockBytes), kBlockBytes, 0, 0});
  }
}

void TraceHistory::Add(const TraceEvent& e) {
  // Makes room a tenth at a time, since erasing from the front moves all later events: a limit of
  // 1000 drops 100 at once, a limit of 5 drops one.
  if (m_limits.events && m_events.size() >= m_limits.events) Drop(std::max<size_t>(1, m_limits.events / 10));
  const size_t fieldBytes = e.fields.size() * sizeof(TraceField);
  std::byte* at = Room(fieldBytes + TextBytes(e));
  auto* fields = reinterpret_cast<TraceField*>(at);
  char* text = reinterpret_cast<char*>(at + fieldBytes);
  auto copy = [&text](std::string_view s) {
    if (!s.empty()) std::memcpy(text, s.data(), s.size());
    const std::string_view kept(text, s.size());
    text += s.size();
    return kept;
  };
  TraceEvent kept{e.frame, e.time, copy(e.kind), {}};
  for (size_t i = 0; i < e.fields.size(); ++i) {
    const TraceField& f = e.fields[i];
    const std::string_view key = copy(f.key);
    if (const auto* s = std::get_if<std::string_view>(&f.value)) {
      new (fields + i) TraceField(key, copy(*s));
    } else {
      new (fields + i) TraceField(key, f.value);
    }
  }
  kept.fields = std::span<const TraceField>(fields, e.fields.size());
  m_events.push_back(kept);
  // Events are numbered across drops: with 100 dropped and 20 kept, the block now ends at 120.
  m_blocks.back().end = m_dropped + m_events.size();
}

std::byte* TraceHistory::Room(size_t bytes) {
  if (!m_blocks.empty()) {
    Block& b = m_blocks.back();
    // The fields lead each run, so its start must be aligned for them; the texts behind need no
    // alignment.
    const size_t at = AlignUp(b.used);
    if (at + bytes <= b.capacity) {
      b.used = at + bytes;
      return b.data.get() + at;
    }
  }
  Block next;
  if (bytes > kBlockBytes) {
    next = Block{std::make_unique_for_overwrite<std::byte[]>(bytes), bytes, 0, 0};
    ++m_outsized;
  } else {
    // A bounded history reuses its oldest block once its room is all in use.
    while (m_limits.events && m_spare.empty() && m_blocks.size() > 1) Drop(m_blocks.front().end - m_dropped);
    if (!m_spare.empty()) {
      next = std::move(m_spare.back());
      m_spare.pop_back();
    } else {
      next = Block{std::make_unique_for_overwrite<std::byte[]>(kBlockBytes), kBlockBytes, 0, 0};
    }
  }
  next.used = bytes;
  next.end = m_dropped + m_events.size();
  m_blocks.push_back(std::move(next));
  while (m_limits.events && m_outsized > kMaxOutsized && m_blocks.size() > 1) Drop(m_blocks.front().end - m_dropped);
  return m_blocks.back().data.get();
}

void TraceHistory::Drop(size_t count) {
  count = std::min(count, m_events.size());
  m_events.erase(m_events.begin(), m_events.begin() + static_cast<std::ptrdiff_t>(count));
  m_dropped += count;
  // The block being written stays, even with all its events gone.
  while (m_blocks.size() > 1 && m_blocks.front().end <= m_dropped) {
    Release(std::move(m_blocks.front()));
    m_blocks.erase(m_blocks.begin());
  }
}

void TraceHistory::Release(Block&& block) {
  // An outsized block has a capacity above kBlockBytes, so the size alone tells it apart.
  if (block.capacity != kBlockBytes) {
    --m_outsized;
    return;  // freed with the block
  }
  block.used = 0;
  m_spare.push_back(std::move(block));
}

}  // namespace pc
