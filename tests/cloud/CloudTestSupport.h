#pragma once
// Shared by the cloud tests: a scratch data folder and a local HTTP server on
// 127.0.0.1 at an ephemeral port.

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <unistd.h>

#include "support/WaitFor.h"

namespace pc::test {

class TempFolder {
 public:
  TempFolder() {
    static std::atomic<int> counter{0};
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "cloud";
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    m_path = std::filesystem::temp_directory_path() /
             ("pc-cloud-" + name + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

// Register the routes on `http`, then Start(). Handlers that must outlast the
// client's time-out call Hang(), which returns when the server stops.
class LocalServer {
 public:
  httplib::Server http;

  // One request per connection: an idle keep-alive connection would hold Stop() for seconds.
  LocalServer() { http.set_keep_alive_max_count(1); }
  ~LocalServer() { Stop(); }
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;

  void Start() {
    m_port = http.bind_to_any_port("127.0.0.1");
    ASSERT_GT(m_port, 0);
    m_thread = std::thread([this] { http.listen_after_bind(); });
    // stop() is a no-op until the accept loop runs, so a quick test could hang in Stop().
    while (!http.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  void Stop() {
    {
      std::lock_guard lock(m_mutex);
      m_released = true;
    }
    m_release.notify_all();
    if (m_thread.joinable()) {
      http.stop();
      m_thread.join();
    }
  }

  void Hang() {
    std::unique_lock lock(m_mutex);
    m_release.wait_for(lock, std::chrono::seconds(20), [this] { return m_released; });
  }

  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
  int port() const { return m_port; }

 private:
  int m_port = 0;
  std::thread m_thread;
  std::mutex m_mutex;
  std::condition_variable m_release;
  bool m_released = false;
};

// Polls `done` until it holds or `limit` passes; the result of the last poll.
inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = pc::testing::kHangGuard) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace pc::test
