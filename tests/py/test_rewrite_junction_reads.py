"""Whether a rewrite reads a junction table, and so runs after the row is written and again on
every write of the junction, is read from what the value reads: a string literal that spells the
junction's name reads nothing, a count of the links does, also through a computed pointer. On the
server, one insert of a post whose rewrite reads no links is one row event."""

import json

import psycopg
import pytest
from golden import SHARED

import zorva._core as core


def _prop(name, pg_type="text", nullable=False, **kwargs):
    return core.PropertyDescriptor(name, pg_type, nullable, **kwargs)


def _type(name, properties, multilinks=(), computed=()):
    id_ = _prop("id", "uuid", default_sql="uuidv7()", is_pk=True)
    return core.TypeDescriptor(name, "default", name, [id_, *properties], [], list(multilinks), list(computed))


def _schema(handler, pg_type="text"):
    post = _type(
        "Post",
        [_prop("title"), _prop("note", pg_type, True, rewrites=[core.RewriteEntry(3, handler)])],
        [core.MultiLinkDescriptor("tags", "default::Tag")],
        [core.ComputedDescriptor("tag_count", "count(.tags)", return_type="int8")],
    )
    return core.SchemaDescriptor(types=[_type("Tag", [_prop("name")]), post])


CASES = {
    # handler: (the note's type, whether it reads the junction)
    "'\"Post.tags\"'": ("text", False),
    "<str>count(.tags)": ("text", True),
    "<str>count(__new__.tags)": ("text", True),
    ".tag_count": ("int8", True),
}


@pytest.mark.parametrize("handler", CASES)
def test_a_rewrite_reads_the_junction_only_where_its_value_does(pg_dsn, handler):
    pg_type, reads = CASES[handler]
    script = core.export_schema(_schema(handler, pg_type))
    # Before the write only, or after it and on the junction's writes too.
    assert ("Post_rwa_" in script) == reads
    assert ("Post_rwj_" in script) == reads
    assert ("Post_rw_ins_" in script) != reads
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        conn.execute(core.export_stdlib())
        conn.execute(script)
        conn.execute("CREATE TABLE events (op text)")
        conn.execute(
            "CREATE FUNCTION log_event() RETURNS trigger LANGUAGE plpgsql AS "
            "$$BEGIN INSERT INTO events VALUES (TG_OP); RETURN NULL; END$$"
        )
        conn.execute('CREATE TRIGGER log_event AFTER INSERT OR UPDATE ON "Post" FOR EACH ROW EXECUTE FUNCTION log_event()')
        conn.execute("""INSERT INTO "Tag" (name) VALUES ('a'), ('b')""")
        conn.execute("""INSERT INTO "Post" (title) VALUES ('p')""")
        # One row event, where the value reads no links: no second write of the row after it.
        events = conn.execute("SELECT array_agg(op ORDER BY op) FROM events").fetchone()[0]
        assert events == (["INSERT", "UPDATE"] if reads else ["INSERT"])
        conn.execute("""INSERT INTO "Post.tags" (source, target) SELECT p.id, t.id FROM "Post" p, "Tag" t""")
        note = conn.execute('SELECT note::text FROM "Post"').fetchone()[0]
        # A value that reads the links is recounted when they are written.
        assert note == ("2" if reads else '"Post.tags"')


# The links of a multi-link through a type with a table of its own are that table's rows, whose
# link to the owner names it: the golden content schema's Post.tags through Tagging (post, tag).
THROUGH_OWN_TABLE = ["<str>count(.tags)", "<str>count(__new__.tags)", "<str>.tag_count", "'\"Tagging\"'"]


def _content_schema(handler):
    schema = json.loads((SHARED / "content.schema.json").read_text())
    post = next(t for t in schema["types"] if t["name"] == "Post")
    title = next(p for p in post["properties"] if p["name"] == "title")
    post["properties"].append({**title, "name": "tag_note", "nullable": True, "rewrites": [{"on": 3, "handler": handler}]})
    post["computed"].append(
        {"name": "tag_count", "expression": "count(.tags)", "return_type": "int8", "link_target": None, "link_multi": False}
    )
    return core.SchemaDescriptor.from_json(json.dumps(schema))


@pytest.mark.parametrize("handler", THROUGH_OWN_TABLE)
def test_a_rewrite_reading_links_through_a_type_of_its_own_follows_that_types_rows(pg_dsn, handler):
    reads = "tag" in handler
    script = core.export_schema(_content_schema(handler))
    assert ("Post_rwj_" in script) == reads
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        conn.execute(core.export_stdlib())
        conn.execute(script)
        conn.execute("""INSERT INTO "User" (name, email, age, score, active, level, joined)
                        VALUES ('u', 'u@x', 1, 1, true, 1, now())""")
        conn.execute(
            'INSERT INTO "Post" (title, created, views, rating, status, author_id) '
            "SELECT 'p', now(), 0, 1, 'draft', id FROM \"User\""
        )
        conn.execute("""INSERT INTO "Tag" (name, color) VALUES ('a', 'red'), ('b', 'blue')""")
        note = 'SELECT tag_note FROM "Post"'
        assert conn.execute(note).fetchone()[0] == ("0" if reads else '"Tagging"')
        # Two links: the value is recounted on the through type's writes, never one value of two.
        conn.execute("""INSERT INTO "Tagging" (weight, post_id, tag_id) SELECT 1, p.id, t.id FROM "Post" p, "Tag" t""")
        assert conn.execute(note).fetchone()[0] == ("2" if reads else '"Tagging"')
        conn.execute("""DELETE FROM "Tagging" WHERE tag_id = (SELECT id FROM "Tag" WHERE name = 'a')""")
        assert conn.execute(note).fetchone()[0] == ("1" if reads else '"Tagging"')
