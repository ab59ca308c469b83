// The Windows side of the socket layer: starting Windows Sockets.
#include <winsock2.h>

#include <gtest/gtest.h>

#include <string>

#include "http/HttpClient.h"
#include "http/NetSocketWin32.h"
#include "tests/http/TestServer.h"

namespace {

TEST(Winsock, StartsAtTwoPointTwoAndRefusesOtherVersionsWithTheLoadError) {
  EXPECT_NO_THROW(THTTPClient());  // starts Windows Sockets for the program
  struct Case {
    std::uint16_t version;
    bool started;
  } cases[] = {{MAKEWORD(2, 2), true}, {MAKEWORD(0, 0), false}, {MAKEWORD(3, 0), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    TWinsockStart start(c.version);
    EXPECT_EQ(start.Started(), c.started);
    if (c.started) {
      EXPECT_NO_THROW(start.Require());
      continue;
    }
    EXPECT_NE(start.Error(), 0);
    try {
      start.Require();
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message, u"Error loading Socket interface (ws2_32.dll)!");
    }
  }
  // Stopping the starts above leaves the client library's own start running.
  TTestServer server;
  ASSERT_TRUE(server.Listening());
  server.Queue({Send("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok")});
  THTTPClient client;
  client.Timeout = 3000;
  EXPECT_TRUE(client.ExecuteRequest(u"GET", U("http://127.0.0.1:" + server.PortText() + "/")));
}

}  // namespace
