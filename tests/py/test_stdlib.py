"""The standard library seen from Python: the registry view and the DDL script that
installs the internal schema, run against a real database."""

import inspect
from collections import Counter

import psycopg
import pytest

import zorva._core as core

R = core.stdlib_registry
ALL = ["std", "enc", "math", "cal", "sys", "pgvector", "crypto", "postgis"]

OVERLOAD_KEYS = [
    "namespace",
    "name",
    "qualified_name",
    "params",
    "return_type",
    "volatility",
    "cast_target",
    "aggregate",
    "returns_set",
    "intrinsic",
    "variadic",
]
PARAM_KEYS = ["name", "type", "variadic", "named_only", "required", "keyword"]


def entries(name, namespaces=None):
    ns, short = name.split("::")
    return [e for e in R(namespaces or [ns]) if e["name"] == short]


def test_counts_by_choice_of_namespaces():
    assert [len(R()), len(R(["postgis"])), len(R(["enc"])), len(R(ALL)), len(R([]))] == [317, 622, 2, 953, 0]
    assert Counter(e["namespace"] for e in R()) == {"std": 251, "math": 43, "cal": 20, "sys": 3}
    assert R(None) == R()
    assert R(namespaces=["enc"]) == R(["enc"])


def test_first_entry_is_count_with_its_keys_in_order():
    first = R()[0]
    assert first == {
        "namespace": "std",
        "name": "count",
        "qualified_name": "std::count",
        "params": [
            {
                "name": "s",
                "type": "set<any>",
                "variadic": False,
                "named_only": False,
                "required": False,
                "keyword": "s",
            }
        ],
        "return_type": "int64",
        "volatility": "immutable",
        "cast_target": False,
        "aggregate": True,
        "returns_set": False,
        "intrinsic": False,
        "variadic": False,
    }
    assert list(first) == OVERLOAD_KEYS
    assert list(first["params"][0]) == PARAM_KEYS


def test_every_entry_has_the_same_keys():
    for e in R(ALL):
        assert list(e) == OVERLOAD_KEYS, e["qualified_name"]
        assert e["qualified_name"] == f"{e['namespace']}::{e['name']}"
        for p in e["params"]:
            assert list(p) == PARAM_KEYS, e["qualified_name"]


def test_registry_order_whatever_the_order_of_names():
    both = R(["math", "std"])
    assert both == R(["std", "math"])
    assert [e["namespace"] for e in both] == ["std"] * 251 + ["math"] * 43
    assert R(("std",)) == R(["std"])
    assert R(["std", "std"]) == R(["std"])
    # Names are compared exactly; unknown ones select nothing.
    assert R(["Std", "nope", ""]) == []
    # enc's two overloads stand among std's.
    assert [e["qualified_name"] for e in R(["std", "enc"])[130:132]] == ["enc::base64_encode", "enc::base64_decode"]


@pytest.mark.parametrize(
    "namespaces, message",
    [
        ("std", "Can't extract `str` to `Vec`"),
        ({"std"}, "'set' object cannot be converted to 'Sequence'"),
        ((n for n in ["std"]), "'generator' object cannot be converted to 'Sequence'"),
        (["std", 1], "'int' object cannot be converted to 'str'"),
        # bytes are a sequence of ints.
        (b"std", "'int' object cannot be converted to 'str'"),
    ],
)
def test_namespaces_must_be_a_sequence_of_str(namespaces, message):
    with pytest.raises(TypeError) as info:
        R(namespaces)
    assert str(info.value) == message
    assert "while processing 'namespaces'" in info.value.__notes__


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda: R(["std"], ["math"]), "takes from 0 to 1 positional arguments but 2 were given"),
        (lambda: R(spaces=["std"]), "unexpected keyword argument 'spaces'"),
        (lambda: R(["std"], namespaces=["std"]), "multiple values for argument 'namespaces'"),
        (lambda: core.export_stdlib(1), "takes 0 positional arguments but 1 was given"),
        (lambda: core.export_stdlib(full=True), "unexpected keyword argument 'full'"),
    ],
)
def test_argument_errors(call, message):
    with pytest.raises(TypeError, match=message):
        call()


@pytest.mark.parametrize(
    "function, arity, param, want",
    [
        # OptionalNamed, with a keyword.
        ("std::assert_single", 2, "msg", {"named_only": True, "required": False, "keyword": "message"}),
        # RequiredNamed.
        ("math::log", 2, "base", {"named_only": True, "required": True, "keyword": "base"}),
        # An Int default.
        ("std::to_duration", 4, "hours", {"named_only": True, "required": False, "keyword": "hours"}),
        # Positional, although a call must give it.
        ("std::assert_single", 2, "s", {"named_only": False, "required": False, "keyword": "s"}),
        # Variadic: its type is the element type.
        ("std::json_get", 2, "path", {"type": "str", "variadic": True, "named_only": False}),
    ],
)
def test_parameter_entries(function, arity, param, want):
    (entry,) = [e for e in entries(function) if len(e["params"]) == arity]
    (p,) = [p for p in entry["params"] if p["name"] == param]
    assert {k: p[k] for k in want} == want


def test_flags_of_the_overloads():
    everything = R(ALL)
    intrinsic = {e["qualified_name"] for e in everything if e["intrinsic"]}
    assert intrinsic == {"std::range", "std::multirange", "std::sequence_next", "std::sequence_reset"}
    assert sum(e["intrinsic"] for e in everything) == 6
    assert sum(e["cast_target"] for e in everything) == 26
    assert {e["qualified_name"] for e in everything if e["variadic"]} == {"std::json_get", "std::json_set"}
    assert {e["volatility"] for e in everything} == {"immutable", "stable", "volatile", "modifying"}
    (enumerate_,) = entries("std::enumerate")
    assert enumerate_["returns_set"] and enumerate_["return_type"] == "set<tuple<int64, any>>"
    # An optional result is no set.
    assert not any(e["returns_set"] for e in entries("std::assert_single"))
    assert all(e["aggregate"] for e in entries("std::sum"))
    assert not any(e["aggregate"] for e in entries("std::str_lower"))


def test_the_view_carries_no_implementation_details():
    text = repr(R(ALL))
    for detail in ("_zorva", "$1", "generate_series", "SELECT"):
        assert detail not in text


def test_docstrings_and_signatures():
    assert core.export_stdlib.__text_signature__ == "()"
    assert str(inspect.signature(core.stdlib_registry)) == "(namespaces=None)"
    assert core.stdlib_registry.__doc__ == (
        "Machine-readable view of the stdlib registry, one entry per overload.\n"
        "\n"
        "`export_stdlib()` above emits installable DDL; this emits the *metadata*\n"
        "the Python `std`/`math`/`cal` namespaces need to validate calls before a\n"
        "query ever reaches the compiler (see `zorva.stdlib`).\n"
        "\n"
        "`namespaces` filters the result \u2014 the extension-backed namespaces\n"
        "(`postgis` alone is several thousand overloads) are opt-in so the common\n"
        "case doesn't pay to materialize them."
    )
    for fn in (core.export_stdlib, core.stdlib_registry):
        assert fn.__module__ == "zorva._core"


def test_registered_export_first():
    names = core.__all__
    assert names.index("stdlib_registry") == names.index("export_stdlib") + 1
    for later in ("MigrationFile", "DbState", "clear_query_cache"):
        if later in names:
            assert names.index(later) > names.index("stdlib_registry")


def test_export_stdlib_text():
    script = core.export_stdlib()
    assert script == core.export_stdlib()
    assert script.startswith(
        'CREATE SCHEMA IF NOT EXISTS _zorva;\n\nDO $$ BEGIN\n    CREATE TYPE _zorva."IndexKind" AS ENUM '
        "('Vector', 'OpenSearch', 'Meilisearch');\n"
    )
    assert script.count("CREATE OR REPLACE FUNCTION _zorva.") == 69
    assert script.endswith("$$;\n\n")


def _run_script(conn):
    # No parameters: psycopg sends it as one simple-protocol batch, as the migrations do.
    conn.execute(core.export_stdlib())


def _functions(conn):
    return conn.execute(
        "SELECT count(*) FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace WHERE nspname = '_zorva'"
    ).fetchone()[0]


def test_the_script_runs_again_and_keeps_rows(pg_dsn):
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        _run_script(conn)
        assert conn.execute('SELECT singleton, version FROM _zorva."Internal"').fetchall() == [(True, 1)]
        assert _functions(conn) == 69
        conn.execute("""INSERT INTO _zorva."Migrations" (id, onto, filename) VALUES ('m1', 'initial', 'm1.vexl')""")
        conn.execute("""INSERT INTO _zorva."Schema" (snapshot) VALUES ('{"modules": []}')""")
        conn.execute(
            """INSERT INTO _zorva."IndexOutbox" (object_id, type_name, index_kind)
               VALUES (gen_random_uuid(), 'default::Post', 'Vector')"""
        )
        (stamped,) = conn.execute('SELECT updated_at FROM _zorva."Internal"').fetchone()

        _run_script(conn)
        assert conn.execute('SELECT version, updated_at > %s FROM _zorva."Internal"', [stamped]).fetchall() == [
            (1, True)
        ]
        assert conn.execute('SELECT id, onto, filename FROM _zorva."Migrations"').fetchall() == [
            ("m1", "initial", "m1.vexl")
        ]
        assert conn.execute('SELECT snapshot FROM _zorva."Schema"').fetchall() == [({"modules": []},)]
        assert conn.execute(
            'SELECT type_name, operation, status::text, attempts FROM _zorva."IndexOutbox"'
        ).fetchall() == [("default::Post", "index", "Pending", 0)]
        assert _functions(conn) == 69


def test_the_script_brings_an_older_schema_up_to_date(pg_dsn):
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        conn.execute(
            """
            CREATE SCHEMA _zorva;
            CREATE TYPE _zorva."IndexKind" AS ENUM ('Vector', 'OpenSearch');
            CREATE TYPE _zorva."IndexOutboxStatus" AS ENUM ('Pending', 'Processing', 'Failed');
            CREATE TABLE _zorva."IndexOutbox" (
                id uuid NOT NULL DEFAULT uuidv7(),
                object_id uuid NOT NULL,
                type_name text NOT NULL,
                index_kind _zorva."IndexKind" NOT NULL,
                index_name text,
                status _zorva."IndexOutboxStatus" NOT NULL DEFAULT 'Pending',
                attempts int NOT NULL DEFAULT 0,
                enqueued_at timestamptz NOT NULL DEFAULT now(),
                next_attempt timestamptz,
                PRIMARY KEY (id)
            );
            INSERT INTO _zorva."IndexOutbox" (object_id, type_name, index_kind)
                VALUES (gen_random_uuid(), 'default::Post', 'OpenSearch');
            CREATE TABLE _zorva."Migrations" (id text PRIMARY KEY, onto text NOT NULL, filename text NOT NULL,
                db_state jsonb NULL, applied_at timestamptz NULL);
            CREATE TABLE _zorva."Internal" (singleton boolean PRIMARY KEY DEFAULT true CHECK (singleton),
                version integer NOT NULL, updated_at timestamptz NOT NULL DEFAULT now());
            INSERT INTO _zorva."Internal" (version) VALUES (0);
            """
        )
        _run_script(conn)
        assert conn.execute("SELECT enum_range(NULL::_zorva.\"IndexKind\")::text").fetchone()[0] == (
            "{Vector,OpenSearch,Meilisearch}"
        )
        assert conn.execute('SELECT operation, claimed_at FROM _zorva."IndexOutbox"').fetchall() == [("index", None)]
        conn.execute('SELECT schema_state FROM _zorva."Migrations"')
        assert conn.execute('SELECT version FROM _zorva."Internal"').fetchall() == [(1,)]


def test_one_index_job_per_object_kind_and_name(pg_dsn):
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        _run_script(conn)
        insert = """INSERT INTO _zorva."IndexOutbox" (object_id, type_name, index_kind, index_name)
                    VALUES ('a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11', 'default::Post', 'Vector', %s)"""
        conn.execute(insert, [None])
        with pytest.raises(psycopg.errors.UniqueViolation):
            conn.execute(insert, [None])
        conn.execute(insert, ["by_title"])
        conn.execute(insert, ["by_body"])
        # Re-queueing an existing job goes through the conflict target.
        conn.execute(
            insert + """ ON CONFLICT (object_id, index_kind, index_name)
                         DO UPDATE SET status = 'Pending', enqueued_at = now()""",
            [None],
        )
        assert conn.execute('SELECT count(*) FROM _zorva."IndexOutbox"').fetchone()[0] == 3


def _heard(listener):
    return [(n.channel, n.payload) for n in listener.notifies(timeout=0.5)]


def test_outbox_and_cache_notifications(pg_dsn):
    with psycopg.connect(pg_dsn, autocommit=True) as conn, psycopg.connect(pg_dsn, autocommit=True) as listener:
        _run_script(conn)
        for channel in ("zorva_signal_queue", "zorva_index_queue", "zorva_cache_invalidate"):
            listener.execute(f"LISTEN {channel}")

        (signal_id,) = conn.execute(
            """INSERT INTO _zorva."SignalOutbox" (type_name, operation, new_row)
               VALUES ('default::Post', 'INSERT', '{"id": 1}') RETURNING id::text"""
        ).fetchone()
        assert _heard(listener) == [("zorva_signal_queue", signal_id)]
        conn.execute('UPDATE _zorva."SignalOutbox" SET status = \'Processing\', attempts = 1')
        assert _heard(listener) == []

        # Nothing is heard of a transaction that rolls back.
        with pytest.raises(psycopg.errors.DivisionByZero), conn.transaction():
            conn.execute(
                """INSERT INTO _zorva."SignalOutbox" (type_name, operation) VALUES ('default::Post', 'DELETE')"""
            )
            conn.execute("SELECT 1 / 0")
        assert _heard(listener) == []

        object_id = "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11"
        conn.execute(
            """INSERT INTO _zorva."IndexOutbox" (object_id, type_name, index_kind)
               VALUES (%s, 'default::Post', 'Vector')""",
            [object_id],
        )
        assert _heard(listener) == [("zorva_index_queue", object_id)]
        conn.execute('UPDATE _zorva."IndexOutbox" SET status = \'Failed\'')
        assert _heard(listener) == [("zorva_index_queue", object_id)]

        conn.execute(
            """CREATE TABLE public."Product" (id int);
               CREATE TRIGGER zorva_cache_invalidate AFTER INSERT OR UPDATE OR DELETE ON public."Product"
                   FOR EACH STATEMENT EXECUTE FUNCTION _zorva.notify_cache_invalidate();"""
        )
        conn.execute('INSERT INTO public."Product" SELECT generate_series(1, 3)')
        assert _heard(listener) == [("zorva_cache_invalidate", "public.Product")]


@pytest.mark.parametrize(
    "query",
    [
        "for x in {1, 2, 3} union (select uuid_generate_v4())",
        "for x in array_unpack([1, 2, 3]) union (select random())",
        "with u := (for x in {1, 2, 3} union (select random())) select u",
        # A literal spelling the loop's rows reads no value of the loop.
        "for x in {1, 2, 3} union (select <str>random() ++ '\"_for_x\"')",
    ],
)
def test_a_volatile_call_answers_anew_in_each_iteration(pg_dsn, query):
    # A body that does not read the loop's value must still run once per value.
    sql = core.compile(query, core.SchemaDescriptor()).sql
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        rows = conn.execute(sql).fetchall()
    assert len(rows) == 3 and len(set(rows)) == 3
