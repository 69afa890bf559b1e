"""Applying migrations on a real server: steps in their own transactions or statement by
statement, progress that lets a failed run resume, dev mode, leftover invalid indexes,
recording without running, and what failures leave behind."""

import asyncio

import psycopg
import pytest

from migrate_support import (
    applied,
    eventually,
    execute,
    log_progress_writes,
    migration,
    pool,
    progress,
    progress_writes,
    relation_exists,
    rows,
    scalar,
)
from zorva._core import (
    migration_apply_one,
    migration_ensure_internal_schema,
    migration_record_applied,
    parse_migration,
    pgcon_connect,
)
from zorva.exceptions import QueryError

GATED = (
    "-- zorva:step\nCREATE TABLE t (c int);\n"
    "-- zorva:step non-transactional\nCREATE INDEX CONCURRENTLY t_c_idx ON t (c);\n"
    "-- zorva:step\nINSERT INTO gate VALUES (1);\n"
)


@pytest.mark.asyncio
async def test_a_failed_step_leaves_its_progress_and_the_rerun_resumes(pg_dsn, pool):
    log_progress_writes(pg_dsn)
    m = migration(GATED)
    with pytest.raises(QueryError) as failed:
        await migration_apply_one(pool, m, False)
    assert failed.value.sqlstate == "42P01"
    assert progress(pg_dsn) == [(m.id, 2)]
    assert applied(pg_dsn) == []
    assert relation_exists(pg_dsn, "t_c_idx")

    execute(pg_dsn, "CREATE TABLE gate (x int)")
    # Step 2 would fail now that its index exists: it is skipped, not run again.
    await migration_apply_one(pool, m, False)
    assert applied(pg_dsn) == [(m.id, "initial", "0001.sql", True)]
    assert progress(pg_dsn) == []
    assert rows(pg_dsn, "SELECT x FROM gate") == [(1,)]
    assert progress_writes(pg_dsn) == [("INSERT", 1), ("UPDATE", 2), ("DELETE", 2)]


@pytest.mark.asyncio
async def test_progress_moves_step_by_step_and_the_last_step_commits_the_applied_row(pg_dsn, pool):
    log_progress_writes(pg_dsn)
    m = migration(
        "\n-- zorva:step\nCREATE TABLE a (x int);\n"
        "-- zorva:step non-transactional\nCREATE TABLE b (x int);\n"
        "-- zorva:step\nINSERT INTO a VALUES (3);\n"
    )
    await migration_apply_one(pool, m, False)
    assert progress_writes(pg_dsn) == [("INSERT", 1), ("UPDATE", 2), ("DELETE", 2)]
    # The applied row, the progress row's deletion and step 3's row share one transaction.
    (row_tx,) = rows(pg_dsn, "SELECT xmin::text FROM a")[0]
    (applied_tx,) = rows(pg_dsn, 'SELECT xmin::text FROM _zorva."Migrations"')[0]
    (delete_tx,) = rows(pg_dsn, "SELECT tx::text FROM progress_log WHERE op = 'DELETE'")[0]
    assert row_tx == applied_tx
    assert int(delete_tx) % 2**32 == int(applied_tx)


@pytest.mark.asyncio
async def test_a_recorded_step_is_never_run_again(pg_dsn, pool):
    m = migration("-- zorva:step\nSELECT 1 / 0;\n-- zorva:step non-transactional\nCREATE TABLE b (x int);\n")
    execute(pg_dsn, f"INSERT INTO _zorva.\"Progress\" (id, step_index) VALUES ('{m.id}', 1)")
    await migration_apply_one(pool, m, False)
    assert relation_exists(pg_dsn, "b")
    assert progress(pg_dsn) == []
    assert [row[0] for row in applied(pg_dsn)] == [m.id]


@pytest.mark.asyncio
async def test_a_body_without_markers_never_touches_progress(pg_dsn, pool):
    log_progress_writes(pg_dsn)
    m = migration("CREATE TABLE a (x int);\nINSERT INTO a VALUES (1);\n")
    await migration_apply_one(pool, m, False)
    assert progress_writes(pg_dsn) == []
    assert [row[0] for row in applied(pg_dsn)] == [m.id]
    # The applied row was written in the step's own transaction.
    assert scalar(pg_dsn, "SELECT xmin::text FROM a") == scalar(pg_dsn, 'SELECT xmin::text FROM _zorva."Migrations"')


@pytest.mark.asyncio
async def test_a_trailing_marker_leaves_the_step_before_it_to_complete(pg_dsn, pool):
    log_progress_writes(pg_dsn)
    m = migration("CREATE TABLE a (x int);\n-- zorva:step\nCREATE TABLE b (x int);\n-- zorva:step\n")
    await migration_apply_one(pool, m, False)
    assert progress_writes(pg_dsn) == [("INSERT", 0), ("DELETE", 0)]
    assert progress(pg_dsn) == []
    assert [row[0] for row in applied(pg_dsn)] == [m.id]


@pytest.mark.asyncio
@pytest.mark.parametrize(
    "body",
    [
        "",
        "\n  \n",
        "-- zorva:step\n\n-- zorva:step non-transactional\n   \n-- zorva:step\n",
    ],
)
async def test_a_migration_that_runs_nothing_is_recorded_as_applied(pg_dsn, pool, body):
    m = migration(body)
    if "zorva:step" in body:
        execute(pg_dsn, f"INSERT INTO _zorva.\"Progress\" (id, step_index) VALUES ('{m.id}', 0)")
    await migration_apply_one(pool, m, False)
    assert applied(pg_dsn) == [(m.id, "initial", "0001.sql", True)]
    assert progress(pg_dsn) == []


@pytest.mark.asyncio
async def test_a_failing_transactional_step_leaves_nothing(pg_dsn, pool):
    m = migration("CREATE TABLE a (x int);\n-- zorva:step\nCREATE TABLE b (x int);\nINSERT INTO nowhere VALUES (1);\n")
    with pytest.raises(QueryError) as failed:
        await migration_apply_one(pool, m, False)
    assert failed.value.sqlstate == "42P01"
    assert relation_exists(pg_dsn, "a")
    assert not relation_exists(pg_dsn, "b")
    assert progress(pg_dsn) == [(m.id, 0)]
    assert applied(pg_dsn) == []
    assert scalar(pg_dsn, "SELECT count(*) FROM pg_stat_activity WHERE state LIKE 'idle in transaction%'") == 0


@pytest.mark.asyncio
async def test_a_failing_non_transactional_step_reruns_from_its_first_statement(pg_dsn, pool):
    execute(pg_dsn, "CREATE TABLE counter (n int)")
    m = migration("-- zorva:step non-transactional\nINSERT INTO counter VALUES (1);\nINSERT INTO later VALUES (1);\n")
    with pytest.raises(QueryError):
        await migration_apply_one(pool, m, False)
    assert scalar(pg_dsn, "SELECT count(*) FROM counter") == 1
    assert progress(pg_dsn) == []
    execute(pg_dsn, "CREATE TABLE later (n int)")
    await migration_apply_one(pool, m, False)
    assert scalar(pg_dsn, "SELECT count(*) FROM counter") == 2
    assert [row[0] for row in applied(pg_dsn)] == [m.id]


DEV_STEP = "CREATE TABLE a (x int); CREATE TABLE b (x int);\n"


@pytest.mark.asyncio
async def test_dev_mode_skips_objects_that_exist(pg_dsn, pool):
    execute(pg_dsn, "CREATE TABLE a (x int)")
    log_progress_writes(pg_dsn)
    m = migration("SELECT 1;\n-- zorva:step\n" + DEV_STEP + "-- zorva:step\nSELECT 2;\n")
    await migration_apply_one(pool, m, True)
    assert relation_exists(pg_dsn, "b")
    assert progress_writes(pg_dsn) == [("INSERT", 0), ("UPDATE", 1), ("DELETE", 1)]
    assert [row[0] for row in applied(pg_dsn)] == [m.id]


@pytest.mark.asyncio
async def test_without_dev_mode_the_same_step_fails_whole(pg_dsn, pool):
    execute(pg_dsn, "CREATE TABLE a (x int)")
    with pytest.raises(QueryError) as failed:
        await migration_apply_one(pool, migration(DEV_STEP), False)
    assert failed.value.sqlstate == "42P07"
    assert not relation_exists(pg_dsn, "b")
    assert applied(pg_dsn) == []


@pytest.mark.asyncio
@pytest.mark.parametrize(
    ("setup", "statement", "sqlstate"),
    [
        ("", "CREATE TABLE a (x int) oops", "42601"),
        (
            "CREATE FUNCTION f() RETURNS int LANGUAGE sql AS 'SELECT 1'",
            "CREATE FUNCTION f() RETURNS int LANGUAGE sql AS 'SELECT 2'",
            "42723",
        ),
    ],
)
async def test_dev_mode_skips_nothing_else(pg_dsn, pool, setup, statement, sqlstate):
    if setup:
        execute(pg_dsn, setup)
    with pytest.raises(QueryError) as failed:
        await migration_apply_one(pool, migration(f"CREATE TABLE b (x int); {statement};\n"), True)
    assert failed.value.sqlstate == sqlstate
    assert not relation_exists(pg_dsn, "b")
    assert applied(pg_dsn) == []


def leave_invalid_index(dsn):
    execute(dsn, "CREATE TABLE t (c int); INSERT INTO t VALUES (5)")
    with pytest.raises(psycopg.errors.DivisionByZero):
        execute(dsn, "CREATE INDEX CONCURRENTLY i1 ON t ((1 / (c - 5)))")
    assert not scalar(dsn, "SELECT indisvalid FROM pg_index WHERE indexrelid = 'i1'::regclass")


@pytest.mark.asyncio
async def test_a_leftover_invalid_index_is_built_anew(pg_dsn, pool):
    leave_invalid_index(pg_dsn)
    m = migration("-- zorva:step non-transactional\nCREATE INDEX CONCURRENTLY IF NOT EXISTS i1 ON t (c);\n")
    await migration_apply_one(pool, m, False)
    assert rows(pg_dsn, "SELECT indisvalid, pg_get_indexdef(indexrelid) FROM pg_index WHERE indexrelid = 'i1'::regclass") == [
        (True, "CREATE INDEX i1 ON public.t USING btree (c)")
    ]


@pytest.mark.asyncio
async def test_a_valid_index_of_that_name_is_left_alone(pg_dsn, pool):
    execute(pg_dsn, "CREATE TABLE t (c int); CREATE INDEX i1 ON t ((c + 1))")
    m = migration("-- zorva:step non-transactional\nCREATE INDEX CONCURRENTLY IF NOT EXISTS i1 ON t (c);\n")
    await migration_apply_one(pool, m, False)
    assert scalar(pg_dsn, "SELECT pg_get_indexdef('i1'::regclass)") == (
        "CREATE INDEX i1 ON public.t USING btree (((c + 1)))"
    )


INDEX_DEF = "SELECT indisvalid, pg_get_indexdef(indexrelid) FROM pg_index WHERE indexrelid = %s::regclass"


# A failed concurrent build in a module's own schema, beside a valid index of the same name on a
# table of the search path's schema, which is not the leftover; a failed unique build.
@pytest.mark.asyncio
@pytest.mark.parametrize(
    "setup, failing, statement, indexes",
    [
        (
            "CREATE SCHEMA lib; CREATE TABLE lib.t (c int); INSERT INTO lib.t VALUES (5);"
            " CREATE TABLE other (c int); CREATE INDEX t__c_idx ON other (c)",
            "CREATE INDEX CONCURRENTLY t__c_idx ON lib.t ((1 / (c - 5)))",
            "-- alter object type 'lib::t'\nCREATE INDEX CONCURRENTLY IF NOT EXISTS \"t__c_idx\" ON \"lib\".\"t\" (\"c\")",
            {
                "lib.t__c_idx": "CREATE INDEX t__c_idx ON lib.t USING btree (c)",
                "public.t__c_idx": "CREATE INDEX t__c_idx ON public.other USING btree (c)",
            },
        ),
        (
            "CREATE TABLE t (c int); INSERT INTO t VALUES (1), (1)",
            "CREATE UNIQUE INDEX CONCURRENTLY t_c_key ON t (c)",
            "DELETE FROM t WHERE ctid > (SELECT min(ctid) FROM t);\n"
            "-- zorva:step non-transactional\nCREATE UNIQUE INDEX CONCURRENTLY IF NOT EXISTS t_c_key ON t (c)",
            {"t_c_key": "CREATE UNIQUE INDEX t_c_key ON public.t USING btree (c)"},
        ),
    ],
)
async def test_a_leftover_is_found_by_its_schema_and_table(pg_dsn, pool, setup, failing, statement, indexes):
    execute(pg_dsn, setup)
    with pytest.raises(psycopg.Error):
        execute(pg_dsn, failing)
    m = migration(f"-- zorva:step non-transactional\n{statement};\n")
    await migration_apply_one(pool, m, False)
    assert {name: rows(pg_dsn, INDEX_DEF, (name,)) for name in indexes} == {
        name: [(True, definition)] for name, definition in indexes.items()
    }
    assert applied(pg_dsn) == [(m.id, "initial", "0001.sql", True)]


TABLE_INDEXES = (
    "SELECT c.relname, i.indisvalid, pg_get_indexdef(i.indexrelid) FROM pg_index i"
    " JOIN pg_class c ON c.oid = i.indexrelid WHERE i.indrelid = %s::regclass ORDER BY c.relname"
)


# An index without a name, whose first build fails on the data: the failed run leaves an invalid
# index under the name the server chose, and the retry, once the data is mended, builds beside it
# under the next name. Beside it, what is not that leftover stays: a valid index of the same
# definition but its predicate, an invalid one of another definition.
@pytest.mark.asyncio
@pytest.mark.parametrize(
    "table, setup, statement, mend, indexes",
    [
        (
            "t",
            ["CREATE TABLE t (c int); INSERT INTO t VALUES (5)"],
            "CREATE INDEX CONCURRENTLY ON t ((1 / (c - 5)))",
            "UPDATE t SET c = 6",
            [("t_expr_idx", True, "CREATE INDEX t_expr_idx ON public.t USING btree (((1 / (c - 5))))")],
        ),
        (
            # Two failed runs before the retry: two leftovers, t_expr_idx and t_expr_idx1.
            "t",
            ["CREATE TABLE t (c int); INSERT INTO t VALUES (5)", "CREATE INDEX CONCURRENTLY ON t ((1 / (c - 5)))"],
            "CREATE INDEX CONCURRENTLY ON t ((1 / (c - 5)))",
            "UPDATE t SET c = 6",
            [("t_expr_idx", True, "CREATE INDEX t_expr_idx ON public.t USING btree (((1 / (c - 5))))")],
        ),
        (
            "lib.t",
            ["CREATE SCHEMA lib; CREATE TABLE lib.t (c int, d int); INSERT INTO lib.t VALUES (1, 1), (1, 2)"],
            'CREATE UNIQUE INDEX CONCURRENTLY ON "lib".t (c) INCLUDE (d) WHERE c > 0',
            "DELETE FROM lib.t WHERE d = 2",
            [("t_c_d_idx", True, "CREATE UNIQUE INDEX t_c_d_idx ON lib.t USING btree (c) INCLUDE (d) WHERE (c > 0)")],
        ),
        (
            "t",
            [
                "CREATE TABLE t (c int); INSERT INTO t VALUES (5); CREATE INDEX kept ON t ((1 / (c - 5))) WHERE c > 5",
                "CREATE INDEX CONCURRENTLY other ON t ((c / 0))",
            ],
            "CREATE INDEX CONCURRENTLY ON t ((1 / (c - 5)))",
            "UPDATE t SET c = 6",
            [
                ("kept", True, "CREATE INDEX kept ON public.t USING btree (((1 / (c - 5)))) WHERE (c > 5)"),
                ("other", False, "CREATE INDEX other ON public.t USING btree (((c / 0)))"),
                ("t_expr_idx", True, "CREATE INDEX t_expr_idx ON public.t USING btree (((1 / (c - 5))))"),
            ],
        ),
    ],
)
async def test_a_retried_unnamed_index_leaves_one_valid_index(pg_dsn, pool, table, setup, statement, mend, indexes):
    for sql in setup:
        try:
            execute(pg_dsn, sql)
        except psycopg.errors.DivisionByZero:
            pass
    m = migration(f"-- zorva:step non-transactional\n{statement};\n")
    with pytest.raises(QueryError):
        await migration_apply_one(pool, m, False)
    assert applied(pg_dsn) == []
    execute(pg_dsn, mend)
    await migration_apply_one(pool, m, False)
    assert rows(pg_dsn, TABLE_INDEXES, (table,)) == indexes
    assert [row[0] for row in applied(pg_dsn)] == [m.id]


@pytest.mark.asyncio
async def test_an_invalid_index_the_step_passes_over_is_never_recorded_as_built(pg_dsn, pool):
    leave_invalid_index(pg_dsn)
    execute(pg_dsn, "CREATE TABLE t2 (c int)")
    m = migration("-- zorva:step non-transactional\nCREATE INDEX CONCURRENTLY IF NOT EXISTS i1 ON t2 (c);\n")
    with pytest.raises(ValueError) as refused:
        await migration_apply_one(pool, m, False)
    assert str(refused.value) == (
        "the index public.i1 is invalid after the statement that builds it concurrently (a failed build left it "
        f"behind, or it is another table's index of that name); migration {m.id} is not recorded as applied: "
        "drop that index, then apply the migration again"
    )
    assert applied(pg_dsn) == []
    assert progress(pg_dsn) == []


@pytest.mark.asyncio
async def test_an_edited_file_fails_before_anything_runs(pg_dsn, pool):
    m = migration("CREATE TABLE a (x int);\n")
    edited = parse_migration(f"-- migration: {m.id}\n-- onto: initial\nCREATE TABLE b (x int);\n", "0001.sql")
    with pytest.raises(ValueError) as failed:
        await migration_apply_one(pool, edited, False)
    assert str(failed.value) == (
        f"migration ID mismatch in 0001.sql: header says {m.id}, body hashes to "
        f"{migration('CREATE TABLE b (x int);' + chr(10)).id}"
    )
    assert not relation_exists(pg_dsn, "b")
    assert applied(pg_dsn) == []


@pytest.mark.asyncio
async def test_an_id_recorded_with_another_parent_fails_before_anything_runs(pg_dsn, pool):
    m = migration("CREATE TABLE a (x int);\n")
    execute(pg_dsn, f"INSERT INTO _zorva.\"Migrations\" (id, onto, filename) VALUES ('{m.id}', 'm2other', 'x.sql')")
    message = (
        f"migration {m.id} is already recorded as applied onto m2other, but the file being applied claims onto "
        "initial \u2014 two different migrations share one ID"
    )
    with pytest.raises(ValueError) as failed:
        await migration_apply_one(pool, m, False)
    assert str(failed.value) == message
    assert not relation_exists(pg_dsn, "a")
    with pytest.raises(ValueError) as failed:
        await migration_record_applied(pool, m.id, "initial", "0001.sql")
    assert str(failed.value) == message


@pytest.mark.asyncio
@pytest.mark.parametrize("dev_mode", [False, True])
async def test_an_applied_migration_is_refused_and_runs_nothing(pg_dsn, pool, dev_mode):
    execute(pg_dsn, "CREATE TABLE once (x int)")
    m = migration("INSERT INTO once VALUES (1);\n-- zorva:step non-transactional\nINSERT INTO once VALUES (2);\n")
    await migration_apply_one(pool, m, dev_mode)
    with pytest.raises(ValueError) as refused:
        await migration_apply_one(pool, m, dev_mode)
    assert str(refused.value) == (
        f"migration {m.id} (0001.sql) is already recorded as applied; it is not run again, since that would run "
        "its statements twice"
    )
    assert rows(pg_dsn, "SELECT x FROM once ORDER BY x") == [(1,), (2,)]
    assert applied(pg_dsn) == [(m.id, "initial", "0001.sql", True)]


@pytest.mark.asyncio
async def test_record_applied_without_running(pg_dsn, pool):
    await migration_record_applied(pool, "m2new", "initial", "first.sql")
    assert applied(pg_dsn) == [("m2new", "initial", "first.sql", True)]
    execute(pg_dsn, 'UPDATE _zorva."Migrations" SET applied_at = NULL, filename = \'old.sql\'')
    execute(pg_dsn, "INSERT INTO _zorva.\"Progress\" (id, step_index) VALUES ('m2new', 3)")
    await migration_record_applied(pool, "m2new", "initial", "renamed.sql")
    assert applied(pg_dsn) == [("m2new", "initial", "renamed.sql", True)]
    assert progress(pg_dsn) == [("m2new", 3)]


@pytest.mark.asyncio
async def test_database_errors_are_database_errors(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 2)
    with pytest.raises(QueryError) as failed:
        await migration_record_applied(pool, "m2new", "initial", "first.sql")
    assert failed.value.sqlstate == "42P01"
    with pytest.raises(QueryError) as failed:
        await migration_apply_one(pool, migration("SELECT 1;\n"), False)
    assert failed.value.sqlstate == "42P01"


@pytest.mark.asyncio
async def test_new_types_decode_after_the_migration(pg_dsn, pool):
    await migration_apply_one(pool, migration("CREATE TYPE mood AS ENUM ('sad', 'happy');\n"), False)
    assert await pool.query("SELECT 'happy'::mood", []) == ["happy"]


@pytest.mark.asyncio
async def test_an_abandoned_step_never_commits_nor_reaches_another_user(pg_dsn, pool):
    execute(pg_dsn, "CREATE TABLE gate (x int)")
    m = migration("CREATE TABLE before_gate (x int);\nINSERT INTO gate VALUES (1);\n")
    holder = await psycopg.AsyncConnection.connect(pg_dsn)
    await holder.execute("LOCK TABLE gate IN ACCESS EXCLUSIVE MODE")
    waiting = "SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND datname = current_database()"
    try:
        task = asyncio.ensure_future(migration_apply_one(pool, m, False))
        await eventually(lambda: scalar(pg_dsn, waiting) == 1)
        task.cancel()
        with pytest.raises(asyncio.CancelledError):
            await task
        # The awaitable is cancelled at once, the task behind it on the loop's next turn:
        # the lock is let go only once the step's statement no longer waits for it, or the
        # step could still run on and commit, as a step that was never abandoned would.
        await eventually(lambda: scalar(pg_dsn, waiting) == 0)
    finally:
        await holder.rollback()
        await holder.close()
    # The step's connection is rolled back or closed: no session is left inside the
    # step's transaction for the pool to hand out.
    in_transaction = (
        "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
        "AND (state LIKE 'idle in transaction%' OR wait_event_type = 'Lock')"
    )
    await eventually(lambda: scalar(pg_dsn, in_transaction) == 0)
    assert not relation_exists(pg_dsn, "before_gate")
    assert applied(pg_dsn) == []
    await migration_apply_one(pool, m, False)
    assert relation_exists(pg_dsn, "before_gate")
    assert rows(pg_dsn, "SELECT x FROM gate") == [(1,)]


# Sessions that wait for a lock in the server, or that ask for a migration's step lock again
# and again (the last statement of an idle session stays in pg_stat_activity).
WAITING = (
    "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
    "AND (wait_event_type = 'Lock' OR query LIKE 'SELECT (pg_try_advisory_lock(7461999, hashtext($1)))%')"
)


# Two runs of one migration at once, as when a run's migration lock was lost (its connection
# ended) and a second run took it: the first run's step waits for `holder`, the second comes
# meanwhile. It never runs a step twice, and it ends the same way every time: it finds the
# migration moved on (where its run would wait for the other's CREATE INDEX CONCURRENTLY as
# that waited for it, the server ended either run as deadlocked).
TWO_RUNS = [
    pytest.param(
        # The second run waits for the first's step and finds it applied.
        "CREATE TABLE gate (x int); CREATE TABLE ledger (n int)",
        "LOCK TABLE gate IN ACCESS EXCLUSIVE MODE",
        "INSERT INTO gate VALUES (1);\nINSERT INTO ledger VALUES (1);\n",
        "SELECT n, (SELECT array_agg(x) FROM gate) FROM ledger ORDER BY n",
        [(1, [1])],
        id="one step",
    ),
    pytest.param(
        # ... or finds its step completed, and runs none of the steps after it either.
        "CREATE TABLE gate (x int); CREATE TABLE ledger (n int)",
        "LOCK TABLE gate IN ACCESS EXCLUSIVE MODE",
        "INSERT INTO gate VALUES (1);\nINSERT INTO ledger VALUES (1);\n-- zorva:step\nINSERT INTO ledger VALUES (2);\n",
        "SELECT n, (SELECT array_agg(x) FROM gate) FROM ledger ORDER BY n",
        [(1, [1]), (2, [1])],
        id="two steps",
    ),
    *(
        pytest.param(
            # Both at a step that builds an index concurrently, whose build waits for a writer.
            "CREATE TABLE t (c int); INSERT INTO t SELECT generate_series(1, 100)",
            "INSERT INTO t VALUES (-1)",
            "-- zorva:step non-transactional\nCREATE INDEX CONCURRENTLY IF NOT EXISTS t_c_idx ON t (c);\n"
            "-- zorva:step\nINSERT INTO t VALUES (0);\n",
            "SELECT count(*), (SELECT indisvalid FROM pg_index WHERE indexrelid = 't_c_idx'::regclass) "
            "FROM t WHERE c = 0",
            [(1, True)],
            id=f"concurrent index {attempt}",
        )
        for attempt in range(4)
    ),
]


@pytest.mark.asyncio
@pytest.mark.parametrize("setup, hold, body, check, checked", TWO_RUNS)
async def test_two_runs_of_one_migration_never_run_a_step_twice(pg_dsn, pool, setup, hold, body, check, checked):
    execute(pg_dsn, setup)
    m = migration(body)
    other = await pgcon_connect(pg_dsn, 4)
    holder = await psycopg.AsyncConnection.connect(pg_dsn)
    await holder.execute(hold)
    try:
        first = asyncio.ensure_future(migration_apply_one(pool, m, False))
        await eventually(lambda: scalar(pg_dsn, WAITING) == 1)
        second = asyncio.ensure_future(migration_apply_one(other, m, False))
        await eventually(lambda: scalar(pg_dsn, WAITING) == 2)
    finally:
        await holder.rollback()
        await holder.close()
    assert await first is None
    with pytest.raises(ValueError) as moved:
        await second
    assert str(moved.value) == (
        f"migration {m.id} was moved on by another run while this one applied it (this run's migration lock was "
        "lost); this run stops before its next step: apply the pending migrations again"
    )
    assert rows(pg_dsn, check) == checked
    assert applied(pg_dsn) == [(m.id, "initial", "0001.sql", True)]
    assert progress(pg_dsn) == []


# Statements the server ends where an earlier splitter did not: a semicolon in an E'…' literal
# after an escaped quote, a dollar-quote tag with bytes past ASCII, a -- comment ended by a
# carriage return.
SPLIT = (
    "CREATE TABLE t (s text); INSERT INTO t VALUES (E'it\\'s; fine');\n"
    "DO $\u00e9$ BEGIN INSERT INTO t VALUES ('tagged; \u00e9'); END $\u00e9$;\n"
    "INSERT INTO t VALUES ('note') -- a note\r; INSERT INTO t VALUES ('after the note');\n"
)
SPLIT_ROWS = [("after the note",), ("it's; fine",), ("note",), ("tagged; \u00e9",)]


@pytest.mark.asyncio
@pytest.mark.parametrize(
    "marker, dev_mode",
    [("-- zorva:step", True), ("-- zorva:step non-transactional", False), ("-- zorva:step", False)],
)
async def test_each_statement_of_a_step_is_cut_where_the_server_ends_it(pg_dsn, pool, marker, dev_mode):
    await migration_apply_one(pool, migration(f"{marker}\n{SPLIT}"), dev_mode)
    assert rows(pg_dsn, "SELECT s FROM t ORDER BY s") == SPLIT_ROWS


# Semicolons of a statement's own: a function's and a procedure's BEGIN ATOMIC body (a CASE … END
# inside), a rule's parenthesised actions. Each schema gets the same objects, applied three ways.
ROUTINES = (
    "CREATE SCHEMA {s}; CREATE TABLE {s}.t (x int); CREATE TABLE {s}.a (x int); CREATE TABLE {s}.b (x int);\n"
    "CREATE FUNCTION {s}.f() RETURNS int LANGUAGE sql BEGIN ATOMIC SELECT 1; END;\n"
    "CREATE PROCEDURE {s}.p(v int) LANGUAGE sql BEGIN ATOMIC INSERT INTO {s}.a VALUES (v);\n"
    "  INSERT INTO {s}.b VALUES (CASE WHEN v > 0 THEN v * 10 END); END;\n"
    "CREATE RULE r AS ON INSERT TO {s}.t DO ALSO (INSERT INTO {s}.a VALUES (NEW.x); INSERT INTO {s}.b VALUES (NEW.x));\n"
    "CALL {s}.p(2); INSERT INTO {s}.t VALUES (3);\n"
)


def routines_in(dsn, schema):
    """What the body left in one schema, its name written as S."""
    definitions = rows(
        dsn,
        "SELECT pg_get_functiondef(p.oid) FROM pg_proc p WHERE p.pronamespace = %s::regnamespace"
        " UNION ALL SELECT pg_get_ruledef(r.oid) FROM pg_rewrite r WHERE r.ev_class = %s::regclass ORDER BY 1",
        (schema, f"{schema}.t"),
    )
    tables = {t: rows(dsn, f"SELECT x FROM {schema}.{t} ORDER BY x") for t in ("t", "a", "b")}
    return [d.replace(schema, "S") for (d,) in definitions], tables, scalar(dsn, f"SELECT {schema}.f()")


@pytest.mark.asyncio
async def test_routine_bodies_and_rule_actions_are_never_cut(pg_dsn, pool):
    ways = {"whole": ("-- zorva:step", False), "dev": ("-- zorva:step", True), "apart": ("-- zorva:step non-transactional", False)}
    for schema, (marker, dev_mode) in ways.items():
        await migration_apply_one(pool, migration(f"{marker}\n{ROUTINES.format(s=schema)}"), dev_mode)
    whole = routines_in(pg_dsn, "whole")
    assert whole[1:] == ({"t": [(3,)], "a": [(2,), (3,)], "b": [(3,), (20,)]}, 1)
    assert len(whole[0]) == 3
    assert routines_in(pg_dsn, "dev") == whole
    assert routines_in(pg_dsn, "apart") == whole


@pytest.mark.asyncio
@pytest.mark.parametrize("marker, dev_mode", [("-- zorva:step", True), ("-- zorva:step non-transactional", False)])
async def test_a_step_is_cut_as_the_applying_session_reads_its_literals(pg_dsn, marker, dev_mode):
    # With standard_conforming_strings off, a plain literal reads a backslash as an escape.
    name = scalar(pg_dsn, "SELECT current_database()")
    execute(pg_dsn, f'ALTER DATABASE "{name}" SET standard_conforming_strings = off')
    off = await pgcon_connect(pg_dsn, 2)
    await migration_ensure_internal_schema(off)
    body = "CREATE TABLE t (s text); INSERT INTO t VALUES ('it\\'s; fine'); INSERT INTO t VALUES ('two');\n"
    await migration_apply_one(off, migration(f"{marker}\n{body}"), dev_mode)
    assert rows(pg_dsn, "SELECT s FROM t ORDER BY s") == [("it's; fine",), ("two",)]


@pytest.mark.asyncio
@pytest.mark.parametrize("dev", [False, True])
async def test_a_marker_line_inside_a_function_body_is_a_line_of_the_body(pg_dsn, pool, dev):
    # Cut there, both halves would hold an unclosed dollar quote and the server would refuse them.
    m = migration(
        "CREATE FUNCTION seven() RETURNS int LANGUAGE sql AS $$\n-- zorva:step\nSELECT 7\n$$;\n"
        "-- zorva:step non-transactional\nCREATE TABLE b (x int);\n"
    )
    await migration_apply_one(pool, m, dev)
    assert scalar(pg_dsn, "SELECT seven()") == 7
    assert relation_exists(pg_dsn, "b")
    assert [row[0] for row in applied(pg_dsn)] == [m.id]
