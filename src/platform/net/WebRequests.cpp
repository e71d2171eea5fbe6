/*
 * Forwards static download calls to the running engine's own client, which Update polls and
 * FrameEnd polls again, holding the frame there for up to the settle time shared by the whole
 * process.
 */
#include "platform/net/WebRequests.h"

#include <thread>

namespace pc {
namespace {
std::chrono::milliseconds g_settle{0};
}  // namespace

HttpRequestHandle WebRequests::Get(std::string_view url, const HttpOptions& options) {
  return Engine::current().System<WebRequests>().m_client.Get(url, options);
}

void WebRequests::SetSettle(std::chrono::milliseconds settle) { g_settle = settle; }

void WebRequests::Update() { m_client.Poll(); }

void WebRequests::FrameEnd() {
  if (m_client.inFlight() == 0) return;
  m_client.Poll();
  if (g_settle.count() <= 0) return;
  const auto deadline = std::chrono::steady_clock::now() + g_settle;
  // Transfers still open at the deadline stay in flight for later polls.
  while (m_client.inFlight() > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::microseconds(100));
    m_client.Poll();
  }
}

}  // namespace pc
