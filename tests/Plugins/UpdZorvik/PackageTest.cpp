// Fetching the package over loopback HTTP: what the body decides, and the errors of the
// temporary archive file.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <fstream>

#include "tests/Plugins/UpdZorvik/RunTestHost.h"
#include "tests/http/TestServer.h"

namespace {

namespace fs = std::filesystem;

// Builds an HTTP/1.0 response whose Content-Length is the body's byte count.
std::string Response(const std::string& status, const std::string& type, const std::string& body) {
  return "HTTP/1.0 " + status + "\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

class DownloadPackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Listening());
    zip = std::string(4, '\0');
    zip = std::string("PK\x05\x06", 4) + std::string(18, '\0');  // an empty archive
    // A file in the host's folder that every download in this suite writes to, unless a test
    // passes its own path.
    target = Utf8ToUString((h.Dir / "~Ar1.tmp").string());
    std::ofstream(UStringToUtf8(target));  // the run makes the file empty beforehand
  }
  UString Url() const { return u"http://127.0.0.1:" + Utf8ToUString(server.PortText()) + u"/download/other/DB.zip"; }
  // The whole target file, read as bytes.
  std::string Target() const {
    std::ifstream in(UStringToUtf8(target), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  TRunTestHost h;
  TTestServer server;
  std::string zip;
  UString target;
  std::unique_ptr<TStream> stream;
};

// Each case checks that the body decides acceptance, whatever the status line says: a ZIP body
// with 404 is accepted, while an empty body with 200 is refused.
TEST_F(DownloadPackageTest, BodyDecidesNotStatus) {
  struct Case {
    const char* name;
    std::string response;
    bool ok;
  };
  const Case cases[] = {
      {"200 with a ZIP body", Response("200 OK", "application/zip", zip), true},
      {"404 with a ZIP body", Response("404 Not Found", "application/zip", zip), true},
      {"404 with an HTML page", Response("404 Not Found", "text/html", "<html>not here</html>"), false},
      {"200 with an empty body", Response("200 OK", "application/zip", ""), false},
      {"four signature bytes only", Response("200 OK", "application/zip", std::string("PK\x05\x06", 4)), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The target is emptied before each case, so a refused body can be shown to have left it
    // empty.
    std::ofstream(UStringToUtf8(target), std::ios::trunc);
    // Each case serves one response and then closes the connection.
    server.Queue({Send(c.response), Close()});
    EXPECT_EQ(h.Dialog->DownloadPackage(Url(), target, stream), c.ok);
    EXPECT_EQ(stream != nullptr, c.ok);
    EXPECT_EQ(h.Dialog->psInfo.Text(), u"");
    // The body starts after the blank line, four bytes past the "\r\n\r\n".
    std::string body = c.response.substr(c.response.find("\r\n\r\n") + 4);
    if (c.ok) {
      // An accepted package comes back as a stream rewound to its start.
      EXPECT_EQ(stream->Position(), 0);
      EXPECT_EQ(Target(), body) << "the body is written unchanged";
    } else {
      EXPECT_EQ(Target(), "") << "a refused body leaves the file as the run made it";
    }
    // Releasing the stream lets the next case's truncation open a file that no stream holds.
    stream.reset();
  }
}

TEST_F(DownloadPackageTest, NoServerIsAFailureNotAnError) {
  // The URL is taken before the server is replaced, so it names the port that is closed by then.
  UString url = Url();
  server.~TTestServer();
  new (&server) TTestServer();  // the old port is closed now
  // An unreachable server makes DownloadPackage return false without raising.
  EXPECT_FALSE(h.Dialog->DownloadPackage(url, target, stream));
  EXPECT_EQ(stream, nullptr);
}

// Hangs up on every connection at once, before any handshake.
struct THangUp : TServerWrap {
  // Returning no stream for a connection makes the server hang up at once, before any handshake.
  std::unique_ptr<TServerStream> Wrap(TSocketId) override { return nullptr; }
};

TEST_F(DownloadPackageTest, RefusedTlsServerIsNamedInTheLog) {
  TTestServer tls(false, std::make_shared<THangUp>());
  UString url = u"https://127.0.0.1:" + Utf8ToUString(tls.PortText()) + u"/download/other/DB.zip";
  EXPECT_FALSE(h.Dialog->DownloadPackage(url, target, stream));
  EXPECT_EQ(stream, nullptr);
  // The log must name the TLS failure with the host it was talking to.
  EXPECT_NE(h.Dialog->mProgress.Text().find(u"TLS with 127.0.0.1: "), UString::npos)
      << UStringToUtf8(h.Dialog->mProgress.Text());
}

TEST_F(DownloadPackageTest, TemporaryFileThatCannotBeCreated) {
  server.Queue({Send(Response("200 OK", "application/zip", zip)), Close()});
  // The folder "missing" does not exist, so the temporary file cannot be made.
  UString bad = Utf8ToUString((h.Dir / "missing" / "~Ar.tmp").string());
  try {
    h.Dialog->DownloadPackage(Url(), bad, stream);
    FAIL();
  } catch (const EFCreateError& e) {
    // The message must begin with the create-error prefix and the path as given.
    EXPECT_EQ(e.Message.rfind(u"Cannot create file \"" + bad + u"\". ", 0), 0u);
  }
  EXPECT_EQ(stream, nullptr);
  EXPECT_EQ(h.Dialog->psInfo.Text(), u"");
}

TEST_F(DownloadPackageTest, DiskFullWhileWriting) {
  // The body goes well past the 4096-byte limit set below, so a write must fail partway.
  std::string body = zip + std::string(64 * 1024, 'x');
  server.Queue({Send(Response("200 OK", "application/zip", body)), Close()});
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  // Ignoring SIGXFSZ turns a write past the limit into a failed write instead of a killed process.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &small);
  bool raised = false;
  try {
    h.Dialog->DownloadPackage(Url(), target, stream);
  } catch (const EWriteError& e) {
    // The message names the file and the cause.
    raised = e.Message.rfind(u"Cannot write file \"" + ExpandFileName(target), 0) == 0 &&
             e.Message.size() > target.size() + 21;
  }
  // The limit and the signal handler are restored before any check, so later tests write normally.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_TRUE(raised);
  // A failed write leaves no stream, and the info text stays empty.
  EXPECT_EQ(stream, nullptr);
  EXPECT_EQ(h.Dialog->psInfo.Text(), u"");
}

}  // namespace
