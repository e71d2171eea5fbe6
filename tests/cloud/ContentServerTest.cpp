/*
 * Runs a real ContentServer on the loopback address over a small temporary tree and checks what it
 * hands out, what it refuses and how it treats awkward clients. The fixture builds the tree,
 * including files that must stay unreachable, and fetches through HttpClient. Where a request has
 * to be unfinished, oversized or judged by its raw answer, the test writes it to a socket through
 * RawClient instead. The path rules are checked twice, once directly on ContentServer::Resolve and
 * once over HTTP. The last test needs no server: it covers how ContentAddress joins a base and a
 * path.
 */
#include "platform/net/ContentServer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <fstream>
#include <thread>
#include <vector>

#include "cloud/CloudTestSupport.h"
#include "platform/net/HttpClient.h"

namespace pc {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The parent folders come first because an ofstream does not create them. The stream is a
// temporary, so the file is flushed and closed by the end of the statement and can be served or
// linked to straight away.
void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A client of its own making, for what a library client would never send.
class RawClient {
 public:
  // Connects during construction and keeps the outcome in m_connected, because a constructor has
  // no result to return. Tests that depend on the connection ask connected() before they send.
  explicit RawClient(int port) {
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Only a guard against a server that never answers, far beyond any answer.
    timeval guard{static_cast<time_t>(pc::testing::kHangGuard.count()), 0};
    // With this option a blocked recv gives up with -1, which ends the loop in ReadAll, so a
    // silent server makes a test fail instead of hanging the whole run.
    setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    m_connected = connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawClient() { close(m_fd); }
  // The object owns its descriptor. A copy would close the same number a second time, perhaps
  // after the system had given it to another socket.
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool connected() const { return m_connected; }
  // True only when one send call takes the whole text. MSG_NOSIGNAL turns a write to a closed
  // connection into an error return; without it SIGPIPE would end the test process, and the
  // trickling thread counts on getting false here once the server hangs up.
  bool Send(std::string_view text) { return send(m_fd, text.data(), text.size(), MSG_NOSIGNAL) == ssize_t(text.size()); }
  // Everything until the server closes the connection.
  std::string ReadAll() {
    // The requests in these tests do not ask for the connection to be closed, so a prompt return
    // also shows that the server closes after its answer. Bytes are appended by count, so a body
    // with zero bytes in it arrives whole.
    std::string out;
    char buf[4096];
    ssize_t n = 0;
    while ((n = recv(m_fd, buf, sizeof buf, 0)) > 0) out.append(buf, static_cast<size_t>(n));
    return out;
  }
  // The server has closed its end (read now, without waiting).
  bool ClosedByServer() {
    pollfd p{m_fd, POLLIN, 0};
    // A zero time-out makes this a snapshot: nothing to read means the connection is still open
    // and idle. A closed peer also counts as readable, which is why the recv below has to tell an
    // end of stream from real data.
    if (poll(&p, 1, 0) <= 0) return false;
    char c;
    // End of stream shows as 0. MSG_PEEK leaves a waiting byte in the socket, so asking does not
    // take anything from a later ReadAll.
    return recv(m_fd, &c, 1, MSG_PEEK) == 0;
  }

 private:
  int m_fd = -1;
  bool m_connected = false;
};

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Expects an answer with the blank line that ends its head: the body starts 4 characters after the
// first "\r\n\r\n", so with that at offset 90 it begins at 94.
std::string Body(const std::string& answer) { return answer.substr(std::min(answer.size(), answer.find("\r\n\r\n") + 4)); }

// Gives each test a fresh tree and its own HttpClient. The server is left to the tests, since some
// of them stop it or never get it started.
class ContentServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The served root is a subfolder of the temporary folder, which leaves room beside it for
    // outside.txt: a real file that a path climbing out of the root would find.
    root = folder.path() / "content";
    WriteFile(root / "replays" / "level1_a.xml", "<car/>");
    // The length of 12 is given because the text starts with zero bytes, at which a plain C string
    // would end. The literal is split after \x18 because the f that follows is a hex digit and
    // would be read as part of the escape.
    WriteFile(root / "video" / "house.mp4", std::string("\0\0\0\x18" "ftypmp42", 12));
    WriteFile(root / ".hidden" / "key.txt", "hidden");
    WriteFile(root / "replays" / ".secret", "secret");
    WriteFile(folder.path() / "outside.txt", "outside");
    // The target exists and is readable, so when this link is refused it is for leaving the tree
    // and not because it leads nowhere.
    fs::create_symlink(folder.path() / "outside.txt", root / "replays" / "escape.xml");
    fs::create_symlink(root / "replays" / "level1_a.xml", root / "replays" / "alias.xml");
  }

  // Hands back the request whatever became of it. A failure is read from the handle, which lets
  // the refusal checks use the same helper as the successful downloads.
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
  for (const Case& c : cases) {
    // Resolve reports a refusal as an empty path, so the case compares "not empty" with served.
    // Most refused paths name something that does exist, which shows that existence alone is not
    // enough.
    EXPECT_EQ(!ContentServer::Resolve(root, c.path).empty(), c.served) << c.path;
  }
}

TEST_F(ContentServerTest, ServesTheTreeOnLoopbackAndRefusesTheRest) {
  ContentServer server;
  ASSERT_TRUE(server.Start(root)) << server.error();
  // Kept as a copy because BaseUrl() is empty after Stop, and the last fetch needs the old address
  // to show that nobody answers there. The base already ends in a slash, so the paths below are
  // added without one.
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
    EXPECT_EQ(refused->status(), 404) << path;
  }
  // Two files served and four paths refused make six, so refusals count as requests too.
  EXPECT_GE(server.requestCount(), 6u);

  server.Stop();
  EXPECT_FALSE(server.running());
  EXPECT_TRUE(server.BaseUrl().empty());
  EXPECT_FALSE(Fetch(base + "replays/level1_a.xml")->ok());
}

TEST_F(ContentServerTest, MoreRequestsAtOnceThanConnectionsAreAllAnswered) {
  ContentServer server;
  ASSERT_TRUE(server.Start(root)) << server.error();
  std::vector<HttpRequestHandle> requests;
  // All requests are started before the first is waited for, so two thirds of them exceed the
  // number of connections the server allows and have to wait their turn instead of being turned
  // away.
  for (std::size_t i = 0; i < 3 * ContentServer::kMaxConnections; ++i) {
    requests.push_back(client.Get(server.BaseUrl() + "replays/level1_a.xml"));
  }
  for (auto& request : requests) {
    client.Wait(request, 10s);
    ASSERT_TRUE(request->ok()) << request->error();
    EXPECT_EQ(request->body(), "<car/>");
  }
  // An exact match: each request reached the server once, with none lost and none repeated.
  EXPECT_EQ(server.requestCount(), requests.size());
}

TEST_F(ContentServerTest, ClientsThatTrickleHoldNeitherTheGamesDownloadsNorStop) {
  ContentServer server;
  ASSERT_TRUE(server.Start(root)) << server.error();
  // Slow clients, each part-way through its request, as many as a pool of workers would have had.
  std::vector<std::unique_ptr<RawClient>> slow;
  for (int i = 0; i < 4; ++i) {
    slow.push_back(std::make_unique<RawClient>(server.port()));
    ASSERT_TRUE(slow.back()->connected());
    // The blank line that would end the headers is left out, so the server has to go on waiting
    // for the rest of each request.
    ASSERT_TRUE(slow.back()->Send("GET /replays/level1_a.xml HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
  }
  // One more that sends a byte at a time for as long as the server keeps it.
  RawClient trickler(server.port());
  ASSERT_TRUE(trickler.connected());
  std::atomic<bool> stopped{false};
  // The loop ends in either of two ways: the flag is set, or Send fails because the server closed
  // the connection. The flag is atomic because this thread reads it while the test's own thread
  // writes it.
  std::thread trickle([&] {
    while (!stopped && trickler.Send("x")) std::this_thread::sleep_for(10ms);
  });

  // The game's own downloads are answered while the slow ones still hang on.
  for (int i = 0; i < 3; ++i) {
    auto xml = Fetch(server.BaseUrl() + "replays/level1_a.xml");
    ASSERT_TRUE(xml->ok()) << xml->error();
    EXPECT_EQ(xml->body(), "<car/>");
  }
  for (auto& client : slow) EXPECT_FALSE(client->ClosedByServer()) << "answered only once a slow client was dropped";

  // Called while the slow clients are still connected and the trickling thread is still sending,
  // so Stop has to end these connections itself. The flag is set only afterwards; setting it first
  // would quieten the trickler and weaken the check.
  server.Stop();
  stopped = true;
  trickle.join();
  EXPECT_FALSE(server.running());
  for (auto& client : slow) EXPECT_EQ(client->ReadAll(), "") << "Stop closes every connection";
}

TEST_F(ContentServerTest, RangesAreServedFromTheFileAndMoreThanAFewAreRefused) {
  // Each byte is the digit of its own offset, so the expected bodies can be read off the ranges:
  // 2-4 gives "234", the last three bytes give "789", and so does everything from offset 7.
  WriteFile(root / "replays" / "digits.txt", "0123456789");
  ContentServer server;
  ASSERT_TRUE(server.Start(root)) << server.error();
  auto get = [&](const std::string& range) {
    RawClient client(server.port());
    // EXPECT and not ASSERT, because a failing ASSERT returns without a value and this lambda
    // returns a string.
    EXPECT_TRUE(client.Send("GET /replays/digits.txt HTTP/1.1\r\nHost: 127.0.0.1\r\nRange: " + range + "\r\n\r\n"));
    return client.ReadAll();
  };
  const std::string one = get("bytes=2-4");
  EXPECT_EQ(one.rfind("HTTP/1.1 206 ", 0), 0u) << one;
  EXPECT_NE(one.find("Content-Range: bytes 2-4/10\r\n"), std::string::npos) << one;
  EXPECT_EQ(Body(one), "234");
  EXPECT_EQ(Body(get("bytes=-3")), "789");
  EXPECT_EQ(Body(get("bytes=7-")), "789");

  const std::string two = get("bytes=0-1, 8-9");
  // Two ranges come back as one multipart body in which each part has its own Content-Range. The
  // searches below take that header together with the blank line and the bytes after it, which
  // ties each piece of data to its range.
  EXPECT_NE(two.find("Content-Type: multipart/byteranges; boundary="), std::string::npos) << two;
  EXPECT_NE(two.find("Content-Range: bytes 0-1/10\r\n\r\n01\r\n"), std::string::npos) << two;
  EXPECT_NE(two.find("Content-Range: bytes 8-9/10\r\n\r\n89\r\n"), std::string::npos) << two;

  // Two thousand ranges in one header (a 6 KB header, each range the whole file) and ranges past the end.
  std::string many = "bytes=0-";
  for (int i = 1; i < 2000; ++i) many += ",0-";
  // Five small ranges are refused although two were served above. The other two cases fail on
  // their own terms: the file's last offset is 9, so 10 starts past its end, and 5-2 runs
  // backwards.
  for (const std::string& refused : {many, std::string("bytes=0-0,1-1,2-2,3-3,4-4"), std::string("bytes=10-"),
                                     std::string("bytes=5-2")}) {
    const std::string answer = get(refused);
    EXPECT_EQ(answer.rfind("HTTP/1.1 416 ", 0), 0u) << refused.substr(0, 40) << ": " << answer.substr(0, 80);
    // The refusal has to stay small: 2000 ranges of a ten byte file would be 20000 bytes of data
    // before any part headers.
    EXPECT_LT(answer.size(), 512u);
  }
  // Too long whether or not its end has come, and however it was split.
  for (const char* end : {"", "\r\n\r\n"}) {
    RawClient client(server.port());
    // The filler alone is as long as the limit, so the request line and the header name push the
    // total over it. In the first round the headers never end, so the server must refuse on length
    // without waiting for the blank line.
    client.Send("GET /replays/digits.txt HTTP/1.1\r\nX-Filler: " + std::string(ContentServer::kMaxRequestBytes, 'x') + end);
    const std::string tooLong = client.ReadAll();
    EXPECT_EQ(tooLong.rfind("HTTP/1.1 431 ", 0), 0u) << tooLong.substr(0, 80);
  }
}

// A recording is text a compressor would shrink, and the game's client accepts every encoding: the answer is
// still the stored bytes, unencoded, so a download costs the server a file read and nothing more.
TEST_F(ContentServerTest, FilesAreServedAsStoredWhateverEncodingTheClientAccepts) {
  std::string recording = "<allparent><AllPOS>";
  // Long and repetitive, so a server that compressed its answers would have every reason to do it
  // here.
  for (int i = 0; i < 2000; ++i) recording += "<p>" + std::to_string(i) + ",1," + std::to_string(i * 3) + "</p>";
  recording += "</AllPOS></allparent>";
  WriteFile(root / "replays" / "long.xml", recording);
  ContentServer server;
  ASSERT_TRUE(server.Start(root)) << server.error();
  for (const char* accepted : {"br", "gzip, deflate", "br;q=1.0, gzip;q=0.8, *;q=0.1"}) {
    RawClient raw(server.port());
    ASSERT_TRUE(raw.Send(std::string("GET /replays/long.xml HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept-Encoding: ") +
                         accepted + "\r\n\r\n"));
    const std::string answer = raw.ReadAll();
    const std::string head = answer.substr(0, answer.find("\r\n\r\n"));
    // Header names are case-insensitive, so the head is lowered before the search; otherwise a
    // differently written Content-Encoding would slip past.
    EXPECT_EQ(Lower(head).find("content-encoding"), std::string::npos) << accepted << ": " << head;
    EXPECT_NE(head.find("Content-Length: " + std::to_string(recording.size()) + "\r\n"), std::string::npos) << head;
    EXPECT_EQ(Body(answer), recording) << accepted;
  }
  auto fetched = Fetch(server.BaseUrl() + "replays/long.xml");
  ASSERT_TRUE(fetched->ok()) << fetched->error();
  EXPECT_EQ(fetched->body(), recording);
}

TEST_F(ContentServerTest, AMissingFolderIsAnErrorNotAServer) {
  ContentServer server;
  EXPECT_FALSE(server.Start(root / "nothing"));
  // The error has to name the folder that could not be served, so the cause can be read from the
  // message.
  EXPECT_NE(server.error().find("nothing"), std::string::npos);
  EXPECT_FALSE(server.running());
}

TEST(ContentAddressTest, JoinsTheBaseAndAPath) {
  // The base is static and shared by the whole process. The test ends by setting it to empty,
  // which checks that Url then gives an empty address and also leaves no base behind for other
  // tests.
  ContentAddress::SetBase("http://127.0.0.1:8123");
  EXPECT_EQ(ContentAddress::Url("video/house.mp4"), "http://127.0.0.1:8123/video/house.mp4");
  EXPECT_EQ(ContentAddress::Url("/replays/a.xml"), "http://127.0.0.1:8123/replays/a.xml");
  ContentAddress::SetBase("");
  EXPECT_EQ(ContentAddress::Url("video/house.mp4"), "");
}

}  // namespace
}  // namespace pc
