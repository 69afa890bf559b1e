"""compile's SQL run through another driver (psycopg) and read with nothing but the returned
shape: every object's record, nested ones included, has its type name first (slot 0), and
the pointers where the shape places them."""

import psycopg
import pytest

import zorva._core as core


def _prop(name, pg_type="text", nullable=False, **kwargs):
    return core.PropertyDescriptor(name, pg_type, nullable, **kwargs)


def _type(name, properties, links=(), multilinks=(), **kwargs):
    id_ = _prop("id", "uuid", default_sql="uuidv7()", is_pk=True)
    return core.TypeDescriptor(name, "lib", name, [id_, *properties], list(links), list(multilinks), [], **kwargs)


def _schema():
    return core.SchemaDescriptor(
        types=[
            _type("Author", [_prop("name")]),
            _type("Tag", [_prop("name")]),
            _type("Tagging", [_prop("weight", "int8", True)], junction=True),
            _type(
                "Book",
                [_prop("title")],
                [core.LinkDescriptor("author", "lib::Author", True)],
                [core.MultiLinkDescriptor("tags", "lib::Tag", through="lib::Tagging", nullable=True)],
            ),
            _type("Media", [_prop("title")]),
            _type("Ebook", [_prop("title"), _prop("url", nullable=True)], bases=["lib::Media"]),
        ]
    )


@pytest.fixture
def library(pg_dsn):
    core.clear_query_cache()
    schema = _schema()
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        conn.execute(core.export_stdlib())
        conn.execute(core.export_schema(schema))
        conn.execute(
            """
            INSERT INTO lib."Author" (id, name) VALUES
                ('00000000-0000-0000-0000-000000000001', 'Ann'),
                ('00000000-0000-0000-0000-000000000002', 'Bob');
            INSERT INTO lib."Tag" (id, name) VALUES
                ('00000000-0000-0000-0000-000000000011', 'sea'),
                ('00000000-0000-0000-0000-000000000012', 'war');
            INSERT INTO lib."Book" (id, title, author_id) VALUES
                ('00000000-0000-0000-0000-000000000021', 'Tides', '00000000-0000-0000-0000-000000000001'),
                ('00000000-0000-0000-0000-000000000022', 'Siege', '00000000-0000-0000-0000-000000000001'),
                ('00000000-0000-0000-0000-000000000023', 'Loose', NULL);
            INSERT INTO lib."Book.tags" (source, target, weight) VALUES
                ('00000000-0000-0000-0000-000000000021', '00000000-0000-0000-0000-000000000011', 3),
                ('00000000-0000-0000-0000-000000000022', '00000000-0000-0000-0000-000000000012', NULL);
            INSERT INTO lib."Media" (title) VALUES ('Paper');
            INSERT INTO lib."Ebook" (title, url) VALUES ('Screen', 'https://example.org/screen');
            """
        )
    return pg_dsn, schema


def _records(value, node, found):
    """Walks one JSON value along its shape node and collects, per object record, its keys
    and (type text, name or title); a record of to_json has the keys f1, f2, ... in order."""
    if value is None:
        return
    kind = node["kind"]
    if kind == "array":
        for item in value:
            _records(item, node["element"], found)
        return
    if kind != "object":
        return
    keys = list(value)
    assert keys == [f"f{i}" for i in range(1, len(keys) + 1)]
    label = None
    for pointer in node["pointers"]:
        field = value[f"f{pointer['position'] + 1}"]
        if pointer["name"] in ("name", "title"):
            label = field
        elif pointer["name"] == "@weight":
            label = f"{label} @{field}"
        _records(field, pointer, found)
    found.append((value["f1"], label))


@pytest.mark.parametrize(
    ("query", "expected"),
    [
        ("select lib::Author { name }", [("lib::Author", "Ann"), ("lib::Author", "Bob")]),
        # A type with a subtype: each record names the type its row is of.
        ("select lib::Media { title }", [("lib::Ebook", "Screen"), ("lib::Media", "Paper")]),
        (
            "select lib::Book { title, author: { name } }",
            [("lib::Author", "Ann"), ("lib::Author", "Ann"), ("lib::Book", "Loose"), ("lib::Book", "Siege"),
             ("lib::Book", "Tides")],
        ),
        (
            "select lib::Book { title, tags: { name, @weight } }",
            [("lib::Book", "Loose"), ("lib::Book", "Siege"), ("lib::Book", "Tides"), ("lib::Tag", "sea @3"),
             ("lib::Tag", "war @None")],
        ),
        (
            "select lib::Author { name, books := .<author[is lib::Book] { title } }",
            [("lib::Author", "Ann"), ("lib::Author", "Bob"), ("lib::Book", "Siege"), ("lib::Book", "Tides")],
        ),
    ],
)
def test_every_object_record_starts_with_its_type_name(library, query, expected):
    dsn, schema = library
    compiled = core.compile(query, schema)
    shape = compiled.shape
    assert shape["pointers"][0] == {"kind": "scalar", "name": "__type__", "position": 0}
    with psycopg.connect(dsn) as conn:
        values = [v for (v,) in conn.execute(f"SELECT to_json(q.result) FROM ({compiled.sql}) AS q")]
    found = []
    for value in values:
        _records(value, shape, found)
    assert sorted(found) == expected
