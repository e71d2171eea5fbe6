/*
 * Takes change sets from the game thread and commits them on one worker thread. Hand appends to
 * m_queue; Run moves that behind m_work, commits without the lock, then updates the counters and
 * signals m_done. Frames count as committed only after a successful try, so Drain can compare
 * committed with handed frames. Kick, Drain and Close cut a back-off short by setting a flag under
 * the mutex and waking the worker.
 */
#include "platform/engine/PrefsWriter.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace pc {

using Clock = std::chrono::steady_clock;

PrefsWriter::PrefsWriter(PrefsBackend& backend, std::chrono::microseconds firstRetry)
    : m_backend(backend), m_firstRetry(firstRetry), m_thread([this] { Run(); }) {}

void PrefsWriter::Close() {
  // The destructor calls this again after an explicit Close; a second join would throw.
  if (std::exchange(m_closed, true)) return;
  {
    std::lock_guard lock(m_mutex);
    m_stop = true;
  }
  m_wake.notify_all();
  m_thread.join();
}

void PrefsWriter::Hand(PrefChanges& changes) {
  if (changes.empty()) return;
  {
    std::lock_guard lock(m_mutex);
    m_queue.Append(changes);
    ++m_queuedFrames;
    ++m_handedFrames;
    m_status.uncommitted = m_work.size() + m_queue.size();
  }
  m_wake.notify_one();
}

void PrefsWriter::Kick() {
  {
    std::lock_guard lock(m_mutex);
    m_kick = true;
  }
  m_wake.notify_one();
}

bool PrefsWriter::Drain() {
  std::unique_lock lock(m_mutex);
  // A try already running began before this call: the answer is the one after it.
  const uint64_t answer = m_attempts + (m_committing ? 2 : 1);
  m_kick = true;
  m_wake.notify_one();
  m_done.wait(lock, [&] { return m_status.committed == m_handedFrames || m_attempts >= answer; });
  return m_status.committed == m_handedFrames;
}

PrefsWriter::Status PrefsWriter::status() const {
  std::lock_guard lock(m_mutex);
  return m_status;
}

std::string PrefsWriter::lastError() const {
  std::lock_guard lock(m_mutex);
  return m_lastError;
}

void PrefsWriter::Run() {
  std::unique_lock lock(m_mutex);
  Clock::time_point retryAt{};
  for (;;) {
    // While commits fail, newly handed frames do not end the wait: only a kick, a stop or the
    // retry time does.
    auto ready = [&] { return m_stop || ((m_queuedFrames > 0 || m_workFrames > 0) && (m_kick || m_status.failures == 0)); };
    if (m_status.failures > 0) {
      m_wake.wait_until(lock, retryAt, ready);
    } else {
      m_wake.wait(lock, ready);
    }
    if (m_queuedFrames == 0 && m_workFrames == 0) {
      if (m_stop) return;
      continue;
    }
    if (!m_stop && !m_kick && m_status.failures > 0 && Clock::now() < retryAt) continue;
    // What waits goes behind what a failed try kept, in the order handed over.
    m_work.Append(m_queue);
    m_status.uncommitted = m_work.size();
    // Frames add up over failed tries: 3 kept and 2 queued make the next success count 5.
    m_workFrames += std::exchange(m_queuedFrames, 0);
    m_kick = false;
    m_committing = true;
    lock.unlock();
    const bool ok = m_backend.Commit(m_work.list());
    std::string error = ok ? std::string() : m_backend.LastError();
    const bool full = !ok && m_backend.LastErrorFull();
    lock.lock();
    m_committing = false;
    ++m_attempts;
    if (ok) {
      m_status.committed += std::exchange(m_workFrames, 0);
      m_work.Clear();
      m_status.uncommitted = m_queue.size();
      if (m_status.failures > 0) {
        m_status.recoveredAfter = m_status.failures;
        ++m_status.recoveries;
      }
      m_status.failures = 0;
    } else {
      if (m_status.failures++ == 0) ++m_status.failureRuns;
      m_lastError = std::move(error);
      m_status.full = full;
      // The first failure waits 1 unit, the third 4, the ninth and later 256; the cap also keeps
      // the shift within int.
      const int frames = 1 << std::min(m_status.failures - 1, 8);
      retryAt = Clock::now() + m_firstRetry * frames;
    }
    // Stays true after a recovery, so the game thread still reads the status and can see it.
    m_failing.store(m_status.failures > 0 || m_status.recoveries > 0, std::memory_order_release);
    m_done.notify_all();
    // When stopping, a success loops again for frames queued meanwhile; a failure ends the thread
    // with its changes still counted as uncommitted.
    if (m_stop && (!ok || m_queuedFrames == 0)) return;
  }
}

}  // namespace pc
