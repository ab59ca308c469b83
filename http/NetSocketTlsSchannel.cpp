// TLS on Windows through the system's Schannel (SSPI). The system chooses the protocol
// versions and ciphers and keeps them current; nothing is loaded at run time. The
// server's certificate is checked here, after the handshake: its chain must lead to a
// root in the system's store, and the system's SSL policy must accept it for the host.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <wincrypt.h>
#define SECURITY_WIN32
#include <security.h>
// SCH_CREDENTIALS is declared only with this, and needs UNICODE_STRING from subauth.h.
#define SCHANNEL_USE_BLACKLISTS
#include <subauth.h>
#include <schannel.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "http/NetSocket.h"
#include "http/NetSocketTls.h"

namespace {

// The largest TLS record on the wire: a 5-byte header and at most 2^14 + 2048 bytes of
// protected data.
constexpr std::size_t kMaxRecord = 5 + 16384 + 2048;
// Received bytes not yet decrypted: room for two whole records, so that one receive can
// bring the end of one record and the next. A record that does not fit is refused.
constexpr std::size_t kRecordCapacity = 2 * kMaxRecord;
// The server's handshake messages (its certificates included) held at once.
constexpr std::size_t kHandshakeCapacity = 128 * 1024;
// The content type of a TLS record that carries an alert.
constexpr std::uint8_t kAlertRecord = 21;
// Plain bytes put in one record.
constexpr std::size_t kMaxPiece = 16384;

constexpr DWORD kContextFlags = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                                ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM | ISC_REQ_EXTENDED_ERROR |
                                ISC_REQ_MANUAL_CRED_VALIDATION;

std::string Hex(long code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(code));
  return text;
}

std::wstring Wide(const std::string& s) {
  if (s.empty()) return {};
  int n = ::MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) ::MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

struct TContextBufferFree {
  void operator()(void* p) const { ::FreeContextBuffer(p); }
};
using TContextBuffer = std::unique_ptr<void, TContextBufferFree>;

struct TCertFree {
  void operator()(const CERT_CONTEXT* c) const { ::CertFreeCertificateContext(c); }
};
struct TChainFree {
  void operator()(const CERT_CHAIN_CONTEXT* c) const { ::CertFreeCertificateChain(c); }
};

// Outbound Schannel credentials that check nothing themselves (the session checks the
// server's certificate) and offer no client certificate.
class TCredentials {
 public:
  TCredentials() = default;
  ~TCredentials() {
    if (FValid) ::FreeCredentialsHandle(&FHandle);
  }
  TCredentials(const TCredentials&) = delete;
  TCredentials& operator=(const TCredentials&) = delete;

  // SCH_CREDENTIALS first, under which newer systems enable TLS 1.3; SCHANNEL_CRED where
  // the system does not know it. The protocol versions are the system's defaults.
  SECURITY_STATUS Acquire() {
    const DWORD flags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS;
    SCH_CREDENTIALS modern{};
    modern.dwVersion = SCH_CREDENTIALS_VERSION;
    modern.dwFlags = flags;
    SECURITY_STATUS st = Acquire(&modern);
    if (st == SEC_E_OK) return st;
    SCHANNEL_CRED legacy{};
    legacy.dwVersion = SCHANNEL_CRED_VERSION;
    legacy.dwFlags = flags;
    return Acquire(&legacy);
  }
  CredHandle* Get() { return &FHandle; }

 private:
  SECURITY_STATUS Acquire(void* authData) {
    SECURITY_STATUS st = ::AcquireCredentialsHandleW(nullptr, const_cast<wchar_t*>(UNISP_NAME_W), SECPKG_CRED_OUTBOUND,
                                                     nullptr, authData, nullptr, nullptr, &FHandle, nullptr);
    FValid = st == SEC_E_OK;
    return st;
  }
  CredHandle FHandle{};
  bool FValid = false;
};

SecBuffer* FindBuffer(SecBuffer* buffers, int count, unsigned long type) {
  for (int i = 0; i < count; ++i)
    if (buffers[i].BufferType == type) return &buffers[i];
  return nullptr;
}

// The check that the chain's error status bits name first; the bits that only say
// revocation was not looked at are not errors.
bool ChainStatusFailure(DWORD bits, TTlsCheck& check) {
  bits &= ~static_cast<DWORD>(CERT_TRUST_REVOCATION_STATUS_UNKNOWN | CERT_TRUST_IS_OFFLINE_REVOCATION);
  if (!bits) return false;
  if (bits & (CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_PARTIAL_CHAIN | CERT_TRUST_IS_CYCLIC))
    check = TTlsCheck::Chain;
  else if (bits & (CERT_TRUST_IS_NOT_TIME_VALID | CERT_TRUST_CTL_IS_NOT_TIME_VALID))
    check = TTlsCheck::Validity;
  else if (bits & (CERT_TRUST_IS_NOT_SIGNATURE_VALID | CERT_TRUST_CTL_IS_NOT_SIGNATURE_VALID))
    check = TTlsCheck::Signature;
  else if (bits & CERT_TRUST_IS_REVOKED)
    check = TTlsCheck::Revocation;
  else if (bits & (CERT_TRUST_IS_NOT_VALID_FOR_USAGE | CERT_TRUST_CTL_IS_NOT_VALID_FOR_USAGE))
    check = TTlsCheck::Usage;
  else
    check = TTlsCheck::Chain;
  return true;
}

TTlsCheck CheckOfPolicyError(DWORD error) {
  switch (error) {
    case static_cast<DWORD>(CERT_E_CN_NO_MATCH): return TTlsCheck::Name;
    case static_cast<DWORD>(CERT_E_EXPIRED):
    case static_cast<DWORD>(CERT_E_VALIDITYPERIODNESTING): return TTlsCheck::Validity;
    case static_cast<DWORD>(TRUST_E_CERT_SIGNATURE): return TTlsCheck::Signature;
    case static_cast<DWORD>(CRYPT_E_REVOKED): return TTlsCheck::Revocation;
    case static_cast<DWORD>(CERT_E_WRONG_USAGE):
    case static_cast<DWORD>(CERT_E_PURPOSE): return TTlsCheck::Usage;
    default: return TTlsCheck::Chain;
  }
}

struct TLocalFree {
  void operator()(void* p) const { ::LocalFree(p); }
};

// True when host is an IP literal that the certificate names among its alternative names.
// Some policies (Wine's) match only DNS names, so an address is matched here.
bool CertificateNamesAddress(PCCERT_CONTEXT cert, const std::string& host) {
  unsigned char address[16];
  DWORD size = 0;
  if (::inet_pton(AF_INET, host.c_str(), address) == 1)
    size = 4;
  else if (::inet_pton(AF_INET6, host.c_str(), address) == 1)
    size = 16;
  else
    return false;
  PCERT_EXTENSION ext =
      ::CertFindExtension(szOID_SUBJECT_ALT_NAME2, cert->pCertInfo->cExtension, cert->pCertInfo->rgExtension);
  if (!ext) return false;
  CERT_ALT_NAME_INFO* names = nullptr;
  DWORD namesSize = 0;
  if (!::CryptDecodeObjectEx(X509_ASN_ENCODING, X509_ALTERNATE_NAME, ext->Value.pbData, ext->Value.cbData,
                             CRYPT_DECODE_ALLOC_FLAG, nullptr, &names, &namesSize))
    return false;
  std::unique_ptr<CERT_ALT_NAME_INFO, TLocalFree> owner(names);
  for (DWORD i = 0; i < names->cAltEntry; ++i) {
    const CERT_ALT_NAME_ENTRY& e = names->rgAltEntry[i];
    if (e.dwAltNameChoice == CERT_ALT_NAME_IP_ADDRESS && e.IPAddress.cbData == size &&
        std::memcmp(e.IPAddress.pbData, address, size) == 0)
      return true;
  }
  return false;
}

// Checks the server's certificate of the finished handshake ctx for host; empty when it
// passes, else the reason. The chain's own status is read as well as the policy's verdict,
// as a policy may pass a chain whose status bits show an unknown root.
std::string CheckServerCertificate(CtxtHandle* ctx, const std::string& host) {
  PCCERT_CONTEXT raw = nullptr;
  if (::QueryContextAttributesW(ctx, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &raw) != SEC_E_OK || !raw)
    return TlsFailure(host, "the server sent no certificate");
  std::unique_ptr<const CERT_CONTEXT, TCertFree> cert(raw);

  LPSTR usage[] = {const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH)};
  CERT_CHAIN_PARA para{};
  para.cbSize = sizeof para;
  para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
  para.RequestedUsage.Usage.cUsageIdentifier = 1;
  para.RequestedUsage.Usage.rgpszUsageIdentifier = usage;
  PCCERT_CHAIN_CONTEXT rawChain = nullptr;
  // The certificates the server sent besides its own are in the certificate's store.
  if (!::CertGetCertificateChain(nullptr, cert.get(), nullptr, cert->hCertStore, &para, 0, nullptr, &rawChain) ||
      !rawChain)
    return TlsFailure(host, "the chain check failed: no chain could be built (" + Hex(::GetLastError()) + ")");
  std::unique_ptr<const CERT_CHAIN_CONTEXT, TChainFree> chain(rawChain);
  TTlsCheck check;
  if (ChainStatusFailure(chain->TrustStatus.dwErrorStatus, check)) return TlsCheckFailure(host, check);

  std::wstring name = Wide(host);
  SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
  ssl.cbSize = sizeof ssl;
  ssl.dwAuthType = AUTHTYPE_SERVER;
  ssl.pwszServerName = name.data();
  CERT_CHAIN_POLICY_PARA policy{};
  policy.cbSize = sizeof policy;
  policy.pvExtraPolicyPara = &ssl;
  CERT_CHAIN_POLICY_STATUS status{};
  status.cbSize = sizeof status;
  if (!::CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain.get(), &policy, &status))
    return TlsFailure(host, "the system's certificate policy could not be applied");
  if (status.dwError == static_cast<DWORD>(CERT_E_CN_NO_MATCH) && CertificateNamesAddress(cert.get(), host)) return {};
  if (status.dwError != 0) return TlsCheckFailure(host, CheckOfPolicyError(status.dwError));
  return {};
}

}  // namespace

struct TTlsSession::Impl {
  enum class TRecv { Data, WouldBlock, Closed, Full, Failed };
  enum class TStep { Done, NeedData, Again, Failed };

  SOCKET sock = INVALID_SOCKET;
  TWaiter wait;
  std::wstring target;
  TCredentials cred;
  CtxtHandle ctx{};
  bool hasContext = false;
  SecPkgContext_StreamSizes sizes{};
  // Received bytes not yet decrypted: in[0, inLen).
  std::vector<std::uint8_t> in;
  std::size_t inLen = 0;
  // Decrypted bytes not yet read: plain[plainPos, end).
  std::vector<std::uint8_t> plain;
  std::size_t plainPos = 0;
  // An encrypted record not yet sent whole: out[outPos, end), carrying outPlain bytes.
  std::vector<std::uint8_t> out;
  std::size_t outPos = 0, outPlain = 0;
  // The server's close_notify arrived, or a post-handshake message is being answered.
  bool peerClosed = false, handshaking = false;
  SECURITY_STATUS lastStatus = SEC_E_OK;

  ~Impl() {
    if (hasContext) ::DeleteSecurityContext(&ctx);
  }

  // One receive into the free room of in, which may grow to capacity.
  TRecv Receive(std::size_t capacity) {
    capacity = std::max(capacity, inLen);
    if (inLen == capacity) return TRecv::Full;
    if (in.size() < capacity) in.resize(capacity);
    int n = ::recv(sock, reinterpret_cast<char*>(in.data() + inLen), static_cast<int>(capacity - inLen), 0);
    if (n > 0) {
      inLen += static_cast<std::size_t>(n);
      return TRecv::Data;
    }
    if (n == 0) return TRecv::Closed;
    return ::WSAGetLastError() == WSAEWOULDBLOCK ? TRecv::WouldBlock : TRecv::Failed;
  }

  // Sends all of data, waiting for room when the socket is full.
  bool SendAll(const void* data, std::size_t size) {
    auto* p = static_cast<const char*>(data);
    while (size > 0) {
      int n = ::send(sock, p, static_cast<int>(std::min<std::size_t>(size, 1 << 20)), 0);
      if (n > 0) {
        p += n;
        size -= static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && ::WSAGetLastError() == WSAEWOULDBLOCK && wait(TSocketWait::Write)) continue;
      return false;
    }
    return true;
  }

  // Keeps the unprocessed tail of in that Schannel reported in extra.
  void KeepExtra(const SecBuffer* extra) {
    std::size_t keep = extra ? std::min<std::size_t>(extra->cbBuffer, inLen) : 0;
    std::memmove(in.data(), in.data() + (inLen - keep), keep);
    inLen = keep;
  }

  // One handshake call over the received bytes: sends what Schannel answers and keeps
  // what it has not read.
  TStep HandshakeStep() {
    SecBuffer inBufs[2] = {{static_cast<unsigned long>(inLen), SECBUFFER_TOKEN, in.data()},
                           {0, SECBUFFER_EMPTY, nullptr}};
    SecBufferDesc inDesc{SECBUFFER_VERSION, 2, inBufs};
    SecBuffer outBufs[2] = {{0, SECBUFFER_TOKEN, nullptr}, {0, SECBUFFER_ALERT, nullptr}};
    SecBufferDesc outDesc{SECBUFFER_VERSION, 2, outBufs};
    unsigned long attrs = 0;
    const bool first = !hasContext;
    SECURITY_STATUS st = ::InitializeSecurityContextW(
        cred.Get(), first ? nullptr : &ctx, target.data(), kContextFlags, 0, 0, first ? nullptr : &inDesc, 0,
        first ? &ctx : nullptr, &outDesc, &attrs, nullptr);
    lastStatus = st;
    TContextBuffer token(outBufs[0].pvBuffer), alert(outBufs[1].pvBuffer);
    if (first && (st == SEC_E_OK || st == SEC_I_CONTINUE_NEEDED)) hasContext = true;
    // A token goes out also with a failure: it is then the alert that tells the server why.
    if (token && outBufs[0].cbBuffer > 0 && !SendAll(token.get(), outBufs[0].cbBuffer)) return TStep::Failed;
    switch (st) {
      case SEC_E_OK:
      case SEC_I_CONTINUE_NEEDED:
        if (!first) KeepExtra(inBufs[1].BufferType == SECBUFFER_EXTRA ? &inBufs[1] : nullptr);
        if (st == SEC_E_OK) return TStep::Done;
        return inLen > 0 ? TStep::Again : TStep::NeedData;
      case SEC_E_INCOMPLETE_MESSAGE: return TStep::NeedData;
      default: return TStep::Failed;
    }
  }
};

TTlsSession::TTlsSession(std::unique_ptr<Impl> impl) : FImpl(std::move(impl)) {}

TTlsSession::~TTlsSession() = default;

bool TlsAvailable() {
  TCredentials cred;
  return cred.Acquire() == SEC_E_OK;
}

std::string TlsUnavailableReason() {
  TCredentials cred;
  SECURITY_STATUS st = cred.Acquire();
  if (st == SEC_E_OK) return {};
  return "TLS is unavailable: the system's Schannel gave no client credentials (" + Hex(st) + ")";
}

std::unique_ptr<TTlsSession> TTlsSession::Handshake(TSocketId socket, const std::string& host, const std::string&,
                                                    const std::string&, const TWaiter& wait, int& error,
                                                    std::string& reason) {
  error = WSASYSNOTREADY;
  auto impl = std::make_unique<Impl>();
  Impl& s = *impl;
  s.sock = static_cast<SOCKET>(socket);
  s.wait = wait;
  // The name goes out for SNI and is what the system's policy checks the certificate for.
  s.target = Wide(host);
  SECURITY_STATUS st = s.cred.Acquire();
  if (st != SEC_E_OK) {
    reason = TlsFailure(host, "the system's Schannel gave no client credentials (" + Hex(st) + ")");
    return nullptr;
  }
  for (;;) {
    Impl::TStep step = s.HandshakeStep();
    if (step == Impl::TStep::Done) break;
    if (step == Impl::TStep::Again) continue;
    if (step == Impl::TStep::Failed) {
      reason = TlsFailure(host, "the handshake failed (" + Hex(s.lastStatus) + ")");
      return nullptr;
    }
    Impl::TRecv got = s.Receive(kHandshakeCapacity);
    while (got == Impl::TRecv::WouldBlock) {
      if (!wait(TSocketWait::Read)) {
        reason = TlsFailure(host, "no answer from the server during the handshake");
        return nullptr;
      }
      got = s.Receive(kHandshakeCapacity);
    }
    if (got == Impl::TRecv::Closed) {
      reason = TlsFailure(host, "the server closed the connection during the handshake");
      return nullptr;
    }
    if (got == Impl::TRecv::Full) {
      reason = TlsFailure(host, "the server's handshake messages exceed " + std::to_string(kHandshakeCapacity) +
                                    " bytes");
      return nullptr;
    }
    if (got == Impl::TRecv::Failed) {
      reason = TlsFailure(host, "the connection failed during the handshake");
      return nullptr;
    }
  }
  reason = CheckServerCertificate(&s.ctx, host);
  if (!reason.empty()) return nullptr;
  if (::QueryContextAttributesW(&s.ctx, SECPKG_ATTR_STREAM_SIZES, &s.sizes) != SEC_E_OK ||
      s.sizes.cbMaximumMessage == 0 || s.sizes.cbHeader + s.sizes.cbTrailer > kMaxRecord) {
    reason = TlsFailure(host, "the system's Schannel gave no usable record sizes");
    return nullptr;
  }
  error = 0;
  return std::unique_ptr<TTlsSession>(new TTlsSession(std::move(impl)));
}

TTlsSession::TIoState TTlsSession::Read(void* dest, std::size_t max, std::size_t& done) {
  done = 0;
  Impl& s = *FImpl;
  for (;;) {
    if (s.plainPos < s.plain.size()) {
      done = std::min(max, s.plain.size() - s.plainPos);
      std::memcpy(dest, s.plain.data() + s.plainPos, done);
      s.plainPos += done;
      return ioOk;
    }
    if (s.peerClosed) return ioClosed;
    if (s.handshaking) {
      // A handshake message after the handshake (a TLS 1.3 session ticket, a key update)
      // is answered before records are read again.
      Impl::TStep step = s.HandshakeStep();
      if (step == Impl::TStep::Failed) return ioError;
      if (step == Impl::TStep::Done) s.handshaking = false;
      if (step != Impl::TStep::NeedData) continue;
    } else if (s.inLen > 0) {
      SecBuffer b[4] = {{static_cast<unsigned long>(s.inLen), SECBUFFER_DATA, s.in.data()},
                        {0, SECBUFFER_EMPTY, nullptr},
                        {0, SECBUFFER_EMPTY, nullptr},
                        {0, SECBUFFER_EMPTY, nullptr}};
      SecBufferDesc desc{SECBUFFER_VERSION, 4, b};
      const std::uint8_t recordType = s.in[0];
      SECURITY_STATUS st = ::DecryptMessage(&s.ctx, &desc, 0, nullptr);
      if (st == SEC_E_OK || st == SEC_I_CONTEXT_EXPIRED || st == SEC_I_RENEGOTIATE) {
        // The decrypted bytes lie inside in; they are copied out before the tail moves.
        const SecBuffer* data = FindBuffer(b, 4, SECBUFFER_DATA);
        const auto* first = data ? static_cast<const std::uint8_t*>(data->pvBuffer) : nullptr;
        s.plain.assign(first, first ? first + data->cbBuffer : nullptr);
        s.plainPos = 0;
        s.KeepExtra(FindBuffer(b, 4, SECBUFFER_EXTRA));
        // The server's close_notify. Some Schannels (Wine's) decrypt it to nothing with
        // SEC_E_OK; the record's type (visible before TLS 1.3) still says alert, and a
        // warning alert on a working connection is a close_notify.
        if (st == SEC_I_CONTEXT_EXPIRED || (recordType == kAlertRecord && s.plain.empty())) s.peerClosed = true;
        if (st == SEC_I_RENEGOTIATE) s.handshaking = true;
        continue;
      }
      if (st != SEC_E_INCOMPLETE_MESSAGE) return ioError;
    }
    switch (s.Receive(kRecordCapacity)) {
      case Impl::TRecv::Data: continue;
      case Impl::TRecv::WouldBlock: return ioWantRead;
      // A close without close_notify ends the stream as the close of a plain connection does.
      case Impl::TRecv::Closed: return ioClosed;
      case Impl::TRecv::Full:
      case Impl::TRecv::Failed: return ioError;
    }
  }
}

TTlsSession::TIoState TTlsSession::Write(const void* data, std::size_t size, std::size_t& done) {
  done = 0;
  Impl& s = *FImpl;
  if (s.outPos == s.out.size()) {
    // A new record; after a wait for room the caller offers the same bytes again and the
    // record already made is sent on.
    std::size_t piece = std::min({size, kMaxPiece, static_cast<std::size_t>(s.sizes.cbMaximumMessage)});
    const std::size_t header = s.sizes.cbHeader, trailer = s.sizes.cbTrailer;
    s.out.assign(header + piece + trailer, 0);
    std::memcpy(s.out.data() + header, data, piece);
    SecBuffer b[4] = {{static_cast<unsigned long>(header), SECBUFFER_STREAM_HEADER, s.out.data()},
                      {static_cast<unsigned long>(piece), SECBUFFER_DATA, s.out.data() + header},
                      {static_cast<unsigned long>(trailer), SECBUFFER_STREAM_TRAILER, s.out.data() + header + piece},
                      {0, SECBUFFER_EMPTY, nullptr}};
    SecBufferDesc desc{SECBUFFER_VERSION, 4, b};
    if (::EncryptMessage(&s.ctx, 0, &desc, 0) != SEC_E_OK) {
      s.out.clear();
      return ioError;
    }
    s.out.resize(std::min<std::size_t>(s.out.size(), b[0].cbBuffer + b[1].cbBuffer + b[2].cbBuffer));
    s.outPos = 0;
    s.outPlain = piece;
  }
  while (s.outPos < s.out.size()) {
    int n = ::send(s.sock, reinterpret_cast<const char*>(s.out.data() + s.outPos),
                   static_cast<int>(s.out.size() - s.outPos), 0);
    if (n > 0) {
      s.outPos += static_cast<std::size_t>(n);
      continue;
    }
    int e = ::WSAGetLastError();
    if (n < 0 && e == WSAEWOULDBLOCK) return ioWantWrite;
    return e == WSAECONNRESET ? ioClosed : ioError;
  }
  done = s.outPlain;
  s.out.clear();
  s.outPos = s.outPlain = 0;
  return ioOk;
}

std::size_t TTlsSession::Pending() const { return FImpl->plain.size() - FImpl->plainPos + FImpl->inLen; }

void TTlsSession::Shutdown() {
  Impl& s = *FImpl;
  // Half a record on the wire cannot be followed by an alert.
  if (s.outPos != s.out.size()) return;
  DWORD type = SCHANNEL_SHUTDOWN;
  SecBuffer control{sizeof type, SECBUFFER_TOKEN, &type};
  SecBufferDesc controlDesc{SECBUFFER_VERSION, 1, &control};
  if (::ApplyControlToken(&s.ctx, &controlDesc) != SEC_E_OK) return;
  SecBuffer outBuf{0, SECBUFFER_TOKEN, nullptr};
  SecBufferDesc outDesc{SECBUFFER_VERSION, 1, &outBuf};
  unsigned long attrs = 0;
  SECURITY_STATUS st = ::InitializeSecurityContextW(s.cred.Get(), &s.ctx, s.target.data(), kContextFlags, 0, 0,
                                                    nullptr, 0, nullptr, &outDesc, &attrs, nullptr);
  TContextBuffer token(outBuf.pvBuffer);
  // The close_notify goes out in one attempt; the answer is not awaited.
  if ((st == SEC_E_OK || st == SEC_I_CONTEXT_EXPIRED) && token && outBuf.cbBuffer > 0)
    ::send(s.sock, static_cast<const char*>(token.get()), static_cast<int>(outBuf.cbBuffer), 0);
}
