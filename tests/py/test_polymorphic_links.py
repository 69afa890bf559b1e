"""Links to a type whose objects live in several tables, on a real server: whichever table holds
the linked object and whatever the deletion policy, deleting an object never leaves a link
pointing at a row that is gone, and the exported script runs."""

import json

import psycopg
import pytest

import zorva._core as core
from diff_support import create, run
from test_diff_live_road import left_to_do, statements


def _prop(name, pg_type="text", nullable=False, **kwargs):
    return core.PropertyDescriptor(name, pg_type, nullable, **kwargs)


def _type(name, properties=(), links=(), multilinks=(), **kwargs):
    id_ = _prop("id", "uuid", default_sql="uuidv7()", is_pk=True)
    return core.TypeDescriptor(name, "default", name, [id_, *properties], list(links), list(multilinks), [], **kwargs)


def _item(name, **kwargs):
    return _type(name, [_prop("label")], **kwargs)


ITEM = "default::Item"

# Each way of sharing Item's objects among tables: the types, and the tables whose rows a query
# over Item reads (those a link to Item may point at).
SHAPES = {
    "a base with a subtype in bases and one in parents": (
        [_item("Item"), _item("Sub", bases=[ITEM]), _item("Kin", parents=[ITEM])],
        ["Item", "Sub", "Kin"],
    ),
    "a base a type names among its interfaces before a subtype names it in bases": (
        [_item("Item"), _item("Peer", interfaces=[ITEM]), _item("Sub", bases=[ITEM])],
        ["Item", "Peer", "Sub"],
    ),
    "a base an abstract type names in bases": (
        [_item("Item"), _item("Mid", abstract_=True, bases=[ITEM]), _item("Sub", bases=[ITEM])],
        ["Item", "Sub"],
    ),
    "a base a subtype names in bases and in parents": (
        [_item("Item"), _item("Sub", bases=[ITEM], parents=[ITEM])],
        ["Item", "Sub"],
    ),
    "an abstract type without a view, named in interfaces, parents and bases": (
        [
            _item("Item", abstract_=True, materialized=False),
            _item("A", interfaces=[ITEM]),
            _item("B", parents=[ITEM]),
            _item("C", bases=[ITEM]),
        ],
        ["A", "B", "C"],
    ),
    "an abstract type without a view named in bases alone": (
        [_item("Item", abstract_=True, materialized=False), _item("C", bases=[ITEM])],
        ["C"],
    ),
    "an interface": (
        [_item("Item", abstract_=True), _item("A", interfaces=[ITEM]), _item("B", interfaces=[ITEM])],
        ["A", "B"],
    ),
    "a type without subtypes": ([_item("Item")], ["Item"]),
}


def _policy(side, action):
    return [core.OnDeletePolicy(side, action)]


POLICIES = {
    "Restrict": [],
    "DeferredRestrict": _policy("Target", "DeferredRestrict"),
    "Allow": _policy("Target", "Allow"),
    "DeleteSource": _policy("Target", "DeleteSource"),
    "DeleteTarget": _policy("Source", "DeleteTarget"),
    "DeleteTargetIfOrphan": _policy("Source", "DeleteTargetIfOrphan"),
}


def _holder(policy):
    """A holder per policy, linking Item in each way a link is stored: a column, a junction
    table of a multi-link, and a junction table of a single link through a junction type."""
    on_delete = POLICIES[policy]
    return _type(
        f"H{policy}",
        [_prop("name")],
        [
            core.LinkDescriptor("one", ITEM, True, on_delete=on_delete),
            core.LinkDescriptor("via", ITEM, True, through="default::Via", on_delete=on_delete),
        ],
        [core.MultiLinkDescriptor("many", ITEM, on_delete=on_delete)],
    )


def schema_of(types):
    via = _type("Via", junction=True)
    return core.SchemaDescriptor(types=[*types, via, *(_holder(p) for p in POLICIES)])


class Store:
    """Rows written straight into the tables, as any statement would leave them."""

    def __init__(self, conn, homes):
        self.conn = conn
        self.homes = homes

    def one(self, sql, *args):
        return self.conn.execute(sql, args).fetchone()[0]

    def item(self, home):
        return self.one(f'INSERT INTO "{home}" (label) VALUES (%s) RETURNING id', home)

    def holder(self, policy, form, target):
        source = self.one(f'INSERT INTO "H{policy}" (name) VALUES (%s) RETURNING id', form)
        if form == "one":
            self.conn.execute(f'UPDATE "H{policy}" SET one_id = %s WHERE id = %s', (target, source))
        else:
            self.conn.execute(f'INSERT INTO "H{policy}.{form}" (source, target) VALUES (%s, %s)', (source, target))
        return source

    def stored(self, item):
        return any(self.one(f'SELECT count(*) FROM "{home}" WHERE id = %s', item) for home in self.homes)

    def holds(self, policy, form, source, target):
        if form == "one":
            return self.one(f'SELECT count(*) FROM "H{policy}" WHERE id = %s AND one_id = %s', source, target) == 1
        return self.one(f'SELECT count(*) FROM "H{policy}.{form}" WHERE source = %s AND target = %s', source, target) == 1

    def sources(self, policy):
        return self.one(f'SELECT count(*) FROM "H{policy}"')

    def dangling(self):
        """Links of every holder that point at no stored object."""
        union = " UNION ALL ".join(f'SELECT id FROM "{home}"' for home in self.homes)
        out = []
        for policy in POLICIES:
            for table, column in [(f"H{policy}", "one_id"), (f"H{policy}.via", "target"), (f"H{policy}.many", "target")]:
                sql = f'SELECT count(*) FROM "{table}" WHERE {column} IS NOT NULL AND {column} NOT IN ({union})'
                if self.one(sql):
                    out.append(table)
        return out


def delete_item(store, home, item):
    with store.conn.transaction():
        store.conn.execute(f'DELETE FROM "{home}" WHERE id = %s', (item,))


def behaves_by_policy(store, home, policy, form):
    """Links one object of `home` and deletes it (target-side policies) or the holder
    (source-side policies), and checks what the policy says becomes of the other end."""
    item = store.item(home)
    source = store.holder(policy, form, item)
    if policy in ("Restrict", "DeferredRestrict"):
        # A foreign key's ON DELETE RESTRICT says so in its own SQLSTATE.
        with pytest.raises((psycopg.errors.ForeignKeyViolation, psycopg.errors.RestrictViolation)):
            delete_item(store, home, item)
        assert store.stored(item) and store.holds(policy, form, source, item)
    elif policy == "Allow":
        delete_item(store, home, item)
        assert not store.holds(policy, form, source, item)
        assert store.one(f'SELECT count(*) FROM "H{policy}" WHERE id = %s', source) == 1
    elif policy == "DeleteSource":
        before = store.sources(policy)
        delete_item(store, home, item)
        assert store.sources(policy) == before - 1
    elif policy == "DeleteTarget":
        with store.conn.transaction():
            store.conn.execute(f'DELETE FROM "H{policy}" WHERE id = %s', (source,))
        assert not store.stored(item)
    else:
        other = store.holder(policy, form, item)
        with store.conn.transaction():
            store.conn.execute(f'DELETE FROM "H{policy}" WHERE id = %s', (source,))
        assert store.stored(item)
        with store.conn.transaction():
            store.conn.execute(f'DELETE FROM "H{policy}" WHERE id = %s', (other,))
        assert not store.stored(item)


@pytest.mark.parametrize("shape", SHAPES)
def test_every_table_of_the_target_holds_the_links_policy(pg_dsn, shape):
    types, homes = SHAPES[shape]
    create(pg_dsn, schema_of(types))
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        store = Store(conn, homes)
        for home in homes:
            for policy in POLICIES:
                for form in ("one", "via", "many"):
                    behaves_by_policy(store, home, policy, form)
                    assert store.dangling() == [], (home, policy, form)
        if shape == "an interface":
            # The interface's view shows the rows of every implementor.
            total = sum(store.one(f'SELECT count(*) FROM "{home}"') for home in homes)
            assert total > 0 and store.one('SELECT count(*) FROM "Item"') == total


def test_links_written_by_queries_read_back_and_never_dangle(pg_dsn):
    types, homes = SHAPES["a base with a subtype in bases and one in parents"]
    schema = schema_of(types)
    create(pg_dsn, schema)
    with psycopg.connect(pg_dsn, autocommit=True) as conn:

        def query(text):
            return [row[0] for row in conn.execute(core.compile(text, schema).sql).fetchall()]

        query("insert Kin { label := 'kin' }")
        query("insert HAllow { name := 'a', one := (select Kin limit 1), many := Kin }")
        query("insert HRestrict { name := 'r', one := (select Kin limit 1) }")
        assert query("select HAllow.one.label") == [("kin",)]
        with pytest.raises(psycopg.errors.ForeignKeyViolation):
            conn.execute('DELETE FROM "Kin"')
        query("delete HRestrict")
        conn.execute('DELETE FROM "Kin"')
        assert query("select HAllow.one.label") == []
        assert query("select HAllow.many.label") == []
        assert Store(conn, homes).dangling() == []


def _shared(with_kin):
    types, _ = SHAPES["a base with a subtype in bases and one in parents"]
    return schema_of(types if with_kin else types[:2])


@pytest.mark.asyncio
async def test_a_migration_adding_a_subtype_in_parents_gives_its_table_the_links_triggers(pg_dsn):
    create(pg_dsn, _shared(False))
    pool = await core.pgcon_connect(pg_dsn, 1)
    second = _shared(True)
    await run(pool, core.diff_schema_ops_with_renames_and_fills(second, await core.introspect_db_state(pool), [], [], []))
    assert await left_to_do(pool, second) == ([], [])
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        store = Store(conn, ["Item", "Sub", "Kin"])
        for policy in POLICIES:
            for form in ("one", "via", "many"):
                behaves_by_policy(store, "Kin", policy, form)
        assert store.dangling() == []


def _without_kin_link_triggers(state_json):
    """A stored state as a snapshot taken when the subtype named in parents was not counted."""
    state = json.loads(state_json)
    for table in state["tables"]:
        if table["name"] == "Kin":
            table["triggers"] = [name for name in table["triggers"] if not name.startswith("_ifl_")]
    return json.dumps(state)


@pytest.mark.asyncio
@pytest.mark.parametrize("road", ["live", "stored"])
async def test_a_diff_adds_the_triggers_an_implementor_lacks(pg_dsn, road):
    schema = _shared(True)
    create(pg_dsn, schema)
    # As an export that did not count the subtype named in parents left the database.
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        names = [
            row[0]
            for row in conn.execute(
                "SELECT tgname FROM pg_trigger WHERE tgrelid = '\"Kin\"'::regclass AND tgname LIKE '\\_ifl\\_%'"
            )
        ]
        assert len(names) == 3 * len(POLICIES)
        for name in names:
            conn.execute(f'DROP TRIGGER "{name}" ON "Kin"')
    pool = await core.pgcon_connect(pg_dsn, 1)
    if road == "live":
        current = await core.introspect_db_state(pool)
    else:
        current = core.db_state_from_json(_without_kin_link_triggers(core.schema_to_db_state_json(schema)))
    ops = core.diff_schema_ops_with_renames_and_fills(schema, current, [], [], [])
    assert len([sql for sql, _ in ops if "_ifl_" in sql]) == len(names)
    await run(pool, ops)
    assert await left_to_do(pool, schema) == ([], [])
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        store = Store(conn, ["Item", "Sub", "Kin"])
        for policy in POLICIES:
            for form in ("one", "via", "many"):
                behaves_by_policy(store, "Kin", policy, form)
        assert store.dangling() == []


def _coded(name, **kwargs):
    return _type(name, [_prop("code", is_exclusive=True)], **kwargs)


# Types sharing Item's objects, each holding an exclusive code: no two objects a query over
# Item reads may share one, whichever tables hold them.
EXCLUSIVE = {
    "a base with a subtype in bases and one in parents": (
        [_coded("Item"), _coded("Sub", bases=[ITEM]), _coded("Kin", parents=[ITEM])],
        ["Item", "Sub", "Kin"],
    ),
    "an interface": (
        [_coded("Item", abstract_=True), _coded("A", interfaces=[ITEM]), _coded("B", interfaces=[ITEM])],
        ["A", "B"],
    ),
    "an abstract type without a view, named in interfaces, parents and bases": (
        [
            _coded("Item", abstract_=True, materialized=False),
            _coded("A", interfaces=[ITEM]),
            _coded("B", parents=[ITEM]),
            _coded("C", bases=[ITEM]),
        ],
        ["A", "B", "C"],
    ),
}


def _duplicates_refused(conn, homes):
    for n, first in enumerate(homes):
        for second in homes[n:]:
            code = f"{first}-{second}"
            with pytest.raises(psycopg.errors.UniqueViolation):
                with conn.transaction():
                    conn.execute(f'INSERT INTO "{first}" (code) VALUES (%s)', (code,))
                    conn.execute(f'INSERT INTO "{second}" (code) VALUES (%s)', (code,))
            with conn.transaction():
                conn.execute(f'INSERT INTO "{first}" (code) VALUES (%s)', (code,))
            for table in homes:
                conn.execute(f'DELETE FROM "{table}"')


@pytest.mark.parametrize("shape", EXCLUSIVE)
def test_an_exclusive_pointer_holds_across_every_table_of_the_type(pg_dsn, shape):
    types, homes = EXCLUSIVE[shape]
    create(pg_dsn, core.SchemaDescriptor(types=types))
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        _duplicates_refused(conn, homes)


@pytest.mark.asyncio
async def test_a_migration_adding_a_subtype_in_parents_spans_the_exclusive_check(pg_dsn):
    types, homes = EXCLUSIVE["a base with a subtype in bases and one in parents"]
    create(pg_dsn, core.SchemaDescriptor(types=types[:2]))
    pool = await core.pgcon_connect(pg_dsn, 1)
    second = core.SchemaDescriptor(types=types)
    await run(pool, core.diff_schema_ops_with_renames_and_fills(second, await core.introspect_db_state(pool), [], [], []))
    assert await left_to_do(pool, second) == ([], [])
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        _duplicates_refused(conn, homes)


@pytest.mark.asyncio
@pytest.mark.parametrize("road", ["live", "stored"])
async def test_an_implementor_added_by_a_migration_shows_in_the_interface_view(pg_dsn, road):
    types, _ = SHAPES["an interface"]
    first, second = schema_of(types[:2]), schema_of(types)
    create(pg_dsn, first)
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        conn.execute("""INSERT INTO "A" (label) VALUES ('a')""")
    pool = await core.pgcon_connect(pg_dsn, 1)
    if road == "live":
        current = await core.introspect_db_state(pool)
    else:
        current = core.db_state_from_json(core.schema_to_db_state_json(first))
    await run(pool, core.diff_schema_ops_with_renames_and_fills(second, current, [], [], []))
    assert (await left_to_do(pool, second))[1] == []
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        conn.execute("""INSERT INTO "B" (label) VALUES ('b')""")
        assert sorted(conn.execute('SELECT label FROM "Item"').fetchall()) == [("a",), ("b",)]
        store = Store(conn, ["A", "B"])
        for policy in POLICIES:
            for form in ("one", "via", "many"):
                behaves_by_policy(store, "B", policy, form)
        assert store.dangling() == []


def test_an_exclusive_multi_link_holds_across_the_implementors_of_a_type_without_a_view(pg_dsn):
    def tagged(name, **kwargs):
        return _type(name, multilinks=[core.MultiLinkDescriptor("tags", "default::Tag", is_exclusive=True)], **kwargs)

    types = [
        tagged("Item", abstract_=True, materialized=False),
        tagged("A", interfaces=[ITEM]),
        tagged("B", parents=[ITEM]),
        _type("Tag"),
    ]
    create(pg_dsn, core.SchemaDescriptor(types=types))
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        tag = conn.execute('INSERT INTO "Tag" DEFAULT VALUES RETURNING id').fetchone()[0]
        a = conn.execute('INSERT INTO "A" DEFAULT VALUES RETURNING id').fetchone()[0]
        b = conn.execute('INSERT INTO "B" DEFAULT VALUES RETURNING id').fetchone()[0]
        conn.execute('INSERT INTO "A.tags" (source, target) VALUES (%s, %s)', (a, tag))
        with pytest.raises(psycopg.errors.UniqueViolation):
            with conn.transaction():
                conn.execute('INSERT INTO "B.tags" (source, target) VALUES (%s, %s)', (b, tag))
