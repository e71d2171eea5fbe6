/*
 * Queues links under a mutex and delivers them in batches: Receive appends and raises an atomic
 * flag, and Pump swaps the waiting list into m_batch under the lock, then calls the handler with
 * the lock released, so a handler may itself call Receive without deadlocking.
 */
#include "platform/cloud/LinkService.h"

#include "platform/engine/Log.h"

namespace pc {

void LinkService::Receive(std::string url) {
  std::lock_guard lock(m_mutex);
  m_waiting.push_back(std::move(url));
  if (m_waiting.size() > kMaxWaiting) {
    m_waiting.erase(m_waiting.begin());
    ++m_dropped;
  }
  m_arrived.store(true, std::memory_order_release);
}

void LinkService::SetHandler(Handler handler) { m_handler = std::move(handler); }

std::size_t LinkService::Pump() {
  if (!m_arrived.load(std::memory_order_acquire)) return 0;
  std::size_t dropped = 0;
  {
    std::lock_guard lock(m_mutex);
    dropped = m_dropped;
    m_dropped = 0;
    // With no handler set nothing is swapped, so the store below keeps the flag raised while links
    // wait.
    if (m_handler) m_batch.swap(m_waiting);
    m_arrived.store(!m_waiting.empty(), std::memory_order_release);
  }
  if (dropped > 0) {
    Log::Warning("links: " + std::to_string(dropped) + " incoming links dropped, more than " +
                 std::to_string(kMaxWaiting) + " were waiting");
  }
  if (m_batch.empty()) return 0;
  // A copy: the handler may replace itself.
  const Handler handler = m_handler;
  const std::size_t delivered = m_batch.size();
  for (const std::string& url : m_batch) handler(url);
  m_batch.clear();
  return delivered;
}

std::size_t LinkService::waiting() const {
  std::lock_guard lock(m_mutex);
  return m_waiting.size();
}

}  // namespace pc
