// THTTPClient against a scripted loopback server: the request bytes, URL splitting, the
// body modes, interim answers, timeouts, limits and connection reuse.
#include <gtest/gtest.h>

#include <cstdio>

#include "http/HttpClient.h"
#include "tests/http/TestServer.h"

namespace {

const std::string kAgent = "User-Agent: Mozilla/4.0 (compatible; UpdZorvik)\r\n";

std::string Body(THTTPClient& c) {
  const auto& b = c.Document.Bytes();
  return std::string(b.begin(), b.end());
}

class HttpClientTest : public ::testing::Test {
 protected:
  TTestServer server;
  THTTPClient client;
  std::string Base() { return "http://127.0.0.1:" + server.PortText(); }
  // A request without a body; the previous response is cleared first.
  bool Get(const std::string& url, UStringView method = u"GET") {
    client.ResetDocument();
    return client.ExecuteRequest(method, U(url));
  }
  std::string LastRequest() {
    auto r = server.Requests();
    return r.empty() ? std::string() : r.back();
  }
  void SetUp() override {
    ASSERT_TRUE(server.Listening());
    client.Timeout = 2000;
  }
};

TEST_F(HttpClientTest, DownloadRequestIsExactlyTheseBytes) {
  const std::string expected = "GET /download/other/DB.zip HTTP/1.0\r\nHost: 127.0.0.1:" + server.PortText() +
                               "\r\nKeep-Alive: 300\r\nConnection: keep-alive\r\n" + kAgent + "\r\n";
  for (const std::string prefix : {"", " "}) {
    SCOPED_TRACE("prefix '" + prefix + "'");
    server.Queue({Send("HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\nPK\x05\x06")});
    ASSERT_TRUE(Get(prefix + Base() + "/download/other/DB.zip"));
    EXPECT_EQ(LastRequest(), expected);
    EXPECT_EQ(Body(client), std::string("PK\x05\x06"));
    EXPECT_EQ(client.ResultCode, 200);
    EXPECT_EQ(client.ResultString, u"OK");
    EXPECT_EQ(client.DownloadSize, 4);
  }
}

TEST_F(HttpClientTest, RequestHeadersCarryCredentialsCookiesRangeAndCallerLines) {
  server.Queue({Send("HTTP/1.1 200 OK\r\nSet-Cookie: sid = 42 ; Path=/\r\nset-cookie: lang=en\r\n"
                     "Content-Length: 0\r\n\r\n")});
  ASSERT_TRUE(Get("127.0.0.1:" + server.PortText()));  // no scheme, no path
  EXPECT_EQ(LastRequest().substr(0, 16), "GET / HTTP/1.0\r\n");
  EXPECT_EQ(client.Cookies, (std::vector<UString>{u"sid=42", u"lang=en"}));

  server.Queue({Send("HTTP/1.0 200 OK\r\nSet-Cookie: sid=43\r\nContent-Length: 0\r\n\r\n")});
  client.ResetDocument();
  client.RangeStart = 100;
  client.Headers = {u"X-Extra: 1"};
  ASSERT_TRUE(client.ExecuteRequest(u"GET", U("http://us%40er:p%3Ass@127.0.0.1:" + server.PortText() + "/a?b=c")));
  // "us@er:p:ss" in Base64.
  EXPECT_EQ(LastRequest(), "GET /a?b=c HTTP/1.0\r\nHost: 127.0.0.1:" + server.PortText() +
                               "\r\nAuthorization: Basic dXNAZXI6cDpzcw==\r\nKeep-Alive: 300\r\n"
                               "Connection: keep-alive\r\nCookie: sid=42; lang=en\r\nRange: bytes=100-\r\n" +
                               kAgent + "X-Extra: 1\r\n\r\n");
  EXPECT_EQ(client.Cookies, (std::vector<UString>{u"sid=43", u"lang=en"}));
}

TEST_F(HttpClientTest, ProxyGetsAbsoluteUriAndHostWithoutDefaultPort) {
  client.ProxyHost = u"127.0.0.1";
  client.ProxyPort = U(server.PortText());
  client.ProxyUser = u"pu";
  client.ProxyPass = u"pp";
  server.Queue({Send("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok")});
  ASSERT_TRUE(Get("http://example.invalid/download/other/DB.zip"));
  EXPECT_EQ(LastRequest(), "GET http://example.invalid:80/download/other/DB.zip HTTP/1.0\r\nHost: example.invalid\r\n"
                           "Proxy-Authorization: Basic cHU6cHA=\r\nKeep-Alive: 300\r\nProxy-Connection: keep-alive\r\n" +
                               kAgent + "\r\n");
  EXPECT_EQ(Body(client), "ok");
}

TEST_F(HttpClientTest, HttpsThroughProxyAsksForATunnelFirst) {
  client.ProxyHost = u"127.0.0.1";
  client.ProxyPort = U(server.PortText());
  client.ProxyUser = u"pu";
  client.ProxyPass = u"pp";
  const std::string connect =
      "CONNECT [::1]:443 HTTP/1.0\r\nHost: [::1]:443\r\nProxy-Authorization: Basic cHU6cHA=\r\n\r\n";
  // A refused tunnel and a tunnel whose far end is no TLS server both fail.
  server.Queue({Send("HTTP/1.0 407 Proxy Authentication Required\r\nContent-Length: 0\r\n\r\n")});
  server.Queue({Send("HTTP/1.0 200 Connection established\r\n\r\n"), Send("not TLS\r\n"), Close()});
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(Get("https://[::1]/download/other/DB.zip"));
    EXPECT_EQ(LastRequest(), connect);
    EXPECT_EQ(client.ResultCode, 500);
  }
  EXPECT_EQ(server.Connections(), 2);
}

TEST(SplitURL, PartsOfUrls) {
  struct Case {
    const char16_t *url, *scheme, *user, *password, *host, *port, *path, *params, *uri;
  } cases[] = {
      {u"http://h/download/other/DB.zip", u"http", u"", u"", u"h", u"80", u"/download/other/DB.zip", u"",
       u"/download/other/DB.zip"},
      {u" http://h/x", u" http", u"", u"", u"h", u"80", u"/x", u"", u"/x"},
      {u" https://h/x", u" https", u"", u"", u"h", u"80", u"/x", u"", u"/x"},
      {u"HTTPS://h/x", u"HTTPS", u"", u"", u"h", u"443", u"/x", u"", u"/x"},
      {u"h:8080", u"http", u"", u"", u"h", u"8080", u"/", u"", u"/"},
      {u"http://u:p%41@h:81/p?q=1&r", u"http", u"u", u"p%41", u"h", u"81", u"/p", u"q=1&r", u"/p?q=1&r"},
      {u"http://u@h/a@b", u"http", u"u", u"", u"h", u"80", u"/a@b", u"", u"/a@b"},
      {u"http://h/a@b", u"http", u"", u"", u"h", u"80", u"/a@b", u"", u"/a@b"},
      {u"http://[::1]:8080/x", u"http", u"", u"", u"::1", u"8080", u"/x", u"", u"/x"},
      {u"https://[fe80::1]/", u"https", u"", u"", u"fe80::1", u"443", u"/", u"", u"/"},
      {u"http:///x", u"http", u"", u"", u"localhost", u"80", u"/x", u"", u"/x"},
      {u"ftp://h/f", u"ftp", u"", u"", u"h", u"21", u"/f", u"", u"/f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(UStringToUtf8(c.url));
    TURLParts p = THTTPClient::SplitURL(c.url);
    EXPECT_EQ(p.Scheme, c.scheme);
    EXPECT_EQ(p.User, c.user);
    EXPECT_EQ(p.Password, c.password);
    EXPECT_EQ(p.Host, c.host);
    EXPECT_EQ(p.Port, c.port);
    EXPECT_EQ(p.Path, c.path);
    EXPECT_EQ(p.Params, c.params);
    EXPECT_EQ(p.RequestURI, c.uri);
  }
}

TEST(DecodeCredential, PercentEscapes) {
  struct Case {
    std::string in, out;
  } cases[] = {{"a%41b", "aAb"},   {"%e9t%C3", "\xe9t\xc3"}, {"a%\r\nb", "ab"}, {"a%\n\rb", "ab"},
               {"a%\rb", "ab"},    {"ab%4", "ab"},           {"ab%", "ab"},     {"a%zzb", "a%zzb"},
               {"100%%41", "100%A"}};
  for (const Case& c : cases) EXPECT_EQ(THTTPClient::DecodeCredential(c.in), c.out) << c.in;
}

struct BodyCase {
  const char* name;
  const char16_t* method;
  TScript script;
  bool ok;
  int code;
  std::string body;
};

TEST_F(HttpClientTest, BodyModesAndStatusLines) {
  const BodyCase cases[] = {
      {"length", u"GET", {Send("HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhelloEXTRA"), Close()}, true, 200, "hello"},
      {"chunked wins over length", u"GET",
       {Send("HTTP/1.1 200 OK\r\nContent-Length: 3\r\nTransfer-Encoding: Chunked\r\n\r\n5\r\nhello\r\n"),
        Send("6;ext=1\r\n world\r\n0\r\nTrailer: x\r\n\r\n")},
       true, 200, "hello world"},
      {"to close", u"GET", {Send("HTTP/1.0 200 OK\r\n\r\nall of "), Send("it"), Close()}, true, 200, "all of it"},
      {"HEAD has no body", u"HEAD", {Send("HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\n")}, true, 200, ""},
      {"204 has no body", u"GET", {Send("HTTP/1.0 204 No Content\r\n\r\n")}, true, 204, ""},
      {"304 has no body", u"GET", {Send("HTTP/1.0 304 Not Modified\r\nContent-Length: 7\r\n\r\n")}, true, 304, ""},
      {"404 page", u"GET", {Send("HTTP/1.0 404 Not Found\r\nContent-Length: 4\r\n\r\nnope")}, true, 404, "nope"},
      {"100 then final", u"GET",
       {Send("HTTP/1.1 100 Continue\r\nX-Interim: 1\r\n\r\n"), Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")},
       true, 200, "ok"},
      {"no status line", u"GET", {Send("just text\r\nmore"), Close()}, true, 0, "just text\r\nmore"},
      {"split inside status line and between CR and LF", u"GET",
       {Send("HTT"), Send("P/1.0 200 OK\r"), Send("\nContent-Length: 5\r\n\r"), Send("\nbody\n")}, true, 200,
       "body\n"},
      {"LF CR line ends and lone CR", u"GET", {Send("HTTP/1.0 200 OK\n\rContent-Length: 2\r\r\nok")}, true, 200, "ok"},
  };
  for (const BodyCase& c : cases) {
    SCOPED_TRACE(c.name);
    server.Queue(c.script);
    EXPECT_EQ(Get(Base() + "/f", c.method), c.ok);
    EXPECT_EQ(client.ResultCode, c.code);
    EXPECT_EQ(Body(client), c.body);
    EXPECT_EQ(client.Document.Position(), 0);
  }
}

TEST_F(HttpClientTest, StatusWithoutReasonAndFoldedHeaders) {
  server.Queue({Send("HTTP/1.0 200\r\nX-Long: a\r\n\tb\r\nContent-Type: text/plain;\r\n  charset=x  \r\n"
                     "Content-Length: 0\r\n\r\n")});
  ASSERT_TRUE(Get(Base() + "/"));
  EXPECT_EQ(client.ResultCode, 200);
  EXPECT_EQ(client.ResultString, u"");
  EXPECT_EQ(client.Headers, (std::vector<UString>{u"HTTP/1.0 200", u"X-Long: a b", u"Content-Type: text/plain; charset=x",
                                                  u"Content-Length: 0"}));
  EXPECT_EQ(client.MimeType, u"text/plain; charset=x");
}

TEST_F(HttpClientTest, SilentOrClosingPeerFailsAndKeepsDataSoFar) {
  client.Timeout = 300;
  struct Case {
    const char* name;
    TScript script;
    int code;
    std::string body;
  } cases[] = {
      {"silent before status", {Stall()}, 500, ""},
      {"silent during headers", {Send("HTTP/1.0 200 OK\r\nContent-Le"), Stall()}, 200, ""},
      {"silent during length body", {Send("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\npartial"), Stall()}, 200,
       "partial"},
      {"silent during to-close body", {Send("HTTP/1.0 200 OK\r\n\r\npart"), Stall()}, 200, "part"},
      {"silent during chunked body", {Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n"), Stall()},
       200, "abc"},
      {"closed during length body", {Send("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nshort"), Close()}, 200, "short"},
      {"closed before the last chunk", {Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n"), Close()},
       200, "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.Queue(c.script);
    EXPECT_FALSE(Get(Base() + "/slow"));
    EXPECT_EQ(client.ResultCode, c.code);
    EXPECT_EQ(Body(client), c.body);
  }
}

TEST_F(HttpClientTest, OversizedOrHostileResponsesFail) {
  const std::string longLine = "X-Big: " + std::string(70 * 1024, 'a') + "\r\n";
  std::string manyLines;
  for (int i = 0; i < 20; ++i) manyLines += "X-" + std::to_string(i) + ": " + std::string(60 * 1024, 'b') + "\r\n";
  std::string blankFlood(1100 * 1024, '\n');
  struct Case {
    const char* name;
    std::string response;
  } cases[] = {
      {"header line over 64 KiB", "HTTP/1.0 200 OK\r\n" + longLine + "\r\nbody"},
      {"status line over 64 KiB", "HTTP/1.0 200 " + std::string(70 * 1024, 'O') + "\r\n\r\n"},
      {"header block over 1 MiB", "HTTP/1.0 200 OK\r\n" + manyLines + "\r\nbody"},
      {"empty lines before status over 1 MiB", blankFlood + "HTTP/1.0 200 OK\r\n\r\n"},
      {"chunk size overflowing 64 bits", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1FFFFFFFFFFFFFFFF0\r\nx"},
      {"chunk size beyond any body", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n80000000\r\nx"},
      {"chunk size not a number", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nx\r\n0\r\n\r\n"},
      {"content length beyond any body", "HTTP/1.0 200 OK\r\nContent-Length: 99999999999\r\n\r\nx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.Queue({Send(c.response), Stall()});
    EXPECT_FALSE(Get(Base() + "/x"));
  }
}

TEST_F(HttpClientTest, ConnectionIsReusedOnlyWhenTheResponseAllowsIt) {
  client.Protocol = u"1.1";
  const std::string ok = "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\n1";
  server.Queue({Send(ok)});
  server.Queue({Send(ok)});
  ASSERT_TRUE(Get(Base() + "/1"));
  ASSERT_TRUE(Get(Base() + "/2"));
  EXPECT_EQ(server.Connections(), 1);

  server.Queue({Send("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 1\r\n\r\n1")});
  server.Queue({Send(ok)});
  ASSERT_TRUE(Get(Base() + "/3"));
  ASSERT_TRUE(Get(Base() + "/4"));
  EXPECT_EQ(server.Connections(), 2);

  // 1.0 closes after every response, although it announces keep-alive: /5 still rides the
  // open connection, /6 needs a new one.
  client.Protocol = u"1.0";
  server.Queue({Send(ok)});
  server.Queue({Send(ok)});
  ASSERT_TRUE(Get(Base() + "/5"));
  ASSERT_TRUE(Get(Base() + "/6"));
  EXPECT_EQ(server.Connections(), 3);
  EXPECT_EQ(Body(client), "1");
}

TEST_F(HttpClientTest, BodyWaitsForContinueWithStatus100) {
  client.Protocol = u"1.1";
  client.Status100 = true;
  client.MimeType = u"application/x-test";
  client.Document.WriteBuffer("payload", 7);
  server.Queue({Send("HTTP/1.1 100 Continue\r\n\r\n"), ReadBody(), Send("HTTP/1.1 201 Created\r\nContent-Length: 0\r\n\r\n")});
  ASSERT_TRUE(client.ExecuteRequest(u"post", U(Base() + "/up")));
  EXPECT_EQ(client.ResultCode, 201);
  EXPECT_EQ(LastRequest(), "POST /up HTTP/1.1\r\nHost: 127.0.0.1:" + server.PortText() +
                               "\r\nKeep-Alive: 300\r\nConnection: keep-alive\r\n" + kAgent +
                               "Content-Type: application/x-test\r\nContent-Length: 7\r\nExpect: 100-continue\r\n\r\n"
                               "payload");
}

TEST_F(HttpClientTest, SmallBodyGoesOutWithTheHeaders) {
  client.Document.WriteBuffer("a=1", 3);
  server.Queue({Send("HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n")});
  ASSERT_TRUE(client.ExecuteRequest(u"POST", U(Base() + "/form")));
  EXPECT_TRUE(LastRequest().ends_with("Content-Type: text/html\r\nContent-Length: 3\r\n\r\na=1"));
  EXPECT_EQ(client.UploadSize, static_cast<std::int32_t>(LastRequest().size()));
}

TEST_F(HttpClientTest, LargeBodiesCrossManyReceivesAndSendsWhole) {
  // Larger than the block size from which the body's buffer asks for large pages.
  std::string big(TGrowAllocator<std::uint8_t>::LargeBlock + 7, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = char('a' + i % 23);
  const std::string half = big.substr(0, 500000), rest = big.substr(500000);
  auto hex = [](std::size_t n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%zx", n);
    return std::string(buf);
  };
  struct Case {
    const char* name;
    TScript script;
  } cases[] = {
      {"length", {Send("HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(big.size()) + "\r\n\r\n" + big)}},
      {"chunked", {Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + hex(half.size()) + "\r\n" + half),
                   Send("\r\n" + hex(rest.size()) + "\r\n" + rest + "\r\n0\r\n\r\n")}},
      {"to close", {Send("HTTP/1.0 200 OK\r\n\r\n" + half), Send(rest), Close()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.Queue(c.script);
    ASSERT_TRUE(Get(Base() + "/big"));
    EXPECT_TRUE(Body(client) == big);
  }

  // A request body beyond one send goes out after the header block, byte for byte.
  client.ResetDocument();
  client.Document.WriteBuffer(big.data(), big.size());
  server.Queue({Send("HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n")});
  ASSERT_TRUE(client.ExecuteRequest(u"PUT", U(Base() + "/up")));
  EXPECT_TRUE(LastRequest() == "PUT /up HTTP/1.0\r\nHost: 127.0.0.1:" + server.PortText() +
                                   "\r\nKeep-Alive: 300\r\nConnection: keep-alive\r\n" + kAgent +
                                   "Content-Type: text/html\r\nContent-Length: " + std::to_string(big.size()) +
                                   "\r\n\r\n" + big);
}

TEST_F(HttpClientTest, Ipv6LiteralHost) {
  TTestServer v6(true);
  if (!v6.Listening()) GTEST_SKIP() << "no IPv6 loopback";
  v6.Queue({Send("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nv6")});
  ASSERT_TRUE(Get("http://[::1]:" + v6.PortText() + "/x"));
  EXPECT_EQ(Body(client), "v6");
  EXPECT_TRUE(v6.Requests().at(0).find("\r\nHost: [::1]:" + v6.PortText() + "\r\n") != std::string::npos);
}

TEST_F(HttpClientTest, RefusedConnectionFailsWith500) {
  std::string port = server.PortText();
  {
    TTestServer closed;  // a port that was just free again
    port = closed.PortText();
  }
  EXPECT_FALSE(Get("http://127.0.0.1:" + port + "/x"));
  EXPECT_EQ(client.ResultCode, 500);
}

}  // namespace
