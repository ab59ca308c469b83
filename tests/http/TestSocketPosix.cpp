/*
 * Implements the test server's socket calls on POSIX, where TSocketId values are file descriptors.
 * Sockets are created and accepted with close-on-exec, and accepted ones send without Nagle's
 * delay.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/http/TestSocket.h"
#include "tests/http/TestSocketCommon.h"

namespace test_socket {

namespace {
int Fd(TSocketId s) { return static_cast<int>(s); }
}  // namespace

TSocketOwner ListenOnLoopback(bool ipv6, std::uint16_t& port) {
  int fd = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return {};
  TSocketOwner s(static_cast<TSocketId>(fd));
  int one = 1;
  // Lets the bind succeed on an address that earlier connections still hold.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (!ListenOnLoopbackPort(fd, ipv6, port)) return {};
  return s;
}

TSocketOwner Accept(TSocketId listener) {
  int fd = ::accept4(Fd(listener), nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return {};
  int one = 1;
  // Small scripted packets then leave at once instead of being held back and merged.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return TSocketOwner(static_cast<TSocketId>(fd));
}

int WaitReadable(TSocketId s, int ms) {
  pollfd p{Fd(s), POLLIN, 0};
  int r = ::poll(&p, 1, ms);
  // poll returns the number of ready descriptors; any positive count becomes 1, while 0 (timeout)
  // and -1 (failure) pass through.
  return r > 0 ? 1 : r;
}

int Receive(TSocketId s, char* buf, int size) { return int(::recv(Fd(s), buf, std::size_t(size), 0)); }

bool SendAll(TSocketId s, const char* data, std::size_t size) {
  // MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising SIGPIPE,
  // which would end the test process.
  return SendAllBy(data, size, [s](const char* part, std::size_t n) { return ::send(Fd(s), part, n, MSG_NOSIGNAL); });
}

}  // namespace test_socket
