/*
 * Answers requests for recordings from a local folder, or with deliberate failures, according to a
 * mode that can change while it runs. Start binds a free port and then hands the listening to a
 * thread of its own; the request handler reads the mode afresh for each request, and the
 * destructor stops and joins that thread. The base address is meaningful once Start has returned
 * true.
 */
#include "app/ReplayServer.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace pc {

namespace fs = std::filesystem;

struct ReplayServer::Impl {
  httplib::Server http;
  std::thread thread;
  fs::path folder;
  // Atomic because SetMode may write it while a request is being answered; the folder and port are
  // set before the listening thread starts.
  std::atomic<Mode> mode{Mode::Serve};
  int port = 0;
};

ReplayServer::ReplayServer() : m_impl(std::make_unique<Impl>()) {}

ReplayServer::~ReplayServer() {
  if (m_impl->thread.joinable()) {
    m_impl->http.stop();
    m_impl->thread.join();
  }
}

bool ReplayServer::ParseMode(const std::string& word, Mode& out) {
  if (word == "serve") out = Mode::Serve;
  else if (word == "missing") out = Mode::Missing;
  else if (word == "broken") out = Mode::Broken;
  else if (word == "mismatch") out = Mode::Mismatch;
  else return false;
  return true;
}

void ReplayServer::SetMode(Mode mode) { m_impl->mode = mode; }

std::string ReplayServer::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(m_impl->port) + "/"; }

bool ReplayServer::Start(const fs::path& folder) {
  Impl& s = *m_impl;
  s.folder = folder;
  s.http.set_keep_alive_max_count(1);
  // Plain names only, so a request can never leave the folder.
  s.http.Get(R"(/([A-Za-z0-9_]+)\.xml)", [&s](const httplib::Request& req, httplib::Response& res) {
    switch (s.mode.load()) {
      case Mode::Missing:
        res.status = 404;
        return;
      case Mode::Broken:
        res.set_content("<allparent><AllPOS><p>1,2,3</p>", "application/xml");
        return;
      case Mode::Mismatch:
        // Well-formed, but with two positions against one rotation.
        res.set_content("<allparent><AllPOS><p>0,1,0</p><p>0,1,1</p></AllPOS><AllROT><r>0,0,0</r></AllROT></allparent>",
                        "application/xml");
        return;
      case Mode::Serve:
        break;
    }
    const fs::path file = s.folder / (std::string(req.matches[1]) + ".xml");
    std::error_code ec;
    // symlink_status does not follow links, so a link in the folder gets 404 like a missing file.
    if (!fs::is_regular_file(fs::symlink_status(file, ec))) {
      res.status = 404;
      return;
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream body;
    body << in.rdbuf();
    res.set_content(body.str(), "application/xml");
  });
  s.port = s.http.bind_to_any_port("127.0.0.1");
  // Returning before the thread exists leaves it unjoinable, and the destructor then has nothing
  // to stop.
  if (s.port <= 0) return false;
  s.thread = std::thread([&s] { s.http.listen_after_bind(); });
  while (!s.http.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

}  // namespace pc
