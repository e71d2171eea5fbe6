// Downloads and the frame: a headless launch waits at a frame's end for a
// download in flight (up to 2 s), so the same run sees each answer on the same
// frame; the window's launch ("remote-settle" off, as `policecar play` sets
// it) never holds a frame for one.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "app/AppTestSupport.h"
#include "app/GameHost.h"
#include "cloud/CloudTestSupport.h"
#include "platform/net/WebRequests.h"

namespace pc {
namespace {

class DownloadSettleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The answer leaves once the gate opens: at once where the frame may wait for it,
    // only after the frame has been looked at where it must not.
    server.http.Get("/slow.xml", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(m_gate);
      m_opened.wait(lock, [this] { return m_open; });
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

  // A handler still held would keep the server's stop waiting.
  ~DownloadSettleTest() override { Gate(true); }

  void Gate(bool open) {
    {
      std::lock_guard lock(m_gate);
      m_open = open;
    }
    m_opened.notify_all();
  }

  test::LocalServer server;

 private:
  std::mutex m_gate;
  std::condition_variable m_opened;
  bool m_open = false;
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
    Gate(c.doneAfterOneFrame);
    HttpRequestHandle request = WebRequests::Get(server.Url("/slow.xml"));
    host->engine().Step();
    EXPECT_EQ(request->done(), c.doneAfterOneFrame);
    Gate(true);
    // Unheld, the answer still arrives on a later frame.
    ASSERT_TRUE(testing::PollUntil([&] { return request->done(); }, [&] { host->engine().Step(); }));
    EXPECT_TRUE(request->ok()) << request->error();
    EXPECT_EQ(request->body(), "<late/>");
  }
}

}  // namespace
}  // namespace pc
