// What the two sides of the test server's socket calls share: the loopback listener and
// the send loop. Included by TestSocketPosix.cpp and TestSocketWin32.cpp only, after their
// system headers, which declare the same calls on both platforms.
#pragma once

#include <cstddef>
#include <cstdint>

namespace test_socket {

// Binds s to 127.0.0.1 (or ::1 with ipv6) on a port the system chooses, listens, and
// gives that port; false on failure.
template <class Socket>
bool ListenOnLoopbackPort(Socket s, bool ipv6, std::uint16_t& port) {
  sockaddr_storage ss{};
  socklen_t len;
  if (ipv6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&ss);
    a->sin6_family = AF_INET6;
    a->sin6_addr = in6addr_loopback;
    len = sizeof *a;
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&ss);
    a->sin_family = AF_INET;
    a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    len = sizeof *a;
  }
  if (::bind(s, reinterpret_cast<sockaddr*>(&ss), len) != 0 || ::listen(s, 8) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&ss), &len) != 0)
    return false;
  port = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port : reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
  return true;
}

// Sends all size bytes through sendSome(data, size), which sends a part and returns its
// byte count, 0 or less on failure; false on failure.
template <class SendSome>
bool SendAllBy(const char* data, std::size_t size, SendSome sendSome) {
  while (size > 0) {
    const auto n = sendSome(data, size);
    if (n <= 0) return false;
    data += n;
    size -= std::size_t(n);
  }
  return true;
}

}  // namespace test_socket
