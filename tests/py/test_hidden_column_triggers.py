"""A type's update triggers and rewrites, on PostgreSQL 18: an update that writes only the hidden
index columns (an embedding, a search column) runs none of them and stores the row as written;
every other update runs them all, one that changes nothing included. A database exported before
they skipped such updates is brought to it by a diff, from the live database or from the state
stored with its migration."""

import json
import re
from pathlib import Path

import psycopg
import pytest

import zorva._core as core
from diff_support import run

FIXTURES = Path(__file__).parent / "fixtures"


def _prop(name, pg_type="text", nullable=False, **kwargs):
    return core.PropertyDescriptor(name, pg_type, nullable, **kwargs)


def _type(name, properties, multilinks=(), **kwargs):
    id_ = _prop("id", "uuid", default_sql="uuidv7()", is_pk=True)
    return core.TypeDescriptor(name, "default", name, [id_, *properties], [], list(multilinks), [], **kwargs)


def schema():
    """Doc counts its updates through a rewrite run before the row is written (edits), recounts its
    tags through one run after (tag_count), and logs each update before it is written and after."""
    doc = _type(
        "Doc",
        [
            _prop("name"),
            _prop("edits", "int8", default_sql="0", rewrites=[core.RewriteEntry(2, ".edits + 1")]),
            _prop("tag_count", "int8", True, rewrites=[core.RewriteEntry(2, "count(.tags)")]),
        ],
        [core.MultiLinkDescriptor("tags", "default::Tag")],
        vector_indexes=[core.VectorIndexDescriptor(["name"], "m", "cosine", 2)],
        search_indexes=[core.SearchIndexDescriptor("Postgres", [core.SearchPointerDescriptor("name", "A")])],
        triggers=[
            core.TriggerDescriptor(2, "Before", "insert Log { note := 'before ' ++ __new__.name }"),
            core.TriggerDescriptor(6, "After", "insert Log { note := 'after ' ++ __old__.name }"),
        ],
    )
    return core.SchemaDescriptor(types=[_type("Log", [_prop("note")]), _type("Tag", [_prop("label")]), doc])


def seed(conn):
    """One Doc with a vector, and a tag_count made wrong behind the triggers' back: a run of the
    rewrite after the write sets it right again."""
    conn.execute('DELETE FROM "Doc"')
    conn.execute("""INSERT INTO "Doc" (name) VALUES ('draft')""")
    conn.execute("SET session_replication_role = replica")
    conn.execute("""UPDATE "Doc" SET tag_count = 99, "__vector__" = '[3,4]'""")
    conn.execute('DELETE FROM "Log"')
    conn.execute("RESET session_replication_role")


def ran(conn):
    """Whether the log triggers, the rewrite before the write and the one after each ran, and the
    vector stored."""
    logged = conn.execute('SELECT count(*) FROM "Log"').fetchone()[0] > 0
    edits, tag_count, vector = conn.execute('SELECT edits, tag_count, "__vector__"::text FROM "Doc"').fetchone()
    return (logged, edits > 0, tag_count != 99), vector


NONE = (False, False, False)
ALL = (True, True, True)

# The search column is computed from the row's other columns, so it never changes alone; made
# a plain column, a write may set it, and stands for one that does.
PLAIN_SEARCH = 'ALTER TABLE "Doc" ALTER COLUMN "__search__" DROP EXPRESSION'

WRITES = {
    # (what the table is made first, the write, what runs, the vector stored)
    "an embedding": (None, """UPDATE "Doc" SET "__vector__" = '[1,2]'""", NONE, "[1,2]"),
    "an embedding cleared": (None, """UPDATE "Doc" SET "__vector__" = NULL""", NONE, None),
    "the embedding it holds": (None, """UPDATE "Doc" SET "__vector__" = "__vector__\"""", ALL, "[3,4]"),
    "a property to its own value": (None, """UPDATE "Doc" SET name = name""", ALL, "[3,4]"),
    "a property and an embedding": (None, """UPDATE "Doc" SET name = 'final', "__vector__" = '[1,2]'""", ALL, "[1,2]"),
    "a search column": (PLAIN_SEARCH, """UPDATE "Doc" SET "__search__" = to_tsvector('english', 'other')""", NONE, "[3,4]"),
    "an embedding and a search column": (
        PLAIN_SEARCH,
        """UPDATE "Doc" SET "__search__" = to_tsvector('english', 'other'), "__vector__" = '[1,2]'""",
        NONE,
        "[1,2]",
    ),
    "the search column it holds": (PLAIN_SEARCH, """UPDATE "Doc" SET "__search__" = "__search__\"""", ALL, "[3,4]"),
    "a property beside a plain search column": (PLAIN_SEARCH, """UPDATE "Doc" SET name = name""", ALL, "[3,4]"),
}


def exported(dsn, script):
    with psycopg.connect(dsn, autocommit=True) as conn:
        conn.execute("CREATE EXTENSION IF NOT EXISTS vector")
        conn.execute(core.export_stdlib())
        conn.execute(script)


@pytest.mark.parametrize("first, write, runs, vector", WRITES.values(), ids=WRITES.keys())
def test_an_update_of_hidden_columns_alone_runs_no_trigger_or_rewrite(pg_dsn, first, write, runs, vector):
    exported(pg_dsn, core.export_schema(schema()))
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        if first:
            conn.execute(first)
        seed(conn)
        conn.execute(write)
        assert ran(conn) == (runs, vector)


def trigger_names(state_json):
    return {name for table in json.loads(state_json)["tables"] for name in table["triggers"]}


def created_and_dropped(ops):
    text = "\n".join(sql for sql, _ in ops)
    return (
        set(re.findall(r'^CREATE OR REPLACE TRIGGER "([^"]+)"', text, re.M)),
        set(re.findall(r'^DROP TRIGGER IF EXISTS "([^"]+)"', text, re.M)),
    )


async def migrated(pg_dsn, target, stored, replaced):
    """Diffs the database against `target`, from the live database and from its `stored` state:
    `replaced` triggers are written anew under new names and the old ones dropped. Runs the
    diff, after which another is empty. The pool it ran on."""
    old = trigger_names(stored)
    new = trigger_names(core.schema_to_db_state_json(target))
    assert len(old - new) == replaced and len(new - old) == replaced
    pool = await core.pgcon_connect(pg_dsn, 2)
    for current in (await core.introspect_db_state(pool), core.db_state_from_json(stored)):
        ops = core.diff_schema_ops_with_renames_and_fills(target, current, [], [], [])
        assert created_and_dropped(ops) == (new - old, old - new)
    await run(pool, core.diff_schema_ops_with_renames_and_fills(target, await core.introspect_db_state(pool), [], [], []))
    assert core.diff_schema(target, await core.introspect_db_state(pool)) == []
    assert core.diff_schema_ops_with_renames_and_fills(target, await core.introspect_db_state(pool), [], [], []) == []
    return pool


@pytest.mark.asyncio
async def test_a_database_exported_before_is_migrated(pg_dsn):
    # The export and the state of the migration as they were before updates of hidden columns
    # were skipped; they run every trigger and rewrite on an embedding write.
    exported(pg_dsn, (FIXTURES / "hidden_columns_export_before.sql").read_text())
    stored = (FIXTURES / "hidden_columns_state_before.json").read_text()
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        seed(conn)
        conn.execute(WRITES["an embedding"][1])
        assert ran(conn) == (ALL, "[1,2]")

    # Every trigger and rewrite of Doc is written anew, under a new name, and the old one dropped.
    pool = await migrated(pg_dsn, schema(), stored, 5)
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        seed(conn)
        # The README's embedding write.
        await pool.execute('UPDATE "Doc" SET "__vector__" = $1 WHERE "name" = $2', [[1.0, 2.0], "draft"])
        assert ran(conn) == (NONE, "[1,2]")
        conn.execute(WRITES["a property to its own value"][1])
        assert ran(conn) == (ALL, "[1,2]")


def priced_schema():
    """Item keeps a price and a measure beside an embedding; each of its updates is logged after
    the write, counted by a rewrite run before it (edits), and signalled. Shelf keeps the same
    values beside an embedding and is only signalled; Plain keeps them without a hidden column,
    and is signalled too."""

    def values():
        return [_prop("name"), _prop("price", "numeric", True), _prop("f", "float8", True)]

    def embedded():
        return [core.VectorIndexDescriptor(["name"], "m", "cosine", 2)]

    item = _type(
        "Item",
        [*values(), _prop("edits", "int8", default_sql="0", rewrites=[core.RewriteEntry(2, ".edits + 1")])],
        vector_indexes=embedded(),
        triggers=[core.TriggerDescriptor(2, "After", "insert Log { note := 'after ' ++ __new__.name }")],
        signals=[core.SignalEntry(2)],
    )
    shelf = _type("Shelf", values(), vector_indexes=embedded(), signals=[core.SignalEntry(2)])
    plain = _type("Plain", values(), signals=[core.SignalEntry(2)])
    return core.SchemaDescriptor(types=[_type("Log", [_prop("note")]), item, shelf, plain])


PRICED = ("Item", "Shelf", "Plain")


def priced_seed(conn):
    """One of each priced type with a price of 1.0, a measure of 0 and, where it has one, a
    vector; nothing logged or signalled."""
    for table in PRICED:
        conn.execute(f'DELETE FROM "{table}"')
        conn.execute(f"""INSERT INTO "{table}" (name, price, f) VALUES ('lamp', 1.0, 0)""")
    conn.execute("""UPDATE "Item" SET "__vector__" = '[3,4]'""")
    conn.execute("""UPDATE "Shelf" SET "__vector__" = '[3,4]'""")
    conn.execute('DELETE FROM "Log"; DELETE FROM _zorva."SignalOutbox"')


def priced_ran(conn):
    """Whether Item's log trigger and rewrite ran, and the signals of each priced type."""
    logged = conn.execute('SELECT count(*) FROM "Log"').fetchone()[0] > 0
    [edits] = conn.execute('SELECT edits FROM "Item"').fetchone()
    signals = dict(conn.execute('SELECT type_name, count(*) FROM _zorva."SignalOutbox" GROUP BY 1').fetchall())
    return (logged, edits > 0), tuple(signals.get(f"default::{table}", 0) for table in PRICED)


RAN = (True, True)
SKIPPED = (False, False)

PRICED_WRITES = {
    # (the write, what of Item runs, the signals of Item, Shelf and Plain)
    "a price's scale, with an embedding": ("""UPDATE "Item" SET price = 1.00, "__vector__" = '[1,2]'""", RAN, (1, 0, 0)),
    "a zero's sign, with an embedding": ("""UPDATE "Item" SET f = '-0', "__vector__" = '[1,2]'""", RAN, (1, 0, 0)),
    "a price's scale": ("""UPDATE "Item" SET price = 1.00""", RAN, (1, 0, 0)),
    "a price as it was written, with an embedding": (
        """UPDATE "Item" SET price = 1.0, f = 0, "__vector__" = '[1,2]'""",
        SKIPPED,
        (0, 0, 0),
    ),
    "an embedding": ("""UPDATE "Item" SET "__vector__" = '[1,2]'""", SKIPPED, (0, 0, 0)),
    "a price's scale, signalled only": ("""UPDATE "Shelf" SET price = 1.00""", SKIPPED, (0, 1, 0)),
    "a zero's sign, signalled only": ("""UPDATE "Shelf" SET f = '-0'""", SKIPPED, (0, 1, 0)),
    "an embedding, signalled only": ("""UPDATE "Shelf" SET "__vector__" = '[1,2]'""", SKIPPED, (0, 0, 0)),
    "a price's scale without hidden columns": ("""UPDATE "Plain" SET price = 1.00""", SKIPPED, (0, 0, 1)),
}


@pytest.mark.parametrize("write, runs, signals", PRICED_WRITES.values(), ids=PRICED_WRITES.keys())
def test_a_value_written_in_another_form_is_a_change(pg_dsn, write, runs, signals):
    # Equal as values, 1.0 and 1.00 (or 0 and -0) are not the same stored value: an update that
    # writes one for the other, beside an embedding or not, runs the triggers and signals.
    exported(pg_dsn, core.export_schema(priced_schema()))
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        priced_seed(conn)
        conn.execute(write)
        assert priced_ran(conn) == (runs, signals)


@pytest.mark.asyncio
async def test_a_database_whose_triggers_compared_values_is_migrated(pg_dsn):
    # The export and the state of its migration as they were while the guards compared the
    # values as jsonb: an embedding written with a price's new scale ran nothing, and a new
    # scale alone was not signalled on a type with an embedding.
    exported(pg_dsn, (FIXTURES / "priced_types_export_before.sql").read_text())
    stored = (FIXTURES / "priced_types_state_before.json").read_text()
    writes = [PRICED_WRITES[w][0] for w in ("a price's scale, with an embedding", "a price's scale, signalled only")]
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        priced_seed(conn)
        for write in writes:
            conn.execute(write)
        assert priced_ran(conn) == (SKIPPED, (0, 0, 0))

    # Item's rewrite, trigger and signal and Shelf's signal are written anew under new names
    # and the old ones dropped; Plain's signal, which has no guard, stays.
    await migrated(pg_dsn, priced_schema(), stored, 4)
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        priced_seed(conn)
        for write in writes:
            conn.execute(write)
        assert priced_ran(conn) == (RAN, (1, 1, 0))
        priced_seed(conn)
        conn.execute(PRICED_WRITES["an embedding"][0])
        assert priced_ran(conn) == (SKIPPED, (0, 0, 0))
