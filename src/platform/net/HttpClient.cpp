/*
 * Runs HTTP transfers over libcurl's multi interface, on the thread that calls in. Get and Post
 * both go through Start, which checks the address, sets up a handle and queues it; after that the
 * transfer advances when Poll is called, directly or by Wait. Poll finds the Transfer behind a
 * finished handle through its private pointer, Finish turns curl's result into the request's
 * state, and Remove frees the handle. The request is shared with the caller and can outlive its
 * transfer. One that cannot start is still returned, marked as failed.
 */
#include "platform/net/HttpClient.h"

// libcurl's client; the browser build has its own over the browser's fetch (HttpClientFetch.cpp).
#ifndef __EMSCRIPTEN__
#include <curl/curl.h>
#endif

#include <algorithm>
#include <cctype>
#include <mutex>

namespace pc {
#ifndef __EMSCRIPTEN__
namespace {

void GlobalInit() {
  // curl's global setup must come before its other calls; call_once makes clients built at the
  // same time wait for it.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

CURLM* Multi(void* multi) { return static_cast<CURLM*>(multi); }

}  // namespace
#endif

const char* ToString(HttpErrorKind kind) {
  switch (kind) {
    case HttpErrorKind::None: return "none";
    case HttpErrorKind::BadUrl: return "bad-url";
    case HttpErrorKind::Timeout: return "timeout";
    case HttpErrorKind::TooLarge: return "too-large";
    case HttpErrorKind::Connect: return "connect";
    case HttpErrorKind::Status: return "status";
    case HttpErrorKind::Cancelled: return "cancelled";
    case HttpErrorKind::Other: return "other";
  }
  return "other";
}

#ifndef __EMSCRIPTEN__
// curl keeps pointers to this object, its error buffer and its body, so its address must not
// change while the handle lives. That is why the list holds it by unique_ptr.
struct HttpClient::Transfer {
  CURL* easy = nullptr;
  std::shared_ptr<HttpRequest> request;
  curl_slist* headers = nullptr;
  std::string postBody;
  std::size_t maxBody = 0;
  long timeoutMs = 0;
  bool tooLarge = false;
  char errorBuffer[CURL_ERROR_SIZE] = {};

  static size_t OnData(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    const size_t n = size * count;
    // Tested before the bytes are added: with 90 held and a limit of 100, a block of 20 is refused
    // whole. Counting on arrival also stops a reply that announced no length.
    if (t->request->m_body.size() + n > t->maxBody) {
      t->tooLarge = true;
      return 0;  // aborts the transfer with a write error
    }
    t->request->m_body.append(data, n);
    return n;
  }
};

HttpClient::HttpClient() {
  GlobalInit();
  m_multi = curl_multi_init();
}

HttpClient::~HttpClient() {
  while (!m_transfers.empty()) Cancel(m_transfers.back()->request);
  // The loop above has taken the easy handles out first, as curl requires before the multi handle
  // is cleaned up.
  if (m_multi) curl_multi_cleanup(Multi(m_multi));
}

HttpRequestHandle HttpClient::Get(std::string_view url, const HttpOptions& options) {
  return Start(url, nullptr, {}, options);
}

HttpRequestHandle HttpClient::Post(std::string_view url, std::string body,
                                   std::string_view contentType, const HttpOptions& options) {
  return Start(url, &body, contentType, options);
}

HttpRequestHandle HttpClient::Start(std::string_view url, std::string* postBody,
                                    std::string_view contentType, const HttpOptions& options) {
  auto request = std::make_shared<HttpRequest>(std::string(url));
  auto fail = [&](HttpErrorKind kind, std::string text) {
    request->Fail(kind, std::move(text));
    return request;
  };
  if (!StartsWithNoCase(url, "http://") && !StartsWithNoCase(url, "https://")) {
    return fail(HttpErrorKind::BadUrl, "not an http(s) address: " + std::string(url));
  }
  CURL* easy = curl_easy_init();
  if (!m_multi || !easy) {
    if (easy) curl_easy_cleanup(easy);
    return fail(HttpErrorKind::Other, "HTTP client could not start a transfer");
  }

  auto transfer = std::make_unique<Transfer>();
  Transfer& t = *transfer;
  t.easy = easy;
  t.request = request;
  t.maxBody = options.maxBodyBytes;
  t.timeoutMs = static_cast<long>(options.timeout.count());

  curl_easy_setopt(easy, CURLOPT_URL, request->m_url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
  // Keeps curl from using signals for its timeouts, which would not suit a program with several
  // threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, t.timeoutMs);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeout.count()));
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBodyBytes));
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(easy, CURLOPT_USERAGENT, "policecar/1");
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::OnData);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t.errorBuffer);
  curl_easy_setopt(easy, CURLOPT_PRIVATE, &t);

  // curl copies each string into the list, but not the list itself, which therefore stays in the
  // Transfer until Remove frees it.
  for (const std::string& header : options.headers) t.headers = curl_slist_append(t.headers, header.c_str());
  if (postBody) {
    t.postBody = std::move(*postBody);
    std::string type = "Content-Type: " + std::string(contentType.empty() ? "application/octet-stream" : contentType);
    t.headers = curl_slist_append(t.headers, type.c_str());
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    // A redirect is not a delivery: followed, it turns the POST into a GET whose
    // 200 would say the body arrived. The 3xx comes back as the answer instead.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    // curl does not copy these bytes, so they were moved into the Transfer first. The explicit
    // size lets a body contain zero bytes.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t.postBody.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.postBody.size()));
  }
  if (t.headers) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t.headers);

  if (curl_multi_add_handle(Multi(m_multi), easy) != CURLM_OK) {
    // Transfer has no destructor that frees these, and one that was never queued does not reach
    // Remove.
    curl_slist_free_all(t.headers);
    curl_easy_cleanup(easy);
    return fail(HttpErrorKind::Other, "HTTP client could not queue the transfer");
  }
  m_transfers.push_back(std::move(transfer));
  return request;
}

void HttpClient::Poll() {
  if (m_transfers.empty()) return;
  int running = 0;
  curl_multi_perform(Multi(m_multi), &running);
  int queued = 0;
  while (CURLMsg* msg = curl_multi_info_read(Multi(m_multi), &queued)) {
    if (msg->msg != CURLMSG_DONE) continue;
    Transfer* t = nullptr;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
    // Finish removes the handle, after which curl's message is no longer valid; the result is read
    // out before the call and `msg` is not used again.
    if (t) Finish(*t, msg->data.result);
  }
}

void HttpClient::Finish(Transfer& t, int curlCode) {
  HttpRequest& r = *t.request;
  long status = 0;
  curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
  r.m_status = static_cast<int>(status);
  const auto code = static_cast<CURLcode>(curlCode);
  // curl may leave the buffer empty; its general text for the code then stands in.
  auto detail = [&] { return std::string(t.errorBuffer[0] ? t.errorBuffer : curl_easy_strerror(code)); };

  if (code == CURLE_OK) {
    // A POST's redirect ends here as a Status error, as it is not followed. A GET follows up to
    // five; one more gives a curl error and falls to Other.
    if (status < 200 || status > 299) {
      r.m_errorKind = HttpErrorKind::Status;
      r.m_error = "HTTP " + std::to_string(status);
    }
  } else if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
    // OnData's abort reaches curl as a plain write error, so the flag is needed to tell it from
    // other failures.
    r.m_errorKind = HttpErrorKind::TooLarge;
    r.m_error = "response larger than " + std::to_string(t.maxBody) + " bytes";
  } else if (code == CURLE_OPERATION_TIMEDOUT) {
    r.m_errorKind = HttpErrorKind::Timeout;
    r.m_error = "timed out after " + std::to_string(t.timeoutMs) + " ms";
  } else if (code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST ||
             code == CURLE_COULDNT_RESOLVE_PROXY || code == CURLE_SSL_CONNECT_ERROR ||
             code == CURLE_PEER_FAILED_VERIFICATION) {
    r.m_errorKind = HttpErrorKind::Connect;
    r.m_error = detail();
  } else if (code == CURLE_UNSUPPORTED_PROTOCOL || code == CURLE_URL_MALFORMAT) {
    r.m_errorKind = HttpErrorKind::BadUrl;
    r.m_error = detail();
  } else {
    r.m_errorKind = HttpErrorKind::Other;
    r.m_error = detail();
  }
  // A partial body is never handed on as if it were the document.
  if (r.m_errorKind != HttpErrorKind::None && r.m_errorKind != HttpErrorKind::Status) r.m_body.clear();
  // Set after status, error and body are settled, so that a finished request is complete.
  r.m_done = true;
  // Destroys `t`, so nothing may use it afterwards.
  Remove(t);
}

// The order matters: the handle leaves the multi handle, then is freed, and only then go the
// headers and the buffers it points to.
void HttpClient::Remove(Transfer& t) {
  curl_multi_remove_handle(Multi(m_multi), t.easy);
  curl_easy_cleanup(t.easy);
  curl_slist_free_all(t.headers);
  auto it = std::find_if(m_transfers.begin(), m_transfers.end(),
                         [&](const std::unique_ptr<Transfer>& p) { return p.get() == &t; });
  if (it != m_transfers.end()) m_transfers.erase(it);
}

// A request that has finished or never started is not in the list, so cancelling it changes
// nothing.
void HttpClient::Cancel(const HttpRequestHandle& request) {
  for (auto& t : m_transfers) {
    if (t->request != request) continue;
    t->request->Fail(HttpErrorKind::Cancelled, "cancelled");
    Remove(*t);
    // Leave at once: Remove has changed the list being looped over, and the destructor passes a
    // handle that lived inside the erased transfer.
    return;
  }
}

void HttpClient::Wait(const HttpRequestHandle& request, std::chrono::milliseconds maxWait,
                      const std::atomic<bool>* cancel) {
  const auto deadline = std::chrono::steady_clock::now() + maxWait;
  for (;;) {
    Poll();
    // Tested after a Poll, so even a maxWait of 0 gives the transfer one turn. With a null request
    // that single Poll is all that happens.
    if (!request || request->done()) return;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline || (cancel && cancel->load())) {
      // Running out of maxWait ends the request as Cancelled; Timeout is kept for the transfer's
      // own limit.
      Cancel(request);
      return;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    // With 900 ms left it waits at most 50, so the cancel flag is looked at often; a remainder
    // under 1 ms counts as 0 and is raised to 1, so the loop does not spin.
    const int waitMs = static_cast<int>(std::clamp<long long>(left.count(), 1, 50));
    curl_multi_poll(Multi(m_multi), nullptr, 0, waitMs, nullptr);
  }
}

std::size_t HttpClient::inFlight() const { return m_transfers.size(); }
#endif

}  // namespace pc
