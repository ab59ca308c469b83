// The TLS session of one socket. One backend per platform: OpenSSL loaded at run time on
// POSIX systems (NetSocketTls.cpp), the system's Schannel on Windows
// (NetSocketTlsSchannel.cpp). Internal to the socket layer.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "http/NetSocket.h"

// The certificate checks a TLS backend makes, for the reason a refused server is given.
enum class TTlsCheck { Name, Chain, Validity, Signature, Revocation, Usage };

// "TLS with <host>: <what>", the form of every reason a handshake gives.
std::string TlsFailure(const std::string& host, const std::string& what);
// The reason for a server certificate that failed check, naming the check and host.
std::string TlsCheckFailure(const std::string& host, TTlsCheck check);

class TTlsSession {
 public:
  enum TIoState { ioOk, ioWantRead, ioWantWrite, ioClosed, ioError };

  // Waits until the socket is ready; false on timeout or error (the waiter records the
  // error itself).
  using TWaiter = std::function<bool(TSocketWait what)>;

  // Runs a client handshake on the connected non-blocking socket with SNI and
  // certificate checks against host. Returns null, sets error to a socket error code and
  // reason to a sentence naming the host and what failed (which certificate check, or
  // the handshake itself) when TLS is unavailable, the handshake fails or the
  // certificate is refused. caFile and caPath add trust where the backend reads such
  // files (OpenSSL); Schannel trusts the system's root store alone.
  static std::unique_ptr<TTlsSession> Handshake(TSocketId socket, const std::string& host,
                                                const std::string& caFile,
                                                const std::string& caPath,
                                                const TWaiter& wait, int& error,
                                                std::string& reason);
  ~TTlsSession();
  TTlsSession(const TTlsSession&) = delete;
  TTlsSession& operator=(const TTlsSession&) = delete;

  TIoState Read(void* dest, std::size_t max, std::size_t& done);
  TIoState Write(const void* data, std::size_t size, std::size_t& done);
  // Decrypted bytes ready to be read without touching the socket.
  std::size_t Pending() const;
  // Sends a close notification (close_notify) without waiting for the answer.
  void Shutdown();

 private:
  struct Impl;
  explicit TTlsSession(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> FImpl;
};
