// Downloads and the frame: a headless launch waits at a frame's end for a
// download in flight (up to 2 s), so the same run sees each answer on the same
// frame; the window's launch ("remote-settle" off, as `policecar play` sets
// it) never holds a frame for one.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/AppTestSupport.h"
#include "app/GameHost.h"
#include "cloud/CloudTestSupport.h"
#include "platform/net/WebRequests.h"

namespace pc {
namespace {

using namespace std::chrono_literals;

class DownloadSettleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Well inside the headless wait, far beyond a frame of this small game.
    server.http.Get("/slow.xml", [](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(1s);
      res.set_content("<late/>", "text/xml");
    });
    server.Start();
  }

  std::unique_ptr<GameHost> Launch(const char* settle) {
    HostOptions o;
    o.buildList = testing::TestBuildList();
    o.settings["content-server"] = server.Url("");
    if (settle) o.settings["remote-settle"] = settle;
    auto host = std::make_unique<GameHost>(std::move(o));
    host->engine().Step();
    return host;
  }

  test::LocalServer server;
};

TEST_F(DownloadSettleTest, OnlyAHeadlessFrameWaitsForTheDownloadInFlight) {
  struct Case {
    const char* settle;  // the launch's "remote-settle"; nullptr: not given
    bool doneAfterOneFrame;
  };
  // The window's launch comes between two headless ones: each launch sets its own wait.
  const Case cases[] = {{nullptr, true}, {"off", false}, {"on", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settle ? c.settle : "not given");
    auto host = Launch(c.settle);
    HttpRequestHandle request = WebRequests::Get(server.Url("/slow.xml"));
    host->engine().Step();
    EXPECT_EQ(request->done(), c.doneAfterOneFrame);
    // Unheld, the answer still arrives on a later frame.
    ASSERT_TRUE(testing::PollUntil([&] { return request->done(); }, [&] { host->engine().Step(); }));
    EXPECT_TRUE(request->ok()) << request->error();
    EXPECT_EQ(request->body(), "<late/>");
  }
}

}  // namespace
}  // namespace pc
