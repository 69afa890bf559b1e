"""validate_schema_types: every problem of a schema's declared types in one SchemaError."""

import pytest

import zorva._core as core
from lock_watch import runs_beside_other_threads
from zorva import exceptions

DOC = (
    "Compiles every user function body, computed-pointer expression, and\n"
    "property/link default and checks each one's declared type against what\n"
    "its body actually produces — see `zorva_core::validate` for the details\n"
    "and its best-effort scope. Every mismatch found is collected and reported\n"
    "together, joined by newline, as a single `SchemaError`."
)


def _prop(name, pg_type="text", nullable=False, **kwargs):
    return core.PropertyDescriptor(name, pg_type, nullable, **kwargs)


def _type(name, properties=(), computed=(), **kwargs):
    props = [_prop("id", "uuid", default_sql="uuidv7()", is_pk=True), *properties]
    return core.TypeDescriptor(name, "default", name, props, [], [], list(computed), materialized=False, **kwargs)


def test_signature_and_docstring():
    assert core.validate_schema_types.__text_signature__ == "(schema)"
    assert core.validate_schema_types.__doc__.endswith(DOC)


def test_a_clean_schema_gives_none():
    assert core.validate_schema_types(core.SchemaDescriptor()) is None
    user = _type("User", [_prop("name"), _prop("age", "int8", default_vexl="18")],
                 [core.ComputedDescriptor("shout", ".name ++ '!'", return_type="text")])
    assert core.validate_schema_types(schema=core.SchemaDescriptor(types=[user])) is None


def test_every_problem_in_one_schema_error():
    user = _type(
        "User",
        [_prop("name"), _prop("at", nullable=True)],
        [core.ComputedDescriptor("n", ".name", return_type="int8")],
        partition=core.PartitionDescriptor("at", "daily", 2),
    )
    with pytest.raises(exceptions.SchemaError) as caught:
        core.validate_schema_types(core.SchemaDescriptor(types=[user]))
    error = caught.value
    assert error.message == (
        "Partition on 'default::User' names property 'at' of type 'text' — the partition key must be a datetime "
        "or date property\n"
        "Partition on 'default::User' names optional property 'at' — a partition key can never be empty\n"
        "return type mismatch in computed pointer 'default::User.n (computed)': declared int8, expression produces text"
    )
    assert str(error) == error.message
    assert error.message.count("\n") == 2 and not error.message.endswith("\n")
    assert (error.query, error.line, error.col, error.position_start, error.position_end) == (None,) * 5


def test_a_quoted_handler_is_cut_between_characters():
    handler = "é" * 100
    user = _type("User", triggers=[core.TriggerDescriptor(1, "After", handler)])
    with pytest.raises(exceptions.SchemaError) as caught:
        core.validate_schema_types(core.SchemaDescriptor(types=[user]))
    assert caught.value.message.startswith("default::User (trigger) `" + "é" * 80 + "…`: ")


@pytest.mark.parametrize("argument", [None, "schema", core.TypeDescriptor("T", "default", "t", [], [], [], [])])
def test_a_non_schema_argument_is_a_type_error_naming_schema(argument):
    with pytest.raises(TypeError) as caught:
        core.validate_schema_types(argument)
    assert "SchemaDescriptor" in str(caught.value)
    assert "while processing 'schema'" in getattr(caught.value, "__notes__", [])


def test_validation_releases_the_interpreter_lock():
    computed = [core.ComputedDescriptor(f"c{i}", ".name ++ 'x'", return_type="text") for i in range(20)]
    schema = core.SchemaDescriptor(types=[_type(f"T{i}", [_prop("name")], computed) for i in range(300)])
    results = []
    assert runs_beside_other_threads(lambda: results.append(core.validate_schema_types(schema)))
    assert results and all(r is None for r in results)


def _problems(schema):
    with pytest.raises(exceptions.SchemaError) as caught:
        core.validate_schema_types(schema)
    return caught.value.message.split("\n")


KNOWN_TYPES = [
    "text", "int8", "integer", "bool", "numeric(10,2)", "varchar(20)", "character varying(20)[]", "timestamptz(3)",
    "time with time zone", "interval day to second", "double precision", "float", '"char"', "int4range",
    "tstzmultirange", "jsonb", "bytea", "inet", "vector(3)", "geometry(Point, 4326)", "_int4", "text[][]",
    '"library"."LoanState"', '"library"."LoanState"[]', '"library"."Isbn"', '"library"."Point_t"',
    "__nt__:library::Point", "__nt__:library::Point[]",
]


def test_property_types_must_name_a_type():
    def schema(*types):
        props = [_prop(f"p{i}", t, True) for i, t in enumerate(types)]
        loan = core.TypeDescriptor("Loan", "library", "Loan", [_prop("id", "uuid", is_pk=True), *props], [], [], [])
        return core.SchemaDescriptor(
            types=[loan],
            scalars=[core.ScalarDescriptor("Isbn", "library", "str", "text")],
            enums=[core.EnumDescriptor("LoanState", "library", ["Open", "Closed"])],
            named_tuples=[
                core.NamedTupleDescriptor("Point", "library", members=[core.TupleMember("x", "scalar", pg_type="int8")])
            ],
        )

    assert core.validate_schema_types(schema(*KNOWN_TYPES)) is None
    neither = "which is neither a type PostgreSQL or the standard library knows nor a declared enum, scalar or tuple"
    enum = '"library"."LoanState"'
    written = ["library::LoanState", "text; DROP TABLE x", "__nt__:library::Pont", '"library"."Loanstate"']
    assert _problems(schema(*written)) == [
        f"property 'library::Loan.p0' has type 'library::LoanState', {neither} — did you mean '{enum}'?",
        f"property 'library::Loan.p1' has type 'text; DROP TABLE x', {neither}",
        f"property 'library::Loan.p2' has type '__nt__:library::Pont', {neither} — did you mean "
        "'__nt__:library::Point'?",
        f"property 'library::Loan.p3' has type '\"library\".\"Loanstate\"', {neither} — did you mean '{enum}'?",
    ]


def test_a_single_value_declared_for_many_and_objects_in_a_str_global():
    user = _type("User", [_prop("name")])
    post = core.TypeDescriptor(
        "Post", "default", "Post", [_prop("id", "uuid", is_pk=True), _prop("title")], [],
        [core.MultiLinkDescriptor("authors", "default::User")],
        [core.ComputedDescriptor("by", ".authors.name ?? 'anonymous'", return_type="text"),
         core.ComputedDescriptor("by_all", ".authors.name ?? 'anonymous'", return_type="text[]")],
    )
    schema = core.SchemaDescriptor(
        types=[user, post],
        globals=[
            core.GlobalDescriptor("me", "default", "str", False, computed_expr="select User limit 1"),
            core.GlobalDescriptor("my_id", "default", "uuid", False, computed_expr="select User limit 1"),
            core.GlobalDescriptor("admins", "default", "default::User", False, computed_expr="select User"),
            core.GlobalDescriptor("my_name", "default", "str", False,
                                  computed_expr="select (select User limit 1).name"),
        ],
    )
    assert _problems(schema) == [
        "cardinality mismatch in computed pointer 'default::Post.by (computed)': declared text, a single value, but "
        "the expression is a conditional or '??' with a side that crosses a multilink, so it yields many values — "
        "declare it as an array (e.g. Computed[zorva.Array[...], …]) or reduce it to one value (e.g. with "
        "'limit 1', 'assert_single()', or an aggregate)",
        "type mismatch in computed global 'default::me': declared str, but the expression selects default::User "
        "objects, which a query reads as their ids — select one of their values instead (e.g. '.name') or declare "
        "it as uuid",
    ]


def test_an_implementor_declares_the_pointers_of_its_interfaces():
    def clinic_type(name, properties=(), links=(), **kwargs):
        props = [_prop("id", "uuid", default_sql="uuidv7()", is_pk=True), *properties]
        return core.TypeDescriptor(name, "clinic", name, props, list(links), [], [], **kwargs)

    person = clinic_type("Person", [_prop("name"), _prop("email", nullable=True), _prop("born", "date", True)],
                         abstract_=True)
    insured = clinic_type("Insured", [], [core.LinkDescriptor("insurer", "clinic::Person", True)], abstract_=True)
    doctor = clinic_type("Doctor", [_prop("name"), _prop("email", nullable=True), _prop("born", "date", True)],
                         interfaces=["clinic::Person"])
    patient = clinic_type("Patient", [_prop("email", nullable=True)], interfaces=["clinic::Person", "clinic::Insured"])
    schema = core.SchemaDescriptor(types=[person, insured, doctor, patient])
    assert _problems(schema) == [
        "type 'clinic::Patient' lists the interface 'clinic::Person' but not its pointers 'name', 'born' — declare "
        "them on 'clinic::Patient' too: an implementor declares each pointer of its interfaces itself",
        "type 'clinic::Patient' lists the interface 'clinic::Insured' but not its pointer 'insurer' — declare it on "
        "'clinic::Patient' too: an implementor declares each pointer of its interfaces itself",
    ]
    # Without the check the schema validated, and the pointer was nowhere to be read.
    with pytest.raises(exceptions.UnknownLinkError):
        core.compile("select Patient { name }", schema)
