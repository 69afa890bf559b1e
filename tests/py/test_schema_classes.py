"""The descriptor classes from which a schema is assembled: constructors,
validation messages, attributes, and what reaches the schema's JSON form."""

import enum
import inspect
import json

import pytest

import zorva._core as core

# ---- class shape ---------------------------------------------------------------

SIGNATURES = {
    "OnDeletePolicy": "(side, action)",
    "RewriteEntry": "(on, handler)",
    "SignalEntry": "(on)",
    "TupleMember": "(name, kind, *, pg_type=None, module=None, type_name=None, members=None)",
    "PropertyDescriptor": (
        "(name, pg_type, nullable, *, default_sql=None, default_vexl=None, description=None, "
        "check_constraints=None, is_exclusive=False, is_pk=False, is_readonly=False, rewrites=None, "
        "tuple_members=None, column_type=None)"
    ),
    "LinkDescriptor": (
        "(name, target, nullable, *, through=None, default_vexl=None, description=None, "
        "is_exclusive=False, is_readonly=False, rewrites=None, on_delete=None)"
    ),
    "MultiLinkDescriptor": (
        "(name, target, *, through=None, nullable=False, default_vexl=None, description=None, "
        "on_delete=None, is_exclusive=False)"
    ),
    "ComputedDescriptor": "(name, expression, *, return_type=None, link_target=None, link_multi=False)",
    "IndexDescriptor": "(pointers, *, expression=None, unique=False, unless=None)",
    "PartitionDescriptor": "(pointer, interval, premake, *, retention=None)",
    "VectorIndexDescriptor": "(pointers, model, metric, dimensions, *, index_name=None)",
    "SearchPointerDescriptor": "(name, weight)",
    "SearchIndexDescriptor": "(backend, pointers, *, index_name=None)",
    "TriggerDescriptor": "(on, timing, handler)",
    "ExclusiveConstraint": "(pointers, *, unless=None)",
    "ExpressionConstraint": "(expr)",
    "TypeDescriptor": (
        "(name, module, table, properties, links, multilinks, computed, *, abstract_=False, "
        "materialized=True, junction=False, description=None, parents=None, interfaces=None, bases=None, "
        "exclusive_constraints=None, expression_constraints=None, indexes=None, partition=None, "
        "vector_indexes=None, search_indexes=None, triggers=None, signals=None)"
    ),
    "ScalarDescriptor": "(name, module, base, pg_type, *, check_constraints=None, is_sequence=False)",
    "EnumDescriptor": "(name, module, members)",
    "NamedTupleDescriptor": "(name, module, *, members=None)",
    "GlobalDescriptor": "(name, module, scalar_type, required, *, default_expr=None, computed_expr=None)",
    "AliasDescriptor": "(name, module, expr)",
    "ChannelDescriptor": (
        "(name, module, wire_name, payload_kind, *, payload_type_ref=None, payload_scalar_pg_type=None, "
        "payload_object_fields=None, description=None)"
    ),
    "FunctionParamDescriptor": "(name, pg_type)",
    "FunctionDescriptor": (
        "(name, module, params, return_pg_type, body, *, return_is_object=False, return_is_set=False, "
        'return_is_polymorphic=False, volatility="volatile")'
    ),
    "SchemaDescriptor": (
        "(*, types=None, scalars=None, enums=None, named_tuples=None, globals=None, functions=None, "
        "aliases=None, channels=None)"
    ),
}

# Docstrings kept word for word after the signature (test_docstrings checks that the others have one).
DOC_BODIES = {
    "TupleMember": (
        "One member's type within a named-tuple/tuple-shaped value. `kind` selects\n"
        "which of `pg_type` (scalar) / `module`+`type_name` (enum, nominal named\n"
        "tuple) / `members` (nested tuple) is meaningful."
    ),
    "ExclusiveConstraint": "Composite UNIQUE constraint across multiple pointers.",
    "ExpressionConstraint": "Arbitrary CHECK constraint expressed as a Vexl boolean expression.",
}


def test_schema_classes_are_registered_in_order_after_the_exception_classes():
    assert core.__all__[:4] == ["__version__", "ZorvaCacheError", "ZorvaPgconError", "OnDeletePolicy"]
    assert core.__all__[3 : 3 + len(SIGNATURES)] == list(SIGNATURES)


@pytest.mark.parametrize("name", [n for n in SIGNATURES if n != "SchemaDescriptor"])
def test_class_signature_and_doc(name):
    cls = getattr(core, name)
    assert cls.__text_signature__ == SIGNATURES[name]
    if name in DOC_BODIES:
        assert cls.__doc__ == DOC_BODIES[name]
    assert str(inspect.signature(cls)) == SIGNATURES[name].replace('"volatile"', "'volatile'")


@pytest.mark.parametrize("name", list(SIGNATURES))
def test_class_is_final_and_lives_in_the_core_module(name):
    cls = getattr(core, name)
    assert cls.__module__ == "zorva._core"
    assert cls.__qualname__ == name
    assert cls.__bases__ == (object,)
    with pytest.raises(TypeError):
        type("Sub", (cls,), {})


# ---- constructors: defaults and read-back --------------------------------------


def _attrs(obj, names):
    return {n: getattr(obj, n) for n in names}


class Kind(enum.IntFlag):
    INSERT = 1
    UPDATE = 2
    DELETE = 4


READBACK = [
    (
        lambda: core.PropertyDescriptor("id", "uuid", False, is_pk=True),
        {
            "name": "id", "pg_type": "uuid", "nullable": False, "default_sql": None, "description": None,
            "check_constraints": [], "is_exclusive": False, "is_pk": True, "is_readonly": False,
            "column_type": None,
        },
    ),
    (
        lambda: core.PropertyDescriptor(
            "n", "int4", True, default_sql="0", description="d", check_constraints=("n > 0", "n < 9"),
            is_exclusive=True, is_readonly=True, column_type="bigint",
        ),
        {
            "nullable": True, "default_sql": "0", "description": "d", "check_constraints": ["n > 0", "n < 9"],
            "is_exclusive": True, "is_pk": False, "is_readonly": True, "column_type": "bigint",
        },
    ),
    (
        lambda: core.ComputedDescriptor("full", ".a ++ .b"),
        {"name": "full", "expression": ".a ++ .b", "return_type": None, "link_target": None, "link_multi": False},
    ),
    (
        lambda: core.ComputedDescriptor("f", ".x", return_type="text[]", link_target="default::T", link_multi=True),
        {"return_type": "text[]", "link_target": "default::T", "link_multi": True},
    ),
    (lambda: core.RewriteEntry(3, "now()"), {"on": 3, "handler": "now()"}),
    (lambda: core.RewriteEntry(True, "h"), {"on": 1}),
    (lambda: core.SignalEntry(Kind.INSERT | Kind.DELETE), {"on": 5}),
    (lambda: core.SignalEntry(255), {"on": 255}),
    (lambda: core.TriggerDescriptor(7, "Whenever", "h"), {"on": 7, "timing": "Whenever", "handler": "h"}),
    (
        lambda: core.LinkDescriptor("author", "default::User", True),
        {
            "name": "author", "target": "default::User", "nullable": True, "through": None,
            "description": None, "is_exclusive": False, "is_readonly": False,
        },
    ),
    (
        lambda: core.MultiLinkDescriptor("tags", "default::Tag"),
        {
            "name": "tags", "target": "default::Tag", "through": None, "nullable": False,
            "description": None, "is_exclusive": False,
        },
    ),
    (lambda: core.OnDeletePolicy("Source", "DeleteTargetIfOrphan"), {"side": "Source", "action": "DeleteTargetIfOrphan"}),
    (
        lambda: core.IndexDescriptor(["a", "b"]),
        {"pointers": ["a", "b"], "expression": None, "unique": False, "unless": None},
    ),
    (
        lambda: core.PartitionDescriptor("at", "daily", 0),
        {"pointer": "at", "interval": "daily", "premake": 0, "retention": None},
    ),
    (
        lambda: core.PartitionDescriptor("at", "yearly", 4294967295, retention=0),
        {"interval": "yearly", "premake": 4294967295, "retention": 0},
    ),
    (
        lambda: core.VectorIndexDescriptor(("body",), "m", "anything", 1536),
        {
            "index_name": None, "pointers": ["body"], "model": "m", "metric": "anything",
            "dimensions": 1536, "column_name": "__vector__",
        },
    ),
    (lambda: core.VectorIndexDescriptor([], "m", "l2", 0, index_name="x"), {"column_name": "__vector_x__"}),
    (lambda: core.SearchPointerDescriptor("title", "C"), {"name": "title", "weight": "C"}),
    (lambda: core.SearchPointerDescriptor("t", "b"), {"weight": "A"}),
    (lambda: core.SearchPointerDescriptor("t", "BB"), {"weight": "A"}),
    (lambda: core.SearchPointerDescriptor("t", ""), {"weight": "A"}),
    (
        lambda: core.SearchIndexDescriptor("opensearch", []),
        {"backend": "Postgres", "pointers": [], "index_name": None, "column_name": "__search__"},
    ),
    (
        lambda: core.SearchIndexDescriptor("Meilisearch", [], index_name="x"),
        {"backend": "Meilisearch", "column_name": "__search_x__"},
    ),
    (lambda: core.SearchIndexDescriptor("OpenSearch", []), {"backend": "OpenSearch"}),
    (lambda: core.ExclusiveConstraint(["a", "b"]), {"pointers": ["a", "b"], "unless": None}),
    (lambda: core.ExpressionConstraint(".a > 0"), {"expr": ".a > 0"}),
    (
        lambda: core.ScalarDescriptor("Email", "default", "str", "text"),
        {"name": "Email", "module": "default", "base": "str", "pg_type": "text", "check_constraints": []},
    ),
    (lambda: core.EnumDescriptor("Color", "default", ("red", "red")), {"members": ["red", "red"]}),
    (lambda: core.NamedTupleDescriptor("Point", "geo"), {"name": "Point", "module": "geo"}),
    (lambda: core.TupleMember(None, "tuple"), {"name": None}),
    (lambda: core.TupleMember("x", "scalar", pg_type="int4", members=[core.TupleMember(None, "tuple")]), {"name": "x"}),
    (
        lambda: core.GlobalDescriptor("user_id", "default", "uuid", True),
        {
            "name": "user_id", "module": "default", "scalar_type": "uuid", "required": True,
            "default_expr": None, "computed_expr": None,
        },
    ),
    (lambda: core.FunctionParamDescriptor("x", "int4"), {"name": "x", "pg_type": "int4"}),
    (
        lambda: core.FunctionDescriptor("f", "default", [], "int4", "select 1"),
        {
            "name": "f", "module": "default", "return_pg_type": "int4", "return_is_object": False,
            "return_is_set": False, "volatility": "volatile", "body": "select 1",
        },
    ),
    (lambda: core.FunctionDescriptor("f", "m", [], "int4", "b", volatility="pure"), {"volatility": "pure"}),
    (lambda: core.AliasDescriptor("A", "default", "select 1"), {"name": "A", "module": "default", "expr": "select 1"}),
    (
        lambda: core.ChannelDescriptor("c", "m", "wire", "type", payload_type_ref="default::Post"),
        {
            "name": "c", "module": "m", "wire_name": "wire", "description": None, "payload_kind": "type",
            "payload_type_ref": "default::Post", "payload_scalar_pg_type": None, "payload_object_fields": None,
        },
    ),
    (
        # Companions of other kinds are converted, then dropped.
        lambda: core.ChannelDescriptor(
            "c", "m", "w", "scalar", payload_scalar_pg_type="int8", payload_type_ref="default::Post",
            description="d",
        ),
        {"payload_kind": "scalar", "payload_type_ref": None, "payload_scalar_pg_type": "int8", "description": "d"},
    ),
    (
        lambda: core.ChannelDescriptor("c", "m", "w", "object", payload_object_fields=[("id", "uuid"), ("n", "int4")]),
        {"payload_kind": "object", "payload_object_fields": [("id", "uuid"), ("n", "int4")]},
    ),
    (lambda: core.ChannelDescriptor("c", "m", "w", "object", payload_object_fields=()), {"payload_object_fields": []}),
]


@pytest.mark.parametrize("make, expected", READBACK)
def test_constructor_stores_what_the_attributes_read_back(make, expected):
    assert _attrs(make(), expected) == expected


def test_type_descriptor_defaults_and_attributes():
    t = core.TypeDescriptor("Person", "default", "person", [], [], [], [])
    assert _attrs(t, ["name", "module", "table", "abstract_", "materialized", "junction", "description"]) == {
        "name": "Person", "module": "default", "table": "person", "abstract_": False, "materialized": True,
        "junction": False, "description": None,
    }
    assert (t.parents, t.bases, t.interfaces, t.multilinks, t.partition) == ([], [], [], [], None)
    assert (t.vector_indexes, t.search_indexes) == ([], [])
    assert _attrs(core.TypeDescriptor("P", "m", "p", [], [], [], [], parents=None), ["parents"]) == {"parents": []}

    t = core.TypeDescriptor(
        "Post", "blog", "post", (), (), [core.MultiLinkDescriptor("tags", "blog::Tag", through="blog::PT")], (),
        abstract_=True, materialized=False, junction=True, description="d",
        parents=["a::P"], interfaces=("a::I",), bases=["a::B"],
        partition=core.PartitionDescriptor("at", "weekly", 2, retention=5),
        vector_indexes=[core.VectorIndexDescriptor(["body"], "m", "cosine", 3)],
        search_indexes=[core.SearchIndexDescriptor("Postgres", [core.SearchPointerDescriptor("title", "B")])],
    )
    assert _attrs(t, ["abstract_", "materialized", "junction", "description", "parents", "interfaces", "bases"]) == {
        "abstract_": True, "materialized": False, "junction": True, "description": "d",
        "parents": ["a::P"], "interfaces": ["a::I"], "bases": ["a::B"],
    }
    [ml] = t.multilinks
    assert (type(ml), ml.name, ml.through) == (core.MultiLinkDescriptor, "tags", "blog::PT")
    assert _attrs(t.partition, ["pointer", "interval", "premake", "retention"]) == {
        "pointer": "at", "interval": "weekly", "premake": 2, "retention": 5,
    }
    [vi] = t.vector_indexes
    assert (vi.model, vi.dimensions) == ("m", 3)
    [si] = t.search_indexes
    [sp] = si.pointers
    assert (type(sp), sp.name, sp.weight) == (core.SearchPointerDescriptor, "title", "B")


def test_reads_build_new_values_every_time():
    partition = core.PartitionDescriptor("at", "daily", 1)
    t = core.TypeDescriptor(
        "T", "m", "t", [], [], [core.MultiLinkDescriptor("x", "m::X")], [], parents=["m::P"], partition=partition,
    )
    first = t.parents
    first.append("changed")
    assert t.parents == ["m::P"]
    assert t.parents is not t.parents
    a, b = t.multilinks[0], t.multilinks[0]
    assert a is not b and (a.name, a.target) == (b.name, b.target)
    assert t.partition is not partition and t.partition.pointer == "at"

    s = core.ScalarDescriptor("S", "m", "str", "text", check_constraints=["c"])
    s.check_constraints.clear()
    assert s.check_constraints == ["c"]
    c = core.ChannelDescriptor("c", "m", "w", "object", payload_object_fields=[])
    assert c.payload_object_fields is not c.payload_object_fields


def test_constructors_copy_the_lists_they_are_given():
    names = ["a"]
    index = core.IndexDescriptor(names)
    names.append("b")
    assert index.pointers == ["a"]


@pytest.mark.parametrize(
    "obj, attr",
    [
        (core.PropertyDescriptor("a", "int4", False), "default_vexl"),
        (core.PropertyDescriptor("a", "int4", False), "rewrites"),
        (core.PropertyDescriptor("a", "int4", False), "tuple_members"),
        (core.LinkDescriptor("l", "T", False), "on_delete"),
        (core.MultiLinkDescriptor("l", "T"), "default_vexl"),
        (core.TypeDescriptor("T", "m", "t", [], [], [], []), "properties"),
        (core.TypeDescriptor("T", "m", "t", [], [], [], []), "constraints"),
        (core.FunctionDescriptor("f", "m", [], "int4", "b"), "params"),
        (core.FunctionDescriptor("f", "m", [], "int4", "b"), "return_is_polymorphic"),
        (core.ScalarDescriptor("S", "m", "str", "text"), "is_sequence"),
        (core.NamedTupleDescriptor("N", "m"), "members"),
        (core.TupleMember(None, "tuple"), "kind"),
        (core.SchemaDescriptor(), "scalars"),
    ],
)
def test_fields_without_an_attribute(obj, attr):
    with pytest.raises(AttributeError):
        getattr(obj, attr)


@pytest.mark.parametrize(
    "obj, attr",
    [
        (core.LinkDescriptor("l", "T", False), "is_exclusive"),
        (core.OnDeletePolicy("Target", "Allow"), "side"),
        (core.TypeDescriptor("T", "m", "t", [], [], [], []), "name"),
        (core.GlobalDescriptor("g", "m", "int4", False), "required"),
        (core.SchemaDescriptor(), "type_count"),
    ],
)
def test_attributes_are_read_only_and_instances_have_no_dict(obj, attr):
    before = getattr(obj, attr)
    with pytest.raises(AttributeError):
        setattr(obj, attr, before)
    with pytest.raises(AttributeError):
        obj.extra = 1
    assert getattr(obj, attr) == before
    assert not hasattr(obj, "__dict__")


# ---- validation ----------------------------------------------------------------

VALUE_ERRORS = [
    (lambda: core.OnDeletePolicy("target", "Allow"), "Unknown deletion side: \"target\"; expected 'Target' or 'Source'"),
    (lambda: core.OnDeletePolicy("Target", "allow"), 'Unknown deletion action: "allow"'),
    (lambda: core.OnDeletePolicy("x", "y"), "Unknown deletion side: \"x\"; expected 'Target' or 'Source'"),
    (
        lambda: core.OnDeletePolicy('a\n"\\\t\'\0\x7f\u0301é', "Allow"),
        "Unknown deletion side: \"a\\n\\\"\\\\\\t'\\0\\u{7f}\\u{301}é\"; expected 'Target' or 'Source'",
    ),
    (lambda: core.OnDeletePolicy(" Target", "Allow"), "Unknown deletion side: \" Target\"; expected 'Target' or 'Source'"),
    (
        lambda: core.PartitionDescriptor("created_at", "Daily", 4),
        'Partition: unknown interval "Daily" (expected daily, weekly, monthly or yearly)',
    ),
    (
        lambda: core.PartitionDescriptor("created_at", "hourly\t", 4),
        'Partition: unknown interval "hourly\\t" (expected daily, weekly, monthly or yearly)',
    ),
    (lambda: core.TupleMember(None, "scalar"), "TupleMember(kind='scalar') requires pg_type"),
    (lambda: core.TupleMember("x", "enum", type_name="E"), "TupleMember(kind='enum') requires module"),
    (lambda: core.TupleMember("x", "enum", module="m"), "TupleMember(kind='enum') requires type_name"),
    (lambda: core.TupleMember("x", "namedTuple", pg_type="p"), "TupleMember(kind='namedTuple') requires module"),
    (lambda: core.TupleMember("x", "namedTuple", module="m"), "TupleMember(kind='namedTuple') requires type_name"),
    (
        lambda: core.TupleMember("x", "Scalar", pg_type="int4"),
        "unknown TupleMember kind 'Scalar' (expected scalar/enum/namedTuple/tuple)",
    ),
    (
        lambda: core.ChannelDescriptor("c", "m", "w", "type", payload_scalar_pg_type="int4"),
        "payload_type_ref is required for payload_kind='type'",
    ),
    (
        lambda: core.ChannelDescriptor("c", "m", "w", "scalar"),
        "payload_scalar_pg_type is required for payload_kind='scalar'",
    ),
    (
        lambda: core.ChannelDescriptor("c", "m", "w", "object", payload_object_fields=None),
        "payload_object_fields is required for payload_kind='object'",
    ),
    (
        lambda: core.ChannelDescriptor("c", "m", "w", "Type", payload_type_ref="T"),
        "unknown channel payload_kind \"Type\", expected 'type', 'scalar', or 'object'",
    ),
]


@pytest.mark.parametrize("make, message", VALUE_ERRORS)
def test_validation_messages(make, message):
    with pytest.raises(ValueError) as info:
        make()
    assert str(info.value) == message
    assert type(info.value) is ValueError


class Index:
    def __index__(self):
        return 7


def test_integer_parameters_take_index_objects():
    assert core.PartitionDescriptor("at", "daily", Index()).premake == 7
    assert core.RewriteEntry(Index(), "h").on == 7


ARGUMENT_ERRORS = [
    (lambda: core.LinkDescriptor("l", "T", 1), TypeError, "nullable"),
    (lambda: core.OnDeletePolicy("Source", 5), TypeError, "action"),
    (lambda: core.OnDeletePolicy(5, "nonsense"), TypeError, "side"),
    (lambda: core.LinkDescriptor("l", "T", True, on_delete={core.OnDeletePolicy("Target", "Allow")}), TypeError, "on_delete"),
    (lambda: core.LinkDescriptor("l", "T", True, on_delete="Target"), TypeError, "on_delete"),
    (lambda: core.LinkDescriptor("l", "T", True, on_delete=[object()]), TypeError, "on_delete"),
    (lambda: core.MultiLinkDescriptor("l", "T", rewrites=[]), TypeError, None),
    (lambda: core.RewriteEntry(256, "h"), OverflowError, "on"),
    (lambda: core.RewriteEntry(-1, "h"), OverflowError, "on"),
    (lambda: core.SignalEntry("1"), TypeError, "on"),
    (lambda: core.TriggerDescriptor(1.0, "After", "h"), TypeError, "on"),
    (lambda: core.VectorIndexDescriptor(["a"], "m", "cos", -1), OverflowError, "dimensions"),
    (lambda: core.VectorIndexDescriptor(["a"], "m", "cos", 4294967296), OverflowError, "dimensions"),
    (lambda: core.PartitionDescriptor("at", "daily", 1, retention=-1), OverflowError, "retention"),
    (lambda: core.IndexDescriptor("abc"), TypeError, "pointers"),
    (lambda: core.IndexDescriptor(["a"], unique=1), TypeError, "unique"),
    (lambda: core.IndexDescriptor(["a"], unique=None), TypeError, "unique"),
    (lambda: core.IndexDescriptor(["a", 1]), TypeError, "pointers"),
    (lambda: core.SearchIndexDescriptor("Postgres", ["title"]), TypeError, "pointers"),
    (lambda: core.PropertyDescriptor("a", "int4", False, "x"), TypeError, None),
    (lambda: core.PropertyDescriptor("a", "int4", False, is_pk=None), TypeError, "is_pk"),
    (lambda: core.PropertyDescriptor("a", "int4", False, check_constraints="x > 0"), TypeError, "check_constraints"),
    (lambda: core.PropertyDescriptor("a", "int4", False, rewrites=[core.SignalEntry(1)]), TypeError, "rewrites"),
    (lambda: core.PropertyDescriptor("a", "int4", False, tuple_members="x"), TypeError, "tuple_members"),
    (lambda: core.PropertyDescriptor("a", "int4", False, description=b"d"), TypeError, "description"),
    (lambda: core.ComputedDescriptor("c", "e", link_multi=0), TypeError, "link_multi"),
    (lambda: core.TypeDescriptor(1, 2, "t", [], [], [], []), TypeError, "name"),
    (lambda: core.TypeDescriptor("T", "m", "t", [], [], [], [], parents="m::P"), TypeError, "parents"),
    (lambda: core.TypeDescriptor("T", "m", "t", [], [], [], [], abstract_=1), TypeError, "abstract_"),
    (lambda: core.TypeDescriptor("T", "m", "t", [core.LinkDescriptor("l", "T", True)], [], [], []), TypeError, "properties"),
    (lambda: core.TypeDescriptor("T", "m", "t", [], [], [], [], partition=[]), TypeError, "partition"),
    (
        lambda: core.TypeDescriptor("T", "m", "t", [], [], [], [], exclusive_constraints=[core.ExpressionConstraint("x")]),
        TypeError,
        "exclusive_constraints",
    ),
    (lambda: core.TypeDescriptor("T", "m", "t", [], [], []), TypeError, None),
    (lambda: core.EnumDescriptor("E", "m", None), TypeError, "members"),
    (lambda: core.NamedTupleDescriptor("N", "m", members=[core.ScalarDescriptor("S", "m", "b", "t")]), TypeError, "members"),
    (lambda: core.TupleMember("x", None), TypeError, "kind"),
    (lambda: core.TupleMember("x", "tuple", members=["int4"]), TypeError, "members"),
    (
        lambda: core.ChannelDescriptor("c", "m", "w", "object", payload_object_fields=[["a", "int4"]]),
        TypeError,
        "payload_object_fields",
    ),
    (
        lambda: core.ChannelDescriptor("c", "m", "w", "object", payload_object_fields=[("a", "int4", "x")]),
        TypeError,
        "payload_object_fields",
    ),
    (lambda: core.ChannelDescriptor("c", "m", "w", "object", payload_object_fields="ab"), TypeError, "payload_object_fields"),
    (lambda: core.FunctionDescriptor("f", "m", "ab", "int4", "b"), TypeError, "params"),
    (lambda: core.FunctionDescriptor("f", "m", [core.AliasDescriptor("a", "m", "e")], "int4", "b"), TypeError, "params"),
    (lambda: core.GlobalDescriptor("g", "m", "int4", False, "default"), TypeError, None),
    (lambda: core.GlobalDescriptor("g", "m", "int4", required=False, name="again"), TypeError, None),
    (lambda: core.AliasDescriptor("a", "m", "e", colour="red"), TypeError, None),
]


@pytest.mark.parametrize("make, exc, parameter", ARGUMENT_ERRORS)
def test_argument_errors_name_the_parameter(make, exc, parameter):
    with pytest.raises(exc) as info:
        make()
    assert type(info.value) is exc
    notes = getattr(info.value, "__notes__", [])
    if parameter is None:
        # Arguments that do not match the signature fail before any conversion.
        assert notes == []
    else:
        assert notes == [f"while processing '{parameter}'"]


def test_a_text_is_never_split_into_a_list():
    with pytest.raises(TypeError, match="Can't extract `str` to `Vec`"):
        core.FunctionDescriptor("f", "m", "ab", "int4", "b")


# ---- nesting of tuple members ----------------------------------------------------


def _nested(levels):
    member = core.TupleMember(None, "tuple")
    for _ in range(levels - 1):
        member = core.TupleMember(None, "tuple", members=[member])
    return member


def test_tuple_members_nested_deeper_than_a_schema_can_be_loaded_are_refused():
    deepest = _nested(30)
    with pytest.raises(ValueError, match="nested 32 levels deep exceed the limit of 31"):
        core.TupleMember("x", "tuple", members=[deepest])

    # The deepest accepted member still saves and loads, in the deepest place
    # the JSON form puts a member list (under a type's property).
    prop = core.PropertyDescriptor("p", "record", False, tuple_members=[deepest])
    schema = core.SchemaDescriptor(
        types=[core.TypeDescriptor("T", "m", "t", [prop], [], [], [])],
        named_tuples=[core.NamedTupleDescriptor("N", "m", members=[deepest])],
    )
    text = schema.to_json()
    assert core.SchemaDescriptor.from_json(text).to_json() == text


def _around_scalar(tuples):
    member = core.TupleMember("x", "scalar", pg_type="int8")
    for _ in range(tuples):
        member = core.TupleMember(None, "tuple", members=[member])
    return member


def test_a_named_tuple_holds_30_nested_tuples_around_a_scalar():
    # The saved text reaches JSON level 127, the deepest the reader takes.
    schema = core.SchemaDescriptor(
        named_tuples=[core.NamedTupleDescriptor("N", "m", members=[_around_scalar(30)])]
    )
    text = schema.to_json()
    assert core.SchemaDescriptor.from_json(text).to_json() == text

    # An empty tuple in the scalar's place would reach level 128.
    with pytest.raises(ValueError, match="nested 32 levels deep exceed the limit of 31"):
        _nested(31)

    # Under a property the same members would be saved two levels deeper.
    prop = core.PropertyDescriptor("p", "record", False, tuple_members=[_around_scalar(30)])
    with pytest.raises(ValueError, match=r"^property 'p' of 'm::T': tuple members nested 31 levels deep"):
        core.SchemaDescriptor(types=[core.TypeDescriptor("T", "m", "t", [prop], [], [], [])])


# ---- the JSON form of what the classes build --------------------------------------


def _schema_json(**lists):
    return json.loads(core.SchemaDescriptor(**lists).to_json())


def test_type_with_constraints_partition_and_signal_serialises_exactly():
    t = core.TypeDescriptor(
        "Event", "default", "events",
        [core.PropertyDescriptor("at", "timestamptz", False)], [], [], [],
        # Written before the exclusive constraints, still listed after them.
        expression_constraints=[core.ExpressionConstraint(".at > <datetime>'2000-01-01'")],
        exclusive_constraints=[
            core.ExclusiveConstraint(["at", "room"], unless=".cancelled"),
            core.ExclusiveConstraint(["code"]),
        ],
        partition=core.PartitionDescriptor("at", "monthly", 4, retention=12),
        signals=[core.SignalEntry(Kind.INSERT | Kind.DELETE)],
    )
    expected = (
        '{"types":[{"name":"Event","module":"default","table":"events","abstract_":false,"materialized":true,'
        '"description":null,"parents":[],"interfaces":[],"bases":[],"properties":[{"name":"at",'
        '"pg_type":"timestamptz","nullable":false,"default_sql":null,"default_vexl":null,"description":null,'
        '"check_constraints":[],"is_exclusive":false,"is_pk":false,"is_readonly":false,"rewrites":[],'
        '"tuple_members":null,"column_type":null}],"links":[],"multilinks":[],"computed":[],'
        '"constraints":[{"Exclusive":{"pointers":["at","room"],"unless":".cancelled"}},'
        '{"Exclusive":{"pointers":["code"],"unless":null}},'
        '{"Expression":{"expr":".at > <datetime>\'2000-01-01\'"}}],"indexes":[],'
        '"partition":{"pointer":"at","interval":"Monthly","premake":4,"retention":12},'
        '"vector_indexes":[],"search_indexes":[],"triggers":[],"junction":false,"signals":[{"on":5}]}],'
        '"scalars":[],"enums":[],"named_tuples":[],"globals":[],"functions":[],"aliases":[],"channels":[]}'
    )
    assert core.SchemaDescriptor(types=[t]).to_json() == expected


def test_fields_without_attributes_reach_the_json_form():
    rewrites = [core.RewriteEntry(Kind.INSERT | Kind.UPDATE, "now()")]
    prop = core.PropertyDescriptor(
        "at", "timestamptz", False, default_vexl="now()", rewrites=rewrites, tuple_members=[],
    )
    rewrites.clear()  # the property holds its own copy
    members = [
        core.TupleMember("a", "scalar", pg_type="__nt__:geo::Point[]", module="ignored"),
        core.TupleMember("b", "enum", module="default", type_name="Color"),
        core.TupleMember(None, "namedTuple", module="geo", type_name="Point"),
        core.TupleMember("d", "tuple", members=[core.TupleMember(None, "scalar", pg_type="int4")]),
    ]
    link = core.LinkDescriptor(
        "owner", "default::User", False, through="default::Owns", default_vexl="global me",
        rewrites=[core.RewriteEntry(2, "h")],
        on_delete=(core.OnDeletePolicy("Target", "DeleteSource"), core.OnDeletePolicy("Source", "Allow")),
    )
    multi = core.MultiLinkDescriptor("tags", "default::Tag", default_vexl="{}", on_delete=[core.OnDeletePolicy("Source", "DeleteTarget")])
    got = _schema_json(
        types=[
            core.TypeDescriptor(
                "T", "default", "t", [prop, core.PropertyDescriptor("p", "int4", True)], [link], [multi],
                [core.ComputedDescriptor("c", ".at")],
                indexes=[core.IndexDescriptor([], expression="lower(.x)", unique=True, unless=".y")],
                triggers=[core.TriggerDescriptor(4, "After", "delete Log")],
                vector_indexes=[core.VectorIndexDescriptor(["body"], "m", "cosine", 3, index_name="v")],
                search_indexes=[
                    core.SearchIndexDescriptor("OpenSearch", [core.SearchPointerDescriptor("t", "D")], index_name="s")
                ],
            )
        ],
        scalars=[core.ScalarDescriptor("Seq", "default", "int64", "int8", is_sequence=True)],
        enums=[core.EnumDescriptor("Color", "default", ["red"])],
        named_tuples=[core.NamedTupleDescriptor("Pair", "default", members=members)],
        globals=[core.GlobalDescriptor("g", "default", "int4", False, default_expr="1", computed_expr="2")],
        functions=[
            core.FunctionDescriptor(
                "f", "default", [core.FunctionParamDescriptor("x", "int4")], "int4", "select $1",
                return_is_set=True, return_is_polymorphic=True, volatility="stable",
            )
        ],
        aliases=[core.AliasDescriptor("A", "default", "select T")],
        channels=[core.ChannelDescriptor("c", "default", "w", "object", payload_object_fields=[("id", "uuid")])],
    )
    [t] = got["types"]
    assert t["properties"] == [
        {
            "name": "at", "pg_type": "timestamptz", "nullable": False, "default_sql": None, "default_vexl": "now()",
            "description": None, "check_constraints": [], "is_exclusive": False, "is_pk": False,
            "is_readonly": False, "rewrites": [{"on": 3, "handler": "now()"}], "tuple_members": [],
            "column_type": None,
        },
        {
            "name": "p", "pg_type": "int4", "nullable": True, "default_sql": None, "default_vexl": None,
            "description": None, "check_constraints": [], "is_exclusive": False, "is_pk": False,
            "is_readonly": False, "rewrites": [], "tuple_members": None, "column_type": None,
        },
    ]
    assert t["links"] == [
        {
            "name": "owner", "target": "default::User", "nullable": False, "description": None,
            "default_vexl": "global me", "is_exclusive": False, "is_readonly": False,
            "rewrites": [{"on": 2, "handler": "h"}],
            "on_delete": [{"side": "Target", "action": "DeleteSource"}, {"side": "Source", "action": "Allow"}],
            "through": "default::Owns",
        }
    ]
    assert t["multilinks"] == [
        {
            "name": "tags", "target": "default::Tag", "through": None, "nullable": False, "description": None,
            "default_vexl": "{}", "on_delete": [{"side": "Source", "action": "DeleteTarget"}], "is_exclusive": False,
        }
    ]
    assert t["computed"] == [
        {"name": "c", "expression": ".at", "return_type": None, "link_target": None, "link_multi": False}
    ]
    assert t["indexes"] == [{"pointers": [], "expression": "lower(.x)", "unique": True, "unless": ".y"}]
    assert t["triggers"] == [{"on": 4, "timing": "After", "handler": "delete Log"}]
    assert t["vector_indexes"] == [
        {"index_name": "v", "pointers": ["body"], "model": "m", "metric": "cosine", "dimensions": 3}
    ]
    assert t["search_indexes"] == [
        {"index_name": "s", "backend": "OpenSearch", "pointers": [{"name": "t", "weight": "D"}]}
    ]
    assert got["scalars"] == [
        {"name": "Seq", "module": "default", "base": "int64", "pg_type": "int8", "check_constraints": [],
         "is_sequence": True}
    ]
    assert got["named_tuples"] == [
        {
            "name": "Pair", "module": "default",
            "members": [
                {"name": "a", "kind": {"Scalar": {"pg_type": "__nt__:geo::Point[]"}}},
                {"name": "b", "kind": {"Enum": {"module": "default", "name": "Color"}}},
                {"name": None, "kind": {"NamedTuple": {"module": "geo", "name": "Point"}}},
                {"name": "d", "kind": {"Tuple": {"members": [{"name": None, "kind": {"Scalar": {"pg_type": "int4"}}}]}}},
            ],
        }
    ]
    assert got["globals"] == [
        {"name": "g", "module": "default", "scalar_type": "int4", "required": False, "default_expr": "1",
         "computed_expr": "2"}
    ]
    assert got["functions"] == [
        {
            "name": "f", "module": "default", "params": [{"name": "x", "pg_type": "int4"}],
            "return_pg_type": "int4", "return_is_object": False, "return_is_set": True,
            "return_is_polymorphic": True, "volatility": "stable", "body": "select $1",
        }
    ]
    assert got["aliases"] == [{"name": "A", "module": "default", "expr": "select T"}]
    assert got["channels"] == [
        {"name": "c", "module": "default", "wire_name": "w", "payload": {"Object": [["id", "uuid"]]},
         "description": None}
    ]
