"""Cached reads through a link, a backlink or a multi-link to a type whose objects live in other
tables (an interface with or without a view, a type with subtypes): the statement's tags name every
table its rows may come from, as the server's own plan reads them, and a write to any of those
tables evicts the cached rows through the real cache triggers and worker."""

import json

import psycopg
import pytest

import zorva._core as core
from test_cache_worker import eventually, shared_worker

P = core.PropertyDescriptor


def _type(name, module="tix", props=(), links=(), multilinks=(), computed=(), **kwargs):
    id_ = P("id", "uuid", False, default_sql="uuidv7()", is_pk=True)
    return core.TypeDescriptor(name, module, name, [id_, *props], list(links), list(multilinks), list(computed), **kwargs)


def _event(name, module="tix", **kwargs):
    """A type with the pointers of an event: a title, the venue it is at and the acts in it."""
    return _type(
        name,
        module,
        [P("title", "text", False)],
        [core.LinkDescriptor("venue", "tix::Venue", True)],
        [core.MultiLinkDescriptor("acts", "tix::Act", nullable=True)],
        **kwargs,
    )


def _schema(events):
    """The ticketing schema around `events`, the types sharing the objects of tix::Event."""
    return core.SchemaDescriptor(
        types=[
            *events,
            _type("Booking", props=[P("note", "text", True)], junction=True),
            _type("Hosting", props=[P("note", "text", True)], junction=True),
            _type("Venue", props=[P("name", "text", False)],
                  multilinks=[core.MultiLinkDescriptor("featured", "tix::Event", nullable=True),
                              core.MultiLinkDescriptor("booked", "tix::Event", through="tix::Booking", nullable=True)],
                  computed=[core.ComputedDescriptor("shows", "count(.<venue[is Event])")]),
            _type("Act", props=[P("name", "text", False)]),
            _type("Ticket", props=[P("price", "int8", False)],
                  links=[core.LinkDescriptor("event", "tix::Event", False),
                         core.LinkDescriptor("upgrade", "tix::Event", True, through="tix::Hosting")],
                  computed=[core.ComputedDescriptor("event_title", ".event.title")]),
            _type("Refund", props=[P("amount", "int8", False)],
                  links=[core.LinkDescriptor("ticket", "tix::Ticket", False)]),
        ]
    )


EVENT = ["tix::Event"]

# Each way the objects of tix::Event are shared among tables: the types, and the tables of the
# types whose objects a read of Event may give.
SHAPES = {
    "an interface with a view": (
        [_event("Event", abstract_=True), _event("Concert", interfaces=EVENT), _event("Match", interfaces=EVENT)],
        ["tix.Concert", "tix.Match"],
    ),
    "an interface without a view": (
        [_event("Event", abstract_=True, materialized=False), _event("Concert", interfaces=EVENT),
         _event("Match", interfaces=EVENT)],
        ["tix.Concert", "tix.Match"],
    ),
    "an abstract type its implementors name among their parents": (
        [_event("Event", abstract_=True, materialized=False), _event("Concert", parents=EVENT),
         _event("Match", parents=EVENT)],
        ["tix.Concert", "tix.Match"],
    ),
    "a type with subtypes": (
        [_event("Event"), _event("Concert", bases=EVENT), _event("Match", bases=EVENT)],
        ["tix.Concert", "tix.Event", "tix.Match"],
    ),
    "an interface with a view whose implementor has a subtype": (
        [_event("Event", abstract_=True), _event("Concert", interfaces=EVENT), _event("Match", interfaces=EVENT),
         _event("Festival", bases=["tix::Concert"])],
        ["tix.Concert", "tix.Festival", "tix.Match"],
    ),
    "an interface with a view and an implementor in another module": (
        [_event("Event", abstract_=True), _event("Concert", interfaces=EVENT),
         _event("Match", "sport", interfaces=EVENT)],
        ["sport.Match", "tix.Concert"],
    ),
}

# Reads through the link Ticket.event, the backlink .<venue, the multi-link acts, the multi-links
# Venue.featured and Venue.booked (through a junction type), the link Ticket.upgrade (through a
# junction type), and chains of them.
READS = [
    "select Venue { featured: { title } }",
    "select Venue filter .featured.title = <str>$t",
    "select Venue { booked: { title, @note } }",
    "select count(Venue.booked)",
    "select Ticket { upgrade: { title } }",
    "select Ticket filter .upgrade.title = <str>$t",
    "select Ticket { fans := .event.<featured[is Venue] { name } }",
    "select Ticket { price, event: { title } } filter .event.title = <str>$t",
    "select count((select Ticket filter .event.title = <str>$t))",
    "select exists (select Ticket filter .event.title = <str>$t)",
    "select Venue { events := .<venue[is Event] { title } }",
    "select Venue { n := count(.<venue[is Event]) }",
    "select Venue { n := count((select .<venue[is Event] filter .title = <str>$t)) }",
    "group Ticket { price } using title := .event.title by title",
    "select Refund { amount, ticket: { event: { title } } }",
    "select Refund { amount } filter .ticket.event.title = <str>$t",
    "select Ticket { concert := .event[is Concert].title }",
    "select Ticket.event.venue { name }",
    "select Ticket { price } order by .event.title",
    "select Ticket { title := .event.title ?? 'none' }",
    "select Ticket { event: { acts: { name } } }",
    "select Act { events := .<acts[is Event] { title } }",
    "select Act filter .<acts[is Event].title = <str>$t",
    "select Ticket { price, event_title }",
    "select Venue { name, shows }",
]

WRITES = [
    "update Ticket filter .event.title = <str>$t set { price := 1 }",
    "delete Refund filter .ticket.event.title = <str>$t",
    "insert Ticket { price := 1, event := (select Event filter .title = <str>$t limit 1) }",
    "update Ticket filter .price = 0 set { event := (select Event filter .title = <str>$t limit 1) }",
]


def _export(dsn, schema):
    with psycopg.connect(dsn, autocommit=True) as conn:
        conn.execute("SET client_min_messages = warning")
        conn.execute(core.export_stdlib())
        conn.execute(core.export_schema(schema))


def _plan_tables(conn, sql):
    """The tables the server's plan of `sql` scans, as "schema.table" (views read as the tables
    they read)."""
    (plan,) = conn.execute(f"EXPLAIN (GENERIC_PLAN, VERBOSE, FORMAT JSON) {sql}").fetchone()
    plan = plan if isinstance(plan, list) else json.loads(plan)
    found = set()

    def walk(node):
        if isinstance(node, dict):
            if "Relation Name" in node:
                found.add(f"{node['Schema']}.{node['Relation Name']}")
            for value in node.values():
                walk(value)
        elif isinstance(node, list):
            for value in node:
                walk(value)

    walk(plan)
    return {t for t in found if not t.startswith("_zorva.")}


@pytest.mark.parametrize("shape", SHAPES)
def test_the_tags_of_a_read_through_a_link_name_every_table_its_rows_may_come_from(pg_dsn, shape):
    events, implementors = SHAPES[shape]
    schema = _schema(events)
    _export(pg_dsn, schema)
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        for text in READS + WRITES:
            compiled = core.compile(text, schema)
            assert set(implementors) <= set(compiled.tags), text
            assert _plan_tables(conn, compiled.sql) <= set(compiled.tags), text


def test_an_implementor_added_later_is_in_the_tags_of_a_statement_compiled_against_its_schema():
    events, _ = SHAPES["an interface with a view"]
    before = _schema(events[:2])
    after = _schema([*events, _event("Gala", interfaces=EVENT)])
    for text in READS + WRITES:
        assert "tix.Match" not in core.compile(text, before).tags, text
        assert {"tix.Concert", "tix.Gala", "tix.Match"} <= set(core.compile(text, after).tags), text


SETUP = """
INSERT INTO tix."Venue" (name) VALUES ('Hall');
INSERT INTO tix."Act" (name) VALUES ('Band');
INSERT INTO tix."Concert" (title, venue_id) SELECT 'Gig', id FROM tix."Venue";
INSERT INTO tix."Match" (title, venue_id) SELECT t, id FROM tix."Venue", (VALUES ('Final'), ('Friendly')) v(t);
INSERT INTO tix."Concert.acts" SELECT c.id, a.id FROM tix."Concert" c, tix."Act" a;
INSERT INTO tix."Ticket" (price, event_id) SELECT 10, id FROM tix."Concert";
INSERT INTO tix."Ticket" (price, event_id) SELECT 20, id FROM tix."Match" WHERE title = 'Final';
INSERT INTO tix."Refund" (amount, ticket_id) SELECT 5, id FROM tix."Ticket";
"""

# A write to one implementor's table: an update of a pointer the reads give, an insert, a delete.
IMPLEMENTOR_WRITES = {
    "update": "update Concert filter .title = 'Gig' set { title := 'Gig!' }",
    "insert": "insert Match { title := 'Cup', venue := (select Venue limit 1) }",
    "delete": "delete Match filter .title = 'Friendly'",
}


@pytest.mark.asyncio
@pytest.mark.parametrize("write", IMPLEMENTOR_WRITES)
async def test_a_write_to_an_implementor_evicts_every_read_through_a_link_to_it(pg_dsn, tmp_path, write):
    core.cache_init(str(tmp_path / "cache"), 16)
    schema = _schema(SHAPES["an interface with a view"][0])
    _export(pg_dsn, schema)
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        conn.execute(SETUP)
    pool = await core.pgcon_connect(pg_dsn, 1)
    values = {"t": "Gig"}
    async with shared_worker(pg_dsn):
        core.cache_put("bystander", ["tix.Other"], [1])
        keys = {}
        for text in READS:
            compiled = core.compile(text, schema)
            params = [values[n] for n in compiled.param_names]
            key = core.cache_key(compiled.shape_id, params)
            assert core.cache_get(key) is None
            core.cache_put(key, compiled.tags, await pool.query_compiled(compiled, params))
            assert core.cache_get(key) is not None, text
            keys[text] = key
        await pool.execute_compiled(core.compile(IMPLEMENTOR_WRITES[write], schema), [])
        await eventually(lambda: not [t for t, k in keys.items() if core.cache_get(k) is not None], timeout=5.0)
        assert core.cache_get("bystander").to_list() == [1]
