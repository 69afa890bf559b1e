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
