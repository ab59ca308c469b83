// The socket layer's common part: TLS dispatch, sending, line reading and buffering.
// The system calls live in NetSocketPosix.cpp and NetSocketWin32.cpp.
#include "http/NetSocket.h"

#include <algorithm>
#include <cstring>

#include "http/NetSocketTls.h"

TTcpSocket::TTcpSocket() { RequireSocketLibrary(); }

TTcpSocket::~TTcpSocket() { CloseSocket(); }

bool TTcpSocket::Connected() const { return FSock.Valid(); }
bool TTcpSocket::UsesTls() const { return FTls != nullptr; }

// Shuts TLS down before the socket is closed, then clears buffered bytes and any pending line-end
// partner so a new connection starts empty.
void TTcpSocket::CloseSocket() {
  if (FTls) {
    FTls->Shutdown();
    FTls.reset();
  }
  FSock.Reset();
  FBufStart = FBufEnd = 0;
  FDropPartner = 0;
}

bool TTcpSocket::StartTls(const std::string& host) {
  if (!FSock.Valid()) {
    Fail(WSAENOTCONN);
    return false;
  }
  int err = 0;
  FTlsFailure.clear();
  // The handshake waits through WaitFor, so this socket's timeout applies to it.
  FTls = TTlsSession::Handshake(FSock.Get(), host, CAFile, CAPath, [this](TSocketWait w) { return WaitFor(w); }, err,
                                FTlsFailure);
  if (!FTls) {
    // Without an error code from the handshake, WSASYSNOTREADY is reported, and a generic message
    // is used when none was given.
    Fail(err ? err : WSASYSNOTREADY);
    if (FTlsFailure.empty()) FTlsFailure = TlsFailure(host, "the handshake failed");
    return false;
  }
  return true;
}

std::string TlsFailure(const std::string& host, const std::string& what) { return "TLS with " + host + ": " + what; }

std::string TlsCheckFailure(const std::string& host, TTlsCheck check) {
  const char* what = "";
  switch (check) {
    case TTlsCheck::Name: what = "the name check failed: the server's certificate is for another name"; break;
    case TTlsCheck::Chain:
      what = "the chain check failed: the server's certificate is not issued by a trusted authority";
      break;
    case TTlsCheck::Validity:
      what = "the validity check failed: the server's certificate has expired or is not yet valid";
      break;
    case TTlsCheck::Signature:
      what = "the signature check failed: a signature in the server's certificate chain is not valid";
      break;
    case TTlsCheck::Revocation:
      what = "the revocation check failed: the server's certificate has been revoked";
      break;
    case TTlsCheck::Usage:
      what = "the usage check failed: the server's certificate is not for server authentication";
      break;
  }
  return TlsFailure(host, what);
}

bool TTcpSocket::SendBuffer(const void* data, std::size_t size) {
  if (!FSock.Valid()) {
    Fail(WSAENOTCONN);
    return false;
  }
  auto* p = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    // Every TLS result either continues the loop or returns, so the plain send below runs only
    // without TLS.
    if (FTls) {
      std::size_t done = 0;
      switch (FTls->Write(p, size, done)) {
        case TTlsSession::ioOk: p += done; size -= done; continue;
        case TTlsSession::ioWantRead: if (!WaitFor(TSocketWait::Read)) return false; continue;
        case TTlsSession::ioWantWrite: if (!WaitFor(TSocketWait::Write)) return false; continue;
        case TTlsSession::ioClosed: Fail(WSAECONNRESET); return false;
        case TTlsSession::ioError: Fail(WSAECONNABORTED); return false;
      }
    }
    std::ptrdiff_t n = SysSend(p, size);
    if (n < 0) return false;
    // Zero bytes sent means the socket would block: wait until it is writable and try again.
    if (n == 0) {
      if (!WaitFor(TSocketWait::Write)) return false;
      continue;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Receives one packet into dest, waiting up to Timeout for it; 0 on failure.
std::size_t TTcpSocket::RawRecv(std::uint8_t* dest, std::size_t max) {
  if (!FSock.Valid()) {
    Fail(WSAENOTCONN);
    return 0;
  }
  // A TLS read may need to write first (ioWantWrite), so both kinds of wait are handled.
  for (;;) {
    if (FTls) {
      std::size_t done = 0;
      switch (FTls->Read(dest, max, done)) {
        case TTlsSession::ioOk: return done;
        case TTlsSession::ioWantRead: if (!WaitFor(TSocketWait::Read)) return 0; continue;
        case TTlsSession::ioWantWrite: if (!WaitFor(TSocketWait::Write)) return 0; continue;
        case TTlsSession::ioClosed: Fail(WSAECONNRESET); return 0;
        case TTlsSession::ioError: Fail(WSAECONNABORTED); return 0;
      }
    }
    std::ptrdiff_t n = SysRecv(dest, max);
    if (n > 0) return static_cast<std::size_t>(n);
    // Zero received is treated as no data yet: the call waits for readability and returns 0 only
    // when that wait fails.
    if (n < 0 || !WaitFor(TSocketWait::Read)) return 0;
  }
}

// Refills the empty line buffer with the next packet, dropping a pending line-end partner.
bool TTcpSocket::Fill() {
  // When the previous line ended on a CR or LF at the end of a packet, a matching partner at the
  // start of this packet is dropped; a packet holding only that byte makes the loop read another.
  for (;;) {
    std::size_t n = RawRecv(FBuf.data(), FBuf.size());
    if (n == 0) return false;
    FBufStart = 0;
    FBufEnd = n;
    if (FDropPartner) {
      if (FBuf[0] == FDropPartner) FBufStart = 1;
      FDropPartner = 0;
    }
    if (FBufStart < FBufEnd) return true;
  }
}

// Accepts CR, LF, CR LF or LF CR as a line end. With "ab\r\ncd" buffered it returns "ab" and
// leaves "cd" for the next call. On failure it returns an empty string, so callers must check
// LastError to tell it from an empty line.
std::string TTcpSocket::ReadLine() {
  std::string line;
  for (;;) {
    if (FBufStart == FBufEnd && !Fill()) return {};
    const std::uint8_t* b = FBuf.data();
    std::size_t i = FBufStart;
    while (i < FBufEnd && b[i] != '\r' && b[i] != '\n') ++i;
    // A MaxLineLength of 0 means no limit; the limit applies to the line without its end.
    if (MaxLineLength && line.size() + (i - FBufStart) > MaxLineLength) {
      Fail(WSAEMSGSIZE);
      return {};
    }
    line.append(reinterpret_cast<const char*>(b + FBufStart), i - FBufStart);
    // No line end in the buffer: keep what was read and refill.
    if (i == FBufEnd) {
      FBufStart = FBufEnd;
      continue;
    }
    std::uint8_t partner = b[i] == '\r' ? '\n' : '\r';
    ++i;
    if (i < FBufEnd) {
      if (b[i] == partner) ++i;
    } else {
      FDropPartner = partner;
    }
    FBufStart = i;
    return line;
  }
}

std::size_t TTcpSocket::ReadSome(std::uint8_t* dest, std::size_t max) {
  // Refills only when a partner is pending, so that byte is dropped before body bytes are handed
  // out; otherwise data goes straight into dest, bypassing FBuf.
  if (FBufStart == FBufEnd && FDropPartner && !Fill()) return 0;
  if (FBufStart < FBufEnd) {
    std::size_t n = std::min(max, FBufEnd - FBufStart);
    std::memcpy(dest, FBuf.data() + FBufStart, n);
    FBufStart += n;
    return n;
  }
  return RawRecv(dest, std::min(max, FBuf.size()));
}

// An idle connection should have nothing to read, so buffered bytes, pending TLS data or a
// readable socket make it unfit for reuse.
bool TTcpSocket::IdleAndOpen() {
  if (!FSock.Valid() || FBufStart != FBufEnd) return false;
  if (FTls && FTls->Pending() > 0) return false;
  return !SysReadable();
}

TNetClient::TNetClient() = default;
