"""SchemaDescriptor: assembling a schema, its read-only views, its JSON form and
the cache-tag lookup."""

import pytest

import zorva._core as core
from lock_watch import runs_beside_other_threads

EMPTY_JSON = '{"types":[],"scalars":[],"enums":[],"named_tuples":[],"globals":[],"functions":[],"aliases":[],"channels":[]}'


def _type(name, module="default", table=None, **kwargs):
    return core.TypeDescriptor(name, module, table or name.lower(), [], [], [], [], **kwargs)


def test_empty_schema():
    s = core.SchemaDescriptor()
    counts = (s.type_count, s.scalar_count, s.enum_count, s.named_tuple_count, s.global_count)
    assert counts == (0, 0, 0, 0, 0)
    assert (s.types, s.channels, s.globals()) == ([], [], [])
    assert s.to_json() == EMPTY_JSON
    assert core.SchemaDescriptor(types=None, channels=None).to_json() == EMPTY_JSON
    assert len(s.to_json().encode()) == 109


def test_class_signature_and_docs():
    cls = core.SchemaDescriptor
    assert cls.__text_signature__ == (
        "(*, types=None, scalars=None, enums=None, named_tuples=None, globals=None, functions=None, "
        "aliases=None, channels=None)"
    )
    assert cls.__doc__
    assert cls.globals.__text_signature__ == "($self)"
    assert cls.globals.__doc__ == (
        "Return global descriptors as a list of dicts for the REPL and client.\n"
        "Each dict has keys: name, module, qualified_name, scalar_type, required, computed."
    )
    assert cls.to_json.__text_signature__ == "($self)"
    assert cls.from_json.__text_signature__ == "(json)"
    assert cls.type_name_for_tag.__text_signature__ == "($self, tag)"
    assert "source of truth" in cls.channels.__doc__


def test_lists_counts_and_copies():
    scalar = core.ScalarDescriptor("S", "default", "str", "text")
    channel = core.ChannelDescriptor("c", "default", "w", "scalar", payload_scalar_pg_type="int4")
    s = core.SchemaDescriptor(
        types=(_type("A"), _type("A")),
        scalars=[scalar],
        enums=[core.EnumDescriptor("E", "default", ["x"])],
        named_tuples=[core.NamedTupleDescriptor("N", "default"), core.NamedTupleDescriptor("N", "default")],
        globals=[core.GlobalDescriptor("g", "default", "int4", False)],
        functions=[core.FunctionDescriptor("f", "default", [], "int4", "select 1")],
        aliases=[core.AliasDescriptor("a", "default", "1")],
        channels=[channel],
    )
    assert (s.type_count, s.scalar_count, s.enum_count, s.named_tuple_count, s.global_count) == (2, 1, 1, 2, 1)
    first, second = s.types, s.types
    assert first is not second and first[0] is not second[0]
    assert [t.name for t in first] == ["A", "A"]
    [c] = s.channels
    assert c is not channel and type(c) is core.ChannelDescriptor
    assert (c.name, c.payload_kind, c.payload_scalar_pg_type) == ("c", "scalar", "int4")


def test_globals_as_dicts():
    s = core.SchemaDescriptor(
        globals=[
            core.GlobalDescriptor("user_id", "auth", "uuid", True),
            core.GlobalDescriptor("now", "default", "timestamptz", False, computed_expr="datetime_current()"),
        ]
    )
    got = s.globals()
    assert got == [
        {"name": "user_id", "module": "auth", "qualified_name": "auth::user_id", "scalar_type": "uuid",
         "required": True, "computed": False},
        {"name": "now", "module": "default", "qualified_name": "default::now", "scalar_type": "timestamptz",
         "required": False, "computed": True},
    ]
    assert list(got[0]) == ["name", "module", "qualified_name", "scalar_type", "required", "computed"]
    assert s.globals() is not got


@pytest.mark.parametrize(
    "call, parameter",
    [
        (lambda: core.SchemaDescriptor(types=[core.ScalarDescriptor("S", "m", "str", "text")]), "types"),
        (lambda: core.SchemaDescriptor(types="types"), "types"),
        (lambda: core.SchemaDescriptor(types=None, channels=[None]), "channels"),
        (lambda: core.SchemaDescriptor(enums=[core.EnumDescriptor("E", "m", [])], aliases=[1]), "aliases"),
        (lambda: core.SchemaDescriptor([]), None),
        (lambda: core.SchemaDescriptor(type=[]), None),
        (lambda: core.SchemaDescriptor.from_json(b"{}"), "json"),
        (lambda: core.SchemaDescriptor().type_name_for_tag(None), "tag"),
    ],
)
def test_argument_errors(call, parameter):
    with pytest.raises(TypeError) as info:
        call()
    expected = [] if parameter is None else [f"while processing '{parameter}'"]
    assert getattr(info.value, "__notes__", []) == expected


@pytest.mark.parametrize(
    "text, message",
    [
        ("", "EOF while parsing a value at line 1 column 0"),
        ("{}", "missing field `types` at line 1 column 2"),
        (EMPTY_JSON.replace('"types":[]', '"types":null'), "invalid type: null, expected a sequence at line 1 column 13"),
        (EMPTY_JSON + "\n{}", "trailing characters at line 2 column 1"),
    ],
)
def test_from_json_errors(text, message):
    with pytest.raises(ValueError) as info:
        core.SchemaDescriptor.from_json(text)
    assert str(info.value) == message
    assert type(info.value) is ValueError


def _full_schema():
    prop = core.PropertyDescriptor(
        "name", "text", False, description="tab\there \"quoted\" \\ é \x1f", check_constraints=["length(name) > 0"],
        tuple_members=[core.TupleMember("x", "scalar", pg_type="int4")],
    )
    link = core.LinkDescriptor("owner", "default::User", True, on_delete=[core.OnDeletePolicy("Target", "Restrict")])
    t = core.TypeDescriptor(
        "Post", "blog", "post", [prop], [link], [core.MultiLinkDescriptor("tags", "blog::Tag")],
        [core.ComputedDescriptor("n", "count(.tags)")], exclusive_constraints=[core.ExclusiveConstraint(["name"])],
        partition=core.PartitionDescriptor("at", "weekly", 3), signals=[core.SignalEntry(2)],
    )
    return core.SchemaDescriptor(
        types=[t],
        scalars=[core.ScalarDescriptor("S", "default", "str", "text", check_constraints=["VALUE <> ''"])],
        named_tuples=[core.NamedTupleDescriptor("P", "geo", members=[core.TupleMember(None, "tuple")])],
        channels=[core.ChannelDescriptor("c", "default", "w", "type", payload_type_ref="blog::Post")],
    )


def test_json_round_trip_is_byte_identical():
    text = _full_schema().to_json()
    again = core.SchemaDescriptor.from_json(text)
    assert again.to_json() == text
    # The reader also takes the database's rendering, with blanks.
    spaced = text.replace(",", ", ").replace('":', '": ')
    assert core.SchemaDescriptor.from_json(spaced).to_json() == text
    [t] = again.types
    assert (t.name, t.partition.interval, [m.name for m in t.multilinks]) == ("Post", "weekly", ["tags"])


def test_elements_are_copied_into_the_schema():
    index = core.VectorIndexDescriptor(["body"], "m", "cosine", 3)
    t = _type("T", vector_indexes=[index])
    types = [t]
    s = core.SchemaDescriptor(types=types)
    types.append(_type("U"))
    del t
    assert s.type_count == 1
    assert s.types[0].vector_indexes[0].model == "m"


@pytest.mark.parametrize(
    "tag, expected",
    [
        ("public.person", "Person"),
        ("default.person", None),
        ("public.Person", None),
        ("blog.post", "Post"),
        ("public.shared", "Second"),  # the later of two types on one table
        ("public.abstract_view", "Iface"),
        ("public.person.", None),
        ("", None),
    ],
)
def test_type_name_for_tag(tag, expected):
    s = core.SchemaDescriptor(
        types=[
            _type("Person", table="person"),
            _type("Post", module="blog", table="post"),
            _type("First", table="shared"),
            _type("Second", table="shared"),
            _type("Iface", table="abstract_view", abstract_=True),
        ]
    )
    assert s.type_name_for_tag(tag) == expected
    assert s.type_name_for_tag(tag) == expected  # the map, once built, answers the same


def test_from_json_releases_the_interpreter_lock():
    # A large schema, so that reading it takes long enough to watch.
    props = [core.PropertyDescriptor(f"p{i}", "text", True, description="x" * 40) for i in range(40)]
    types = [core.TypeDescriptor(f"T{i}", "default", f"t{i}", props, [], [], []) for i in range(1500)]
    text = core.SchemaDescriptor(types=types).to_json()

    read = []
    assert runs_beside_other_threads(lambda: read.append(core.SchemaDescriptor.from_json(text)))
    assert all(schema.type_count == 1500 for schema in read)
