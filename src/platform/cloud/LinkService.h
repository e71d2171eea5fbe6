#pragma once
// Incoming links (deep and dynamic links). They may arrive on any thread; the
// handler runs on the main loop, in Pump(), in the order they arrived. Links
// that arrive before a handler is set wait for it.

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace pc {

class LinkService {
 public:
  using Handler = std::function<void(const std::string& url)>;
  static constexpr std::size_t kMaxWaiting = 64;

  // Any thread. The text is kept exactly as received. Past kMaxWaiting the
  // oldest waiting link is dropped (and the drop logged by the next Pump).
  void Receive(std::string url);
  // Main loop.
  void SetHandler(Handler handler);
  // Main loop, once per frame: delivers what is waiting; the number delivered.
  // A link received by the handler itself waits for the next Pump.
  std::size_t Pump();
  std::size_t waiting() const;

 private:
  mutable std::mutex m_mutex;
  std::vector<std::string> m_waiting;
  std::vector<std::string> m_batch;  // kept between pumps so a frame allocates nothing
  std::size_t m_dropped = 0;
  std::atomic<bool> m_arrived{false};  // something waits or was dropped: a frame with nothing takes no lock
  Handler m_handler;
};

}  // namespace pc
