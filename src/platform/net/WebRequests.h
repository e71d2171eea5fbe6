#pragma once
// The engine's downloads: a GET started from game code, moved on once a frame
// by the engine, and awaited by a routine (`co_await WaitForRequest(r)`), so
// no frame waits on the network.
//
// Headless runs are meant to repeat frame for frame, yet a local answer takes
// a few hundred microseconds while a headless frame takes a few. With a settle
// time set, a frame that has a download in flight waits for it at its end (up
// to that long), so the same run sees each answer on the same frame.

#include <chrono>
#include <string_view>

#include "platform/engine/Engine.h"
#include "platform/engine/Routine.h"
#include "platform/net/HttpClient.h"

namespace pc {

class WebRequests final : public EngineSystem {
 public:
  // Starts a GET on the running engine's client.
  static HttpRequestHandle Get(std::string_view url, const HttpOptions& options = {});
  // How long a frame may wait at its end for downloads in flight (0: never).
  static void SetSettle(std::chrono::milliseconds settle);

  void Update() override;
  void FrameEnd() override;
  std::size_t inFlight() const { return m_client.inFlight(); }

 private:
  HttpClient m_client;
};

// Resumes the routine once the request is done (answered, failed or timed out).
inline WaitUntil WaitForRequest(HttpRequestHandle request) {
  return WaitUntil([request = std::move(request)] { return !request || request->done(); });
}

}  // namespace pc
