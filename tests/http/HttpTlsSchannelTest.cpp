// https through the system's Schannel, against the loopback TLS server that
// scripts/test-windows-https.sh starts on the Linux side (ZORVIK_HTTPS_TEST names its
// folder). A test authority that only the test's Wine prefix trusts signs the good,
// wrong-name and expired certificates; another authority, trusted nowhere, signs one more.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include "http/HttpClient.h"
#include "http/NetSocketTls.h"

namespace {

TEST(TlsOnWindows, SchannelGivesClientCredentials) {
  EXPECT_TRUE(TlsAvailable());
  EXPECT_EQ(TlsUnavailableReason(), "");
}

class HttpsSchannel : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* dir = std::getenv("ZORVIK_HTTPS_TEST");
    ASSERT_TRUE(dir && *dir) << "ZORVIK_HTTPS_TEST is not set: scripts/test-windows.sh starts the https test "
                                "server and sets it";
    FDir = dir;
    FPackage = ReadFile(FDir + "/package.zip");
    ASSERT_FALSE(FPackage.empty());
  }

  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // The port of the server's listener for a certificate (or "handshake-close").
  std::string Port(const std::string& name) const {
    std::istringstream lines(ReadFile(FDir + "/ports"));
    std::string n, port;
    while (lines >> n >> port)
      if (n == name) return port;
    ADD_FAILURE() << "no listener " << name;
    return "0";
  }

  // A request target no other request of any run uses, so the server's events tell it apart.
  static std::string Target(const std::string& path) {
    static int n = 0;
    auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    return path + "?t=" + std::to_string(now) + "-" + std::to_string(++n);
  }

  // The server's event line that begins with prefix, waited for up to waitMs; empty when
  // none came.
  std::string Event(const std::string& prefix, int waitMs = 10000) const {
    for (int waited = 0;; waited += 50) {
      std::istringstream lines(ReadFile(FDir + "/events"));
      for (std::string line; std::getline(lines, line);)
        if (line.compare(0, prefix.size(), prefix) == 0) return line;
      if (waited >= waitMs) return {};
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  // Fetches target from the listener name as host; client is fresh for each request.
  bool Fetch(THTTPClient& client, const std::string& name, const std::string& target,
             const std::string& host = "localhost") {
    client.Timeout = 10000;
    return client.ExecuteRequest(u"GET", U("https://" + host + ":" + Port(name) + target));
  }

  static std::string Body(const THTTPClient& client) {
    return {client.Document.Bytes().begin(), client.Document.Bytes().end()};
  }

  std::string FDir, FPackage;
};

// The package whole, whether its records come in one piece, cut at awkward places
// (inside a record header, inside the body, several records per piece) or end with the
// server's close_notify instead of a length; the client says close_notify when it closes.
TEST_F(HttpsSchannel, PackageArrivesWholeHoweverItsRecordsAreCut) {
  for (const std::string path : {"/package", "/split", "/to-close"}) {
    for (const std::string host : {"localhost", "127.0.0.1"}) {
      SCOPED_TRACE(path + " from " + host);
      std::string target = Target(path);
      {
        THTTPClient client;
        ASSERT_TRUE(Fetch(client, "good", target, host)) << client.Sock.TlsFailureText();
        EXPECT_EQ(client.Sock.TlsFailureText(), "");
        EXPECT_EQ(client.ResultCode, 200);
        EXPECT_TRUE(Body(client) == FPackage) << "received " << client.Document.Size() << " bytes";
      }
      EXPECT_EQ(Event("good " + target + " "), "good " + target + " close_notify");
    }
  }
}

TEST_F(HttpsSchannel, LargeBodyInFullRecordsSentAtOnceArrivesWhole) {
  THTTPClient client;
  ASSERT_TRUE(Fetch(client, "good", Target("/big"))) << client.Sock.TlsFailureText();
  std::string body = Body(client);
  ASSERT_EQ(body.size(), 300000u);
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < body.size(); ++i) wrong += static_cast<unsigned char>(body[i]) != i * 7 % 251;
  EXPECT_EQ(wrong, 0u);
}

// A refused certificate ends the download before the request goes out, with a reason
// naming the check and the host.
TEST_F(HttpsSchannel, RefusedCertificatesNameTheCheckAndHost) {
  struct Case {
    const char* name;
    TTlsCheck check;
  } cases[] = {{"wrongname", TTlsCheck::Name}, {"untrusted", TTlsCheck::Chain}, {"expired", TTlsCheck::Validity}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string target = Target("/package");
    THTTPClient client;
    EXPECT_FALSE(Fetch(client, c.name, target));
    EXPECT_EQ(client.ResultCode, 500);
    EXPECT_EQ(client.Sock.LastError(), WSASYSNOTREADY);
    EXPECT_EQ(client.Sock.TlsFailureText(), TlsCheckFailure("localhost", c.check));
    EXPECT_EQ(client.Document.Size(), 0);
    client.Sock.CloseSocket();
    // The server logs the connection when it ends; no request came over it.
    EXPECT_NE(Event(std::string(c.name) + " - "), "");
    EXPECT_EQ(Event(std::string(c.name) + " " + target, 0), "");
  }
}

TEST_F(HttpsSchannel, ServerClosingDuringTheHandshakeFailsTheDownload) {
  THTTPClient client;
  EXPECT_FALSE(Fetch(client, "handshake-close", Target("/package")));
  EXPECT_EQ(client.ResultCode, 500);
  EXPECT_EQ(client.Sock.LastError(), WSASYSNOTREADY);
  EXPECT_EQ(client.Sock.TlsFailureText(),
            TlsFailure("localhost", "the server closed the connection during the handshake"));
}

// Half of the announced body, then a bare close or a close_notify: the download fails
// with what arrived, never as a whole package.
TEST_F(HttpsSchannel, ServerStoppingMidBodyFailsTheDownload) {
  for (const std::string path : {"/mid-body", "/mid-body-notify"}) {
    SCOPED_TRACE(path);
    THTTPClient client;
    EXPECT_FALSE(Fetch(client, "good", Target(path)));
    EXPECT_EQ(client.ResultCode, 200);
    EXPECT_EQ(client.Sock.LastError(), WSAECONNRESET);
    EXPECT_EQ(client.Sock.TlsFailureText(), "");
    EXPECT_LT(client.Document.Size(), static_cast<std::int64_t>(FPackage.size()));
  }
}

}  // namespace
