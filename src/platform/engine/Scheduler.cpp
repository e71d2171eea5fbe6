#include "platform/engine/Scheduler.h"

#include <algorithm>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Engine.h"

namespace pc {
namespace {
constexpr double kDueSlack = 1e-9;  // absorbs the rounding of summed frame times
}

Scheduler::Scheduler() {
  // Some lists made up front: the first calls of a level's behaviours find one
  // whatever the scenes before it happened to leave.
  m_spareRefs.resize(kSpareRefs / 2);
  for (auto& refs : m_spareRefs) refs.reserve(8);
  m_spareRefs.reserve(kSpareRefs);
  m_slots.resize(kSpareSlots);
  m_free.reserve(kSpareSlots * 2);
  for (size_t i = kSpareSlots; i-- > 0;) {
    m_slots[i].name.reserve(kNameRoom);
    m_free.push_back(static_cast<uint32_t>(i));
  }
  m_heap.reserve(kSpareSlots * 2);
  m_batch.reserve(kSpareSlots * 2);
}

uint64_t Scheduler::Schedule(Behaviour* owner, std::string_view name, double due, double rate,
                             std::function<void()> fn) {
  Entry& e = Take(owner, name, due, rate);
  e.fn = std::move(fn);
  e.method = nullptr;
  return m_seq;
}

uint64_t Scheduler::Schedule(Behaviour* owner, std::string_view name, double due, double rate,
                             Behaviour::Method method) {
  Entry& e = Take(owner, name, due, rate);
  e.method = method;
  return m_seq;
}

Scheduler::Entry& Scheduler::Take(Behaviour* owner, std::string_view name, double due, double rate) {
  uint32_t slot;
  if (!m_free.empty()) {
    slot = m_free.back();
    m_free.pop_back();
  } else {
    slot = static_cast<uint32_t>(m_slots.size());
    m_slots.emplace_back();
  }
  Entry& e = m_slots[slot];
  e.name.assign(name);
  e.owner = owner ? owner->cell() : nullptr;
  e.ownerRaw = owner;
  e.rate = rate;
  e.cancelled = false;
  e.used = true;
  e.id = m_seq;
  if (owner) {
    ++owner->m_invokePending;
    // Pruned once half of it has run or been cancelled: the list stays within twice what is pending.
    auto& refs = owner->m_invokeRefs;
    if (refs.size() >= 8 && refs.size() > 2 * static_cast<size_t>(owner->m_invokePending)) {
      std::erase_if(refs, [this](const Behaviour::InvokeRef& r) { return !Holds(r); });
    }
    // Room, once, for the most the pruning lets it hold with a few calls pending, so a
    // behaviour that keeps scheduling one call (a path restarted after each leg) stops growing it.
    if (refs.capacity() < 8) {
      if (!m_spareRefs.empty() && refs.empty()) {
        refs = std::move(m_spareRefs.back());
        m_spareRefs.pop_back();
      } else {
        refs.reserve(8);
      }
    }
    refs.push_back({slot, e.id});
  }
  m_heap.push_back({due, m_seq++, slot});
  std::push_heap(m_heap.begin(), m_heap.end(), Later);
  ++m_live;
  return e;
}

void Scheduler::Uncount(Entry& e) {
  if (e.cancelled) return;
  e.cancelled = true;
  --m_live;
  if (e.owner && e.owner->object && e.ownerRaw) --e.ownerRaw->m_invokePending;
}

bool Scheduler::Holds(const Behaviour::InvokeRef& ref) const {
  const Entry& e = m_slots[ref.slot];
  return e.used && !e.cancelled && e.id == ref.id;
}

void Scheduler::Cancel(Behaviour* owner, std::string_view name) {
  if (!owner->IsInvoking()) return;
  for (const Behaviour::InvokeRef& r : owner->m_invokeRefs) {
    if (Holds(r) && m_slots[r.slot].name == name) Uncount(m_slots[r.slot]);
  }
}

void Scheduler::CancelAll(Behaviour* owner) {
  if (owner->IsInvoking()) {
    for (const Behaviour::InvokeRef& r : owner->m_invokeRefs) {
      if (Holds(r)) Uncount(m_slots[r.slot]);
    }
  }
  owner->m_invokeRefs.clear();
}

void Scheduler::Forget(Behaviour* owner) {
  CancelAll(owner);
  auto& refs = owner->m_invokeRefs;
  if (refs.capacity() >= 8 && m_spareRefs.size() < kSpareRefs) m_spareRefs.push_back(std::move(refs));
}

bool Scheduler::IsInvoking(const Behaviour* owner, std::string_view name) const {
  for (const Behaviour::InvokeRef& r : owner->m_invokeRefs) {
    if (Holds(r) && m_slots[r.slot].name == name) return true;
  }
  return false;
}

void Scheduler::Release(uint32_t slot) {
  Entry& e = m_slots[slot];
  e.fn = nullptr;
  e.method = nullptr;
  e.owner.reset();
  e.ownerRaw = nullptr;
  e.used = false;
  m_free.push_back(slot);
}

void Scheduler::RunDue(double now) {
  m_batch.clear();
  while (!m_heap.empty() && m_heap.front().due <= now + kDueSlack) {
    std::pop_heap(m_heap.begin(), m_heap.end(), Later);
    m_batch.push_back(m_heap.back());
    m_heap.pop_back();
  }
  if (m_batch.empty()) return;
  Engine& engine = Engine::current();
  for (const HeapItem& item : m_batch) {
    Entry& e = m_slots[item.slot];
    bool ownerGone = e.owner && !e.owner->object;
    if (e.cancelled || ownerGone) {
      if (!e.cancelled) --m_live;
      Release(item.slot);
      continue;
    }
    bool repeat = e.rate >= 0;
    if (!repeat) {
      if (Behaviour::Method method = e.method) {
        Behaviour* owner = e.ownerRaw;
        Uncount(e);
        Release(item.slot);
        engine.Guard("delayed call", [owner, method] { (owner->*method)(); });
        continue;
      }
      std::function<void()> fn = std::move(e.fn);
      Uncount(e);
      Release(item.slot);
      engine.Guard("delayed call", fn);
      continue;
    }
    // Slots never move (a deque), and a slot in use is never handed out again,
    // so the repeating call runs in place: nothing is copied each time it fires.
    if (e.method) {
      engine.Guard("delayed call", [&e] { (e.ownerRaw->*e.method)(); });
    } else {
      engine.Guard("delayed call", e.fn);
    }
    if (e.cancelled || (e.owner && !e.owner->object)) {
      if (!e.cancelled) --m_live;
      Release(item.slot);
      continue;
    }
    double next = std::max(item.due + e.rate, now + kDueSlack * 2);
    if (e.rate <= 0 || next <= now) next = now + kDueSlack * 2;
    m_heap.push_back({next, m_seq++, item.slot});
    std::push_heap(m_heap.begin(), m_heap.end(), Later);
  }
}

}  // namespace pc
