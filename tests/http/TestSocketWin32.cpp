#include <winsock2.h>
#include <ws2tcpip.h>

#include "tests/http/TestSocket.h"
#include "tests/http/TestSocketCommon.h"

namespace test_socket {

namespace {
SOCKET Sock(TSocketId s) { return static_cast<SOCKET>(s); }
}  // namespace

TSocketOwner ListenOnLoopback(bool ipv6, std::uint16_t& port) {
  // The server uses the Windows Sockets start of the client library, which its first
  // socket makes; so every test with a server also checks that start.
  TTcpSocket{};
  SOCKET h = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (h == INVALID_SOCKET) return {};
  TSocketOwner s(static_cast<TSocketId>(h));
  if (!ListenOnLoopbackPort(h, ipv6, port)) return {};
  return s;
}

TSocketOwner Accept(TSocketId listener) {
  SOCKET h = ::accept(Sock(listener), nullptr, nullptr);
  if (h == INVALID_SOCKET) return {};
  BOOL one = TRUE;
  ::setsockopt(h, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
  return TSocketOwner(static_cast<TSocketId>(h));
}

int WaitReadable(TSocketId s, int ms) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(Sock(s), &readable);
  timeval tv{ms / 1000, (ms % 1000) * 1000};
  int r = ::select(0, &readable, nullptr, nullptr, &tv);
  return r > 0 ? 1 : r == 0 ? 0 : -1;
}

int Receive(TSocketId s, char* buf, int size) { return ::recv(Sock(s), buf, size, 0); }

bool SendAll(TSocketId s, const char* data, std::size_t size) {
  return SendAllBy(data, size, [s](const char* part, std::size_t n) {
    return ::send(Sock(s), part, n < 65536 ? int(n) : 65536, 0);
  });
}

}  // namespace test_socket
