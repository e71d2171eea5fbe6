#pragma once
// The local content server: serves one folder tree (the game's content/) over
// HTTP on 127.0.0.1 at a free port, so that what the game downloads (replay
// recordings, the house video) comes through the same requests a phone makes.
// Only regular files inside the folder are served; anything else is a 404.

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
  // Threads answering requests; more requests at once wait their turn.
  static constexpr std::size_t kWorkers = 4;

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
