"""pgcon_listen and PgconListener against the real server: notifications to
Python callbacks on a runtime thread, the channel map, callbacks that fail,
statements on the listening connection, and the connection's end."""

import asyncio
import gc
import os
import socket
import subprocess
import sys
import textwrap
import threading
import weakref
from urllib.parse import urlsplit, urlunsplit

import psycopg
import pytest

import zorva._core as core
from zorva._core import PgconListener, pgcon_listen
from zorva.exceptions import QueryError


class Inbox:
    """Collects callback calls from the runtime thread into the test's loop."""

    def __init__(self):
        self.loop = asyncio.get_running_loop()
        self.queue = asyncio.Queue()
        self.threads = set()

    def __call__(self, *args):
        self.threads.add(threading.get_ident())
        self.loop.call_soon_threadsafe(self.queue.put_nowait, args)

    async def next(self):
        return await asyncio.wait_for(self.queue.get(), 10)


def _notify(dsn, *pairs):
    """Sends each (channel, payload) from one new session; returns its pid."""
    with psycopg.connect(dsn, autocommit=True) as conn:
        for channel, payload in pairs:
            conn.execute("SELECT pg_notify(%s, %s)", [channel, payload])
        return conn.execute("SELECT pg_backend_pid()").fetchone()[0]


async def _listener_backends(dsn):
    with psycopg.connect(dsn, autocommit=True) as conn:
        return conn.execute(
            "SELECT pid FROM pg_stat_activity WHERE datname = current_database() AND query LIKE 'LISTEN%'"
        ).fetchall()


async def _until(predicate, what):
    for _ in range(400):
        if await predicate():
            return
        gc.collect()
        await asyncio.sleep(0.025)
    raise AssertionError(f"never happened: {what}")


@pytest.mark.asyncio
async def test_notification_reaches_the_callback_on_a_runtime_thread(pg_dsn):
    listener = await pgcon_listen(pg_dsn)
    assert type(listener) is PgconListener
    inbox = Inbox()
    assert await listener.add_listener('Ch"x', inbox) is None
    pid = await asyncio.to_thread(_notify, pg_dsn, ('Ch"x', "hi"))
    assert await inbox.next() == (None, pid, 'Ch"x', "hi")
    assert threading.get_ident() not in inbox.threads


@pytest.mark.asyncio
async def test_channels_are_exact_and_have_one_callback(pg_dsn):
    listener = await pgcon_listen(pg_dsn)
    lower, upper, first, second = Inbox(), Inbox(), Inbox(), Inbox()
    await listener.add_listener("a", lower)
    await listener.add_listener("A", upper)
    await listener.add_listener("same", first)
    await listener.add_listener("same", second)
    longest = "é" * 31 + "c"  # 63 bytes
    at_limit = Inbox()
    await listener.add_listener(longest, at_limit)
    ended = Inbox()
    await listener.add_listener("end", ended)
    await asyncio.to_thread(
        _notify, pg_dsn, ("a", "1"), ("A", "2"), ("same", "3"), ("unheard", "4"), (longest, "5"), ("end", "")
    )
    # Notifications are handled in order: the last one's call comes last.
    await ended.next()
    assert [args[2:] for args in await _drain(lower)] == [("a", "1")]
    assert [args[2:] for args in await _drain(upper)] == [("A", "2")]
    assert [args[2:] for args in await _drain(second)] == [("same", "3")]
    assert await _drain(first) == []
    assert [args[2:] for args in await _drain(at_limit)] == [(longest, "5")]


async def _drain(inbox):
    await asyncio.sleep(0)
    out = []
    while not inbox.queue.empty():
        out.append(inbox.queue.get_nowait())
    return out


@pytest.mark.asyncio
@pytest.mark.parametrize("error", [ValueError("boom"), SystemExit(3), KeyboardInterrupt()])
async def test_raising_callback_is_printed_and_keeps_listening(pg_dsn, capsys, error):
    listener = await pgcon_listen(pg_dsn)
    inbox = Inbox()

    def callback(*args):
        inbox(*args)
        raise error

    await listener.add_listener("c", callback)
    await asyncio.to_thread(_notify, pg_dsn, ("c", "1"))
    await inbox.next()
    await asyncio.to_thread(_notify, pg_dsn, ("c", "2"))
    assert (await inbox.next())[3] == "2"
    await listener.execute("SELECT 1", [])  # after both callbacks have returned
    err = capsys.readouterr().err
    assert err.count("Traceback (most recent call last)") == 2
    assert f"{type(error).__name__}" in err
    assert "in callback" in err


@pytest.mark.asyncio
async def test_non_callable_is_accepted_and_each_call_prints_the_type_error(pg_dsn, capsys):
    listener = await pgcon_listen(pg_dsn)
    await listener.add_listener("c", 42)
    await asyncio.to_thread(_notify, pg_dsn, ("c", "1"), ("c", "2"))
    err = ""
    for _ in range(400):
        err += capsys.readouterr().err
        if err.count("TypeError") >= 2:
            break
        await asyncio.sleep(0.025)
    assert err.count("TypeError: 'int' object is not callable") == 2


@pytest.mark.asyncio
async def test_add_listener_errors(pg_dsn):
    listener = await pgcon_listen(pg_dsn)
    inbox = Inbox()
    with pytest.raises(QueryError) as info:
        await listener.add_listener("", inbox)
    assert info.value.sqlstate == "42601"
    # Nothing was stored: the failed callback is released.
    ref = weakref.ref(inbox)
    del inbox
    await _until(lambda: _is_none(ref), "the refused callback was released")
    with pytest.raises(TypeError):
        listener.add_listener(b"c", print)
    # The server would listen on the first 63 bytes alone, and no notification
    # would reach the callback.
    with pytest.raises(ValueError, match="channel name too long: 64 bytes"):
        listener.add_listener("é" * 32, print)
    with pytest.raises(TypeError):
        listener.execute("SELECT 1", 5)


async def _is_none(ref):
    return ref() is None


@pytest.mark.asyncio
async def test_statements_on_the_listening_connection(pg_dsn):
    listener = await pgcon_listen(pg_dsn)
    assert await listener.query_named("SELECT 1 AS a, 'x' AS b", []) == [{"a": 1, "b": "x"}]
    assert await listener.execute("CREATE TABLE t (n int8)", []) == 0
    assert await listener.execute("INSERT INTO t SELECT generate_series(1, $1::int8)", [3]) == 3
    assert await listener.query_named("SELECT n FROM t WHERE n > $1 ORDER BY n", [1]) == [{"n": 2}, {"n": 3}]
    # A type created after connecting is learnt on the way.
    await listener.execute("CREATE TYPE mood AS ENUM ('sad', 'happy')", [])
    assert await listener.query_named("SELECT 'happy'::mood AS m", []) == [{"m": "happy"}]
    with pytest.raises(QueryError) as info:
        await listener.execute("SELECT * FROM missing", [])
    assert info.value.sqlstate == "42P01"


def _closed_port_dsn(dsn):
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
    parts = urlsplit(dsn)
    return urlunsplit(parts._replace(netloc=f"{parts.username}:{parts.password}@127.0.0.1:{port}"))


@pytest.mark.asyncio
async def test_failed_connect_is_a_query_error(pg_dsn):
    with pytest.raises(QueryError) as info:
        await pgcon_listen(_closed_port_dsn(pg_dsn))
    assert not hasattr(info.value, "sqlstate")
    with pytest.raises(TypeError):
        pgcon_listen(None)


@pytest.mark.asyncio
@pytest.mark.parametrize("cycle", [False, True])
async def test_dropping_the_listener_ends_its_backend_and_frees_callbacks(pg_dsn, cycle):
    class Holder:
        def on(self, *args):
            pass

    listener = await pgcon_listen(pg_dsn)
    holder = Holder()
    if cycle:
        holder.listener = listener  # the callback refers back to its listener
    await listener.add_listener("c", holder.on)
    [(pid,)] = await _listener_backends(pg_dsn)
    ref = weakref.ref(holder)
    del holder, listener
    gc.collect()
    await _until(lambda: _is_none(ref), "the callbacks were freed")

    async def backend_gone():
        return all(p != pid for (p,) in await _listener_backends(pg_dsn))

    await _until(backend_gone, "the listener's backend ended")


@pytest.mark.asyncio
async def test_terminated_backend_ends_the_listener(pg_dsn):
    listener = await pgcon_listen(pg_dsn)
    inbox = Inbox()
    await listener.add_listener("c", inbox)
    [(pid,)] = await _listener_backends(pg_dsn)
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        conn.execute("SELECT pg_terminate_backend(%s)", [pid])
    for call in [
        lambda: listener.execute("SELECT 1", []),
        lambda: listener.query_named("SELECT 1 AS a", []),
        lambda: listener.add_listener("d", inbox),
    ]:
        with pytest.raises(QueryError):
            await call()
    await asyncio.to_thread(_notify, pg_dsn, ("c", "late"))
    await asyncio.sleep(0.2)
    assert inbox.queue.empty()


@pytest.mark.asyncio
async def test_a_backend_ended_while_notifications_arrive(pg_dsn):
    listener = await pgcon_listen(pg_dsn)
    inbox = Inbox()
    await listener.add_listener("c", inbox)
    [(pid,)] = await _listener_backends(pg_dsn)
    sent = 0
    stop = threading.Event()

    def send():
        nonlocal sent
        with psycopg.connect(pg_dsn, autocommit=True) as conn:
            while not stop.is_set():
                conn.execute("SELECT pg_notify('c', %s)", [str(sent)])
                sent += 1

    sender = threading.Thread(target=send)
    sender.start()
    try:
        await asyncio.sleep(0.2)
        with psycopg.connect(pg_dsn, autocommit=True) as conn:
            conn.execute("SELECT pg_terminate_backend(%s)", [pid])
        # The listener's calls fail at once after the end, whatever was still arriving.
        with pytest.raises(QueryError):
            await asyncio.wait_for(listener.execute("SELECT 1", []), 10)
        await asyncio.sleep(0.2)
    finally:
        stop.set()
        await asyncio.to_thread(sender.join)
    payloads = []
    while not inbox.queue.empty():
        payloads.append(int(inbox.queue.get_nowait()[3]))
    # Those heard came in order, each once, from the first on; none after the end.
    assert payloads == list(range(len(payloads)))
    assert 0 < len(payloads) < sent


@pytest.mark.asyncio
async def test_a_statement_cancelled_at_once_wrote_nothing_unless_it_says_so(pg_dsn):
    listener = await pgcon_listen(pg_dsn)
    await listener.execute("CREATE TABLE t (id int8 PRIMARY KEY)", [])
    calls = [listener.execute("INSERT INTO t VALUES ($1)", [i]) for i in range(100)]
    for call in calls:
        call.cancel()
    await asyncio.gather(*calls, return_exceptions=True)
    await asyncio.sleep(0.3)
    # Given up before it went out: cancelled. Once out, the listener's statement
    # runs to its end (its connection is never stopped), and the note says so.
    reported = set()
    for i, call in enumerate(calls):
        if call.cancelled():
            continue
        assert isinstance(call.exception(), asyncio.CancelledError)
        assert call.exception().__notes__ == ["the statement had completed before it could be stopped: it took effect"]
        reported.add(i)
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        assert {i for (i,) in conn.execute("SELECT id FROM t")} == reported
    # The listener goes on serving.
    assert await listener.query_named("SELECT count(*)::int8 AS n FROM t", []) == [{"n": len(reported)}]


def test_classes_and_names():
    names = ["pgcon_connect", "PgconPool", "PgconTransaction", "pgcon_listen", "PgconListener"]
    assert [n for n in core.__all__ if n in names] == names
    position = [core.__all__.index(n) for n in names]
    assert position == list(range(position[0], position[0] + 5))
    assert core.pgcon_listen.__text_signature__ == "(dsn)"
    assert PgconListener.add_listener.__text_signature__ == "($self, channel, callback)"
    assert PgconListener.execute.__text_signature__ == "($self, sql, params)"
    assert PgconListener.query_named.__text_signature__ == "($self, sql, params)"
    assert PgconListener.__bases__ == (object,)
    with pytest.raises(TypeError):
        PgconListener()


BURST = textwrap.dedent(
    """
    import asyncio, sys, threading
    import psycopg
    from zorva._core import pgcon_listen

    DSN = sys.argv[1]
    seen = []

    def on(*args):
        seen.append(args)

    def burst():
        with psycopg.connect(DSN, autocommit=True) as conn:
            for i in range(20000):
                conn.execute("SELECT pg_notify('c', %s)", [str(i)])

    async def main():
        listener = await pgcon_listen(DSN)
        await listener.add_listener("c", on)
        threading.Thread(target=burst, daemon=True).start()
        while len(seen) < 100:
            await asyncio.sleep(0.01)
        return listener

    kept = asyncio.run(main())
    print("exiting", flush=True)
    """
)


def test_process_exits_during_a_burst(pg_dsn):
    proc = subprocess.run(
        [sys.executable, "-c", BURST, pg_dsn],
        capture_output=True,
        text=True,
        timeout=60,
        env={**os.environ, "PYTHONPATH": os.pathsep.join(sys.path)},
    )
    assert proc.returncode == 0, proc.stderr
    assert proc.stdout == "exiting\n"
