/*
 * Answers HTTP GET and HEAD requests for files below one folder, from a single thread that polls
 * non-blocking sockets. Start binds the listener and hands an Impl to the thread, whose Run loop
 * then owns the connection list. Each connection goes through Read, then Answer or Refuse, which
 * lay the reply out as pieces, then Write, which has Refill load one chunk at a time. Stop wakes
 * the loop through a pipe, joins the thread and only then frees the Impl. ContentAddress, apart
 * from the server, keeps one base address for the whole process.
 */
#include "platform/net/ContentServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <list>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace pc {
namespace {

using Clock = std::chrono::steady_clock;

// What the answer is made of, in order: text of the server's own, or a slice of the file.
struct Piece {
  std::string text;
  uint64_t offset = 0;
  uint64_t length = 0;  // of the file slice; 0 with text
};

// Owns both descriptors and closes them when it is destroyed. It is built in place in a std::list
// and never copied, since a copy would close the same descriptors a second time.
struct Connection {
  int fd = -1;
  Clock::time_point opened;
  std::string request;  // the bytes of the request so far, up to its blank line
  // Set once and never cleared, as a connection serves one request. It switches the poll from
  // reading to writing and the deadline from 5 to 60 seconds, both counted from `opened`.
  bool answering = false;
  int file = -1;
  std::vector<Piece> pieces;
  std::size_t piece = 0;
  uint64_t sent = 0;         // of the current file slice, read into the buffer
  std::string buffer;        // the bytes being sent
  std::size_t buffered = 0;  // of `buffer`, sent

  ~Connection() {
    if (file >= 0) close(file);
    if (fd >= 0) close(fd);
  }
};

const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 416: return "Range Not Satisfiable";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
  }
  return "Error";
}

// Changes ASCII letters only, so the program's locale has no say in how header names compare.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return out;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// The request path as the client meant it: %XX decoded, the query left off; nullopt when malformed.
std::optional<std::string> DecodePath(std::string_view target) {
  // The query is cut before decoding, so an escaped question mark stays in the name: "/a%3Fb?x=1"
  // gives "/a?b".
  target = target.substr(0, target.find('?'));
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < target.size(); ++i) {
    if (target[i] != '%') {
      out += target[i];
      continue;
    }
    // Both digits must lie inside the target: in "/a%2" the % is at 2 and the size is 4, so 2 + 2
    // >= 4 makes it malformed.
    if (i + 2 >= target.size() || hex(target[i + 1]) < 0 || hex(target[i + 2]) < 0) return std::nullopt;
    // Resolve sees the decoded text, so "%2e%2e" is judged as ".." and "%2F" as a separator.
    out += static_cast<char>(hex(target[i + 1]) * 16 + hex(target[i + 2]));
    i += 2;
  }
  return out;
}

bool ParseNumber(std::string_view text, uint64_t& out) {
  // Nineteen digits reach at most 9,999,999,999,999,999,999, which fits in 64 bits, so the sum
  // below cannot overflow.
  if (text.empty() || text.size() > 19) return false;
  out = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    out = out * 10 + static_cast<uint64_t>(c - '0');
  }
  return true;
}

struct Range {
  uint64_t first;
  uint64_t last;  // inclusive
};

// "bytes=a-b, c-, -n" against a file of `size` bytes. Nullopt: not satisfiable
// (or more ranges than the server takes); an empty list: no Range to honour.
std::optional<std::vector<Range>> ParseRanges(std::string_view header, uint64_t size) {
  header = Trim(header);
  if (header.substr(0, 6) != "bytes=") return std::vector<Range>{};  // another unit: ignored, as a server may
  header.remove_prefix(6);
  std::vector<Range> ranges;
  while (!header.empty()) {
    const std::size_t comma = header.find(',');
    const std::string_view rangeText = Trim(header.substr(0, comma));
    header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
    if (rangeText.empty()) continue;
    // Empty items were skipped above and do not count: "bytes=0-1,,5-6" holds two ranges.
    if (ranges.size() == ContentServer::kMaxRanges) return std::nullopt;
    const std::size_t dash = rangeText.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    uint64_t a = 0;
    uint64_t b = 0;
    if (dash == 0) {
      if (!ParseNumber(rangeText.substr(1), b) || b == 0 || size == 0) return std::nullopt;
      // The last b bytes: "-500" gives 500-999 of a 1,000-byte file, and 0-199 of a 200-byte one,
      // where min keeps the subtraction from wrapping.
      ranges.push_back({size - std::min(b, size), size - 1});
      continue;
    }
    // With an empty file each start is >= size and ends here, so `size - 1` below never wraps.
    if (!ParseNumber(rangeText.substr(0, dash), a) || a >= size) return std::nullopt;
    if (dash + 1 == rangeText.size()) {
      b = size - 1;
    } else if (!ParseNumber(rangeText.substr(dash + 1), b) || b < a) {
      return std::nullopt;
    }
    // An end past the file is cut to its last byte: "900-2000" of 1,000 bytes becomes 900-999.
    ranges.push_back({a, std::min(b, size - 1)});
  }
  if (ranges.empty()) return std::nullopt;
  return ranges;
}

}  // namespace

struct ContentServer::Impl {
  std::filesystem::path root;
  int listener = -1;
  // A pipe: Run polls the read end [0], and Stop writes a byte to [1].
  int wake[2] = {-1, -1};
  std::thread thread;
  std::atomic<std::size_t> requests{0};
  std::atomic<bool> running{false};
  // Belongs to the server's thread while it runs, so it needs no lock.
  std::list<Connection> connections;

  // The thread must have been joined by now, because Run polls these descriptors. After a Start
  // that failed halfway, this closes whatever had been opened.
  ~Impl() {
    if (listener >= 0) close(listener);
    for (int fd : wake) {
      if (fd >= 0) close(fd);
    }
  }

  void Run();
  void Accept();
  // Reads what the client sent; false when the connection is done with.
  bool Read(Connection& c);
  // Sends what the socket takes; false when the answer is all sent or the client went.
  bool Write(Connection& c);
  // Fills the buffer with the next bytes of the answer; false when there are none.
  bool Refill(Connection& c);
  void Answer(Connection& c);
  void Refuse(Connection& c, int status, const std::string& headers = {});
};

void ContentServer::Impl::Run() {
  std::vector<pollfd> polled;
  while (true) {
    polled.clear();
    // Slot 0 is the wake pipe, slot 1 the listener, and the connections follow from slot 2 in list
    // order. poll skips a descriptor of -1, which is how the listener is left out at the limit.
    polled.push_back({wake[0], POLLIN, 0});
    // At the limit no more are taken: the next clients wait in the listen queue.
    polled.push_back({connections.size() < kMaxConnections ? listener : -1, POLLIN, 0});
    const auto now = Clock::now();
    // Start from the longest wait, 5 seconds, and shorten it to the nearest deadline, so that a
    // silent client is still dropped on time.
    auto next = now + kRequestDeadline;
    for (const Connection& c : connections) {
      polled.push_back({c.fd, static_cast<short>(c.answering ? POLLOUT : POLLIN), 0});
      next = std::min(next, c.opened + (c.answering ? kConnectionDeadline : kRequestDeadline));
    }
    // Rounded up: with 0.4 ms left, a wait of 0 would make the loop spin until the deadline.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - now).count();
    if (poll(polled.data(), polled.size(), static_cast<int>(std::max<int64_t>(wait, 0))) < 0 && errno != EINTR) break;
    if (polled[0].revents) break;  // Stop
    const auto after = Clock::now();
    std::size_t i = 2;
    for (auto it = connections.begin(); it != connections.end(); ++i) {
      Connection& c = *it;
      const short events = polled[i].revents;
      bool keep = true;
      if (events & (POLLERR | POLLNVAL)) {
        keep = false;
      } else if (!c.answering && (events & (POLLIN | POLLHUP))) {
        keep = Read(c);
      } else if (c.answering && (events & (POLLOUT | POLLHUP))) {
        keep = Write(c);
      }
      // Whatever the client does, a request and its answer end by their deadlines.
      if (after - c.opened >= (c.answering ? kConnectionDeadline : kRequestDeadline)) keep = false;
      // The slot index advances even when a connection is erased, so the ones after it still match
      // their poll results.
      it = keep ? std::next(it) : connections.erase(it);
    }
    // Comes after the loop above: a connection added before it would have no slot in `polled`.
    if (polled[1].revents & POLLIN) Accept();
  }
  connections.clear();
}

// Takes one client a pass; if more are queued, the next poll reports the listener again at once.
// The new socket must be non-blocking, or one slow client would hold up the thread that serves
// them all.
void ContentServer::Impl::Accept() {
  const int fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return;
  Connection& c = connections.emplace_back();
  c.fd = fd;
  c.opened = Clock::now();
}

bool ContentServer::Impl::Read(Connection& c) {
  char buf[4096];
  const ssize_t n = recv(c.fd, buf, sizeof buf, 0);
  // The client closed its side before its request was complete, so it is dropped without an
  // answer.
  if (n == 0) return false;
  if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
  c.request.append(buf, static_cast<std::size_t>(n));
  const std::size_t end = c.request.find("\r\n\r\n");
  // The limit covers the blank line too: a head ending at byte 8,192 passes, one ending at 8,193
  // does not. As each call adds at most 4,096 bytes, the request never holds more than 12,288.
  if (end == std::string::npos ? c.request.size() > kMaxRequestBytes : end + 4 > kMaxRequestBytes) {
    Refuse(c, 431);
  } else if (end != std::string::npos) {
    Answer(c);
  }
  // Also true after a refusal: the answer is still to be sent, by Write on a later pass.
  return true;
}

// `headers` goes in before Content-Type as it stands, so each line in it must bring its own
// "\r\n".
void ContentServer::Impl::Refuse(Connection& c, int status, const std::string& headers) {
  const std::string body = std::string(Reason(status)) + "\n";
  c.pieces = {Piece{"HTTP/1.1 " + std::to_string(status) + " " + Reason(status) + "\r\n" + headers +
                    "Content-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
                    "\r\nConnection: close\r\n\r\n" + body}};
  c.answering = true;
  requests.fetch_add(1, std::memory_order_relaxed);
}

// Call this only once the request holds its blank line, since the head's length is the position of
// that line. Each path ends with the connection answering, either here or through Refuse.
void ContentServer::Impl::Answer(Connection& c) {
  const std::string_view head(c.request.data(), c.request.find("\r\n\r\n"));
  // A request with no header fields has no line break left in the head; min then takes the whole
  // head as the request line.
  const std::size_t lineEnd = std::min(head.find("\r\n"), head.size());
  const std::string_view line = head.substr(0, lineEnd);
  const std::size_t s1 = line.find(' ');
  // In "GET /a.json HTTP/1.1" the spaces are at 3 and 11, so the target is the 7 characters from
  // 4.
  const std::size_t s2 = s1 == std::string_view::npos ? s1 : line.find(' ', s1 + 1);
  if (s2 == std::string_view::npos || line.substr(s2 + 1).substr(0, 5) != "HTTP/") return Refuse(c, 400);
  const std::string_view method = line.substr(0, s1);
  if (method != "GET" && method != "HEAD") return Refuse(c, 405);
  const std::optional<std::string> path = DecodePath(line.substr(s1 + 1, s2 - s1 - 1));
  if (!path) return Refuse(c, 400);
  std::optional<std::string_view> rangeHeader;
  // `at` stands on the "\r\n" that ends the line before, hence the step of 2 to the next field. If
  // Range comes more than once, the last one counts.
  for (std::size_t at = lineEnd; at < head.size();) {
    const std::size_t start = at + 2;
    const std::size_t end = std::min(head.find("\r\n", start), head.size());
    const std::string_view field = head.substr(start, end - start);
    const std::size_t colon = field.find(':');
    if (colon != std::string_view::npos && Lower(field.substr(0, colon)) == "range") {
      rangeHeader = field.substr(colon + 1);
    }
    at = end;
  }

  const std::filesystem::path file = ContentServer::Resolve(root, *path);
  struct stat st {};
  // Resolve has already followed the links, so a link found at the last name was put there since,
  // and O_NOFOLLOW makes open fail on it.
  const int fd = file.empty() ? -1 : open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  // Checked on the open descriptor, so that type and size belong to the file that will be sent. A
  // file over the size limit looks the same to the client as a missing one.
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > kMaxFileBytes) {
    if (fd >= 0) close(fd);
    return Refuse(c, 404);
  }
  const auto size = static_cast<uint64_t>(st.st_size);
  std::vector<Range> ranges;
  if (rangeHeader) {
    std::optional<std::vector<Range>> parsed = ParseRanges(*rangeHeader, size);
    if (!parsed) {
      // The connection owns the descriptor only from the assignment to c.file further down; a
      // return before that has to close it.
      close(fd);
      return Refuse(c, 416, "Content-Range: bytes */" + std::to_string(size) + "\r\n");
    }
    ranges = std::move(*parsed);
  }
  const std::string type = ContentServer::ContentType(file);
  std::string header;
  std::vector<Piece> body;
  uint64_t length = 0;
  if (ranges.empty()) {
    header = "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\n";
    // For an empty file this piece has neither text nor length, and Refill passes over it.
    body.push_back({{}, 0, size});
    length = size;
  } else if (ranges.size() == 1) {
    header = "HTTP/1.1 206 Partial Content\r\nContent-Type: " + type + "\r\nContent-Range: bytes " +
             std::to_string(ranges[0].first) + "-" + std::to_string(ranges[0].last) + "/" + std::to_string(size) +
             "\r\n";
    // `last` is inclusive, so 900-999 is 100 bytes.
    body.push_back({{}, ranges[0].first, ranges[0].last - ranges[0].first + 1});
    length = body[0].length;
  } else {
    // The parts are sent as they are read: the answer is never built whole in memory.
    const std::string boundary = "policecar-content-boundary";
    header = "HTTP/1.1 206 Partial Content\r\nContent-Type: multipart/byteranges; boundary=" + boundary + "\r\n";
    for (const Range& r : ranges) {
      Piece part{"\r\n--" + boundary + "\r\nContent-Type: " + type + "\r\nContent-Range: bytes " +
                 std::to_string(r.first) + "-" + std::to_string(r.last) + "/" + std::to_string(size) + "\r\n\r\n"};
      // Content-Length goes out before the parts do, so each delimiter, with its leading line
      // break, and each slice must be counted here exactly as it will be sent.
      length += part.text.size();
      body.push_back(std::move(part));
      body.push_back({{}, r.first, r.last - r.first + 1});
      length += r.last - r.first + 1;
    }
    body.push_back({"\r\n--" + boundary + "--\r\n"});
    length += body.back().text.size();
  }
  header += "Content-Length: " + std::to_string(length) + "\r\nAccept-Ranges: bytes\r\nConnection: close\r\n\r\n";
  c.pieces.clear();
  c.pieces.push_back({std::move(header)});
  // HEAD gets the same headers, Content-Length included, but no body pieces, so the file is never
  // read for it.
  if (method == "GET") {
    for (Piece& p : body) c.pieces.push_back(std::move(p));
  }
  c.file = fd;
  c.answering = true;
  requests.fetch_add(1, std::memory_order_relaxed);
}

// Call only when the buffer is all sent, because it is overwritten. Text pieces go whole and are
// moved out; file slices go in chunks, with `sent` marking the place between calls.
bool ContentServer::Impl::Refill(Connection& c) {
  constexpr std::size_t kChunk = 64 * 1024;
  c.buffered = 0;
  while (c.piece < c.pieces.size()) {
    Piece& p = c.pieces[c.piece];
    if (p.length == 0) {
      c.buffer = std::move(p.text);
      ++c.piece;
      if (!c.buffer.empty()) return true;
      continue;
    }
    if (c.sent == p.length) {
      ++c.piece;
      c.sent = 0;
      continue;
    }
    // A slice of 150,000 bytes goes as 65,536, 65,536 and 18,928 when the reads come back full.
    c.buffer.resize(static_cast<std::size_t>(std::min<uint64_t>(kChunk, p.length - c.sent)));
    // pread takes its own offset, so ranges may overlap or come in any order without a seek.
    const ssize_t n = pread(c.file, c.buffer.data(), c.buffer.size(), static_cast<off_t>(p.offset + c.sent));
    // A file that shrank or failed under the answer: the client sees it cut short.
    if (n <= 0) return false;
    // After a short read the buffer must shrink, or stale bytes would be sent; the next call goes
    // on from `sent`.
    c.buffer.resize(static_cast<std::size_t>(n));
    c.sent += static_cast<uint64_t>(n);
    return true;
  }
  return false;
}

bool ContentServer::Impl::Write(Connection& c) {
  while (true) {
    // A new answer starts here too: buffer and count are both empty, so the first pass loads the
    // headers.
    if (c.buffered == c.buffer.size() && !Refill(c)) return false;
    // Without MSG_NOSIGNAL, sending to a client that has gone would raise SIGPIPE, which by
    // default ends the process.
    const ssize_t n = send(c.fd, c.buffer.data() + c.buffered, c.buffer.size() - c.buffered, MSG_NOSIGNAL);
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    c.buffered += static_cast<std::size_t>(n);
    if (c.buffered < c.buffer.size()) return true;  // the socket is full: the rest when it drains
  }
}

ContentServer::ContentServer() = default;

ContentServer::~ContentServer() { Stop(); }

std::filesystem::path ContentServer::Resolve(const std::filesystem::path& root, std::string_view requestPath) {
  namespace fs = std::filesystem;
  if (requestPath.empty() || requestPath.front() != '/') return {};
  requestPath.remove_prefix(1);
  fs::path relative;
  while (true) {
    // Each part is checked by itself, so "/", "/a/" and "/a//b" all fail on an empty part.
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
  // canonical fails on a path that does not exist, so a missing file leaves here with the empty
  // result.
  fs::path file = fs::canonical(base / relative, ec);
  if (ec) return {};
  // A link inside the tree may not lead out of it.
  auto [rootEnd, fileIt] = std::mismatch(base.begin(), base.end(), file.begin(), file.end());
  // Compared part by part, not as text: for a root ending in "content", a sibling folder
  // "content2" shares the letters but not the part, and is refused.
  if (rootEnd != base.end()) return {};
  if (!fs::is_regular_file(file, ec)) return {};
  return file;
}

// The comparison is case-sensitive: ".JSON" gets the general type at the end.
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
  // Starting again replaces the running server; if the new start fails, the old one is already
  // gone.
  Stop();
  std::error_code ec;
  if (!std::filesystem::is_directory(root, ec)) {
    m_error = "content folder " + root.string() + " is not a folder";
    return false;
  }
  m_root = root;
  // Held locally until the thread runs, so each early return closes the descriptors opened so far.
  auto impl = std::make_unique<Impl>();
  impl->root = root;
  if (pipe2(impl->wake, O_CLOEXEC) != 0) {
    m_error = std::string("the content server cannot start: ") + std::strerror(errno);
    return false;
  }
  impl->listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free one; getsockname below writes the choice back into
  // `address`.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (impl->listener < 0 || bind(impl->listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(impl->listener, SOMAXCONN) != 0 ||
      getsockname(impl->listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    m_error = "no free port on 127.0.0.1 for the content server";
    return false;
  }
  m_port = ntohs(address.sin_port);
  // Moving the unique_ptr into m_impl does not move the Impl itself, so the thread's pointer stays
  // good until Stop.
  Impl* running = impl.get();
  try {
    impl->thread = std::thread([running] { running->Run(); });
  } catch (const std::system_error& e) {
    m_error = std::string("the content server cannot start: ") + e.what();
    m_port = 0;
    return false;
  }
  impl->running = true;
  m_impl = std::move(impl);
  m_error.clear();
  return true;
}

void ContentServer::Stop() {
  if (!m_impl) return;
  // The loop ends at once, whatever its clients are doing, and closes every socket.
  const char stop = 1;
  (void)!write(m_impl->wake[1], &stop, 1);
  // Join before the reset, as the thread uses the Impl to its last line.
  if (m_impl->thread.joinable()) m_impl->thread.join();
  m_impl.reset();
  m_port = 0;
}

bool ContentServer::running() const { return m_impl && m_impl->running; }

std::string ContentServer::BaseUrl() const {
  if (!running()) return {};
  return "http://127.0.0.1:" + std::to_string(m_port) + "/";
}

std::size_t ContentServer::requestCount() const {
  // The count lives in the Impl, so it goes back to 0 with Stop.
  return m_impl ? m_impl->requests.load(std::memory_order_relaxed) : 0;
}

namespace {
std::string& BaseSlot() {
  static std::string base;
  return base;
}
}  // namespace

void ContentAddress::SetBase(std::string base) {
  // An empty base stays empty, because Url takes that to mean there is none.
  if (!base.empty() && base.back() != '/') base += '/';
  BaseSlot() = std::move(base);
}

// A reference to the one stored string: a later SetBase changes what its holder sees.
const std::string& ContentAddress::Base() { return BaseSlot(); }

std::string ContentAddress::Url(std::string_view relativePath) {
  if (BaseSlot().empty()) return {};
  while (!relativePath.empty() && relativePath.front() == '/') relativePath.remove_prefix(1);
  // The base brings the slash, so "/video/a.mp4" and "video/a.mp4" give the same address. The path
  // is added as it stands, without escaping.
  return BaseSlot() + std::string(relativePath);
}

}  // namespace pc
