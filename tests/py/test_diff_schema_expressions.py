"""Defaults and checks compiled from a schema's expressions, diffed against the database they
were applied to, on PostgreSQL 18. The catalogue prints them back in its own words (-7 as
'-7'::integer, every operator in parentheses, casts added and dropped): a diff right after an
apply, against the database or the stored snapshot, has nothing to do."""

import json

import psycopg
import pytest

import zorva._core as core
from zorva import exceptions
from diff_support import built_on, create, run
from test_diff_live_road import left_to_do, statements

# (property type, default) as a schema writes them.
DEFAULTS = [
    ("int8", "-7 // 2"),
    ("int8", "-7 % 2"),
    ("int8", "-7 + 1"),
    ("int8", "math::abs(-3)"),
    ("int8", "-7 // -2"),
    ("int8", "-(-7)"),
    ("int8", "7 // 2"),
    ("int8", "3000000000 % -7"),
    ("int8", "sequence_next(Ticket) % 100000"),
    ("int8", "sequence_next(Ticket) // -7"),
    ("int8", "-7 if true else 2"),
    ("text", "<str>-7"),
    ("text", "'a' ++ <str>(-7 % 2)"),
    ("float64", "-2.5 * 2"),
    ("float64", "-7.5 % 2"),
    ("bool", "-1 in {-1, 2}"),
    # Minus signs over constants, nested: the server folds some into the constant, not others.
    ("int8", "-(-2 + -2)"),
    ("int8", "-(-3 % 5)"),
    ("int8", "-0"),
    ("int8", "-(0)"),
    ("int8", "2 // (-3 + -0)"),
    ("int8", "- -7"),
    ("float64", "-(-2.5)"),
    ("float64", "-0.0"),
]

PG_TYPES = {"int8": "int8", "text": "text", "float64": "float8", "bool": "bool"}


def _prop(name, pg_type, nullable=True, **kwargs):
    return core.PropertyDescriptor(name, pg_type, nullable, **kwargs)


def with_defaults(defaults=DEFAULTS, checks=()):
    props = [_prop("id", "uuid", False, default_sql="uuidv7()", is_pk=True), _prop("n", "int8")]
    props += [_prop(f"d{i}", PG_TYPES[t], default_vexl=d) for i, (t, d) in enumerate(defaults)]
    thing = core.TypeDescriptor(
        "Thing", "default", "Thing", props, [], [], [],
        expression_constraints=[core.ExpressionConstraint(c) for c in checks],
    )
    ticket = core.ScalarDescriptor("Ticket", "default", "int64", "int8", is_sequence=True)
    return core.SchemaDescriptor(types=[thing], scalars=[ticket])


@pytest.mark.asyncio
async def test_defaults_settle_after_the_export(pg_dsn):
    schema = with_defaults()
    create(pg_dsn, schema)
    pool = await core.pgcon_connect(pg_dsn, 1)
    assert await left_to_do(pool, schema) == ([], [])


@pytest.mark.asyncio
async def test_defaults_settle_after_a_migration_from_nothing(pg_dsn):
    schema = with_defaults()
    pool = await built_on(pg_dsn, schema, "migration")
    assert await left_to_do(pool, schema) == ([], [])


# A default that changes is still written again, also where only a sign or an operator changed.
@pytest.mark.asyncio
@pytest.mark.parametrize("before, after", [("-7 % 2", "7 % 2"), ("-7 + 1", "-7 - 1"), ("-7 // 2", "-7 % 2")])
async def test_a_changed_default_is_written_again(pg_dsn, before, after):
    create(pg_dsn, with_defaults([("int8", before)]))
    pool = await core.pgcon_connect(pg_dsn, 1)
    live = await core.introspect_db_state(pool)
    changed = with_defaults([("int8", after)])
    assert [s for s in statements(core.diff_schema_steps_with_renames_and_fills(changed, live, [], [], []))
            if "SET DEFAULT" in s] == [
        f'ALTER TABLE "public"."Thing" ALTER COLUMN "d0" SET DEFAULT {core.compile_fill_expr("default::Thing", after, changed)};'
    ]


# Checks as the compiler writes them, negative literals included; the catalogue prints them
# back as it prints defaults.
CHECKS = [".n % 3 != -1", ".n > -5 and .n < 1000", "-.n < 100", ".n // 2 > -3", ".n in {-1, 2, 3} or .n > 3",
          "(.n ?? -1) != -2", ".n != -0", ".n * -(-2 + 1) < 100", "-(-.n) > -(-(-3))", ".n % -(0 - 7) != -(0)"]


@pytest.mark.asyncio
@pytest.mark.parametrize("road", ["export", "migration"])
async def test_checks_settle(pg_dsn, road):
    schema = with_defaults([("int8", "-7 % 2")], CHECKS)
    pool = await built_on(pg_dsn, schema, road)
    assert await left_to_do(pool, schema) == ([], [])


# A database exported before `%` was PostgreSQL's again holds the remainder of the floored
# quotient, under the names this version gives its default and its checks: a check's name
# hashes its query-language text, which did not change.
FLOORED = {
    "DEFAULT ((-7) % 2)": "DEFAULT ((((-7) % 2) + 2) % 2)",
    'CHECK ((("n" % 5) <> 2))': 'CHECK ((((("n" % 5) + 5) % 5) <> 2))',
    'CHECK ((("n" % 3) <> (-1)))': 'CHECK ((((("n" % 3) + 3) % 3) <> (-1)))',
}


def remainders():
    return with_defaults([("int8", "-7 % 2")], [".n % 5 != 2", ".n % 3 != -1"])


def exported_before(dsn):
    """The tables as the export wrote them then: its default and checks of the floored remainder."""
    schema = remainders()
    ddl = core.export_schema(schema)
    for now, then in FLOORED.items():
        assert now in ddl
        ddl = ddl.replace(now, then)
    with psycopg.connect(dsn, autocommit=True) as conn:
        conn.execute(core.export_stdlib())
        conn.execute(ddl)
    return schema


def check_names(schema):
    return [line.split('"')[5] for line in core.export_schema(schema).splitlines() if " CHECK " in line]


def replaced(name, condition):
    return f'ALTER TABLE "public"."Thing" DROP CONSTRAINT IF EXISTS "{name}", ADD CONSTRAINT "{name}" CHECK ({condition});'


def printed_checks(dsn):
    with psycopg.connect(dsn, autocommit=True) as conn:
        return conn.execute(
            "SELECT pg_get_expr(conbin, conrelid) FROM pg_constraint WHERE contype = 'c' AND conrelid = '\"Thing\"'::regclass"
            " ORDER BY conname"
        ).fetchall()


@pytest.mark.asyncio
async def test_a_database_exported_with_the_floored_remainder_is_brought_back(pg_dsn):
    schema = exported_before(pg_dsn)
    pool = await core.pgcon_connect(pg_dsn, 1)
    fives, threes = check_names(schema)
    steps = core.diff_schema_steps_with_renames_and_fills(schema, await core.introspect_db_state(pool), [], [], [])
    assert [statements([step]) for step in steps] == [
        ['ALTER TABLE "public"."Thing" ALTER COLUMN "d0" SET DEFAULT ((-7) % 2);'],
        [replaced(fives, '(("n" % 5) <> 2)'), replaced(threes, '(("n" % 3) <> (-1))')],
    ]
    for step in steps:
        await run(pool, step.resolved_ddl({}))
    assert await left_to_do(pool, schema) == ([], [])
    # The server's remainder now: -1 % 3 is -1, which a check refuses; the default is -1.
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        conn.execute(core.compile("insert Thing { n := 5 }", schema).sql)
        assert conn.execute('SELECT "d0" FROM "Thing"').fetchall() == [(-1,)]
        with pytest.raises(psycopg.errors.CheckViolation):
            conn.execute(core.compile("insert Thing { n := -1 }", schema).sql)


# A row the floored rule held (-1: its floored remainder by 3 is 2) breaks the server's: the
# migration fails with the server's check violation, naming the check, and nothing of the
# checks' step applies, the other check's new rule included.
@pytest.mark.asyncio
async def test_a_check_the_stored_rows_break_fails_its_step_and_keeps_the_old_rules(pg_dsn):
    schema = exported_before(pg_dsn)
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        conn.execute('INSERT INTO "Thing" ("n") VALUES (-1), (4)')
    before = printed_checks(pg_dsn)
    pool = await core.pgcon_connect(pg_dsn, 2)
    await core.migration_ensure_internal_schema(pool)
    steps = core.diff_schema_steps_with_renames_and_fills(schema, await core.introspect_db_state(pool), [], [], [])
    body = "".join("-- zorva:step\n" + "".join(sql + "\n" for sql in statements([step])) for step in steps)
    migration = core.parse_migration(core.render_migration_file("initial", body), "0001.sql")
    with pytest.raises(exceptions.QueryError) as failed:
        await core.migration_apply_one(pool, migration, False)
    assert (failed.value.sqlstate, failed.value.constraint_name) == ("23514", check_names(schema)[1])
    assert str(failed.value) == "value violates a check constraint for object type 'default::Thing'"
    assert printed_checks(pg_dsn) == before
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        assert conn.execute('SELECT "n" FROM "Thing" ORDER BY "n"').fetchall() == [(-1,), (4,)]
    # Once the row is mended, the same diff applies.
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        conn.execute('UPDATE "Thing" SET "n" = 1 WHERE "n" = -1')
    for step in core.diff_schema_steps_with_renames_and_fills(schema, await core.introspect_db_state(pool), [], [], []):
        await run(pool, step.resolved_ddl({}))
    assert await left_to_do(pool, schema) == ([], [])


def without_check_definitions(state_json):
    """A state as stored before checks recorded their condition."""
    state = json.loads(state_json)
    for table in state["tables"]:
        for check in table["checks"]:
            del check["definition"]
    return json.dumps(state)


# A snapshot stored before checks recorded their condition still reads, and gives no step;
# one stored since gives a step when the SQL compiled for a check changed under its name.
def test_a_stored_snapshot_compares_the_checks_it_knows():
    schema = remainders()
    stored = core.schema_to_db_state_json(schema)
    assert '"definition":"((\\"n\\" % 3) <> (-1))"' in stored
    old = core.db_state_from_json(without_check_definitions(stored))
    assert statements(core.diff_schema_steps_with_renames_and_fills(schema, old, [], [], [])) == []
    floored = '((((\\"n\\" % 3) + 3) % 3) <> (-1))'
    compiled_otherwise = core.db_state_from_json(stored.replace('((\\"n\\" % 3) <> (-1))', floored))
    assert statements(core.diff_schema_steps_with_renames_and_fills(schema, compiled_otherwise, [], [], [])) == [
        replaced(check_names(schema)[1], '(("n" % 3) <> (-1))')
    ]
