#include "platform/net/ContentServer.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

namespace pc {

struct ContentServer::Impl {
  httplib::Server http;
  std::thread thread;
  std::atomic<std::size_t> requests{0};
  std::atomic<bool> loopEnded{false};
};

ContentServer::ContentServer() = default;

ContentServer::~ContentServer() { Stop(); }

std::filesystem::path ContentServer::Resolve(const std::filesystem::path& root, std::string_view requestPath) {
  namespace fs = std::filesystem;
  if (requestPath.empty() || requestPath.front() != '/') return {};
  requestPath.remove_prefix(1);
  fs::path relative;
  while (true) {
    size_t slash = requestPath.find('/');
    std::string_view part = requestPath.substr(0, slash);
    // Hidden names also rule out "." and "..".
    if (part.empty() || part.front() == '.' || part.find('\\') != part.npos || part.find('\0') != part.npos) return {};
    relative /= std::string(part);
    if (slash == requestPath.npos) break;
    requestPath.remove_prefix(slash + 1);
  }
  std::error_code ec;
  fs::path base = fs::canonical(root, ec);
  if (ec) return {};
  fs::path file = fs::canonical(base / relative, ec);
  if (ec) return {};
  // A link inside the tree may not lead out of it.
  auto [rootEnd, fileIt] = std::mismatch(base.begin(), base.end(), file.begin(), file.end());
  if (rootEnd != base.end()) return {};
  if (!fs::is_regular_file(file, ec)) return {};
  return file;
}

const char* ContentServer::ContentType(const std::filesystem::path& file) {
  const std::string ext = file.extension().string();
  if (ext == ".json") return "application/json";
  if (ext == ".xml") return "application/xml";
  if (ext == ".mp4") return "video/mp4";
  if (ext == ".webm") return "video/webm";
  if (ext == ".txt") return "text/plain";
  if (ext == ".png") return "image/png";
  return "application/octet-stream";
}

bool ContentServer::Start(const std::filesystem::path& root) {
  Stop();
  std::error_code ec;
  if (!std::filesystem::is_directory(root, ec)) {
    m_error = "content folder " + root.string() + " is not a folder";
    return false;
  }
  m_root = root;
  m_impl = std::make_unique<Impl>();
  Impl* impl = m_impl.get();
  // One request per connection, so that stopping never waits on an idle client.
  impl->http.set_keep_alive_max_count(1);
  // The game asks for a level's recordings and the house video, a few files at a time: a pool
  // sized by the machine's cores would start a dozen threads at every launch for nothing.
  impl->http.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
  impl->http.set_read_timeout(5, 0);
  impl->http.set_write_timeout(5, 0);
  impl->http.Get(R"(/.*)", [impl, root = m_root](const httplib::Request& req, httplib::Response& res) {
    impl->requests.fetch_add(1, std::memory_order_relaxed);
    std::filesystem::path file = Resolve(root, req.path);
    std::error_code sizeError;
    const auto size = file.empty() ? 0 : std::filesystem::file_size(file, sizeError);
    if (file.empty() || sizeError || size > kMaxFileBytes) {
      res.status = 404;
      res.set_content("not found", "text/plain");
      return;
    }
    std::ifstream in(file, std::ios::binary);
    std::string body{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.good() && !in.eof()) {
      res.status = 500;
      res.set_content("read error", "text/plain");
      return;
    }
    res.set_content(std::move(body), ContentType(file));
  });
  m_port = impl->http.bind_to_any_port("127.0.0.1");
  if (m_port <= 0) {
    m_error = "no free port on 127.0.0.1 for the content server";
    m_impl.reset();
    m_port = 0;
    return false;
  }
  impl->thread = std::thread([impl] {
    impl->http.listen_after_bind();
    impl->loopEnded = true;
  });
  // stop() does nothing until the accept loop runs, so wait for it; a loop that ends before it
  // runs (the socket refused to listen) is a failed start, not a hang.
  while (!impl->http.is_running() && !impl->loopEnded)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (!impl->http.is_running()) {
    if (impl->thread.joinable()) impl->thread.join();
    m_error = "the content server on 127.0.0.1:" + std::to_string(m_port) + " did not start listening";
    m_impl.reset();
    m_port = 0;
    return false;
  }
  m_error.clear();
  return true;
}

void ContentServer::Stop() {
  if (!m_impl) return;
  m_impl->http.stop();
  if (m_impl->thread.joinable()) m_impl->thread.join();
  m_impl.reset();
  m_port = 0;
}

bool ContentServer::running() const { return m_impl && m_impl->http.is_running(); }

std::string ContentServer::BaseUrl() const {
  if (!running()) return {};
  return "http://127.0.0.1:" + std::to_string(m_port) + "/";
}

std::size_t ContentServer::requestCount() const {
  return m_impl ? m_impl->requests.load(std::memory_order_relaxed) : 0;
}

namespace {
std::string& BaseSlot() {
  static std::string base;
  return base;
}
}  // namespace

void ContentAddress::SetBase(std::string base) {
  if (!base.empty() && base.back() != '/') base += '/';
  BaseSlot() = std::move(base);
}

const std::string& ContentAddress::Base() { return BaseSlot(); }

std::string ContentAddress::Url(std::string_view relativePath) {
  if (BaseSlot().empty()) return {};
  while (!relativePath.empty() && relativePath.front() == '/') relativePath.remove_prefix(1);
  return BaseSlot() + std::string(relativePath);
}

}  // namespace pc
