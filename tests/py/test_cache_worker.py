"""The cache invalidation worker on PostgreSQL 18 and a real LMDB directory:
eviction by the real cache trigger, both ways of starting it, cancellation,
and the loss of its connection (a terminated backend, a link that goes away
for a while, a link that stops answering without closing)."""

import asyncio
import contextlib
import json
import selectors
import socket
import subprocess
import sys
import textwrap
import threading
import time
from pathlib import Path
from urllib.parse import urlsplit, urlunsplit

import psycopg
import pytest

from zorva import _core as core
from zorva.exceptions import QueryError

APP = "zorva_worker_test"
LOST_ENDED = (
    "CacheInvalidationWorker: lost the connection (the connection ended); clearing the cache and reconnecting\n"
)
# How long the worker waits for the answer to a probe, and how often it probes.
PROBE_BOUND = 5.0
PROBE_INTERVAL = 5.0


def named(dsn):
    """The DSN with the application name the tests find the worker's backend by."""
    return f"{dsn}?application_name={APP}"


def listening_pids(dsn):
    """The worker's backends that have run LISTEN (their last statement is it or a probe)."""
    with psycopg.connect(dsn, autocommit=True) as conn:
        rows = conn.execute(
            """SELECT pid FROM pg_stat_activity
               WHERE application_name = %s AND datname = current_database()
                 AND query LIKE 'LISTEN %%'""",
            [APP],
        ).fetchall()
    return {pid for (pid,) in rows}


def execute(dsn, sql):
    with psycopg.connect(dsn, autocommit=True) as conn:
        conn.execute(sql)


async def eventually(condition, timeout=10.0):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"condition not met within {timeout} s")
        await asyncio.sleep(0.02)


async def stop(worker):
    worker.cancel()
    with pytest.raises(asyncio.CancelledError):
        await worker


@contextlib.asynccontextmanager
async def shared_worker(dsn, listen_dsn=None):
    """A shared worker connected to `dsn`, once it listens (its start's clear is over then), with
    the backends listening then (as the database at `listen_dsn` sees them); cancelled at the end."""
    worker = core.run_cache_invalidation_worker_shared(named(dsn))
    try:
        yield worker, await eventually(lambda: listening_pids(listen_dsn or dsn))
    finally:
        await stop(worker)


async def reopen(path):
    """cache_init of a directory a cancelled worker held: its task lets go of
    the store shortly after the cancellation."""

    def opened():
        try:
            core.cache_init(str(path), 16)
            return True
        except core.ZorvaCacheError as e:
            assert "already open" in str(e)
            return False

    await eventually(opened)


def tag_tables(dsn):
    with psycopg.connect(dsn, autocommit=True) as conn:
        conn.execute(core.export_stdlib())
        conn.execute(
            """CREATE TABLE public.person (id int);
               CREATE TRIGGER zorva_cache_invalidate AFTER INSERT OR UPDATE OR DELETE ON public.person
                   FOR EACH STATEMENT EXECUTE FUNCTION _zorva.notify_cache_invalidate();
               CREATE TABLE public.pet (id int);
               CREATE TRIGGER zorva_cache_invalidate AFTER INSERT OR UPDATE OR DELETE ON public.pet
                   FOR EACH STATEMENT EXECUTE FUNCTION _zorva.notify_cache_invalidate();"""
        )


@pytest.fixture
def tagged_dsn(pg_dsn):
    """A database with the internal schema and a table carrying the real cache trigger."""
    tag_tables(pg_dsn)
    return pg_dsn


PG = Path(__file__).resolve().parents[2] / "scripts" / "pg"


class Server:
    """A scratch server of the test's own, which it may halt and resume."""

    def __init__(self):
        lines = subprocess.run([PG, "start"], check=True, capture_output=True, text=True).stdout.splitlines()
        env = dict(line.removeprefix("export ").split("=", 1) for line in lines)
        self.state, self.dsn = env["ZORVA_PG_STATE"], env["ZORVA_TEST_DSN"]

    def halt(self):
        subprocess.run([PG, "halt", self.state], check=True)

    def resume(self):
        subprocess.run([PG, "resume", self.state], check=True)

    def stop(self):
        subprocess.run([PG, "stop", self.state], check=True)


@pytest.fixture
def own_server(server_dsn):
    server = Server()
    try:
        tag_tables(server.dsn)
        yield server
    finally:
        server.stop()


@pytest.fixture
def shared_cache(tmp_path):
    core.cache_init(str(tmp_path / "shared"), 16)
    return tmp_path / "shared"


# ---- Eviction -----------------------------------------------------------------


@pytest.mark.asyncio
async def test_the_shared_worker_evicts_once_per_notification(tagged_dsn, tmp_path):
    # The test-only module's copy, whose metrics the test can read.
    native = pytest.importorskip("cache_native", reason="test-only modules not built (build/cpp/pytest_native)")
    native.cache_init(str(tmp_path / "counted"), 16)
    worker = native.run_cache_invalidation_worker_shared(named(tagged_dsn))
    try:
        await eventually(lambda: listening_pids(tagged_dsn))
        native.cache_put("person", ["public.person"], [1])
        native.cache_put("pet", ["public.pet"], [2])
        native.cache_put("other", ["public.other"], [3])
        before = native.cache_invalidations("success")

        execute(tagged_dsn, "INSERT INTO public.person VALUES (1)")
        await eventually(lambda: native.cache_get("person") is None)
        await eventually(lambda: native.cache_invalidations("success") == before + 1)
        assert native.cache_get("pet") is not None

        # The server folds a transaction's identical notifications: one per
        # table written, whatever the number of statements or rows.
        with psycopg.connect(tagged_dsn) as conn:
            conn.execute("INSERT INTO public.person SELECT generate_series(1, 5)")
            conn.execute("UPDATE public.person SET id = id + 1")
            conn.execute("INSERT INTO public.pet VALUES (1)")
        await eventually(lambda: native.cache_invalidations("success") == before + 3)
        assert native.cache_get("pet") is None
        assert native.cache_get("other").to_list() == [3]
        await asyncio.sleep(0.2)
        assert native.cache_invalidations("success") == before + 3
        assert native.cache_invalidations("error") == 0
        assert not worker.done()
    finally:
        await stop(worker)


async def until_listening(pool, app):
    """The README's wait: until the worker's own connection, found by its application_name, shows
    its LISTEN."""
    while not await pool.query(
        "SELECT 1 FROM pg_stat_activity WHERE application_name = $1 AND datname = current_database()"
        " AND query LIKE 'LISTEN %'",
        [app],
    ):
        await asyncio.sleep(0.01)


@pytest.mark.asyncio
async def test_nothing_put_before_the_worker_listens_is_served_once_the_readme_wait_passes(tagged_dsn, shared_cache):
    # Another listener of the channel, there before the worker starts: a wait on any listener
    # passes at once.
    other = await core.pgcon_listen(tagged_dsn)
    await other.add_listener("zorva_cache_invalidate", lambda *_: None)
    pool = await core.pgcon_connect(tagged_dsn, 1)
    sql = "SELECT id FROM public.person"
    key = core.cache_key(sql, [])
    core.cache_put(key, ["public.person"], await pool.query(sql, []))
    core.cache_put("untagged", ["public.other"], [1])
    worker = core.run_cache_invalidation_worker_shared(named(tagged_dsn))
    try:
        await until_listening(pool, APP)
        assert core.cache_get(key) is None
        assert core.cache_get("untagged") is None
        # Read and put right after the wait: kept, and gone after the next write.
        core.cache_put(key, ["public.person"], await pool.query(sql, []))
        assert core.cache_get(key) is not None
        execute(tagged_dsn, "INSERT INTO public.person VALUES (1)")
        await eventually(lambda: core.cache_get(key) is None)
        assert not worker.done()
    finally:
        await stop(worker)


@pytest.mark.asyncio
async def test_the_shared_worker_keeps_the_store_it_was_given(tagged_dsn, tmp_path, shared_cache):
    core.cache_put("person", ["public.person"], [1])
    async with shared_worker(tagged_dsn):
        core.cache_init(str(tmp_path / "next"), 16)
        core.cache_put("person", ["public.person"], [1])
        execute(tagged_dsn, "INSERT INTO public.person VALUES (1)")
        await asyncio.sleep(0.3)
        assert core.cache_get("person").to_list() == [1]
    # The first store was evicted, and is closed once the worker let go of it.
    await reopen(shared_cache)
    assert core.cache_get("person") is None


@pytest.mark.asyncio
async def test_rows_read_before_a_write_are_not_cached_after_its_eviction(tagged_dsn, shared_cache):
    # A reader misses and reads; a writer on another pool commits, and the worker evicts the
    # table's tag; only then does the reader put what it read, which is older than the write.
    reader = await core.pgcon_connect(tagged_dsn, 1)
    writer = await core.pgcon_connect(tagged_dsn, 1)
    await writer.execute("INSERT INTO public.person VALUES (1)", [])
    sql, key = "SELECT id FROM public.person", core.cache_key("SELECT id FROM public.person", [])
    async with shared_worker(tagged_dsn):
        core.cache_put("sentinel", ["public.person"], [0])
        assert core.cache_get(key) is None
        read = await reader.query(sql, [])
        await writer.execute("UPDATE public.person SET id = 2", [])
        await eventually(lambda: core.cache_get("sentinel") is None)
        core.cache_put(key, ["public.person"], read)
        assert core.cache_get(key) is None
        # The next reader misses after the eviction: what it reads is cached.
        core.cache_put(key, ["public.person"], await reader.query(sql, []))
        assert core.cache_get(key).to_list() == [2]


def exported_dsn(dsn):
    """The database with the internal schema and an exported schema: a type with a multi-link,
    so with a table and a junction table, each carrying the export's own cache trigger."""
    person = core.TypeDescriptor(
        "Person", "default", "Person",
        [core.PropertyDescriptor("id", "uuid", False, default_sql="gen_random_uuid()", is_pk=True),
         core.PropertyDescriptor("name", "text", False)],
        [], [core.MultiLinkDescriptor("friends", "default::Person")], [],
    )
    schema = core.SchemaDescriptor(types=[person])
    with psycopg.connect(dsn, autocommit=True) as conn:
        conn.execute("SET client_min_messages = warning")
        conn.execute(core.export_stdlib())
        conn.execute(core.export_schema(schema))
        conn.execute("""INSERT INTO "Person" (name) VALUES ('ann'), ('bob');
                        INSERT INTO "Person.friends" SELECT a.id, b.id FROM "Person" a, "Person" b
                            WHERE a.name = 'ann' AND b.name = 'bob'""")
    return schema


@pytest.mark.asyncio
@pytest.mark.parametrize(
    "write",
    [
        """INSERT INTO "Person" (name) VALUES ('cy')""",
        """UPDATE "Person" SET name = 'al' WHERE name = 'ann'""",
        'DELETE FROM "Person.friends"',
        'TRUNCATE "Person.friends"',
        'TRUNCATE "Person" CASCADE',
    ],
)
async def test_every_write_to_an_exported_table_evicts_what_was_read_from_it(pg_dsn, shared_cache, write):
    schema = exported_dsn(pg_dsn)
    pool = await core.pgcon_connect(pg_dsn, 1)
    read = core.compile("select Person { name, friends: { name } } order by .name", schema)
    key = core.cache_key(read.shape_id, [])
    async with shared_worker(pg_dsn):
        assert core.cache_get(key) is None
        rows = await pool.query_compiled(read, [])
        core.cache_put(key, read.tags, rows)
        execute(pg_dsn, write)
        assert (await pool.query_compiled(read, [])).to_list() != rows.to_list()  # the entry is stale now
        await eventually(lambda: core.cache_get(key) is None, timeout=5.0)


# A database exported while the cache trigger fired on INSERT, UPDATE and DELETE alone keeps it under
# the same name: a migration diff against the database, which reads when the trigger fires, writes
# the trigger again, and a TRUNCATE evicts.
@pytest.mark.asyncio
async def test_a_cache_trigger_made_before_it_fired_on_truncate_is_migrated(pg_dsn, shared_cache):
    schema = exported_dsn(pg_dsn)
    for table in ("Person", "Person.friends"):
        execute(
            pg_dsn,
            f"""CREATE OR REPLACE TRIGGER zorva_cache_invalidate AFTER INSERT OR UPDATE OR DELETE ON "public"."{table}"
                FOR EACH STATEMENT EXECUTE FUNCTION _zorva.notify_cache_invalidate()""",
        )
    pool = await core.pgcon_connect(pg_dsn, 1)
    current = await core.introspect_db_state(pool)
    ops = core.diff_schema_ops_with_renames_and_fills(schema, current, [], [], [])
    assert sorted(sql.split(" ON ")[1].split("\n")[0] for sql, _ in ops) == ['"public"."Person"', '"public"."Person.friends"']
    await pool.batch_execute("\n".join(sql for sql, _ in ops))
    live = await core.introspect_db_state(pool)
    assert core.diff_schema_ops_with_renames_and_fills(schema, live, [], [], []) == []

    read = core.compile("select Person { name, friends: { name } } order by .name", schema)
    key = core.cache_key(read.shape_id, [])
    async with shared_worker(pg_dsn):
        core.cache_put(key, read.tags, await pool.query_compiled(read, []))
        execute(pg_dsn, 'TRUNCATE "Person.friends"')
        await eventually(lambda: core.cache_get(key) is None, timeout=5.0)


@pytest.mark.asyncio
@pytest.mark.parametrize("end", ["rollback", "commit"])
async def test_rows_read_inside_a_transaction_are_not_cached(pg_dsn, shared_cache, end):
    # A rolled-back write sends no notification: rows that held it would be served for ever.
    schema = exported_dsn(pg_dsn)
    pool = await core.pgcon_connect(pg_dsn, 1)
    read = core.compile("select Person { name } order by .name", schema)
    key = core.cache_key(read.shape_id, [])
    tx = await pool.transaction("read_committed")
    await tx.execute("""INSERT INTO "Person" (name) VALUES ('ghost')""", [])
    assert core.cache_get(key) is None
    rows = await tx.query_compiled(read, [])
    core.cache_put(key, read.tags, rows)
    assert core.cache_get(key) is None
    await getattr(tx, end)()
    assert core.cache_get(key) is None
    # What the pool reads is committed, and cached.
    core.cache_put(key, read.tags, await pool.query_compiled(read, []))
    assert core.cache_get(key) is not None


@pytest.mark.asyncio
async def test_a_put_that_stores_nothing_leaves_no_read_point_behind(pg_dsn, shared_cache):
    # Rows read inside a transaction are not stored; the miss they followed must not hold the
    # key's later puts back once one of its tags has been evicted.
    schema = exported_dsn(pg_dsn)
    pool = await core.pgcon_connect(pg_dsn, 1)
    read = core.compile("select Person { name } order by .name", schema)
    key = core.cache_key(read.shape_id, [])
    tx = await pool.transaction("read_committed")
    assert core.cache_get(key) is None
    core.cache_put(key, read.tags, await tx.query_compiled(read, []))
    await tx.rollback()
    core.cache_invalidate(read.tags)  # a write elsewhere
    assert core.cache_get(key) is None
    core.cache_put(key, read.tags, await pool.query_compiled(read, []))
    assert core.cache_get(key) is not None


WORKER_PROCESS = textwrap.dedent(
    """
    import asyncio, sys
    from zorva import _core as core

    async def main():
        await core.run_cache_invalidation_worker(sys.argv[1], sys.argv[2], 16)

    asyncio.run(main())
    """
)


@pytest.mark.asyncio
async def test_a_worker_process_evicts_entries_of_another_process(tagged_dsn, shared_cache):
    process = subprocess.Popen(
        [sys.executable, "-c", WORKER_PROCESS, named(tagged_dsn), str(shared_cache)],
        stderr=subprocess.PIPE,
        text=True,
    )
    try:
        await eventually(lambda: listening_pids(tagged_dsn) or process.poll() is not None)
        assert process.poll() is None, process.stderr.read()
        core.cache_put("person", ["public.person"], [1])
        core.cache_put("other", ["public.other"], [2])
        execute(tagged_dsn, "INSERT INTO public.person VALUES (1)")
        await eventually(lambda: core.cache_get("person") is None)
        assert core.cache_get("other").to_list() == [2]
    finally:
        process.terminate()
        process.communicate(timeout=10)


@pytest.mark.asyncio
async def test_a_cancelled_worker_closes_its_connection_and_its_store(tagged_dsn, tmp_path):
    path = str(tmp_path / "own")
    worker = core.run_cache_invalidation_worker(named(tagged_dsn), path, 16)
    pids = await eventually(lambda: listening_pids(tagged_dsn))
    with pytest.raises(core.ZorvaCacheError, match="already open"):
        core.cache_init(path, 16)
    await stop(worker)
    with psycopg.connect(tagged_dsn, autocommit=True) as conn:
        await eventually(
            lambda: conn.execute("SELECT count(*) FROM pg_stat_activity WHERE pid = ANY(%s)", [list(pids)]).fetchone()[0]
            == 0
        )
    await reopen(path)


@pytest.mark.asyncio
async def test_a_store_that_cannot_be_opened_fails_before_connecting(tmp_path):
    blocker = tmp_path / "file"
    blocker.write_text("")
    # Nothing listens on port 1: had the worker tried to connect, that would be the error.
    with pytest.raises(core.ZorvaCacheError, match="irectory"):
        await core.run_cache_invalidation_worker("postgresql://x@127.0.0.1:1/db", str(blocker / "cache"), 16)


@pytest.mark.asyncio
async def test_a_failed_first_connection_fails_and_closes_the_store(tmp_path):
    path = str(tmp_path / "own")
    with pytest.raises(QueryError):
        await core.run_cache_invalidation_worker("postgresql://x@127.0.0.1:1/db", path, 16)
    core.cache_init(path, 16)  # closed before the awaitable failed


@pytest.mark.parametrize(
    "call, error, parameter",
    [
        (lambda: core.run_cache_invalidation_worker(1, "p", 1), TypeError, "dsn"),
        (lambda: core.run_cache_invalidation_worker("d", None, 1), TypeError, "cache_path"),
        (lambda: core.run_cache_invalidation_worker("d", "a\0b", 1), ValueError, "cache_path"),
        (lambda: core.run_cache_invalidation_worker("d", "p", -1), OverflowError, "max_size_mb"),
        (lambda: core.run_cache_invalidation_worker_shared(b"d"), TypeError, "dsn"),
    ],
)
@pytest.mark.asyncio
async def test_argument_errors_are_raised_by_the_call(call, error, parameter):
    with pytest.raises(error) as info:
        call()
    assert info.value.__notes__ == [f"while processing '{parameter}'"]


# ---- Losing the connection ----------------------------------------------------


class Forwarder:
    """A loopback TCP forwarder between the worker and the server. stall()
    keeps the links made so far open but passes nothing on any more; stop()
    closes them and every new one at once until start(). The port stays bound
    all along: freed, it could be taken by another process's forwarder (the
    C++ tests run beside these), and a reconnection would pass through it."""

    def __init__(self, dsn):
        self._dsn = dsn
        parts = urlsplit(dsn)
        self._target = (parts.hostname, parts.port)
        self._links = []
        self._lock = threading.Lock()
        self._server = socket.socket()
        self._server.bind(("127.0.0.1", 0))
        self._server.listen()
        self.port = self._server.getsockname()[1]
        self._refusing = False
        self._running = True
        self._acceptor = threading.Thread(target=self._accept, daemon=True)
        self._acceptor.start()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
        self._running = False
        self._acceptor.join()
        self._server.close()

    def dsn(self):
        parts = urlsplit(self._dsn)
        userinfo = parts.netloc.rpartition("@")[0]
        return urlunsplit(parts._replace(netloc=f"{userinfo}@127.0.0.1:{self.port}"))

    def start(self):
        with self._lock:
            self._refusing = False

    def stall(self):
        with self._lock:
            for link in self._links:
                link["stalled"] = True

    def stop(self):
        with self._lock:
            self._refusing = True
            links, self._links = self._links, []
        for link in links:
            link["closing"] = True
            link["thread"].join()

    def _accept(self):
        self._server.settimeout(0.02)
        while self._running:
            try:
                client, _ = self._server.accept()
            except TimeoutError:
                continue
            with self._lock:
                refusing = self._refusing
            if refusing:
                client.close()
                continue
            server = socket.create_connection(self._target)
            link = {"stalled": False, "closing": False}
            link["thread"] = threading.Thread(target=self._pump, args=(link, client, server), daemon=True)
            with self._lock:
                self._links.append(link)
            link["thread"].start()

    @staticmethod
    def _pump(link, a, b):
        with selectors.DefaultSelector() as selector, a, b:
            selector.register(a, selectors.EVENT_READ, b)
            selector.register(b, selectors.EVENT_READ, a)
            while not link["closing"]:
                ready = selector.select(0.02)
                if link["stalled"]:
                    continue
                for key, _ in ready:
                    data = key.fileobj.recv(65536)
                    if not data:
                        return
                    key.data.sendall(data)


@pytest.fixture
def link(tagged_dsn):
    with Forwarder(tagged_dsn) as forwarder:
        yield forwarder


class Stderr:
    """What the process wrote to standard error since the test began."""

    def __init__(self, capfd):
        self._capfd = capfd
        self.text = ""

    def __call__(self):
        self.text += self._capfd.readouterr().err
        return self.text


async def back_and_cleared(dsn, gone, keys):
    """Waits until a new backend listens and the entries are gone."""
    await eventually(lambda: listening_pids(dsn) - gone, timeout=30)
    await eventually(lambda: all(core.cache_get(k) is None for k in keys))


async def evicts_again(dsn):
    """Writes to the tagged table evict again. The first write after a
    reconnection may meet the clear that follows it; the second is up to the
    new connection's evictions alone."""
    for _ in range(2):
        core.cache_put("again", ["public.person"], [1])
        execute(dsn, "INSERT INTO public.person VALUES (2)")
        await eventually(lambda: core.cache_get("again") is None)


@pytest.mark.asyncio
async def test_a_terminated_backend_is_replaced_and_the_store_cleared(tagged_dsn, shared_cache, capfd):
    stderr = Stderr(capfd)
    async with shared_worker(tagged_dsn) as (worker, first):
        core.cache_put("person", ["public.person"], [1])
        core.cache_put("other", ["public.other"], [2])
        execute(tagged_dsn, f"SELECT pg_terminate_backend({min(first)})")
        await eventually(lambda: LOST_ENDED in stderr())
        await back_and_cleared(tagged_dsn, first, ["person", "other"])
        await evicts_again(tagged_dsn)
        assert not worker.done()
        assert stderr() == LOST_ENDED


@pytest.mark.asyncio
async def test_a_link_that_goes_away_for_a_while(tagged_dsn, shared_cache, link, capfd):
    stderr = Stderr(capfd)
    async with shared_worker(link.dsn(), tagged_dsn) as (worker, first):
        core.cache_put("before", ["public.other"], [1])
        link.stop()
        await eventually(lambda: LOST_ENDED in stderr())
        # While the worker is away: an entry put, and a write whose
        # notification nobody hears.
        core.cache_put("gap", ["public.person"], [2])
        execute(tagged_dsn, "INSERT INTO public.person VALUES (1)")
        # A few reconnection attempts fail. The first comes after the store is
        # cleared, which a busy disk (a build beside the tests) can make take
        # many seconds.
        await eventually(lambda: "reconnecting failed" in stderr(), timeout=60)
        await asyncio.sleep(0.5)
        assert not worker.done()
        link.start()
        await back_and_cleared(tagged_dsn, first, ["before", "gap"])
        await evicts_again(tagged_dsn)
        assert not worker.done()
        lines = stderr().splitlines(keepends=True)
        assert lines[0] == LOST_ENDED
        # The refused reconnections are reported once, not once per attempt.
        assert len(lines) == 2 and lines[1].startswith("CacheInvalidationWorker: reconnecting failed: ")


@pytest.mark.asyncio
async def test_after_a_server_outage_the_worker_listens_again_soon_and_nothing_put_meanwhile_survives(
    own_server, shared_cache, capfd
):
    stderr = Stderr(capfd)
    dsn = own_server.dsn
    async with shared_worker(dsn) as (worker, first):
        core.cache_put("before", ["public.other"], [1])
        own_server.halt()
        await eventually(lambda: LOST_ENDED in stderr())
        core.cache_put("gap", ["public.other"], [2])
        # Long enough for a doubling back-off to have grown to several seconds.
        await asyncio.sleep(8.0)
        own_server.resume()
        back = time.monotonic()
        await eventually(lambda: listening_pids(dsn), timeout=30)
        assert time.monotonic() - back < 3.0
        await eventually(lambda: all(core.cache_get(k) is None for k in ["before", "gap"]))
        await evicts_again(dsn)
        assert not worker.done()


@pytest.mark.asyncio
async def test_a_cancelled_worker_never_clears_the_store_afterwards(tagged_dsn, shared_cache, link):
    worker = core.run_cache_invalidation_worker_shared(named(link.dsn()))
    await eventually(lambda: listening_pids(tagged_dsn))
    # Cancelled and awaited; its task goes on until the loop's next turn at least, and its
    # connection ends meanwhile.
    worker.cancel()
    with pytest.raises(asyncio.CancelledError):
        await worker
    core.cache_put("after", ["public.other"], [1])
    link.stop()
    time.sleep(0.3)
    assert core.cache_get("after").to_list() == [1]
    await asyncio.sleep(0.3)
    assert core.cache_get("after").to_list() == [1]


def worker_backends(server_dsn):
    """The worker's backends in any database."""
    with psycopg.connect(server_dsn, autocommit=True) as conn:
        return conn.execute("SELECT count(*) FROM pg_stat_activity WHERE application_name = %s", [APP]).fetchone()[0]


@pytest.mark.asyncio
@pytest.mark.parametrize("end", ["the link goes away and comes back", "the database is dropped"])
async def test_a_cancelled_worker_stays_silent_and_idle(tagged_dsn, server_dsn, shared_cache, link, capfd, end):
    stderr = Stderr(capfd)
    worker = core.run_cache_invalidation_worker_shared(named(link.dsn()))
    await eventually(lambda: listening_pids(tagged_dsn))
    await stop(worker)
    # Its connection ends right after: nothing is reported, and it does not connect again.
    if end == "the database is dropped":
        name = urlsplit(tagged_dsn).path.lstrip("/")
        execute(server_dsn, f"DROP DATABASE {name} WITH (FORCE)")
    else:
        link.stop()
        link.start()
    await asyncio.sleep(1.5)  # a reconnection would have come after 0.1 s
    assert stderr() == ""
    assert worker_backends(server_dsn) == 0


@pytest.mark.slow
@pytest.mark.asyncio
async def test_a_link_that_stops_answering_counts_as_lost(tagged_dsn, shared_cache, link, capfd):
    stderr = Stderr(capfd)
    async with shared_worker(link.dsn(), tagged_dsn) as (worker, first):
        core.cache_put("before", ["public.other"], [1])
        stalled_at = time.monotonic()
        link.stall()
        lost = (
            f"CacheInvalidationWorker: lost the connection (the server did not answer a probe within "
            f"{int(PROBE_BOUND * 1000)} ms); clearing the cache and reconnecting\n"
        )
        await eventually(lambda: lost in stderr(), timeout=PROBE_INTERVAL + PROBE_BOUND + 5)
        assert time.monotonic() - stalled_at >= PROBE_BOUND
        await back_and_cleared(tagged_dsn, first, ["before"])
        await evicts_again(tagged_dsn)
        assert not worker.done()
        assert stderr() == lost
