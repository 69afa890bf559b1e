"""Pairs of schema versions a user migrates between, on PostgreSQL 18: the first exported and
filled with rows, the second reached by the migration diff against the live database and
against the first version's stored snapshot. Either way the database ends as a fresh export of
the second version builds it, the rows are kept, and nothing is left to do."""

import re

import psycopg
import pytest

import zorva._core as core
from zorva.exceptions import QueryError
from diff_support import USER, catalogue, create, fresh_database, run
from migrate_support import rows


def _prop(name, pg_type="text", nullable=False, **kwargs):
    return core.PropertyDescriptor(name, pg_type, nullable, **kwargs)


def _type(name, properties=(), links=(), multilinks=(), **kwargs):
    id_ = _prop("id", "uuid", default_sql="uuidv7()", is_pk=True)
    return core.TypeDescriptor(name, "default", name, [id_, *properties], list(links), list(multilinks), [], **kwargs)


def books(properties=(), links=(), **kwargs):
    """Authors, tags and books, the book's pointers as given (a required title by default)."""
    book = _type("Book", list(properties) or [_prop("title")], links, **kwargs)
    return core.SchemaDescriptor(types=[_type("Author", [_prop("name")]), _type("Tag", [_prop("name")]), book])


def orders(line_properties=(), exclusive=False):
    """Orders whose items carry the link properties of the junction type Line."""
    line = core.TypeDescriptor("Line", "default", "Line", list(line_properties), [], [], [], junction=True)
    order = _type(
        "Order",
        [_prop("code")],
        multilinks=[core.MultiLinkDescriptor("items", "default::Product", through="default::Line", is_exclusive=exclusive)],
    )
    return core.SchemaDescriptor(types=[_type("Product", [_prop("name")]), line, order])


def link(name, target="default::Author"):
    return core.LinkDescriptor(name, target, True)


def moved(module):
    """A book whose state, price and place are of an enum, a scalar and a named tuple of `module`."""
    schema = "public" if module == "default" else module
    book = _type(
        "Book",
        [
            _prop("state", f'"{schema}"."State"'),
            _prop("price", f'"{schema}"."Price"', True),
            _prop("place", f"__nt__:{module}::Point", True),
        ],
    )
    return core.SchemaDescriptor(
        types=[book],
        enums=[core.EnumDescriptor("State", module, ["draft", "live"])],
        scalars=[core.ScalarDescriptor("Price", module, "int64", "bigint", check_constraints=["VALUE >= 0"])],
        named_tuples=[core.NamedTupleDescriptor("Point", module, members=[core.TupleMember("x", "scalar", pg_type="int8")])],
    )


def named_by(interface):
    """Users and organisations, at first under Named, whose name the user's table holds as a
    varchar with a nickname beside it; then without it, the name a text and no nickname."""
    if not interface:
        return core.SchemaDescriptor(types=[_type("User", [_prop("name")]), _type("Org", [_prop("name")])])
    named = _type("Named", [_prop("name", "varchar(100)"), _prop("nick", nullable=True)], abstract_=True)
    user = _type("User", [_prop("name", "varchar(100)"), _prop("nick", nullable=True)], interfaces=["default::Named"])
    org = _type("Org", [_prop("name", "varchar(100)"), _prop("nick", nullable=True)], interfaces=["default::Named"])
    return core.SchemaDescriptor(types=[named, user, org])


def placed(members, old_place):
    """A book whose place is a named tuple of `members`, with an old place of it beside."""
    point = core.NamedTupleDescriptor(
        "Point", "default", members=[core.TupleMember(m, "scalar", pg_type="int8") for m in members]
    )
    properties = [_prop("place", "__nt__:default::Point", True)]
    if old_place:
        properties.append(_prop("old_place", "__nt__:default::Point", True))
    return core.SchemaDescriptor(types=[_type("Book", properties)], named_tuples=[point])


def priced(pg_type, check):
    return books([_prop("title"), _prop("price", pg_type, check_constraints=[check])])


LONG = "Bookshelf" * 5  # 45 bytes: its key, junction and check names pass PostgreSQL's 63
LONG_COLUMN = "shelf_label_" * 6  # 72 bytes


def long_names(more=()):
    """A type whose column, link key, junction table and check names PostgreSQL keeps cut."""
    shelf = _type(
        LONG,
        [_prop("label"), _prop(LONG_COLUMN, nullable=True), *more],
        [core.LinkDescriptor("owner_of_this_shelf", "default::Author", True)],
        [core.MultiLinkDescriptor("authors_on_this_shelf", "default::Author")],
        expression_constraints=[core.ExpressionConstraint("len(.label) > 0")],
    )
    return core.SchemaDescriptor(types=[_type("Author", [_prop("name")]), shelf])


def counted(multi):
    """Books that count their tags in a rewrite, the tags a multi-link or a single link."""
    ntags = _prop("ntags", "int8", True, rewrites=[core.RewriteEntry(3, "count(.tags)")])
    if multi:
        book = _type("Book", [_prop("title"), ntags], multilinks=[core.MultiLinkDescriptor("tags", "default::Tag")])
    else:
        book = _type("Book", [_prop("title"), ntags], [core.LinkDescriptor("tags", "default::Tag", True)])
    return core.SchemaDescriptor(types=[_type("Tag", [_prop("name")]), book])


def shelved(owner, link, kind):
    """Books (or novels) linked to tags by `link`: a multi-link, a multi-link through the link
    properties of Mark, or a single link through Mark."""
    mark = core.TypeDescriptor("Mark", "default", "Mark", [_prop("weight", "int4")], [], [], [], junction=True)
    through = {"through": "default::Mark"} if kind != "multi" else {}
    if kind == "single":
        book = _type(owner, [_prop("title")], links=[core.LinkDescriptor(link, "default::Tag", True, **through)])
    else:
        book = _type(owner, [_prop("title")], multilinks=[core.MultiLinkDescriptor(link, "default::Tag", **through)])
    return core.SchemaDescriptor(types=[_type("Tag", [_prop("name")]), mark, book])


def shelf_rows(kind):
    weight = (', "weight"', ", 7") if kind != "multi" else ("", "")
    pairs = "WHERE t.\"name\" = 'a'" if kind == "single" else ""
    return f"""INSERT INTO "Tag" ("name") VALUES ('a'), ('b'); INSERT INTO "Book" ("title") VALUES ('x'), ('y');
               INSERT INTO "Book.tags" ("source", "target"{weight[0]})
               SELECT b."id", t."id"{weight[1]} FROM "Book" b, "Tag" t {pairs}"""


def owned(implementors, multi):
    """Books owned through a link to Named, which `implementors` implement."""
    named = _type("Named", [_prop("name")], abstract_=True)
    types = [named, *(_type(t, [_prop("name")], interfaces=["default::Named"]) for t in implementors)]
    if multi:
        book = _type("Book", [_prop("title")], multilinks=[core.MultiLinkDescriptor("owner", "default::Named")])
    else:
        book = _type("Book", [_prop("title")], [core.LinkDescriptor("owner", "default::Named", True)])
    return core.SchemaDescriptor(types=[*types, book])


def owned_rows(owner, multi):
    """A user and an organisation, and a book the one named `owner` owns."""
    link = (
        """INSERT INTO "Book.owner" ("source", "target") SELECT b."id", o."id" FROM "Book" b, "{0}" o"""
        if multi
        else """UPDATE "Book" SET "owner_id" = (SELECT "id" FROM "{0}")"""
    )
    return f"""INSERT INTO "User" ("name") VALUES ('u'); INSERT INTO "Org" ("name") VALUES ('o');
               INSERT INTO "Book" ("title") VALUES ('b'); {link.format(owner)}"""


def marked(through, kind="single", required=False):
    """Books whose author is a link kept in a column, or in a junction table through the link
    properties of Mark (a single link or a multi-link)."""
    mark = core.TypeDescriptor("Mark", "default", "Mark", [_prop("note", nullable=not required)], [], [], [], junction=True)
    kwargs = {"through": "default::Mark"} if through else {}
    if kind == "multi":
        book = _type("Book", [_prop("title")], multilinks=[core.MultiLinkDescriptor("author", "default::Author", **kwargs)])
    else:
        book = _type("Book", [_prop("title")], [core.LinkDescriptor("author", "default::Author", True, **kwargs)])
    return core.SchemaDescriptor(types=[_type("Author", [_prop("name")]), mark, book])


def graded(members):
    """Books whose grade is of the enum Grade of `members`."""
    return core.SchemaDescriptor(
        types=[_type("Book", [_prop("grade", '"public"."Grade"')])], enums=[core.EnumDescriptor("Grade", "default", members)]
    )


def valued(pg_type):
    """Books whose optional value is of `pg_type`."""
    return books([_prop("title"), _prop("n", pg_type, True)])


def based(subtypes):
    """Named, whose name is exclusive across it and its subtypes."""
    base = _type("Named", [_prop("name", is_exclusive=True)])
    return core.SchemaDescriptor(types=[base, *(_type(t, [_prop("name")], bases=["default::Named"]) for t in subtypes)])


def named(exclusive):
    """Users and organisations that implement Named, whose name may be exclusive across both."""
    interface = _type("Named", [_prop("name", is_exclusive=exclusive)], abstract_=True)
    user = _type("User", [_prop("name")], interfaces=["default::Named"])
    return core.SchemaDescriptor(types=[interface, user, _type("Org", [_prop("name")], interfaces=["default::Named"])])


BOOKS = """INSERT INTO "Author" ("name") VALUES ('ann'); INSERT INTO "Tag" ("name") VALUES ('x');
           INSERT INTO "Book" ("title") VALUES ('a'), ('a')"""
BOOKS_WITH_AUTHOR = """INSERT INTO "Author" ("name") VALUES ('ann');
                       INSERT INTO "Book" ("title", "author_id") SELECT 'a', "id" FROM "Author" """
ORDERS = """INSERT INTO "Product" ("name") VALUES ('p1'), ('p2'); INSERT INTO "Order" ("code") VALUES ('o1');
            INSERT INTO "Order.items" ("source", "target", "qty") SELECT o."id", p."id", 3 FROM "Order" o, "Product" p"""
QTY = _prop("qty", "int4")
ED = _prop("ed", "int4", True)

# (case, first, second, rows, column renames, fills, query, its rows after the migration)
CASES = [
    (
        "a link whose target changes refers to the new target",
        books(links=[link("author")]),
        books(links=[link("author", "default::Tag")]),
        BOOKS,
        [],
        [],
        'SELECT count(*) FROM "Book"',
        [(2,)],
    ),
    (
        "a property no longer exclusive takes duplicates",
        books([_prop("title", is_exclusive=True)]),
        books(),
        BOOKS.replace("('a'), ('a')", "('a'), ('b')"),
        [],
        [],
        """INSERT INTO "Book" ("title") VALUES ('a') RETURNING "title" """,
        [("a",)],
    ),
    (
        "an exclusive constraint over other pointers",
        books([_prop("title"), ED], exclusive_constraints=[core.ExclusiveConstraint(["title", "ed"])]),
        books([_prop("title"), ED], exclusive_constraints=[core.ExclusiveConstraint(["ed"])]),
        """INSERT INTO "Book" ("title", "ed") VALUES ('a', 1), ('a', 2)""",
        [],
        [],
        """INSERT INTO "Book" ("title", "ed") VALUES ('a', 3) RETURNING "title" """,
        [("a",)],
    ),
    (
        "a link property added to items that exist",
        orders([QTY]),
        orders([QTY, _prop("note", nullable=True)]),
        ORDERS,
        [],
        [],
        'SELECT sum("qty"), count("note") FROM "Order.items"',
        [(6, 0)],
    ),
    (
        "a required link property filled",
        orders([QTY, _prop("note", nullable=True)]),
        orders([_prop("qty", "int8"), _prop("note")]),
        ORDERS,
        [],
        [("default", "Order.items", "note", "'n'")],
        'SELECT sum("qty"), count("note") FROM "Order.items" WHERE "note" = \'n\'',
        [(6, 2)],
    ),
    (
        "a link property dropped, another with a default",
        orders([QTY, _prop("note", nullable=True)]),
        orders([_prop("qty", "int4", default_sql="1")], exclusive=True),
        ORDERS.replace(", \"Product\" p", ", \"Product\" p WHERE p.\"name\" = 'p1'"),
        [],
        [],
        'SELECT sum("qty") FROM "Order.items"',
        [(3,)],
    ),
    (
        "a link renamed with its column",
        books(links=[link("author")]),
        books(links=[link("writer")]),
        BOOKS_WITH_AUTHOR,
        [("default", "Book", "author_id", "writer_id")],
        [],
        'SELECT count("writer_id") FROM "Book"',
        [(1,)],
    ),
    (
        "a link property renamed",
        orders([QTY]),
        orders([_prop("amount", "int4")]),
        ORDERS,
        [("default", "Order.items", "qty", "amount")],
        [],
        'SELECT sum("amount") FROM "Order.items"',
        [(6,)],
    ),
    (
        "an enum, a scalar and a tuple moved to another module",
        moved("default"),
        moved("lib"),
        """INSERT INTO "Book" ("state", "price", "place") VALUES ('live', 5, ROW(7))""",
        [],
        [],
        'SELECT "state"::text, "price", ("place")."x" FROM "Book"',
        [("live", 5, 7)],
    ),
    (
        "and back",
        moved("lib"),
        moved("default"),
        """INSERT INTO "Book" ("state", "price", "place") VALUES ('live', 5, ROW(7))""",
        [],
        [],
        'SELECT "state"::text, "price", ("place")."x" FROM "Book"',
        [("live", 5, 7)],
    ),
    (
        "names longer than PostgreSQL keeps",
        long_names(),
        long_names([_prop("note", nullable=True)]),
        f"""INSERT INTO "Author" ("name") VALUES ('ann');
            INSERT INTO "{LONG}" ("label", "{LONG_COLUMN}", "owner_of_this_shelf_id") SELECT 'top', 'kept', "id" FROM "Author";
            INSERT INTO "{LONG}.authors_on_this_shelf" ("source", "target") SELECT s."id", a."id" FROM "{LONG}" s, "Author" a""",
        [],
        [],
        f'SELECT count(*), (SELECT "{LONG_COLUMN}" FROM "{LONG}") FROM "{LONG}.authors_on_this_shelf"',
        [(1, "kept")],
    ),
    (
        "a single link become a multi-link keeps its target",
        books(links=[link("author")]),
        books(multilinks=[core.MultiLinkDescriptor("author", "default::Author")]),
        BOOKS_WITH_AUTHOR,
        [],
        [],
        'SELECT count(*) FROM "Book.author" j JOIN "Author" a ON a."id" = j."target"',
        [(1,)],
    ),
    (
        "a multi-link become a single link keeps its target",
        books(multilinks=[core.MultiLinkDescriptor("author", "default::Author")]),
        books(links=[link("author")]),
        """INSERT INTO "Author" ("name") VALUES ('ann'); INSERT INTO "Book" ("title") VALUES ('a'), ('b');
           INSERT INTO "Book.author" ("source", "target") SELECT b."id", a."id" FROM "Book" b, "Author" a
           WHERE b."title" = 'a'""",
        [],
        [],
        'SELECT "title", "author_id" IS NOT NULL FROM "Book" ORDER BY 1',
        [("a", True), ("b", False)],
    ),
    (
        "a property retyped as its check changes",
        priced("int4", "price >= 0"),
        priced("text", "length(price) > 0"),
        """INSERT INTO "Book" ("title", "price") VALUES ('a', 5)""",
        [],
        [],
        'SELECT "price" FROM "Book"',
        [("5",)],
    ),
    (
        "a named tuple grown as a property holding it is dropped",
        placed(["x"], True),
        placed(["x", "y"], False),
        """INSERT INTO "Book" ("place", "old_place") VALUES (ROW(1), ROW(2))""",
        [],
        [],
        'SELECT ("place")."x", ("place")."y" FROM "Book"',
        [(1, None)],
    ),
    (
        "an interface dropped with the columns it selects retyped and dropped",
        named_by(True),
        named_by(False),
        """INSERT INTO "User" ("name", "nick") VALUES ('ann', 'a'); INSERT INTO "Org" ("name") VALUES ('acme')""",
        [],
        [],
        """SELECT "name" FROM "User" UNION ALL SELECT "name" FROM "Org" ORDER BY 1""",
        [("acme",), ("ann",)],
    ),
    (
        "an interface's exclusive pointer dropped",
        named(True),
        named(False),
        """INSERT INTO "User" ("name") VALUES ('ann')""",
        [],
        [],
        """INSERT INTO "Org" ("name") VALUES ('ann') RETURNING "name" """,
        [("ann",)],
    ),
    (
        "a multi-link that a rewrite counts become a single link",
        counted(True),
        counted(False),
        """INSERT INTO "Tag" ("name") VALUES ('x'); INSERT INTO "Book" ("title") VALUES ('b');
           INSERT INTO "Book.tags" ("source", "target") SELECT b."id", t."id" FROM "Book" b, "Tag" t""",
        [],
        [],
        """UPDATE "Book" SET "title" = 'c' RETURNING "ntags" """,
        [(1,)],
    ),
    (
        "a subtype dropped from under an exclusive pointer of its base",
        based(["User", "Org"]),
        based(["User"]),
        """INSERT INTO "User" ("name") VALUES ('ann')""",
        [],
        [],
        """INSERT INTO "User" ("name") VALUES ('bob') RETURNING "name" """,
        [("bob",)],
    ),
    (
        "a single link given link properties keeps its target",
        marked(False),
        marked(True),
        BOOKS_WITH_AUTHOR,
        [],
        [],
        'SELECT count(*), count("note") FROM "Book.author" j JOIN "Author" a ON a."id" = j."target"',
        [(1, 0)],
    ),
    (
        "a multi-link through link properties holding one target each made single",
        shelved("Book", "tags", "through"),
        shelved("Book", "tags", "single"),
        shelf_rows("single"),
        [],
        [],
        'SELECT count(*), sum("weight") FROM "Book.tags"',
        [(2, 14)],
    ),
    (
        "a single link through link properties made a multi-link",
        shelved("Book", "tags", "single"),
        shelved("Book", "tags", "through"),
        shelf_rows("single"),
        [],
        [],
        'SELECT count(*), sum("weight") FROM "Book.tags"',
        [(2, 14)],
    ),
    (
        "an implementor no link names dropped",
        owned(["User", "Org"], False),
        owned(["Org"], False),
        owned_rows("Org", False),
        [],
        [],
        'SELECT count(*) FROM "Book" b JOIN "Named" n ON n."id" = b."owner_id"',
        [(1,)],
    ),
    (
        "a single link given required link properties, filled",
        marked(False),
        marked(True, required=True),
        BOOKS_WITH_AUTHOR,
        [],
        [("default", "Book.author", "note", "'n'")],
        'SELECT count(*), count("note") FROM "Book.author" j JOIN "Author" a ON a."id" = j."target"',
        [(1, 1)],
    ),
    (
        "a single link become a multi-link through required link properties, filled",
        marked(False),
        marked(True, "multi", required=True),
        BOOKS_WITH_AUTHOR,
        [],
        [("default", "Book.author", "note", "'n'")],
        'SELECT count(*), count("note") FROM "Book.author" j JOIN "Author" a ON a."id" = j."target"',
        [(1, 1)],
    ),
    (
        "an enum's new labels sort where the schema lists them",
        graded(["b", "d"]),
        graded(["a", "b", "c", "d", "e"]),
        """INSERT INTO "Book" ("grade") VALUES ('b'), ('d')""",
        [],
        [],
        """SELECT enum_range(NULL::"Grade")::text, array_agg("grade" ORDER BY "grade")::text FROM "Book" """,
        [("{a,b,c,d,e}", "{b,d}")],
    ),
    (
        "fractions holding whole numbers made integers",
        valued("float8"),
        valued("int8"),
        """INSERT INTO "Book" ("title", "n") VALUES ('a', 2), ('b', NULL)""",
        [],
        [],
        'SELECT "n" FROM "Book" ORDER BY "title"',
        [(2,), (None,)],
    ),
    (
        "a property made an array of its value",
        valued("int4"),
        valued("int8[]"),
        """INSERT INTO "Book" ("title", "n") VALUES ('a', 2), ('b', NULL)""",
        [],
        [],
        'SELECT "n" FROM "Book" ORDER BY "title"',
        [([2],), (None,)],
    ),
    (
        "an array property holding one value or none made single",
        valued("text[]"),
        valued("text"),
        """INSERT INTO "Book" ("title", "n") VALUES ('a', '{x}'), ('b', '{}'), ('c', NULL)""",
        [],
        [],
        'SELECT "n" FROM "Book" ORDER BY "title"',
        [("x",), (None,), (None,)],
    ),
]


def functions(dsn):
    """The functions of the user's schemas, as names with their arguments."""
    return sorted(
        r[0]
        for r in rows(
            dsn,
            "SELECT n.nspname || '.' || p.proname || '(' || pg_get_function_identity_arguments(p.oid) || ')'"
            f" FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace WHERE {USER}",
        )
    )


def statements(steps):
    return [sql for step in steps for sql, _ in step.ddl]


async def left_to_do(pool, schema):
    live = await core.introspect_db_state(pool)
    stored = core.db_state_from_json(core.schema_to_db_state_json(schema))
    return (
        statements(core.diff_schema_steps_with_renames_and_fills(schema, live, [], [], [])),
        statements(core.diff_schema_steps_with_renames_and_fills(schema, stored, [], [], [])),
    )


def apply(dsn, ops):
    with psycopg.connect(dsn, autocommit=True) as conn:
        with conn.transaction():
            for sql, _ in ops:
                conn.execute(sql)


@pytest.mark.asyncio
@pytest.mark.parametrize("against", ["live", "stored"])
@pytest.mark.parametrize(
    "first, second, seed, col_renames, fills, query, expected", [c[1:] for c in CASES], ids=[c[0] for c in CASES]
)
async def test_a_migration_ends_as_a_fresh_export(
    pg_dsn, server_dsn, against, first, second, seed, col_renames, fills, query, expected
):
    create(pg_dsn, first)
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        conn.execute(seed)
    pool = await core.pgcon_connect(pg_dsn, 2)
    current = (
        await core.introspect_db_state(pool)
        if against == "live"
        else core.db_state_from_json(core.schema_to_db_state_json(first))
    )
    # The renames are the ones the detection proposes, the fills the ones it names.
    assert [r for r in col_renames if r not in [c[:4] for c in core.detect_col_renames(second, current, core.Guidance())]] == []
    assert [r[:3] for r in core.detect_fill_required(second, current, [], col_renames)] == [f[:3] for f in fills]
    ops = core.diff_schema_ops_with_renames_and_fills(second, current, [], col_renames, fills)
    await run(pool, [*ops, *core.index_amendment_ops(second, first, True)])
    with fresh_database(server_dsn, pg_dsn) as fresh:
        create(fresh, second)
        assert catalogue(pg_dsn) == catalogue(fresh)
        assert functions(pg_dsn) == functions(fresh)
    assert await left_to_do(pool, second) == ([], [])
    assert rows(pg_dsn, query) == expected


# The state-to-state diff writes a key again when its link's target changes.
def test_states_diff_writes_a_retargeted_key_again():
    def state(target):
        return core.db_state_from_json(core.schema_to_db_state_json(books(links=[link("author", target)])))

    assert core.diff_states(state("default::Author"), state("default::Tag")) == [
        ('ALTER TABLE "public"."Book" DROP CONSTRAINT IF EXISTS "Book_author_fkey";', False),
        (
            'ALTER TABLE "public"."Book" ADD CONSTRAINT "Book_author_fkey" FOREIGN KEY ("author_id") REFERENCES'
            ' "public"."Tag"(id) ON DELETE RESTRICT;',
            False,
        ),
    ]


def events(*more):
    partition = core.PartitionDescriptor("at", "monthly", 4)
    return core.SchemaDescriptor(types=[_type("Event", [_prop("at", "timestamptz"), *more], partition=partition)])


# A partitioned type's table is read back from the database and migrated like any other; the
# pg_partman registration (no pg_partman here) is left out.
@pytest.mark.asyncio
async def test_a_partitioned_table_is_migrated(pg_dsn):
    def without_partman(ops):
        return [(sql, outside) for sql, outside in ops if "partman." not in sql]

    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        conn.execute(core.export_stdlib())
    pool = await core.pgcon_connect(pg_dsn, 2)
    nothing = core.db_state_from_json("{}")
    await run(pool, without_partman(core.diff_schema_ops_with_renames_and_fills(events(), nothing, [], [], [])))
    assert rows(pg_dsn, """SELECT relkind FROM pg_class WHERE relname = 'Event'""") == [("p",)]
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        conn.execute("""CREATE TABLE "Event_all" PARTITION OF "Event" DEFAULT;
                        INSERT INTO "Event" ("at") VALUES ('2026-01-01')""")

    second = events(_prop("note", nullable=True))
    live = await core.introspect_db_state(pool)
    await run(pool, without_partman(core.diff_schema_ops_with_renames_and_fills(second, live, [], [], [])))
    live_left, stored_left = await left_to_do(pool, second)
    assert [s for s in live_left if "partman." not in s] == []
    assert stored_left == []
    assert rows(pg_dsn, 'SELECT "at"::date::text, "note" FROM "Event"') == [("2026-01-01", None)]


# Partitioning added to a plain table, or taken from a partitioned one, would rebuild the table with
# its rows, which no migration does: the diff's step of the table refuses the migration, saying
# so, and the rows stay; the diff wrote nothing and took the table as done.
@pytest.mark.asyncio
@pytest.mark.parametrize("against", ["live", "stored"])
@pytest.mark.parametrize(
    "partitioned, message",
    [
        (False, 'object type default::Event is partitioned by range of at, but its table is not partitioned'),
        (True, 'object type default::Event is not partitioned, but its table is partitioned by range of at'),
    ],
    ids=["partitioning added", "partitioning removed"],
)
async def test_a_table_partitioned_otherwise_refuses_the_migration(pg_dsn, against, partitioned, message):
    def without_partman(ops):
        return [(sql, outside) for sql, outside in ops if "partman." not in sql]

    first = events() if partitioned else core.SchemaDescriptor(types=[_type("Event", [_prop("at", "timestamptz")])])
    second = core.SchemaDescriptor(types=[_type("Event", [_prop("at", "timestamptz")])]) if partitioned else events()
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        conn.execute(core.export_stdlib())
    pool = await core.pgcon_connect(pg_dsn, 2)
    await run(pool, without_partman(core.diff_schema_ops_with_renames_and_fills(first, core.db_state_from_json("{}"), [], [], [])))
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        if partitioned:
            conn.execute('CREATE TABLE "Event_all" PARTITION OF "Event" DEFAULT')
        conn.execute("""INSERT INTO "Event" ("at") VALUES ('2026-01-01')""")
    current = (
        await core.introspect_db_state(pool)
        if against == "live"
        else core.db_state_from_json(core.schema_to_db_state_json(first))
    )
    steps = core.diff_schema_steps_with_renames_and_fills(second, current, [], [], [])
    assert [(s.verb, s.object_desc) for s in steps] == [("alter", "object type 'default::Event'")]
    with pytest.raises(QueryError, match=re.escape(message + ": a migration does not rebuild a table")) as raised:
        await run(pool, steps[0].ddl)
    assert raised.value.sqlstate == "0A000"
    assert rows(pg_dsn, "SELECT relkind FROM pg_class WHERE relname = 'Event'") == [("p" if partitioned else "r",)]
    assert rows(pg_dsn, 'SELECT "at"::date::text FROM "Event"') == [("2026-01-01",)]


# The trigger that keeps an interface link's target side sits on the implementor's table, its
# function in the link owner's module: a migration against the database that drops the link drops
# that function too, where it stayed behind in the owner's schema.
@pytest.mark.asyncio
async def test_a_dropped_interface_link_leaves_no_trigger_function_behind(pg_dsn, server_dsn):
    def shelf(linked):
        named = _type("Named", [_prop("name")], abstract_=True, materialized=True)
        user = _type("User", [_prop("name")], interfaces=["default::Named"])
        links = [core.LinkDescriptor("owner", "default::Named", True)] if linked else []
        book = core.TypeDescriptor("Book", "lib", "Book", [_prop("id", "uuid", default_sql="uuidv7()", is_pk=True)], links, [], [])
        return core.SchemaDescriptor(types=[named, user, book])

    create(pg_dsn, shelf(True))
    assert [f for f in functions(pg_dsn) if "_ifl_" in f] != []
    pool = await core.pgcon_connect(pg_dsn, 2)
    live = await core.introspect_db_state(pool)
    await run(pool, core.diff_schema_ops_with_renames_and_fills(shelf(False), live, [], [], []))
    with fresh_database(server_dsn, pg_dsn) as fresh:
        create(fresh, shelf(False))
        assert catalogue(pg_dsn) == catalogue(fresh)
        assert functions(pg_dsn) == functions(fresh)


# A database whose search path holds a module's schema prints that module's types, defaults
# and indexes without it; the live state reads them as the export names them, so a schema
# just built leaves nothing to do.
@pytest.mark.asyncio
async def test_a_search_path_holding_a_module_leaves_nothing_to_do(pg_dsn):
    schema = moved("lib")
    create(pg_dsn, schema)
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        name = conn.execute("SELECT current_database()").fetchone()[0]
        conn.execute(f'ALTER DATABASE "{name}" SET search_path = lib, public')
    pool = await core.pgcon_connect(pg_dsn, 2)
    assert (await pool.query("SHOW search_path", []))[0] == "lib, public"
    live_left, stored_left = await left_to_do(pool, schema)
    assert live_left == []
    assert stored_left == []


# A multi-link become a single link refuses the migration where an object holds several targets,
# of which the link could keep but one; the rows stay as they were.
@pytest.mark.asyncio
async def test_a_multi_link_holding_several_targets_is_not_made_single(pg_dsn):
    create(pg_dsn, books(multilinks=[core.MultiLinkDescriptor("author", "default::Author")]))
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        conn.execute(
            """INSERT INTO "Author" ("name") VALUES ('ann'), ('bob'); INSERT INTO "Book" ("title") VALUES ('a');
               INSERT INTO "Book.author" ("source", "target") SELECT b."id", a."id" FROM "Book" b, "Author" a"""
        )
    pool = await core.pgcon_connect(pg_dsn, 2)
    live = await core.introspect_db_state(pool)
    ops = core.diff_schema_ops_with_renames_and_fills(books(links=[link("author")]), live, [], [], [])
    with pytest.raises(Exception, match="link author of default::Book holds several targets for one object"):
        await run(pool, ops)
    assert rows(pg_dsn, 'SELECT count(*) FROM "Book.author"') == [(2,)]


# A multi-link through link properties become a single link through them keeps its junction
# table, keyed by the source alone from then on: an object holding several targets refuses the
# migration, where the table went on holding them under a single link (and, the other way, a
# multi-link took one target per object).
@pytest.mark.asyncio
@pytest.mark.parametrize("against", ["live", "stored"])
async def test_a_junction_holding_several_targets_is_not_made_single(pg_dsn, against):
    first = shelved("Book", "tags", "through")
    create(pg_dsn, first)
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        conn.execute(shelf_rows("through"))
    pool = await core.pgcon_connect(pg_dsn, 2)
    current = (
        await core.introspect_db_state(pool)
        if against == "live"
        else core.db_state_from_json(core.schema_to_db_state_json(first))
    )
    ops = core.diff_schema_ops_with_renames_and_fills(shelved("Book", "tags", "single"), current, [], [], [])
    with pytest.raises(QueryError, match="link tags of default::Book holds several targets for one object"):
        await run(pool, ops)
    assert rows(pg_dsn, 'SELECT count(*) FROM "Book.tags"') == [(4,)]


# Dropping the table of an interface's implementor whose objects a link of the schema still names
# (a link to the interface, kept without a key) refuses the migration, where the link went on
# naming objects that were gone.
@pytest.mark.asyncio
@pytest.mark.parametrize("against", ["live", "stored"])
@pytest.mark.parametrize("multi", [False, True], ids=["single link", "multi-link"])
async def test_dropping_objects_a_link_names_refuses_the_migration(pg_dsn, against, multi):
    first = owned(["User", "Org"], multi)
    create(pg_dsn, first)
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        conn.execute(owned_rows("User", multi))
    pool = await core.pgcon_connect(pg_dsn, 2)
    current = (
        await core.introspect_db_state(pool)
        if against == "live"
        else core.db_state_from_json(core.schema_to_db_state_json(first))
    )
    ops = core.diff_schema_ops_with_renames_and_fills(owned(["Org"], multi), current, [], [], [])
    message = "link owner of default::Book names objects of object type 'default::User', whose table the migration drops"
    with pytest.raises(QueryError, match=message):
        await run(pool, ops)
    linked = 'SELECT count(*) FROM "Book.owner"' if multi else 'SELECT count("owner_id") FROM "Book"'
    assert rows(pg_dsn, linked) == [(1,)]
    assert rows(pg_dsn, 'SELECT "name" FROM "User"') == [("u",)]


def links_checksum(dsn, table):
    return rows(dsn, f'SELECT count(*), md5(string_agg(j::text, \',\' ORDER BY j::text)) FROM "{table}" j')


def caller_renames(type_renames):
    """The statements a migration tool runs for the renames the user confirmed, before the steps."""
    out = []
    for old_module, old_table, new_module, new_table in type_renames:
        assert old_module == new_module == "default"
        out.append((f'ALTER TABLE "public"."{old_table}" RENAME TO "{new_table}";', False))
    return out


# A renamed link is proposed as a rename of its junction table, which carries its links (and link
# properties) over, in the flat and the steps form, against the database and its stored
# snapshot; the database ends as a fresh export builds it. Unconfirmed, the diff dropped the old
# junction table with every link and created the new one empty.
@pytest.mark.asyncio
@pytest.mark.parametrize("form", ["ops", "steps"])
@pytest.mark.parametrize("against", ["live", "stored"])
@pytest.mark.parametrize(
    "kind, owner",
    [("multi", "Book"), ("through", "Book"), ("single", "Book"), ("through", "Novel")],
    ids=["multi-link", "multi-link through", "single link through", "with its owner renamed"],
)
async def test_a_renamed_link_keeps_its_links(pg_dsn, server_dsn, form, against, kind, owner):
    first, second = shelved("Book", "tags", kind), shelved(owner, "labels", kind)
    create(pg_dsn, first)
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        conn.execute(shelf_rows(kind))
    before = links_checksum(pg_dsn, "Book.tags")
    pool = await core.pgcon_connect(pg_dsn, 2)
    current = (
        await core.introspect_db_state(pool)
        if against == "live"
        else core.db_state_from_json(core.schema_to_db_state_json(first))
    )
    proposed = [c[:5] for c in core.detect_type_renames(second, current, core.Guidance())]
    junction = ("default", "Book.tags", "default", f"{owner}.labels", owner)
    assert junction in proposed
    type_renames = [r[:4] for r in proposed if r[1] == "Book" or r == junction]
    assert len(type_renames) == (2 if owner != "Book" else 1)
    if form == "ops":
        ops = core.diff_schema_ops_with_renames_and_fills(second, current, type_renames, [], [])
    else:
        steps = core.diff_schema_steps_with_renames_and_fills(second, current, type_renames, [], [])
        assert all(s.verb != "drop" for s in steps)
        ops = caller_renames(type_renames) + [op for s in steps for op in s.ddl]
    await run(pool, ops)
    assert links_checksum(pg_dsn, f"{owner}.labels") == before
    with fresh_database(server_dsn, pg_dsn) as fresh:
        create(fresh, second)
        assert catalogue(pg_dsn) == catalogue(fresh)
    assert await left_to_do(pool, second) == ([], [])
    # A rejected pair is not proposed again.
    guidance = core.Guidance()
    guidance.ban_type_rename(*junction[:4])
    assert junction not in [c[:5] for c in core.detect_type_renames(second, current, guidance)]


# What a killed concurrent build of an exclusive pointer's unique index left (invalid, yet
# checking the rows written since) is read apart from the built indexes: a diff drops it, then
# builds the index again where the schema still wants it, or leaves it dropped where the pointer
# is no longer exclusive, so that the rows the schema allows go in. Left out of the state, it
# went on refusing them with nothing ever to drop it.
@pytest.mark.asyncio
@pytest.mark.parametrize("exclusive", [True, False])
async def test_an_invalid_index_left_behind_is_dropped(pg_dsn, exclusive):
    create(pg_dsn, books())
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        conn.execute(BOOKS.replace("('a'), ('a')", "('a'), ('b')"))
        # A snapshot older than the build holds it in its last wait, where the time-out ends it.
        with psycopg.connect(pg_dsn) as older:
            older.execute("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ")
            older.execute("SELECT 1")
            conn.execute("SET statement_timeout = '1s'")
            with pytest.raises(psycopg.errors.QueryCanceled):
                conn.execute('CREATE UNIQUE INDEX CONCURRENTLY "Book_title_idx" ON "Book" ("title")')
            conn.execute("RESET statement_timeout")
        with pytest.raises(psycopg.errors.UniqueViolation):
            conn.execute("""INSERT INTO "Book" ("title") VALUES ('a')""")
    second = books([_prop("title", is_exclusive=exclusive)])
    pool = await core.pgcon_connect(pg_dsn, 2)
    live = await core.introspect_db_state(pool)
    await run(pool, core.diff_schema_ops_with_renames_and_fills(second, live, [], [], []))
    valid = rows(pg_dsn, """SELECT indisvalid FROM pg_index WHERE indexrelid::regclass::text = '"Book_title_idx"'""")
    assert valid == ([(True,)] if exclusive else [])
    assert await left_to_do(pool, second) == ([], [])
    if exclusive:
        with pytest.raises(psycopg.errors.UniqueViolation):
            rows(pg_dsn, """INSERT INTO "Book" ("title") VALUES ('a')""")
    else:
        assert rows(pg_dsn, """INSERT INTO "Book" ("title") VALUES ('a') RETURNING "title" """) == [("a",)]


# An optional property made required with no fill given is made NOT NULL by the migration: over
# rows that all hold it the database ends as a fresh export builds it, and a row without it makes
# the server refuse the migration. The migration left it optional, and every later diff took it
# as done.
@pytest.mark.asyncio
@pytest.mark.parametrize("seed, refused", [("('a', 1), ('b', 2)", False), ("('a', 1), ('b', NULL)", True)])
async def test_an_optional_property_made_required_without_a_fill(pg_dsn, server_dsn, seed, refused):
    create(pg_dsn, books([_prop("title"), ED]))
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        conn.execute(f'INSERT INTO "Book" ("title", "ed") VALUES {seed}')
    second = books([_prop("title"), _prop("ed", "int4")])
    pool = await core.pgcon_connect(pg_dsn, 2)
    ops = core.diff_schema_ops_with_renames_and_fills(second, await core.introspect_db_state(pool), [], [], [])
    if refused:
        with pytest.raises(Exception, match='column "ed" of relation "Book" contains null values'):
            await run(pool, ops)
        assert rows(pg_dsn, """SELECT attnotnull FROM pg_attribute WHERE attrelid = '"Book"'::regclass AND attname = 'ed'""") == [
            (False,)
        ]
        return
    await run(pool, ops)
    with fresh_database(server_dsn, pg_dsn) as fresh:
        create(fresh, second)
        assert catalogue(pg_dsn) == catalogue(fresh)
    assert await left_to_do(pool, second) == ([], [])


def editions(subtype):
    """Books and ebooks with an exclusive isbn each; ebooks at last a subtype of books, whose isbn
    is then exclusive across both tables."""
    bases = {"bases": ["default::Book"]} if subtype else {}
    isbn = _prop("isbn", is_exclusive=True)
    return core.SchemaDescriptor(types=[_type("Book", [isbn]), _type("Ebook", [isbn], **bases)])


# A pointer made exclusive across tables (a type whose subtype or interface brings tables that
# hold rows into its check) is tested once against the rows stored: duplicates refuse the
# migration as a unique index's build does, where the triggers, which hold only the rows written
# later, let it through with the duplicates kept.
@pytest.mark.asyncio
@pytest.mark.parametrize("duplicated", [True, False])
@pytest.mark.parametrize(
    "first, second, seed",
    [
        (editions(False), editions(True), """INSERT INTO "Book" ("isbn") VALUES ('1'); INSERT INTO "Ebook" ("isbn") VALUES ('1')"""),
        (named_by(False), named(True), """INSERT INTO "User" ("name") VALUES ('1'); INSERT INTO "Org" ("name") VALUES ('1')"""),
    ],
    ids=["a subtype", "an interface"],
)
async def test_an_exclusive_pointer_across_tables_tests_the_rows_stored(pg_dsn, server_dsn, first, second, seed, duplicated):
    create(pg_dsn, first)
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        conn.execute(seed if duplicated else seed.replace("('1')", "('2')", 1))
    pool = await core.pgcon_connect(pg_dsn, 2)
    ops = core.diff_schema_ops_with_renames_and_fills(second, await core.introspect_db_state(pool), [], [], [])
    if duplicated:
        with pytest.raises(Exception, match="exclusive: rows already stored share a value"):
            await run(pool, ops)
        return
    await run(pool, ops)
    with fresh_database(server_dsn, pg_dsn) as fresh:
        create(fresh, second)
        assert catalogue(pg_dsn) == catalogue(fresh)
    assert await left_to_do(pool, second) == ([], [])


# A search index whose concurrent build was left invalid is built again, although its column,
# which otherwise stands for it, is there.
@pytest.mark.asyncio
async def test_an_invalid_search_index_is_built_again(pg_dsn):
    search = core.SearchIndexDescriptor("Postgres", [core.SearchPointerDescriptor("title", "A")])
    schema = core.SchemaDescriptor(types=[_type("Book", [_prop("title")], search_indexes=[search])])
    create(pg_dsn, schema)
    # What a cancelled build leaves, without waiting for one to be cancelled.
    rows(pg_dsn, """UPDATE pg_index SET indisvalid = false WHERE indexrelid = '"Book__search__"'::regclass RETURNING 1""")
    pool = await core.pgcon_connect(pg_dsn, 2)
    await run(pool, core.diff_schema_ops_with_renames_and_fills(schema, await core.introspect_db_state(pool), [], [], []))
    assert rows(pg_dsn, """SELECT indisvalid FROM pg_index WHERE indexrelid = '"Book__search__"'::regclass""") == [(True,)]
    assert await left_to_do(pool, schema) == ([], [])


# A retyped property whose values the proposed conversion would change (a fraction rounded into an
# integer, a text cut to a bounded length, a timestamp's time dropped, an array's several values
# made one) refuses the migration, naming the value, and the rows stay as they were: the casts
# changed them without a word, and an array became the text of its values.
@pytest.mark.asyncio
@pytest.mark.parametrize(
    "first, second, value, message",
    [
        ("float8", "int8", "2.5", "holds 2.5, which converted to int8 is another value"),
        ("numeric", "int4", "-0.5", "holds -0.5, which converted to int4 is another value"),
        ("numeric", "numeric(6,1)", "2.25", "holds 2.25, which converted to numeric(6,1) is another value"),
        ("text", "varchar(3)", "'abcd'", "holds abcd, which converted to varchar(3) is another value"),
        ("timestamptz", "date", "'2026-01-02 13:00+00'", "holds 2026-01-02 {time}, which converted to date is another value"),
        ("text[]", "text", "'{x,y}'", "holds several values, {x,y}, of which a single value keeps one"),
        ("float8[]", "int8[]", "'{1,2.5}'", "holds {1,2.5}, which converted to int8[] is another value"),
    ],
)
async def test_a_conversion_that_changes_a_value_refuses_the_migration(pg_dsn, first, second, value, message):
    create(pg_dsn, valued(first))
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        conn.execute(f"""INSERT INTO "Book" ("title", "n") VALUES ('a', {value}), ('b', NULL)""")
    before = rows(pg_dsn, 'SELECT "title", "n"::text FROM "Book" ORDER BY 1')
    pool = await core.pgcon_connect(pg_dsn, 2)
    ops = core.diff_schema_ops_with_renames_and_fills(valued(second), await core.introspect_db_state(pool), [], [], [])
    expected = re.escape(f"property 'n' of object type 'default::Book' {message}: the migration needs a conversion expression for it")
    with pytest.raises(QueryError, match=expected.replace(re.escape("{time}"), ".*")):
        await run(pool, ops)
    assert rows(pg_dsn, 'SELECT "title", "n"::text FROM "Book" ORDER BY 1') == before


# A table, junction table or column whose name PostgreSQL keeps cut is, read back from the
# database, the one the schema names: the detectors proposed renaming it to its whole name (which
# PostgreSQL refuses as a rename to itself) and took a column made required for a new one.
@pytest.mark.asyncio
@pytest.mark.parametrize("against", ["live", "stored"])
async def test_names_longer_than_postgresql_keeps_are_not_renamed(pg_dsn, against):
    required = "required_" + LONG_COLUMN
    first, second = long_names([_prop(required, "int4", True)]), long_names([_prop(required, "int4")])
    create(pg_dsn, first)
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        conn.execute(f"""INSERT INTO "{LONG}" ("label", "{required[:63]}") VALUES ('top', NULL)""")
    pool = await core.pgcon_connect(pg_dsn, 2)
    current = (
        await core.introspect_db_state(pool)
        if against == "live"
        else core.db_state_from_json(core.schema_to_db_state_json(first))
    )
    assert core.detect_type_renames(second, current, core.Guidance()) == []
    assert core.detect_col_renames(second, current, core.Guidance()) == []
    assert core.detect_fill_required(second, current) == [("default", LONG, required, "int4", LONG, False, None)]
    fills = [("default", LONG, required, "7")]
    await run(pool, core.diff_schema_ops_with_renames_and_fills(second, current, [], [], fills))
    assert rows(pg_dsn, f'SELECT "{required[:63]}" FROM "{LONG}"') == [(7,)]
    assert await left_to_do(pool, second) == ([], [])
