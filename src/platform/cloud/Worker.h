#pragma once
// One background thread running posted jobs in order, the thread on which the
// cloud services deliver their completions.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace pc {

class Worker {
 public:
  Worker() = default;
  // Raises the stop flag, lets the queued jobs run (they see stopping()) and joins.
  ~Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  void Post(std::function<void()> job);
  // Starts the thread now rather than with the first job, so that job's answer does not wait for it.
  void Start();
  // Sleeps on the worker for `delay`, waking early when the worker stops.
  void SleepFor(std::chrono::milliseconds delay);
  const std::atomic<bool>& stopping() const { return m_stopping; }
  std::thread::id id() const { return m_thread.get_id(); }

 private:
  void Run();

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<std::function<void()>> m_jobs;
  std::atomic<bool> m_stopping{false};
  std::thread m_thread;
};

}  // namespace pc
