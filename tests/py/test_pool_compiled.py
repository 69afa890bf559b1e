"""Compiled queries on the pool and in transactions, against the real server:
Vexl compiled over a declared schema whose tables `export_schema` created,
tuple-typed parameters, the globals setting, heals that never run a write
twice, and the query metrics (read through the test-only module's own copy of
the pool, which counts what its own pools did)."""

import asyncio
import json
import time
from collections import namedtuple
from dataclasses import dataclass
from datetime import datetime, timezone
from decimal import Decimal

import psycopg
import pytest
import pytest_asyncio

import zorva._core as core
from zorva.datatypes import NamedTupleValue, Object
from zorva.exceptions import InvalidParameterTypeError, QueryError

native = pytest.importorskip("pgcon_native", reason="test-only modules not built (build/cpp/pytest_native)")

READ_GLOBALS = "SELECT current_setting('zorva.globals', true)"


def _prop(name, pg_type="text", nullable=False, **kwargs):
    return core.PropertyDescriptor(name, pg_type, nullable, **kwargs)


def _type(name, properties=(), multilinks=()):
    id_ = _prop("id", "uuid", default_sql="uuidv7()", is_pk=True)
    return core.TypeDescriptor(name, "default", name, [id_, *properties], [], list(multilinks), [])


def _schema():
    point = core.NamedTupleDescriptor(
        "Point",
        "default",
        members=[core.TupleMember("x", "scalar", pg_type="int8"), core.TupleMember("y", "scalar", pg_type="int8")],
    )
    return core.SchemaDescriptor(
        types=[
            _type("Person", [_prop("name"), _prop("mood", '"public"."Mood"', True), _prop("age", "int8", True)]),
            _type("Line", [_prop("sku")]),
            _type("Order", [_prop("ref")], [core.MultiLinkDescriptor("lines", "default::Line")]),
        ],
        enums=[core.EnumDescriptor("Mood", "default", ["ok", "happy"])],
        named_tuples=[point],
        globals=[core.GlobalDescriptor("current_user_id", "default", "int64", False)],
    )


SCHEMA = _schema()


def compiled(text):
    return core.compile(text, SCHEMA)


@pytest_asyncio.fixture
async def pool(pg_dsn):
    """A pool of one connection over the declared schema's tables, created
    after the pool learnt the database's types."""
    pool = await core.pgcon_connect(pg_dsn, 1)
    await pool.batch_execute(core.export_stdlib())
    await pool.batch_execute(core.export_schema(SCHEMA))
    core.clear_query_cache()
    return pool


def _rows(dsn, sql):
    with psycopg.connect(dsn) as conn:
        return conn.execute(sql).fetchall()


# ---- The calls ------------------------------------------------------------------


def test_signatures():
    for cls, names in [
        (core.PgconPool, ["query_compiled", "execute_compiled", "analyze_compiled"]),
        (core.PgconTransaction, ["query_compiled", "execute_compiled"]),
    ]:
        for name in names:
            params = "compiled, params" if name == "analyze_compiled" else "compiled, params, globals=None"
            assert getattr(cls, name).__text_signature__ == f"($self, {params})"
    assert "json.loads()" in core.PgconPool.analyze_compiled.__doc__


@pytest.mark.asyncio
async def test_argument_errors_are_raised_by_the_call(pool):
    q = compiled("select global current_user_id")
    tx = await pool.transaction("read_committed")
    for target in [pool, tx]:
        for call, name in [
            (lambda: target.query_compiled(q.sql, [1]), "compiled"),
            (lambda: target.execute_compiled(None, [1]), "compiled"),
            (lambda: target.query_compiled(q, "ab"), "params"),
            (lambda: target.execute_compiled(q, 5), "params"),
            (lambda: target.query_compiled(q, [1], globals=b"x"), "globals"),
            (lambda: target.execute_compiled(q, [1], {"a": 1}), "globals"),
        ]:
            with pytest.raises(TypeError) as info:
                call()
            assert f"while processing '{name}'" in info.value.__notes__
    with pytest.raises(TypeError, match="compiled"):
        pool.analyze_compiled("select 1", [])
    await tx.rollback()


@pytest.mark.asyncio
async def test_select_insert_and_globals_through_compile(pool, pg_dsn):
    insert = compiled("insert Person { name := $name, age := <int64>$age }")
    assert insert.param_names == ["name", "age"]
    assert await pool.execute_compiled(insert, ["ann", 30]) == 1
    assert await pool.execute_compiled(insert, ("bob", None), None) == 1

    select = compiled("select Person { name, age } order by .name")
    rows = await pool.query_compiled(select, [])
    assert repr(rows) == "<RowSet 2 rows>"
    assert rows.to_list() == await pool.query(select.sql, [])
    assert [(r[2], r[3]) for r in rows] == [("ann", 30), ("bob", None)]

    empty = await pool.query_compiled(compiled("select Person filter .name = 'nobody'"), [])
    assert repr(empty) == "<RowSet 0 rows>" and empty.to_list() == []

    # A plain global is one parameter of its own, supplied like any other.
    user = compiled("select global current_user_id")
    assert user.param_names == ["__global__default::current_user_id"]
    assert (await pool.query_compiled(user, [7])).to_list() == [(7,)]

    # A nested insert writes every row in the one statement.
    order = compiled("insert Order { ref := 'o1', lines := {(insert Line { sku := 'a' }), (insert Line { sku := 'b' })} }")
    assert order.mutates
    assert len(await pool.query_compiled(order, [])) == 1
    assert _rows(pg_dsn, 'SELECT o.ref, l.sku FROM "Order" o JOIN "Order.lines" j ON j.source = o.id '
                         'JOIN "Line" l ON l.id = j.target ORDER BY l.sku') == [("o1", "a"), ("o1", "b")]


@pytest.mark.asyncio
async def test_an_insert_reading_an_enum_created_after_the_pool_opened(pool, pg_dsn):
    # The pool opened before export_schema created the enum.
    q = compiled("select (insert Person { name := 'x', mood := Mood.happy }) { mood }")
    assert q.mutates
    rows = (await pool.query_compiled(q, [], globals='{"default::current_user_id":1}')).to_list()
    assert [r[2] for r in rows] == ["happy"]
    assert _rows(pg_dsn, 'SELECT name, mood::text FROM "Person"') == [("x", "happy")]


@pytest.mark.asyncio
async def test_a_parameter_count_mismatch_is_a_query_error(pool):
    with pytest.raises(QueryError, match="expected 1 parameters but got 2"):
        await pool.query_compiled(compiled("select global current_user_id"), [1, 2])
    # Too few: the parameters left without a value are named.
    two = compiled("select Person filter .name = <str>$name and .age = <int64>$age")
    with pytest.raises(QueryError) as caught:
        await pool.query_compiled(two, ["a"])
    assert str(caught.value) == "expected 2 parameters but got 1: no value for $2 ($age)"
    with pytest.raises(QueryError) as caught:
        await pool.query_compiled(two, [])
    assert str(caught.value) == "expected 2 parameters but got 0: no value for $1 ($name), $2 ($age)"


@pytest.mark.asyncio
async def test_a_required_link_or_link_property_left_empty_is_named_by_the_schema(pg_dsn):
    # A prescription names its patient and carries a dose for each drug; the values
    # that turn out empty only when the statement runs.
    def clinic(name, properties=(), links=(), multilinks=(), **kwargs):
        id_ = _prop("id", "uuid", default_sql="uuidv7()", is_pk=True)
        return core.TypeDescriptor(name, "clinic", name, [id_, *properties], list(links), list(multilinks), [],
                                   **kwargs)

    schema = core.SchemaDescriptor(types=[
        clinic("Patient", [_prop("name")]),
        clinic("Drug", [_prop("name")]),
        clinic("Dose", [_prop("dose")], junction=True),
        clinic("Prescription", [_prop("note", nullable=True)], [core.LinkDescriptor("patient", "clinic::Patient", False)],
               [core.MultiLinkDescriptor("drugs", "clinic::Drug", through="clinic::Dose")]),
    ])
    assert core.validate_schema_types(schema) is None
    pool = await core.pgcon_connect(pg_dsn, 1)
    await pool.batch_execute(core.export_stdlib())
    await pool.batch_execute(core.export_schema(schema))
    await pool.batch_execute("INSERT INTO clinic.\"Patient\" (name) VALUES ('ann'); "
                             "INSERT INTO clinic.\"Drug\" (name) VALUES ('aspirin')")
    q = core.compile("insert Prescription { patient := (select Patient filter .name = <str>$patient), "
                     "drugs := (select Drug filter .name = 'aspirin') { @dose := <str>$dose } }", schema)
    def params(**values):
        return [values[name] for name in q.param_names]

    cases = [
        (params(patient="bob", dose="1g"), "missing value for required link 'patient' of 'clinic::Prescription'"),
        (params(patient="ann", dose=None),
         "missing value for required link property 'dose' of link 'drugs' of 'clinic::Prescription'"),
    ]
    for values, message in cases:
        with pytest.raises(QueryError) as caught:
            await pool.query_compiled(q, values)
        assert (str(caught.value), caught.value.sqlstate) == (message, "23502")
    # Inside a transaction too; nothing was written.
    tx = await pool.transaction("read_committed")
    with pytest.raises(QueryError, match="^missing value for required link 'patient'"):
        await tx.execute_compiled(q, params(patient="bob", dose="1g"))
    await tx.rollback()
    assert _rows(pg_dsn, 'SELECT count(*) FROM clinic."Prescription"') == [(0,)]
    assert len(await pool.query_compiled(q, params(patient="ann", dose="1g"))) == 1
    # A statement that writes nothing of these is told as the server tells it.
    with pytest.raises(QueryError, match='^null value in column "name" of relation "Drug"'):
        await pool.query_compiled(core.compile("insert Drug { name := <str>$n }", schema), [None])


@pytest.mark.asyncio
async def test_a_naive_datetime_for_a_datetime_asks_for_a_timezone(pool):
    q = compiled("select <datetime>$at")
    with pytest.raises(ValueError) as caught:
        await pool.query_compiled(q, [datetime(2025, 1, 2, 3, 4)])
    assert str(caught.value) == (
        'parameter $1 ($at): cannot bind a timestamp without a time zone (a naive datetime) as a parameter of type '
        '"timestamptz": a datetime needs a timezone (tzinfo), or a cal::local_datetime parameter takes it as it is'
    )
    aware = datetime(2025, 1, 2, 3, 4, tzinfo=timezone.utc)
    assert (await pool.query_compiled(q, [aware])).to_list() == [(aware,)]
    naive = compiled("select <cal::local_datetime>$at")
    assert (await pool.query_compiled(naive, [datetime(2025, 1, 2, 3, 4)])).to_list() == [(datetime(2025, 1, 2, 3, 4),)]


# ---- Tuple-typed parameters -----------------------------------------------------


@dataclass
class PointClass:
    x: int
    y: int


PointTuple = namedtuple("PointTuple", "x y")


@pytest.mark.asyncio
@pytest.mark.parametrize("value", [{"x": 1, "y": 2}, PointClass(1, 2), PointTuple(1, 2), (1, 2)])
@pytest.mark.parametrize(
    "query, expected",
    [
        # Keyed members travel as an object of them.
        ("select <tuple<x: int64, y: int64>>$point", {"x": 1, "y": 2}),
        # The schema's named tuple travels by position, as its composite type.
        ("select <Point>$point", (1, 2)),
    ],
)
async def test_a_tuple_parameter_in_every_form(pool, value, query, expected):
    assert (await pool.query_compiled(compiled(query), [value])).to_list() == [expected]


@pytest.mark.asyncio
async def test_refused_tuple_parameters_send_nothing(pool):
    q = compiled("select <Point>$point")
    tx = await pool.transaction("read_committed")
    for target in [pool, tx]:
        with pytest.raises(InvalidParameterTypeError) as info:
            target.query_compiled(q, [(1, 2, 3)])
        assert str(info.value) == (
            "invalid input for query argument $point: (1, 2, 3) (expected 2 elements in default::Point, got 3)"
        )
    await tx.rollback()


@pytest.mark.asyncio
async def test_an_array_of_tuples_with_a_null(pool):
    q = compiled("select <array<Point>>$points")
    assert (await pool.query_compiled(q, [[(1, 2), None]])).to_list() == [([(1, 2), None],)]


@pytest.mark.asyncio
@pytest.mark.parametrize(
    "query, value, hydrated, as_json",
    [
        ("select <Point>$p", (1, 2), [NamedTupleValue(x=1, y=2)], ['{"x": 1, "y": 2}']),
        # Inside a free object or a tuple the value keeps its members' names.
        ("select { p := <Point>$p, n := 1 }", (1, 2), [Object(p=NamedTupleValue(x=1, y=2), n=1)],
         ['{"p": {"x": 1, "y": 2}, "n": 1}']),
        ("select (<Point>$p, 1)", (1, 2), [(NamedTupleValue(x=1, y=2), 1)], ['[{"x": 1, "y": 2}, 1]']),
        ("select { p := <tuple<x: int64, y: int64>>$p }", (1, 2), [Object(p=NamedTupleValue(x=1, y=2))],
         ['{"p": {"x": 1, "y": 2}}']),
        # A member of a tuple carried as JSON is read as the type its cast declares.
        ("select (<tuple<a: int64, b: tuple<c: str, d: decimal>>>$p).b.d + 1n",
         {"a": 1, "b": {"c": "x", "d": Decimal("2.50")}}, [Decimal("3.50")], ["3.50"]),
        ("select (<tuple<int64, str>>$p).1 = 'x'", (1, "x"), [True], ["true"]),
    ],
)
async def test_a_tuple_parameter_hydrates_with_its_names(pool, query, value, hydrated, as_json):
    q = compiled(query)
    rows = await pool.query_compiled(q, [value])
    assert core.hydrate(rows, q, core.HydrationRegistry({}, {})) == hydrated
    assert core.rows_to_json(rows, q) == as_json


# ---- Globals --------------------------------------------------------------------


@pytest.mark.asyncio
async def test_globals_reach_the_statement_and_no_later_user(pg_dsn):
    pool = await native.pgcon_connect(pg_dsn, 1)
    q = native.compiled_query(READ_GLOBALS)
    rows = await pool.query_compiled(q, [], globals='{"a":1}')
    assert rows.to_list() == ['{"a":1}']
    # The same (one) connection, on the loop and on the runtime: reset.
    assert await pool.query(READ_GLOBALS, []) in ([""], [None])
    assert (await pool.query_compiled(q, [])).to_list() in ([""], [None])
    assert (await pool.query_compiled(q, [], None)).to_list() in ([""], [None])
    assert await pool.execute_compiled(q, [], globals='{"b":2}') == 1
    assert (await pool.query_compiled(q, [], '{"c":3}')).to_list() == ['{"c":3}']
    tx = await pool.transaction("read_committed")
    assert await tx.query(READ_GLOBALS, []) in ([""], [None])
    await tx.rollback()


@pytest.mark.asyncio
async def test_a_call_given_up_in_a_transaction_leaves_no_globals_behind(pg_dsn):
    pool = await native.pgcon_connect(pg_dsn, 1)
    q = native.compiled_query(READ_GLOBALS)
    tx = await pool.transaction("read_committed")
    slow = tx.query("SELECT pg_sleep(0.3)", [])
    call = tx.query_compiled(q, [], globals='{"a":1}')
    assert call.cancel()  # it waits for the transaction behind the slow statement
    # The loop does not run meanwhile, so the call's task goes on until the slow
    # statement is done and it has its turn: it must send nothing then.
    time.sleep(0.6)
    await slow
    assert call.cancelled()
    assert await tx.query(READ_GLOBALS, []) in ([""], [None])
    await tx.rollback()


@pytest.mark.asyncio
async def test_a_trigger_sees_the_globals_of_its_statement(pool, pg_dsn):
    await pool.batch_execute(
        """
        CREATE TABLE seen (name text, globals text);
        CREATE FUNCTION note_globals() RETURNS trigger LANGUAGE plpgsql AS $$
        BEGIN
            INSERT INTO seen VALUES (NEW.name, current_setting('zorva.globals', true));
            RETURN NEW;
        END $$;
        CREATE TRIGGER note BEFORE INSERT ON "Person" FOR EACH ROW EXECUTE FUNCTION note_globals();
        """
    )
    insert = compiled("insert Person { name := $name }")
    assert await pool.execute_compiled(insert, ["ann"], globals='{"default::current_user_id":1}') == 1
    assert await pool.execute_compiled(insert, ["bob"]) == 1
    tx = await pool.transaction("read_committed")
    assert await tx.execute_compiled(insert, ["cy"], globals='{"default::current_user_id":3}') == 1
    assert await tx.execute_compiled(insert, ["dan"]) == 1
    await tx.commit()
    assert _rows(pg_dsn, "SELECT name, coalesce(globals, '') FROM seen ORDER BY name") == [
        ("ann", '{"default::current_user_id":1}'),
        ("bob", ""),
        ("cy", '{"default::current_user_id":3}'),
        ("dan", '{"default::current_user_id":3}'),
    ]


@pytest.mark.asyncio
async def test_a_heal_with_globals_runs_the_statement_once(pg_dsn):
    pool = await native.pgcon_connect(pg_dsn, 1)
    await pool.batch_execute("CREATE TYPE mood AS ENUM ('happy'); CREATE TABLE t (m mood)")
    q = native.compiled_query(
        "WITH i AS (INSERT INTO t VALUES ('happy') RETURNING m) "
        "SELECT ROW(m, current_setting('zorva.globals', true)) FROM i",
        mutates=True,
    )
    before = native.query_durations(q.shape_id, "success")
    assert (await pool.query_compiled(q, [], globals='{"a":1}')).to_list() == [("happy", '{"a":1}')]
    assert await pool.query("SELECT count(*) FROM t", []) == [1]
    assert native.query_durations(q.shape_id, "success") == before + 1


# ---- Metrics --------------------------------------------------------------------


def _counts(shape):
    return (
        native.queries_total("execute", "success"),
        native.queries_total("execute", "error"),
        native.query_durations(shape, "success"),
        native.query_durations(shape, "error"),
    )


@pytest.mark.asyncio
async def test_metrics_of_outcomes(pg_dsn):
    pool = await native.pgcon_connect(pg_dsn, 2)
    await pool.batch_execute("CREATE TABLE u (k int8 PRIMARY KEY); CREATE EXTENSION IF NOT EXISTS vector")
    insert = native.compiled_query("INSERT INTO u VALUES ($1)", ["k"], mutates=True)
    shape = insert.shape_id
    assert len(shape) == 16

    before = _counts(shape)
    assert await pool.execute_compiled(insert, [1]) == 1
    assert _counts(shape) == (before[0] + 1, before[1], before[2] + 1, before[3])

    constraint = native.query_errors(shape, "constraint_violation")
    with pytest.raises(QueryError) as info:
        await pool.execute_compiled(insert, [1])
    assert info.value.sqlstate == "23505"
    assert native.query_errors(shape, "constraint_violation") == constraint + 1
    assert _counts(shape) == (before[0] + 1, before[1] + 1, before[2] + 1, before[3] + 1)

    # A value nothing can decode, even after the types are rediscovered: no
    # SQLSTATE, so counted as "connection".
    undecodable = native.compiled_query("SELECT '[1,2]'::halfvec")
    connection = native.query_errors(undecodable.shape_id, "connection")
    with pytest.raises(QueryError):
        await pool.query_compiled(undecodable, [])
    assert native.query_errors(undecodable.shape_id, "connection") == connection + 1

    # Wrong parameter count: refused before anything runs, recorded.
    connection = native.query_errors(shape, "connection")
    with pytest.raises(QueryError):
        await pool.query_compiled(insert, [1, 2])
    assert native.query_errors(shape, "connection") == connection + 1

    # A parameter refused by the call, and a cancelled call: nothing.
    counted = _counts(shape)
    with pytest.raises(ValueError):
        pool.execute_compiled(insert, [object()])
    sleeping = native.compiled_query("SELECT pg_sleep(5) -- cancelled")
    call = asyncio.ensure_future(pool.query_compiled(sleeping, []))
    await asyncio.sleep(0.2)
    call.cancel()
    with pytest.raises(asyncio.CancelledError):
        await call
    await asyncio.sleep(0.2)
    assert _counts(shape) == counted
    assert native.query_durations(sleeping.shape_id, "success") == 0
    assert native.query_durations(sleeping.shape_id, "error") == 0


@pytest.mark.asyncio
async def test_a_transaction_records_like_the_pool(pg_dsn):
    pool = await native.pgcon_connect(pg_dsn, 1)
    await pool.batch_execute("CREATE TABLE u (k int8 PRIMARY KEY)")
    insert = native.compiled_query("INSERT INTO u VALUES ($1)", ["k"], mutates=True)
    before = _counts(insert.shape_id)
    constraint = native.query_errors(insert.shape_id, "constraint_violation")
    tx = await pool.transaction("read_committed")
    assert await tx.execute_compiled(insert, [1]) == 1
    with pytest.raises(QueryError) as info:
        await tx.execute_compiled(insert, [1])
    assert info.value.sqlstate == "23505"
    await tx.rollback()
    after = (before[0] + 1, before[1] + 1, before[2] + 1, before[3] + 1)
    assert _counts(insert.shape_id) == after
    assert native.query_errors(insert.shape_id, "constraint_violation") == constraint + 1
    # Closed: nothing runs, nothing is recorded.
    with pytest.raises(native.ZorvaPgconError):
        await tx.execute_compiled(insert, [2])
    assert _counts(insert.shape_id) == after


# ---- Transactions ---------------------------------------------------------------


@pytest.mark.asyncio
async def test_transaction_globals_last_until_it_ends(pool):
    q = compiled("select global current_user_id")
    tx = await pool.transaction("read_committed")
    assert (await tx.query_compiled(q, [5], globals='{"default::current_user_id":1}')).to_list() == [(5,)]
    assert await tx.query(READ_GLOBALS, []) == ['{"default::current_user_id":1}']
    assert (await tx.query_compiled(q, [6])).to_list() == [(6,)]
    assert await tx.query(READ_GLOBALS, []) == ['{"default::current_user_id":1}']
    await tx.commit()
    tx = await pool.transaction("read_committed")
    assert await tx.query(READ_GLOBALS, []) in ([""], [None])
    await tx.commit()


@pytest.mark.asyncio
async def test_transaction_compiled_calls_take_turns_and_end_with_it(pool, pg_dsn):
    insert = compiled("insert Person { name := $name }")
    tx = await pool.transaction("read_committed")
    # Overlapping on the one connection they would fail ("busy").
    counts = await asyncio.gather(*(tx.execute_compiled(insert, [f"p{i}"]) for i in range(20)))
    assert counts == [1] * 20
    sets = await asyncio.gather(*(tx.query_compiled(compiled("select count(Person)"), []) for _ in range(5)))
    assert [s.to_list() for s in sets] == [[(20,)]] * 5
    await tx.commit()
    assert _rows(pg_dsn, 'SELECT count(*) FROM "Person"') == [(20,)]
    for call in [lambda: tx.query_compiled(insert, ["x"]), lambda: tx.execute_compiled(insert, ["x"])]:
        with pytest.raises(core.ZorvaPgconError, match="transaction already committed or rolled back"):
            await call()


@pytest.mark.asyncio
async def test_a_type_unknown_inside_a_transaction_is_read_there(pg_dsn):
    pool = await native.pgcon_connect(pg_dsn, 1)
    tx = await pool.transaction("read_committed")
    await tx.batch_execute("CREATE TYPE mood AS ENUM ('happy')")
    rows = await tx.query_compiled(native.compiled_query("SELECT ROW('happy'::mood)"), [])
    assert rows.to_list() == [("happy",)]
    await tx.rollback()


@pytest.mark.asyncio
async def test_after_a_cancelled_statement_compiled_calls_fail_like_query(pool):
    tx = await pool.transaction("read_committed")
    sleeping = asyncio.ensure_future(tx.query("SELECT pg_sleep(30)", []))
    await asyncio.sleep(0.3)
    sleeping.cancel()
    with pytest.raises(asyncio.CancelledError):
        await sleeping
    q = compiled("select 1")
    for call in [lambda: tx.query_compiled(q, []), lambda: tx.execute_compiled(q, [])]:
        with pytest.raises(QueryError, match="cancelled"):
            await call()
    await tx.rollback()


# ---- Heals ----------------------------------------------------------------------


@pytest.mark.asyncio
@pytest.mark.parametrize("form", ["query", "query_named"])
@pytest.mark.parametrize("rows", [1, 2000])
async def test_a_heal_never_runs_a_write_twice(pg_dsn, form, rows):
    # 2000 rows of this statement are streamed on the loop once it knows their
    # size (its first run prepares it, its second measures): the rows from the
    # first one of the new type on are decoded once the types are healed. (The
    # named form's retyped column makes its cached statement stale instead: it
    # is prepared again, run, and its rows healed on the runtime.)
    pool = await core.pgcon_connect(pg_dsn, 1)
    run = getattr(pool, form)
    await pool.batch_execute("CREATE TABLE t (k int8, m text)")
    returning = "ROW(k, m)" if form == "query" else "k, m"
    insert = f"INSERT INTO t SELECT g, 'happy' FROM generate_series(1, $1::int8) g RETURNING {returning}"
    for _ in range(2):
        assert len(await run(insert, [rows])) == rows
    await pool.batch_execute(
        "DELETE FROM t; CREATE TYPE mood AS ENUM ('happy'); ALTER TABLE t ALTER m TYPE mood USING m::mood"
    )
    got = await run(insert, [rows])
    if form == "query":
        assert got == [(k, "happy") for k in range(1, rows + 1)]
    else:
        assert got == [{"k": k, "m": "happy"} for k in range(1, rows + 1)]
    assert await pool.query("SELECT count(*) FROM t", []) == [rows]


@pytest.mark.asyncio
async def test_wide_compiled_rows_stream_and_a_heal_keeps_the_rows_before_it(pg_dsn):
    # Rows this wide are decoded on the loop as they arrive once the
    # statement's earlier runs have measured them; every run gives the same
    # rows, whichever way it went. A type created meanwhile is met half-way:
    # the rows before it stay as decoded, the rest are decoded once the types
    # are healed, and the write is not run twice.
    pool = await native.pgcon_connect(pg_dsn, 1)
    await pool.batch_execute("CREATE TABLE t (k int8, m text)")
    insert = native.compiled_query(
        "INSERT INTO t SELECT g, 'happy' FROM generate_series(1, $1::int8) g"
        " RETURNING ROW(k, CASE WHEN k > $2::int8 THEN m END, repeat('x', 200))",
        ["n", "plain"],
        mutates=True,
    )

    def want(n, plain):
        return [(k, None if k <= plain else "happy", "x" * 200) for k in range(1, n + 1)]

    for n in (2000, 2000, 2000, 1, 0, 2000, 2000, 2000):
        assert (await pool.query_compiled(insert, [n, 0])).to_list() == want(n, 0)
    await pool.batch_execute(
        "DELETE FROM t; CREATE TYPE mood AS ENUM ('happy'); ALTER TABLE t ALTER m TYPE mood USING m::mood"
    )
    assert (await pool.query_compiled(insert, [2000, 1000])).to_list() == want(2000, 1000)
    assert await pool.query("SELECT count(*) FROM t", []) == [2000]


@pytest.mark.asyncio
async def test_a_streamed_compiled_result_failing_half_way_raises_and_keeps_the_connection(pg_dsn):
    pool = await native.pgcon_connect(pg_dsn, 1)
    divide = native.compiled_query(
        "SELECT ROW(10 / (i - $1::int4), repeat('x', 200)) FROM generate_series(1, 3000) AS i", ["at"]
    )
    for _ in range(4):
        assert len(await pool.query_compiled(divide, [0])) == 3000
    with pytest.raises(QueryError) as info:
        await pool.query_compiled(divide, [2500])
    assert getattr(info.value, "sqlstate", None) == "22012"
    assert len(await pool.query_compiled(divide, [0])) == 3000
    assert await pool.query("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database()", []) == [1]


# ---- analyze --------------------------------------------------------------------


@pytest.mark.asyncio
async def test_analyze_summarises_the_plan_per_result_path(pool, pg_dsn):
    await pool.execute_compiled(compiled("insert Person { name := 'ann' }"), [])
    summary = json.loads(await pool.analyze_compiled(compiled("analyze select Person { name } filter .name = $n"), ["ann"]))
    assert list(summary) == ["path", "marker_offset", "relations", "cost", "children"]
    assert summary["path"] == "root"
    assert list(summary["cost"])[:2] == ["startup_cost", "total_cost"]

    # Not an analyze statement: no result paths, still the root; and the
    # statement runs, so its insert is committed.
    insert = json.loads(await pool.analyze_compiled(compiled("insert Person { name := 'bob' }"), []))
    assert insert["path"] == "root"
    assert _rows(pg_dsn, 'SELECT name FROM "Person" ORDER BY name') == [("ann",), ("bob",)]


@pytest.mark.asyncio
async def test_analyze_counts_executions_only(pg_dsn):
    pool = await native.pgcon_connect(pg_dsn, 1)
    await pool.batch_execute("CREATE TABLE u (k int8 PRIMARY KEY)")
    insert = native.compiled_query("INSERT INTO u VALUES ($1) -- analyzed", ["k"], mutates=True)
    before = _counts(insert.shape_id)
    assert json.loads(await pool.analyze_compiled(insert, [1]))["path"] == "root"
    with pytest.raises(QueryError) as info:
        await pool.analyze_compiled(insert, [1])
    assert info.value.sqlstate == "23505"
    assert _counts(insert.shape_id) == (before[0] + 1, before[1] + 1, before[2], before[3])
    assert await pool.query("SELECT k FROM u", []) == [1]


@pytest.mark.asyncio
async def test_refused_parameter_values_name_the_parameter(pool):
    q = compiled("select <int32>$age + 1")
    cases = [
        ([2**40], 'parameter $1 ($age): integer 1099511627776 is out of range for type "int4"'),
        ([-(2**31) - 1], 'parameter $1 ($age): integer -2147483649 is out of range for type "int4"'),
        ([2**63], "parameter $1 ($age): int too big to convert"),
        (["x"], 'parameter $1 ($age): cannot bind a string as a parameter of type "int4"'),
        ([object()], "parameter $1 ($age): cannot convert a value of type object to a database value"),
    ]
    async def refused(run):
        for params, message in cases:
            with pytest.raises(ValueError) as info:
                await run(q, params)
            assert str(info.value) == message

    await refused(pool.query_compiled)
    await refused(pool.execute_compiled)
    # (The pool has one connection: the transaction holds it meanwhile.)
    tx = await pool.transaction("read_committed")
    await refused(tx.query_compiled)
    await tx.rollback()
    for run in [pool.query, pool.execute]:
        with pytest.raises(ValueError) as info:
            await run("SELECT $1::int4", [2**40])
        assert str(info.value) == 'parameter $1: integer 1099511627776 is out of range for type "int4"'
    with pytest.raises(TypeError) as info:
        pool.query_compiled(q, "5")
    assert str(info.value) == "params must be a list or a tuple of the statement's values, not 'str'"
    # Nothing was left half-done: the connection serves the next call.
    assert (await pool.query_compiled(q, [41])).to_list() == [(42,)]


@pytest.mark.asyncio
@pytest.mark.parametrize("globals_", ["[1, 2]", '"text"', "5", "{not json", '{"a": 1} x', ""])
async def test_globals_must_be_a_json_object(pool, globals_):
    q = compiled("select 1")
    # Refused by the call itself, before any awaitable exists.
    for run in [pool.query_compiled, pool.execute_compiled]:
        with pytest.raises(ValueError, match="^globals "):
            run(q, [], globals_)
    tx = await pool.transaction("read_committed")
    for run in [tx.query_compiled, tx.execute_compiled]:
        with pytest.raises(ValueError, match="^globals "):
            run(q, [], globals_)
    await tx.rollback()
    assert (await pool.query_compiled(q, [], '{"default::current_user_id": 7}')).to_list() == [(1,)]


@pytest.mark.asyncio
@pytest.mark.parametrize(
    "globals_, message",
    [
        ('{"current_user_id": 7}',
         "globals: the schema has no global 'current_user_id'; did you mean 'default::current_user_id'?"),
        ('{"default::current_user_id": [7]}',
         "globals: 'default::current_user_id' is a global of type int64, which takes a JSON integer from "
         "-9223372036854775808 to 9223372036854775807 (or null), not an array"),
        ('{"default::current_user_id": "7\\u0000"}',
         "globals: the value of 'default::current_user_id' holds U+0000, which PostgreSQL cannot hold in text or "
         "jsonb"),
    ],
)
async def test_globals_name_the_schemas_globals_with_values_of_their_types(pool, globals_, message):
    insert = compiled("insert Person { name := 'ann' }")
    tx = await pool.transaction("read_committed")
    for run in [pool.query_compiled, pool.execute_compiled, tx.query_compiled, tx.execute_compiled]:
        with pytest.raises(ValueError) as info:
            run(insert, [], globals_)
        assert str(info.value) == message
    await tx.rollback()
    assert await pool.query('SELECT count(*) FROM "Person"', []) == [0]


@pytest.mark.asyncio
async def test_a_nul_in_the_globals_is_refused_before_a_trigger_reads_them(pg_dsn):
    # The server refused it only where something read the text as jsonb (22P05).
    pool = await native.pgcon_connect(pg_dsn, 1)
    q = native.compiled_query(f"SELECT {READ_GLOBALS[7:]}::jsonb")
    with pytest.raises(ValueError) as info:
        await pool.query_compiled(q, [], '{"note": "a\\u0000"}')
    assert str(info.value) == "globals: the value of 'note' holds U+0000, which PostgreSQL cannot hold in text or jsonb"
    assert (await pool.query_compiled(q, [], '{"note": "a\\\\u0000"}')).to_list() == [{"note": "a\\u0000"}]


# Each global's type as the database reads it out of the globals, and values the server takes (True) or refuses.
_GLOBAL_TYPES = {
    "str": "text",
    "uuid": "uuid",
    "datetime": "timestamptz",
    "cal::local_date": "date",
    "cal::local_time": "time",
    "cal::local_datetime": "timestamp",
    "float32": "float4",
    "float64": "float8",
    "decimal": "numeric",
    "bigint": "numeric",
    "int32": "int4",
    "json": "jsonb",
    "array<float64>": "float8[]",
    "array<decimal>": "numeric[]",
    "bytes": "bytea",
    "array<bytes>": "bytea[]",
    "Tone": '"public"."Tone"',
    "array<Tone>": '"public"."Tone"[]',
}
_TONE_LABELS = ["day", "Night", "apr\u00e8s-midi", 'a"b\\c']
_GLOBAL_VALUES = [
    ("str", r'"\ud800"', False),
    ("str", r'"\udc00"', False),
    ("str", r'"a\ud800b"', False),
    ("str", r'"\ud800\u0041"', False),
    ("str", r'"\ud83d\ude00"', True),
    ("str", r'"\\ud800"', True),
    ("uuid", '"a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11"', True),
    ("uuid", '"A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11"', True),
    ("uuid", '"{a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11}"', True),
    ("uuid", '"a0eebc999c0b4ef8bb6d6bb9bd380a11"', True),
    ("uuid", '"a0ee-bc99-9c0b-4ef8-bb6d-6bb9-bd38-0a11"', True),
    ("uuid", r'"\u0061\u0030eebc99-9c0b-4ef8-bb6d-6bb9bd380a11"', True),
    ("uuid", '"{a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11"', False),
    ("uuid", '"a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11}"', False),
    ("uuid", '"a0eebc99--9c0b-4ef8-bb6d-6bb9bd380a11"', False),
    ("uuid", '"a0eebc9-99c0b-4ef8-bb6d-6bb9bd380a11"', False),
    ("uuid", '" a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11"', False),
    ("uuid", '"a0eebc999c0b4ef8bb6d6bb9bd380a1"', False),
    ("uuid", '"a0eebc999c0b4ef8bb6d6bb9bd380a11a"', False),
    ("uuid", '"not a uuid"', False),
    ("uuid", '""', False),
    ("datetime", '"2024-02-29T10:00:00Z"', True),
    ("datetime", '"2024-01-01 10:00:00.123456+05:30"', True),
    ("datetime", '"2024-01-01T10:00:00+0530"', True),
    ("datetime", '"2024-01-01T24:00:00Z"', True),
    ("datetime", '"2024-01-01T23:59:60Z"', True),
    ("datetime", '"2024-01-01T10:00:00+15:59:59"', True),
    ("datetime", '"294276-12-31T23:59:59Z"', True),
    ("datetime", '"2023-02-29T10:00:00Z"', False),
    ("datetime", '"2024-02-30T10:00:00+00:00"', False),
    ("datetime", '"2024-13-01T00:00:00Z"', False),
    ("datetime", '"0000-01-01T00:00:00Z"', False),
    ("datetime", '"2024-01-01T25:00:00Z"', False),
    ("datetime", '"2024-01-01T24:00:01Z"', False),
    ("datetime", '"2024-01-01T23:60:00Z"', False),
    ("datetime", '"2024-01-01T23:59:61Z"', False),
    ("datetime", '"2024-01-01T23:59:60.5Z"', False),
    ("datetime", '"2024-01-01T10:00:00+16:00"', False),
    ("datetime", '"2024-01-01T10:00:00+1600"', False),
    ("datetime", '"2024-01-01T10:00:00+10:60"', False),
    ("datetime", '"294278-01-01T00:00:00Z"', False),
    ("cal::local_date", '"2024-02-29"', True),
    ("cal::local_date", '"10000-01-01"', True),
    ("cal::local_date", '"5874897-12-31"', True),
    ("cal::local_date", '"2024-02-30"', False),
    ("cal::local_date", '"2024-04-31"', False),
    ("cal::local_date", '"1900-02-29"', False),
    ("cal::local_date", '"5874898-01-01"', False),
    ("cal::local_date", '"2024-01-01T25:00"', False),
    ("cal::local_time", '"24:00"', True),
    ("cal::local_time", '"23:59:60"', True),
    ("cal::local_time", '"10:00:00Z"', True),
    ("cal::local_time", '"1:2:3"', True),
    ("cal::local_time", '"25:00"', False),
    ("cal::local_time", '"24:00:01"', False),
    ("cal::local_time", '"23:60"', False),
    ("cal::local_time", '"23:59:60.5"', False),
    ("cal::local_time", '"10:00+16:00"', False),
    ("cal::local_datetime", '"2024-01-01T12:00:00"', True),
    ("cal::local_datetime", '"294276-12-31T23:59:59"', True),
    ("cal::local_datetime", '"2024-02-30T10:00:00"', False),
    ("cal::local_datetime", '"2024-01-01T12:00:61"', False),
    ("cal::local_datetime", '"294277-01-01T00:00:00"', False),
    ("float64", "1e39", True),
    ("float64", "-0", True),
    ("float64", "1e-310", True),
    ("float64", "5e-324", True),
    ("float64", "1.7976931348623157e308", True),
    ("float64", "1e400", False),
    ("float64", "-1e400", False),
    ("float64", "1e-400", False),
    ("float64", "2.4703282292062327e-324", False),
    ("float64", "1.7976931348623159e308", False),
    ("float32", "3.4028235e38", True),
    ("float32", "1e-40", True),
    ("float32", "1e-45", True),
    ("float32", "1e39", False),
    ("float32", "3.4028236e38", False),
    ("float32", "1e-46", False),
    ("decimal", "-0", True),
    ("decimal", "1e131071", True),
    ("decimal", "1e-16383", True),
    ("decimal", "0e99999999", True),
    ("decimal", '"12.50"', True),
    ("decimal", "1e1000000", False),
    ("decimal", "1e131072", False),
    ("decimal", "1e-16384", False),
    ("decimal", "1.0e-16383", False),
    ("decimal", "0e-16384", False),
    ("decimal", "1e-1000000", False),
    ("decimal", '"1e1000000"', False),
    # Text numeric reads in every form it has, and text it reads as no number.
    ("decimal", '" 1.5 "', True),
    ("decimal", r'"\t2\n"', True),
    ("decimal", '".5"', True),
    ("decimal", '"5."', True),
    ("decimal", '"-1_000.000_1"', True),
    ("decimal", '"1e1_0"', True),
    ("decimal", '"0x1F"', True),
    ("decimal", '"-0o_17"', True),
    ("decimal", '"0B101"', True),
    ("decimal", '"NaN"', True),
    ("decimal", '"nan"', True),
    ("decimal", '"+Infinity"', True),
    ("decimal", '"-inf"', True),
    ("decimal", '"iNF"', True),
    ("decimal", '"abc"', False),
    ("decimal", '"1.5x"', False),
    ("decimal", '""', False),
    ("decimal", '"."', False),
    ("decimal", '"1 000"', False),
    ("decimal", '"++1"', False),
    ("decimal", '"1e"', False),
    ("decimal", '"-NaN"', False),
    ("decimal", '"infinit"', False),
    ("decimal", '"1__0"', False),
    ("decimal", '"_1"', False),
    ("decimal", '"1_"', False),
    ("decimal", '"1_.5"', False),
    ("decimal", '"1._5"', False),
    ("decimal", '"1e_10"', False),
    ("decimal", '"0x"', False),
    ("decimal", '"0x1G"', False),
    ("decimal", '"0b102"', False),
    ("decimal", '"0x1.5"', False),
    ("array<decimal>", '["1.5", 2, null]', True),
    ("array<decimal>", '["1.5", "two"]', False),
    # A numeric integer of any size, as a number or as numeric's text; no digits after the point.
    ("bigint", "-0", True),
    ("bigint", "1e2", True),
    ("bigint", "1.5e1", True),
    ("bigint", "123456789012345678901234567890", True),
    ("bigint", '"123456789012345678901234567890"', True),
    ("bigint", '" -12 "', True),
    ("bigint", '"1e5"', True),
    ("bigint", '"0x1F"', True),
    ("bigint", '"1_000"', True),
    ("bigint", "1.5", False),
    ("bigint", "1.0", False),
    ("bigint", "1.50e1", False),
    ("bigint", "1e-2", False),
    ("bigint", '"1.5"', False),
    ("bigint", '"1.0"', False),
    ("bigint", '"1e-2"', False),
    ("bigint", '"NaN"', False),
    ("bigint", '"Infinity"', False),
    ("bigint", '"abc"', False),
    ("bigint", '"1e1000000"', False),
    ("bigint", "true", False),
    ("int32", "-0", True),
    ("int32", "1e2", True),
    ("int32", "1.0e1", True),
    ("int32", "2147483647", True),
    ("int32", "-2147483648", True),
    ("int32", "1.00e1", False),
    ("int32", "0.5", False),
    ("int32", "2147483648", False),
    ("int32", "1e-400", False),
    ("int32", "1e400", False),
    ("json", r'{"a": [1e-400, "\ud83d\ude00"]}', True),
    ("json", '{"a": 1e1000000}', False),
    ("json", r'{"a": ["\ud800"]}', False),
    ("array<float64>", "[1e-310, -0]", True),
    ("array<float64>", "[1, 1e400]", False),
    ("bytes", '""', True),
    ("bytes", '"abc \u00e9"', True),
    ("bytes", r'"\\x"', True),
    ("bytes", r'"\\xAbCd"', True),
    ("bytes", r'"\\x 00 ff "', True),
    ("bytes", r'"\\x00\n11\t22\r33"', True),
    ("bytes", r'"\\\\"', True),
    ("bytes", r'"\\000\\377"', True),
    ("bytes", r'"\\1234"', True),
    ("bytes", r'"a\\\\\\101b"', True),
    ("bytes", r'"\\x0"', False),
    ("bytes", r'"\\x000"', False),
    ("bytes", r'"\\x00 0"', False),
    ("bytes", r'"\\xgg"', False),
    ("bytes", r'"\\x0g"', False),
    ("bytes", r'"\\x0 0"', False),
    ("bytes", r'"\\x00\f11"', False),
    ("bytes", r'"\\x\u00e9"', False),
    ("bytes", r'"\\x00\\x00"', False),
    ("bytes", r'"\\X00"', False),
    ("bytes", r'" \\x00"', False),
    ("bytes", r'"\\"', False),
    ("bytes", r'"a\\"', False),
    ("bytes", r'"\\\\\\"', False),
    ("bytes", r'"\\400"', False),
    ("bytes", r'"\\378"', False),
    ("bytes", r'"\\08"', False),
    ("bytes", r'"\\00"', False),
    ("bytes", r'"a\\b"', False),
    ("array<bytes>", r'["\\x00", null, "abc"]', True),
    ("array<bytes>", r'["abc", "\\x0"]', False),
    ("Tone", '"day"', True),
    ("Tone", '"Night"', True),
    ("Tone", '"apr\u00e8s-midi"', True),
    ("Tone", r'"apr\u00e8s-midi"', True),
    ("Tone", r'"a\"b\\c"', True),
    ("Tone", '"Day"', False),
    ("Tone", '"night"', False),
    ("Tone", '"day "', False),
    ("Tone", '""', False),
    ("Tone", r'"apre\u0300s-midi"', False),
    ("Tone", r'"a\"b\\\\c"', False),
    ("array<Tone>", '["day", null, "Night"]', True),
    ("array<Tone>", '["day", "dusk"]', False),
]


def _global_name(vexl_type):
    return "g_" + vexl_type.replace("cal::", "").replace("<", "_").replace(">", "")


def _server_takes(dsn, vexl_type, value):
    """What the database does when a trigger reads the global out of the globals text."""
    pg_type = _GLOBAL_TYPES[vexl_type]
    key = f"default::{_global_name(vexl_type)}"
    text = f'{{"{key}": {value}}}'
    if pg_type.endswith("[]"):
        sql = f"SELECT array_agg(value::{pg_type[:-2]})::text FROM jsonb_array_elements_text(%s::jsonb -> %s)"
    elif pg_type == "jsonb":
        sql = "SELECT (%s::jsonb -> %s)::text"
    else:
        sql = f"SELECT (%s::jsonb ->> %s)::{pg_type}::text"
    if vexl_type == "bigint":
        # The numeric integer the type is: a value read with digits after the point (or none
        # at all, NaN and the infinities) is none.
        sql = "SELECT scale((%s::jsonb ->> %s)::numeric) = 0"
    with psycopg.connect(dsn, autocommit=True) as conn:
        try:
            [(read,)] = conn.execute(sql, [text, key]).fetchall()
        except psycopg.errors.DataError:
            return text, False
    return text, read is not False and (vexl_type != "bigint" or read is True)


@pytest.mark.asyncio
async def test_globals_the_server_refuses_are_refused_before_anything_runs(pg_dsn):
    schema = core.SchemaDescriptor(
        enums=[core.EnumDescriptor("Tone", "default", _TONE_LABELS)],
        globals=[core.GlobalDescriptor(_global_name(t), "default", t, False) for t in _GLOBAL_TYPES],
    )
    labels = ", ".join("'" + label.replace("'", "''") + "'" for label in _TONE_LABELS)
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        conn.execute(f'CREATE TYPE "public"."Tone" AS ENUM ({labels})')
    q = core.compile("select 1", schema)
    pool = await core.pgcon_connect(pg_dsn, 1)
    for vexl_type, value, takes in _GLOBAL_VALUES:
        text, server_takes = _server_takes(pg_dsn, vexl_type, value)
        assert server_takes == takes, (vexl_type, value)
        if takes:
            assert (await pool.query_compiled(q, [], text)).to_list() == [(1,)], (vexl_type, value)
            continue
        with pytest.raises(ValueError) as info:
            pool.query_compiled(q, [], text)
        message = str(info.value)
        assert message.startswith("globals: ") and f"'default::{_global_name(vexl_type)}'" in message, message
    for text, message in [
        (
            '{"default::g_decimal": "abc"}',
            "globals: 'default::g_decimal' is a global of type decimal, which takes a JSON number or its text (or "
            'null), not the string "abc", which is no number',
        ),
        (
            '{"default::g_bigint": 1.5}',
            "globals: 'default::g_bigint' is a global of type bigint, which takes a JSON integer or its text (or "
            "null), not floating point `1.5`",
        ),
        (
            '{"default::g_bigint": "1.5"}',
            "globals: 'default::g_bigint' is a global of type bigint, which takes a JSON integer or its text (or "
            'null), not the string "1.5", which is no integer',
        ),
    ]:
        with pytest.raises(ValueError) as info:
            pool.query_compiled(q, [], text)
        assert str(info.value) == message
    # A query reads the bigint global as the number it is.
    plus_one = core.compile("select global g_bigint + 1", schema)
    assert plus_one.param_names == ["__global__default::g_bigint"]
    assert (await pool.query_compiled(plus_one, [Decimal("12345678901234567890")])).to_list() == [
        (Decimal("12345678901234567891"),)
    ]
