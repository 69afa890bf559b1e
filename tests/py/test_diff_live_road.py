"""The migration road a user walks, on PostgreSQL 18: a schema whose column types are spelled
in several ways, exported and filled with rows; then its second version, with a renamed table
and column, a retyped column, a required column with a fill and a changed deletion policy,
diffed against the live database or against the snapshot stored with the first version,
applied, and diffed again. Either road ends with nothing left to do, every row kept, and the
database a fresh export of the second version gives, names included."""

import json

import psycopg
import pytest

import zorva._core as core
from diff_support import built_on, catalogue, create, fresh_database, run
from migrate_support import rows

# Each as a schema may write it; the catalogue spells most of them otherwise.
SPELLED = [
    # (name, declared type, nullable, default)
    ("title", "varchar(200)", False, None),
    ("pages", "int", False, None),
    ("price", "decimal(10,2)", True, None),
    ("code", "char(3)", True, None),
    ("published", "timestamptz(3)", True, "now()"),
    ("opens", "timetz", True, None),
    ("labels", "varchar(20)[]", False, "'{}'"),
    ("words", "text[]", False, "'{}'"),
    ("flag", "bool", False, "true"),
    ("big", "int8", False, "-1"),
    ("ratio", "float8", True, None),
    ("status", "text", False, "'draft'"),
    ("meta", "jsonb", False, "'{}'"),
    ("note", "text", False, "''"),
]


def _prop(name, pg_type="text", nullable=False, **kwargs):
    return core.PropertyDescriptor(name, pg_type, nullable, **kwargs)


def _type(name, properties, links=(), multilinks=(), **kwargs):
    id_ = _prop("id", "uuid", default_sql="uuidv7()", is_pk=True)
    return core.TypeDescriptor(name, "default", name, [id_, *properties], list(links), list(multilinks), [], **kwargs)


def library(second):
    """The first version has Book; the second calls it Novel, with pages as page_count, a
    wider price, a required edition, and authors whose deletion leaves their books."""
    properties = [_prop(n, t, nullable, default_sql=d) for n, t, nullable, d in SPELLED]
    properties.append(_prop("isbn", "varchar(20)", True, is_exclusive=True))
    on_delete = None
    if second:
        properties[1] = _prop("page_count", "integer")
        properties[2] = _prop("price", "numeric(12,2)", True)
        properties.append(_prop("edition", "int4"))
        on_delete = [core.OnDeletePolicy("Target", "Allow")]
    book = _type(
        "Novel" if second else "Book",
        properties,
        [core.LinkDescriptor("author", "default::Author", True, on_delete=on_delete)],
        [core.MultiLinkDescriptor("genres", "default::Genre")],
        indexes=[core.IndexDescriptor(["title"]), core.IndexDescriptor(["page_count" if second else "pages"])],
    )
    return core.SchemaDescriptor(types=[_type("Author", [_prop("name")]), _type("Genre", [_prop("name")]), book])


FIRST, SECOND = library(False), library(True)
RENAMES = [("default", "Book", "default", "Novel")]
COLUMN_RENAMES = [("default", "Novel", "pages", "page_count")]
FILLS = [("default", "Novel", "edition", "1")]


def load(dsn):
    create(dsn, FIRST)
    with psycopg.connect(dsn, autocommit=True) as conn:
        conn.execute(
            """INSERT INTO "Author" ("name") VALUES ('Ann');
               INSERT INTO "Genre" ("name") VALUES ('crime'), ('poetry');
               INSERT INTO "Book" ("title", "pages", "price", "code", "labels", "author_id", "isbn")
               SELECT t, p, pr, 'abc', '{x,y}', (SELECT "id" FROM "Author"), i
               FROM (VALUES ('Hello', 120, 9.50, 'i-1'), ('World', 300, NULL, NULL)) v (t, p, pr, i);
               INSERT INTO "Book.genres" ("source", "target") SELECT b."id", g."id" FROM "Book" b, "Genre" g;"""
        )


def statements(steps):
    return [sql for step in steps for sql, _ in step.ddl]


async def left_to_do(pool, schema):
    """What a diff of `schema` against the database and against its stored snapshot still
    proposes."""
    live = await core.introspect_db_state(pool)
    stored = core.db_state_from_json(core.schema_to_db_state_json(schema))
    return (
        statements(core.diff_schema_steps_with_renames_and_fills(schema, live, [], [], [])),
        statements(core.diff_schema_steps_with_renames_and_fills(schema, stored, [], [], [])),
    )


def kept_rows(dsn):
    return rows(
        dsn,
        'SELECT n."title", n."page_count", n."price", n."edition", n."labels", n."status", a."name",'
        ' (SELECT count(*) FROM "Novel.genres" g WHERE g."source" = n."id")'
        ' FROM "Novel" n JOIN "Author" a ON a."id" = n."author_id" ORDER BY n."title"',
    )


EXPECTED_ROWS = [
    ("Hello", 120, pytest.approx(9.5), 1, ["x", "y"], "draft", "Ann", 2),
    ("World", 300, None, 1, ["x", "y"], "draft", "Ann", 2),
]


async def assert_at_the_end_of_the_road(pool, dsn, server_dsn):
    """Nothing left to do, every row kept, and the catalogue of a fresh export."""
    assert await left_to_do(pool, SECOND) == ([], [])
    assert kept_rows(dsn) == EXPECTED_ROWS
    with fresh_database(server_dsn, dsn) as fresh:
        create(fresh, SECOND)
        assert catalogue(dsn) == catalogue(fresh)


@pytest.mark.asyncio
async def test_the_road_against_the_live_database(pg_dsn, server_dsn):
    load(pg_dsn)
    pool = await core.pgcon_connect(pg_dsn, 2)
    assert await left_to_do(pool, FIRST) == ([], [])

    live = await core.introspect_db_state(pool)
    guidance = core.Guidance()
    assert [r[:4] for r in core.detect_type_renames(SECOND, live, guidance)] == RENAMES
    # Until the table is renamed its columns have no counterpart; the user names the rename.
    assert core.detect_fill_required(SECOND, live) == []
    assert core.detect_fill_required(SECOND, live, RENAMES, COLUMN_RENAMES) == [
        ("default", "Novel", "edition", "int4", "Novel", True, None)
    ]
    ops = core.diff_schema_ops_with_renames_and_fills(SECOND, live, RENAMES, COLUMN_RENAMES, FILLS)
    # Only the price is retyped, and the author's key written again for its new clause.
    assert [sql for sql, _ in ops if " TYPE " in sql] == [
        'ALTER TABLE "public"."Novel" ALTER COLUMN "price" TYPE numeric(12,2) USING "price"::numeric(12,2);'
    ]
    assert [sql for sql, _ in ops if "Novel_author_fkey" in sql][-2:] == [
        'ALTER TABLE "public"."Novel" DROP CONSTRAINT IF EXISTS "Novel_author_fkey";',
        'ALTER TABLE "public"."Novel" ADD CONSTRAINT "Novel_author_fkey" FOREIGN KEY ("author_id") REFERENCES'
        ' "public"."Author"(id) ON DELETE SET NULL;',
    ]
    await run(pool, ops)
    await assert_at_the_end_of_the_road(pool, pg_dsn, server_dsn)


# The tool carries out the confirmed renames before the steps; the junction table of the renamed
# type is the steps' to move when the tool does not know of it.
TOOL_RENAMES = {
    "with its junction table": [
        'ALTER TABLE "public"."Book" RENAME TO "Novel";',
        'ALTER TABLE "public"."Book.genres" RENAME TO "Novel.genres";',
        'ALTER TABLE "public"."Novel" RENAME COLUMN "pages" TO "page_count";',
    ],
    "the confirmed ones alone": [
        'ALTER TABLE "public"."Book" RENAME TO "Novel";',
        'ALTER TABLE "public"."Novel" RENAME COLUMN "pages" TO "page_count";',
    ],
}


@pytest.mark.asyncio
@pytest.mark.parametrize("tool_renames", TOOL_RENAMES.values(), ids=TOOL_RENAMES.keys())
async def test_the_road_against_the_stored_snapshot(pg_dsn, server_dsn, tool_renames):
    load(pg_dsn)
    pool = await core.pgcon_connect(pg_dsn, 2)
    stored = core.db_state_from_json(core.schema_to_db_state_json(FIRST))
    assert [r[:4] for r in core.detect_type_renames(SECOND, stored, core.Guidance())] == RENAMES
    assert core.detect_fill_required(SECOND, stored, RENAMES, COLUMN_RENAMES) == [
        ("default", "Novel", "edition", "int4", "Novel", True, None)
    ]
    steps = core.diff_schema_steps_with_renames_and_fills(SECOND, stored, RENAMES, COLUMN_RENAMES, FILLS)
    await run(pool, [(sql, False) for sql in tool_renames])
    for step in steps:
        await run(pool, step.resolved_ddl({}))
    await assert_at_the_end_of_the_road(pool, pg_dsn, server_dsn)


# A column declared in each spelling, and each default the catalogue prints otherwise, reads
# back from the database as unchanged.
@pytest.mark.asyncio
@pytest.mark.parametrize("declared, default", [(t, d) for _, t, _, d in SPELLED] + [("varchar(200)", None)])
async def test_a_column_read_back_is_unchanged(pg_dsn, declared, default):
    s = core.SchemaDescriptor(
        types=[_type("X", [_prop("t", declared, True, default_sql=default)])],
    )
    create(pg_dsn, s)
    pool = await core.pgcon_connect(pg_dsn, 1)
    live = await core.introspect_db_state(pool)
    assert statements(core.diff_schema_steps_with_renames_and_fills(s, live, [], [], [])) == []


def exclusive_pointers():
    """An interface whose implementor makes its inherited name exclusive, beside exclusive
    pointers of its own: the implementor's table holds a unique index for each."""
    named = core.TypeDescriptor(
        "Named", "default", "Named", [_prop("id", "uuid", is_pk=True), _prop("name")], [], [], [], abstract_=True
    )
    user = _type(
        "User",
        [_prop("name", is_exclusive=True), _prop("email", nullable=True, is_exclusive=True)],
        [core.LinkDescriptor("best", "default::Tag", True, is_exclusive=True)],
        [core.MultiLinkDescriptor("tags", "default::Tag", is_exclusive=True)],
        interfaces=["default::Named"],
    )
    return core.SchemaDescriptor(types=[named, _type("Tag", [_prop("name")]), user])


# A migration from an empty database builds what the export builds, unique indexes and their
# names included.
@pytest.mark.asyncio
async def test_a_migration_from_nothing_builds_what_the_export_builds(pg_dsn, server_dsn):
    schema = exclusive_pointers()
    pool = await built_on(pg_dsn, schema, "migration", connections=2)
    assert await left_to_do(pool, schema) == ([], [])
    with fresh_database(server_dsn, pg_dsn) as fresh:
        create(fresh, schema)
        assert catalogue(pg_dsn) == catalogue(fresh)
    with pytest.raises(psycopg.errors.UniqueViolation):
        with psycopg.connect(pg_dsn, autocommit=True) as conn:
            conn.execute("""INSERT INTO "User" ("id", "name") VALUES (uuidv7(), 'x'), (uuidv7(), 'x')""")


def as_body(ops):
    """A migration body of `ops`, each statement that must run outside a transaction in a step
    of its own."""
    lines = []
    for sql, non_transactional in ops:
        lines += ["-- zorva:step non-transactional", sql, "-- zorva:step"] if non_transactional else [sql]
    return "\n".join(lines) + "\n"


# A unique index that the migration could not build over duplicates is left invalid by
# PostgreSQL; once the duplicates are gone, the next diff against the database drops it and
# builds it, rather than reading it as built and never enforcing the exclusive title.
@pytest.mark.asyncio
async def test_a_unique_index_left_invalid_is_built_by_the_next_diff(pg_dsn):
    def books(exclusive):
        return core.SchemaDescriptor(types=[_type("Book", [_prop("title", is_exclusive=exclusive)])])

    create(pg_dsn, books(False))
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        conn.execute("""INSERT INTO "Book" ("title") VALUES ('a'), ('a'), ('b')""")
    pool = await core.pgcon_connect(pg_dsn, 2)
    await core.migration_ensure_internal_schema(pool)

    async def migrate(onto):
        live = await core.introspect_db_state(pool)
        ops = core.diff_schema_ops_with_renames_and_fills(books(True), live, [], [], [])
        body = as_body(ops)
        await core.migration_apply_one(pool, core.parse_migration(core.render_migration_file(onto, body), "m.sql"), False)
        return ops

    with pytest.raises(Exception, match="could not create unique index"):
        await migrate("initial")
    assert rows(pg_dsn, """SELECT indisvalid FROM pg_index WHERE indexrelid = '"Book_title_idx"'::regclass""") == [(False,)]
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        conn.execute("""DELETE FROM "Book" WHERE ctid = (SELECT min(ctid) FROM "Book" WHERE "title" = 'a')""")
    assert [sql for sql, _ in await migrate("other")] == [
        'DROP INDEX IF EXISTS "public"."Book_title_idx";',
        'CREATE UNIQUE INDEX CONCURRENTLY IF NOT EXISTS "Book_title_idx" ON "public"."Book" ("title");',
    ]
    assert rows(pg_dsn, """SELECT indisvalid FROM pg_index WHERE indexrelid = '"Book_title_idx"'::regclass""") == [(True,)]
    with pytest.raises(psycopg.errors.UniqueViolation):
        with psycopg.connect(pg_dsn, autocommit=True) as conn:
            conn.execute("""INSERT INTO "Book" ("title") VALUES ('b')""")


def playlists():
    """Songs in playlists, each link at a position; a song's delete takes it out of them. The
    junction type makes a position unique within a playlist, and indexes the song as every
    junction table is indexed already."""
    entry = core.TypeDescriptor(
        "Entry", "default", "Entry", [_prop("id", "uuid", is_pk=True), _prop("position", "int4")], [], [], [],
        junction=True,
        indexes=[core.IndexDescriptor(["source", "position"], unique=True), core.IndexDescriptor(["target"])],
    )
    songs = core.MultiLinkDescriptor(
        "songs", "default::Song", through="default::Entry", on_delete=[core.OnDeletePolicy("Target", "Allow")]
    )
    return core.SchemaDescriptor(types=[_type("Song", [_prop("title")]), entry, _type("Playlist", [_prop("name")], [], [songs])])


def fill_playlists(dsn):
    """200 playlists of 20 songs each out of 1,000, analyzed: enough rows for the planner to
    read one song's links by an index when there is one."""
    with psycopg.connect(dsn, autocommit=True) as conn:
        conn.execute(
            """INSERT INTO "Song" ("title") SELECT 'song ' || n FROM generate_series(1, 1000) n;
               INSERT INTO "Playlist" ("name") SELECT 'list ' || n FROM generate_series(1, 200) n;
               INSERT INTO "Playlist.songs" ("source", "target", "position")
               SELECT p."id", s."id", s.n - p.r * 5 % 980
               FROM (SELECT "id", row_number() OVER (ORDER BY "id") AS r FROM "Playlist") p
               JOIN (SELECT "id", row_number() OVER (ORDER BY "id") AS n FROM "Song") s
                 ON s.n BETWEEN p.r * 5 % 980 + 1 AND p.r * 5 % 980 + 20;
               ANALYZE;"""
        )


def junction_indexes(dsn):
    return rows(
        dsn,
        """SELECT indexname, regexp_replace(indexdef, '^.* USING ', '') FROM pg_indexes
           WHERE tablename = 'Playlist.songs' ORDER BY indexname""",
    )


# The junction table's index on target and the junction type's own: written once each, used by
# a song's delete (whose key cascades to the links) rather than a scan of every link, enforced,
# and read back from the database as what the schema implies.
@pytest.mark.asyncio
async def test_junction_tables_are_indexed_as_their_type_declares(pg_dsn):
    schema = playlists()
    create(pg_dsn, schema)
    fill_playlists(pg_dsn)
    assert junction_indexes(pg_dsn) == [
        ("Playlist.songs__source_position_idx", "btree (source, \"position\")"),
        ("Playlist.songs__target_idx", "btree (target)"),
        ("Playlist.songs_pkey", "btree (source, target)"),
    ]
    [(song, held)] = rows(
        pg_dsn, 'SELECT target, count(*) FROM "Playlist.songs" GROUP BY target ORDER BY count(*) DESC, target LIMIT 1'
    )
    assert held > 1
    with psycopg.connect(pg_dsn) as conn:
        conn.execute('DELETE FROM "Song" WHERE "id" = %s', (song,))
        scans = conn.execute(
            "SELECT seq_scan, idx_scan > 0 FROM pg_stat_xact_user_tables WHERE relname = 'Playlist.songs'"
        ).fetchone()
        left = conn.execute('SELECT count(*) FROM "Playlist.songs" WHERE target = %s', (song,)).fetchone()
        conn.rollback()
    assert (scans, left) == ((0, True), (0,))
    # Another song at a position the playlist has taken.
    with pytest.raises(psycopg.errors.UniqueViolation) as taken:
        with psycopg.connect(pg_dsn, autocommit=True) as conn:
            conn.execute(
                """INSERT INTO "Playlist.songs" ("source", "target", "position")
                   SELECT l."source", (SELECT s."id" FROM "Song" s WHERE NOT EXISTS (SELECT 1 FROM "Playlist.songs" o
                                       WHERE o."source" = l."source" AND o."target" = s."id") LIMIT 1), l."position"
                   FROM "Playlist.songs" l LIMIT 1"""
            )
    assert taken.value.diag.constraint_name == "Playlist.songs__source_position_idx"
    pool = await core.pgcon_connect(pg_dsn, 2)
    assert await left_to_do(pool, schema) == ([], [])


# A database exported, and its snapshot stored, before junction tables had indexes: the next
# migration builds them once, without locking the links' writers out, and leaves nothing to do.
@pytest.mark.asyncio
async def test_a_migration_from_an_older_snapshot_adds_the_junction_indexes(pg_dsn, server_dsn):
    schema = playlists()
    create(pg_dsn, schema)
    fill_playlists(pg_dsn)
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        conn.execute('DROP INDEX "Playlist.songs__target_idx", "Playlist.songs__source_position_idx"')
    stored = json.loads(core.schema_to_db_state_json(schema))
    for table in stored["tables"]:
        if table["name"] == "Playlist.songs":
            table["indexes"] = []
    stored = core.db_state_from_json(json.dumps(stored))

    pool = await core.pgcon_connect(pg_dsn, 2)
    await core.migration_ensure_internal_schema(pool)
    ops = [op for step in core.diff_schema_steps_with_renames_and_fills(schema, stored, [], [], []) for op in step.ddl]
    assert ops == [
        ('CREATE INDEX CONCURRENTLY IF NOT EXISTS "Playlist.songs__target_idx" ON "public"."Playlist.songs" ("target");', True),
        (
            'CREATE UNIQUE INDEX CONCURRENTLY IF NOT EXISTS "Playlist.songs__source_position_idx" ON "public"."Playlist.songs"'
            ' ("source", "position");',
            True,
        ),
    ]
    migration = core.parse_migration(core.render_migration_file("initial", as_body(ops)), "m.sql")
    await core.migration_apply_one(pool, migration, False)
    assert await left_to_do(pool, schema) == ([], [])
    with fresh_database(server_dsn, pg_dsn) as fresh:
        create(fresh, schema)
        assert catalogue(pg_dsn) == catalogue(fresh)


# A unique index of the name the export gives an exclusive pointer's is the user's own when it is
# not as the export writes it: a migration leaves it, and says so in the step, while the export's
# own goes once the schema no longer makes its pointer exclusive, against the database or the
# stored state alike.
@pytest.mark.asyncio
@pytest.mark.parametrize("against", ["live", "stored"])
async def test_a_users_own_index_of_an_exported_name_is_left(pg_dsn, against):
    def books(exclusive):
        return core.SchemaDescriptor(
            types=[_type("Book", [_prop("title", is_exclusive=exclusive), _prop("code", nullable=True)])]
        )

    create(pg_dsn, books(True))
    users = """CREATE UNIQUE INDEX "Book_code_idx" ON "Book" ("code") WHERE "code" <> ''"""
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        conn.execute(users)
    pool = await core.pgcon_connect(pg_dsn, 2)
    await core.migration_ensure_internal_schema(pool)
    live = await core.introspect_db_state(pool)
    current = live if against == "live" else core.db_state_from_json(core.schema_to_db_state_json(books(True)))
    ops = core.diff_schema_ops_with_renames_and_fills(books(False), current, [], [], [])
    comment = (
        '-- "public"."Book_code_idx" is left: a unique index the schema does not declare, not as this module writes'
        ' it (CREATE UNIQUE INDEX "Book_code_idx" ON public."Book" USING btree (code) WHERE (code <> \'\'::text))'
    )
    assert [sql for sql, _ in ops] == ['DROP INDEX IF EXISTS "public"."Book_title_idx";'] + (
        [comment] if against == "live" else []
    )
    migration = core.parse_migration(core.render_migration_file("initial", as_body(ops)), "m.sql")
    await core.migration_apply_one(pool, migration, False)
    indexes = """SELECT indexrelid::regclass::text FROM pg_index WHERE indrelid = '"Book"'::regclass AND indisunique
                 AND NOT indisprimary"""
    assert rows(pg_dsn, indexes) == [('"Book_code_idx"',)]
    assert await left_to_do(pool, books(False)) == ([comment], [])
