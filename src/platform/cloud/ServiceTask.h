#pragma once
// The outcome of an asynchronous service call. The service completes it on
// its own worker thread; the main loop may poll IsCompleted() every frame.

#include <atomic>
#include <utility>

namespace pc {

template <class T>
class ServiceTask {
 public:
  bool IsCompleted() const { return m_done.load(std::memory_order_acquire); }
  // Only meaningful once IsCompleted() is true.
  const T& Result() const { return m_result; }

  void Complete(T result) {
    m_result = std::move(result);
    m_done.store(true, std::memory_order_release);
  }

 private:
  std::atomic<bool> m_done{false};
  T m_result{};
};

}  // namespace pc
