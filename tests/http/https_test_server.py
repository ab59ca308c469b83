#!/usr/bin/env python3
"""A loopback https server for the Windows client tests, run on the Linux side.

Every listener has its own certificate; TLS runs over memory buffers, so the server
decides where its records begin and end on the wire and in which pieces they are sent.

    https_test_server.py DIR PACKAGE WATCH_PID

DIR holds NAME.pem and NAME.key for the certificates good, wrongname, untrusted and
expired. The server writes DIR/ports ("NAME PORT" lines; "handshake-close" is a listener
that closes after the client's first handshake message) and appends one line per
connection to DIR/events: "NAME TARGET CLOSE" where TARGET is the request target ("-"
when no request came) and CLOSE tells whether the client ended with close_notify
("close_notify", "eof" or "open"). It stops when process WATCH_PID is gone.

Request targets on every certificate's listener (the query is ignored):
  /package        the package, one response with Content-Length, records of 16 KiB
  /split          the package in records of awkward sizes, sent in awkward pieces
  /big            300000 pattern bytes in full records, sent all at once
  /to-close       the package without Content-Length, ended by close_notify
  /mid-body       half of the announced package, then the TCP connection closes
  /mid-body-notify  half of the announced package, then close_notify
"""
import os
import socket
import ssl
import sys
import threading
import time

CERTS = ["good", "wrongname", "untrusted", "expired"]


class Connection:
    def __init__(self, sock, context):
        self.sock = sock
        self.incoming = ssl.MemoryBIO()
        self.outgoing = ssl.MemoryBIO()
        self.tls = context.wrap_bio(self.incoming, self.outgoing, server_side=True)

    def feed(self):
        data = self.sock.recv(65536)
        if not data:
            self.incoming.write_eof()
            return False
        self.incoming.write(data)
        return True

    def flush(self):
        data = self.outgoing.read()
        if data:
            self.sock.sendall(data)

    def handshake(self):
        while True:
            try:
                self.tls.do_handshake()
                self.flush()
                return True
            except ssl.SSLWantReadError:
                self.flush()
                if not self.feed():
                    return False
            except (ssl.SSLError, OSError):
                return False

    def read_request(self):
        data = b""
        while b"\r\n\r\n" not in data:
            try:
                chunk = self.tls.read(65536)
                if not chunk:
                    return None
                data += chunk
            except ssl.SSLWantReadError:
                self.flush()
                if not self.feed():
                    return None
            except (ssl.SSLError, OSError):
                return None
        return data

    def records(self, data, sizes):
        """The wire bytes of data in records of the given sizes (cycled)."""
        i = n = 0
        while i < len(data):
            size = sizes[n % len(sizes)]
            self.tls.write(data[i:i + size])
            i += size
            n += 1
        return self.outgoing.read()

    def close_notify(self):
        try:
            self.tls.unwrap()
        except ssl.SSLWantReadError:
            pass
        except (ssl.SSLError, OSError):
            return
        self.flush()

    def client_close(self):
        """How the client ended: close_notify, a bare close (eof) or not within 5 s."""
        self.sock.settimeout(5)
        try:
            while True:
                try:
                    if not self.tls.read(65536):
                        return "close_notify"
                except ssl.SSLZeroReturnError:
                    return "close_notify"
                except ssl.SSLWantReadError:
                    self.flush()
                    if not self.feed():
                        return "eof"
        except socket.timeout:
            return "open"
        except (ssl.SSLError, OSError):
            return "eof"


def send_awkwardly(sock, wire):
    """Sends wire in pieces that split record headers, bodies and tags, with pauses so
    the client sees them apart, and with runs of several whole records in one piece."""
    pieces = [1, 2, 1, 1, 3, 7, 4, 1, 60, 5, 1500, 2, 9, 1, 17000, 3, 11, 700]
    i = n = 0
    while i < len(wire):
        size = pieces[n % len(pieces)]
        sock.sendall(wire[i:i + size])
        i += size
        n += 1
        time.sleep(0.002)


def serve(conn, name, package, log):
    request = conn.read_request()
    if request is None:
        log(name, "-", "eof")
        return
    target = request.split(b" ")[1].decode("latin-1") if request.count(b" ") >= 2 else "?"
    path = target.split("?")[0]
    head = "HTTP/1.0 200 OK\r\nContent-Type: application/zip\r\n"
    sock = conn.sock
    if path == "/package":
        sock.sendall(conn.records((head + "Content-Length: %d\r\n\r\n" % len(package)).encode() + package, [16384]))
    elif path == "/split":
        # The status line split over records, then records of 1 byte up to a full one.
        message = (head + "Content-Length: %d\r\n\r\n" % len(package)).encode() + package
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        send_awkwardly(sock, conn.records(message, [9, 1, 40, 2, 3, 1000, 1, 16384, 5, 77]))
    elif path == "/big":
        body = bytes(i * 7 % 251 for i in range(300000))
        sock.sendall(conn.records((head + "Content-Length: %d\r\n\r\n" % len(body)).encode() + body, [16384]))
    elif path == "/to-close":
        sock.sendall(conn.records((head + "\r\n").encode() + package, [4096]))
        conn.close_notify()
    elif path in ("/mid-body", "/mid-body-notify"):
        sock.sendall(conn.records((head + "Content-Length: %d\r\n\r\n" % len(package)).encode() +
                                  package[:len(package) // 2], [16384]))
        if path == "/mid-body-notify":
            conn.close_notify()
        log(name, target, "server-closed")
        return
    else:
        sock.sendall(conn.records(b"HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n", [16384]))
    log(name, target, conn.client_close())


def handle(sock, name, context, package, log):
    try:
        if context is None:
            # Waits for the client's first handshake message, then closes.
            sock.settimeout(10)
            sock.recv(65536)
            log(name, "-", "server-closed")
            return
        sock.settimeout(30)
        conn = Connection(sock, context)
        if not conn.handshake():
            log(name, "-", "handshake-failed")
            return
        serve(conn, name, package, log)
    except OSError:
        log(name, "-", "broken")
    finally:
        sock.close()


def listen(name, context, package, log):
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.bind(("127.0.0.1", 0))
    server.listen(16)

    def accept():
        while True:
            sock, _ = server.accept()
            threading.Thread(target=handle, args=(sock, name, context, package, log), daemon=True).start()

    threading.Thread(target=accept, daemon=True).start()
    return server.getsockname()[1]


def main():
    directory, package_path, watch = sys.argv[1], sys.argv[2], int(sys.argv[3])
    with open(package_path, "rb") as f:
        package = f.read()
    lock = threading.Lock()

    def log(name, target, close):
        with lock, open(os.path.join(directory, "events"), "a") as f:
            f.write("%s %s %s\n" % (name, target, close))

    ports = []
    for name in CERTS:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(os.path.join(directory, name + ".pem"), os.path.join(directory, name + ".key"))
        ports.append((name, listen(name, context, package, log)))
    ports.append(("handshake-close", listen("handshake-close", None, package, log)))
    with open(os.path.join(directory, "ports.tmp"), "w") as f:
        f.writelines("%s %d\n" % p for p in ports)
    os.rename(os.path.join(directory, "ports.tmp"), os.path.join(directory, "ports"))
    while True:
        time.sleep(0.5)
        try:
            os.kill(watch, 0)
        except ProcessLookupError:
            return


if __name__ == "__main__":
    main()
