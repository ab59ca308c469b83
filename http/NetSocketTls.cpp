// TLS for the socket layer on POSIX systems. libssl and libcrypto are loaded at run time,
// so the client works for plain http on a system without them; https then fails in the
// handshake.
#include "http/NetSocketTls.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "http/NetSocket.h"
#include "http/NetSocketTlsApi.h"

namespace {

// Constants of the OpenSSL interface (stable across 1.1 and 3).
constexpr int kSslVerifyPeer = 1;
// These are SSL_get_error results, read by Impl::State.
constexpr int kSslErrorSsl = 1;
constexpr int kSslErrorWantRead = 2;
constexpr int kSslErrorWantWrite = 3;
constexpr int kSslErrorSyscall = 5;
constexpr int kSslErrorZeroReturn = 6;
// These are control command codes passed to SSL_CTX_ctrl and SSL_ctrl, which stand behind
// OpenSSL's macros for setting SNI and the minimum protocol version.
constexpr int kSslCtrlSetTlsextHostname = 55;
constexpr int kSslCtrlSetMinProtoVersion = 123;
constexpr long kTlsextNametypeHostName = 0;
constexpr long kTls12Version = 0x0303;
// With this flag, a wildcard in a certificate name matches only a whole label, never part of one.
constexpr unsigned kX509CheckFlagNoPartialWildcards = 0x4;
constexpr long kX509VOk = 0;
// Together with the shift and mask in Impl::State, these two identify the unexpected-end-of-file
// error, which is treated as a close.
constexpr unsigned long kErrLibSsl = 20;
constexpr unsigned long kSslRUnexpectedEof = 294;

// The check behind an X509_V_ERR_* verification result.
TTlsCheck CheckOfVerifyResult(long result) {
  // Any result not listed here is reported as a chain failure.
  switch (result) {
    case 62:  // hostname mismatch
    case 63:  // e-mail mismatch
    case 64:  // IP address mismatch
      return TTlsCheck::Name;
    case 9:   // not yet valid
    case 10:  // expired
    case 13: case 14:  // unreadable validity dates
      return TTlsCheck::Validity;
    case 7: case 8:  // certificate or CRL signature failure
      return TTlsCheck::Signature;
    case 23: return TTlsCheck::Revocation;
    case 26: return TTlsCheck::Usage;  // invalid purpose
    default: return TTlsCheck::Chain;  // unknown issuer, self-signed, untrusted and the rest
  }
}

// This is process-wide state. tried stays true after a failed load, so the libraries are not
// looked for again until SetTlsLibraryNames clears it.
struct TTlsLibraries {
  std::vector<std::string> sslNames = DefaultSslNames();
  std::vector<std::string> cryptoNames = DefaultCryptoNames();
  bool tried = false;
  std::unique_ptr<TSslApi> api;
};

TTlsLibraries& Libraries() {
  static TTlsLibraries libs;
  return libs;
}

// Looks up name in lib and stores it in fn. The result is false when the symbol is absent.
template <class F>
bool Bind(const TDynLib& lib, F& fn, const char* name) {
  fn = lib.Function<F>(name);
  return fn != nullptr;
}

// libcrypto is loaded before libssl. A missing library or symbol, or a failed OPENSSL_init_ssl,
// discards the pair, and the unique_ptr unloads whatever was loaded. X509, d2i and ERR functions
// come from libcrypto, the rest from libssl.
std::unique_ptr<TSslApi> LoadPair(const std::string& cryptoName, const std::string& sslName) {
  auto api = std::make_unique<TSslApi>();
  api->crypto = TDynLib::TryLoad({cryptoName.c_str()});
  if (!api->crypto) return nullptr;
  api->ssl = TDynLib::TryLoad({sslName.c_str()});
  if (!api->ssl) return nullptr;
  const TDynLib& s = *api->ssl;
  const TDynLib& c = *api->crypto;
  bool ok = Bind(s, api->OPENSSL_init_ssl, "OPENSSL_init_ssl") &&
            Bind(s, api->TLS_client_method, "TLS_client_method") &&
            Bind(s, api->SSL_CTX_new, "SSL_CTX_new") && Bind(s, api->SSL_CTX_free, "SSL_CTX_free") &&
            Bind(s, api->SSL_CTX_set_verify, "SSL_CTX_set_verify") &&
            Bind(s, api->SSL_CTX_set_default_verify_paths, "SSL_CTX_set_default_verify_paths") &&
            Bind(s, api->SSL_CTX_load_verify_locations, "SSL_CTX_load_verify_locations") &&
            Bind(s, api->SSL_CTX_ctrl, "SSL_CTX_ctrl") &&
            Bind(s, api->SSL_CTX_get_cert_store, "SSL_CTX_get_cert_store") && Bind(s, api->SSL_new, "SSL_new") &&
            Bind(s, api->SSL_free, "SSL_free") && Bind(s, api->SSL_set_fd, "SSL_set_fd") &&
            Bind(s, api->SSL_ctrl, "SSL_ctrl") && Bind(s, api->SSL_set1_host, "SSL_set1_host") &&
            Bind(s, api->SSL_set_hostflags, "SSL_set_hostflags") &&
            Bind(s, api->SSL_get0_param, "SSL_get0_param") &&
            Bind(c, api->X509_VERIFY_PARAM_set1_ip_asc, "X509_VERIFY_PARAM_set1_ip_asc") &&
            Bind(s, api->SSL_connect, "SSL_connect") && Bind(s, api->SSL_read, "SSL_read") &&
            Bind(s, api->SSL_write, "SSL_write") && Bind(s, api->SSL_get_error, "SSL_get_error") &&
            Bind(s, api->SSL_pending, "SSL_pending") && Bind(s, api->SSL_shutdown, "SSL_shutdown") &&
            Bind(s, api->SSL_get_verify_result, "SSL_get_verify_result") &&
            Bind(c, api->d2i_X509, "d2i_X509") && Bind(c, api->X509_free, "X509_free") &&
            Bind(c, api->X509_STORE_add_cert, "X509_STORE_add_cert") &&
            Bind(c, api->ERR_clear_error, "ERR_clear_error") &&
            Bind(c, api->ERR_peek_error, "ERR_peek_error");
  // OPENSSL_init_ssl returns 1 on success; any other value rejects the pair.
  if (!ok || api->OPENSSL_init_ssl(0, nullptr) != 1) return nullptr;
  return api;
}

const TSslApi* Api() {
  TTlsLibraries& libs = Libraries();
  if (!libs.tried) {
    libs.tried = true;
    // Names are paired by index, and only as many pairs as the shorter list holds are tried. With
    // three ssl names and two crypto names, two pairs are tried. The first pair that loads
    // completely wins.
    std::size_t n = std::min(libs.sslNames.size(), libs.cryptoNames.size());
    for (std::size_t i = 0; i < n && !libs.api; ++i) libs.api = LoadPair(libs.cryptoNames[i], libs.sslNames[i]);
  }
  return libs.api.get();
}

}  // namespace

void SetTlsLibraryNames(std::vector<std::string> sslNames, std::vector<std::string> cryptoNames) {
  TTlsLibraries& libs = Libraries();
  // The loaded API is released before the names are replaced, so the next Api call loads afresh.
  libs.api.reset();
  libs.tried = false;
  libs.sslNames = std::move(sslNames);
  libs.cryptoNames = std::move(cryptoNames);
}

void ResetTlsLibraryNames() { SetTlsLibraryNames(DefaultSslNames(), DefaultCryptoNames()); }

bool TlsAvailable() { return Api() != nullptr; }

std::string TlsUnavailableReason() {
  if (Api()) return {};
  const TTlsLibraries& libs = Libraries();
  std::string names;
  std::size_t n = std::min(libs.sslNames.size(), libs.cryptoNames.size());
  for (std::size_t i = 0; i < n; ++i)
    names += (i ? ", " : "") + libs.sslNames[i] + " with " + libs.cryptoNames[i];
  return "TLS is unavailable: no usable OpenSSL library pair among " + (names.empty() ? "(none)" : names);
}

// Owns the SSL object and its context. The destructor frees whichever exist, SSL before context,
// so each early return in Handshake releases a partly built session.
struct TTlsSession::Impl {
  const TSslApi* api = nullptr;
  void* ctx = nullptr;
  void* ssl = nullptr;
  ~Impl() {
    if (ssl) api->SSL_free(ssl);
    if (ctx) api->SSL_CTX_free(ctx);
  }
  // Classifies the outcome of an SSL call that returned r.
  TIoState State(int r) const {
    int e = api->SSL_get_error(ssl, r);
    switch (e) {
      case kSslErrorWantRead: return ioWantRead;
      case kSslErrorWantWrite: return ioWantWrite;
      case kSslErrorZeroReturn: return ioClosed;
      case kSslErrorSyscall:
        // OpenSSL 1.1 reports a close without close_notify this way.
        return api->ERR_peek_error() == 0 && r == 0 ? ioClosed : ioError;
      case kSslErrorSsl: {
        unsigned long err = api->ERR_peek_error();
        // Splits the packed error code into its library bits (above bit 23) and its reason bits
        // (the low 23). Only the SSL library's unexpected-EOF reason counts as a close.
        bool eof = ((err >> 23) & 0xFF) == kErrLibSsl && (err & 0x7FFFFF) == kSslRUnexpectedEof;
        return eof ? ioClosed : ioError;
      }
      default: return ioError;
    }
  }
};

TTlsSession::TTlsSession(std::unique_ptr<Impl> impl) : FImpl(std::move(impl)) {}
TTlsSession::~TTlsSession() = default;

std::unique_ptr<TTlsSession> TTlsSession::Handshake(TSocketId socket, const std::string& host, const std::string& caFile,
                                                    const std::string& caPath, const TWaiter& wait, int& error,
                                                    std::string& reason) {
  // error stays WSASYSNOTREADY on every null return and is cleared only on success.
  error = WSASYSNOTREADY;
  const TSslApi* api = Api();
  if (!api) {
    reason = TlsFailure(host, TlsUnavailableReason());
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->api = api;
  // Clearing the queue first means State's ERR_peek_error sees only errors raised by this
  // handshake.
  api->ERR_clear_error();
  impl->ctx = api->SSL_CTX_new(api->TLS_client_method());
  if (!impl->ctx) return nullptr;
  // Sets TLS 1.2 as the lowest version the handshake accepts.
  api->SSL_CTX_ctrl(impl->ctx, kSslCtrlSetMinProtoVersion, kTls12Version, nullptr);
  // Peer verification without a callback: a certificate that fails the checks ends the handshake.
  api->SSL_CTX_set_verify(impl->ctx, kSslVerifyPeer, nullptr);
  // The system's roots are added first; caFile and caPath only add to them. An empty string is
  // passed as null, so either one may be given alone.
  AddSystemTrust(*api, impl->ctx);
  if (!caFile.empty() || !caPath.empty()) {
    if (api->SSL_CTX_load_verify_locations(impl->ctx, caFile.empty() ? nullptr : caFile.c_str(),
                                           caPath.empty() ? nullptr : caPath.c_str()) != 1)
      return nullptr;
  }
  impl->ssl = api->SSL_new(impl->ctx);
  if (!impl->ssl || api->SSL_set_fd(impl->ssl, static_cast<int>(socket)) != 1) return nullptr;
  // An IP literal is checked against the certificate's IP addresses and sends no SNI. A name is
  // sent as SNI and checked as a host name.
  if (IsIpLiteral(host)) {
    if (api->X509_VERIFY_PARAM_set1_ip_asc(api->SSL_get0_param(impl->ssl), host.c_str()) != 1) return nullptr;
  } else {
    if (api->SSL_ctrl(impl->ssl, kSslCtrlSetTlsextHostname, kTlsextNametypeHostName,
                      const_cast<char*>(host.c_str())) != 1)
      return nullptr;
    api->SSL_set_hostflags(impl->ssl, kX509CheckFlagNoPartialWildcards);
    if (api->SSL_set1_host(impl->ssl, host.c_str()) != 1) return nullptr;
  }
  bool connected = false;
  TIoState last = ioError;
  // On the non-blocking socket, SSL_connect asks to wait for reading or writing. The waiter blocks
  // until the socket is ready, bounded by Timeout, and the call is repeated.
  for (;;) {
    int r = RunSslCall([&] { return api->SSL_connect(impl->ssl); });
    if (r == 1) {
      connected = true;
      break;
    }
    TIoState st = last = impl->State(r);
    if (st == ioWantRead || st == ioWantWrite) {
      if (!wait(st == ioWantRead ? TSocketWait::Read : TSocketWait::Write)) {
        error = WSASYSNOTREADY;
        reason = TlsFailure(host, "no answer from the server during the handshake");
        return nullptr;
      }
      continue;
    }
    // Any other outcome ends the loop with connected false. last keeps its state for the reason
    // given below.
    break;
  }
  // A refused certificate ends the handshake itself; its verification result names why.
  long verified = api->SSL_get_verify_result(impl->ssl);
  // This is checked before connected so that a refused certificate reports its check. If the
  // handshake broke before any certificate was checked, the result stays OK and the generic reason
  // below applies.
  if (verified != kX509VOk) {
    reason = TlsCheckFailure(host, CheckOfVerifyResult(verified));
    return nullptr;
  }
  if (!connected) {
    reason = TlsFailure(host, last == ioClosed ? "the server closed the connection during the handshake"
                                               : "the handshake failed");
    return nullptr;
  }
  error = 0;
  return std::unique_ptr<TTlsSession>(new TTlsSession(std::move(impl)));
}

TTlsSession::TIoState TTlsSession::Read(void* dest, std::size_t max, std::size_t& done) {
  done = 0;
  FImpl->api->ERR_clear_error();
  // SSL_read takes an int count, so requests above INT_MAX are clamped. done is set only when
  // bytes were read.
  int r = RunSslCall(
      [&] { return FImpl->api->SSL_read(FImpl->ssl, dest, static_cast<int>(std::min<std::size_t>(max, INT_MAX))); });
  if (r > 0) {
    done = static_cast<std::size_t>(r);
    return ioOk;
  }
  return FImpl->State(r);
}

TTlsSession::TIoState TTlsSession::Write(const void* data, std::size_t size, std::size_t& done) {
  done = 0;
  FImpl->api->ERR_clear_error();
  int r = RunSslCall(
      [&] { return FImpl->api->SSL_write(FImpl->ssl, data, static_cast<int>(std::min<std::size_t>(size, INT_MAX))); });
  if (r > 0) {
    done = static_cast<std::size_t>(r);
    return ioOk;
  }
  return FImpl->State(r);
}

std::size_t TTlsSession::Pending() const {
  int n = FImpl->api->SSL_pending(FImpl->ssl);
  // A negative SSL_pending result is reported as 0.
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

void TTlsSession::Shutdown() {
  FImpl->api->ERR_clear_error();
  // The result is ignored. RunSslCall keeps a write to a peer that has already closed from ending
  // the process.
  RunSslCall([&] { return FImpl->api->SSL_shutdown(FImpl->ssl); });
}
