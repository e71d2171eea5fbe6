// The local content server of a launch: the game's content/ folder served on
// 127.0.0.1, unless --content-server names another address. One server per
// process, so the address holds over a relaunch.

#include <chrono>
#include <memory>
#include <string>

#include "app/Cli.h"
#include "app/GameHost.h"
#include "platform/engine/Log.h"
#include "platform/net/ContentServer.h"
#include "platform/net/WebRequests.h"

namespace pc {
namespace {

// A local answer comes in well under this; a frame waits no longer for one.
constexpr std::chrono::milliseconds kSettle{2000};

ContentServer& ProcessServer() {
  static ContentServer server;
  return server;
}

void Install(GameHost& host) {
  // The window waits for no remote answer, remote values and downloads alike.
  const bool settle = host.Setting("remote-settle").value_or("on") != "off";
  WebRequests::SetSettle(settle ? kSettle : std::chrono::milliseconds{0});
  if (auto address = host.Setting("content-server")) {
    ContentAddress::SetBase(*address);
    return;
  }
  const auto& root = host.options().contentDir;
  ContentServer& server = ProcessServer();
  if (root.empty()) {
    ContentAddress::SetBase({});
    return;
  }
  if (!server.running() || server.root() != root) {
    if (!server.Start(root)) {
      Debug::LogError("content server: " + server.error() + "; downloads of content will fail");
      ContentAddress::SetBase({});
      return;
    }
  }
  ContentAddress::SetBase(server.BaseUrl());
}

}  // namespace

void RegisterContentPlugin() {
  CommandRegistry::AddOption("content-server", "URL",
                             "where the game downloads its content from (default: a server on 127.0.0.1 for content/)");
  GameHost::AddInstaller("content", Install);
}

}  // namespace pc
