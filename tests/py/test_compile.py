"""compile, compile_script, clear_query_cache, compile_fill_expr and CompiledQuery."""

import threading

import pytest

import zorva._core as core
from golden import GOLDEN, schema_text
from lock_watch import runs_beside_other_threads
from zorva import exceptions


def _prop(name, pg_type="text", nullable=False, **kwargs):
    return core.PropertyDescriptor(name, pg_type, nullable, **kwargs)


def _schema():
    user = core.TypeDescriptor(
        "User",
        "default",
        "User",
        [_prop("id", "uuid", is_pk=True), _prop("name"), _prop("age", "int8", True)],
        [core.LinkDescriptor("best_friend", "default::User", True)],
        [],
        [],
    )
    return core.SchemaDescriptor(types=[user])


@pytest.fixture
def schema():
    core.clear_query_cache()
    return _schema()


def test_signatures_and_docs():
    assert core.compile.__text_signature__ == "(query, schema, *, allow_user_specified_id=False)"
    assert core.compile_script.__text_signature__ == "(query, schema, *, allow_user_specified_id=False)"
    assert core.clear_query_cache.__text_signature__ == "()"
    assert core.compile_fill_expr.__text_signature__ == "(type_name, expr_str, schema)"
    assert core.compile_script.__doc__.endswith("one element\nfor an ordinary single-statement query.")
    assert core.clear_query_cache.__doc__.endswith("so stale compiled SQL is not reused against the new schema.")
    assert "Raises `VexlSyntaxError` if the expression contains query parameters ($name)." in (
        core.compile_fill_expr.__doc__
    )
    cls = core.CompiledQuery
    assert cls.warnings.__text_signature__ == "($self)"
    assert cls.mutates.__doc__.startswith("True when executing this statement writes to any of `tags`")
    with pytest.raises(TypeError):
        cls()


def test_property_values_and_key_orders(schema):
    q = core.compile("select User { name, best_friend: { name } } filter .name = $n", schema)
    assert q.sql.startswith("SELECT")
    assert len(q.shape_id) == 16 and int(q.shape_id, 16) >= 0
    assert q.param_names == ["n"]
    assert q.param_tuple_types == [None]
    assert q.tags == ["public.User"]
    assert q.mutates is False
    assert q.inference_plan is None
    shape = q.shape
    assert list(shape) == ["kind", "name", "type_name", "position", "has_implicit_id", "cardinality", "pointers"]
    assert shape["kind"] == "object" and shape["cardinality"] == "many"
    assert shape["type_name"] == "default::User"
    link = next(p for p in shape["pointers"] if p.get("name") == "best_friend")
    assert link["kind"] == "object" and link["cardinality"] in ("required", "optional", "many")
    name = next(p for p in shape["pointers"] if p.get("name") == "name")
    assert list(name) == ["kind", "name", "position"]

    scalar = core.compile("select 1", schema).shape
    assert next(iter(scalar)) == "kind"
    tuple_shape = core.compile("select (a := 1, b := 'x')", schema).shape
    assert list(tuple_shape) == ["kind", "name", "position", "names", "type_name", "elements"]
    assert tuple_shape["names"] == ["a", "b"] and tuple_shape["type_name"] is None


def test_every_compile_makes_new_objects_over_one_record(schema):
    a = core.compile("select User { name }", schema)
    b = core.compile("select User { name }", schema)
    assert a is not b
    for prop in ("sql", "shape_id", "param_names", "shape", "param_tuple_types", "tags", "mutates"):
        assert getattr(a, prop) == getattr(b, prop)
    assert a.shape is not a.shape  # built anew on each access
    assert a.warnings() == b.warnings() == []
    assert a.warnings() is not a.warnings()
    with pytest.raises(AttributeError):
        a.sql = "x"


def test_scripts(schema):
    assert core.compile_script("", schema) == []
    one = core.compile_script("select 1", schema)
    assert len(one) == 1 and one[0].sql == core.compile("select 1", schema).sql
    three = core.compile_script("select 1; select User { name }; select 'x'", schema)
    assert [type(q) for q in three] == [core.CompiledQuery] * 3


@pytest.mark.parametrize(
    "call, parameter",
    [
        (lambda s: core.compile("select 1", s, allow_user_specified_id=1), "allow_user_specified_id"),
        (lambda s: core.compile_script("select 1", s, allow_user_specified_id=1), "allow_user_specified_id"),
        (lambda s: core.compile("select 1", "schema"), "schema"),
        (lambda s: core.compile_script("select 1", None), "schema"),
        (lambda s: core.compile(b"select 1", s), "query"),
        (lambda s: core.compile_fill_expr(1, "0", s), "type_name"),
        (lambda s: core.compile_fill_expr("default::User", None, s), "expr_str"),
    ],
)
def test_argument_errors_name_the_parameter(schema, call, parameter):
    with pytest.raises(TypeError) as caught:
        call(schema)
    assert f"while processing '{parameter}'" in getattr(caught.value, "__notes__", [])


def test_flag_is_keyword_only_and_accepts_bool(schema):
    assert core.compile("select 1", schema, allow_user_specified_id=True).sql
    with pytest.raises(TypeError):
        core.compile("select 1", schema, True)


def test_errors_point_into_the_compiled_text(schema):
    with pytest.raises(exceptions.UnknownTypeError):
        core.compile("select Nosuch", schema)
    with pytest.raises(exceptions.InvalidQueryError) as caught:
        core.compile("select User {", schema)
    assert caught.value.query == "select User {"
    script = "select 1;\nselect (;"
    with pytest.raises(exceptions.InvalidQueryError) as caught:
        core.compile_script(script, schema)
    assert caught.value.query == script and caught.value.line == 2


def test_fill_expression_syntax_error_points_inside_the_expression(schema):
    with pytest.raises(exceptions.InvalidQueryError) as caught:
        core.compile_fill_expr("default::User", "(1 +", schema)
    assert caught.value.query == "(1 +"
    assert caught.value.position_start is not None and caught.value.position_start <= len("(1 +")


@pytest.mark.parametrize(
    ("text", "sql"),
    [
        (".name ++ '!'", "(\"User\".\"name\" || '!')"),
        ("(.age ?? 0) + 1", '(COALESCE("User"."age", 0) + 1)'),
    ],
)
def test_fill_expression_reads_the_row_through_its_table_name(schema, text, sql):
    got = core.compile_fill_expr("default::User", text, schema)
    assert got == sql


def test_a_junction_types_fill_reads_its_link_properties_unqualified():
    # Its rows sit in the table of each link that names it ("User.tags"), not
    # in a table of its own name.
    links = core.SchemaDescriptor.from_json(schema_text(GOLDEN / "links"))
    assert core.compile_fill_expr("default::Tagging", ".weight + 1", links) == '("weight" + 1)'


@pytest.mark.parametrize(
    ("text", "filled"),
    [
        (".name ++ '!'", [("ann", "ann!"), ("bob", "bob!"), ("cy", "cy!")]),
        # Walks to the type itself: the sub-select reads the same table, and the
        # row's own columns must not be taken for the sub-select's.
        (".best_friend.name", [("ann", "bob"), ("bob", "cy"), ("cy", None)]),
        ("<str>count(.<best_friend[is User])", [("ann", "0"), ("bob", "1"), ("cy", "1")]),
        (".best_friend.best_friend.name ?? '-'", [("ann", "cy"), ("bob", "-"), ("cy", "-")]),
    ],
)
def test_fill_expression_fills_each_row_in_an_update_of_its_table(schema, pg_dsn, text, filled):
    import psycopg

    sql = core.compile_fill_expr("default::User", text, schema)
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        conn.execute(
            'CREATE TABLE "User" (id uuid PRIMARY KEY, name text NOT NULL, age int8, best_friend_id uuid, filled text)'
        )
        conn.execute(
            """INSERT INTO "User" (id, name, best_friend_id) VALUES
            ('00000000-0000-0000-0000-000000000003', 'cy', NULL),
            ('00000000-0000-0000-0000-000000000002', 'bob', '00000000-0000-0000-0000-000000000003'),
            ('00000000-0000-0000-0000-000000000001', 'ann', '00000000-0000-0000-0000-000000000002')"""
        )
        # As the migration diff writes a fill.
        conn.execute(f'UPDATE "public"."User" SET "filled" = {sql} WHERE "filled" IS NULL;')
        assert conn.execute('SELECT name, filled FROM "User" ORDER BY name').fetchall() == filled


@pytest.mark.parametrize(
    ("type_name", "text", "message"),
    [
        ("default::User", ".name ++ <str>$x", "fill expressions may not contain query parameters"),
        ("default::Nosuch", "1", "unknown type 'default::Nosuch'"),
        ("default::User", ".nosuch", "nosuch"),
    ],
)
def test_fill_expression_refusals(schema, type_name, text, message):
    with pytest.raises(exceptions.InvalidQueryError, match=message):
        core.compile_fill_expr(type_name, text, schema)


def _with_computed(expression):
    t = core.TypeDescriptor(
        "T", "default", "T", [_prop("id", "uuid", is_pk=True), _prop("a", "int8")], [], [],
        [core.ComputedDescriptor("c", expression)],
    )
    return core.SchemaDescriptor(types=[t])


def test_one_text_against_two_schemas_gives_each_its_own_sql(schema):
    plus_one, plus_two = _with_computed(".a + 1"), _with_computed(".a + 2")
    first = core.compile("select T { c }", plus_one)
    second = core.compile("select T { c }", plus_two)
    assert '("t0"."a" + 1)' in first.sql
    assert '("t0"."a" + 2)' in second.sql
    # Each stays cached; a schema object of the same content shares the entry.
    assert core.compile("select T { c }", plus_one).sql == first.sql
    assert core.compile("select T { c }", _with_computed(".a + 2")).sql == second.sql
    with pytest.raises(exceptions.UnknownTypeError):
        core.compile("select T { c }", core.SchemaDescriptor())
    core.clear_query_cache()
    assert first.sql  # still readable
    assert core.compile("select T { c }", plus_one).sql == first.sql


def test_other_threads_run_during_a_long_script(schema):
    text = ";\n".join(f"select User {{ name, best_friend: {{ name }} }} filter .age = {i}" for i in range(2000))
    assert runs_beside_other_threads(lambda: core.compile_script(text, schema))


def test_threads_compile_at_once(schema):
    errors = []

    def work(k):
        try:
            for i in range(200):
                assert core.compile(f"select {i % 50 + k}", schema).sql
        except Exception as e:  # noqa: BLE001
            errors.append(e)

    threads = [threading.Thread(target=work, args=(k,)) for k in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert errors == []


@pytest.mark.parametrize(
    "query",
    [
        "select sequence_next(Ticket)",
        "select random()",
        "select User { name } filter .age > <int64>(random() * 10)",
        "select uuid_generate_v7()",
        "select datetime_current()",
        "select crypto::gen_salt()",
    ],
)
def test_a_statement_calling_a_volatile_or_writing_function_is_no_read_to_cache(schema, query):
    # A cache layer keeps what does not mutate: one sequence number, one random value, one
    # clock reading would be served to every later caller.
    ticket = core.ScalarDescriptor("Ticket", "default", "int64", "int8", is_sequence=True)
    q = core.compile(query, core.SchemaDescriptor(types=schema.types, scalars=[ticket]))
    assert q.mutates is True
    assert core.compile("select User { name } filter .age > 3", schema).mutates is False


def test_a_statement_calling_a_schema_function_that_calls_a_volatile_one_is_no_read_to_cache(schema):
    # The call of `random` sits in a body the statement's own compile never sees: through
    # one function or a chain of them, the one answer must not be kept for every caller.
    ticket = core.ScalarDescriptor("Ticket", "default", "int64", "int8", is_sequence=True)

    def fn(name, body, returns="float8"):
        return core.FunctionDescriptor(name, "default", [], returns, body)

    functions = [
        fn("roll", "select random()"),
        fn("roll_twice", "select default::roll() + default::roll()"),
        fn("next_ticket", "select sequence_next(Ticket)", "int8"),
        fn("steady", "select 1.5"),
        fn("steady_twice", "select default::steady() * 2"),
    ]
    described = core.SchemaDescriptor(types=schema.types, scalars=[ticket], functions=functions)
    for name in ("roll", "roll_twice", "next_ticket"):
        assert core.compile(f"select default::{name}()", described).mutates is True, name
    for name in ("steady", "steady_twice"):
        assert core.compile(f"select default::{name}()", described).mutates is False, name
