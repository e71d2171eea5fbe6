#pragma once
// A local HTTP server on 127.0.0.1 that answers the traffic recordings the
// way a scenario asks: the files of a folder, or every request missing,
// broken or with positions and rotations that do not pair up.

#include <filesystem>
#include <memory>
#include <string>

namespace pc {

class ReplayServer {
 public:
  enum class Mode { Serve, Missing, Broken, Mismatch };

  ReplayServer();
  ~ReplayServer();
  ReplayServer(const ReplayServer&) = delete;
  ReplayServer& operator=(const ReplayServer&) = delete;

  // Serves `folder` (the recordings) on a free port; false when none binds.
  bool Start(const std::filesystem::path& folder);
  void SetMode(Mode mode);
  // "http://127.0.0.1:PORT/".
  std::string BaseUrl() const;

  static bool ParseMode(const std::string& word, Mode& out);

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace pc
