#pragma once
// HTTP GET of text files (and POST of JSON batches) over libcurl's multi
// interface. Nothing blocks the caller: Get() starts a transfer and Poll(),
// called once per frame, moves every transfer on. Failures come back in the
// request handle, never as exceptions.
//
// One client belongs to one thread: the main loop, or a worker that drives
// its own client with Wait().

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pc {

struct HttpOptions {
  // The whole transfer, connection included.
  std::chrono::milliseconds timeout{10000};
  std::chrono::milliseconds connectTimeout{5000};
  // A body longer than this is refused and the transfer aborted.
  std::size_t maxBodyBytes = std::size_t{1} << 20;
  // Extra request headers, "Name: value".
  std::vector<std::string> headers;
};

enum class HttpErrorKind {
  None,
  BadUrl,      // not an http:// or https:// address
  Timeout,
  TooLarge,
  Connect,     // refused, unreachable, name not resolved, TLS failure
  Status,      // the server answered with a status other than 2xx
  Cancelled,
  Other,
};

const char* ToString(HttpErrorKind kind);

class HttpRequest {
 public:
  explicit HttpRequest(std::string url) : m_url(std::move(url)) {}

  bool done() const { return m_done; }
  // True once done with a 2xx answer read whole.
  bool ok() const { return m_done && m_errorKind == HttpErrorKind::None; }
  // The HTTP status of the answer, 0 when none arrived.
  int status() const { return m_status; }
  const std::string& body() const { return m_body; }
  // Empty unless the request failed.
  const std::string& error() const { return m_error; }
  HttpErrorKind errorKind() const { return m_errorKind; }
  const std::string& url() const { return m_url; }

 private:
  friend class HttpClient;
  // Ends the request with an error and no body.
  void Fail(HttpErrorKind kind, std::string error) {
    m_errorKind = kind;
    m_error = std::move(error);
    m_body.clear();
    m_done = true;
  }
  std::string m_url;
  bool m_done = false;
  int m_status = 0;
  std::string m_body;
  std::string m_error;
  HttpErrorKind m_errorKind = HttpErrorKind::None;
};

using HttpRequestHandle = std::shared_ptr<const HttpRequest>;

class HttpClient {
 public:
  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  HttpRequestHandle Get(std::string_view url, const HttpOptions& options = {});
  HttpRequestHandle Post(std::string_view url, std::string body, std::string_view contentType,
                         const HttpOptions& options = {});

  // Moves every transfer on without blocking; finished requests become done.
  void Poll();
  // Polls, sleeping on the sockets in between, until the request is done,
  // `cancel` turns true, or `maxWait` passes (then the request is cancelled).
  void Wait(const HttpRequestHandle& request, std::chrono::milliseconds maxWait,
            const std::atomic<bool>* cancel = nullptr);
  // Ends a transfer in flight; the request becomes done with Cancelled.
  void Cancel(const HttpRequestHandle& request);

  std::size_t inFlight() const;

 private:
  struct Transfer;
  HttpRequestHandle Start(std::string_view url, std::string* postBody,
                          std::string_view contentType, const HttpOptions& options);
  void Finish(Transfer& transfer, int curlCode);
  void Remove(Transfer& transfer);
#ifdef __EMSCRIPTEN__
  void Run(Transfer& transfer);  // hands the transfer to the browser
#endif

#ifndef __EMSCRIPTEN__
  void* m_multi = nullptr;
#endif
  std::vector<std::unique_ptr<Transfer>> m_transfers;
};

}  // namespace pc
