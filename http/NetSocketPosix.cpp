// The socket layer on POSIX systems: BSD sockets, non-blocking, with poll for the waits.
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "http/NetSocket.h"
#include "http/NetSocketAddress.h"

namespace {

// Maps errno values to the Windows codes this layer reports. EPIPE counts as a close by the peer,
// like ECONNRESET, and any value not listed becomes WSAECONNABORTED.
int SocketErrorFromErrno(int err) {
  switch (err) {
    case ECONNRESET: case EPIPE: return WSAECONNRESET;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ENETUNREACH: return WSAENETUNREACH;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    case ECONNABORTED: return WSAECONNABORTED;
    case EADDRNOTAVAIL: case EADDRINUSE: return WSAEADDRNOTAVAIL;
    case ENOBUFS: case ENOMEM: return WSAENOBUFS;
    case ENOTCONN: return WSAENOTCONN;
    default: return WSAECONNABORTED;
  }
}

int Fd(TSocketId id) { return static_cast<int>(id); }

// Waits up to timeoutMs for the socket; 0 when ready, else the socket error code.
int WaitOn(TSocketId id, TSocketWait what, std::int32_t timeoutMs) {
  // The pollfd asks only for the one event being waited for; POLLERR and POLLHUP are reported by
  // poll even when not asked for.
  pollfd p{Fd(id), static_cast<short>(what == TSocketWait::Read ? POLLIN : POLLOUT), 0};
  for (;;) {
    // A Timeout of zero or below becomes a poll timeout of 0, so the wait is a single check: a
    // socket not ready at once fails with WSAETIMEDOUT.
    int r = ::poll(&p, 1, timeoutMs > 0 ? timeoutMs : 0);
    // Readiness includes an error or hang-up on the socket, so a failed non-blocking connect also
    // returns 0 here. Connect reads SO_ERROR afterwards for that reason.
    if (r > 0) return 0;
    if (r == 0) return WSAETIMEDOUT;
    // An interrupted poll is started again with the full timeout.
    if (errno != EINTR) return SocketErrorFromErrno(errno);
  }
}

}  // namespace

// FId is reset after closing, so a second Close, or the destructor after Reset, never closes the
// descriptor twice.
void TSocketOwner::Close() {
  if (FId != kNoSocket) ::close(Fd(FId));
  FId = kNoSocket;
}

// The socket calls are part of the C library: nothing to start.
void TTcpSocket::RequireSocketLibrary() {}

bool TTcpSocket::WaitFor(TSocketWait what) {
  int err = WaitOn(FSock.Get(), what, Timeout);
  if (err) Fail(err);
  return err == 0;
}

// Tries each resolved address in order. When all fail, the code reported is the one from the last
// address tried.
bool TTcpSocket::Connect(const std::string& host, const std::string& port, const std::string& bindIP) {
  CloseSocket();
  FLastError = 0;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_ADDRCONFIG;
  addrinfo* raw = nullptr;
  if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &raw) != 0) {
    // A machine with nothing but loopback configured has no address families to offer
    // under AI_ADDRCONFIG; ask again without it.
    hints.ai_flags = 0;
    raw = nullptr;
    if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &raw) != 0) {
      Fail(WSAHOST_NOT_FOUND);
      return false;
    }
  }
  std::unique_ptr<addrinfo, TAddrInfoFree> list(raw);
  // Starts as WSAHOST_NOT_FOUND, so an address list whose entries are all skipped still reports a
  // lookup failure.
  int err = WSAHOST_NOT_FOUND;
  for (addrinfo* a = list.get(); a; a = a->ai_next) {
    // SOCK_CLOEXEC keeps the descriptor from leaking into programs started with exec.
    int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      err = SocketErrorFromErrno(errno);
      continue;
    }
    // s owns the descriptor from here on, so each continue below closes the socket of a failed
    // attempt.
    TSocketOwner s(static_cast<TSocketId>(fd));
    SetConnectionOptions(fd, SizeRecvBuffer, SizeSendBuffer);
    if (!BindLocal(fd, a->ai_family, bindIP)) {
      err = WSAEADDRNOTAVAIL;
      continue;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
      if (errno != EINPROGRESS) {
        err = SocketErrorFromErrno(errno);
        continue;
      }
      if ((err = WaitOn(s.Get(), TSocketWait::Write, Timeout)) != 0) continue;
      int soErr = 0;
      socklen_t len = sizeof soErr;
      ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soErr, &len);
      // SO_ERROR holds the outcome of the pending connect; 0 means it succeeded.
      if (soErr != 0) {
        err = SocketErrorFromErrno(soErr);
        continue;
      }
    }
    FSock = std::move(s);
    // A non-positive SizeRecvBuffer falls back to 65536. For example, SizeRecvBuffer 0 gives a
    // 65536-byte buffer.
    FBuf.resize(static_cast<std::size_t>(SizeRecvBuffer > 0 ? SizeRecvBuffer : 65536));
    FLastError = 0;
    return true;
  }
  Fail(err);
  return false;
}

std::ptrdiff_t TTcpSocket::SysSend(const std::uint8_t* data, std::size_t size) {
  for (;;) {
    // MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE, reported as WSAECONNRESET,
    // instead of raising SIGPIPE.
    ssize_t n = ::send(Fd(FSock.Get()), data, size, MSG_NOSIGNAL);
    if (n >= 0) return n;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    if (errno != EINTR) {
      Fail(SocketErrorFromErrno(errno));
      return -1;
    }
  }
}

std::ptrdiff_t TTcpSocket::SysRecv(std::uint8_t* dest, std::size_t max) {
  for (;;) {
    ssize_t n = ::recv(Fd(FSock.Get()), dest, max, 0);
    if (n > 0) return n;
    // recv returning 0 is an orderly close by the peer; it is reported as WSAECONNRESET.
    if (n == 0) {
      Fail(WSAECONNRESET);
      return -1;
    }
    // Would-block returns 0, and the caller then waits with WaitFor before trying again.
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    if (errno != EINTR) {
      Fail(SocketErrorFromErrno(errno));
      return -1;
    }
  }
}

bool TTcpSocket::SysReadable() {
  pollfd p{Fd(FSock.Get()), POLLIN, 0};
  // This is a zero-timeout check. Any nonzero poll result, -1 included, counts as data or a close.
  return ::poll(&p, 1, 0) != 0;
}
