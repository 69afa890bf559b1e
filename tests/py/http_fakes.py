"""Scripted HTTP/1.1 endpoints on 127.0.0.1 for the embeddings tests."""

import asyncio
import socket
import ssl
import threading
from dataclasses import dataclass, field

import pytest

PROXY_VARIABLES = ("http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                   "no_proxy", "NO_PROXY")

OK_BODY = b'{"data":[{"index":0,"embedding":[0.5]}]}'


def response(status_line, body=b"", headers=()):
    """A complete answer with a Content-Length, after which the endpoint closes
    the connection (and says so, so that the client does not reuse it)."""
    head = [status_line, b"Content-Length: %d" % len(body), b"Connection: close", *headers]
    return b"\r\n".join(head) + b"\r\n\r\n" + body


def ok(body=OK_BODY):
    return response(b"HTTP/1.1 200 OK", body)


@dataclass
class Request:
    line: bytes
    headers: list = field(default_factory=list)  # raw header lines, as sent
    body: bytes = b""

    def header_lines(self, name):
        prefix = name.lower() + b":"
        return [h for h in self.headers if h.lower().startswith(prefix)]


class Endpoint:
    """Records every request and answers it with `script(request)`: bytes, or
    None to hold the connection open until the client closes it."""

    def __init__(self, script, tls=None):
        self._script = script
        self._tls = tls
        self._listener = socket.create_server(("127.0.0.1", 0))
        self._listener.settimeout(0.05)
        self.port = self._listener.getsockname()[1]
        self.requests = []
        self.connections = 0
        self.tls_failures = []
        self.received = threading.Event()
        self.client_closed = threading.Event()
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._serve, daemon=True)
        self._thread.start()

    def url(self, path=""):
        scheme = "https" if self._tls else "http"
        return f"{scheme}://127.0.0.1:{self.port}{path}"

    def close(self):
        self._stop.set()
        self._thread.join()
        self._listener.close()

    def _serve(self):
        while not self._stop.is_set():
            try:
                conn, _ = self._listener.accept()
            except TimeoutError:
                continue
            self.connections += 1
            threading.Thread(target=self._handle, args=(conn,), daemon=True).start()

    def _handle(self, conn):
        with conn:
            if self._tls is not None:
                try:
                    conn = self._tls.wrap_socket(conn, server_side=True)
                except (ssl.SSLError, OSError) as e:
                    self.tls_failures.append(e)
                    return
            conn.settimeout(0.05)
            request = self._read(conn)
            if request is None:
                return
            self.requests.append(request)
            self.received.set()
            answer = self._script(request)
            if answer is not None:
                conn.sendall(answer)
                return
            while not self._stop.is_set():
                try:
                    if not conn.recv(65536):
                        self.client_closed.set()
                        return
                except TimeoutError:
                    continue

    def _recv(self, conn):
        while not self._stop.is_set():
            try:
                return conn.recv(65536)
            except TimeoutError:
                continue
        return b""

    def _read(self, conn):
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = self._recv(conn)
            if not chunk:
                return None
            data += chunk
        head, _, body = data.partition(b"\r\n\r\n")
        line, *headers = head.split(b"\r\n")
        request = Request(line, headers)
        length = int(b"".join(h.partition(b":")[2] for h in request.header_lines(b"content-length")) or 0)
        while len(body) < length:
            chunk = self._recv(conn)
            if not chunk:
                return None
            body += chunk
        request.body = body
        return request


@pytest.fixture
def endpoint():
    """Makes endpoints: endpoint(script=..., tls=...), all closed after the test."""
    made = []

    def make(script=lambda request: ok(), tls=None):
        e = Endpoint(script, tls)
        made.append(e)
        return e

    yield make
    for e in made:
        e.close()


@pytest.fixture(autouse=True)
def no_proxy_settings(monkeypatch):
    """The requests go straight to the endpoints unless a test sets a proxy."""
    for name in PROXY_VARIABLES:
        monkeypatch.delenv(name, raising=False)


def closed_port():
    with socket.create_server(("127.0.0.1", 0)) as s:
        return s.getsockname()[1]


async def wait_for(event, timeout=10.0):
    """Waits for a threading.Event without blocking the loop."""
    return await asyncio.to_thread(event.wait, timeout)

