"""A migration from the diff surface, end to end on a real server: a snapshot of the first
schema, renames and fills proposed and confirmed, the steps resolved with an override and run
through the pool, index repairs and backfills; the rows survive and the catalogue is the one
the second schema exports."""

import psycopg
import pytest

import zorva._core as core
from zorva.exceptions import QueryError
from diff_support import catalogue, create, fresh_database, run
from migrate_support import rows

def _prop(name, pg_type="text", nullable=False, **kwargs):
    return core.PropertyDescriptor(name, pg_type, nullable, **kwargs)


def _type(name, properties, links=(), **kwargs):
    id_ = _prop("id", "uuid", default_sql="uuidv7()", is_pk=True)
    return core.TypeDescriptor(name, "default", name, [id_, *properties], list(links), [], [], **kwargs)


def s1():
    author = _type("Author", [_prop("name")])
    post = _type(
        "Post",
        [_prop("title"), _prop("rank"), _prop("summary", nullable=True)],
        [core.LinkDescriptor("author", "default::Author", True)],
    )
    return core.SchemaDescriptor(types=[author, post])


def s2():
    writer = _type("Writer", [_prop("name")])
    post = _type(
        "Post",
        [_prop("headline"), _prop("rank", "int4"), _prop("summary")],
        [core.LinkDescriptor("author", "default::Writer", True)],
        search_indexes=[core.SearchIndexDescriptor("Meilisearch", [core.SearchPointerDescriptor("headline", "A")])],
    )
    return core.SchemaDescriptor(types=[writer, post])


@pytest.mark.asyncio
async def test_a_migration_with_renames_fills_and_an_override_keeps_the_rows(pg_dsn, server_dsn):
    first, second = s1(), s2()
    create(pg_dsn, first)
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        conn.execute(
            """INSERT INTO "Author" ("name") VALUES ('Ann');
               INSERT INTO "Post" ("title", "rank", "summary", "author_id")
               SELECT t, r, s, (SELECT "id" FROM "Author")
               FROM (VALUES ('Hello', '3', NULL), ('World', '7', 'text')) v (t, r, s)"""
        )
    pool = await core.pgcon_connect(pg_dsn, 2)
    await core.migration_ensure_internal_schema(pool)

    current = core.db_state_from_json(core.schema_to_db_state_json(first))
    guidance = core.Guidance()
    type_renames = core.detect_type_renames(second, current, guidance)
    assert type_renames == [("default", "Author", "default", "Writer", "Writer", 1.0)]
    col_renames = core.detect_col_renames(second, current, guidance)
    assert col_renames == [("default", "Post", "title", "headline", "text")]
    guidance.ban_col_rename("default", "Post", "title", "headline")
    assert core.detect_col_renames(second, current, guidance) == []
    fills = core.detect_fill_required(second, current)
    # Seen from the snapshot, the renamed column is a new required one; its rename fills it.
    assert fills == [
        ("default", "Post", "headline", "text", "Post", True, None),
        ("default", "Post", "summary", "text", "Post", False, None),
    ]

    steps = core.diff_schema_steps_with_renames_and_fills(
        second,
        current,
        [r[:4] for r in type_renames],
        [r[:4] for r in col_renames],
        [("default", "Post", "summary", "'(none)'")],
    )
    inputs = [i for step in steps for i in step.required_input]
    assert [(i[0], i[3]) for i in inputs] == [("cast_expr__rank", "default::Post")]
    # The tool carries out the confirmed renames before the steps.
    await run(
        pool,
        [
            ('ALTER TABLE "public"."Author" RENAME TO "Writer";', False),
            ('ALTER TABLE "public"."Post" RENAME COLUMN "title" TO "headline";', False),
        ],
    )
    for step in steps:
        await run(pool, step.resolved_ddl({"cast_expr__rank": '"rank"::int4 * 10'}))
    await run(pool, core.index_amendment_ops(second, first, True))
    backfills = core.changed_index_backfills(second, first)
    assert [(b.type_name, b.index_kind, b.index_name) for b in backfills] == [("default::Post", "Meilisearch", None)]
    for b in backfills:
        await pool.batch_execute(b.backfill_sql)

    assert rows(
        pg_dsn,
        'SELECT p."headline", p."rank", p."summary", w."name" FROM "Post" p JOIN "Writer" w ON w."id" = p."author_id"'
        ' ORDER BY p."headline"',
    ) == [("Hello", 30, "(none)", "Ann"), ("World", 70, "text", "Ann")]
    assert rows(pg_dsn, 'SELECT count(*) FROM _zorva."IndexOutbox"')[0][0] == 2

    with fresh_database(server_dsn, pg_dsn) as fresh:
        create(fresh, second)
        assert catalogue(pg_dsn) == catalogue(fresh)


def tickets(price_check, rows_checks):
    section = _type("Section", [_prop("rows", "int4", check_constraints=rows_checks)])
    ticket = _type("Ticket", [_prop("price", "numeric", check_constraints=[price_check])])
    return core.SchemaDescriptor(types=[section, ticket])


# A migration whose second step breaks on stored rows: the step before it stays applied and
# recorded, so the way on is to mend the rows and apply the same file again (it resumes after
# that step), or to diff against the live database; a diff against the snapshot the last applied
# migration stored holds the applied step again.
@pytest.mark.asyncio
async def test_a_migration_failing_at_its_second_step_resumes_once_the_rows_are_mended(pg_dsn):
    first, second = tickets("price >= 0", []), tickets("price >= 5", ["rows > 0"])
    create(pg_dsn, first)
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        conn.execute('INSERT INTO "Section" ("rows") VALUES (12); INSERT INTO "Ticket" ("price") VALUES (0), (8)')
    pool = await core.pgcon_connect(pg_dsn, 2)
    await core.migration_ensure_internal_schema(pool)

    snapshot = core.db_state_from_json(core.schema_to_db_state_json(first))
    steps = core.diff_schema_steps_with_renames_and_fills(second, snapshot, [], [], [])
    body = "".join("-- zorva:step\n" + "".join(f"{sql}\n" for sql, _ in step.resolved_ddl({})) for step in steps)
    m = core.parse_migration(core.render_migration_file("initial", body), "0001_checks.sql")
    assert ["Section" in step.prompt for step in steps] == [True, False]

    with pytest.raises(QueryError) as failed:
        await core.migration_apply_one(pool, m, False)
    assert (failed.value.sqlstate, str(failed.value)) == (
        "23514",
        "value violates a check constraint for object type 'default::Ticket'",
    )
    assert rows(pg_dsn, 'SELECT id, step_index FROM _zorva."Progress"') == [(m.id, 1)]
    live = await core.introspect_db_state(pool)
    assert [sql for sql in core.diff_schema(second, live) if "Section" in sql] == []
    assert [sql for sql in core.diff_schema(second, snapshot) if "Section" in sql] != []

    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        conn.execute('UPDATE "Ticket" SET "price" = 5 WHERE "price" < 5')
    await core.migration_apply_one(pool, m, False)
    assert rows(pg_dsn, 'SELECT id, applied_at IS NOT NULL FROM _zorva."Migrations"') == [(m.id, True)]
    assert rows(pg_dsn, 'SELECT count(*) FROM _zorva."Progress"') == [(0,)]
    assert core.diff_schema(second, await core.introspect_db_state(pool)) == []
