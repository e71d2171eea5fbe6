// The browser build's HTTP client: the browser's own fetch through
// emscripten_fetch, behind the same non-blocking interface as libcurl's. On
// the page's thread a transfer runs in the browser and its callbacks mark it
// done between frames; a worker thread has no event loop to take callbacks,
// so its transfers run synchronously in Poll or Wait, bounded by their timeout.
#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#include <emscripten/fetch.h>
#include <emscripten/threading.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "platform/net/HttpClient.h"

namespace pc {
namespace {

bool IsHttpUrl(std::string_view url) {
  auto starts = [&](std::string_view prefix) {
    if (url.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
    }
    return true;
  };
  return starts("http://") || starts("https://");
}

double NowMs() { return emscripten_get_now(); }

}  // namespace

struct HttpClient::Transfer {
  std::shared_ptr<HttpRequest> request;
  std::string method;
  std::string postBody;
  std::string contentType;
  std::vector<std::string> headerText;  // name, value, name, value...
  std::size_t maxBody = 0;
  long timeoutMs = 0;
  bool async = false;
  bool started = false;
  bool finished = false;  // the browser answered (async only)
  emscripten_fetch_t* fetch = nullptr;
  double startedAt = 0;
  uint64_t id = 0;
};

namespace {

// The page thread's transfers in flight, by the id their fetch carries: a
// callback for a transfer already cancelled finds nothing and is dropped.
std::unordered_map<uint64_t, bool*>& Live() {
  static std::unordered_map<uint64_t, bool*> live;
  return live;
}
uint64_t g_nextId = 1;

void OnDone(emscripten_fetch_t* fetch) {
  const auto id = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(fetch->userData));
  auto it = Live().find(id);
  if (it == Live().end()) {
    emscripten_fetch_close(fetch);
    return;
  }
  *it->second = true;
}

}  // namespace

HttpClient::HttpClient() = default;

HttpClient::~HttpClient() {
  while (!m_transfers.empty()) Cancel(m_transfers.back()->request);
}

HttpRequestHandle HttpClient::Get(std::string_view url, const HttpOptions& options) {
  return Start(url, nullptr, {}, options);
}

HttpRequestHandle HttpClient::Post(std::string_view url, std::string body, std::string_view contentType,
                                   const HttpOptions& options) {
  return Start(url, &body, contentType, options);
}

HttpRequestHandle HttpClient::Start(std::string_view url, std::string* postBody, std::string_view contentType,
                                    const HttpOptions& options) {
  auto request = std::make_shared<HttpRequest>(std::string(url));
  if (!IsHttpUrl(url)) {
    request->Fail(HttpErrorKind::BadUrl, "not an http(s) address: " + std::string(url));
    return request;
  }
  auto transfer = std::make_unique<Transfer>();
  Transfer& t = *transfer;
  t.request = request;
  t.method = postBody ? "POST" : "GET";
  t.maxBody = options.maxBodyBytes;
  t.timeoutMs = static_cast<long>(options.timeout.count());
  for (const std::string& header : options.headers) {
    const std::size_t colon = header.find(':');
    if (colon == std::string::npos) continue;
    std::size_t value = colon + 1;
    while (value < header.size() && header[value] == ' ') ++value;
    t.headerText.push_back(header.substr(0, colon));
    t.headerText.push_back(header.substr(value));
  }
  if (postBody) {
    t.postBody = std::move(*postBody);
    t.headerText.push_back("Content-Type");
    t.headerText.push_back(contentType.empty() ? "application/octet-stream" : std::string(contentType));
  }
  t.async = emscripten_is_main_browser_thread();
  t.id = g_nextId++;
  m_transfers.push_back(std::move(transfer));
  if (t.async) Run(t);
  return request;
}

void HttpClient::Run(Transfer& t) {
  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strncpy(attr.requestMethod, t.method.c_str(), sizeof attr.requestMethod - 1);
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | (t.async ? 0 : EMSCRIPTEN_FETCH_SYNCHRONOUS);
  attr.timeoutMSecs = static_cast<unsigned long>(std::max(t.timeoutMs, 1L));
  std::vector<const char*> headers;
  for (const std::string& h : t.headerText) headers.push_back(h.c_str());
  headers.push_back(nullptr);
  attr.requestHeaders = headers.data();
  if (t.method == "POST") {
    attr.requestData = t.postBody.data();
    attr.requestDataSize = t.postBody.size();
  }
  attr.userData = reinterpret_cast<void*>(static_cast<uintptr_t>(t.id));
  if (t.async) {
    attr.onsuccess = OnDone;
    attr.onerror = OnDone;
    Live()[t.id] = &t.finished;
  }
  t.started = true;
  t.startedAt = NowMs();
  t.fetch = emscripten_fetch(&attr, t.request->m_url.c_str());
  if (!t.async) t.finished = true;
}

void HttpClient::Poll() {
  // A finished transfer leaves the list: walk a copy of the pointers.
  std::vector<Transfer*> all;
  for (auto& t : m_transfers) all.push_back(t.get());
  for (Transfer* t : all) {
    if (!t->started) Run(*t);
    if (t->finished) Finish(*t, 0);
  }
}

void HttpClient::Finish(Transfer& t, int) {
  HttpRequest& r = *t.request;
  emscripten_fetch_t* f = t.fetch;
  const double elapsed = NowMs() - t.startedAt;
  r.m_status = f ? static_cast<int>(f->status) : 0;
  if (!f) {
    r.m_errorKind = HttpErrorKind::Other;
    r.m_error = "the browser could not start the transfer";
  } else if (f->numBytes > t.maxBody) {
    r.m_errorKind = HttpErrorKind::TooLarge;
    r.m_error = "response larger than " + std::to_string(t.maxBody) + " bytes";
  } else if (r.m_status == 0) {
    // The browser tells no reason for a failed transfer: one that ran to its limit timed out.
    const bool timedOut = elapsed + 50 >= static_cast<double>(t.timeoutMs);
    r.m_errorKind = timedOut ? HttpErrorKind::Timeout : HttpErrorKind::Connect;
    r.m_error = timedOut ? "timed out after " + std::to_string(t.timeoutMs) + " ms"
                         : "no answer from " + r.m_url + " (refused, unreachable or blocked by the browser)";
  } else {
    r.m_body.assign(f->data ? f->data : "", static_cast<std::size_t>(f->numBytes));
    if (r.m_status < 200 || r.m_status > 299) {
      r.m_errorKind = HttpErrorKind::Status;
      r.m_error = "HTTP " + std::to_string(r.m_status);
    }
  }
  r.m_done = true;
  Remove(t);
}

void HttpClient::Remove(Transfer& t) {
  if (t.async) Live().erase(t.id);
  if (t.fetch) emscripten_fetch_close(t.fetch);
  auto it = std::find_if(m_transfers.begin(), m_transfers.end(),
                         [&](const std::unique_ptr<Transfer>& p) { return p.get() == &t; });
  if (it != m_transfers.end()) m_transfers.erase(it);
}

void HttpClient::Cancel(const HttpRequestHandle& request) {
  for (auto& t : m_transfers) {
    if (t->request != request) continue;
    t->request->Fail(HttpErrorKind::Cancelled, "cancelled");
    Remove(*t);
    return;
  }
}

void HttpClient::Wait(const HttpRequestHandle& request, std::chrono::milliseconds maxWait,
                      const std::atomic<bool>* cancel) {
  // On a worker Poll runs the transfer to its end; the page's thread cannot wait
  // for its own callbacks, so there an unfinished transfer is cancelled.
  for (auto& t : m_transfers) {
    if (t->request == request && !t->started) t->timeoutMs = std::min<long>(t->timeoutMs, static_cast<long>(maxWait.count()));
  }
  if (cancel && cancel->load()) {
    Cancel(request);
    return;
  }
  Poll();
  if (request && !request->done()) Cancel(request);
}

std::size_t HttpClient::inFlight() const { return m_transfers.size(); }

}  // namespace pc
#endif
