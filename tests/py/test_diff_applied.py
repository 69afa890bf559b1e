"""A schema diffed against what it was applied as, on PostgreSQL 18: the state stored with the
migration, or the database itself read back, finds nothing to do, views and functions included,
whose texts the catalogue prints otherwise than the export writes them. A changed view or
function body is still found, in the schema or in the database."""

import json
import sys
from pathlib import Path

import psycopg
import pytest

import zorva._core as core
from diff_support import create
from test_diff_live_road import as_body, statements

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "examples"))
import shop  # noqa: E402


def _prop(name, pg_type="text", nullable=False, **kwargs):
    return core.PropertyDescriptor(name, pg_type, nullable, **kwargs)


def _type(name, properties, **kwargs):
    id_ = _prop("id", "uuid", default_sql="uuidv7()", is_pk=True)
    return core.TypeDescriptor(name, "default", name, [id_, *properties], [], [], [], **kwargs)


def named(implementors=("A", "B"), body="count(Named)"):
    """An interface, whose name is exclusive across its implementors, with a function of the
    schema and one that returns its objects."""
    interface = _type("Named", [_prop("name", is_exclusive=True)], abstract_=True)
    types = [_type(n, [_prop("name", is_exclusive=True)], interfaces=["default::Named"]) for n in implementors]
    functions = [
        core.FunctionDescriptor("named_count", "default", [], "int8", body, volatility="stable"),
        core.FunctionDescriptor(
            "named_like",
            "default",
            [core.FunctionParamDescriptor("pattern", "text")],
            "default::Named",
            "select Named filter .name like <str>$pattern",
            return_is_object=True,
            return_is_set=True,
            volatility="stable",
        ),
    ]
    return core.SchemaDescriptor(types=[interface, *types], functions=functions)


SCHEMAS = {"the tour's shop": shop.schema(1), "an interface with two implementors": named()}


async def migrate(pool, schema, current, onto):
    """The README tour's road: the diff's steps into a migration file, applied, and the state the
    schema implies stored with it; the stored state read back."""
    steps = core.diff_schema_steps_with_renames_and_fills(schema, current, [], [], [])
    ops = [(sql, False) for sql in core.missing_extension_ddl(schema, current)]
    ops += [op for step in steps for op in step.resolved_ddl({})]
    await core.migration_ensure_internal_schema(pool)
    migration = core.parse_migration(core.render_migration_file(onto, as_body(ops)), "m.sql")
    await core.migration_apply_one(pool, migration, False)
    await pool.execute(
        'UPDATE _zorva."Migrations" SET db_state = $1::text::jsonb WHERE id = $2',
        [core.schema_to_db_state_json(schema), migration.id],
    )
    stored = next(row[2] for row in await core.migration_read_tracking(pool) if row[0] == migration.id)
    return migration.id, core.db_state_from_json(stored)


def left(schema, current):
    """What the plain diff, the migration diff and its steps still propose."""
    return (
        core.diff_schema(schema, current),
        [sql for sql, _ in core.diff_schema_ops_with_renames_and_fills(schema, current, [], [], [])],
        statements(core.diff_schema_steps_with_renames_and_fills(schema, current, [], [], [])),
    )


NOTHING = ([], [], [])


@pytest.mark.asyncio
@pytest.mark.parametrize("schema", SCHEMAS.values(), ids=SCHEMAS.keys())
async def test_nothing_is_left_after_a_migration(pg_dsn, schema):
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        conn.execute(core.export_stdlib())
    pool = await core.pgcon_connect(pg_dsn, 2)
    _, stored = await migrate(pool, schema, await core.introspect_db_state(pool), "initial")
    assert left(schema, stored) == NOTHING
    assert left(schema, await core.introspect_db_state(pool)) == NOTHING


@pytest.mark.asyncio
@pytest.mark.parametrize("schema", SCHEMAS.values(), ids=SCHEMAS.keys())
async def test_nothing_is_left_after_the_export(pg_dsn, schema):
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        conn.execute("CREATE EXTENSION IF NOT EXISTS vector")
    create(pg_dsn, schema)
    pool = await core.pgcon_connect(pg_dsn, 2)
    assert left(schema, await core.introspect_db_state(pool)) == NOTHING


def without_normal_forms(state_json):
    """A state as stored before views and functions recorded their normal form."""
    state = json.loads(state_json)
    for item in state["views"] + state["functions"]:
        del item["definition_hash"]
    return json.dumps(state)


# A state stored before then still reads, and compares its views and functions by their texts.
def test_a_state_stored_without_normal_forms_compares_by_text():
    schema = named()
    old = core.db_state_from_json(without_normal_forms(core.schema_to_db_state_json(schema)))
    assert left(schema, old) == NOTHING
    changed = statements(core.diff_schema_steps_with_renames_and_fills(named(body="count(A)"), old, [], [], []))
    assert [sql.split("(")[0] for sql in changed] == [
        "SET LOCAL check_function_bodies = off;",
        'CREATE OR REPLACE FUNCTION "public"."named_count"',
    ]


def heads(sqls):
    """Each statement's first line."""
    return sorted(sql.split("\n")[0] for sql in sqls)


VIEW = ['CREATE VIEW "public"."Named" AS', 'DROP VIEW IF EXISTS "public"."Named";']


# A change to the schema's view or function is found against the database and the stored state
# alike, and once applied leaves nothing again.
@pytest.mark.asyncio
async def test_a_changed_view_or_function_is_found(pg_dsn):
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        conn.execute(core.export_stdlib())
    pool = await core.pgcon_connect(pg_dsn, 2)
    tip, stored = await migrate(pool, named(), await core.introspect_db_state(pool), "initial")

    body = named(body="count(A)")
    for current in (stored, await core.introspect_db_state(pool)):
        assert heads(core.diff_schema(body, current)) == [
            'CREATE OR REPLACE FUNCTION "public"."named_count"()',
            "SET LOCAL check_function_bodies = off;",
        ]
    third = named(("A", "B", "C"))
    for current in (stored, await core.introspect_db_state(pool)):
        found = heads(core.diff_schema(third, current))
        assert [sql for sql in found if "VIEW" in sql] == VIEW
        assert [sql for sql in found if "named_like" in sql] == [
            'CREATE OR REPLACE FUNCTION "public"."named_like"("pattern" text)',
            'DROP FUNCTION IF EXISTS "public"."named_like"(text);',
        ]
    _, stored = await migrate(pool, third, stored, tip)
    assert left(third, stored) == NOTHING
    assert left(third, await core.introspect_db_state(pool)) == NOTHING


# A view or function changed in the database behind the schema's back is written again.
@pytest.mark.asyncio
async def test_a_view_or_function_changed_by_hand_is_written_again(pg_dsn):
    schema = named()
    create(pg_dsn, schema)
    pool = await core.pgcon_connect(pg_dsn, 2)
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        conn.execute('CREATE OR REPLACE VIEW "Named" AS SELECT "id", "name" FROM "A"')
        conn.execute(
            'CREATE OR REPLACE FUNCTION "named_count"() RETURNS int8 LANGUAGE SQL STABLE AS $$ SELECT 0::int8 $$'
        )
    assert heads(core.diff_schema(schema, await core.introspect_db_state(pool))) == [
        'CREATE OR REPLACE FUNCTION "public"."named_count"()',
        *VIEW,
        "SET LOCAL check_function_bodies = off;",
    ]
