/*
 * Checks which files of a folder the content server gives out, first by asking its path resolver
 * directly and then over HTTP. The fixture builds a small tree with plain files, hidden ones and
 * links, beside a file that lies outside the root, and fetches through a real client. Further
 * tests send more requests at once than there are workers, start on a folder that does not exist,
 * and join a base address with a path. That base is static, so it outlives the test that sets it.
 */
#include "platform/net/ContentServer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "cloud/CloudTestSupport.h"
#include "platform/net/HttpClient.h"

namespace pc {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

class ContentServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = folder.path() / "content";
    WriteFile(root / "replays" / "level1_a.xml", "<car/>");
    // The length is given because the text starts with a zero byte, where a plain C string would
    // end. The literal is split after \x18 because the f of ftyp is a hex digit and would be read
    // as part of the escape. Four bytes plus the eight of ftypmp42 make 12.
    WriteFile(root / "video" / "house.mp4", std::string("\0\0\0\x18" "ftypmp42", 12));
    WriteFile(root / ".hidden" / "key.txt", "hidden");
    WriteFile(root / "replays" / ".secret", "secret");
    // This file really exists, so a refused path that leads here is refused by rule and not
    // because nothing was found.
    WriteFile(folder.path() / "outside.txt", "outside");
    fs::create_symlink(folder.path() / "outside.txt", root / "replays" / "escape.xml");
    fs::create_symlink(root / "replays" / "level1_a.xml", root / "replays" / "alias.xml");
  }

  // Blocks for up to ten seconds and returns the handle whatever the outcome, so callers can
  // examine a refusal as well as a success.
  HttpRequestHandle Fetch(const std::string& url) {
    auto request = client.Get(url);
    client.Wait(request, 10s);
    return request;
  }

  test::TempFolder folder;
  fs::path root;
  HttpClient client;
};

TEST_F(ContentServerTest, ResolvesOnlyRegularFilesInsideTheTree) {
  struct Case {
    const char* path;
    bool served;
  };
  // With the root at folder/content, /replays/../../outside.txt would land on folder/outside.txt,
  // a real file. The path with a single dot names a file that is served under its plain name, yet
  // it is refused too: dot segments are not tidied up and then accepted.
  const Case cases[] = {
      {"/replays/level1_a.xml", true},
      {"/replays/alias.xml", true},  // a link that stays inside the tree
      {"/video/house.mp4", true},
      {"/replays/escape.xml", false},  // a link out of the tree
      {"/replays/../../outside.txt", false},
      {"/../outside.txt", false},
      {"/replays/./level1_a.xml", false},
      {"/.hidden/key.txt", false},
      {"/replays/.secret", false},
      {"/replays", false},  // a folder
      {"/replays/", false},
      {"//replays/level1_a.xml", false},
      {"/replays/missing.xml", false},
      {"replays/level1_a.xml", false},
      {"/", false},
      {"", false},
  };
  // An empty result from Resolve means refused.
  for (const Case& c : cases) {
    EXPECT_EQ(!ContentServer::Resolve(root, c.path).empty(), c.served) << c.path;
  }
}

TEST_F(ContentServerTest, ServesTheTreeOnLoopbackAndRefusesTheRest) {
  ContentServer server;
  ASSERT_TRUE(server.Start(root)) << server.error();
  // Has to end in a slash, since the paths below are appended without one.
  const std::string base = server.BaseUrl();
  EXPECT_EQ(base.rfind("http://127.0.0.1:", 0), 0u);

  auto xml = Fetch(base + "replays/level1_a.xml");
  ASSERT_TRUE(xml->ok()) << xml->error();
  EXPECT_EQ(xml->body(), "<car/>");

  auto video = Fetch(base + "video/house.mp4");
  ASSERT_TRUE(video->ok());
  EXPECT_EQ(video->body().size(), 12u);

  // Encoded dots reach the server decoded, and are refused there as well.
  for (const char* path : {"replays/%2e%2e/%2e%2e/outside.txt", "replays/escape.xml", "missing.json", ".hidden/key.txt"}) {
    auto refused = Fetch(base + path);
    EXPECT_FALSE(refused->ok()) << path;
    // Hidden, linked-out and missing paths get the same status, so the answer does not tell which
    // of them exist.
    EXPECT_EQ(refused->status(), 404) << path;
  }
  // Two files served and four paths refused make six: refusals count as requests too.
  EXPECT_GE(server.requestCount(), 6u);

  // `base` was copied earlier because BaseUrl() is empty after this; the last fetch needs the old
  // address to show that nothing answers there.
  server.Stop();
  EXPECT_FALSE(server.running());
  EXPECT_TRUE(server.BaseUrl().empty());
  EXPECT_FALSE(Fetch(base + "replays/level1_a.xml")->ok());
}

TEST_F(ContentServerTest, MoreRequestsAtOnceThanWorkersAreAllAnswered) {
  ContentServer server;
  ASSERT_TRUE(server.Start(root)) << server.error();
  std::vector<HttpRequestHandle> requests;
  // All requests are started before the first is waited for, three for each worker, so some have
  // to queue.
  for (std::size_t i = 0; i < 3 * ContentServer::kWorkers; ++i) {
    requests.push_back(client.Get(server.BaseUrl() + "replays/level1_a.xml"));
  }
  for (auto& request : requests) {
    client.Wait(request, 10s);
    ASSERT_TRUE(request->ok()) << request->error();
    EXPECT_EQ(request->body(), "<car/>");
  }
  EXPECT_EQ(server.requestCount(), requests.size());
}

TEST_F(ContentServerTest, AMissingFolderIsAnErrorNotAServer) {
  ContentServer server;
  EXPECT_FALSE(server.Start(root / "nothing"));
  EXPECT_NE(server.error().find("nothing"), std::string::npos);
  EXPECT_FALSE(server.running());
}

TEST(ContentAddressTest, JoinsTheBaseAndAPath) {
  ContentAddress::SetBase("http://127.0.0.1:8123");
  EXPECT_EQ(ContentAddress::Url("video/house.mp4"), "http://127.0.0.1:8123/video/house.mp4");
  EXPECT_EQ(ContentAddress::Url("/replays/a.xml"), "http://127.0.0.1:8123/replays/a.xml");
  ContentAddress::SetBase("");
  EXPECT_EQ(ContentAddress::Url("video/house.mp4"), "");
}

}  // namespace
}  // namespace pc
