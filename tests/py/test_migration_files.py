"""Migration files from Python: IDs, render and parse, the MigrationFile class,
chain validation, and the module surface of these names."""

import hashlib
import itertools
import subprocess
import sys
import threading

import pytest

import zorva._core as core
from zorva._core import (
    MigrationFile,
    blank_migration_body,
    compute_migration_id,
    compute_migration_short_id,
    parse_migration,
    render_migration_file,
    validate_migration_chain,
)

BODY = "CREATE TABLE t (id int);\n"
ID = "m2a7bd642dcd6f86a1861d00c279593fccab51ee"
SHORT_ID = "m2a7bd642dcd6f"
SQUASHED = ["m2aaaa", "m2bbbb"]
SQUASHED_ID = "m2ef84e9bc9900ca4ff45f49153ac6b63d31a465"
LEGACY_ID = "m112c83f983b0c94b9c7010dcc92149589d5fb01"


def _file(id_, onto, body="", filename="f.sql"):
    return parse_migration(f"-- migration: {id_}\n-- onto: {onto}\n{body}", filename)


def _digest_id(body, onto, squashed=()):
    data = body.encode() + b"\x1f" + onto.encode()
    for s in squashed:
        data += b"\x1f" + s.encode()
    return "m2" + hashlib.sha256(data).hexdigest()[:38]


# ---- IDs -------------------------------------------------------------------------


def test_worked_example_ids():
    assert compute_migration_id(BODY, "initial") == ID
    assert compute_migration_short_id(BODY, "initial") == SHORT_ID
    assert compute_migration_id(BODY, "initial", SQUASHED) == SQUASHED_ID
    assert compute_migration_short_id(BODY, "initial", SQUASHED) == SQUASHED_ID[:14]
    # The legacy form hashes the body alone.
    assert "m1" + hashlib.sha256(BODY.encode()).hexdigest()[:38] == LEGACY_ID


@pytest.mark.parametrize(
    "body, onto, squashed",
    [
        ("", "", []),
        (BODY, ID, ["a"]),
        ("SELECT '\u65e5\u672c';\r\n", "initial", ["x", "", "y, z"]),
        # The separator byte inside a field is hashed like any other byte.
        ("a\x1fb", "c", []),
    ],
)
def test_id_is_cut_from_the_digest_of_body_onto_and_squashed(body, onto, squashed):
    full = compute_migration_id(body, onto, squashed)
    assert full == _digest_id(body, onto, squashed)
    assert len(full) == 40
    assert compute_migration_short_id(body, onto, squashed) == full[:14]


def test_squashed_none_omitted_and_empty_agree_and_order_matters():
    ids = {
        compute_migration_id(BODY, "initial"),
        compute_migration_id(BODY, "initial", None),
        compute_migration_id(BODY, "initial", []),
        compute_migration_id(BODY, "initial", ()),
        compute_migration_id(body=BODY, onto="initial", squashed=None),
    }
    assert ids == {ID}
    assert compute_migration_id(BODY, "initial", ("m2aaaa", "m2bbbb")) == SQUASHED_ID
    assert compute_migration_id(BODY, "initial", ["m2bbbb", "m2aaaa"]) != SQUASHED_ID
    assert compute_migration_short_id(BODY, "initial", None) == SHORT_ID
    assert render_migration_file("initial", BODY, None) == render_migration_file("initial", BODY, [])


# ---- rendering and parsing -------------------------------------------------------


def test_blank_body():
    assert blank_migration_body() == "\n-- TODO: write this migration's SQL by hand\n"
    assert len(blank_migration_body()) == 45
    blank = blank_migration_body()
    assert render_migration_file("initial", blank) == (
        f"-- migration: {compute_migration_id(blank, 'initial')}\n-- onto: initial\n" + blank
    )


def test_render_worked_example():
    text = render_migration_file("initial", BODY, SQUASHED)
    assert text == (
        f"-- migration: {SQUASHED_ID}\n-- onto: initial\n-- squashed: m2aaaa, m2bbbb\n" + BODY
    )
    assert render_migration_file(onto="initial", body=BODY) == (
        f"-- migration: {ID}\n-- onto: initial\n" + BODY
    )


@pytest.mark.parametrize(
    "onto, body, squashed",
    [
        ("initial", BODY, []),
        ("initial", BODY, SQUASHED),
        (ID, "", []),
        (ID, "", ["m2aaaa"]),
        ("initial", "\n-- TODO: write this migration's SQL by hand\n", []),
        ("initial", "SELECT 1;\r\n-- zorva:step\r\n  \tSELECT '\u00e9';\r\n\r\n", ["a", "b", "a"]),
        ("initial", "no trailing newline", ["x"]),
    ],
)
def test_render_then_parse_round_trips(onto, body, squashed):
    text = render_migration_file(onto, body, squashed)
    f = parse_migration(text, "0001.sql")
    assert (f.id, f.onto, f.squashed, f.body, f.filename) == (
        compute_migration_id(body, onto, squashed),
        onto,
        squashed,
        body,
        "0001.sql",
    )
    # The header ID is the one recomputed from the content.
    assert f.id == compute_migration_id(f.body, f.onto, f.squashed)


# Each case: content -> (id, onto, squashed, body).
PARSE_CASES = [
    ("-- migration:x\n-- onto:initial\n", ("x", "initial", [], "")),
    ("  -- migration:   x  \n\t-- onto:  initial \nbody", ("x", "initial", [], "body")),
    ("-- migration: x\r\n-- onto: p\r\nSELECT 1;\r\n", ("x", "p", [], "SELECT 1;\r\n")),
    # An empty ID or parent is accepted here; the integrity check rejects it later.
    ("-- migration:\n-- onto:\n", ("", "", [], "")),
    ("-- migration: x\n-- onto: p", ("x", "p", [], "")),
    # A squashed line as line 3 belongs to the header.
    ("-- migration: x\n-- onto: p\n-- squashed: a,, b ,c,\nBODY", ("x", "p", ["a", "b", "c"], "BODY")),
    ("-- migration: x\n-- onto: p\n-- squashed:\nBODY", ("x", "p", [], "BODY")),
    ("-- migration: x\n-- onto: p\n-- squashed: a, a \r\nBODY", ("x", "p", ["a", "a"], "BODY")),
    # The walk for it stops at a line that does not begin with "-- ".
    ("-- migration: x\n-- onto: p\n  -- squashed: a\nBODY", ("x", "p", [], "  -- squashed: a\nBODY")),
    ("-- migration: x\n-- onto: p\n-- squashed: a", ("x", "p", ["a"], "")),
    # Found after other comment lines, but then it stays part of the body.
    (
        "-- migration: x\n-- onto: p\n-- note\n-- squashed: a\nSELECT 1;",
        ("x", "p", ["a"], "-- note\n-- squashed: a\nSELECT 1;"),
    ),
    # Not found after a line that is not a "-- " comment.
    ("-- migration: x\n-- onto: p\nSELECT 1;\n-- squashed: a\n", ("x", "p", [], "SELECT 1;\n-- squashed: a\n")),
    ("-- migration: x\n-- onto: p\n\n-- squashed: a\n", ("x", "p", [], "\n-- squashed: a\n")),
    ("-- migration: x\n-- onto: p\n--\n-- squashed: a\n", ("x", "p", [], "--\n-- squashed: a\n")),
    # Only the first squashed line counts.
    ("-- migration: x\n-- onto: p\n-- squashed: a\n-- squashed: b\n", ("x", "p", ["a"], "-- squashed: b\n")),
    # Key comparison is exact: these are ordinary comments.
    ("-- migration: x\n-- onto: p\n-- Squashed: a\n", ("x", "p", [], "-- Squashed: a\n")),
]


@pytest.mark.parametrize("content, expected", PARSE_CASES)
def test_parse_header(content, expected):
    f = parse_migration(content, "f.sql")
    assert (f.id, f.onto, f.squashed, f.body) == expected


@pytest.mark.parametrize(
    "content, message",
    [
        ("", "migration file has no header: 0007_x.sql"),
        ("-- migration: x", "migration file has no header: 0007_x.sql"),
        ("-- migration: x\n", 'migration file has malformed header line: ""'),
        ("--migration: x\n-- onto: p\n", 'migration file has malformed header line: "--migration: x"'),
        ("-- Migration: x\n-- onto: p\n", 'migration file has malformed header line: "-- Migration: x"'),
        ("--  migration: x\n-- onto: p\n", 'migration file has malformed header line: "--  migration: x"'),
        ("-- onto: p\n-- migration: x\n", 'migration file has malformed header line: "-- onto: p"'),
        ("-- migration: x\r\n-- ont: p\r\n", 'migration file has malformed header line: "-- ont: p\\r"'),
        # The quoted form of the offending line.
        (
            "say \"hi\" \\ 'it'\t\x00\x01\x7f \u00e9e\u0301 \u200b \u65e5\n",
            "migration file has malformed header line: "
            "\"say \\\"hi\\\" \\\\ 'it'\\t\\0\\u{1}\\u{7f} \u00e9e\\u{301} \\u{200b} \u65e5\"",
        ),
    ],
)
def test_malformed_files_raise_value_error(content, message):
    with pytest.raises(ValueError) as info:
        parse_migration(content, "0007_x.sql")
    assert type(info.value) is ValueError
    assert str(info.value) == message


# ---- the MigrationFile class -----------------------------------------------------


def test_migration_file_attributes():
    f = parse_migration(render_migration_file("initial", BODY, SQUASHED), "0001_init.sql")
    assert f.id == SQUASHED_ID
    assert f.onto == "initial"
    assert f.body == BODY
    assert f.filename == "0001_init.sql"
    assert f.squashed == SQUASHED
    assert f.short_id == SQUASHED_ID[:14]
    assert f.is_first is True
    # squashed is a new list each time: changing one changes nothing else.
    first = f.squashed
    first.append("m2cccc")
    assert f.squashed == SQUASHED and f.squashed is not f.squashed
    for name in ("id", "onto", "body", "filename", "squashed", "short_id", "is_first"):
        with pytest.raises(AttributeError):
            setattr(f, name, "x")


@pytest.mark.parametrize(
    "id_, short",
    [
        (SQUASHED_ID, SQUASHED_ID[:14]),
        (LEGACY_ID, "m112c83f"),
        ("m3" + "0" * 38, "m3" + "0" * 12),
        # No short form exists: the whole ID.
        ("m2abc", "m2abc"),
        ("m1abc", "m1abc"),
        ("", ""),
        ("m2a" + "\u00e9" * 10, "m2a" + "\u00e9" * 10),
        ("m1abcde\u00e9x", "m1abcde\u00e9x"),
        # A cut between two whole characters is fine.
        ("m2" + "\u00e9" * 10, "m2" + "\u00e9" * 6),
    ],
)
def test_short_id(id_, short):
    assert _file(id_, "initial").short_id == short


@pytest.mark.parametrize("onto, first", [("initial", True), ("Initial", False), (ID, False)])
def test_is_first(onto, first):
    assert _file("x", onto).is_first is first


def test_migration_file_class():
    assert MigrationFile.__name__ == "MigrationFile"
    assert MigrationFile.__qualname__ == "MigrationFile"
    # Named like every other class of the module: a bare name would have no
    # __module__ and fail the import under -W error.
    assert MigrationFile.__module__ == "zorva._core"
    assert MigrationFile.__doc__ == "Parsed migration file exposed to Python."
    assert type(parse_migration(render_migration_file("initial", BODY), "f")) is MigrationFile
    with pytest.raises(TypeError):
        MigrationFile()
    with pytest.raises(TypeError):

        class Sub(MigrationFile):
            pass


def test_import_with_warnings_as_errors():
    result = subprocess.run(
        [
            sys.executable,
            "-W",
            "error",
            "-c",
            "import zorva._core as c; print(c.MigrationFile.__module__, c.MigrationFile.__name__)",
        ],
        capture_output=True,
        text=True,
        cwd="/",
        check=False,
    )
    assert result.returncode == 0, result.stderr
    assert result.stdout.split() == ["zorva._core", "MigrationFile"]


# ---- chain validation --------------------------------------------------------------


A = _file("A", "initial")
B = _file("B", "A")
C = _file("C", "B")


@pytest.mark.parametrize(
    "files, chain",
    [
        ([], []),
        ([A], ["A"]),
        ([C, B, A], ["A", "B", "C"]),
        *[(list(p), ["A", "B", "C"]) for p in itertools.permutations([A, B, C])],
        # Parsed from real rendered files.
        (
            [
                parse_migration(render_migration_file(ID, "SELECT 2;"), "2.sql"),
                parse_migration(render_migration_file("initial", BODY), "1.sql"),
            ],
            [ID, compute_migration_id("SELECT 2;", ID)],
        ),
    ],
)
def test_valid_chains(files, chain):
    got = validate_migration_chain(files)
    assert type(got) is list
    assert got == chain


DASH = "\u2014"


@pytest.mark.parametrize(
    "files, message",
    [
        ([B], "migration chain conflict: no migration with onto=initial"),
        ([B, C], "migration chain conflict: no migration with onto=initial"),
        ([A, _file("A2", "initial")], "migration chain has a fork: both A and A2 claim onto initial"),
        ([_file("A2", "initial"), A], "migration chain has a fork: both A2 and A claim onto initial"),
        ([A, B, _file("B2", "A"), C], "migration chain has a fork: both B and B2 claim onto A"),
        # The fork check runs before the others.
        ([B, _file("B2", "A")], "migration chain has a fork: both B and B2 claim onto A"),
        (
            [A, B, _file("X", "nowhere")],
            f"migration chain conflict: chain has 2 entries but 3 files exist {DASH} possible cycle or orphan",
        ),
        (
            [A, _file("B", "C"), _file("C", "B")],
            f"migration chain conflict: chain has 1 entries but 3 files exist {DASH} possible cycle or orphan",
        ),
        # A file whose own ID is "initial" leads the walk back to itself.
        (
            [_file("initial", "initial"), _file("X", "Y")],
            f"migration chain conflict: chain has 1 entries but 2 files exist {DASH} possible cycle or orphan",
        ),
        # Two files sharing one ID, one of them following the other.
        (
            [A, _file("A", "A"), _file("Z", "nowhere")],
            f"migration chain conflict: chain has 2 entries but 3 files exist {DASH} possible cycle or orphan",
        ),
    ],
)
def test_chain_errors(files, message):
    with pytest.raises(ValueError) as info:
        validate_migration_chain(files)
    assert type(info.value) is ValueError
    assert str(info.value) == message


def test_chain_walk_that_revisits_a_file_ends():
    # Each file is walked at most once, so these end (and agree in count).
    assert validate_migration_chain([_file("initial", "initial")]) == ["initial"]
    assert validate_migration_chain([A, _file("A", "A")]) == ["A", "A"]


# ---- argument types ----------------------------------------------------------------


@pytest.mark.parametrize(
    "call, parameter",
    [
        (lambda: parse_migration(b"-- migration: x\n-- onto: y\n", "f"), "content"),
        (lambda: parse_migration("-- migration: x\n-- onto: y\n", None), "filename"),
        (lambda: compute_migration_id(BODY, 1), "onto"),
        (lambda: compute_migration_short_id(None, "initial"), "body"),
        (lambda: compute_migration_id(BODY, "initial", "m2aaaa"), "squashed"),
        (lambda: compute_migration_id(BODY, "initial", ["m2aaaa", 3]), "squashed"),
        (lambda: render_migration_file(b"initial", BODY), "onto"),
        (lambda: render_migration_file("initial", BODY, {"m2aaaa"}), "squashed"),
        (lambda: validate_migration_chain("A"), "migrations"),
        (lambda: validate_migration_chain([A, "B"]), "migrations"),
        (lambda: validate_migration_chain(A), "migrations"),
    ],
)
def test_wrong_argument_types_raise_type_error_naming_the_parameter(call, parameter):
    with pytest.raises(TypeError) as info:
        call()
    assert info.value.__notes__ == [f"while processing '{parameter}'"]


def test_arity_errors():
    with pytest.raises(TypeError):
        blank_migration_body(1)
    with pytest.raises(TypeError):
        parse_migration("x\n")
    with pytest.raises(TypeError):
        compute_migration_id(BODY, "initial", None, None)


def test_parse_migration_releases_the_interpreter_lock():
    # With a switch interval far longer than the test, a thread waiting for
    # the interpreter lock only gets it when the holder lets it go: here,
    # only inside parse_migration.
    text = render_migration_file("initial", "SELECT 1;\n" * 200_000)
    go = threading.Event()
    hits = []
    waiter = threading.Thread(target=lambda: (go.wait(), hits.append(1)))
    old = sys.getswitchinterval()
    sys.setswitchinterval(60)
    try:
        waiter.start()
        go.set()
        for _ in range(200):
            parse_migration(text, "f.sql")
            if hits:
                break
        seen = len(hits)
    finally:
        sys.setswitchinterval(old)
        waiter.join()
    assert seen == 1


# ---- module surface ----------------------------------------------------------------

DOCS = {
    "parse_migration": "parse_migration(content, filename)\n--\n\n"
    "Parse a migration file's content. `filename` is for error messages only.",
    "validate_migration_chain": "validate_migration_chain(migrations)\n--\n\n"
    "Validate a list of migration files form a single unbroken chain.\n"
    "Returns them in chain order (oldest first).",
    "compute_migration_id": "compute_migration_id(body, onto, squashed=None)\n--\n\n"
    "Compute a migration's full ID from its body and its position in the chain.",
    "compute_migration_short_id": "compute_migration_short_id(body, onto, squashed=None)\n--\n\n"
    "Compute a migration's short ID (filename component) from its body and its\n"
    "position in the chain.",
    "render_migration_file": "render_migration_file(onto, body, squashed=None)\n--\n\n"
    "Render a complete migration file string (header + body).",
    "blank_migration_body": "blank_migration_body()\n--\n\n"
    "Return the stub body for a blank migration.",
}


@pytest.mark.parametrize("name, doc", DOCS.items())
def test_function_docstrings_and_signatures(name, doc):
    fn = getattr(core, name)
    assert fn.__name__ == name
    assert fn.__module__ == "zorva._core"
    # CPython splits the signature line off the docstring.
    assert f"{name}{fn.__text_signature__}\n--\n\n{fn.__doc__}" == doc


STEP5 = [
    "MigrationFile",
    "parse_migration",
    "validate_migration_chain",
    "compute_migration_id",
    "compute_migration_short_id",
    "render_migration_file",
    "blank_migration_body",
]
# What the module adds before step 5, and at step 6 right after it.
BEFORE_STEP5 = {
    "__version__", "ZorvaCacheError", "ZorvaPgconError",
    "OnDeletePolicy", "RewriteEntry", "SignalEntry", "TupleMember", "PropertyDescriptor",
    "LinkDescriptor", "MultiLinkDescriptor", "ComputedDescriptor", "IndexDescriptor",
    "PartitionDescriptor", "VectorIndexDescriptor", "SearchPointerDescriptor",
    "SearchIndexDescriptor", "TriggerDescriptor", "ExclusiveConstraint", "ExpressionConstraint",
    "TypeDescriptor", "ScalarDescriptor", "EnumDescriptor", "NamedTupleDescriptor",
    "GlobalDescriptor", "AliasDescriptor", "ChannelDescriptor", "FunctionParamDescriptor",
    "FunctionDescriptor", "SchemaDescriptor", "CompiledQuery",
    "compile", "compile_script", "record_query_compile_result", "export_schema",
    "validate_schema_types", "export_stdlib", "stdlib_registry",
}  # fmt: skip


def test_step5_names_in_all_at_their_place():
    names = core.__all__
    start = names.index("MigrationFile")
    assert names[start : start + len(STEP5)] == STEP5
    assert set(names[:start]) <= BEFORE_STEP5
    assert {"__version__", "ZorvaCacheError", "ZorvaPgconError"} <= set(names[:start])
    assert not set(names[start + len(STEP5) :]) & (BEFORE_STEP5 | set(STEP5))
    for name in STEP5:
        assert getattr(core, name).__name__ == name


# ---- steps and statements of a body (test-only module) --------------------------------


def _native():
    return pytest.importorskip(
        "migration_native", reason="test-only modules not built (build/cpp/pytest_native)"
    )


@pytest.mark.parametrize(
    "body, steps",
    [
        ("", [(True, "")]),
        (BODY, [(True, BODY)]),
        (
            "A;\n-- zorva:step\nB;\n  -- zorva:step non-transactional \r\nC;",
            [(True, "A;\n"), (True, "B;\n"), (False, "C;")],
        ),
        ("-- zorva:step non-transactional\nA;\n-- zorva:step\n", [(True, ""), (False, "A;\n"), (True, "")]),
        (
            "-- zorva:step  non-transactional\n-- ZORVA:STEP\n--zorva:step\n",
            [(True, "-- zorva:step  non-transactional\n-- ZORVA:STEP\n--zorva:step\n")],
        ),
        # A marker line inside a function's body is a line of the body, as the server reads it.
        (
            "CREATE FUNCTION f() RETURNS int LANGUAGE sql AS $$\n-- zorva:step\nSELECT 1\n$$;\n-- zorva:step\nB;",
            [(True, "CREATE FUNCTION f() RETURNS int LANGUAGE sql AS $$\n-- zorva:step\nSELECT 1\n$$;\n"), (True, "B;")],
        ),
    ],
)
def test_parse_steps(body, steps):
    assert _native().parse_steps(body) == steps


@pytest.mark.parametrize(
    "sql, statements",
    [
        ("SELECT 1; SELECT 2", ["SELECT 1", "SELECT 2"]),
        ("SELECT 1;;  ; \n;", ["SELECT 1"]),
        (" ; \n ;;\t", []),
        ("SELECT 'a;b'; SELECT \"x;y\"; SELECT 'it''s; ok'", ["SELECT 'a;b'", 'SELECT "x;y"', "SELECT 'it''s; ok'"]),
        ("SELECT 1 -- a; b\n; SELECT /* a /* b; */ c; */ 2", ["SELECT 1 -- a; b", "SELECT /* a /* b; */ c; */ 2"]),
        (
            "CREATE FUNCTION f() RETURNS int AS $$ SELECT 1; $$ LANGUAGE sql; DO $fn$ BEGIN PERFORM $$;$$; END $fn$",
            ["CREATE FUNCTION f() RETURNS int AS $$ SELECT 1; $$ LANGUAGE sql", "DO $fn$ BEGIN PERFORM $$;$$; END $fn$"],
        ),
        ("SELECT $1, $2; SELECT 3", ["SELECT $1, $2", "SELECT 3"]),
        ("SELECT 1; DO $body$ SELECT 1; SELECT 2; ", ["SELECT 1", "DO $body$ SELECT 1; SELECT 2;"]),
        ("SELECT 1; -- done\n", ["SELECT 1", "-- done"]),
        # A backslash escapes the quote of an E'…' literal, as the server reads it.
        ("SELECT E'it\\'s; x'", ["SELECT E'it\\'s; x'"]),
    ],
)
def test_split_statements(sql, statements):
    assert _native().split_statements(sql) == statements
