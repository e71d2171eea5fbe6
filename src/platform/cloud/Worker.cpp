/*
 * Runs posted jobs one at a time, in posting order, on a single thread made by the first Post or
 * by Start. The mutex guards the queue, and each job runs with it released, so a job may post
 * others.
 */
#include "platform/cloud/Worker.h"

namespace pc {

Worker::~Worker() {
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_wake.notify_all();
  if (m_thread.joinable()) m_thread.join();
}

void Worker::Post(std::function<void()> job) {
  {
    std::lock_guard lock(m_mutex);
    m_jobs.push_back(std::move(job));
    if (!m_thread.joinable()) m_thread = std::thread([this] { Run(); });
  }
  m_wake.notify_all();
}

void Worker::Start() {
  std::lock_guard lock(m_mutex);
  if (!m_thread.joinable()) m_thread = std::thread([this] { Run(); });
}

void Worker::SleepFor(std::chrono::milliseconds delay) {
  std::unique_lock lock(m_mutex);
  m_wake.wait_for(lock, delay, [this] { return m_stopping.load(); });
}

void Worker::Run() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(m_mutex);
      m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
      // The queue is empty here only on a stop, so queued jobs drain first.
      if (m_jobs.empty()) return;
      job = std::move(m_jobs.front());
      m_jobs.pop_front();
    }
    job();
  }
}

}  // namespace pc
