/*
 * Runs HttpClient against a local httplib server and checks how transfers end: in a body, in an
 * error value or by being cancelled. The fixture sets up a route for each behaviour and then
 * starts the server. Get and Post hand back a request handle at once, and Wait or Poll on the
 * client carries the transfer to its end. Results are read from the handle once it is done, and
 * failures are reported there too.
 */
#include "platform/net/HttpClient.h"

#include <gtest/gtest.h>

#include "cloud/CloudTestSupport.h"

namespace pc {
namespace {

using namespace std::chrono_literals;

class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.http.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("hello world", "text/plain");
    });
    server.http.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("not here", "text/plain");
    });
    server.http.Get("/broken", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_content("oops", "text/plain");
    });
    // Hang holds the answer back, so a client sees an open connection and no response. One test
    // uses this to run into its time-out, others to keep a transfer in flight for as long as they
    // need.
    server.http.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      server.Hang();
      res.set_content("late", "text/plain");
    });
    server.http.Get("/big", [](const httplib::Request&, httplib::Response& res) {
      // 1048577 bytes, one more than the cap of 1048576. The route after it sends exactly the cap,
      // so the two together pin the limit to the byte.
      res.set_content(std::string((1u << 20) + 1, 'x'), "text/plain");
    });
    server.http.Get("/exact", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(1u << 20, 'x'), "text/plain");
    });
    // No length announced: the cap has to hold while the body streams in.
    server.http.Get("/bigchunked", [](const httplib::Request&, httplib::Response& res) {
      // Called again and again with the number of bytes sent so far. It writes 64 KB at a time and
      // would stop at 3 MB, after 48 chunks, so a client that ignored the cap would receive three
      // times too much.
      res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
        if (offset >= (3u << 20)) {
          sink.done();
          return true;
        }
        std::string chunk(64 * 1024, 'y');
        return sink.write(chunk.data(), chunk.size());
      });
    });
    server.http.Get("/redirect", [this](const httplib::Request&, httplib::Response& res) {
      res.set_redirect(server.Url("/hello"));
    });
    server.http.Post("/collect", [this](const httplib::Request& req, httplib::Response& res) {
      // Runs on the server's side while the test waits. The test reads both fields only after its
      // request has finished, by which time they have been set.
      posted = req.body;
      postedType = req.get_header_value("Content-Type");
      res.set_content("{}", "application/json");
    });
    server.Start();
  }

  HttpRequestHandle GetAndWait(const std::string& url, HttpOptions options = {}) {
    auto request = client.Get(url, options);
    // Waits longer than the 10 seconds the failure cases allow a transfer, so the transfer's own
    // time-out ends it and not this limit.
    client.Wait(request, 15s);
    return request;
  }

  // Declared before the client and so destroyed after it: the server is still there while the
  // client lets go of its transfers.
  test::LocalServer server;
  HttpClient client;
  std::string posted;
  std::string postedType;
};

TEST_F(HttpClientTest, GetReadsTheWholeBody) {
  auto request = GetAndWait(server.Url("/hello"));
  ASSERT_TRUE(request->done());
  EXPECT_TRUE(request->ok()) << request->error();
  EXPECT_EQ(request->status(), 200);
  EXPECT_EQ(request->body(), "hello world");
  EXPECT_EQ(request->error(), "");
}

TEST_F(HttpClientTest, BodyOfExactlyTheCapIsAccepted) {
  auto request = GetAndWait(server.Url("/exact"));
  EXPECT_TRUE(request->ok()) << request->error();
  EXPECT_EQ(request->body().size(), 1u << 20);
}

TEST_F(HttpClientTest, RedirectsAreFollowed) {
  auto request = GetAndWait(server.Url("/redirect"));
  EXPECT_TRUE(request->ok()) << request->error();
  EXPECT_EQ(request->body(), "hello world");
}

TEST_F(HttpClientTest, FailuresComeBackAsValues) {
  std::string closedUrl;
  {
    // Starting a server and letting it go out of scope gives a well-formed address on which
    // nothing listens any more, which is what the refused case needs.
    test::LocalServer gone;
    gone.Start();
    closedUrl = gone.Url("/hello");
  }
  struct Case {
    std::string name;
    std::string url;
    HttpErrorKind kind;
    int status;
    std::string errorFragment;
    std::string body;
  };
  // The status shows how far each transfer came: 0 where no response arrived, 200 for the
  // oversized bodies, because the headers were in before the cap was passed. An HTTP error keeps
  // the body the server sent, while an oversized body is dropped entirely.
  const std::vector<Case> cases = {
      {"not found", server.Url("/missing"), HttpErrorKind::Status, 404, "HTTP 404", "not here"},
      {"server error", server.Url("/broken"), HttpErrorKind::Status, 500, "HTTP 500", "oops"},
      {"time-out", server.Url("/slow"), HttpErrorKind::Timeout, 0, "timed out", ""},
      {"over the cap", server.Url("/big"), HttpErrorKind::TooLarge, 200, "larger than 1048576", ""},
      {"over the cap, streamed", server.Url("/bigchunked"), HttpErrorKind::TooLarge, 200, "larger than 1048576", ""},
      {"refused", closedUrl, HttpErrorKind::Connect, 0, "", ""},
      {"file scheme", "file:///etc/passwd", HttpErrorKind::BadUrl, 0, "not an http(s) address", ""},
      {"ftp scheme", "ftp://127.0.0.1/x", HttpErrorKind::BadUrl, 0, "not an http(s) address", ""},
      {"garbage", "http://[::1", HttpErrorKind::BadUrl, 0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpOptions options;
    // Short only where the time-out is the point; a loaded machine streams slowly.
    options.timeout = c.kind == HttpErrorKind::Timeout ? 300ms : 10s;
    auto request = GetAndWait(c.url, options);
    ASSERT_TRUE(request->done());
    EXPECT_FALSE(request->ok());
    EXPECT_EQ(request->errorKind(), c.kind) << ToString(request->errorKind()) << ": " << request->error();
    EXPECT_EQ(request->status(), c.status);
    EXPECT_FALSE(request->error().empty());
    EXPECT_NE(request->error().find(c.errorFragment), std::string::npos) << request->error();
    EXPECT_EQ(request->body(), c.body);
  }
}

TEST_F(HttpClientTest, GetReturnsAtOnceAndPollFinishesTheTransfer) {
  auto slow = client.Get(server.Url("/slow"));
  auto fast = client.Get(server.Url("/hello"));
  // Nothing has polled yet, so both transfers are still open and both are counted.
  EXPECT_FALSE(slow->done());
  EXPECT_EQ(client.inFlight(), 2u);
  // The second request finishes while the first is still held by the server, so a stuck transfer
  // does not block the ones behind it.
  ASSERT_TRUE(test::WaitUntil([&] {
    client.Poll();
    return fast->done();
  }));
  EXPECT_TRUE(fast->ok());
  EXPECT_FALSE(slow->done());
  // Stopping the server cuts off the held request. How it ends does not matter here, only that
  // polling brings it to an end and the count returns to 0.
  server.Stop();
  ASSERT_TRUE(test::WaitUntil([&] {
    client.Poll();
    return slow->done();
  }));
  EXPECT_EQ(client.inFlight(), 0u);
}

TEST_F(HttpClientTest, CancelEndsATransferInFlight) {
  auto slow = client.Get(server.Url("/slow"));
  client.Poll();
  // Takes effect at once: the handle is done and no longer counted without another Poll.
  client.Cancel(slow);
  EXPECT_TRUE(slow->done());
  EXPECT_EQ(slow->errorKind(), HttpErrorKind::Cancelled);
  EXPECT_EQ(client.inFlight(), 0u);
}

TEST_F(HttpClientTest, PostSendsBodyAndContentType) {
  auto request = client.Post(server.Url("/collect"), R"({"events":[]})", "application/json");
  client.Wait(request, 15s);
  EXPECT_TRUE(request->ok()) << request->error();
  EXPECT_EQ(posted, R"({"events":[]})");
  EXPECT_EQ(postedType, "application/json");
}

}  // namespace
}  // namespace pc
