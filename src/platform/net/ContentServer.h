#pragma once
// The local content server: serves one folder tree (the game's content/) over
// HTTP on 127.0.0.1 at a free port, so that what the game downloads (replay
// recordings, the house video) comes through the same requests a phone makes.
// Only regular files inside the folder are served; anything else is a 404.
//
// One thread answers every connection as its socket is ready, so a client
// that sends or reads a byte at a time holds nothing but its own connection:
// the game's downloads beside it go on, each request and its answer end by a
// deadline of their own, and Stop returns at once, closing every socket. An
// answer is read from the file as it is sent, never built in memory; a
// request for more than a few ranges is refused.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace pc {

class ContentServer {
 public:
  // Files larger than this are refused (the game's downloads are small).
  static constexpr std::size_t kMaxFileBytes = std::size_t{64} << 20;
  // Connections served at once; more wait in the listen queue.
  static constexpr std::size_t kMaxConnections = 32;
  // A request line and headers: longer is a 431.
  static constexpr std::size_t kMaxRequestBytes = 8 * 1024;
  // Ranges one request may ask for; more is a 416.
  static constexpr std::size_t kMaxRanges = 4;
  // From the connection to the end of its request, and to the end of its answer.
  static constexpr std::chrono::seconds kRequestDeadline{5};
  static constexpr std::chrono::seconds kConnectionDeadline{60};

  ContentServer();
  ~ContentServer();
  ContentServer(const ContentServer&) = delete;
  ContentServer& operator=(const ContentServer&) = delete;

  // Serves `root` on 127.0.0.1 at a free port; false (with the reason in
  // error()) when the folder is missing or no port could be bound.
  bool Start(const std::filesystem::path& root);
  void Stop();
  bool running() const;
  int port() const { return m_port; }
  // "http://127.0.0.1:PORT/", empty when not running.
  std::string BaseUrl() const;
  const std::filesystem::path& root() const { return m_root; }
  const std::string& error() const { return m_error; }
  // Requests answered so far (any status).
  std::size_t requestCount() const;

  // The file a request path names below `root`, or empty when it names none:
  // no "..", no hidden or empty parts, no link out of the tree, regular files only.
  static std::filesystem::path Resolve(const std::filesystem::path& root, std::string_view requestPath);
  static const char* ContentType(const std::filesystem::path& file);

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
  std::filesystem::path m_root;
  std::string m_error;
  int m_port = 0;
};

// Where the game fetches its content: the running content server, or the
// address an option named instead. Game code asks here for a file's URL.
struct ContentAddress {
  // "http://HOST:PORT/" (a trailing "/" is added); empty when there is none.
  static void SetBase(std::string base);
  static const std::string& Base();
  // Base() + the path under content/ ("video/house_video.mp4"); empty without a base.
  static std::string Url(std::string_view relativePath);
};

}  // namespace pc
