/*
 * Sends one HTTP request for THTTPClient and hands the response to the readers in
 * HttpClientResponse.cpp. ExecuteRequest splits the URL, lets ComposeHeaders replace the caller's
 * extra lines in Headers with the full request block, and picks a plain proxy (http) or a CONNECT
 * tunnel (https). It then reuses or opens the connection, sends the head and the body, and reads
 * the status line, headers and body. The open connection's host, port, TLS and tunnel flags live
 * in FOpenHost, FOpenPort, FOpenTls and FOpenTunnel so a later request can reuse it;
 * ForgetConnection clears them.
 */
#include "http/HttpClient.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "http/HttpClientText.h"
#include "platform/Locale.h"

using namespace http_text;

namespace {

// Base64 with "=" padding. For example "ab" gives v = 0x616200, whose 6-bit groups are 24, 22, 8
// and 0; the last group is replaced by padding, so the result is "YWI=".
std::string Base64(std::string_view in) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((in.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Only whole three-byte groups are taken here; a tail of one or two bytes is handled below.
  for (; i + 2 < in.size(); i += 3) {
    std::uint32_t v = std::uint8_t(in[i]) << 16 | std::uint8_t(in[i + 1]) << 8 | std::uint8_t(in[i + 2]);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  if (i < in.size()) {
    std::uint32_t v = std::uint8_t(in[i]) << 16;
    if (i + 1 < in.size()) v |= std::uint8_t(in[i + 1]) << 8;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    // With two bytes left the third character is real; with one byte left it is padding too, as in
    // "a" giving "YQ==".
    out += i + 1 < in.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string Ansi(UStringView s) { return UStringToAnsi(s); }

// Any host containing a colon is taken as an IPv6 literal and bracketed, so a following ":port"
// stays separable.
UString BracketIPv6(const UString& host) { return host.find(u':') != UString::npos ? u"[" + host + u"]" : host; }

}  // namespace

THTTPClient::THTTPClient() {
  // Lines from the server longer than the class limit make ReadLine fail with WSAEMSGSIZE.
  Sock.MaxLineLength = MaxLineLength;
  Sock.SizeRecvBuffer = 65536;
  Sock.SizeSendBuffer = 65536;
  ResetDocument();
}

THTTPClient::~THTTPClient() { Sock.CloseSocket(); }

void THTTPClient::ResetDocument() {
  RangeStart = 0;
  RangeEnd = 0;
  Document.Clear();
  Headers.clear();
  MimeType = u"text/html";
}

TURLParts THTTPClient::SplitURL(UStringView URL) {
  TURLParts r;
  UString rest;
  if (URL.find(u"://") != UStringView::npos) {
    r.Scheme = LeftOf(URL, u"://");
    rest = RightOf(URL, u"://");
  } else {
    rest = UString(URL);
  }
  UString scheme = UpperCaseAscii(r.Scheme);
  if (scheme == u"HTTPS") r.Port = u"443";
  else if (scheme == u"FTP") r.Port = u"21";

  std::size_t at = rest.find(u'@'), slash = rest.find(u'/');
  // An "@" counts as the end of the credentials only before the first "/", so an "@" in the path
  // stays in the path.
  if (at != UString::npos && (slash == UString::npos || at < slash)) {
    UString credentials = rest.substr(0, at);
    rest = rest.substr(at + 1);
    r.User = LeftOf(credentials, u":");
    // Without a colon in the credentials the password stays empty.
    if (credentials.find(u':') != UString::npos) r.Password = RightOf(credentials, u":");
  }

  UString hostPart, path;
  slash = rest.find(u'/');
  if (slash != UString::npos) {
    hostPart = rest.substr(0, slash);
    path = rest.substr(slash + 1);
  } else {
    hostPart = rest;
  }

  if (StartsWith(hostPart, u"[")) {
    std::size_t close = hostPart.find(u']');
    // An unclosed "[" takes the rest of the host part as the host.
    r.Host = hostPart.substr(1, close == UString::npos ? UString::npos : close - 1);
    if (close != UString::npos && StartsWith(UStringView(hostPart).substr(close + 1), u":"))
      r.Port = hostPart.substr(close + 2);
  } else if (hostPart.find(u':') != UString::npos) {
    r.Host = LeftOf(hostPart, u":");
    r.Port = RightOf(hostPart, u":");
  } else {
    r.Host = hostPart;
  }

  r.RequestURI = u"/" + path;
  r.Path = u"/" + LeftOf(path, u"?");
  if (path.find(u'?') != UString::npos) r.Params = RightOf(path, u"?");
  if (r.Host.empty()) r.Host = u"localhost";
  return r;
}

// Example: "a%41b" decodes to "aAb", while "%zz" keeps the "%" and copies "zz" unchanged.
std::string THTTPClient::DecodeCredential(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    if (i + 2 >= s.size()) break;  // a % among the last two characters ends the text
    int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
    if (hi >= 0 && lo >= 0) {
      out += char(hi << 4 | lo);
      i += 2;
    } else if (s[i + 1] == '\r' || s[i + 1] == '\n') {
      char partner = s[i + 1] == '\r' ? '\n' : '\r';
      i += s[i + 2] == partner ? 2 : 1;
    } else {
      out += '%';
    }
  }
  return out;
}

// Stores the code as the socket's last error, so callers can fail with one statement and later
// readers see the cause.
bool THTTPClient::Fail(int code) {
  Sock.SetLastError(code);
  return false;
}

void THTTPClient::ForgetConnection() {
  Sock.CloseSocket();
  FOpenHost.clear();
  FOpenPort.clear();
}

bool THTTPClient::ExecuteRequest(UStringView Method, UStringView URL) {
  // A failure before any status line is read leaves ResultCode at 500.
  ResultCode = 500;
  ResultString.clear();
  DownloadSize = 0;
  UploadSize = 0;
  Sock.Timeout = Timeout;
  Sock.ResetLastError();
  FHeaderBytes = 0;

  const TURLParts url = SplitURL(URL);
  const bool useTls = UpperCaseAscii(url.Scheme) == u"HTTPS";
  const bool viaProxy = !ProxyHost.empty() && !useTls;
  const bool tunnel = !ProxyHost.empty() && useTls;
  // 100-continue is used only when it is switched on, a body exists and the protocol is HTTP/1.1.
  const bool use100 = Status100 && Document.Size() > 0 && Protocol == u"1.1";
  // This must run before ResetDocument below, because Document still holds the request body and
  // Headers the caller's extra lines.
  ComposeHeaders(Method, url, viaProxy, use100);

  if (viaProxy) {
    TargetHost = ProxyHost;
    TargetPort = ProxyPort;
  } else {
    TargetHost = url.Host;
    TargetPort = url.Port;
  }
  if (!EnsureConnection(useTls, tunnel)) {
    ForgetConnection();
    return false;
  }

  std::string earlyStatus;
  if (!SendRequest(use100, earlyStatus)) {
    ForgetConnection();
    return false;
  }

  // Clears the sent body and the request lines so the response fills Document and Headers; this
  // also resets MimeType and the range.
  ResetDocument();
  TResponseInfo info;
  // A final answer instead of 100-continue leaves the body unsent and the server expecting
  // it or not: the connection cannot carry another request.
  info.toClose = Protocol != u"1.1" || !earlyStatus.empty();
  // Empty Headers after the status read means the first line was body text, so there are no header
  // lines to read.
  bool result = ReadStatusLine(earlyStatus) && (Headers.empty() || ReadResponseHeaders(viaProxy, info));
  // HEAD answers and 204 and 304 responses carry no body.
  if (result && Method != u"HEAD" && ResultCode != 204 && ResultCode != 304) {
    switch (info.mode) {
      // Without a length or chunked coding, the body runs until the server closes.
      case TTransferMode::tmUnknown: result = ReadBodyToClose(); break;
      case TTransferMode::tmIdentity: result = ReadBodyByLength(info.size); break;
      case TTransferMode::tmChunked: result = ReadBodyChunked(); break;
    }
  }
  Document.SetPosition(0);
  // A failed exchange leaves the connection out of step with the server: never reuse it.
  if (!result || info.toClose) ForgetConnection();
  if (result) CollectCookies();
  return result;
}

// Puts the request line and the request header lines in front of the caller's lines in
// Headers, ending with an empty line.
void THTTPClient::ComposeHeaders(UStringView Method, const TURLParts& url, bool viaProxy, bool use100) {
  // Credentials in the URL take precedence over UserName and Password and are percent-decoded
  // first.
  std::string user, password;
  if (!url.User.empty()) {
    user = DecodeCredential(Ansi(url.User));
    password = DecodeCredential(Ansi(url.Password));
  } else {
    user = Ansi(UserName);
    password = Ansi(Password);
  }
  const bool hasBody = Document.Size() > 0;

  std::vector<UString> block;
  UString method = UpperCaseAscii(Method);
  UString uri = url.RequestURI;
  // Through a plain proxy, the request line carries the absolute URI.
  if (viaProxy) uri = url.Scheme + u"://" + BracketIPv6(url.Host) + u":" + url.Port + uri;
  if (uri == u"/*") uri = u"*";
  block.push_back(Protocol == u"0.9" ? method + u" " + uri : method + u" " + uri + u" HTTP/" + Protocol);
  UString host = u"Host: " + BracketIPv6(url.Host);
  // Only port "80" is left out; any other port, 443 included, is appended.
  if (AddPortNumberToHost && url.Port != u"80") host += u":" + url.Port;
  block.push_back(host);
  if (viaProxy && !ProxyUser.empty())
    block.push_back(u"Proxy-Authorization: Basic " + AnsiToUString(Base64(Ansi(ProxyUser + u":" + ProxyPass))));
  if (!user.empty()) block.push_back(u"Authorization: Basic " + AnsiToUString(Base64(user + ":" + password)));
  const UString connPrefix = viaProxy ? u"Proxy-" : u"";
  if (KeepAlive) {
    block.push_back(u"Keep-Alive: " + IntToStr(KeepAliveTimeout));
    block.push_back(connPrefix + u"Connection: keep-alive");
  } else {
    block.push_back(connPrefix + u"Connection: close");
  }
  if (!Cookies.empty()) {
    UString c = u"Cookie: ";
    for (std::size_t i = 0; i < Cookies.size(); ++i) c += (i ? u"; " : u"") + Cookies[i];
    block.push_back(c);
  }
  // RangeStart 0 with RangeEnd 499 sends "bytes=0-499"; RangeStart 100 with RangeEnd 0 sends the
  // open range "bytes=100-".
  if (RangeStart > 0 || RangeEnd > 0) {
    UString r = u"Range: bytes=" + IntToStr(RangeStart) + u"-";
    if (RangeStart <= RangeEnd) r += IntToStr(RangeEnd);
    block.push_back(r);
  }
  if (!UserAgent.empty()) block.push_back(u"User-Agent: " + UserAgent);
  if (hasBody && !MimeType.empty()) block.push_back(u"Content-Type: " + MimeType);
  if (hasBody) block.push_back(u"Content-Length: " + IntToStr(Document.Size()));
  if (use100) block.push_back(u"Expect: 100-continue");
  // The caller's lines follow the generated ones.
  block.insert(block.end(), Headers.begin(), Headers.end());
  // Ends the block with exactly one empty line, even when the caller's last line was already
  // empty.
  if (!block.back().empty()) block.push_back(UString());
  Headers = std::move(block);
}

std::string THTTPClient::BuildHeaderBlock() const {
  // HTTP/0.9 sends only the request line.
  if (Protocol == u"0.9") return Ansi(Headers.front()) + "\r\n";
  std::string head;
  for (const UString& line : Headers) head += Ansi(line) + "\r\n";
  return head;
}

// Sends the header block and the body. With 100-continue the body waits for an interim
// answer; a final answer instead is handed back in earlyStatus and the body stays unsent.
bool THTTPClient::SendRequest(bool use100, std::string& earlyStatus) {
  std::string head = BuildHeaderBlock();
  const auto& body = Document.Bytes();
  if (use100) {
    if (!Sock.SendString(head)) return false;
    std::string line;
    // Blank lines before the server's first answer are skipped.
    while (line.empty())
      if (!ReadHeaderLine(line)) return false;
    ParseStatusLine(line);
    // A 1xx answer has its header lines consumed before the body goes out; any other answer is
    // kept for ReadStatusLine.
    if (ResultCode >= 100 && ResultCode <= 199) return SkipInterimHeaders() && Sock.SendBuffer(body.data(), body.size());
    earlyStatus = line;
    return true;
  }
  // A body under 64 KiB is sent in one call together with the head; UploadSize is set only on this
  // path and counts head plus body.
  if (!body.empty() && body.size() < 65536) {
    head.append(reinterpret_cast<const char*>(body.data()), body.size());
    UploadSize = static_cast<std::int32_t>(head.size());
    return Sock.SendString(head);
  }
  return Sock.SendString(head) && (body.empty() || Sock.SendBuffer(body.data(), body.size()));
}

bool THTTPClient::EnsureConnection(bool useTls, bool tunnel) {
  // The connection is reused only when host, port, TLS and tunnel all match and IdleAndOpen finds
  // nothing buffered or readable on it.
  if (Sock.Connected() && FOpenHost == Ansi(TargetHost) && FOpenPort == Ansi(TargetPort) && FOpenTls == useTls &&
      FOpenTunnel == tunnel && Sock.IdleAndOpen())
    return true;
  return ConnectToTarget(useTls, tunnel);
}

bool THTTPClient::ConnectToTarget(bool useTls, bool tunnel) {
  // Clearing first means a failed connect leaves no stale FOpen* record.
  ForgetConnection();
  const std::string host = Ansi(TargetHost), port = Ansi(TargetPort);
  if (tunnel) {
    if (!Sock.Connect(Ansi(ProxyHost), Ansi(ProxyPort), Ansi(IPInterface)) || !OpenTunnel()) return false;
  } else if (!Sock.Connect(host, port, Ansi(IPInterface))) {
    return false;
  }
  // TLS is started with the target host's name, also when it runs inside a proxy tunnel.
  if (useTls && !Sock.StartTls(host)) return false;
  // The connection is recorded only after every step has succeeded.
  FOpenHost = host;
  FOpenPort = port;
  FOpenTls = useTls;
  FOpenTunnel = tunnel;
  return true;
}

// Asks the proxy for a tunnel to the target and reads its answer.
bool THTTPClient::OpenTunnel() {
  // An IPv6 target becomes, for example, "[::1]:443".
  std::string target = Ansi(BracketIPv6(TargetHost) + u":" + TargetPort);
  std::string request = "CONNECT " + target + " HTTP/1.0\r\nHost: " + target + "\r\n";
  if (!ProxyUser.empty()) request += "Proxy-Authorization: Basic " + Base64(Ansi(ProxyUser + u":" + ProxyPass)) + "\r\n";
  request += "\r\n";
  if (!Sock.SendString(request)) return false;
  std::string line;
  do {
    if (!ReadHeaderLine(line)) return false;
  } while (line.empty());
  // The code is the second word of the reply: "HTTP/1.0 200 Connection established" yields 200.
  UString status = Trim(RightOf(AnsiToUString(line), u" "));
  auto code = TryStrToInt(LeftOf(status, u" "));
  // The proxy's header lines are consumed before the TLS handshake starts on the same stream.
  if (!SkipInterimHeaders()) return false;
  // Resetting the count keeps the proxy's answer from counting against the target's header-block
  // limit.
  FHeaderBytes = 0;
  // A non-2xx reply or an unreadable code is reported as WSAECONNREFUSED.
  if (!code || *code < 200 || *code > 299) return Fail(WSAECONNREFUSED);
  return true;
}

