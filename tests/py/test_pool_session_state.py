"""What a user of a pooled connection leaves in its session never reaches the
next user: session advisory locks, settings made for the session, LISTEN,
also from inside a committed transaction. The pool has one connection, so the
next user gets the same one; the migration lock, held on a connection its
owner keeps checked out, is never released by another user's reset."""

import psycopg
import pytest

import zorva._core as core

DEFAULT_PATH = '"$user", public'


async def _locks(pool):
    [n] = await pool.query(
        "SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND pid = pg_backend_pid()", []
    )
    return n


async def _advisory_lock(pool):
    await pool.query("SELECT pg_advisory_lock(42)::text", [])


async def _statement_timeout(pool):
    await pool.batch_execute("SET statement_timeout = '1234ms'")


async def _search_path(pool):
    await pool.execute("SELECT set_config('search_path', 'pg_catalog', false)", [])


async def _listen(pool):
    await pool.batch_execute("LISTEN ch")


async def _session_authorization(pool):
    await pool.batch_execute("SET SESSION AUTHORIZATION pg_monitor")


async def _holdable_cursor(pool):
    tx = await pool.transaction("read_committed")
    await tx.batch_execute("DECLARE kept CURSOR WITH HOLD FOR SELECT 1")
    await tx.commit()


async def _lock_in_a_transaction(pool):
    tx = await pool.transaction("read_committed")
    await tx.query("SELECT pg_advisory_lock(43)::text", [])
    await tx.commit()


def _statement(sql):
    async def run(pool):
        await pool.execute(sql, [])

    run.__name__ = sql
    return run


# A function named in quotes, qualified or in Unicode escapes is the one the server calls.
NAMED_FUNCTIONS = [
    'SELECT "pg_advisory_lock"(46)',
    'SELECT pg_catalog."pg_advisory_lock"(47)',
    'SELECT "pg_try_advisory_lock"(48)',
    'SELECT "pg_advisory_lock_shared"(49)',
    'SELECT U&"pg_advisory_lock"(50)',
    'SELECT "pg_try_advisory_lock_shared" /* shared */ (51)',
    'SELECT U&"\\0070g_advisory_lock"(52)',
    'SELECT U&"!0070g_advisory_lock" UESCAPE \'!\' (53)',
    'SELECT "pg_catalog"."pg_advisory_lock"(54)',
    'SELECT PG_CATALOG.PG_ADVISORY_LOCK(55)',
    'DO $$ BEGIN PERFORM "pg_advisory_lock"(56); END $$',
    'SELECT "set_config"(\'work_mem\', \'7MB\', false)',
    'SELECT "pg_catalog"."set_config"(\'work_mem\', \'7MB\', false)',
    'SELECT U&"set\\005Fconfig"(\'work_mem\', \'7MB\', false)',
    'SELECT Set_Config(\'work_mem\', \'7MB\', false)',
]


@pytest.mark.asyncio
@pytest.mark.parametrize(
    "leave",
    [
        _advisory_lock,
        _statement_timeout,
        _search_path,
        _listen,
        _lock_in_a_transaction,
        _session_authorization,
        _holdable_cursor,
        *map(_statement, NAMED_FUNCTIONS),
    ],
    ids=lambda leave: leave.__name__,
)
async def test_the_next_user_finds_a_clean_session(pg_dsn, leave):
    pool = await core.pgcon_connect(pg_dsn, 1)
    [pid] = await pool.query("SELECT pg_backend_pid()", [])
    [who] = await pool.query("SELECT session_user::text", [])
    [work_mem] = await pool.query("SELECT current_setting('work_mem')", [])
    await leave(pool)
    # The same connection, reset.
    assert await pool.query("SELECT pg_backend_pid()", []) == [pid]
    assert await _locks(pool) == 0
    assert await pool.query("SELECT current_setting('statement_timeout')", []) == ["0"]
    assert await pool.query("SELECT current_setting('work_mem')", []) == [work_mem]
    assert await pool.query("SELECT current_setting('search_path')", []) == [DEFAULT_PATH]
    assert await pool.query("SELECT pg_listening_channels()", []) == []
    assert await pool.query("SELECT current_user || ' ' || session_user", []) == [f"{who} {who}"]
    assert await pool.query("SELECT count(*) FROM pg_cursors WHERE is_holdable", []) == [0]
    # The settings the connection was opened with stay.
    assert await pool.query("SELECT current_setting('TimeZone')", []) == ["UTC"]
    with psycopg.connect(pg_dsn, autocommit=True) as other:
        assert other.execute("SELECT bool_and(pg_try_advisory_lock(k)) FROM generate_series(42, 56) AS k").fetchone() == (
            True,
        )


@pytest.mark.asyncio
@pytest.mark.parametrize(
    "batch",
    ["BEGIN; INSERT INTO kept VALUES (1)", "START TRANSACTION; INSERT INTO kept VALUES (1); SAVEPOINT s"],
)
async def test_a_batch_that_leaves_its_block_open_is_not_reported_done(pg_dsn, batch):
    from zorva.exceptions import QueryError

    pool = await core.pgcon_connect(pg_dsn, 1)
    await pool.batch_execute("CREATE TABLE kept (a int)")
    # The pool rolls the open block back when the connection comes back: the
    # insert was never kept, so the call must not return as if it were.
    with pytest.raises(QueryError) as info:
        await pool.batch_execute(batch)
    assert info.value.sqlstate == "25001"
    assert await pool.query("SELECT count(*) FROM kept", []) == [0]
    # A block the batch ends itself is fine.
    await pool.batch_execute("BEGIN; INSERT INTO kept VALUES (2); COMMIT")
    assert await pool.query("SELECT a FROM kept", []) == [2]


@pytest.mark.asyncio
async def test_plain_statements_keep_their_prepared_statements(pg_dsn):
    pool = await core.pgcon_connect(pg_dsn, 1)
    await pool.batch_execute("CREATE TABLE t (a int)")
    assert await pool.execute("UPDATE t SET a = 1", []) == 0
    assert await pool.query("SELECT count(*) FROM pg_prepared_statements WHERE statement = 'UPDATE t SET a = 1'", []) == [1]


@pytest.mark.asyncio
async def test_the_migration_lock_outlives_other_users_resets(pg_dsn):
    pool = await core.pgcon_connect(pg_dsn, 2)
    lock = await core.migration_advisory_lock(pool)
    for _ in range(3):
        await _advisory_lock(pool)
        await _listen(pool)
    with psycopg.connect(pg_dsn, autocommit=True) as other:
        assert other.execute("SELECT pg_try_advisory_lock(7461999)").fetchone() == (False,)
    await lock.unlock()
    with psycopg.connect(pg_dsn, autocommit=True) as other:
        assert other.execute("SELECT pg_try_advisory_lock(7461999)").fetchone() == (True,)


async def _discard_all(pool):
    await pool.batch_execute("DISCARD ALL")


async def _deallocate_all(pool):
    await pool.execute("DEALLOCATE ALL", [])


async def _deallocate_one_by_name(pool):
    [name] = await pool.query("SELECT name FROM pg_prepared_statements WHERE statement = 'SELECT count(*) FROM t'", [])
    await pool.batch_execute(f'DEALLOCATE "{name}"')


@pytest.mark.asyncio
@pytest.mark.parametrize("close", [_discard_all, _deallocate_all, _deallocate_one_by_name])
async def test_statements_the_user_closed_are_prepared_again(pg_dsn, close):
    pool = await core.pgcon_connect(pg_dsn, 1)
    await pool.batch_execute("CREATE TABLE t (a int); INSERT INTO t VALUES (1)")
    for _ in range(2):
        assert await pool.query("SELECT count(*) FROM t", []) == [1]
    await close(pool)
    for _ in range(2):
        assert await pool.query("SELECT count(*) FROM t", []) == [1]
        assert await pool.query_named("SELECT count(*) AS n FROM t", []) == [{"n": 1}]


@pytest.mark.asyncio
async def test_statements_closed_inside_a_transaction_are_prepared_again_there(pg_dsn):
    pool = await core.pgcon_connect(pg_dsn, 1)
    await pool.batch_execute("CREATE TABLE t (a int); INSERT INTO t VALUES (1)")
    tx = await pool.transaction("read_committed")
    assert await tx.query("SELECT count(*) FROM t", []) == [1]
    await tx.execute("DEALLOCATE ALL", [])
    assert await tx.query("SELECT count(*) FROM t", []) == [1]
    await tx.commit()
    assert await pool.query("SELECT count(*) FROM t", []) == [1]


@pytest.mark.asyncio
async def test_a_connection_keeps_a_bounded_number_of_statements_and_the_busy_ones(pg_dsn):
    # SQL texts that differ by a literal each prepare a statement of their own; every one
    # holds memory in the server's session.
    pool = await core.pgcon_connect(pg_dsn, 1)
    busy = "SELECT count(*) FROM pg_prepared_statements"
    named = "SELECT name FROM pg_prepared_statements WHERE statement = $1"
    counts = []
    for i in range(700):
        assert await pool.query(f"SELECT {i}", []) == [i]
        counts.append((await pool.query(busy, []))[0])
        if i == 0:
            first_name = await pool.query(named, [busy])
    assert counts[-1] == counts[-300] < 400
    # The statement used all along was never closed and prepared again.
    assert await pool.query(named, [busy]) == first_name


_OWN = "SELECT name FROM pg_prepared_statements WHERE NOT from_sql AND statement = 'SELECT pg_backend_pid()'"


@pytest.mark.asyncio
async def test_temporary_tables_and_named_statements_stay_with_their_user(pg_dsn):
    pool = await core.pgcon_connect(pg_dsn, 1)
    await pool.batch_execute("CREATE TABLE accounts (owner text); INSERT INTO accounts VALUES ('real')")
    [pid] = await pool.query("SELECT pg_backend_pid()", [])
    own = await pool.query(_OWN, [])
    # One user hides the real table behind a temporary one, reads it through a statement the
    # connection keeps, and prepares a statement by name.
    tx = await pool.transaction("read_committed")
    await tx.execute("CREATE TEMP TABLE accounts (owner text, since date)", [])
    await tx.execute("INSERT INTO accounts VALUES ('temporary', NULL)", [])
    assert await tx.query("SELECT owner FROM accounts", []) == ["temporary"]
    await tx.execute("PREPARE report AS SELECT owner FROM accounts", [])
    await tx.commit()
    # The next user of the same connection reads the real table, through the same statement,
    # and prepares its own statement of that name.
    assert await pool.query("SELECT pg_backend_pid()", []) == [pid]
    assert await pool.query("SELECT owner FROM accounts", []) == ["real"]
    await pool.batch_execute("PREPARE report AS SELECT 2; EXECUTE report")
    assert await pool.query("SELECT count(*) FROM pg_class WHERE relpersistence = 't'", []) == [0]
    assert await pool.query("SELECT count(*) FROM pg_prepared_statements WHERE from_sql", []) == [0]
    # The pool's own statements were never closed.
    assert await pool.query(_OWN, []) == own
    # One call that makes and reads its own temporary table still can.
    await pool.batch_execute("CREATE TEMP TABLE scratch AS SELECT 1 AS a; INSERT INTO accounts SELECT 'x' FROM scratch")
    assert await pool.query("SELECT to_regclass('scratch') IS NULL", []) == [True]


@pytest.mark.asyncio
async def test_the_word_hold_alone_resets_nothing(pg_dsn):
    schema = core.SchemaDescriptor(types=[core.TypeDescriptor(
        "Ticket", "default", "Ticket",
        [core.PropertyDescriptor("id", "uuid", False, default_sql="gen_random_uuid()", is_pk=True),
         core.PropertyDescriptor("status", "text", False), core.PropertyDescriptor("hold", "bool", False)],
        [], [], [])])
    pool = await core.pgcon_connect(pg_dsn, 1)
    await pool.batch_execute(core.export_stdlib())
    await pool.batch_execute(core.export_schema(schema))
    # A session change the text does not show: one that a reset would undo.
    await pool.batch_execute(
        "CREATE FUNCTION mark() RETURNS text LANGUAGE sql AS $$SELECT set_config('application_name', 'marked', false)$$"
    )
    await pool.query("SELECT mark()", [])
    held = core.compile("select count((select Ticket filter .hold or .status = 'on hold'))", schema)
    for run in [
        lambda: pool.query("SELECT count(*) FROM \"Ticket\" WHERE status = 'on hold'", []),
        lambda: pool.query('SELECT count(*) FROM "Ticket" WHERE "hold" -- on hold', []),
        lambda: pool.query_compiled(held, []),
    ]:
        await run()
        assert await pool.query("SELECT current_setting('application_name')", []) == ["marked"]
    tx = await pool.transaction("read_committed")
    await tx.batch_execute("DECLARE kept CURSOR WITH HOLD FOR SELECT 1")
    await tx.commit()
    assert await pool.query("SELECT current_setting('application_name')", []) != ["marked"]


E = "\u00e9"

# Statements whose session change an earlier reading of their text missed, each as the server
# reads it: a -- comment ended by a carriage return, a dollar-quote tag with bytes past ASCII, the
# decoded text of literals a DO block runs (every escape, U&'…', a literal continued over a line
# break), and a quote or comment a literal holds. Each takes its own lock key (61 to 72).
READ_AS_THE_SERVER_DOES = [
    "SELECT 1, --note\r pg_advisory_lock(61)",
    f"SELECT ${E}$ -- ${E}$, pg_advisory_lock(62)",
    f"SELECT ${E}$\"${E}$, set_config('work_mem', '7MB', false), ${E}$\"${E}$",
    "DO $$BEGIN EXECUTE E'SELECT \\x70g_advisory_lock(63)'; END$$",
    "DO $$BEGIN EXECUTE E'\\x53ET work_mem = ''7MB'''; END$$",
    "DO $$BEGIN EXECUTE E'CREATE \\124EMP TABLE t(x int)'; END$$",
    "DO $$BEGIN EXECUTE E'\\u004cISTEN chan'; END$$",
    "DO $$BEGIN EXECUTE U&'SELECT \\0070g_advisory_lock(64)'; END$$",
    "DO $$BEGIN EXECUTE U&'SELECT !0070g_advisory_lock(65)' UESCAPE '!'; END$$",
    "DO $$BEGIN EXECUTE 'SELECT pg_adv'\n'isory_lock(66)'; END$$",
    "SELECT $q$ ' \" -- /* $q$, pg_advisory_lock(67)",
    "SELECT E'\\'--', pg_advisory_lock(68)",
    "SELECT E'x\\\\', pg_advisory_lock(69)",
    "SELECT U&\"!0070g_advisory_lock\" UESCAPE '!'(70)",
]
# Several statements: a batch.
BATCHES = [
    "SELECT 1 --note\r; SET ROLE low_user",
    "SELECT 1 --note\r; SET work_mem = '7MB'",
]
# With standard_conforming_strings off as the database's default, a plain literal reads backslash
# escapes.
WITHOUT_STANDARD_STRINGS = [
    "SELECT 'a\\' /*', pg_advisory_lock(71), '*/'",
    "SELECT 'a\\'--', pg_advisory_lock(72)",
]
KEYS = "generate_series(61, 72)"


async def _assert_clean(pool, pg_dsn, who, work_mem, pid):
    """The next user of the one connection finds no lock (another session takes each), the
    default work_mem, the pool's own role, no temporary table and no LISTEN."""
    assert await pool.query("SELECT pg_backend_pid()", []) == [pid]
    assert await _locks(pool) == 0
    assert await pool.query("SELECT current_setting('work_mem')", []) == [work_mem]
    assert await pool.query("SELECT current_user || ' ' || session_user", []) == [f"{who} {who}"]
    assert await pool.query("SELECT count(*) FROM pg_class WHERE relpersistence = 't'", []) == [0]
    assert await pool.query("SELECT pg_listening_channels()", []) == []
    with psycopg.connect(pg_dsn, autocommit=True) as other:
        taken = other.execute(f"SELECT bool_and(pg_try_advisory_lock(k)) FROM {KEYS} AS k").fetchone()
        assert taken == (True,)


def _low_user(pg_dsn):
    with psycopg.connect(pg_dsn, autocommit=True) as admin:
        admin.execute("DO $$BEGIN CREATE ROLE low_user; EXCEPTION WHEN duplicate_object THEN NULL; END$$")


async def _one_connection(pg_dsn):
    pool = await core.pgcon_connect(pg_dsn, 1)
    [pid] = await pool.query("SELECT pg_backend_pid()", [])
    [who] = await pool.query("SELECT session_user::text", [])
    [work_mem] = await pool.query("SELECT current_setting('work_mem')", [])
    return pool, who, work_mem, pid


@pytest.mark.asyncio
@pytest.mark.parametrize("road", ["execute", "batch_execute"])
@pytest.mark.parametrize("sql", READ_AS_THE_SERVER_DOES + BATCHES)
async def test_what_the_server_reads_a_statement_to_do_is_reset(pg_dsn, sql, road):
    if road == "execute" and sql in BATCHES:
        pytest.skip("several statements run as a batch")
    _low_user(pg_dsn)
    pool, who, work_mem, pid = await _one_connection(pg_dsn)
    if road == "execute":
        await pool.execute(sql, [])
    else:
        await pool.batch_execute(sql)
    await _assert_clean(pool, pg_dsn, who, work_mem, pid)


def _off_by_default(pg_dsn):
    with psycopg.connect(pg_dsn, autocommit=True) as admin:
        [name] = admin.execute("SELECT current_database()").fetchone()
        admin.execute(f'ALTER DATABASE "{name}" SET standard_conforming_strings = off')


@pytest.mark.asyncio
@pytest.mark.parametrize("road", ["execute", "batch_execute"])
@pytest.mark.parametrize("sql", WITHOUT_STANDARD_STRINGS)
async def test_a_session_without_standard_strings_is_read_as_it_reads_literals(pg_dsn, sql, road):
    _off_by_default(pg_dsn)
    pool, who, work_mem, pid = await _one_connection(pg_dsn)
    assert await pool.query("SELECT current_setting('standard_conforming_strings')", []) == ["off"]
    await getattr(pool, road)(*((sql, []) if road == "execute" else (sql,)))
    await _assert_clean(pool, pg_dsn, who, work_mem, pid)
    # The reset keeps the session's own default.
    assert await pool.query("SELECT current_setting('standard_conforming_strings')", []) == ["off"]


# Each form above without its session-changing call: no reset runs after it.
CONTROLS = [
    "SELECT 1, --note\r abs(61)",
    f"SELECT ${E}$ -- ${E}$, abs(62)",
    f"SELECT ${E}$\"${E}$, concat('work_mem', '7MB', false), ${E}$\"${E}$",
    "DO $$BEGIN EXECUTE E'SELECT \\x61bs(63)'; END$$",
    "DO $$BEGIN EXECUTE E'\\x53HOW work_mem'; END$$",
    "DO $$BEGIN EXECUTE E'CREATE \\124ABLE t(x int)'; END$$",
    "DO $$BEGIN EXECUTE E'\\u004eOTIFY chan'; END$$",
    "DO $$BEGIN EXECUTE U&'SELECT \\0061bs(64)'; END$$",
    "DO $$BEGIN EXECUTE U&'SELECT !0061bs(65)' UESCAPE '!'; END$$",
    "DO $$BEGIN EXECUTE 'SELECT a'\n'bs(66)'; END$$",
    "SELECT $q$ ' \" -- /* $q$, abs(67)",
    "SELECT E'\\'--', abs(68)",
    "SELECT E'x\\\\', abs(69)",
    "SELECT U&\"!0061bs\" UESCAPE '!'(70)",
    "SELECT 1 --note\r; SHOW ROLE",
]


@pytest.mark.asyncio
@pytest.mark.parametrize("sql", CONTROLS)
async def test_the_same_texts_without_the_call_reset_nothing(pg_dsn, sql):
    pool = await core.pgcon_connect(pg_dsn, 1)
    # A session change no text shows: one that a reset would undo.
    await pool.batch_execute(
        "CREATE FUNCTION mark() RETURNS text LANGUAGE sql AS $$SELECT set_config('application_name', 'marked', false)$$"
    )
    await pool.query("SELECT mark()", [])
    await pool.batch_execute(sql)
    assert await pool.query("SELECT current_setting('application_name')", []) == ["marked"]


def _clean_setting(name):
    return (f"SELECT coalesce(current_setting('{name}', true), '') <> 'leak'", [True])


_NO_TEMPORARY = ("SELECT count(*) FROM pg_class WHERE relpersistence = 't'", [0])
_NO_NAMED = ("SELECT count(*) FROM pg_prepared_statements WHERE from_sql", [0])
# Under standard strings the temporary table is in a comment; without them it is a statement.
_HIDDEN_UNDER_STANDARD_STRINGS = "DO $$BEGIN PERFORM 'a\\' /*'; CREATE TEMP TABLE t(x int); PERFORM '*/'; END$$"

# Forms whose words read like a statement that ends with its transaction, a table written into,
# or a literal read one way, each as the server reads it, with what the next user must not find.
LOOK_ALIKES = [
    ("SET local.x = 'leak'", _clean_setting("local.x")),
    ("SET transaction.x = 'leak'", _clean_setting("transaction.x")),
    ("SET constraints.x TO 'leak'", _clean_setting("constraints.x")),
    ("DO $$BEGIN SET local.y = 'leak'; END$$", _clean_setting("local.y")),
    ("PREPARE transaction AS SELECT 1", _NO_NAMED),
    ("PREPARE transaction (int) AS SELECT $1", _NO_NAMED),
    ("SELECT 1 AS insert INTO TEMP tt", _NO_TEMPORARY),
    ("SELECT 1 insert INTO TEMPORARY tt", _NO_TEMPORARY),
    ("SET standard_conforming_strings = off; " + _HIDDEN_UNDER_STANDARD_STRINGS, _NO_TEMPORARY),
    ("BEGIN; SET LOCAL standard_conforming_strings = off; " + _HIDDEN_UNDER_STANDARD_STRINGS + "; COMMIT", _NO_TEMPORARY),
]


@pytest.mark.asyncio
@pytest.mark.parametrize("sql, check", LOOK_ALIKES, ids=[sql for sql, _ in LOOK_ALIKES])
async def test_look_alike_forms_are_reset_as_the_server_reads_them(pg_dsn, sql, check):
    pool, who, work_mem, pid = await _one_connection(pg_dsn)
    await pool.batch_execute(sql)
    query, clean = check
    assert await pool.query(query, []) == clean
    await _assert_clean(pool, pg_dsn, who, work_mem, pid)


@pytest.mark.asyncio
@pytest.mark.parametrize("road", ["execute", "batch_execute"])
async def test_executing_a_prepared_statement_is_reset(pg_dsn, road):
    # A statement the pool prepared for an earlier user stays on the connection; another user
    # may run it by name, and its text is nowhere in what that user sends.
    pool, who, work_mem, pid = await _one_connection(pg_dsn)
    assert await pool.query("SELECT pg_advisory_lock($1)::text", [61]) == [""]
    await _assert_clean(pool, pg_dsn, who, work_mem, pid)
    [name] = await pool.query(
        "SELECT name FROM pg_prepared_statements WHERE statement = 'SELECT pg_advisory_lock($1)::text'", []
    )
    sql = f'EXECUTE "{name}"(62)'
    await getattr(pool, road)(*((sql, []) if road == "execute" else (sql,)))
    await _assert_clean(pool, pg_dsn, who, work_mem, pid)


# Under standard strings the lock (or the temporary table) is in a comment; without them it is
# taken. Each text below runs such a body after it turned the setting off, though the body comes
# first in the text: a reading in order never saw it without standard strings. {f} names the
# text's function apart for each session that runs it.
_HIDDEN_LOCK = "SELECT 'a\\' AS x -- ', pg_advisory_lock({key}) AS y"
_FUNCTION = "CREATE FUNCTION f{{f}}() RETURNS void AS $b${body}$b$ LANGUAGE sql"

RUN_AFTER_THE_STRINGS_SETTING_CHANGED = {
    # The loop's second turn runs the text it ran on the first, after the SET LOCAL.
    "a DO block's EXECUTE before its SET LOCAL": "DO $$BEGIN FOR i IN 1..2 LOOP EXECUTE '"
    + _HIDDEN_LOCK.format(key=81).replace("'", "''")
    + "'; SET LOCAL standard_conforming_strings = off; END LOOP; END$$",
    "a function whose SET clause follows its body": _FUNCTION.format(body=_HIDDEN_LOCK.format(key=82))
    + " SET standard_conforming_strings = off; SELECT f{f}()",
    "a function the batch defines, then sets the setting and calls": _FUNCTION.format(body=_HIDDEN_LOCK.format(key=83))
    + "; BEGIN; SET LOCAL standard_conforming_strings = off; SELECT f{f}(); COMMIT",
    "a function the batch defines, gives the setting and calls": _FUNCTION.format(body=_HIDDEN_LOCK.format(key=84))
    + "; ALTER FUNCTION f{f}() SET standard_conforming_strings = off; SELECT f{f}()",
    # The text of the EXECUTE is built as it runs.
    "an EXECUTE of a concatenation of literals": "DO $$BEGIN EXECUTE 'SELECT pg_advisory' || '_lock(85)'; END$$",
    # set_config of a setting whose name is built as it runs.
    "set_config of a name built as it runs": _FUNCTION.format(body="SELECT 'a\\' AS x -- '; CREATE TEMP TABLE t86 (x int)")
    + "; BEGIN; SELECT set_config('standard_' || 'conforming_strings', 'off', true); SELECT f{f}(); COMMIT",
}
_HELD = (
    "SELECT (SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND pid = pg_backend_pid())"
    " + (SELECT count(*) FROM pg_class WHERE relpersistence = 't')"
)


@pytest.mark.asyncio
@pytest.mark.parametrize("sql", RUN_AFTER_THE_STRINGS_SETTING_CHANGED.values(), ids=RUN_AFTER_THE_STRINGS_SETTING_CHANGED)
async def test_a_body_run_after_the_strings_setting_changed_leaves_nothing_to_the_next_user(pg_dsn, sql):
    # The text takes the lock, or makes the table, that it hides: a session of its own keeps it.
    with psycopg.connect(pg_dsn, autocommit=True) as own:
        own.execute(sql.format(f="_own"))
        assert own.execute(_HELD).fetchone() == (1,)
    pool, who, work_mem, pid = await _one_connection(pg_dsn)
    await pool.batch_execute(sql.format(f="_pooled"))
    assert await pool.query("SELECT pg_backend_pid()", []) == [pid]
    assert await pool.query(_HELD, []) == [0]
    assert await pool.query("SELECT current_setting('standard_conforming_strings')", []) == ["on"]
    with psycopg.connect(pg_dsn, autocommit=True) as other:
        taken = other.execute("SELECT bool_and(pg_try_advisory_lock(k)) FROM generate_series(81, 86) AS k").fetchone()
        assert taken == (True,)

# What the reset leaves, as the README lists it: a sequence's last value drawn, and the random
# sequence a seed began. A fresh connection raises for lastval() and draws another sequence.
@pytest.mark.asyncio
async def test_the_traces_the_readme_lists_stay(pg_dsn):
    pool, *_ = await _one_connection(pg_dsn)
    await pool.batch_execute("CREATE TABLE counted (n serial, a int)")
    await pool.execute("INSERT INTO counted (a) VALUES (1)", [])
    assert await pool.query("SELECT lastval()", []) == [1]
    assert await pool.query("SELECT currval('counted_n_seq')", []) == [1]
    await pool.query("SELECT setseed(0.5)::text", [])
    first = await pool.query("SELECT random()", [])
    await pool.query("SELECT setseed(0.5)::text", [])
    assert await pool.query("SELECT random()", []) == first
    with psycopg.connect(pg_dsn, autocommit=True) as fresh:
        with pytest.raises(psycopg.errors.ObjectNotInPrerequisiteState):
            fresh.execute("SELECT lastval()")
