// Downloads from routines: the engine moves them on, the routine resumes on
// the frame after the answer, and a failure comes back in the request.
#include "platform/net/WebRequests.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/net/ContentServer.h"

using namespace pc;
using namespace std::chrono_literals;

namespace {

struct Downloader : Behaviour {
  HttpRequestHandle request;
  int resumedAtFrame = -1;
  Routine Fetch(std::string url) {
    request = WebRequests::Get(url);
    co_await WaitForRequest(request);
    resumedAtFrame = Time::frameCount();
  }
};

class WebRequestsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = std::filesystem::temp_directory_path() / ("pc-webrequests-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "replays");
    std::ofstream(root / "replays" / "a.xml") << "<car/>";
    ASSERT_TRUE(server.Start(root));
    WebRequests::SetSettle(2000ms);
  }
  void TearDown() override {
    WebRequests::SetSettle(0ms);
    server.Stop();
    std::filesystem::remove_all(root);
  }
  std::filesystem::path root;
  ContentServer server;
};

TEST_F(WebRequestsTest, ARoutineResumesTheFrameAfterTheAnswerEveryRun) {
  for (const char* path : {"replays/a.xml", "replays/none.xml"}) {
    Engine engine;
    auto* d = GameObject::Create("Downloader")->AddComponent<Downloader>();
    d->StartRoutine(d->Fetch(server.BaseUrl() + path));
    EXPECT_EQ(d->resumedAtFrame, -1);
    for (int i = 0; i < 5; ++i) engine.Step(1.0 / 60);
    ASSERT_TRUE(d->request->done()) << path;
    // The answer settles within its first frame, and the routine hears it the next.
    EXPECT_EQ(d->resumedAtFrame, 1) << path;
    if (std::string(path) == "replays/a.xml") {
      EXPECT_TRUE(d->request->ok());
      EXPECT_EQ(d->request->body(), "<car/>");
    } else {
      EXPECT_EQ(d->request->status(), 404);
      EXPECT_EQ(d->request->errorKind(), HttpErrorKind::Status);
    }
  }
}

}  // namespace
