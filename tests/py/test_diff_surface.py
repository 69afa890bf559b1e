"""The Python surface of the schema diff: names in their order, signatures, docstrings, strict
argument conversion, the classes, and the edge cases of each function, all without a server."""

import inspect
import json

import pytest

import zorva._core as core
from lock_watch import runs_beside_other_threads
from zorva._core import DbState, DeferredIndex, Guidance, MigrationStep

DIFF_NAMES = [
    "DbState",
    "Guidance",
    "MigrationStep",
    "DeferredIndex",
    "diff_schema",
    "diff_states",
    "detect_type_renames",
    "detect_col_renames",
    "compile_fill_expr",
    "detect_fill_required",
    "diff_schema_ops_with_renames_and_fills",
    "diff_schema_steps_with_renames_and_fills",
    "schema_to_db_state_json",
    "missing_extension_ddl",
    "db_state_from_json",
    "schema_content_changed",
    "index_amendment_ops",
    "changed_index_backfills",
    "deferred_index_backfills",
]

SIGNATURES = {
    "diff_schema": "(target, current)",
    "diff_states": "(before, after)",
    "db_state_from_json": "(json)",
    "schema_to_db_state_json": "(schema)",
    "detect_col_renames": "(target, current, guidance)",
    "detect_type_renames": "(target, current, guidance)",
    # The confirmed renames are optional, so that a call without them keeps its meaning.
    "detect_fill_required": "(target, current, type_renames=None, col_renames=None)",
    "missing_extension_ddl": "(target, current)",
    "schema_content_changed": "(target, previous)",
    "index_amendment_ops": "(target, previous, for_migration)",
    "changed_index_backfills": "(target, previous)",
    "deferred_index_backfills": "(schema)",
    "diff_schema_ops_with_renames_and_fills": "(target, current, type_renames, col_renames, fills)",
    "diff_schema_steps_with_renames_and_fills": "(target, current, type_renames, col_renames, fills)",
}

METHOD_SIGNATURES = {
    (Guidance, "ban_type_rename"): "($self, old_module, old_table, new_module, new_table)",
    (Guidance, "ban_col_rename"): "($self, module, table, old_col, new_col)",
    (MigrationStep, "qualified_name"): "($self, schema)",
    (MigrationStep, "implements"): "($self, schema)",
    (MigrationStep, "resolved_ddl"): "($self, overrides)",
    (MigrationStep, "python_snippet"): "($self, schema)",
}


def _prop(name, pg_type="text", nullable=False, **kwargs):
    return core.PropertyDescriptor(name, pg_type, nullable, **kwargs)


def _id():
    return _prop("id", "uuid", default_sql="uuidv7()", is_pk=True)


def _type(name, module="default", properties=(), links=(), multilinks=(), table=None, **kwargs):
    return core.TypeDescriptor(
        name, module, table or name, [_id(), *properties], list(links), list(multilinks), [], **kwargs
    )


def _schema(*types, **kwargs):
    return core.SchemaDescriptor(types=list(types), **kwargs)


def _state(schema):
    return core.db_state_from_json(core.schema_to_db_state_json(schema))


EMPTY = core.SchemaDescriptor()


def _blog():
    named = core.TypeDescriptor("Named", "default", "Named", [_prop("name")], [], [], [], abstract_=True)
    post = _type(
        "Post",
        properties=[_prop("name"), _prop("title"), _prop("score", "numeric", check_constraints=["score >= 0"])],
        table="posts",
        interfaces=["default::Named"],
        search_indexes=[core.SearchIndexDescriptor("Meilisearch", [core.SearchPointerDescriptor("title", "A")])],
    )
    return _schema(named, post, core.TypeDescriptor("Tag", "blog", "Tag", [_id()], [], [], []))


def test_names_come_in_their_order():
    names = core.__all__
    present = [n for n in DIFF_NAMES if n in names]
    assert set(DIFF_NAMES) - set(present) <= {"compile_fill_expr"}
    first = names.index("DbState")
    assert names[first : first + len(present)] == present
    assert names[first - 1] == "blank_migration_body"
    assert names.index("cache_init") > first + len(present) - 1


@pytest.mark.parametrize(("name", "signature"), sorted(SIGNATURES.items()))
def test_signatures_and_docstrings(name, signature):
    function = getattr(core, name)
    assert function.__text_signature__ == signature
    assert str(inspect.signature(function)) == signature
    assert function.__doc__ and function.__module__ == "zorva._core"
    defaults = [p.name for p in inspect.signature(function).parameters.values() if p.default is not inspect.Parameter.empty]
    assert defaults == (["type_renames", "col_renames"] if name == "detect_fill_required" else [])


def test_classes():
    for cls in (DbState, Guidance, MigrationStep, DeferredIndex):
        assert cls.__module__ == "zorva._core"
        assert cls.__qualname__ == cls.__name__
        assert cls.__bases__ == (object,)
        assert cls.__doc__
    for cls in (DbState, MigrationStep, DeferredIndex):
        with pytest.raises(TypeError):
            cls()
    assert Guidance.__text_signature__ == "()"
    assert DbState.__doc__ == (
        "Mutable snapshot of live PostgreSQL structure, built from pg_catalog queries.\n"
        "Pass to `diff_schema()` to compute the DDL needed to reach the target schema."
    )
    for (cls, name), signature in METHOD_SIGNATURES.items():
        assert getattr(cls, name).__text_signature__ == signature


def test_guidance_takes_no_arguments_and_keeps_a_pair_once():
    with pytest.raises(TypeError):
        Guidance(1)
    g = Guidance()
    assert g.banned_type_renames == set() and g.banned_col_renames == set()
    g.ban_type_rename("default", "Author", "default", "Writer")
    g.ban_type_rename(old_module="default", old_table="Author", new_module="default", new_table="Writer")
    g.ban_col_rename("default", "Post", "title", "headline")
    assert g.banned_type_renames == {("default", "Author", "default", "Writer")}
    assert g.banned_col_renames == {("default", "Post", "title", "headline")}
    with pytest.raises(TypeError) as refused:
        g.ban_col_rename("default", "Post", b"title", "headline")
    assert refused.value.__notes__ == ["while processing 'old_col'"]
    with pytest.raises(AttributeError):
        g.banned_type_renames = set()


def _refusal(call):
    with pytest.raises(TypeError) as refused:
        call()
    return refused.value.__notes__


def test_arguments_are_converted_strictly_before_any_work():
    s = _blog()
    state = _state(s)
    cases = [
        (lambda: core.diff_schema(state, state), "target"),
        (lambda: core.diff_schema(s, s), "current"),
        (lambda: core.diff_states(state, None), "after"),
        (lambda: core.detect_type_renames(s, state, None), "guidance"),
        (lambda: core.detect_col_renames(s, state, ("x",)), "guidance"),
        (lambda: core.schema_content_changed(state, None), "target"),
        (lambda: core.schema_content_changed(s, state), "previous"),
        (lambda: core.index_amendment_ops(s, None, 1), "for_migration"),
        (lambda: core.index_amendment_ops(s, None, None), "for_migration"),
        (lambda: core.changed_index_backfills(None, s), "target"),
        (lambda: core.deferred_index_backfills(None), "schema"),
        (lambda: core.schema_to_db_state_json("{}"), "schema"),
        (lambda: core.db_state_from_json(b"{}"), "json"),
        (lambda: core.db_state_from_json(None), "json"),
        (lambda: core.missing_extension_ddl(s, None), "current"),
        (lambda: core.diff_schema_ops_with_renames_and_fills(s, state, "abcd", [], []), "type_renames"),
        (lambda: core.diff_schema_ops_with_renames_and_fills(s, state, [], "abcd", []), "col_renames"),
        (lambda: core.diff_schema_ops_with_renames_and_fills(s, state, [], [], [("a", "b", "c")]), "fills"),
        (lambda: core.diff_schema_ops_with_renames_and_fills(s, state, [], [], [["a", "b", "c", "d"]]), "fills"),
        (lambda: core.diff_schema_steps_with_renames_and_fills(s, state, [("a", "b", "c", 1)], [], []), "type_renames"),
        (lambda: core.diff_schema_steps_with_renames_and_fills(s, state, [], [], None), "fills"),
        (lambda: core.detect_fill_required(s, state, "abcd"), "type_renames"),
        (lambda: core.detect_fill_required(s, state, None, [("a", "b", "c")]), "col_renames"),
    ]
    for call, parameter in cases:
        assert _refusal(call) == [f"while processing '{parameter}'"], parameter
    with pytest.raises(TypeError):
        core.diff_schema(s)
    with pytest.raises(TypeError):
        core.diff_schema(s, state, state)
    # Any sequence other than a str is accepted, by position or keyword, and handed on unchecked.
    ops = core.diff_schema_ops_with_renames_and_fills(
        target=s, current=state, type_renames=(), col_renames=[], fills=(("blog", "Nope", "c", "1"),)
    )
    assert ops[0] == ('UPDATE "blog"."Nope" SET "c" = 1 WHERE "c" IS NULL;', False) and len(ops) == 2


def test_edge_cases_of_a_missing_previous_schema():
    s = _blog()
    assert core.index_amendment_ops(s, None, True) == []
    assert core.changed_index_backfills(s, None) == []
    assert core.schema_content_changed(s, None) is True
    assert core.schema_content_changed(EMPTY, None) is False
    assert core.schema_content_changed(s, _blog()) is False


def test_diff_schema_gives_texts_and_diff_states_pairs():
    s = _blog()
    empty = core.db_state_from_json("{}")
    statements = core.diff_schema(s, empty)
    assert statements and all(type(x) is str for x in statements)
    pairs = core.diff_states(empty, _state(s))
    assert pairs and all(type(p) is tuple and len(p) == 2 and type(p[0]) is str and type(p[1]) is bool for p in pairs)
    assert core.diff_states(_state(s), _state(s)) == []
    assert core.diff_schema(EMPTY, empty) == []


def test_db_state_json_round_trip_and_reading_errors():
    s = _blog()
    text = core.schema_to_db_state_json(s)
    assert json.loads(text)
    assert core.schema_to_db_state_json(EMPTY) != text
    with pytest.raises(ValueError) as bad:
        core.db_state_from_json("not json")
    assert str(bad.value) == "expected ident at line 1 column 2"
    with pytest.raises(ValueError):
        core.db_state_from_json('{"tables": 5}')
    # The state read back is the schema's own: nothing left to do for its tables.
    assert core.diff_states(core.db_state_from_json(text), _state(s)) == []


def test_steps_and_their_methods():
    s = _blog()
    steps = core.diff_schema_steps_with_renames_and_fills(s, core.db_state_from_json("{}"), [], [], [])
    assert all(type(step) is MigrationStep for step in steps)
    by_kind = {}
    for step in steps:
        by_kind.setdefault(step.kind, []).append(step)
        assert step.verb in {"create", "alter", "drop", "rename"}
        assert step.prompt and step.object_desc
        assert all(type(sql) is str and type(flag) is bool for sql, flag in step.ddl)
        assert step.resolved_ddl({}) == step.ddl
        with pytest.raises(AttributeError):
            step.prompt = "x"
    module = next(step for step in by_kind["module"] if step.qualified_name(s) == "blog")
    assert module.python_snippet(s) is None
    assert module.implements(s) == []
    posts = next(step for step in by_kind["table"] if step.qualified_name(s) == "default::Post")
    assert posts.implements(s) == ["default::Named"]
    assert posts.python_snippet(s) == "@zorva.type\nclass Post:\n    name: str\n    title: str\n    score: zorva.Decimal"
    assert posts.implements(EMPTY) == [] and posts.qualified_name(EMPTY) is None
    # The checks of a table form a step of their own, keyed by "{table}#checks": no type has that table.
    (checks,) = [step for step in by_kind["foreign_key"] if any("CHECK" in sql for sql, _ in step.ddl)]
    assert checks.qualified_name(s) is None and checks.python_snippet(s) is None
    view = by_kind["view"][0]
    assert view.qualified_name(s) == "default::Named"
    assert view.implements(s) == []
    assert view.python_snippet(s) == "@zorva.interface\nclass Named:\n    name: str"
    assert _refusal(lambda: posts.resolved_ddl({"a": 1})) == ["while processing 'overrides'"]
    assert _refusal(lambda: posts.resolved_ddl([("a", "b")])) == ["while processing 'overrides'"]
    assert _refusal(lambda: posts.qualified_name(None)) == ["while processing 'schema'"]


def test_the_composite_rebuild_step_names_nothing():
    def pair(*extra):
        members = [core.TupleMember("x", "scalar", pg_type="int4"), *extra]
        return core.SchemaDescriptor(named_tuples=[core.NamedTupleDescriptor("Pair", "default", members=members)])

    before, after = pair(), pair(core.TupleMember("y", "scalar", pg_type="text"))
    (created,) = core.diff_schema_steps_with_renames_and_fills(before, core.db_state_from_json("{}"), [], [], [])
    assert created.kind == "tuple_type"
    assert created.python_snippet(before) == "@zorva.named_tuple\nclass Pair:\n    x: int"
    (rebuild,) = core.diff_schema_steps_with_renames_and_fills(after, _state(before), [], [], [])
    assert (rebuild.kind, rebuild.verb) == ("tuple_type", "alter")
    assert rebuild.qualified_name(after) is None and rebuild.python_snippet(after) is None


def test_deferred_indexes():
    s = _blog()
    (deferred,) = core.deferred_index_backfills(s)
    assert type(deferred) is DeferredIndex
    assert deferred.type_name == "default::Post"
    assert deferred.index_kind == "Meilisearch"
    assert deferred.index_name is None
    assert deferred.table == '"public"."posts"'
    assert "INSERT INTO" in deferred.backfill_sql
    assert repr(deferred) == "<DeferredIndex default::Post Meilisearch>"
    assert [repr(d) for d in core.changed_index_backfills(s, EMPTY)] == [repr(deferred)]
    assert core.changed_index_backfills(s, _blog()) == []
    named = core.TypeDescriptor(
        'Q"t',
        "default",
        'Q"t',
        [_id(), _prop("v", "vector")],
        [],
        [],
        [],
        vector_indexes=[core.VectorIndexDescriptor(["v"], "m", "cosine", 3, index_name='a"b\\c\n')],
    )
    (vector,) = core.deferred_index_backfills(_schema(named))
    assert vector.table == '"public"."Q""t"'
    assert repr(vector) == '<DeferredIndex default::Q"t Vector "a\\"b\\\\c\\n">'


def test_the_four_long_calls_release_the_interpreter_lock():
    props = [_prop(f"p{i}", nullable=True) for i in range(40)]
    big = _schema(*[_type(f"T{i}", properties=props) for i in range(1500)])
    text = core.schema_to_db_state_json(big)
    state = core.db_state_from_json(text)
    empty = core.db_state_from_json("{}")
    assert runs_beside_other_threads(lambda: core.schema_to_db_state_json(big))
    assert runs_beside_other_threads(lambda: core.db_state_from_json(text))
    assert runs_beside_other_threads(lambda: core.diff_schema(big, empty))
    assert runs_beside_other_threads(lambda: core.diff_states(empty, state))
