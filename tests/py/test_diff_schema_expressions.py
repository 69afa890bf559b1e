"""Defaults and checks compiled from a schema's expressions, diffed against the database they
were applied to, on PostgreSQL 18. The catalogue prints them back in its own words (-7 as
'-7'::integer, every operator in parentheses, casts added and dropped): a diff right after an
apply, against the database or the stored snapshot, has nothing to do."""

import psycopg
import pytest

import zorva._core as core
from diff_support import create, run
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
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        conn.execute(core.export_stdlib())
    pool = await core.pgcon_connect(pg_dsn, 1)
    for step in core.diff_schema_steps_with_renames_and_fills(schema, core.db_state_from_json("{}"), [], [], []):
        await run(pool, step.resolved_ddl({}))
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
