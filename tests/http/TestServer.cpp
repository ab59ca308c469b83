/*
 * Runs a scripted HTTP server on a loopback port for the client tests. The constructor starts one
 * thread running Run, which accepts connections and hands each to Serve. Serve splits each request
 * off the incoming bytes, records it and plays the next queued script; FMutex guards the script
 * queue and the request log shared with the test thread. Every wait lasts at most 50 ms, so
 * setting FStop in the destructor ends the thread and lets the join return.
 */
#include "tests/http/TestServer.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include "tests/http/TestSocket.h"

namespace {

// A connection's bytes as they come over the socket.
class TPlainStream : public TServerStream {
 public:
  explicit TPlainStream(TSocketId s) : FStr(s) {}
  int Read(char* buf, int size) override { return test_socket::Receive(FStr, buf, size); }
  bool Write(const std::string& data) override { return test_socket::SendAll(FStr, data.data(), data.size()); }

 private:
  TSocketId FStr;
};

// One accepted connection, with the waits bounded so that the server can stop.
class TConn {
 public:
  TConn(TSocketId s, TServerWrap* wrap, const std::atomic<bool>& stop) : FStr(s), FStop(stop) {
    if (wrap)
      FStream = wrap->Wrap(s);
    else
      FStream = std::make_unique<TPlainStream>(s);
  }
  bool Ok() const { return FStream != nullptr; }

  // Waits for data; false when the peer closed, on error or when the server stops.
  bool Read(std::string& into) {
    char buf[16384];
    for (;;) {
      if (FStop) return false;
      // A wrapping stream such as TLS may already hold decoded bytes taken from the socket, and
      // waiting on the socket then could block although data is ready.
      if (!FStream->HasPending()) {
        // The 50 ms bound lets the loop notice FStop instead of blocking on a silent peer.
        int r = test_socket::WaitReadable(FStr, 50);
        if (r == 0) continue;
        if (r < 0) return false;
      }
      int n = FStream->Read(buf, sizeof buf);
      if (n <= 0) return false;
      into.append(buf, std::size_t(n));
      return true;
    }
  }
  // Empty data counts as written without calling the stream.
  bool Write(const std::string& data) { return data.empty() || FStream->Write(data); }

 private:
  TSocketId FStr;
  const std::atomic<bool>& FStop;
  std::unique_ptr<TServerStream> FStream;
};

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::size_t ContentLength(const std::string& head) {
  std::string l = Lower(head);
  std::size_t p = l.find("\r\ncontent-length:");
  // 17 is the length of the searched text, so the number starts just after the colon; stoul skips
  // the blank, so "\r\nContent-Length: 2" gives 2. Without the header the body length is 0.
  return p == std::string::npos ? 0 : std::stoul(l.substr(p + 17));
}

}  // namespace

TTestServer::TTestServer(bool ipv6, std::shared_ptr<TServerWrap> wrap) : FWrap(std::move(wrap)) {
  FListener = test_socket::ListenOnLoopback(ipv6, FPort);
  // The thread starts only with a valid listener; the destructor joins only a joinable thread.
  if (FListener.Valid()) FThread = std::thread([this] { Run(); });
}

TTestServer::~TTestServer() {
  FStop = true;
  if (FThread.joinable()) FThread.join();
}

void TTestServer::Queue(TScript script) {
  std::lock_guard lock(FMutex);
  FScripts.push_back(std::move(script));
}

std::vector<std::string> TTestServer::Requests() {
  std::lock_guard lock(FMutex);
  return FRequests;
}

void TTestServer::Run() {
  while (!FStop) {
    if (test_socket::WaitReadable(FListener.Get(), 50) <= 0) continue;
    TSocketOwner s = test_socket::Accept(FListener.Get());
    if (!s.Valid()) continue;
    ++FConnections;
    // Serve runs on this thread, so connections are served one after another and the next accept
    // waits until Serve returns.
    Serve(std::move(s));
  }
}

void TTestServer::Serve(TSocketOwner s) {
  TConn conn(s.Get(), FWrap.get(), FStop);
  if (!conn.Ok()) return;
  std::string in;
  for (;;) {
    // One request: the header block, then the body unless it waits for 100-continue.
    std::size_t end;
    while ((end = in.find("\r\n\r\n")) == std::string::npos)
      if (!conn.Read(in)) return;
    std::string head = in.substr(0, end + 4);
    std::size_t bodyLen = ContentLength(head);
    bool expect = Lower(head).find("\r\nexpect: 100-continue") != std::string::npos;
    // With 100-continue the body is not awaited, because the client sends it only after an answer;
    // a ReadBody step reads it later. A 60-byte head with Content-Length 2 gives want = 62 without
    // it.
    std::size_t want = head.size() + (expect ? 0 : bodyLen);
    while (in.size() < want)
      if (!conn.Read(in)) return;
    std::string request = in.substr(0, want);
    // Bytes past this request stay in the buffer as the start of the next request on the same
    // connection.
    in.erase(0, want);

    TScript script;
    {
      std::lock_guard lock(FMutex);
      FRequests.push_back(request);
      // The request is still recorded; without a script Serve returns and the connection ends.
      if (FScripts.empty()) return;
      script = std::move(FScripts.front());
      FScripts.pop_front();
    }
    for (std::size_t i = 0; i < script.size(); ++i) {
      const TStep& s = script[i];
      switch (s.kind) {
        case TStep::kSend:
          if (!conn.Write(s.data)) return;
          // Consecutive sends are 30 ms apart so the client receives them as separate packets.
          if (i + 1 < script.size() && script[i + 1].kind == TStep::kSend)
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
          break;
        case TStep::kPause: std::this_thread::sleep_for(std::chrono::milliseconds(s.ms)); break;
        case TStep::kStall: {
          std::string ignored;
          while (conn.Read(ignored)) ignored.clear();
          return;
        }
        case TStep::kClose: return;
        case TStep::kReadBody: {
          while (in.size() < bodyLen)
            if (!conn.Read(in)) return;
          std::lock_guard lock(FMutex);
          // The body is added to the request recorded last, which is this connection's current
          // one.
          FRequests.back() += in.substr(0, bodyLen);
          in.erase(0, bodyLen);
          break;
        }
      }
    }
  }
}
