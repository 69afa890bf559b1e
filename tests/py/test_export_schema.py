"""export_schema: the whole schema as one DDL script, run on a real server."""

import psycopg
import pytest

import zorva._core as core
from lock_watch import runs_beside_other_threads
from zorva import exceptions


def _prop(name, pg_type="text", nullable=False, **kwargs):
    return core.PropertyDescriptor(name, pg_type, nullable, **kwargs)


def _id():
    return _prop("id", "uuid", default_sql="uuidv7()", is_pk=True)


def _type(name, module="default", properties=(), links=(), multilinks=(), **kwargs):
    return core.TypeDescriptor(name, module, name, [_id(), *properties], list(links), list(multilinks), [], **kwargs)


def test_signature_and_empty_schema():
    assert core.export_schema.__text_signature__ == "(schema)"
    assert core.export_schema(core.SchemaDescriptor()) == ""
    assert core.export_schema(schema=core.SchemaDescriptor()) == ""


@pytest.mark.parametrize("argument", [None, "schema", core.TypeDescriptor("T", "default", "t", [], [], [], [])])
def test_a_non_schema_argument_is_a_type_error_naming_schema(argument):
    with pytest.raises(TypeError) as caught:
        core.export_schema(argument)
    assert "SchemaDescriptor" in str(caught.value)
    assert "while processing 'schema'" in getattr(caught.value, "__notes__", [])


def test_errors_arrive_as_the_query_language_exceptions():
    loop = core.NamedTupleDescriptor(
        "Loop", "default", members=[core.TupleMember("again", "namedTuple", module="default", type_name="Loop")]
    )
    with pytest.raises(exceptions.InvalidQueryError, match="named tuple 'default::Loop' contains itself"):
        core.export_schema(core.SchemaDescriptor(named_tuples=[loop]))


def test_function_bodies_are_compiled_into_the_script():
    # A body that reads a global takes the globals JSON as its first argument.
    current = core.GlobalDescriptor("current_user", "default", "str", False)
    function = core.FunctionDescriptor("who", "default", [], "text", "global current_user")
    script = core.export_schema(core.SchemaDescriptor(globals=[current], functions=[function]))
    assert 'CREATE OR REPLACE FUNCTION "public"."who"("__zorva_json_globals__" jsonb)' in script
    assert "__zorva_json_globals__ ->> 'default::current_user'" in script
    broken = core.FunctionDescriptor("f", "default", [], "int8", "global nosuch")
    with pytest.raises(exceptions.SchemaError, match="error in function 'default::f' body"):
        core.export_schema(core.SchemaDescriptor(functions=[broken]))


def _shop():
    tag = _type("Tag", "shop", [_prop("label")])
    product = _type(
        "Pro'duct",
        "shop",
        [
            _prop("name", is_exclusive=True),
            _prop("price", "numeric", check_constraints=["price >= 0"]),
            _prop("status", '"shop"."Status"', default_sql="'active'"),
        ],
        [core.LinkDescriptor("maker", "shop::Maker", True, on_delete=[core.OnDeletePolicy("Target", "Allow")])],
        [core.MultiLinkDescriptor("tags", "shop::Tag")],
        signals=[core.SignalEntry(7)],
        search_indexes=[core.SearchIndexDescriptor("Postgres", [core.SearchPointerDescriptor("name", "A")])],
    )
    return core.SchemaDescriptor(
        types=[_type("Maker", "shop"), product, tag],
        enums=[core.EnumDescriptor("Status", "shop", ["active", "retired"])],
        scalars=[core.ScalarDescriptor("Ticket", "shop", "int64", "int8", is_sequence=True)],
    )


def test_the_script_runs_on_a_fresh_database(pg_dsn):
    script = core.export_schema(_shop())
    assert script.startswith("DO $$ BEGIN\n    IF to_regnamespace('_zorva') IS NULL THEN\n")
    assert 'END $$;\n\nCREATE SCHEMA IF NOT EXISTS "shop";\n\n' in script
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        # Without the internal schema the first statement says what to run first.
        with pytest.raises(psycopg.errors.InvalidSchemaName) as caught:
            conn.execute(script)
        assert caught.value.diag.message_primary == (
            'schema "_zorva" does not exist: run the DDL of export_stdlib() before this script'
        )
        assert conn.execute("SELECT to_regnamespace('shop')").fetchone() == (None,)
        conn.execute(core.export_stdlib())
        conn.execute(script)
        conn.execute("""INSERT INTO "shop"."Maker" DEFAULT VALUES""")
        conn.execute("""INSERT INTO "shop"."Pro'duct" (name, price, maker_id) SELECT 'Lamp', 3, id FROM "shop"."Maker" """)
        conn.execute("""DELETE FROM "shop"."Maker" """)
        row = conn.execute("""SELECT status::text, maker_id FROM "shop"."Pro'duct" """).fetchone()
        assert row == ("active", None)
        ops = conn.execute("""SELECT string_agg(operation, ',' ORDER BY id) FROM _zorva."SignalOutbox" """).fetchone()
        assert ops == ("INSERT,UPDATE",)
        with pytest.raises(psycopg.errors.CheckViolation):
            conn.execute("""UPDATE "shop"."Pro'duct" SET price = -1""")
        with pytest.raises(psycopg.errors.DuplicateTable):
            conn.execute(script)  # the plain statements run once


def test_export_releases_the_interpreter_lock():
    props = [_prop(f"p{i}", nullable=True, check_constraints=["true"]) for i in range(40)]
    schema = core.SchemaDescriptor(types=[_type(f"T{i}", properties=props) for i in range(1500)])

    scripts = []
    assert runs_beside_other_threads(lambda: scripts.append(core.export_schema(schema)))
    assert all(script.count("CREATE TABLE") == 1500 for script in scripts)


def _things(via):
    """Holder links to Thing, an abstract type with no view of its own: its objects are the rows
    of A and B, so no key can point at one table for it. A and B name Thing in `via`."""
    title = _prop("title")
    thing = _type("Thing", properties=[title], abstract_=True, materialized=False)
    a = _type("A", properties=[title], **{via: ["default::Thing"]})
    b = _type("B", properties=[title], **{via: ["default::Thing"]})
    holder = _type(
        "Holder",
        properties=[_prop("name")],
        links=[core.LinkDescriptor("thing", "default::Thing", False)],
        multilinks=[core.MultiLinkDescriptor("things", "default::Thing")],
    )
    return core.SchemaDescriptor(types=[thing, a, b, holder])


@pytest.mark.parametrize("via", ["interfaces", "parents"])
def test_links_to_an_abstract_type_without_a_view_run_and_read(pg_dsn, via):
    schema = _things(via)
    script = core.export_schema(schema)
    assert 'REFERENCES "public"."Thing"' not in script
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        conn.execute(core.export_stdlib())
        conn.execute(script)
        conn.execute("""INSERT INTO "A" (title) VALUES ('a1')""")
        conn.execute("""INSERT INTO "B" (title) VALUES ('b1'), ('b2')""")

        def run(text):
            return [row[0] for row in conn.execute(core.compile(text, schema).sql).fetchall()]

        run("insert Holder { name := 'h', thing := (select A limit 1), things := B }")
        assert run("select Holder.thing.title") == [("a1",)]
        assert sorted(run("select Holder.things.title")) == [("b1",), ("b2",)]
        # The rows a link points at are held by the implementors' own triggers.
        with pytest.raises(psycopg.errors.ForeignKeyViolation):
            conn.execute("""DELETE FROM "A" """)
        with pytest.raises(psycopg.errors.ForeignKeyViolation):
            conn.execute("""DELETE FROM "B" WHERE title = 'b1'""")
        run("update Holder set { thing := (select B filter .title = 'b2' limit 1) }")
        conn.execute("""DELETE FROM "A" """)
        assert run("select Holder.thing.title") == [("b2",)]
