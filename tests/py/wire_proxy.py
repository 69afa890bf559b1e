"""A TCP proxy between the pool and the test server that can end a connection
at a chosen moment: right after the server refuses a cached statement as
stale (SQLSTATE 0A000), as when the backend dies at that refusal, or right
after the server committed an insert, before the client hears so. The client
must connect without TLS or GSS encryption, so that every byte from the server
is a protocol message."""

import socket
import struct
import threading
from urllib.parse import urlsplit, urlunsplit

STALE = b"C0A000\x00"


class WireProxy:
    """Forwards every connection to the server's host and port. Once armed,
    the first server error carrying SQLSTATE 0A000 ends its connection: with
    `after="error"` the error is the last thing the client gets, with
    `after="ready"` the ReadyForQuery that follows it is too. With
    `after="commit"` it is the first INSERT instead: the client gets its
    command tag, but not the ReadyForQuery the server sends once it has
    committed the statement."""

    def __init__(self, server_dsn, after="error"):
        parts = urlsplit(server_dsn)
        self._target = (parts.hostname, parts.port)
        self._parts = parts
        self._after = after
        self._armed = threading.Event()
        self.cuts = 0
        self._listener = socket.create_server(("127.0.0.1", 0))
        self._closed = False
        threading.Thread(target=self._accept, daemon=True).start()

    def dsn(self, database_dsn):
        parts = urlsplit(database_dsn)
        netloc = f"{parts.username}:{parts.password}@127.0.0.1:{self._listener.getsockname()[1]}"
        return urlunsplit(parts._replace(netloc=netloc, query="sslmode=disable&gssencmode=disable"))

    def arm(self):
        self._armed.set()

    def close(self):
        self._closed = True
        self._listener.close()

    def _accept(self):
        while not self._closed:
            try:
                client, _ = self._listener.accept()
            except OSError:
                return
            server = socket.create_connection(self._target)
            threading.Thread(target=self._pump, args=(client, server), daemon=True).start()
            threading.Thread(target=self._replies, args=(server, client), daemon=True).start()

    @staticmethod
    def _pump(source, sink):
        try:
            while data := source.recv(65536):
                sink.sendall(data)
        except OSError:
            pass
        for s in (source, sink):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def _replies(self, server, client):
        """Forwards the server's messages one at a time, watching for the
        refusal or the insert."""
        buffer = b""
        cut_at_ready = False
        try:
            while data := server.recv(65536):
                buffer += data
                while len(buffer) >= 5:
                    kind = buffer[:1]
                    (length,) = struct.unpack("!i", buffer[1:5])
                    if len(buffer) < 1 + length:
                        break
                    message, buffer = buffer[: 1 + length], buffer[1 + length :]
                    committed = self._after == "commit"
                    if cut_at_ready and kind == b"Z" and committed:
                        raise ConnectionAbortedError
                    client.sendall(message)
                    if cut_at_ready and kind == b"Z":
                        raise ConnectionAbortedError
                    if committed:
                        if kind == b"C" and message[5:].startswith(b"INSERT") and self._armed.is_set():
                            self._armed.clear()
                            self.cuts += 1
                            cut_at_ready = True
                    elif kind == b"E" and STALE in message and self._armed.is_set():
                        self._armed.clear()
                        self.cuts += 1
                        if self._after == "error":
                            raise ConnectionAbortedError
                        cut_at_ready = True
        except (OSError, ConnectionAbortedError):
            pass
        for s in (server, client):
            try:
                s.shutdown(socket.SHUT_RDWR)
                s.close()
            except OSError:
                pass
