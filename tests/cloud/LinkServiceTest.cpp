/*
 * Checks the queue between whoever receives a link and the main loop that acts on it. Receive
 * stores a link from whichever thread calls it; Pump passes the waiting links to the handler, in
 * order, on the thread that calls Pump. Links that arrive before there is a handler are kept, up
 * to a limit.
 */
#include "platform/cloud/LinkService.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/engine/Log.h"

namespace pc {
namespace {

TEST(LinkServiceTest, LinksWaitForTheHandlerAndArriveInOrderOnPump) {
  LinkService links;
  links.Receive("https://example.test/a?code=qorvalund");
  links.Receive("  odd text, kept as it is ");
  // With no handler set, Pump delivers nothing and must not discard what is waiting.
  EXPECT_EQ(links.Pump(), 0u);
  EXPECT_EQ(links.waiting(), 2u);

  std::vector<std::string> got;
  links.SetHandler([&](const std::string& url) { got.push_back(url); });
  EXPECT_TRUE(got.empty()) << "nothing is delivered outside Pump";
  EXPECT_EQ(links.Pump(), 2u);
  EXPECT_EQ(got, (std::vector<std::string>{"https://example.test/a?code=qorvalund", "  odd text, kept as it is "}));
  EXPECT_EQ(links.Pump(), 0u);
}

TEST(LinkServiceTest, LinksFromOtherThreadsReachTheMainLoop) {
  LinkService links;
  const auto mainThread = std::this_thread::get_id();
  std::vector<std::string> got;
  links.SetHandler([&](const std::string& url) {
    EXPECT_EQ(std::this_thread::get_id(), mainThread);
    got.push_back(url);
  });
  std::vector<std::thread> senders;
  for (int t = 0; t < 4; ++t) {
    senders.emplace_back([&links, t] {
      for (int i = 0; i < 10; ++i) links.Receive(std::to_string(t) + ":" + std::to_string(i));
    });
  }
  // All senders are joined before the single Pump, so it finds all 40 links waiting.
  for (auto& s : senders) s.join();
  links.Pump();
  ASSERT_EQ(got.size(), 40u);
  // Each sender's links keep their order.
  for (int t = 0; t < 4; ++t) {
    // How the senders interleave is left open. For each one next counts its own links, so 2:0 must
    // come before 2:1 whatever lies between them.
    int next = 0;
    for (const auto& url : got) {
      if (url.rfind(std::to_string(t) + ":", 0) == 0) {
        EXPECT_EQ(url, std::to_string(t) + ":" + std::to_string(next++));
      }
    }
    EXPECT_EQ(next, 10);
  }
}

TEST(LinkServiceTest, ALinkReceivedByTheHandlerWaitsForTheNextPump) {
  LinkService links;
  std::vector<std::string> got;
  links.SetHandler([&](const std::string& url) {
    got.push_back(url);
    // Receive is called from inside Pump, so Pump must not hold a lock that Receive needs. Leaving
    // the new link for the next call also keeps a handler that answers every link from trapping
    // Pump in an endless loop.
    if (url == "first") links.Receive("echo");
  });
  links.Receive("first");
  EXPECT_EQ(links.Pump(), 1u);
  EXPECT_EQ(got, std::vector<std::string>{"first"});
  EXPECT_EQ(links.Pump(), 1u);
  EXPECT_EQ(got, (std::vector<std::string>{"first", "echo"}));
}

TEST(LinkServiceTest, AFloodDropsTheOldestAndSaysSo) {
  Log::Clear();
  LinkService links;
  // Three more than the queue holds, numbered from 0. Links 0, 1 and 2 are dropped to make room,
  // so the first one delivered is "3".
  for (std::size_t i = 0; i < LinkService::kMaxWaiting + 3; ++i) links.Receive(std::to_string(i));
  std::vector<std::string> got;
  links.SetHandler([&](const std::string& url) { got.push_back(url); });
  links.Pump();
  ASSERT_EQ(got.size(), LinkService::kMaxWaiting);
  EXPECT_EQ(got.front(), "3");
  EXPECT_TRUE(Log::Contains("links: 3 incoming links dropped"));
}

}  // namespace
}  // namespace pc
